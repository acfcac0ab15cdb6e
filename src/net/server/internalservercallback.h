/*
 * Joins three callback interfaces in one class, so that the lobby can hand the same object to its
 * sessions, the chat-filter link and the database. Calls arrive through whichever base the caller
 * knows and leave through m_lobby, the one member the class adds.
 */
#pragma once

#include "net/server/chatcleanercallback.h"
#include "net/server/serverdbcallback.h"
#include "net/sessiondatacallback.h"

// A forward declaration is enough for a reference member; the source file includes the full class,
// which it needs for the calls.
class ServerLobbyThread;

// The lobby's one callback object: sessions, the chat-filter link and the database report
// here, and every report is forwarded to the lobby (on the lobby thread).
class InternalServerCallback : public SessionDataCallback, public ChatCleanerCallback, public ServerDBCallback
{
public:
    // Only binds the reference and calls nothing on the lobby, so the object can be built while
    // the lobby itself is still under construction.
    explicit InternalServerCallback(ServerLobbyThread &lobby) : m_lobby(lobby) {}

    void CloseSession(std::shared_ptr<SessionData> session) override;
    void SessionError(std::shared_ptr<SessionData> session, int errorId) override;
    void SessionTimeoutWarning(std::shared_ptr<SessionData> session, unsigned remainingSec) override;
    void HandlePacket(std::shared_ptr<SessionData> session, std::shared_ptr<NetPacket> packet) override;

    // The overload without a game id is for the lobby chat, the other for the chat of one game.
    void SignalChatBotMessage(const std::string &msg) override;
    void SignalChatBotMessage(unsigned gameId, const std::string &msg) override;
    void SignalKickPlayer(unsigned playerId) override;
    void SignalBanPlayer(unsigned playerId) override;
    void SignalMutePlayer(unsigned playerId) override;

    void ConnectSuccess() override;
    void ConnectFailed(const std::string &error) override;
    void QueryError(const std::string &error) override;
    void PlayerLoginSuccess(unsigned requestId, std::shared_ptr<DBPlayerData> data) override;
    void PlayerLoginFailed(unsigned requestId) override;
    void PlayerLoginBlocked(unsigned requestId) override;
    void AvatarIsBlacklisted(unsigned requestId) override;
    void AvatarIsOK(unsigned requestId) override;
    void CreateGameSuccess(unsigned requestId, const std::string &answer) override;
    void CreateGameFailed(unsigned requestId) override;
    void ReportAvatarSuccess(unsigned requestId, unsigned replyId) override;
    void ReportAvatarFailed(unsigned requestId, unsigned replyId) override;
    void ReportGameSuccess(unsigned requestId, unsigned replyId) override;
    void ReportGameFailed(unsigned requestId, unsigned replyId) override;
    void QueryAdminPlayersSuccess(unsigned requestId, const std::list<unsigned> &adminIds) override;
    void BlockPlayerSuccess(unsigned requestId, unsigned replyId) override;
    void BlockPlayerFailed(unsigned requestId, unsigned replyId) override;

private:
    // Not owned: the lobby must outlive this object and everything that may still call it.
    ServerLobbyThread &m_lobby;
};

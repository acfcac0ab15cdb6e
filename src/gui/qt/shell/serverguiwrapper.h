#pragma once

#include <memory>
#include <string>

#include "net/server/headlessservergui.h"

class ConfigFile;

// The front end of the internal game server's Session. The server's tables run the same
// engine as a local game, but nothing of theirs may reach a window: the headless front end
// ignores every table and log operation, and its two waiting operations return at once so the
// lobby thread never blocks on the GUI. Client and server reports go on to the front end's
// own wrapper, so an error of the internal server still reaches the start window.
class ServerGuiWrapper : public HeadlessServerGui
{
public:
    ServerGuiWrapper(ConfigFile *config, ClientCallback *clientCallback, ServerCallback *serverCallback);
    ~ServerGuiWrapper() override;
    ServerGuiWrapper(const ServerGuiWrapper &) = delete;
    ServerGuiWrapper &operator=(const ServerGuiWrapper &) = delete;

    // ClientCallback: passed on unchanged when a client callback is set.
    void SignalNetClientConnect(int actionID) override;
    void SignalNetClientGameInfo(int actionID) override;
    void SignalNetClientError(int errorID, int osErrorID) override;
    void SignalNetClientNotification(int notificationId) override;
    void SignalNetClientRequestsTooFast(unsigned retryAfterSec) override;
    void SignalNetClientStatsUpdate(const ServerStats &stats) override;
    void SignalNetClientPingUpdate(unsigned minPing, unsigned avgPing, unsigned maxPing) override;
    void SignalNetClientShowTimeoutDialog(NetTimeoutReason reason, unsigned remainingSec) override;
    void SignalNetClientRemovedFromGame(int notificationId) override;
    void SignalNetClientGameListNew(unsigned gameId) override;
    void SignalNetClientGameListRemove(unsigned gameId) override;
    void SignalNetClientGameListUpdateMode(unsigned gameId, GameMode mode) override;
    void SignalNetClientGameListUpdateAdmin(unsigned gameId, unsigned adminPlayerId) override;
    void SignalNetClientGameListPlayerJoined(unsigned gameId, unsigned playerId) override;
    void SignalNetClientGameListPlayerLeft(unsigned gameId, unsigned playerId) override;
    void SignalNetClientGameListSpectatorJoined(unsigned gameId, unsigned playerId) override;
    void SignalNetClientGameListSpectatorLeft(unsigned gameId, unsigned playerId) override;
    void SignalNetClientGameStart(std::shared_ptr<Game> game) override;
    void SignalNetClientSelfJoined(unsigned playerId, const std::string &playerName, bool isGameAdmin) override;
    void SignalNetClientPlayerJoined(unsigned playerId, const std::string &playerName, bool isGameAdmin) override;
    void SignalNetClientPlayerChanged(unsigned playerId, const std::string &newPlayerName) override;
    void SignalNetClientPlayerLeft(unsigned playerId, const std::string &playerName, int removeReason) override;
    void SignalNetClientSpectatorJoined(unsigned playerId, const std::string &playerName) override;
    void SignalNetClientSpectatorLeft(unsigned playerId, const std::string &playerName, int removeReason) override;
    void SignalNetClientNewGameAdmin(unsigned playerId, const std::string &playerName) override;
    void SignalNetClientGameChatMsg(const std::string &playerName, const std::string &msg) override;
    void SignalNetClientLobbyChatMsg(const std::string &playerName, const std::string &msg) override;
    void SignalNetClientPrivateChatMsg(const std::string &playerName, const std::string &msg) override;
    void SignalNetClientMsgBox(const std::string &msg) override;
    void SignalNetClientMsgBox(unsigned msgId) override;
    void SignalNetClientWaitDialog() override;
    void SignalNetClientServerListAdd(unsigned serverId) override;
    void SignalNetClientServerListClear() override;
    void SignalNetClientServerListShow() override;
    void SignalNetClientLoginShow() override;
    void SignalNetClientRejoinPossible(unsigned gameId) override;
    void SignalNetClientPostRiverShowCards(unsigned playerId) override;
    void SignalLobbyPlayerJoined(unsigned playerId, const std::string &nickName) override;
    void SignalLobbyPlayerKicked(const std::string &nickName, const std::string &byWhom,
                                 const std::string &reason) override;
    void SignalLobbyPlayerLeft(unsigned playerId) override;
    void SignalSelfGameInvitation(unsigned gameId, unsigned playerIdFrom) override;
    void SignalPlayerGameInvitation(unsigned gameId, unsigned playerIdWho, unsigned playerIdFrom) override;
    void SignalRejectedGameInvitation(unsigned gameId, unsigned playerIdWho,
                                      DenyGameInvitationReason reason) override;

    std::shared_ptr<Session> getSession() override { return session; }
    void setSession(std::shared_ptr<Session> newSession) override { session = std::move(newSession); }

    // ServerCallback: passed on unchanged when a server callback is set.
    void SignalNetServerSuccess(int actionID) override;
    void SignalNetServerError(int errorID, int osErrorID) override;

private:
    std::shared_ptr<Session> session;
    ConfigFile *config;                  // kept for the server's Session, not read here
    ClientCallback *clientCallback;      // the front end's wrapper; may be null
    ServerCallback *serverCallback;      // the front end's wrapper; may be null
};

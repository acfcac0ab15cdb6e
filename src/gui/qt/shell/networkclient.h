#pragma once

#include <memory>

#include "gui/qt/shell/sessionclient.h"

class ClientThread;

// The network client as a Session sees it: every request goes to the client thread, every
// look-up reads its caches.
class NetworkClient : public SessionClient
{
public:
    explicit NetworkClient(std::shared_ptr<ClientThread> thread);

    // Asks the thread to end and waits 2000 ms; a thread still running then has its
    // connection cut and stays held, so that a later stop can wait for it again.
    void stop() override;
    bool isStopped() const override { return m_stopped; }

    void sendLeaveCurrentGame() override;
    void showMyCards() override;
    void sendGameChatMessage(const std::string &text) override;
    void sendLobbyChatMessage(const std::string &text) override;
    void sendPrivateChatMessage(unsigned playerId, const std::string &text) override;
    void startVoteKickPlayer(unsigned playerId) override;
    void voteKick(bool yes) override;
    void resetNetworkTimeout() override;
    void reportBadAvatar(unsigned playerId, const std::string &avatarHash) override;
    void createGame(const GameData &data, const std::string &name, const std::string &password,
                    bool autoLeave) override;
    void joinGame(unsigned gameId, const std::string &password, bool autoLeave, bool spectate) override;
    void rejoinGame(unsigned gameId, bool autoLeave) override;
    void rejectGameInvitation(unsigned gameId, DenyGameInvitationReason reason) override;
    void invitePlayerToCurrentGame(unsigned playerId) override;
    void sendStartEvent(bool fillWithComputerPlayers) override;
    void sendPlayerAction() override;
    void kickPlayer(unsigned playerId) override;
    void adminRemoveGame(unsigned gameId) override;
    void adminBanPlayer(unsigned playerId) override;
    void reportBadGameName(unsigned gameId) override;
    void selectServer(unsigned serverId) override;
    void setLogin(const std::string &name, const std::string &password, bool guest) override;

    unsigned getCurrentGameId() const override;
    unsigned getUniquePlayerId() const override;
    GameInfo getGameInfo(unsigned gameId) const override;
    PlayerInfo getPlayerInfo(unsigned playerId) const override;
    bool isSpectating() const override;
    bool isRemovedFromGame() const override;
    unsigned getGameIdOfPlayer(unsigned playerId) const override;
    bool getPlayerIdFromName(const std::string &name, unsigned &playerId) const override;
    ServerInfo getServerInfo(unsigned serverId) const override;
    ServerStats getStatData() const override;

private:
    std::shared_ptr<ClientThread> m_thread;
    bool m_stopped = false;
};

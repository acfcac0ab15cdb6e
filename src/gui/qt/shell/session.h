#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>

#include "engine/gamedata.h"
#include "gui/qt/chat/chatsender.h"
#include "gui/qt/shell/sessionclient.h"
#include "net/gameinfo.h"
#include "net/playerinfo.h"
#include "net/serverinfo.h"

class AvatarManager;
class ClientThread;
class QtToolsInterface;
class ConfigFile;
class Game;
class GuiInterface;
class Log;
class MD5Buf;

// What one front end is playing: the current game, the network client, the internal server,
// the avatar store and the game-history writer. Local games run here completely; the
// network client and the internal server are started and stopped here once they exist.
class Session : public ChatSender
{
public:
    enum SessionGameType
    {
        GAME_TYPE_NONE = 0,
        GAME_TYPE_LOCAL = 1,
        GAME_TYPE_NETWORK = 2,
        GAME_TYPE_INTERNET = 3
    };

    // Reported through the front end when a client or server cannot start for want of the
    // avatar store: an id without a text of its own, so the user sees the generic message.
    static constexpr int NetworkUnavailableErrorId = 1;

    Session(GuiInterface *gui, ConfigFile *config, Log *log);
    ~Session() override;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    bool init();
    void init(std::shared_ptr<AvatarManager> sharedAvatarManager);
    std::shared_ptr<AvatarManager> getAvatarManager() const { return avatarManager; }
    bool addOwnAvatar(const std::string &filePath);

    void startLocalGame(const GameData &gameData, const StartData &startData);
    void startClientGame(std::shared_ptr<Game> game);
    std::shared_ptr<Game> getCurrentGame() const { return currentGame; }
    GuiInterface *getGui() const { return gui; }
    int getGameType() const { return gameType; }
    int getGameCounter() const { return gameCounter; }

    void startInternetClient();
    void startNetworkClient(const std::string &address, unsigned port, bool ipv6, bool sctp);
    void startNetworkClientForLocalServer(const GameData &gameData);
    void startNetworkServer(bool internetMode);
    void terminateNetworkClient();
    // Runs each time terminateNetworkClient has stopped a held client, whichever path ended
    // it (a flow of the start window, the table, the server list, an error).
    void setNetworkClientStoppedHandler(std::function<void()> handler) { clientStopped = std::move(handler); }
    void terminateNetworkServer();
    bool pollNetworkServerTerminated();
    bool isNetworkClientRunning() const { return client != nullptr; }
    bool isNetworkServerRunning() const { return server != nullptr; }
    // The TCP port the internal server listens on; 0 while none runs.
    unsigned getNetworkServerPort() const;
    // Hands the Session a started network client for a game of the given type (2 network,
    // 3 internet), or a started internal server; the terminate calls stop and drop them.
    void attachNetworkClient(std::shared_ptr<SessionClient> startedClient, int type);
    void attachNetworkServer(std::shared_ptr<SessionServer> startedServer);

    // Requests to the network client: nothing happens while no client is held.
    void clientCreateGame(const GameData &gameData, const std::string &name, const std::string &password);
    void clientJoinGame(unsigned gameId, const std::string &password, bool spectate);
    void clientRejoinGame(unsigned gameId);
    void acceptGameInvitation(unsigned gameId);
    void rejectGameInvitation(unsigned gameId, int reason);
    void invitePlayerToCurrentGame(unsigned playerId);
    void sendLeaveCurrentGame();
    void sendStartEvent(bool fillWithComputerPlayers);
    void sendClientPlayerAction();
    void showMyCards();
    void sendGameChatMessage(const std::string &text) override;
    void sendLobbyChatMessage(const std::string &text) override;
    void sendPrivateChatMessage(unsigned playerId, const std::string &text) override;
    std::string getClientPlayerName(unsigned playerId) const override;
    void kickPlayer(unsigned playerId);
    void kickPlayer(const std::string &playerName);
    void startVoteKickPlayer(unsigned playerId);
    void voteKick(bool yes);
    void resetNetworkTimeout();
    void adminActionCloseGame(unsigned gameId);
    void adminActionBanPlayer(unsigned playerId);
    void reportBadAvatar(unsigned playerId, const std::string &avatarHash);
    void reportBadGameName(unsigned gameId);
    void selectServer(unsigned serverId);
    void setLogin(const std::string &name, const std::string &password, bool guest);

    // Look-ups in the client's caches; fixed default records while no client is held.
    bool isClientSpectating() const;
    bool isClientRemovedFromGame() const;
    unsigned getClientCurrentGameId() const;
    unsigned getClientUniquePlayerId() const;
    unsigned getGameIdOfPlayer(unsigned playerId) const;
    ServerInfo getClientServerInfo(unsigned serverId) const;
    GameInfo getClientGameInfo(unsigned gameId) const;
    PlayerInfo getClientPlayerInfo(unsigned playerId) const;
    ServerStats getClientStats() const;
    bool getAvatarFile(const MD5Buf &avatar, std::string &fileName);

private:
    void reportNetworkUnavailable(const char *what) const;
    // A new client thread for a game of the given type, or null when none may start now.
    std::shared_ptr<ClientThread> newClientThread(int type);
    void holdClient(std::shared_ptr<ClientThread> thread);
    // A client starts for a game of the given type, with no game of its own yet.
    void beginClient(int type);
    bool autoLeave() const;

    int gameCounter = 0;
    std::shared_ptr<SessionClient> client;
    std::function<void()> clientStopped;
    std::shared_ptr<SessionServer> server;
    // The avatar store: made by init, or adopted from another session.
    std::shared_ptr<AvatarManager> avatarManager;
    std::shared_ptr<Game> currentGame;
    GuiInterface *gui = nullptr;
    ConfigFile *config = nullptr;
    std::shared_ptr<Log> log;
    // Converts file names between the local 8-bit encoding and UTF-8.
    std::unique_ptr<QtToolsInterface> qtTools;
    int gameType = GAME_TYPE_NONE;
};

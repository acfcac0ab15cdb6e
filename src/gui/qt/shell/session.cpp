/*
 * Runs the play state of one front end: it deals local games itself and starts, holds and stops
 * one network client and one internal server. A client start goes through newClientThread, then
 * Init on the thread, then holdClient, and after that any first request such as joining or
 * creating a game. The avatar store has to be set by one of the init calls before a client or
 * server can start, while a local game does not ask for it. Requests and look-ups are forwarded to
 * the held client, and without one they do nothing or return a default. Stopping a client also
 * clears the game type and the current game.
 */
#include "gui/qt/shell/session.h"

#include <QDebug>
#include <algorithm>

#include "core/configfile.h"
#include "core/qttoolsinterface.h"
#include "core/tavolexexception.h"
#include "engine/game.h"
#include "engine/guiinterface.h"
#include "engine/local_engine/localenginefactory.h"
#include "engine/log.h"
#include "engine/playerdata.h"
#include "gui/qt/shell/networkclient.h"
#include "gui/qt/shell/networkserver.h"
#include "net/client/clientthread.h"
#include "net/avatarmanager.h"
#include "net/server/servermanager.h"

// The Session takes ownership of the log through a shared pointer, so the caller must not delete
// it. The front end and the configuration stay plain pointers that are never deleted here and must
// outlive the Session. No avatar store exists yet after construction.
Session::Session(GuiInterface *g, ConfigFile *c, Log *l)
    : gui(g)
    , config(c)
    , log(l)
    , qtTools(CreateQtToolsWrapper())
{
}

// Client and server are stopped first because both were given the avatar store by reference, and
// it is released last. Stopping a held client also runs the stopped handler, so whatever that
// handler captured must still be alive when the Session is destroyed.
Session::~Session()
{
    terminateNetworkClient();
    terminateNetworkServer();
    log.reset();
    currentGame.reset();
    avatarManager.reset();
}

bool Session::init()
{
    // Only the value 1 turns the first argument on; 0 or 2 both give false.
    avatarManager = std::make_shared<AvatarManager>(config->readConfigInt("ServerUsePutAvatars") == 1,
                                                    config->readConfigString("ServerPutAvatarsAddress"),
                                                    config->readConfigString("ServerPutAvatarsUser"),
                                                    config->readConfigString("ServerPutAvatarsPassword"));
    // The configuration holds these paths in UTF-8 and the store receives them in the local 8-bit
    // encoding. Only this result is returned: the outcome of adding the player's own avatar below
    // does not change it, and the store stays held even when false is returned.
    const bool ok = avatarManager->Init(qtTools->stringFromUtf8(config->readConfigString("AppDataDir")),
                                        qtTools->stringFromUtf8(config->readConfigString("CacheDir")));
    avatarManager->AddSingleAvatar(qtTools->stringFromUtf8(config->readConfigString("MyAvatar")));
    avatarManager->RemoveOldAvatarCacheEntries();
    return ok;
}

// Adopts a store that another Session has already set up, so no directories are read and no old
// cache entries are removed here. Both Sessions then share one store, which lives until the last
// holder lets go.
void Session::init(std::shared_ptr<AvatarManager> sharedAvatarManager)
{
    avatarManager = std::move(sharedAvatarManager);
}

bool Session::addOwnAvatar(const std::string &filePath)
{
    return avatarManager && avatarManager->AddSingleAvatar(filePath);
}

// Replaces any current game with a new local one and starts its first hand before returning. The
// counter rises with each game, local or network, and is handed to the new Game as its number.
void Session::startLocalGame(const GameData &gameData, const StartData &startData)
{
    gameType = GAME_TYPE_LOCAL;
    currentGame.reset();
    ++gameCounter;

    if (gui)
        gui->initGui(gameData.gameSpeed);

    // A game has ten seats; a hand-edited player count must not ask for more.
    const int seats = std::max(0, std::min(startData.numberOfPlayers, 10));
    // Seat 0 is the human and takes MyName and MyAvatar; the others are computer players with
    // numbered settings. With numberOfPlayers 3, seats 1 and 2 read Opponent1Name,
    // Opponent1Avatar, Opponent2Name and Opponent2Avatar. A count of 12 is cut to 10 and a
    // negative one becomes 0.
    std::list<std::shared_ptr<PlayerData>> players;
    for (int i = 0; i < seats; ++i) {
        const bool human = i == 0;
        auto player = std::make_shared<PlayerData>(static_cast<unsigned>(i), i,
                                                   human ? playerTypeHuman : playerTypeComputer, playerRightsNormal,
                                                   human);
        const std::string prefix = "Opponent" + std::to_string(i);
        player->SetName(config->readConfigString(human ? std::string("MyName") : prefix + "Name"));
        player->SetAvatarFile(config->readConfigString(human ? std::string("MyAvatar") : prefix + "Avatar"));
        players.push_back(player);
    }

    std::shared_ptr<EngineFactory> factory = std::make_shared<LocalEngineFactory>(config);
    currentGame = std::make_shared<Game>(gui, factory, players, gameData, startData, gameCounter, log.get());
    currentGame->initHand();
    currentGame->startHand();
}

// Takes over a game that was built elsewhere for the network client. It is counted like a local
// game, but the game type stays as beginClient set it.
void Session::startClientGame(std::shared_ptr<Game> game)
{
    ++gameCounter;
    currentGame = std::move(game);
}

// Writes to the debug log only; the callers signal the front end themselves. The text given is
// placed in the middle of the sentence, so it should read as a noun phrase.
void Session::reportNetworkUnavailable(const char *what) const
{
    qWarning() << "Session:" << what << "is not available in this build";
}

// Builds the thread without storing or running it. A null result is silent when a client is
// already held or there is no front end, and comes with an error signal when the store is absent.
// The caller must pass the thread on to holdClient, or it is lost when the last pointer goes.
std::shared_ptr<ClientThread> Session::newClientThread(int type)
{
    if (client || !gui)
        return nullptr;
    if (!avatarManager) {
        // The avatar store comes from init; without it no client can run.
        reportNetworkUnavailable("the network client without an avatar store");
        gui->SignalNetClientError(NetworkUnavailableErrorId, 0);
        return nullptr;
    }
    beginClient(type);
    return std::make_shared<ClientThread>(*gui, *avatarManager, log);
}

void Session::beginClient(int type)
{
    gameType = type;
    // A game left from before (a local game, which no client stop releases) is not the
    // client's: the table takes the first network game's speed only while the Session holds
    // no game, and would keep the speed of that local game instead.
    currentGame.reset();
}

// Expects a thread on which Init has been called. Once the client is stored,
// isNetworkClientRunning turns true and further starts are refused until it has been stopped.
void Session::holdClient(std::shared_ptr<ClientThread> thread)
{
    thread->Run();
    client = std::make_shared<NetworkClient>(thread);
}

// Read from the configuration at every request, so a changed setting applies from the next game
// created or joined.
bool Session::autoLeave() const
{
    return config->readConfigInt("NetAutoLeaveGameAfterFinish") == 1;
}

// Connects without asking for a game; creating or joining one comes later through clientCreateGame
// or clientJoinGame. The avatar server address is passed on only when UseAvatarServer is not zero.
void Session::startInternetClient()
{
    std::shared_ptr<ClientThread> thread = newClientThread(GAME_TYPE_INTERNET);
    if (!thread)
        return;
    thread->SetClientType(1);
    thread->Init(config->readConfigString("InternetServerAddress"), config->readConfigString("InternetServerListAddress"),
                 config->readConfigString("ServerPassword"), config->readConfigInt("InternetServerConfigMode") == 0,
                 static_cast<unsigned>(config->readConfigInt("InternetServerPort")),
                 config->readConfigInt("InternetServerUseIpv6") == 1,
                 config->readConfigInt("InternetServerUseSctp") == 1,
                 config->readConfigInt("InternetServerUseTls") == 1,
                 config->readConfigInt("UseAvatarServer") ? config->readConfigString("AvatarServerAddress")
                                                          : std::string(),
                 config->readConfigString("MyName"), config->readConfigString("MyAvatar"),
                 qtTools->stringFromUtf8(config->readConfigString("CacheDir")));
    holdClient(thread);
}

// Address, port and transport come from the caller, while password, name and avatar come from the
// configuration. The join request follows holdClient, so the thread is already running when it is
// sent.
void Session::startNetworkClient(const std::string &address, unsigned port, bool ipv6, bool sctp)
{
    std::shared_ptr<ClientThread> thread = newClientThread(GAME_TYPE_NETWORK);
    if (!thread)
        return;
    thread->Init(address, "", config->readConfigString("ServerPassword"), false, port, ipv6, sctp, false, "",
                 config->readConfigString("MyName"), config->readConfigString("MyAvatar"),
                 qtTools->stringFromUtf8(config->readConfigString("CacheDir")));
    holdClient(thread);
    thread->SendJoinFirstGame("", autoLeave());
}

// Connects with the same port, IPv6, SCTP and TLS settings that startNetworkServer reads, so
// changing them between the two calls would make client and server disagree. It then creates the
// game from gameData instead of joining one.
void Session::startNetworkClientForLocalServer(const GameData &gameData)
{
    std::shared_ptr<ClientThread> thread = newClientThread(GAME_TYPE_NETWORK);
    if (!thread)
        return;
    const bool ipv6 = config->readConfigInt("ServerUseIpv6") == 1;
    // The host's own client talks to its own server over loopback.
    thread->SetVerifyServerCertificate(false);
    // It speaks TLS when its server listens under TLS, or it could not join its own game.
    thread->Init(ipv6 ? "::1" : "127.0.0.1", "", config->readConfigString("ServerPassword"), false,
                 static_cast<unsigned>(config->readConfigInt("ServerPort")), ipv6,
                 config->readConfigInt("ServerUseSctp") == 1, config->readConfigInt("ServerUseTls") != 0, "", config->readConfigString("MyName"),
                 config->readConfigString("MyAvatar"), qtTools->stringFromUtf8(config->readConfigString("CacheDir")));
    holdClient(thread);
    thread->SendCreateGame(gameData, "default", "", autoLeave());
}

// Does nothing while a server is held. The manager stays local until it is listening and running,
// so a failed start leaves the Session without a server and a later call can try again.
void Session::startNetworkServer(bool internetMode)
{
    if (server || !gui)
        return;
    if (!avatarManager) {
        // The avatar store comes from init; the server's sessions need it.
        reportNetworkUnavailable("the internal game server without an avatar store");
        gui->SignalNetServerError(NetworkUnavailableErrorId, 0);
        return;
    }
    std::shared_ptr<ServerManager> manager = ServerManagerFactory::CreateServerManager(
        *config, *gui, internetMode ? SERVER_MODE_INTERNET_NOAUTH : SERVER_MODE_LAN, *avatarManager);
    // TCP is always included and the others are added as flags. In LAN mode the WebSocket flag
    // stays off whatever ServerUseWebSocket says, while SCTP depends on its setting alone.
    int transports = ServerManager::TransportTcp;
    if (internetMode && config->readConfigInt("ServerUseWebSocket") == 1)
        transports |= ServerManager::TransportWebSocket;
    if (config->readConfigInt("ServerUseSctp") == 1)
        transports |= ServerManager::TransportSctp;
    try {
        manager->Init(static_cast<unsigned>(config->readConfigInt("ServerPort")),
                      static_cast<unsigned>(config->readConfigInt("ServerWebSocketPort")),
                      config->readConfigInt("ServerUseIpv6") == 1, config->readConfigInt("ServerUseTls") != 0,
                      config->readConfigInt("ServerUseWebSocketTls") != 0, transports,
                      qtTools->stringFromUtf8(config->readConfigString("LogDir")),
                      qtTools->stringFromUtf8(config->readConfigString("ServerWebSocketResource")),
                      qtTools->stringFromUtf8(config->readConfigString("ServerWebSocketOrigin")));
    } catch (const TavolexException &e) {
        gui->SignalNetServerError(e.GetErrorId(), e.GetOsErrorCode());
        return;
    }
    // A server that cannot listen has told the front end why (a port in use, a missing
    // certificate); it is not run, so that nothing connects to whoever holds the port.
    if (manager->GetTcpPort() == 0)
        return;
    manager->RunAll();
    server = std::make_shared<NetworkServer>(manager);
}

// The client must already be running, since nothing here starts it. A null pointer is ignored and
// leaves the present client in place. The old client is stopped before beginClient, because
// stopping sets the type to none and would wipe out the new one.
void Session::attachNetworkClient(std::shared_ptr<SessionClient> startedClient, int type)
{
    if (!startedClient)
        return;
    terminateNetworkClient();
    client = std::move(startedClient);
    beginClient(type);
}

void Session::attachNetworkServer(std::shared_ptr<SessionServer> startedServer)
{
    if (!startedServer)
        return;
    terminateNetworkServer();
    server = std::move(startedServer);
}

void Session::terminateNetworkClient()
{
    if (!client)
        return;
    // The member is empty while stop runs, so a request that comes back into the Session meanwhile
    // is dropped, and the local pointer keeps the client alive until the stop is done.
    std::shared_ptr<SessionClient> ending = std::move(client);
    client.reset();
    ending->stop();
    // A client whose thread has not ended stays held, so that the next stop waits again.
    if (!ending->isStopped())
        client = ending;
    gameType = GAME_TYPE_NONE;
    currentGame.reset();
    // Called last, so the handler sees the type and the game already cleared. It also runs when
    // the client stayed held because its thread had not ended.
    if (clientStopped)
        clientStopped();
}

void Session::terminateNetworkServer()
{
    if (!server)
        return;
    // A server that has not ended yet stays held, so that it can be asked again.
    if (server->stop())
        server.reset();
}

// Also true when no server is held. It only asks: a server that has ended stays held, and
// isNetworkServerRunning stays true, until terminateNetworkServer drops it.
bool Session::pollNetworkServerTerminated()
{
    return !server || server->hasEnded();
}

unsigned Session::getNetworkServerPort() const
{
    // An attached server of another kind has no manager to ask, so the cast gives null and the
    // port is reported as 0.
    auto running = std::dynamic_pointer_cast<NetworkServer>(server);
    return running ? running->manager()->GetTcpPort() : 0;
}

// Without a network client the requests that go to a server are dropped, as they are after
// the client has been stopped.
void Session::clientCreateGame(const GameData &gameData, const std::string &name, const std::string &password)
{
    if (client)
        client->createGame(gameData, name, password, autoLeave());
}

void Session::clientJoinGame(unsigned gameId, const std::string &password, bool spectate)
{
    if (client)
        client->joinGame(gameId, password, autoLeave(), spectate);
}

void Session::clientRejoinGame(unsigned gameId)
{
    if (client)
        client->rejoinGame(gameId, autoLeave());
}

// An invitation is accepted by an ordinary join as a player, never as a spectator.
void Session::acceptGameInvitation(unsigned gameId)
{
    if (client)
        client->joinGame(gameId, "", autoLeave(), false);
}

void Session::rejectGameInvitation(unsigned gameId, int reason)
{
    // The number is cast without a range check, so the caller must pass a valid
    // DenyGameInvitationReason value.
    if (client)
        client->rejectGameInvitation(gameId, static_cast<DenyGameInvitationReason>(reason));
}

void Session::invitePlayerToCurrentGame(unsigned playerId)
{
    if (client)
        client->invitePlayerToCurrentGame(playerId);
}

void Session::sendStartEvent(bool fillWithComputerPlayers)
{
    if (client)
        client->sendStartEvent(fillWithComputerPlayers);
}

void Session::sendClientPlayerAction()
{
    if (client)
        client->sendPlayerAction();
}

void Session::kickPlayer(unsigned playerId)
{
    if (client)
        client->kickPlayer(playerId);
}

void Session::kickPlayer(const std::string &playerName)
{
    unsigned playerId = 0;
    // The look-up fills in playerId and must succeed before anything is sent; a name the client
    // does not know is dropped silently.
    if (client && client->getPlayerIdFromName(playerName, playerId))
        client->kickPlayer(playerId);
}

void Session::adminActionCloseGame(unsigned gameId)
{
    if (client)
        client->adminRemoveGame(gameId);
}

void Session::adminActionBanPlayer(unsigned playerId)
{
    if (client)
        client->adminBanPlayer(playerId);
}

void Session::reportBadGameName(unsigned gameId)
{
    if (client)
        client->reportBadGameName(gameId);
}

void Session::selectServer(unsigned serverId)
{
    if (client)
        client->selectServer(serverId);
}

void Session::setLogin(const std::string &name, const std::string &password, bool guest)
{
    if (client)
        client->setLogin(name, password, guest);
}

void Session::sendLeaveCurrentGame()
{
    if (client)
        client->sendLeaveCurrentGame();
}

void Session::showMyCards()
{
    if (client)
        client->showMyCards();
}

void Session::sendGameChatMessage(const std::string &text)
{
    if (client)
        client->sendGameChatMessage(text);
}

void Session::sendLobbyChatMessage(const std::string &text)
{
    if (client)
        client->sendLobbyChatMessage(text);
}

void Session::sendPrivateChatMessage(unsigned playerId, const std::string &text)
{
    if (client)
        client->sendPrivateChatMessage(playerId, text);
}

void Session::startVoteKickPlayer(unsigned playerId)
{
    if (client)
        client->startVoteKickPlayer(playerId);
}

void Session::voteKick(bool yes)
{
    if (client)
        client->voteKick(yes);
}

void Session::resetNetworkTimeout()
{
    if (client)
        client->resetNetworkTimeout();
}

void Session::reportBadAvatar(unsigned playerId, const std::string &avatarHash)
{
    if (client)
        client->reportBadAvatar(playerId, avatarHash);
}

bool Session::isClientSpectating() const
{
    return client && client->isSpectating();
}

bool Session::isClientRemovedFromGame() const
{
    return client && client->isRemovedFromGame();
}

unsigned Session::getClientCurrentGameId() const
{
    return client ? client->getCurrentGameId() : 0;
}

unsigned Session::getClientUniquePlayerId() const
{
    return client ? client->getUniquePlayerId() : 0;
}

unsigned Session::getGameIdOfPlayer(unsigned playerId) const
{
    return client ? client->getGameIdOfPlayer(playerId) : 0;
}

ServerInfo Session::getClientServerInfo(unsigned serverId) const
{
    return client ? client->getServerInfo(serverId) : ServerInfo();
}

ServerStats Session::getClientStats() const
{
    return client ? client->getStatData() : ServerStats();
}

GameInfo Session::getClientGameInfo(unsigned gameId) const
{
    return client ? client->getGameInfo(gameId) : GameInfo();
}

PlayerInfo Session::getClientPlayerInfo(unsigned playerId) const
{
    return client ? client->getPlayerInfo(playerId) : PlayerInfo();
}

// Without a client this yields the name held by a default PlayerInfo.
std::string Session::getClientPlayerName(unsigned playerId) const
{
    return getClientPlayerInfo(playerId).playerName;
}

// On false, fileName keeps its old value. On success the name found in the store is converted to
// UTF-8 for the caller, the reverse of the conversion made in init.
bool Session::getAvatarFile(const MD5Buf &avatar, std::string &fileName)
{
    std::string found;
    if (!avatarManager || !avatarManager->GetAvatarFileName(avatar, found))
        return false;
    fileName = qtTools->stringToUtf8(found);
    return true;
}

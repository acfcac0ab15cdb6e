#include "gui/qt/shell/session.h"

#include <QDebug>
#include <algorithm>

#include "core/configfile.h"
#include "core/qttoolsinterface.h"
#include "engine/game.h"
#include "engine/guiinterface.h"
#include "engine/local_engine/localenginefactory.h"
#include "engine/log.h"
#include "engine/playerdata.h"
#include "net/avatarmanager.h"

Session::Session(GuiInterface *g, ConfigFile *c, Log *l)
    : gui(g)
    , config(c)
    , log(l)
    , qtTools(CreateQtToolsWrapper())
{
}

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
    avatarManager = std::make_shared<AvatarManager>(config->readConfigInt("ServerUsePutAvatars") == 1,
                                                    config->readConfigString("ServerPutAvatarsAddress"),
                                                    config->readConfigString("ServerPutAvatarsUser"),
                                                    config->readConfigString("ServerPutAvatarsPassword"));
    const bool ok = avatarManager->Init(qtTools->stringFromUtf8(config->readConfigString("AppDataDir")),
                                        qtTools->stringFromUtf8(config->readConfigString("CacheDir")));
    avatarManager->AddSingleAvatar(qtTools->stringFromUtf8(config->readConfigString("MyAvatar")));
    avatarManager->RemoveOldAvatarCacheEntries();
    return ok;
}

void Session::init(std::shared_ptr<AvatarManager> sharedAvatarManager)
{
    avatarManager = std::move(sharedAvatarManager);
}

bool Session::addOwnAvatar(const std::string &filePath)
{
    return avatarManager && avatarManager->AddSingleAvatar(filePath);
}

void Session::startLocalGame(const GameData &gameData, const StartData &startData)
{
    gameType = GAME_TYPE_LOCAL;
    currentGame.reset();
    ++gameCounter;

    if (gui)
        gui->initGui(gameData.gameSpeed);

    // A game has ten seats; a hand-edited player count must not ask for more.
    const int seats = std::max(0, std::min(startData.numberOfPlayers, 10));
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

void Session::startClientGame(std::shared_ptr<Game> game)
{
    ++gameCounter;
    currentGame = std::move(game);
}

void Session::reportNetworkUnavailable(const char *what) const
{
    qWarning() << "Session:" << what << "is not available in this build";
}

void Session::startInternetClient()
{
    if (client || !gui)
        return;
    // No network client exists yet: report the failure instead of pretending to connect.
    reportNetworkUnavailable("the internet client");
    gui->SignalNetClientError(NetworkUnavailableErrorId, 0);
}

void Session::startNetworkClient(const std::string &, unsigned, bool, bool)
{
    if (client || !gui)
        return;
    reportNetworkUnavailable("the network client");
    gui->SignalNetClientError(NetworkUnavailableErrorId, 0);
}

void Session::startNetworkClientForLocalServer(const GameData &)
{
    if (client || !gui)
        return;
    reportNetworkUnavailable("the network client");
    gui->SignalNetClientError(NetworkUnavailableErrorId, 0);
}

void Session::startNetworkServer(bool)
{
    if (server)
        return;
    reportNetworkUnavailable("the internal game server");
    if (gui)
        gui->SignalNetServerError(NetworkUnavailableErrorId, 0);
}

void Session::attachNetworkClient(std::shared_ptr<SessionClient> startedClient, int type)
{
    if (!startedClient)
        return;
    terminateNetworkClient();
    client = std::move(startedClient);
    gameType = type;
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
    std::shared_ptr<SessionClient> ending = std::move(client);
    client.reset();
    ending->stop();
    gameType = GAME_TYPE_NONE;
    currentGame.reset();
}

void Session::terminateNetworkServer()
{
    if (!server)
        return;
    // A server that has not ended yet stays held, so that it can be asked again.
    if (server->stop())
        server.reset();
}

bool Session::pollNetworkServerTerminated()
{
    return !server;
}

// Without a network client the requests that go to a server are dropped silently, as they
// are after the client has been stopped.
void Session::clientCreateGame(const GameData &, const std::string &, const std::string &) {}
void Session::clientJoinGame(unsigned, const std::string &, bool) {}
void Session::clientRejoinGame(unsigned) {}
void Session::acceptGameInvitation(unsigned) {}
void Session::rejectGameInvitation(unsigned, int) {}
void Session::invitePlayerToCurrentGame(unsigned) {}
void Session::sendStartEvent(bool) {}
void Session::sendClientPlayerAction() {}
void Session::kickPlayer(unsigned) {}
void Session::kickPlayer(const std::string &) {}
void Session::adminActionCloseGame(unsigned) {}
void Session::adminActionBanPlayer(unsigned) {}
void Session::reportBadGameName(unsigned) {}
void Session::selectServer(unsigned) {}
void Session::setLogin(const std::string &, const std::string &, bool) {}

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
    return false;
}

unsigned Session::getClientCurrentGameId() const
{
    return client ? client->getCurrentGameId() : 0;
}

unsigned Session::getClientUniquePlayerId() const
{
    return client ? client->getUniquePlayerId() : 0;
}

unsigned Session::getGameIdOfPlayer(unsigned) const
{
    return 0;
}

ServerInfo Session::getClientServerInfo(unsigned) const
{
    return ServerInfo();
}

GameInfo Session::getClientGameInfo(unsigned gameId) const
{
    return client ? client->getGameInfo(gameId) : GameInfo();
}

PlayerInfo Session::getClientPlayerInfo(unsigned playerId) const
{
    return client ? client->getPlayerInfo(playerId) : PlayerInfo();
}

std::string Session::getClientPlayerName(unsigned playerId) const
{
    return getClientPlayerInfo(playerId).playerName;
}

bool Session::getAvatarFile(const MD5Buf &avatar, std::string &fileName)
{
    std::string found;
    if (!avatarManager || !avatarManager->GetAvatarFileName(avatar, found))
        return false;
    fileName = qtTools->stringToUtf8(found);
    return true;
}

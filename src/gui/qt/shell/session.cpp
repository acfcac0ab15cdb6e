#include "gui/qt/shell/session.h"

#include <QDebug>
#include <algorithm>

#include "core/configfile.h"
#include "engine/game.h"
#include "engine/guiinterface.h"
#include "engine/local_engine/localenginefactory.h"
#include "engine/log.h"
#include "engine/playerdata.h"

Session::Session(GuiInterface *g, ConfigFile *c, Log *l)
    : gui(g)
    , config(c)
    , log(l)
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
    // The avatar store (built-in avatars, cache, upload thread) is made here once it exists;
    // until then no avatar folder is read, which the caller sees as a failed read.
    return avatarManager != nullptr;
}

void Session::init(std::shared_ptr<AvatarManager> sharedAvatarManager)
{
    avatarManager = std::move(sharedAvatarManager);
}

bool Session::addOwnAvatar(const std::string &filePath)
{
    (void)filePath;
    return false;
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
    if (clientRunning || !gui)
        return;
    // No network client exists yet: report the failure instead of pretending to connect.
    reportNetworkUnavailable("the internet client");
    gui->SignalNetClientError(NetworkUnavailableErrorId, 0);
}

void Session::startNetworkClient(const std::string &, unsigned, bool, bool)
{
    if (clientRunning || !gui)
        return;
    reportNetworkUnavailable("the network client");
    gui->SignalNetClientError(NetworkUnavailableErrorId, 0);
}

void Session::startNetworkClientForLocalServer(const GameData &)
{
    if (clientRunning || !gui)
        return;
    reportNetworkUnavailable("the network client");
    gui->SignalNetClientError(NetworkUnavailableErrorId, 0);
}

void Session::startNetworkServer(bool)
{
    if (serverRunning)
        return;
    reportNetworkUnavailable("the internal game server");
    if (gui)
        gui->SignalNetServerError(NetworkUnavailableErrorId, 0);
}

void Session::terminateNetworkClient()
{
    if (!clientRunning)
        return;
    clientRunning = false;
    gameType = GAME_TYPE_NONE;
    currentGame.reset();
}

void Session::terminateNetworkServer()
{
    if (!serverRunning)
        return;
    serverRunning = false;
}

bool Session::pollNetworkServerTerminated()
{
    return !serverRunning;
}

// Without a network client every request is dropped silently, as it is after the client
// has been stopped.
void Session::clientCreateGame(const GameData &, const std::string &, const std::string &) {}
void Session::clientJoinGame(unsigned, const std::string &, bool) {}
void Session::clientRejoinGame(unsigned) {}
void Session::acceptGameInvitation(unsigned) {}
void Session::rejectGameInvitation(unsigned, int) {}
void Session::invitePlayerToCurrentGame(unsigned) {}
void Session::sendLeaveCurrentGame() {}
void Session::sendStartEvent(bool) {}
void Session::sendClientPlayerAction() {}
void Session::showMyCards() {}
void Session::sendGameChatMessage(const std::string &) {}
void Session::sendLobbyChatMessage(const std::string &) {}
void Session::sendPrivateChatMessage(unsigned, const std::string &) {}
void Session::kickPlayer(unsigned) {}
void Session::kickPlayer(const std::string &) {}
void Session::startVoteKickPlayer(unsigned) {}
void Session::voteKick(bool) {}
void Session::resetNetworkTimeout() {}
void Session::adminActionCloseGame(unsigned) {}
void Session::adminActionBanPlayer(unsigned) {}
void Session::reportBadAvatar(unsigned, const std::string &) {}
void Session::reportBadGameName(unsigned) {}
void Session::selectServer(unsigned) {}
void Session::setLogin(const std::string &, const std::string &, bool) {}

bool Session::isClientSpectating() const
{
    return false;
}

unsigned Session::getClientCurrentGameId() const
{
    return 0;
}

unsigned Session::getClientUniquePlayerId() const
{
    return 0;
}

unsigned Session::getGameIdOfPlayer(unsigned) const
{
    return 0;
}

ServerInfo Session::getClientServerInfo(unsigned) const
{
    return ServerInfo();
}

GameInfo Session::getClientGameInfo(unsigned) const
{
    return GameInfo();
}

PlayerInfo Session::getClientPlayerInfo(unsigned) const
{
    return PlayerInfo();
}

std::string Session::getClientPlayerName(unsigned playerId) const
{
    return getClientPlayerInfo(playerId).playerName;
}

bool Session::getAvatarFile(const MD5Buf &, std::string &)
{
    // Without the avatar store no avatar is known; the out text stays untouched.
    return false;
}

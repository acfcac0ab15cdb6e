// A whole network game over loopback: one server table and three clients with headless front
// ends. After every hand each client's mirror must agree with the server's engine, and each
// client's game history must read back through the log viewer's export.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QFile>
#include <QString>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <gtest/gtest.h>

#include "core/configfile.h"
#include "core/monotonicclock.h"
#include "engine/berointerface.h"
#include "engine/boardinterface.h"
#include "engine/game.h"
#include "engine/handinterface.h"
#include "engine/log.h"
#include "engine/playerinterface.h"
#include "gui/qt/gamelog/guilog.h"
#include "net/avatarmanager.h"
#include "net/client/clientthread.h"
#include "net/server/serverlobbythread.h"
#include "net/server/servermanager.h"
#include "net/servergame/servergame.h"
#include "net/servergame/servergamestate.h"
#include "support/fakeguiinterface.h"
#include "support/guiapplication.h"
#include "support/inprocessgameserver.h"
#include "support/manualclock.h"
#include "support/tempconfighome.h"
#include "support/tempfolder.h"

namespace {

using Clock = std::chrono::steady_clock;

// What one side knows of a hand once it is over.
struct HandResult
{
    int hand = 0;
    std::map<unsigned, int> cash;     // unique id -> chips
    std::vector<unsigned> winners;    // sorted
    std::vector<int> boardCards;      // the cards dealt face up in this hand
};

int revealedBoardCards(GameState round)
{
    switch (round) {
    case gameStatePreflop:
        return 0;
    case gameStateFlop:
        return 3;
    case gameStateTurn:
        return 4;
    default:
        return 5;
    }
}

// A showdown shows the whole board; a hand won by folds shows the streets its betting reached.
int serverRevealedBoardCards(HandInterface &hand)
{
    const PlayerList active = hand.getActivePlayerList();
    const auto stillIn = std::count_if(active->begin(), active->end(), [](const std::shared_ptr<PlayerInterface> &p) {
        return p->getMyAction() != playerActionFold;
    });
    if (stillIn > 1)
        return 5;
    const GameState round = hand.getCurrentRound();
    return revealedBoardCards(round == gameStatePostRiver ? hand.getRoundBeforePostRiver() : round);
}

HandResult readEngine(Game &game, int revealed, bool winnersFromMoneyWon)
{
    HandResult result;
    result.hand = game.getCurrentHandID();
    for (const auto &seat : *game.getSeatsList()) {
        if (seat->getMyUniqueID() == 0)
            continue;
        result.cash[seat->getMyUniqueID()] = seat->getMyCash();
        if (winnersFromMoneyWon && seat->getLastMoneyWon() > 0)
            result.winners.push_back(seat->getMyUniqueID());
    }
    if (!winnersFromMoneyWon)
        for (unsigned id : game.getCurrentBoard()->getWinners())
            result.winners.push_back(id);
    std::sort(result.winners.begin(), result.winners.end());
    result.winners.erase(std::unique(result.winners.begin(), result.winners.end()), result.winners.end());
    int cards[5];
    game.getCurrentBoard()->getMyCards(cards);
    result.boardCards.assign(cards, cards + revealed);
    return result;
}

// A player at a table with no person in front of it: it plays a fixed plan and, at the end
// of every hand, notes what its mirror shows. Everything here runs on the client thread.
class PlayingFrontEnd : public ActingFrontEnd
{
public:
    void SignalNetClientGameInfo(int actionId) override
    {
        if (actionId == 11 || actionId == 15) {
            std::shared_ptr<Game> game = CurrentGame();
            if (game && game->getCurrentHand()) {
                const GameState round = game->getCurrentHand()->getCurrentRound();
                HandResult result = readEngine(*game, revealedBoardCards(round), false);
                std::lock_guard<std::mutex> lock(m_mutex);
                m_results[result.hand] = result;
            }
        }
        FakeGuiInterface::SignalNetClientGameInfo(actionId);
    }

    bool Result(int hand, HandResult &result) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_results.find(hand);
        if (it == m_results.end())
            return false;
        result = it->second;
        return true;
    }

protected:
    // Hand 1: nobody pays more than the blinds (a win without showdown); hand 2: everyone
    // calls to the showdown; from hand 3 on: all in, so that the game comes to its end.
    std::pair<PlayerAction, int> Choose(const Game &game, int toCall, int cash) override
    {
        const int handId = game.getCurrentHandID();
        if (handId >= 3 || (handId == 2 && toCall >= cash))
            return {playerActionAllIn, cash};
        if (toCall <= 0)
            return {playerActionCheck, 0};
        if (handId == 1)
            return {playerActionFold, 0};
        return {playerActionCall, toCall};
    }

private:
    mutable std::mutex m_mutex;
    std::map<int, HandResult> m_results;
};

// A seated client with a game history of its own.
struct Player : HeadlessPlayer<PlayingFrontEnd>
{
    explicit Player(const std::string &playerName) : HeadlessPlayer(playerName)
    {
        std::filesystem::create_directories(cache.file("logs"));
        config = std::make_unique<ConfigFile>("tavolex", false);
        config->writeConfigInt("LogOnOff", 1);
        config->writeConfigString("LogDir", cache.file("logs") + "/");
        config->writeConfigInt("LogInterval", 0);
        log = std::make_shared<Log>(config.get());
        log->init();
    }
    // The history goes before the configuration it reads.
    ~Player()
    {
        Stop();
        log.reset();
    }

    std::unique_ptr<ConfigFile> config;
};

class NetworkGame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guiApplication();
        m_server = std::make_unique<InProcessGameServer>(SERVER_MODE_LAN);
    }

    void TearDown() override
    {
        for (auto &player : m_players)
            player->Stop();
        m_server->Stop();
    }

    bool OnLobby(const std::function<void(ServerLobbyThread &)> &function) { return m_server->OnLobby(function); }

    // Lets the lobby's I/O context look at its timers after the clock moved.
    void WakeTimers()
    {
        OnLobby([](ServerLobbyThread &lobby) {
            auto kick = std::make_shared<boost::asio::steady_timer>(lobby.GetIOService());
            kick->expires_at(std::chrono::steady_clock::now());
            kick->async_wait([kick](const boost::system::error_code &) {});
        });
    }

    TempConfigHome m_home;
    std::unique_ptr<InProcessGameServer> m_server;
    std::vector<std::unique_ptr<Player>> m_players;
};

TEST_F(NetworkGame, ThreeClientsPlayAGameToItsEndAndMirrorTheServer)
{
    for (const char *name : {"Ann", "Bob", "Cid"})
        m_players.push_back(std::make_unique<Player>(name));
    GameData settings;
    settings.numberOfPlayers = 3;
    settings.startCash = 1000;
    settings.firstSmallBlind = 50;
    settings.raiseSmallBlindEveryHands = 2;
    settings.delayBetweenHands = 5;
    settings.timeOutPlayerAction = 60;
    std::vector<HeadlessPlayer<PlayingFrontEnd> *> seated;
    for (auto &player : m_players)
        seated.push_back(player.get());
    const unsigned gameId = SeatAtNewGame(seated, m_server->Port(), settings, "Loopback table");
    ASSERT_NE(0u, gameId);

    // From here on the table's timers run on a clock that the test moves, only while the
    // table is not waiting for a player, so that nobody times out on a slow machine and the
    // table stands still between hands while the mirrors are compared.
    ManualClock clock(MonotonicClock::now());
    ScopedMonotonicClock installed(clock);
    m_players[0]->front.client->SendStartEvent(false);

    // The test keeps the table's engine: the table lets go of it when the game ends.
    std::shared_ptr<Game> engine;
    int compared = 0;
    bool gameOver = false;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(120);
    while (!gameOver) {
        if (Clock::now() >= deadline) {
            std::string last;
            for (auto &player : m_players) {
                const std::vector<std::string> calls = player->front.snapshot();
                last += "\n" + player->name + ":";
                for (size_t i = calls.size() > 6 ? calls.size() - 6 : 0; i < calls.size(); ++i)
                    last += " " + calls[i];
            }
            FAIL() << "the game did not end; hands compared: " << compared << "; last reports:" << last;
        }
        bool waitingForPlayer = false;
        bool handOver = false;
        HandResult server;
        ASSERT_TRUE(OnLobby([&](ServerLobbyThread &lobby) {
            std::shared_ptr<ServerGame> table = lobby.InternalGetGameFromId(gameId);
            if (!table)
                return;
            if (!engine)
                engine = table->GetGame();
            if (!engine || !engine->getCurrentHand())
                return;
            const ServerGameState *state = &table->GetState();
            waitingForPlayer = state == &ServerGameStateWaitPlayerAction::Instance();
            const bool betweenHands = state == &ServerGameStateWaitNextHand::Instance();
            const bool ended = !table->IsRunning();
            if ((betweenHands || ended) && engine->getCurrentHandID() > compared) {
                handOver = true;
                gameOver = ended;
                server = readEngine(*engine, serverRevealedBoardCards(*engine->getCurrentHand()), true);
            }
        }));
        if (handOver) {
            for (auto &player : m_players) {
                SCOPED_TRACE(player->name + ", hand " + std::to_string(server.hand));
                HandResult mirror;
                const Clock::time_point until = Clock::now() + std::chrono::seconds(10);
                while (!player->front.Result(server.hand, mirror) && Clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ASSERT_EQ(server.hand, mirror.hand) << "the client did not finish the hand";
                EXPECT_EQ(server.cash, mirror.cash);
                EXPECT_EQ(server.winners, mirror.winners);
                EXPECT_EQ(server.boardCards, mirror.boardCards);
            }
            compared = server.hand;
        }
        if (!waitingForPlayer) {
            clock.advanceMilliseconds(50);
            WakeTimers();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (auto &player : m_players)
        EXPECT_EQ(1, player->front.count("SignalNetClientGameInfo(9)")) << player->name;
    EXPECT_GE(compared, 3);

    // The end of the game reaches every client.
    for (int i = 0; i < 300; ++i) {
        clock.advanceMilliseconds(100);
        WakeTimers();
        if (std::all_of(m_players.begin(), m_players.end(),
                        [](const std::unique_ptr<Player> &p) { return p->front.count("SignalNetClientGameInfo(12)") > 0; }))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (auto &player : m_players)
        EXPECT_TRUE(player->front.waitForCount("SignalNetClientGameInfo(12)", 1)) << player->name;

    // Each client's history reads back hand by hand through the log viewer's export.
    for (auto &player : m_players) {
        SCOPED_TRACE(player->name);
        player->Stop();
        const QString file = QString::fromStdString(player->log->getLogFilePath());
        ASSERT_FALSE(file.isEmpty());
        guiLog viewer(nullptr, nullptr);
        EXPECT_EQ(QList<int>{1}, viewer.getGameList(file));
        const std::string target = player->cache.file("history.txt");
        ASSERT_EQ(guiLog::exportDone, viewer.exportLogTlgToTxt(file, QString::fromStdString(target)));
        QFile text(QString::fromStdString(target));
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        const std::string history = text.readAll().toStdString();
        for (int hand = 1; hand <= compared; ++hand)
            EXPECT_NE(std::string::npos,
                      history.find("----------- Game: 1 | Hand: " + std::to_string(hand) + " -----------"))
                << "hand " << hand;
        for (auto &other : m_players)
            EXPECT_NE(std::string::npos, history.find(other->name)) << other->name;
        EXPECT_NE(std::string::npos, history.find("wins game 1!"));
    }
}

} // namespace

// Building the mirror game when a network game starts, and the client's ping window.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/tavolexexception.h"
#include "engine/game.h"
#include "engine/handinterface.h"
#include "engine/localexception.h"
#include "engine/playerdata.h"
#include "engine/playerinterface.h"
#include "net/avatarmanager.h"
#include "net/client/clientthread.h"
#include "core/monotonicclock.h"
#include "support/coreapplication.h"
#include "support/fakeguiinterface.h"
#include "support/manualclock.h"
#include "support/tempfolder.h"

namespace {

// A client that is never started: InitGame runs on the test thread in its place.
struct StartingClient
{
    StartingClient() : avatars(false, "", "", "")
    {
        coreApplication();
        std::filesystem::create_directories(cache.file("avatars"));
        avatars.Init(cache.path(), cache.file("avatars"));
        client = std::make_shared<ClientThread>(gui, avatars, nullptr);
        client->Init("127.0.0.1", "", "", false, 7234, false, false, false, "", "Me", "", cache.path() + "/");
        client->SetGuiPlayerId(7);
        client->GetContext().sessionGuid = std::string("0123456789abcdef");
    }

    // Seats as the server numbered them, each with its own cash.
    void Seat(unsigned playerId, int serverSeat, int cash = 1000)
    {
        auto data = std::make_shared<PlayerData>(playerId, serverSeat, playerTypeHuman, playerRightsNormal, false);
        data->SetName("P" + std::to_string(playerId));
        data->SetStartCash(cash);
        client->AddPlayerData(data);
    }

    void Start(unsigned dealerId, int gameSpeed = 4)
    {
        GameData gameData;
        gameData.gameSpeed = gameSpeed;
        client->SetGameData(gameData);
        StartData startData;
        startData.startDealerPlayerId = dealerId;
        startData.numberOfPlayers = static_cast<int>(client->GetPlayerDataList().size());
        client->SetStartData(startData);
        client->InitGame(client->GetPlayerDataList());
    }

    std::vector<unsigned> SeatIds() const
    {
        std::vector<unsigned> ids;
        for (const auto &seat : *client->GetGame()->getSeatsList())
            if (seat->getMyActiveStatus())
                ids.push_back(seat->getMyUniqueID());
        return ids;
    }

    FakeGuiInterface gui;
    TempFolder cache;
    AvatarManager avatars;
    std::shared_ptr<ClientThread> client;
};

TEST(ClientInitGame, BuildsTheMirrorWithTheOwnPlayerAtSeatZero)
{
    StartingClient c;
    // Server seats 2, 3, 0, 1; the own player (7) sits at server seat 2.
    c.Seat(7, 2, 900);
    c.Seat(8, 3, 800);
    c.Seat(5, 0, 700);
    c.Seat(6, 1, 600);
    c.gui.clear();
    c.Start(5, 4);

    const std::shared_ptr<Game> game = c.client->GetGame();
    ASSERT_TRUE(game);
    EXPECT_EQ((std::vector<unsigned>{7, 8, 5, 6}), c.SeatIds());
    EXPECT_EQ(900, game->getPlayerByNumber(0)->getMyCash());
    EXPECT_EQ(600, game->getPlayerByNumber(3)->getMyCash());
    EXPECT_EQ("P8", game->getPlayerByNumber(1)->getMyName());
    EXPECT_EQ(2, c.client->GetOrigGuiPlayerNum());
    EXPECT_EQ(4, c.client->GetStartData().numberOfPlayers);
    EXPECT_EQ(5u, game->getDealerPosition());
    EXPECT_EQ(1, game->getMyGameID());
    EXPECT_EQ((std::vector<std::string>{"initGui(8)", "SignalNetClientGameStart(game)"}), c.gui.snapshot());

    // The session file lets a restarted client rejoin.
    std::ifstream in(c.cache.file("guid.tmp"), std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ("0123456789abcdef", written);

    // The mirror plays a hand as the client states drive it.
    game->initHand();
    const auto hand = game->getCurrentHand();
    ASSERT_TRUE(hand);
    EXPECT_EQ(1, hand->getMyID());
    EXPECT_EQ(buttonDealer, game->getPlayerByUniqueId(5)->getMyButton());
    EXPECT_EQ(800, game->getPlayerByUniqueId(8)->getMyRoundStartCash());

    // The next game gets the next number.
    c.Start(7, 11);
    EXPECT_EQ(2, c.client->GetGame()->getMyGameID());
    EXPECT_NE(game, c.client->GetGame());
    EXPECT_EQ(1, c.gui.count("initGui(1)"));
}

// Layouts in which the own seat o of n players is not n / 2 (nor 0), so that mapping a server
// seat s to s + o instead of s - o would put players elsewhere.
TEST(ClientInitGame, EveryLayoutPutsTheOwnPlayerFirstAndKeepsTheServerOrder)
{
    struct Layout
    {
        int players, ownSeat;
    };
    for (const Layout &l : std::vector<Layout>{{4, 1}, {4, 3}, {3, 2}, {5, 2}, {7, 5}, {10, 3}}) {
        SCOPED_TRACE(std::to_string(l.ownSeat) + " of " + std::to_string(l.players));
        StartingClient c;
        // Added in an order of their own, so that only the mapping can sort them.
        for (int k = 0; k < l.players; ++k) {
            const int serverSeat = (l.players - 1 - k + l.ownSeat) % l.players;
            c.Seat(serverSeat == l.ownSeat ? 7u : 100u + unsigned(serverSeat), serverSeat);
        }
        c.Start(7);
        std::vector<unsigned> expected;
        for (int local = 0; local < l.players; ++local) {
            const int serverSeat = (l.ownSeat + local) % l.players;
            expected.push_back(serverSeat == l.ownSeat ? 7u : 100u + unsigned(serverSeat));
        }
        EXPECT_EQ(expected, c.SeatIds());
        for (int local = 0; local < l.players; ++local)
            EXPECT_EQ(expected[size_t(local)], c.client->GetGame()->getPlayerByNumber(local)->getMyUniqueID()) << local;
        EXPECT_EQ(l.ownSeat, c.client->GetOrigGuiPlayerNum());
    }
}

TEST(ClientInitGame, SpectatorKeepsTheServerSeats)
{
    StartingClient c;
    c.client->SetSpectating(true);
    c.Seat(8, 1);
    c.Seat(5, 2);
    c.Seat(6, 0);
    c.Start(6);
    EXPECT_EQ((std::vector<unsigned>{6, 8, 5}), c.SeatIds());
    EXPECT_EQ(0, c.client->GetOrigGuiPlayerNum());
}

TEST(ClientInitGame, StartsThatCannotBeSeatedAreRefused)
{
    struct Case
    {
        const char *name;
        int players;
        bool includeOwn;
        unsigned dealer;
        int errorId;
    };
    const std::vector<Case> cases = {
        {"no players", 0, false, 0, ClientThread::ErrInvalidPlayerCount},
        {"more players than seats", 11, true, 7, ClientThread::ErrInvalidPlayerCount},
        {"own player missing", 3, false, 20, ClientThread::ErrUnknownPlayer},
        {"dealer not at the table", 3, true, 99, ERR_DEALER_NOT_FOUND},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StartingClient s;
        if (c.players > 0 && c.includeOwn)
            s.Seat(7, 0);
        for (int i = c.includeOwn ? 1 : 0; i < c.players; ++i)
            s.Seat(20 + i, i);
        try {
            s.Start(c.dealer);
            ADD_FAILURE() << "no error";
        } catch (const TavolexException &e) {
            EXPECT_EQ(c.errorId, e.GetErrorId());
        }
        EXPECT_EQ(0, s.gui.count("SignalNetClientGameStart("));
    }
}

// The ping shown is the minimum, the integer average (rounded down) and the maximum of the
// last 20 round trips in whole milliseconds; an end without a start, or a second start while
// one runs, changes nothing.
TEST(ClientPing, WindowOfTheLastTwentySamplesWithAnIntegerAverage)
{
    ManualClock clock;
    ScopedMonotonicClock installed(clock);
    StartingClient c;
    auto lastUpdate = [&c] {
        std::string last;
        for (const std::string &call : c.gui.snapshot())
            if (call.rfind("SignalNetClientPingUpdate(", 0) == 0)
                last = call;
        return last;
    };
    auto ping = [&](int64_t microseconds) {
        c.client->StartPing();
        clock.advanceMicroseconds(microseconds / 2);
        c.client->StartPing(); // keeps the first start
        clock.advanceMicroseconds(microseconds - microseconds / 2);
        c.client->EndPing();
    };

    c.client->EndPing();
    EXPECT_EQ(lastUpdate(), "");
    ping(900999); // 900 ms, cut to whole milliseconds
    EXPECT_EQ(lastUpdate(), "SignalNetClientPingUpdate(900,900,900)");
    // Four more slow samples, then 19 fast ones: of these 24 the window keeps the last slow
    // one and the fast ones (990 ms in 20 samples: 49.5 shown as 49).
    for (int i = 0; i < 4; ++i)
        ping(800000);
    for (int ms = 1; ms <= 19; ++ms)
        ping(int64_t(ms) * 1000);
    EXPECT_EQ(lastUpdate(), "SignalNetClientPingUpdate(1,49,800)");
    ping(44000);
    // 1..19 and 44: sum 234, average 11.7 shown as 11.
    EXPECT_EQ(lastUpdate(), "SignalNetClientPingUpdate(1,11,44)");
    c.client->EndPing();
    EXPECT_EQ(c.gui.count("SignalNetClientPingUpdate("), 25);
}

} // namespace

#include <list>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <gtest/gtest.h>

#include "core/monotonicclock.h"
#include "net/server/serverbanmanager.h"
#include "support/manualclock.h"

namespace {

TEST(ServerBanManager, NameRegexAndAddressBansMatchAsTheyShould)
{
    auto io = std::make_shared<boost::asio::io_context>();
    auto bans = std::make_shared<ServerBanManager>(io);
    bans->BanPlayerName("Alice", 0);
    bans->BanPlayerRegex("ali", 0);
    bans->BanIPAddress("10.1.2.3", 0);
    struct Case
    {
        const char *name;
        bool banned;
    };
    // The pattern matches anywhere and ignores case; names compare exactly.
    for (const Case &c : std::vector<Case>{{"Alice", true}, {"MALIK", true}, {"xalix", true}, {"Bob", false}, {"Al", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bans->IsPlayerBanned(c.name), c.banned);
    }
    EXPECT_TRUE(bans->IsIPAddressBanned("10.1.2.3"));
    EXPECT_FALSE(bans->IsIPAddressBanned("10.1.2.30"));
    EXPECT_THROW(bans->BanPlayerRegex("(", 0), std::exception);

    std::list<std::string> list;
    bans->GetBanList(list);
    // The failed pattern drew id 4 and left nothing behind.
    EXPECT_EQ(list, (std::list<std::string>{"1: (nickStr) - Alice", "2: (nickRegex) - ali", "3: (IP) - 10.1.2.3"}));
    EXPECT_TRUE(bans->UnBan(2));
    EXPECT_FALSE(bans->UnBan(2));
    EXPECT_FALSE(bans->IsPlayerBanned("MALIK"));
    bans->ClearBanList();
    EXPECT_FALSE(bans->IsPlayerBanned("Alice"));
    EXPECT_EQ(bans->GetNextBanId(), 5u); // ids keep rising across a clear
}

TEST(ServerBanManager, TimedBanEndsAndAdminsAreNeverIdZero)
{
    ManualClock clock;
    ScopedMonotonicClock installed(clock);
    auto io = std::make_shared<boost::asio::io_context>();
    auto bans = std::make_shared<ServerBanManager>(io);
    bans->BanPlayerName("Timed", 1);
    bans->BanPlayerName("Forever", 0);
    std::list<std::string> list;
    bans->GetBanList(list);
    EXPECT_EQ(list.front(), "1: (nickStr) - Timed duration: 1h");
    clock.advanceSeconds(3601);
    // A timer of another clock, due now, makes the reactor look at every queue again.
    boost::asio::steady_timer wake(*io);
    wake.expires_at(std::chrono::steady_clock::now());
    wake.async_wait([](const boost::system::error_code &) {});
    io->run_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(bans->IsPlayerBanned("Timed"));
    EXPECT_TRUE(bans->IsPlayerBanned("Forever"));

    bans->SetAdminPlayerIds({9, 0, 4});
    EXPECT_TRUE(bans->IsAdminPlayer(4));
    EXPECT_TRUE(bans->IsAdminPlayer(9));
    EXPECT_FALSE(bans->IsAdminPlayer(0));
    EXPECT_FALSE(bans->IsAdminPlayer(5));

    EXPECT_FALSE(bans->IsBadGameName("anything")); // an empty word list refuses nothing
    bans->InitGameNameBadWordList({"[", "cheat"});  // the invalid entry is skipped
    EXPECT_TRUE(bans->IsBadGameName("No CHEATers"));
    EXPECT_FALSE(bans->IsBadGameName("Fair play"));
}

// A server that stops while a timed ban still runs lets go of everything: the waiting timer
// must not keep the ban manager, and through it the I/O context with every connection and
// the listening socket, alive.
TEST(ServerBanManager, WaitingBanTimersKeepNothingAliveOnceTheServerLetsGo)
{
    auto io = std::make_shared<boost::asio::io_context>();
    auto bans = std::make_shared<ServerBanManager>(io);
    bans->BanPlayerName("Timed", 12);
    bans->BanIPAddress("10.0.0.7", 12);
    const std::weak_ptr<ServerBanManager> bansLeft = bans;
    const std::weak_ptr<boost::asio::io_context> ioLeft = io;
    bans.reset();
    EXPECT_TRUE(bansLeft.expired());
    io.reset();
    EXPECT_TRUE(ioLeft.expired());
}

} // namespace

// The lobby thread's share among its clients, on a clock the test moves: who goes next, how
// usage is forgotten, how many sessions an address may have and what a new one inherits.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/workshare.h"
#include "support/textcount.h"

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

class WorkShareTest : public ::testing::Test
{
protected:
    // The thread's processor time is the wall clock less the time it was off its core.
    std::shared_ptr<WorkShare> share = std::make_shared<WorkShare>(
        [this] { return now; }, [this] { return WorkShare::ThreadTimes{now - offCore, waits, preemptions}; });
    nanoseconds now{std::chrono::hours(1)};
    nanoseconds offCore{0};
    long waits = 0;
    long preemptions = 0;
    std::vector<std::string> ran;

    // A turn that records its name and takes that long of the thread.
    WorkShare::Task Turn(WorkShare::Client &client, const std::string &name, microseconds cost)
    {
        return [this, &client, name, cost] {
            ran.push_back(name);
            now += cost;
            share->Charge(client, cost);
        };
    }
    void RunAll()
    {
        while (share->RunNext()) {
        }
    }
};

// A flooder with sixty sessions queues a turn on each; an honest client of another
// address, queued behind all of them, goes as soon as the flooder has used more than he,
// and every later honest turn goes before the flooder's next, whatever he queued.
TEST_F(WorkShareTest, TheClientThatUsedLeastGoesFirstWhateverTheOthersQueued)
{
    std::vector<WorkShare::Membership> flooder;
    for (int i = 0; i < 60; ++i) {
        flooder.push_back(share->Admit("192.0.2.7"));
        ASSERT_NE(flooder.back(), nullptr);
    }
    WorkShare::Membership honest = share->Admit("198.51.100.1");
    for (int i = 0; i < 60; ++i)
        share->Queue(*flooder[i], Turn(*flooder[i], "flood", microseconds(400)));
    share->Queue(*honest, Turn(*honest, "honest1", microseconds(50)));
    share->Queue(*honest, Turn(*honest, "honest2", microseconds(50)));
    ASSERT_TRUE(share->RunNext());
    ASSERT_TRUE(share->RunNext());
    ASSERT_TRUE(share->RunNext());
    EXPECT_EQ(ran, (std::vector<std::string>{"flood", "honest1", "honest2"}));
    RunAll();
    EXPECT_EQ(ran.size(), 62u);
    EXPECT_EQ(share->KnownClients(), 2u) << "the sessions of one address are one client";
}

// Two flooders of different addresses alternate by what they used, not by what they queued;
// a closed peer's last words go only once nobody else waits, even from the least used client.
TEST_F(WorkShareTest, EqualFloodersAlternateAndLastWordsComeLast)
{
    WorkShare::Membership a = share->Admit("192.0.2.1");
    WorkShare::Membership b = share->Admit("192.0.2.2");
    WorkShare::Membership quiet = share->Admit("192.0.2.3");
    share->Queue(*quiet, Turn(*quiet, "last", microseconds(10)), true);
    for (int i = 0; i < 3; ++i) {
        share->Queue(*a, Turn(*a, "a", microseconds(100)));
        share->Queue(*b, Turn(*b, "b", microseconds(100)));
    }
    RunAll();
    ASSERT_EQ(ran.size(), 7u);
    for (size_t i = 0; i < 6; i += 2)
        EXPECT_NE(ran[i], ran[i + 1]) << "turn " << i;
    EXPECT_EQ(ran.back(), "last");
}

// A client whose last session ended is still known by its key while it has a standing: work
// of its connections that linger (reads for a peer's close) queues by that key, as last
// words; a key no longer known queues nothing and says so.
TEST_F(WorkShareTest, AClientWithoutSessionsQueuesByItsKeyWhileItIsKnown)
{
    WorkShare::Membership gone = share->Admit("192.0.2.9");
    WorkShare::Membership other = share->Admit("192.0.2.10");
    const std::string key = gone->Key();
    share->Charge(*gone, microseconds(100));
    gone.reset();
    EXPECT_TRUE(share->Queue(key, [this] { ran.push_back("lingering"); }, true));
    share->Queue(*other, Turn(*other, "other", microseconds(10)));
    RunAll();
    EXPECT_EQ(ran, (std::vector<std::string>{"other", "lingering"}));
    EXPECT_FALSE(share->Queue(WorkShare::ClientKey("192.0.2.11"), [this] { ran.push_back("unknown"); }, true));
    EXPECT_FALSE(share->RunNext());
}

// A client of weight 4 waiting beside one of weight 1 gets four times its time; its usage is
// what it took.
TEST_F(WorkShareTest, AWeightedClientGetsThatManyTimesTheTimeOfAnother)
{
    WorkShare::Membership many = share->Admit("lobby broadcasts");
    WorkShare::Membership one = share->Admit("192.0.2.9");
    share->SetWeight(*many, 4);
    for (int i = 0; i < 40; ++i) {
        share->Queue(*many, Turn(*many, "many", microseconds(100)));
        share->Queue(*one, Turn(*one, "one", microseconds(100)));
    }
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(share->RunNext());
    const auto count = [&](const std::string &name) { return std::count(ran.begin(), ran.end(), name); };
    EXPECT_EQ(count("many"), 20) << "of the first 25 turns";
    EXPECT_EQ(count("one"), 5);
    EXPECT_NEAR(share->Usage(*many), 20 * 100e3, 1e3);
    RunAll();
    EXPECT_EQ(count("many"), 40);
    EXPECT_EQ(count("one"), 40);
}

// Usage halves every half-life: of two clients that start to wait level, the one that used
// more long ago goes before one that used a little just now.
TEST_F(WorkShareTest, UsageIsForgottenByHalves)
{
    WorkShare::Membership old = share->Admit("192.0.2.1");
    share->Charge(*old, milliseconds(80));
    EXPECT_DOUBLE_EQ(share->Usage(*old), 80e6);
    now += WorkShare::UsageHalfLife;
    EXPECT_NEAR(share->Usage(*old), 40e6, 1);
    now += 3 * WorkShare::UsageHalfLife;
    EXPECT_NEAR(share->Usage(*old), 5e6, 1);

    WorkShare::Membership earlier = share->Admit("192.0.2.3");
    share->Charge(*earlier, microseconds(400));
    now += 2 * WorkShare::UsageHalfLife;
    WorkShare::Membership recent = share->Admit("192.0.2.2");
    share->Charge(*recent, microseconds(200));
    share->Queue(*recent, Turn(*recent, "recent", microseconds(1)));
    share->Queue(*earlier, Turn(*earlier, "earlier", microseconds(1)));
    RunAll();
    EXPECT_EQ(ran, (std::vector<std::string>{"earlier", "recent"}));
}

// A hundred fresh addresses start level with the share, and a client that used more than
// each of them before they came (a costly request half a second ago, nobody else waiting
// then) carries at most MaxLead of it: he goes after a round or two of theirs, not after each
// of them has used as much as he did; and again after a round, each time, while they flood.
TEST_F(WorkShareTest, FreshAddressesDoNotHoldAClientThatUsedMoreBeforeTheyCame)
{
    WorkShare::Membership honest = share->Admit("198.51.100.1");
    share->Queue(*honest, Turn(*honest, "honest", milliseconds(5)));
    RunAll();
    now += milliseconds(500);
    std::vector<WorkShare::Membership> flooders;
    for (int i = 0; i < 100; ++i) {
        flooders.push_back(share->Admit("203.0.113." + std::to_string(i + 1)));
        for (int turn = 0; turn < 50; ++turn)
            share->Queue(*flooders.back(), Turn(*flooders.back(), "flood", microseconds(50)));
    }
    share->Queue(*honest, Turn(*honest, "honest", microseconds(50)));
    share->Queue(*honest, Turn(*honest, "honest", microseconds(50)));
    RunAll();
    ASSERT_EQ(ran.size(), 5003u);
    std::vector<size_t> honestAt;
    for (size_t i = 1; i < ran.size(); ++i)
        if (ran[i] == "honest")
            honestAt.push_back(i);
    ASSERT_EQ(honestAt.size(), 2u);
    const size_t turnsPerRound = 100;
    const size_t roundsOfLead = WorkShare::MaxLead / microseconds(50);
    EXPECT_LE(honestAt[0], turnsPerRound * (roundsOfLead + 1) + 1) << "behind " << honestAt[0] << " flooders' turns";
    EXPECT_LE(honestAt[1] - honestAt[0], turnsPerRound + 1);
}

// A hundred addresses flood, their turns costly (some more than others) and each queuing the
// next as it ends; one client keeps asking, always a request waiting behind the one it is
// served; a player's every move costs a little and brings the next one a moment later (a call
// refused, then a check). The player carries nothing of his last move past the flooders (each
// move waits behind a few of their turns, not behind most of a round), and the asker still
// gets his turns a round apart at most: the flooders are not let back level with the share,
// which would leave its virtual time standing still for them.
TEST_F(WorkShareTest, APlayerWhoUsedLittleLatelyGoesBeforeFloodersAndAKeptAskerIsNotHeld)
{
    std::vector<WorkShare::Membership> flooders;
    std::function<void(WorkShare::Client &, microseconds)> flood = [&](WorkShare::Client &client, microseconds cost) {
        share->Queue(client, [&, cost] {
            ran.push_back("flood");
            now += cost;
            share->Charge(client, cost);
            flood(client, cost);
        });
    };
    for (int i = 0; i < 100; ++i) {
        flooders.push_back(share->Admit("203.0.113." + std::to_string(i + 1)));
        flood(*flooders.back(), microseconds(100 + i));
    }
    WorkShare::Membership asker = share->Admit("198.51.100.2");
    std::function<void()> ask = [&] {
        share->Queue(*asker, [&] {
            ran.push_back("ask");
            now += microseconds(30);
            share->Charge(*asker, microseconds(30));
            ask();
        });
    };
    ask();
    ask();
    for (int turn = 0; turn < 3000; ++turn)
        ASSERT_TRUE(share->RunNext());
    WorkShare::Membership player = share->Admit("198.51.100.1");
    int movesLeft = 5;
    std::function<void()> move = [&] {
        share->Queue(*player, [&] {
            ran.push_back("move");
            now += microseconds(60);
            share->Charge(*player, microseconds(60));
            if (--movesLeft > 0)
                move();
        });
    };
    const size_t firstMoveQueuedAt = ran.size();
    move();
    while (movesLeft > 0)
        ASSERT_TRUE(share->RunNext());
    for (int turn = 0; turn < 3000; ++turn)
        ASSERT_TRUE(share->RunNext());

    // The flooders' turns before each move; the asker's longest gap once the flood is level.
    std::vector<size_t> moveWaits;
    size_t sinceMove = 0;
    size_t sinceAsk = 0;
    size_t longestAskGap = 0;
    size_t asks = 0;
    for (size_t i = 0; i < ran.size(); ++i) {
        const std::string &name = ran[i];
        if (name == "move") {
            moveWaits.push_back(sinceMove);
            sinceMove = 0;
        } else if (name == "flood" && i >= firstMoveQueuedAt) {
            ++sinceMove;
        }
        if (name == "ask") {
            if (i >= 1000)
                longestAskGap = std::max(longestAskGap, sinceAsk);
            sinceAsk = 0;
            ++asks;
        } else {
            ++sinceAsk;
        }
    }
    ASSERT_EQ(moveWaits.size(), 5u);
    for (size_t i = 0; i < moveWaits.size(); ++i)
        EXPECT_LE(moveWaits[i], 3u) << "move " << i << " waited behind " << moveWaits[i] << " flooders' turns";
    EXPECT_LE(longestAskGap, 110u) << "the asker waited " << longestAskGap << " turns";
    EXPECT_GE(asks, ran.size() / 101) << "the asker had " << asks << " turns of " << ran.size();
}

// A hundred addresses each send a request a few milliseconds after their last answer, enough
// to keep the thread busy between them (the event loop's own work around each turn included);
// a client keeps requests waiting; a player asks every 20 ms, each request costing a little
// more than one of theirs, so that he uses a little less than each of them. The player's
// request waits behind a few of their turns at most (his request of 20 ms ago is not carried
// past theirs), and the waiting client, who uses more than each of them, still gets his share:
// the pacers below their mean come back level with the share after each pause.
TEST_F(WorkShareTest, APlayerAmongPacedFloodersGoesFirstAndAKeptAskerStillGetsHisTurns)
{
    struct Pacer
    {
        WorkShare::Membership member;
        nanoseconds back{0}; // when its next request arrives; zero while one waits
        microseconds cost;
    };
    std::vector<Pacer> pacers;
    for (int i = 0; i < 100; ++i)
        pacers.push_back({share->Admit("203.0.113." + std::to_string(i + 1)), now, microseconds(40 + i % 20)});
    WorkShare::Membership kept = share->Admit("198.51.100.2");
    std::function<void()> keep = [&] {
        share->Queue(*kept, [&] {
            ran.push_back("kept");
            now += microseconds(100);
            share->Charge(*kept, microseconds(100));
            keep();
        });
    };
    keep();
    keep();
    WorkShare::Membership player = share->Admit("198.51.100.1");
    nanoseconds playerAsks = now + milliseconds(500);
    std::vector<size_t> playerWaits;
    size_t playerQueuedAt = 0;
    bool playerWaiting = false;
    const nanoseconds end = now + std::chrono::seconds(3);
    while (now < end) {
        for (Pacer &pacer : pacers) {
            if (pacer.back == nanoseconds(0) || pacer.back > now)
                continue;
            pacer.back = nanoseconds(0);
            share->Queue(*pacer.member, [&, p = &pacer] {
                ran.push_back("pace");
                // What the event loop does around a turn (reads, writes, others' timers) is
                // nobody's: twice the turn again.
                now += 3 * p->cost;
                share->Charge(*p->member, p->cost);
                p->back = now + microseconds(2500);
            });
        }
        if (!playerWaiting && now >= playerAsks) {
            playerWaiting = true;
            playerQueuedAt = ran.size();
            playerAsks += milliseconds(20);
            share->Queue(*player, [&] {
                playerWaits.push_back(ran.size() - playerQueuedAt);
                ran.push_back("player");
                now += microseconds(60);
                share->Charge(*player, microseconds(60));
                playerWaiting = false;
            });
        }
        if (!share->RunNext())
            now += microseconds(10);
    }
    ASSERT_GT(playerWaits.size(), 100u);
    std::sort(playerWaits.begin(), playerWaits.end());
    EXPECT_LE(playerWaits[playerWaits.size() * 99 / 100], 3u) << "the player's 99th percentile wait in others' turns";

    size_t longestKeptGap = 0;
    size_t sinceKept = 0;
    size_t keptTurns = 0;
    for (size_t i = 0; i < ran.size(); ++i) {
        if (ran[i] == "kept") {
            if (keptTurns++ > 0)
                longestKeptGap = std::max(longestKeptGap, sinceKept);
            sinceKept = 0;
        } else {
            ++sinceKept;
        }
    }
    EXPECT_LE(longestKeptGap, 303u) << "the kept asker waited " << longestKeptGap << " turns";
    EXPECT_GE(keptTurns, ran.size() / 250) << "the kept asker had " << keptTurns << " turns of " << ran.size();
}

// The kernel keeps the thread from its core for 8 ms in the middle of one turn of a client
// that keeps requests waiting (on a host that gives the thread part of a core). That time is
// not his: he goes again after one turn of the other client, not after eighty, and his usage
// is what his turns took. But what the thread waits for in a client's turn (a blocking call)
// is his, and a sleep while nobody waited is not taken back from a charge made meanwhile (a
// read while the server was idle).
TEST_F(WorkShareTest, TimeTheKernelTookTheCoreIsNotChargedTimeTheThreadWaitedIs)
{
    WorkShare::Membership asker = share->Admit("198.51.100.1");
    WorkShare::Membership other = share->Admit("198.51.100.2");
    // The asker's first turn loses the core, his second waits for something.
    int askerTurns = 0;
    for (int i = 0; i < 20; ++i) {
        share->Queue(*asker, [&] {
            ran.push_back("asker");
            nanoseconds took = microseconds(100);
            if (askerTurns == 0)
                ++preemptions;
            else if (askerTurns == 1)
                ++waits;
            if (askerTurns++ < 2) {
                offCore += milliseconds(8);
                took += milliseconds(8);
            }
            now += took;
            share->Charge(*asker, took);
        });
        share->Queue(*other, Turn(*other, "other", microseconds(100)));
    }
    const auto otherTurnsBetweenTheAskers = [&](size_t from) {
        const auto first = std::find(ran.begin() + static_cast<long>(from), ran.end(), "asker");
        const auto next = first == ran.end() ? ran.end() : std::find(first + 1, ran.end(), "asker");
        return next == ran.end() ? -1 : std::count(first, next, "other");
    };
    for (int turn = 0; turn < 8; ++turn)
        ASSERT_TRUE(share->RunNext());
    const long afterPreemption = otherTurnsBetweenTheAskers(0);
    EXPECT_GE(afterPreemption, 0) << "the asker waited for the other's turns past the kernel's";
    EXPECT_LE(afterPreemption, 2);
    // As the I/O thread runs them: no turn is asked for once none waits.
    while (share->Busy())
        ASSERT_TRUE(share->RunNext());
    const size_t askerAt = static_cast<size_t>(std::find(ran.begin(), ran.end(), "asker") - ran.begin());
    EXPECT_GE(otherTurnsBetweenTheAskers(askerAt + 1), 15) << "the asker's 8 ms wait went uncharged";
    EXPECT_NEAR(share->Usage(*asker), share->Usage(*other) + 8e6, 200e3) << "the asker was charged the kernel's time";

    const double before = share->Usage(*asker);
    now += std::chrono::seconds(1);
    offCore += std::chrono::seconds(1);
    ++waits;
    share->Charge(*asker, microseconds(300));
    share->Queue(*asker, Turn(*asker, "asker", microseconds(100)));
    share->Queue(*other, Turn(*other, "other", microseconds(100)));
    RunAll();
    const double slept = before * std::exp2(-1000.0 / 2000.0);
    EXPECT_NEAR(share->Usage(*asker), slept + 400e3, 2e3) << "a sleep was taken back from a charge";
}

// The (N+1)th session of an address is refused, a session of another address is not, and a
// place that comes free is taken again.
TEST_F(WorkShareTest, AnAddressHasAtMostTheBoundsSessions)
{
    share->SetSessionsPerAddress(3);
    std::vector<WorkShare::Membership> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(share->Admit("2001:db8:1:2::" + std::to_string(i + 1)));
        ASSERT_NE(held.back(), nullptr);
    }
    EXPECT_EQ(share->Admit("2001:db8:1:2:ffff::9"), nullptr) << "the same /64 is the same address";
    EXPECT_NE(share->Admit("2001:db8:1:3::1"), nullptr);
    held.pop_back();
    EXPECT_NE(share->Admit("2001:db8:1:2::7"), nullptr);
    share->SetSessionsPerAddress(0);
    for (int i = 0; i < 10; ++i)
        held.push_back(share->Admit("2001:db8:1:2::7"));
    EXPECT_NE(held.back(), nullptr) << "0 is no bound";
}

// Refusals are logged once per period at most, with the number refused since the last line.
TEST_F(WorkShareTest, RefusalsAreLoggedOncePerPeriod)
{
    share->SetSessionsPerAddress(1);
    WorkShare::Membership held = share->Admit("192.0.2.5");
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(share->Admit("192.0.2.5"), nullptr);
    now += WorkShare::RefusalLogPeriod;
    EXPECT_EQ(share->Admit("192.0.2.5"), nullptr);
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(logged, "Refused"), 2u) << logged;
    EXPECT_NE(logged.find("Refused 1 connection(s) from 192.0.2.5"), std::string::npos) << logged;
    EXPECT_NE(logged.find("Refused 5 connection(s) from 192.0.2.5"), std::string::npos) << logged;
}

// An address whose sessions all left keeps its standing: its next session starts with the
// usage it had, decayed, not with none; once forgotten to nothing its record goes.
TEST_F(WorkShareTest, ANewSessionOfAnAddressStartsWithItsStanding)
{
    WorkShare::Membership first = share->Admit("192.0.2.9");
    share->Charge(*first, milliseconds(40));
    first.reset();
    now += WorkShare::UsageHalfLife;
    WorkShare::Membership second = share->Admit("192.0.2.9");
    EXPECT_NEAR(share->Usage(*second), 20e6, 1);
    second.reset();
    now += 40 * WorkShare::UsageHalfLife;
    WorkShare::Membership other = share->Admit("198.51.100.2");
    EXPECT_EQ(share->KnownClients(), 1u) << "a forgotten client's record stays";
}

// An address whose sessions end for faults: no wait up to FreeFaults of them; past that, its
// logins are spaced by FaultSpacing per fault (each asking takes the next place, however many
// of its sessions ask at once), at most MaxLoginDelay apart; the faults are forgotten as usage
// is, and no other address waits for them.
TEST_F(WorkShareTest, LoginsOfAnAddressWhoseSessionsEndForFaultsAreSpaced)
{
    WorkShare::Membership faulty = share->Admit("192.0.2.7");
    WorkShare::Membership other = share->Admit("198.51.100.7");
    const std::string key = faulty->Key();
    for (int i = 0; i < static_cast<int>(WorkShare::FreeFaults); ++i)
        share->NoteFault(key);
    EXPECT_EQ(share->LoginDelay("192.0.2.7"), nanoseconds(0)) << "a fault or two costs no wait";
    EXPECT_EQ(share->LoginDelay("192.0.2.7"), nanoseconds(0));

    share->NoteFault(key); // 3 faults: 30 ms apart
    EXPECT_EQ(share->LoginDelay("192.0.2.7"), nanoseconds(0)) << "the first login goes at once";
    EXPECT_EQ(share->LoginDelay("192.0.2.7"), milliseconds(30)) << "the next waits for its spacing";
    EXPECT_EQ(share->LoginDelay("192.0.2.7"), milliseconds(60)) << "and the one after behind it";
    EXPECT_EQ(share->LoginDelay("198.51.100.7"), nanoseconds(0)) << "another address waits for nothing";
    EXPECT_EQ(share->LoginDelay("203.0.113.1"), nanoseconds(0)) << "nor does an unknown one";

    now += milliseconds(100);
    for (int i = 0; i < 1000; ++i)
        share->NoteFault(key);
    EXPECT_EQ(share->LoginDelay("192.0.2.7"), nanoseconds(0)) << "its places so far are past";
    EXPECT_EQ(share->LoginDelay("192.0.2.7"), nanoseconds(WorkShare::MaxLoginDelay)) << "spaced at most that far";

    // Forgotten by halves: 20 half-lives later the faults are below the free ones.
    now += 20 * WorkShare::UsageHalfLife;
    EXPECT_LT(share->Faults(*faulty), 1.0);
    EXPECT_EQ(share->LoginDelay("192.0.2.7"), nanoseconds(0));
    EXPECT_EQ(share->Faults(*other), 0.0);
}

TEST(WorkShareKey, OneAddressOrOneSlash64IsOneClient)
{
    const struct
    {
        const char *address;
        const char *key;
    } cases[] = {
        {"192.0.2.7", "192.0.2.7"},
        {"::ffff:192.0.2.7", "192.0.2.7"},
        {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"not an address", "not an address"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WorkShare::ClientKey(c.address), c.key) << c.address;
}

} // namespace

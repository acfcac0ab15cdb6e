/*
 * Checks a single player's chip bookkeeping, sliding averages, remote-action age and request check
 * without any table or hand. Players are built with a null first argument, so what is tested here
 * must work from the player's own state and the arguments passed. Time comes from a replaceable
 * clock that the test moves by hand, which keeps the age checks exact.
 */
#include <gtest/gtest.h>

#include "core/monotonicclock.h"
#include "engine/local_engine/localplayer.h"

namespace {

// The set is put in place without being taken from the cash, so a test row states both amounts as
// they are before the action.
LocalPlayer makePlayer(int cash, int set = 0)
{
    LocalPlayer player(nullptr, 3, 103, playerTypeHuman, "Remote", "", cash, true, true, buttonNone);
    player.setMySetAbsolute(set);
    return player;
}

// Time stands still until a test adds microseconds to the public field.
class ManualClock : public MonotonicClock
{
public:
    int64_t nowMicroseconds() const override { return now; }
    int64_t now = 5000000;
};

} // namespace

TEST(LocalPlayer, NewSeatAndChipOperations)
{
    LocalPlayer player(nullptr, 3, 103, playerTypeComputer, "Bot", "a.png", 1000, true, false, buttonNone);
    int cards[2], positions[5];
    player.getMyCards(cards);
    player.getMyBestHandPosition(positions);
    EXPECT_EQ(std::vector<int>(cards, cards + 2), (std::vector<int>{-1, -1}));
    EXPECT_EQ(std::vector<int>(positions, positions + 5), std::vector<int>(5, -1));
    // Both values vary from one player to the next, so only their inclusive ranges can be checked.
    EXPECT_GE(player.getMyDude(), 3);
    EXPECT_LE(player.getMyDude(), 5);
    EXPECT_GE(player.getMyDude4(), -7);
    EXPECT_LE(player.getMyDude4(), 7);

    // The absolute setter leaves the cash alone, while the next call moves 50 chips: cash 1000
    // becomes 950 and the set 20 becomes 70.
    player.setMySetAbsolute(20);
    player.setMySet(50);
    EXPECT_EQ(player.getMyCash(), 950);
    EXPECT_EQ(player.getMySet(), 70);
    EXPECT_EQ(player.getMyLastRelativeSet(), 50);
    player.setMySetAbsolute(0);
    EXPECT_EQ(player.getMyCash(), 950);
    EXPECT_EQ(player.getMyLastRelativeSet(), 50);
    // Setting the absolute set to 0 kept the last relative set at 50; this call is what clears it
    // as well.
    player.setMySetNull();
    EXPECT_EQ(player.getMyLastRelativeSet(), 0);
}

TEST(LocalPlayer, AverageSetsAndAggressionWindows)
{
    LocalPlayer player = makePlayer(100);
    EXPECT_EQ(player.getMyAverageSets(), 0);
    player.setMyAverageSets(10);
    // The average runs over four slots, unfilled ones counting as 0, and drops the fraction: 10 /
    // 4 gives 2.
    EXPECT_EQ(player.getMyAverageSets(), 2);
    for (int v : {20, 30, 40, 50})
        player.setMyAverageSets(v);
    // The first 10 has left the window: (20 + 30 + 40 + 50) / 4 = 35.
    EXPECT_EQ(player.getMyAverageSets(), 35);

    EXPECT_EQ(player.getMyAggressive(), 0);
    for (int i = 0; i < 9; ++i)
        player.setMyAggressive(true);
    // Nine aggressive entries count as 7 because the window holds only the latest seven; one
    // passive entry then pushes out an aggressive one and leaves 6.
    EXPECT_EQ(player.getMyAggressive(), 7);
    player.setMyAggressive(false);
    EXPECT_EQ(player.getMyAggressive(), 6);
}

TEST(LocalPlayer, RemoteActionAgeInWholeSeconds)
{
    ManualClock clock;
    // The clock must be installed before the player is built, since the age already counts from
    // construction: 2.5 seconds later it reads 2.
    ScopedMonotonicClock installed(clock);
    LocalPlayer player = makePlayer(100);
    clock.now += 2500000;
    EXPECT_EQ(player.getTimeSecSinceLastRemoteAction(), 2);
    player.markRemoteAction();
    clock.now += 1900000;
    // Marking restarts the count, and 1.9 seconds are cut to 1, not rounded.
    EXPECT_EQ(player.getTimeSecSinceLastRemoteAction(), 1);
}

// The server's gate for remote actions: amounts are positive, a call adds exactly what is
// missing (or the whole cash), a bet or raise that is not all in reaches the minimum.
TEST(LocalPlayer, CheckMyActionRefusesIllegalRequests)
{
    // The bet is the number of chips to add now, not the resulting set. With 50 already in, adding
    // 150 reaches 200, which is the highest set of 100 plus the minimum raise of 100.
    struct Case
    {
        // The action is a plain integer, so a row can also pass 7, a value that must be refused.
        const char *name;
        int cash, set, action, bet, highestSet, minimumRaise;
        // This is the expected return value: true means the request is rejected, false that it may
        // be carried out.
        bool refused;
    };
    const Case cases[] = {
        {"fold", 100, 0, playerActionFold, 0, 40, 20, false},
        {"check level", 100, 20, playerActionCheck, 0, 20, 20, false},
        {"check facing a bet", 100, 20, playerActionCheck, 0, 40, 20, true},
        {"call exact", 100, 0, playerActionCall, 40, 40, 20, false},
        {"call short of the amount", 100, 0, playerActionCall, 30, 40, 20, true},
        {"call more than the amount", 100, 0, playerActionCall, 50, 40, 20, true},
        {"call with nothing to call", 100, 40, playerActionCall, 0, 40, 20, true},
        {"short stack calls all in", 30, 0, playerActionCall, 30, 40, 20, false},
        {"short stack calls below all in", 30, 0, playerActionCall, 10, 40, 20, true},
        {"call of zero", 30, 0, playerActionCall, 0, 40, 20, true},
        {"call of a negative amount", 30, 0, playerActionCall, -10, 40, 20, true},
        {"bet of two small blinds", 100, 0, playerActionBet, 20, 0, 20, false},
        {"bet below two small blinds", 100, 0, playerActionBet, 19, 0, 20, true},
        {"short bet all in", 15, 0, playerActionBet, 15, 0, 20, false},
        {"bet above the cash", 100, 0, playerActionBet, 101, 0, 20, true},
        {"bet facing a bet", 100, 0, playerActionBet, 40, 20, 20, true},
        {"bet of zero", 100, 0, playerActionBet, 0, 0, 20, true},
        {"bet of a negative amount", 100, 0, playerActionBet, -20, 0, 20, true},
        {"raise with nothing to raise", 1000, 0, playerActionRaise, 200, 0, 100, true},
        {"raise that only calls", 1000, 0, playerActionRaise, 100, 100, 100, true},
        {"raise below the minimum", 1000, 0, playerActionRaise, 150, 100, 100, true},
        {"raise to the minimum", 1000, 0, playerActionRaise, 200, 100, 100, false},
        {"raise counts the own set", 1000, 50, playerActionRaise, 150, 100, 100, false},
        {"short raise all in", 150, 0, playerActionRaise, 150, 100, 100, false},
        {"raise above the cash", 150, 0, playerActionRaise, 200, 100, 100, true},
        {"raise of a negative amount", 1000, 0, playerActionRaise, -200, 100, 100, true},
        {"all in", 150, 0, playerActionAllIn, 150, 100, 100, false},
        {"all in of less than the cash", 150, 0, playerActionAllIn, 100, 100, 100, true},
        {"all in without chips", 0, 0, playerActionAllIn, 0, 100, 100, true},
        {"no action", 150, 0, playerActionNone, 0, 0, 20, true},
        {"unknown action", 150, 0, 7, 0, 0, 20, true},
    };
    for (const Case &c : cases) {
        // A new player for each row keeps one request from affecting the next.
        LocalPlayer player = makePlayer(c.cash, c.set);
        // The last argument is the small blind, fixed at 10, so the smallest bet that is not all
        // in is 20.
        EXPECT_EQ(player.checkMyAction(c.action, c.bet, c.highestSet, c.minimumRaise, 10), c.refused) << c.name;
    }
}

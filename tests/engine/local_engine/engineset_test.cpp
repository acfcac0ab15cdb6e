#include <gtest/gtest.h>

#include "engine/local_engine/firstengineset.h"
#include "engine/local_engine/thirdengineset.h"
#include "support/scripteddraws.h"

namespace {

using Draw = ScriptedDraws::Draw;

FirstEngineSet::Decision decideFirst(const FirstEngineSet::Input &in, const std::vector<Draw> &draws)
{
    ScriptedDraws source(draws);
    ScopedRandomSource scope(source);
    return FirstEngineSet::decide(in);
}

// Heads-up before the flop: personality 0, no human, not the big blind, no bluff, cash
// 1000, small blind 10, highest set 20.
FirstEngineSet::Input headsUp(double odds)
{
    FirstEngineSet::Input in;
    in.round = gameStatePreflop;
    in.odds = odds;
    in.cash = 1000;
    in.roundStartCash = 1000;
    in.players = 2;
    in.smallBlind = 10;
    in.highestSet = 20;
    in.bluff = 50;
    return in;
}

Draw r(int value)
{
    return {1, 100, value};
}

} // namespace

TEST(FirstEngineSet, LevelsAndRaiseSizeHeadsUp)
{
    FirstEngineSet::Decision d = decideFirst(headsUp(60), {r(50)});
    EXPECT_EQ(d.callLevel, 41); // 43 lowered by (50 - 25) / 10 for a deep stack
    EXPECT_EQ(d.raiseLevel, 54);
    EXPECT_EQ(d.action, playerActionRaise);
    EXPECT_EQ(d.raise, 60);
    EXPECT_EQ(d.bet, 0);

    // Soft play: O is 6 above the raise level, so r of 81 calls, r of 80 still raises.
    EXPECT_EQ(decideFirst(headsUp(60), {r(81)}).action, playerActionCall);
    EXPECT_EQ(decideFirst(headsUp(60), {r(80)}).action, playerActionRaise);
    // Just above the raise level the amount is 0: evaluation makes it a minimum raise.
    d = decideFirst(headsUp(55), {r(10)});
    EXPECT_EQ(d.action, playerActionRaise);
    EXPECT_EQ(d.raise, 0);
    // The call zone and the fold zone.
    EXPECT_EQ(decideFirst(headsUp(45), {r(10)}).action, playerActionCall);
    EXPECT_EQ(decideFirst(headsUp(20), {r(10)}).action, playerActionFold);
    FirstEngineSet::Input bigBlind = headsUp(20);
    bigBlind.button = buttonBigBlind;
    bigBlind.set = 20;
    EXPECT_EQ(decideFirst(bigBlind, {r(10)}).action, playerActionCheck);
}

TEST(FirstEngineSet, HumanOpponentsMoveTheLevels)
{
    const FirstEngineSet::Decision base = decideFirst(headsUp(0), {r(10)});
    const struct
    {
        int humans;
        int aggression;
        int lowered;
    } cases[] = {{1, 7, 10}, {1, 0, -10}, {1, 3, -1}, {1, -1, 0}, {2, -1, 3}};
    for (const auto &c : cases) {
        FirstEngineSet::Input in = headsUp(0);
        in.humans = c.humans;
        in.loneHumanAggression = c.aggression;
        const FirstEngineSet::Decision d = decideFirst(in, {r(10)});
        EXPECT_EQ(d.callLevel, base.callLevel - c.lowered) << c.humans << " " << c.aggression;
        EXPECT_EQ(d.raiseLevel, base.raiseLevel - c.lowered) << c.humans << " " << c.aggression;
    }
}

TEST(FirstEngineSet, StackRatioByRound)
{
    const struct
    {
        GameState round;
        int cash, highestSet;
        int callLevel, raiseLevel;
    } cases[] = {
        {gameStatePreflop, 200, 20, 43 + 5, 54 + 5},  // q 10: +(25-10)/3 and +(21-10)/2
        {gameStatePreflop, 2000, 20, 43 - 7, 54},     // q 100: -(100-25)/10
        {gameStateFlop, 2000, 20, 53 - 3, 69},        // q 100: -(100-25)/20
        {gameStateFlop, 300, 20, 53 + 5, 69},         // q 15: +(25-15)/2
        {gameStateTurn, 100, 20, 53 + 10, 69 + 8},    // q 5: +(25-5)/2 and +(21-5)/2
        {gameStateRiver, 2000, 20, 53 - 7, 69},
        {gameStateTurn, 100, 0, 53, 69},              // nothing bet: no change after the flop
    };
    for (const auto &c : cases) {
        FirstEngineSet::Input in = headsUp(0);
        in.round = c.round;
        in.cash = c.cash;
        in.roundStartCash = c.cash;
        in.highestSet = c.highestSet;
        const FirstEngineSet::Decision d = decideFirst(in, {r(10)});
        EXPECT_EQ(d.callLevel, c.callLevel) << c.round << " " << c.cash;
        EXPECT_EQ(d.raiseLevel, c.raiseLevel) << c.round << " " << c.cash;
    }
}

TEST(FirstEngineSet, ZonesAndAmountsAfterTheFlop)
{
    FirstEngineSet::Input flop = headsUp(0);
    flop.round = gameStateFlop;
    flop.highestSet = 0;
    flop.odds = 75; // bet level 56: ((75 - 56) / 8) * 20 = 40
    FirstEngineSet::Decision d = decideFirst(flop, {r(20)});
    EXPECT_EQ(d.betLevel, 56);
    EXPECT_EQ(d.action, playerActionBet);
    EXPECT_EQ(d.bet, 40);
    EXPECT_EQ(decideFirst(flop, {r(81)}).action, playerActionCheck);
    EXPECT_EQ(decideFirst(flop, {r(61)}).action, playerActionCheck); // 19 above the level

    // Below the bet level the dealer sometimes bets: r2 16 bets 4 big blinds' quarter.
    flop.odds = 30;
    flop.button = buttonDealer;
    d = decideFirst(flop, {r(50), r(16)});
    EXPECT_EQ(d.action, playerActionBet);
    EXPECT_EQ(d.bet, 80);
    EXPECT_EQ(decideFirst(flop, {r(50), r(17)}).action, playerActionCheck);
    FirstEngineSet::Input river = flop;
    river.round = gameStateRiver;
    EXPECT_EQ(decideFirst(river, {r(20)}).action, playerActionBet); // no r on the river

    // Short stacks go all in; on the river a raise already at 8 big blinds.
    FirstEngineSet::Input shortStack = headsUp(90);
    shortStack.cash = 120;
    d = decideFirst(shortStack, {r(10)});
    EXPECT_EQ(d.action, playerActionRaise);
    EXPECT_EQ(d.raise, 120);
    river.highestSet = 20;
    river.odds = 95;
    river.cash = 160;
    d = decideFirst(river, {});
    EXPECT_EQ(d.raise, 160);
    // A river value bet goes all in above 0.8 * cash, and for a short stack (below 7 big
    // blinds) whatever its size.
    river.highestSet = 0;
    d = decideFirst(river, {});
    EXPECT_EQ(d.action, playerActionBet);
    EXPECT_EQ(d.bet, 160); // ((95 - 56) / 3) * 20 = 260
    river.odds = 60;       // ((60 - 56) / 3) * 20 = 20
    river.button = buttonNone;
    EXPECT_EQ(decideFirst(river, {}).bet, 20);
    river.cash = 130;
    EXPECT_EQ(decideFirst(river, {}).bet, 130);
}

TEST(FirstEngineSet, BigBetsAndTheFoldZone)
{
    // Facing 12 small blinds in the raise zone: all in when little would be left.
    // Cash 160 against 130: the raise level is 54 + (21 - 1) / 2 = 64, and 66 is below 64 + 8.
    FirstEngineSet::Input in = headsUp(66);
    in.highestSet = 130;
    in.cash = 160;
    FirstEngineSet::Decision d = decideFirst(in, {r(10)});
    EXPECT_EQ(d.raiseLevel, 64);
    EXPECT_EQ(d.action, playerActionRaise);
    EXPECT_EQ(d.raise, 160);
    // Cash 1000: the raise level is 54 + (21 - 7) / 2 = 61 and much would be left: call.
    in.cash = 1000;
    in.odds = 62;
    EXPECT_EQ(decideFirst(in, {r(10)}).action, playerActionCall);

    // After the flop, chips already in the hand keep a weak hand in, unless the call level is 3.
    FirstEngineSet::Input flop = headsUp(10);
    flop.round = gameStateFlop;
    flop.highestSet = 40;
    flop.roundStartCash = 1100;
    EXPECT_EQ(decideFirst(flop, {r(10)}).action, playerActionCall);
    flop.roundStartCash = 1000;
    EXPECT_EQ(decideFirst(flop, {r(10)}).action, playerActionFold);
}

TEST(FirstEngineSet, Bluffs)
{
    // Heads-up a bluff number below 33 starts a bluff: raise (bluff / 6) small blinds.
    FirstEngineSet::Input in = headsUp(20);
    in.bluff = 30;
    FirstEngineSet::Decision d = decideFirst(in, {r(10)});
    EXPECT_TRUE(d.bluffing);
    EXPECT_EQ(d.action, playerActionRaise);
    EXPECT_EQ(d.raise, 50);

    // Ten players: the limit is 1, so no bluff starts; a running one goes on.
    in.players = 10;
    in.bluff = 1;
    d = decideFirst(in, {r(10)});
    EXPECT_FALSE(d.bluffing);
    EXPECT_EQ(d.action, playerActionFold);
    in.bluffing = true;
    d = decideFirst(in, {r(10)});
    EXPECT_TRUE(d.bluffing);
    EXPECT_EQ(d.action, playerActionRaise);
    EXPECT_EQ(d.raise, 10); // 1 / (8 - 7) small blinds

    // A bluffer facing a flop bet of 10 small blinds folds whatever the bluff chose.
    FirstEngineSet::Input flop = headsUp(20);
    flop.round = gameStateFlop;
    flop.bluffing = true;
    flop.highestSet = 100;
    EXPECT_EQ(decideFirst(flop, {r(10)}).action, playerActionFold);
    // A small flop bet is raised by g small blinds.
    flop.highestSet = 20;
    d = decideFirst(flop, {r(10), {1, 8, 5}});
    EXPECT_EQ(d.action, playerActionRaise);
    EXPECT_EQ(d.raise, 50);
    // With nothing bet it bets g small blinds, at least a big blind.
    flop.highestSet = 0;
    d = decideFirst(flop, {r(10), {1, 8, 1}});
    EXPECT_EQ(d.action, playerActionBet);
    EXPECT_EQ(d.bet, 20);
}

namespace {

ThirdEngineSet::Decision decideThird(const ThirdEngineSet::Input &in, const std::vector<Draw> &draws)
{
    ScriptedDraws source(draws);
    ScopedRandomSource scope(source);
    return ThirdEngineSet::decide(in);
}

ThirdEngineSet::Input third(GameState round, double share, int highestSet, int set = 0)
{
    ThirdEngineSet::Input in;
    in.round = round;
    in.winShare = share;
    in.dude = 4;
    in.cash = 1000;
    in.set = set;
    in.highestSet = highestSet;
    in.smallBlind = 10;
    return in;
}

} // namespace

TEST(ThirdEngineSet, PreflopFoldTestAndRaises)
{
    ThirdEngineSet::Input in = third(gameStatePreflop, 0, 100);
    in.holeClass = 2; // S = (8 + 5) / 5 - 4 = -2: anything to call is a fold candidate
    ThirdEngineSet::Decision d = decideThird(in, {{1, 10, 5}, r(50), {2, 3, 2}});
    EXPECT_EQ(d.action, playerActionFold);
    EXPECT_EQ(d.moved, 0);
    // r100 of 15 or less exempts it; S < 4 and r100 >= 7 calls.
    d = decideThird(in, {{1, 10, 5}, r(15), {2, 3, 2}});
    EXPECT_EQ(d.action, playerActionCall);
    EXPECT_EQ(d.moved, 100);
    // Class 9 never folds before the flop.
    in.holeClass = 9; // S = (36 + 1) / 5 - 4 = 3
    in.highestSet = 400;
    d = decideThird(in, {{1, 10, 1}, r(50), {2, 3, 2}});
    EXPECT_EQ(d.action, playerActionCall);
    // The big blind with its set matched checks.
    in.highestSet = 20;
    in.set = 20;
    in.holeClass = 2;
    d = decideThird(in, {{1, 10, 5}, r(50), {2, 3, 2}});
    EXPECT_EQ(d.action, playerActionCheck);
    // A strong class raises by hs * (2S - 8): class 10, r10 10 gives S = 6.
    in.holeClass = 10;
    in.set = 10;
    d = decideThird(in, {{1, 10, 10}, r(50), {2, 3, 2}});
    EXPECT_EQ(d.action, playerActionRaise);
    EXPECT_EQ(d.moved, 20 + 80 - 10);
    EXPECT_EQ(d.highestSet, 100);
}

TEST(ThirdEngineSet, AfterTheFlop)
{
    // Facing 900 on the river with S = (450 + 70) / 60 - 5 = 3: a fold candidate, which w of
    // 0.9 exempts and 0.89 does not.
    ThirdEngineSet::Input big = third(gameStateRiver, 0.9, 900);
    big.dude = 5;
    ThirdEngineSet::Decision d = decideThird(big, {{7, 11, 7}, r(99), {4, 6, 4}});
    EXPECT_EQ(d.action, playerActionCall);
    big.winShare = 0.89;
    d = decideThird(big, {{6, 10, 6}, r(99), {4, 6, 4}});
    EXPECT_EQ(d.action, playerActionFold);
    // A negative r5: S = (5 * 5 + 20 * -2) / 70 - 4 = 0 - 4 on the flop: folds facing a bet.
    d = decideThird(third(gameStateFlop, 0.05, 20), {{-2, 2, -2}, r(50), {2, 3, 2}});
    EXPECT_EQ(d.action, playerActionFold);
    // Nothing to call: the product is 0 and the rows decide; S -4 below 1 with to call 0 is
    // no candidate, so it checks (r100 50 is not below 16).
    d = decideThird(third(gameStateFlop, 0.05, 0), {{-2, 2, -2}, r(50), {2, 3, 2}});
    EXPECT_EQ(d.action, playerActionCheck);

    // Bets by r100 band: flop r100 3 bets 4 small blinds, a strong hand 2S - 2.
    d = decideThird(third(gameStateFlop, 0.05, 0), {{-2, 2, 0}, r(3), {2, 3, 2}});
    EXPECT_EQ(d.action, playerActionBet);
    EXPECT_EQ(d.moved, 40);
    EXPECT_EQ(d.highestSet, 40);
    // w 0.9, r5 11: S = (450 + 220) / 70 - 4 = 5 on the flop: bet (2 * 5 - 2) * 10.
    d = decideThird(third(gameStateFlop, 0.9, 0), {{7, 11, 11}, r(50), {2, 3, 2}});
    EXPECT_EQ(d.moved, 80);
    // River: (450 + 110) / 60 - 4 = 5: bet (4 * 5 - 4) * 10.
    d = decideThird(third(gameStateRiver, 0.9, 0), {{7, 11, 11}, r(50), {4, 6, 4}});
    EXPECT_EQ(d.moved, 160);

    // Raises: S >= 4 and hs at most 2 * m * sb raises hs * (S - 2) / 2 on the flop.
    d = decideThird(third(gameStateFlop, 0.9, 40), {{7, 11, 11}, r(50), {2, 3, 2}});
    EXPECT_EQ(d.action, playerActionRaise);
    EXPECT_EQ(d.moved, 40 + 40 * 1);
    EXPECT_EQ(d.highestSet, 80);
    // A low r100 raises by hs * r100 on the river.
    d = decideThird(third(gameStateRiver, 0.5, 40), {{3, 7, 5}, r(2), {4, 6, 4}});
    EXPECT_EQ(d.action, playerActionRaise);
    EXPECT_EQ(d.moved, 120);
}

TEST(ThirdEngineSet, ChipProcedures)
{
    // A call that needs exactly the whole cash is an all-in.
    ThirdEngineSet::Input in = third(gameStateTurn, 0.5, 300, 0);
    in.cash = 300;
    ThirdEngineSet::Decision d = decideThird(in, {{3, 7, 5}, r(10), {3, 4, 4}});
    EXPECT_EQ(d.action, playerActionAllIn);
    EXPECT_EQ(d.moved, 300);
    EXPECT_EQ(d.highestSet, 300);
    // An all-in raise that stays below the highest set leaves it alone.
    in = third(gameStateRiver, 0.9, 40);
    in.cash = 30;
    d = decideThird(in, {{7, 11, 11}, r(50), {4, 6, 4}});
    EXPECT_EQ(d.action, playerActionAllIn);
    EXPECT_EQ(d.moved, 30);
    EXPECT_EQ(d.highestSet, 40);
    // One above it lifts it.
    in.cash = 60;
    d = decideThird(in, {{7, 11, 11}, r(50), {4, 6, 4}});
    EXPECT_EQ(d.action, playerActionAllIn);
    EXPECT_EQ(d.highestSet, 60);
    // A bet of the whole cash is an all-in.
    in = third(gameStateRiver, 0.9, 0);
    in.cash = 160;
    d = decideThird(in, {{7, 11, 11}, r(50), {4, 6, 4}});
    EXPECT_EQ(d.action, playerActionAllIn);
    EXPECT_EQ(d.moved, 160);
    EXPECT_EQ(d.highestSet, 160);
}

// A raise keeps the table's rules: one below the round's minimum raise is lifted to it (or
// to all-in when the cash is short), and after a short all-in it becomes a call.
TEST(ThirdEngineSet, RaisesKeepTheMinimumRaiseAndTheFullBetRule)
{
    // Flop, facing 40 with S = 5: the engine's raise is 40 * (5 - 2) / 2 = 40, below 100.
    ThirdEngineSet::Input in = third(gameStateFlop, 0.9, 40);
    in.minimumRaise = 100;
    const std::vector<Draw> draws = {{7, 11, 11}, r(50), {2, 3, 2}};
    ThirdEngineSet::Decision d = decideThird(in, draws);
    EXPECT_EQ(d.action, playerActionRaise);
    EXPECT_EQ(d.moved, 140);
    EXPECT_EQ(d.highestSet, 140);
    // A raise above the minimum stays as the engine chose it.
    in.minimumRaise = 20;
    d = decideThird(in, draws);
    EXPECT_EQ(d.moved, 80);
    // The lifted raise needs more than the cash: all in.
    in.minimumRaise = 100;
    in.cash = 120;
    d = decideThird(in, draws);
    EXPECT_EQ(d.action, playerActionAllIn);
    EXPECT_EQ(d.moved, 120);
    EXPECT_EQ(d.highestSet, 120);
    // After a short all-in no raise: the call procedure, which checks a matched set.
    in.cash = 1000;
    in.fullBetRule = true;
    d = decideThird(in, draws);
    EXPECT_EQ(d.action, playerActionCall);
    EXPECT_EQ(d.moved, 40);
    EXPECT_EQ(d.highestSet, 40);
    in.set = 40;
    d = decideThird(in, draws);
    EXPECT_EQ(d.action, playerActionCheck);
    EXPECT_EQ(d.moved, 0);
}

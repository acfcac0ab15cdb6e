#include <gtest/gtest.h>

#include <string>

#include "engine/boardinterface.h"
#include "support/computergame.h"

namespace {

// Plays `games` whole ten-seat games of computer players and checks each one: chips kept
// after every step, one winner at the end, nothing thrown, no move that checkMyAction refuses
// (third set). Returns the summed counts.
ComputerGame::Counts playGames(int games, bool thirdSet, uint32_t firstSeed,
                               const GameData &data = ComputerGame::fastGameData())
{
    ComputerGame::Counts total;
    for (int g = 0; g < games; ++g) {
        SCOPED_TRACE("game " + std::to_string(g));
        ComputerGame table(firstSeed + uint32_t(g), 10, thirdSet, data);
        const int chips = table.chipsInPlay();
        EXPECT_EQ(chips, 10 * data.startCash);
        int hands = 0;
        EXPECT_NO_THROW(hands = table.driver.playGame(2000, [&] {
            table.countHand();
            ASSERT_EQ(table.chipsInPlay(), chips);
            ASSERT_EQ(table.game->getCurrentBoard()->getPot(), 0);
        }));
        // A computer's move must be one that a remote player would be allowed to make.
        for (const std::string &move : table.refusedMoves())
            ADD_FAILURE() << "refused computer move: " << move;
        if (testing::Test::HasFailure())
            return total;
        EXPECT_LT(hands, 2000);
        EXPECT_EQ(table.seatsWithChips(), 1) << "after " << hands << " hands";
        for (int a = 0; a < 7; ++a)
            total.actions[a] += table.counts().actions[a];
        total.hands += table.counts().hands;
        total.showdowns += table.counts().showdowns;
    }
    return total;
}

// The players must really play: fold, call and raise in sensible shares, bet after the
// flop, and reach a showdown in a fair share of the hands.
void expectLivelyPlay(const ComputerGame::Counts &c)
{
    long long moves = 0;
    for (long long n : c.actions)
        moves += n;
    ASSERT_GT(moves, 0);
    auto share = [&](PlayerAction a) { return double(c.actions[a]) / double(moves); };
    SCOPED_TRACE("fold " + std::to_string(share(playerActionFold)) + " check " +
                 std::to_string(share(playerActionCheck)) + " call " + std::to_string(share(playerActionCall)) +
                 " bet " + std::to_string(share(playerActionBet)) + " raise " +
                 std::to_string(share(playerActionRaise)) + " all-in " + std::to_string(share(playerActionAllIn)) +
                 " showdowns " + std::to_string(double(c.showdowns) / double(c.hands)));
    EXPECT_EQ(c.actions[playerActionNone], 0);
    EXPECT_GT(share(playerActionFold), 0.15);
    EXPECT_LT(share(playerActionFold), 0.85);
    EXPECT_GT(share(playerActionCall), 0.03);
    EXPECT_GT(share(playerActionCheck), 0.02);
    EXPECT_GT(share(playerActionBet), 0.005);
    EXPECT_GT(share(playerActionRaise) + share(playerActionAllIn), 0.02);
    EXPECT_GT(double(c.showdowns) / double(c.hands), 0.1);
    EXPECT_LT(double(c.showdowns) / double(c.hands), 0.95);
}

} // namespace

TEST(ComputerOpponentSoak, FirstSetPlaysWholeTenSeatGames)
{
    const ComputerGame::Counts counts = playGames(200, false, 1000);
    ASSERT_FALSE(testing::Test::HasFailure());
    expectLivelyPlay(counts);
}

TEST(ComputerOpponentSoak, ThirdSetPlaysWholeTenSeatGames)
{
    const ComputerGame::Counts counts = playGames(100, true, 5000);
    ASSERT_FALSE(testing::Test::HasFailure());
    expectLivelyPlay(counts);
}

// The largest start cash and small blind that the settings allow, at a full table: every sum
// of chips (pots, side pots, raises, blinds doubled up to their cap) stays exact.
TEST(ComputerOpponentSoak, LargestStacksKeepEveryChip)
{
    GameData data = ComputerGame::fastGameData();
    data.startCash = 1000000;
    data.firstSmallBlind = 20000;
    data.raiseSmallBlindEveryHands = 2;
    for (bool thirdSet : {false, true}) {
        SCOPED_TRACE(thirdSet ? "third set" : "first set");
        playGames(10, thirdSet, 9000, data);
    }
}

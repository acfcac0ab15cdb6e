/*
 * Plays 300 whole games with two to ten seats and checks the engine from two hooks on the table's
 * driver. After every step the chip total, cash, sets and running players are checked, and after
 * every hand the pot and sets must be back at zero. The chip total taken before play is the
 * reference for both. When a game stops, exactly one active seat may still hold chips.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/berointerface.h"
#include "engine/boardinterface.h"
#include "engine/handinterface.h"
#include "support/enginetable.h"

namespace {

// Everything the engine reports must be a state a real table can be in.
void expectLegalState(const EngineTable &table, int chips)
{
    const std::shared_ptr<HandInterface> hand = table.game->getCurrentHand();
    ASSERT_EQ(table.chipsInPlay(), chips);
    ASSERT_GE(table.game->getCurrentBoard()->getPot(), 0);
    // Past the river the highest set isn't asked for. The 0 is only a filler, because the same
    // condition skips the comparison with it below.
    const int highestSet = hand->getCurrentRound() <= gameStateRiver ? hand->getCurrentBeRo()->getHighestSet() : 0;
    for (const auto &seat : *table.game->getSeatsList()) {
        ASSERT_GE(seat->getMyCash(), 0) << seat->getMyName();
        ASSERT_GE(seat->getMySet(), 0) << seat->getMyName();
        if (hand->getCurrentRound() <= gameStateRiver) {
            ASSERT_LE(seat->getMySet(), highestSet) << seat->getMyName();
        }
    }
    for (const auto &player : *hand->getRunningPlayerList()) {
        ASSERT_TRUE(player->getMyActiveStatus());
        // A player whose last chips were already collected into the pot has neither cash nor set,
        // so he may no longer be in the running list.
        ASSERT_GT(player->getMyCash() + player->getMySet(), 0) << player->getMyName();
    }
}

} // namespace

// Whole games with shuffled decks and the seats' own decisions: after every engine step the
// chips add up and the state is legal; every game ends with one player holding everything.
TEST(LocalEngineSoak, WholeGamesKeepEveryChip)
{
    for (int gameNo = 0; gameNo < 300; ++gameNo) {
        SCOPED_TRACE("game " + std::to_string(gameNo));
        const int players = 2 + gameNo % 9;
        GameData data = EngineTable::defaultGameData();
        data.raiseSmallBlindEveryHands = 4;
        data.raiseMode = gameNo % 2 ? raiseModeDoubleBlinds : raiseModeManualBlinds;
        data.manualBlindsList = {15, 25, 40};
        data.afterManualBlindsMode = afterManualBlindsRaiseByValue;
        data.afterManualBlindsRaiseValue = 35;
        std::vector<int> cash(size_t(players), -1);
        if (players > 3)
            cash[1] = 13; // a short stack from the start
        EngineTable table(cash, gameNo % players, data);
        table.deck.decks.clear(); // shuffle for real
        table.deck.words.clear();
        for (uint32_t w = 0; w < 997; ++w)
            table.deck.words.push_back(w * 2654435761u + uint32_t(gameNo) * 40503u);
        // Asked from the table, not summed from cash, because the -1 entries aren't amounts.
        const int chips = table.chipsInPlay();
        table.driver.afterStep = [&] { expectLegalState(table, chips); };

        const int hands = table.driver.playGame(3000, [&] {
            ASSERT_EQ(table.game->getCurrentBoard()->getPot(), 0);
            ASSERT_EQ(table.chipsInPlay(), chips);
            for (const auto &seat : *table.game->getSeatsList())
                ASSERT_EQ(seat->getMySet(), 0);
            table.driver.clear();
        });
        // An ASSERT inside a callback leaves only that callback, so the test itself must stop
        // here.
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        EXPECT_GT(hands, 0);
        int withChips = 0;
        for (const auto &seat : *table.game->getSeatsList())
            if (seat->getMyActiveStatus() && seat->getMyCash() > 0)
                ++withChips;
        EXPECT_EQ(withChips, 1) << "after " << hands << " hands";
    }
}

/*
 * Drives a dealt three-seat table through the hand, game and player interfaces and checks
 * look-ups, turn handling and what is reported to the table's driver. Each test starts its own
 * hand with seat 0 as dealer, so no state passes between tests. Unique ids are 100 plus the seat
 * number. The driver keeps calls as text, so tests clear it after the start of the hand and
 * compare only what follows.
 */
#include <gtest/gtest.h>

#include "engine/berointerface.h"
#include "engine/boardinterface.h"
#include "engine/handinterface.h"
#include "engine/localexception.h"
#include "support/enginetable.h"

TEST(LocalHand, LookUpsByUniqueIdAndTheFiveRounds)
{
    EngineTable table({-1, -1, -1}, 0);
    table.game->initHand();
    const auto hand = table.game->getCurrentHand();
    EXPECT_EQ(hand->getSeatIt(2), hand->getSeatsList()->end()); // a seat number is no id
    EXPECT_EQ(hand->getActivePlayerIt(105), hand->getActivePlayerList()->end());
    // A failed look-up returns the end of the list it searched, so callers must compare with that
    // same list before dereferencing.
    EXPECT_EQ(hand->getRunningPlayerIt(999), hand->getRunningPlayerList()->end());
    EXPECT_EQ((*hand->getSeatIt(102))->getMyID(), 2);
    // Number 1 is the seat with id 101, while no player has the unique id 1.
    EXPECT_NE(table.game->getPlayerByNumber(1), table.game->getPlayerByUniqueId(1));

    const GameState ids[] = {gameStatePreflop, gameStateFlop, gameStateTurn, gameStateRiver};
    EXPECT_EQ(hand->getPreflop()->getMyBeRoID(), ids[0]);
    EXPECT_EQ(hand->getFlop()->getMyBeRoID(), ids[1]);
    EXPECT_EQ(hand->getTurn()->getMyBeRoID(), ids[2]);
    EXPECT_EQ(hand->getRiver()->getMyBeRoID(), ids[3]);
    // The current betting round follows the hand's round, so switching the round is enough to
    // select another object.
    hand->setCurrentRound(gameStatePostRiver);
    EXPECT_EQ(hand->getCurrentBeRo()->getMyBeRoID(), gameStatePostRiver);

    // Only the post-river round knows the best hand of the showdown.
    testing::internal::CaptureStderr();
    // Asking a wrong round doesn't throw: it returns 0 and writes the message to stderr, which is
    // why stderr is captured first.
    EXPECT_EQ(hand->getFlop()->getHighestCardsValue(), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("getHighestCardsValue() in wrong BeRo"), std::string::npos);
}

TEST(Game, CurrentPlayerMustBeSeated)
{
    EngineTable table({-1, -1, -1}, 0);
    table.game->initHand();
    table.game->getCurrentHand()->getPreflop()->setCurrentPlayersTurnId(101);
    EXPECT_EQ(table.game->getCurrentPlayer(), table.seat(1));
    // No seat has id 7. The turn is stored unchecked and only the look-up throws.
    table.game->getCurrentHand()->getPreflop()->setCurrentPlayersTurnId(7);
    try {
        table.game->getCurrentPlayer();
        FAIL() << "no exception";
    } catch (const LocalException &e) {
        EXPECT_EQ(e.GetErrorId(), ERR_CURRENT_PLAYER_NOT_FOUND);
    }
}

TEST(LocalPlayer, LogLinesOfActionsAndShownCards)
{
    EngineTable table({-1, -1, -1}, 0);
    table.game->initHand();
    const auto seat = table.seat(1);
    table.driver.clear();
    seat->setMyAction(playerActionFold, false);
    // An action of none stays unlogged even when logging is requested.
    seat->setMyAction(playerActionNone, true);
    EXPECT_TRUE(table.driver.calls.empty());
    seat->setMyAction(playerActionCall, true);
    EXPECT_EQ(table.driver.calls.back(), "logPlayerActionMsg(Player 1,3,10)");

    table.driver.clear();
    // Only states 2 and 3 are logged here: 2 gives -1 in place of the hand value, 3 gives the
    // value itself.
    seat->setMyCardsFlip(true, 4);
    seat->setMyCardsFlip(false, 1);
    EXPECT_TRUE(table.driver.calls.empty());
    int cards[2];
    seat->getMyCards(cards);
    seat->setMyCardsFlip(true, 2);
    seat->setMyCardsFlip(true, 3);
    EXPECT_EQ(table.driver.calls,
              (std::vector<std::string>{
                  "logFlipHoleCardsMsg(Player 1," + std::to_string(cards[0]) + "," + std::to_string(cards[1]) +
                      ",-1,shows)",
                  "logFlipHoleCardsMsg(Player 1," + std::to_string(cards[0]) + "," + std::to_string(cards[1]) + "," +
                      std::to_string(seat->getMyCardsValueInt()) + ",has)"}));
    EXPECT_TRUE(seat->getMyCardsFlip());
}

TEST(LocalPlayer, ActionAfterTheRiverOnlyHandsTheTurnOn)
{
    EngineTable table({-1, -1, -1}, 0);
    table.game->initHand();
    const auto hand = table.game->getCurrentHand();
    hand->setCurrentRound(gameStatePostRiver);
    const auto seat = table.seat(2);
    seat->setMyTurn(true);
    const int set = seat->getMySet();
    table.driver.clear();
    seat->action();
    EXPECT_FALSE(seat->getMyTurn());
    // The turn passes without chips moving, and 102 becomes the previous player.
    EXPECT_EQ(seat->getMySet(), set);
    EXPECT_EQ(hand->getPreviousPlayerID(), 102);
    EXPECT_EQ(table.driver.calls, (std::vector<std::string>{"logPlayerActionMsg(Player 2,0,20)", "nextPlayerAnimation()"}));
}

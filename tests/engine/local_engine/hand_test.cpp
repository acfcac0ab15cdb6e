#include <gtest/gtest.h>

#include <deque>

#include "engine/berointerface.h"
#include "engine/boardinterface.h"
#include "engine/handinterface.h"
#include "support/cardnotation.h"
#include "support/enginetable.h"

namespace {

struct Turn
{
    int seat;
    PlayerAction action;
    int bet = -1; // -1: what the action needs (the call amount, the whole cash)
};

// Plays one hand with the given turns in order; fails when the engine hands the turn to
// another seat, asks for more turns or leaves some unplayed.
void playScripted(EngineTable &table, std::vector<Turn> turns, std::vector<GameState> *rounds = nullptr)
{
    auto queue = std::make_shared<std::deque<Turn>>(turns.begin(), turns.end());
    const size_t total = turns.size();
    table.driver.decide = [&table, queue, rounds, total](PlayerInterface &player, HeadlessDriver::Decision &d) {
        const std::shared_ptr<HandInterface> hand = table.game->getCurrentHand();
        if (queue->empty()) {
            ADD_FAILURE() << "unexpected turn of seat " << player.getMyID();
            d.action = playerActionFold;
            return true;
        }
        const Turn turn = queue->front();
        queue->pop_front();
        EXPECT_EQ(player.getMyID(), turn.seat) << "turn " << total - queue->size();
        if (rounds)
            rounds->push_back(hand->getCurrentRound());
        d.action = turn.action;
        d.bet = turn.bet;
        if (turn.bet < 0) {
            const int missing = hand->getCurrentBeRo()->getHighestSet() - player.getMySet();
            d.bet = turn.action == playerActionCall ? std::min(missing, player.getMyCash())
                    : turn.action == playerActionAllIn ? player.getMyCash()
                                                        : 0;
        }
        return true;
    };
    table.driver.playHand();
    EXPECT_TRUE(queue->empty()) << queue->size() << " turns were not asked for";
}

std::vector<int> cashOfSeats(const EngineTable &table, int seats)
{
    std::vector<int> cash;
    for (int s = 0; s < seats; ++s)
        cash.push_back(table.seat(s)->getMyCash());
    return cash;
}

std::vector<unsigned> ids(std::initializer_list<int> seats)
{
    std::vector<unsigned> result;
    for (int s : seats)
        result.push_back(EngineTable::idOfSeat(s));
    return result;
}

template <typename List> std::vector<unsigned> toVector(const List &list)
{
    return std::vector<unsigned>(list.begin(), list.end());
}

} // namespace

TEST(LocalHand, ButtonsAndBlindsFollowTheActiveSeats)
{
    struct Case
    {
        const char *name;
        std::vector<int> cash; // 0: the seat drops out before the hand
        int dealer;
        int smallBlindSeat;
        int bigBlindSeat;
        int dealerButtonSeat; // -1: the dealer's button reads small blind (heads-up)
    };
    const Case cases[] = {
        {"four players", {-1, -1, -1, -1}, 1, 2, 3, 1},
        {"heads-up: the dealer posts the small blind", {0, 0, 0, -1, 0, -1}, 3, 3, 5, -1},
        {"the search wraps from the last seat", {-1, 0, 0, 0, -1, 0, 0, -1}, 7, 0, 4, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EngineTable table(c.cash, c.dealer);
        table.game->initHand();
        const auto hand = table.game->getCurrentHand();
        EXPECT_EQ(hand->getPreflop()->getSmallBlindPositionId(), EngineTable::idOfSeat(c.smallBlindSeat));
        EXPECT_EQ(hand->getPreflop()->getBigBlindPositionId(), EngineTable::idOfSeat(c.bigBlindSeat));
        EXPECT_EQ(table.seat(c.smallBlindSeat)->getMyButton(), buttonSmallBlind);
        EXPECT_EQ(table.seat(c.bigBlindSeat)->getMyButton(), buttonBigBlind);
        EXPECT_EQ(table.seat(c.smallBlindSeat)->getMySet(), 10);
        EXPECT_EQ(table.seat(c.bigBlindSeat)->getMySet(), 20);
        if (c.dealerButtonSeat >= 0) {
            EXPECT_EQ(table.seat(c.dealerButtonSeat)->getMyButton(), buttonDealer);
        }
        // The first player after the dealer starts as the aggressor: the big blind heads-up.
        const int firstAfterDealer = c.dealerButtonSeat >= 0 ? c.smallBlindSeat : c.bigBlindSeat;
        EXPECT_EQ(hand->getLastActionPlayerID(), EngineTable::idOfSeat(firstAfterDealer));
    }
}

TEST(LocalHand, DealsBoardFirstThenTwoCardsPerSeatFromSeatZero)
{
    EngineTable table({-1, -1, -1, -1}, 1);
    table.deck.decks.push_back(
        FixedDeck::make("Ad Kd Qd 2s 3c", {"Ah Ac", "Kh Kc", "Qh Qc", "Jh Jc"}));
    table.game->initHand();
    int board[5];
    table.game->getCurrentBoard()->getMyCards(board);
    EXPECT_EQ(std::vector<int>(board, board + 5), parseCards("Ad Kd Qd 2s 3c"));
    const char *holes[] = {"Ah Ac", "Kh Kc", "Qh Qc", "Jh Jc"};
    for (int s = 0; s < 4; ++s) {
        int cards[2];
        table.seat(s)->getMyCards(cards);
        EXPECT_EQ(std::vector<int>(cards, cards + 2), parseCards(holes[s])) << "seat " << s;
    }
    EXPECT_EQ(table.seat(0)->getMyCardsValueInt(), 312111000); // three aces, king, queen
    int positions[5];
    table.seat(0)->getMyBestHandPosition(positions);
    EXPECT_EQ(std::vector<int>(positions, positions + 5), (std::vector<int>{2, 1, 0, 3, 4}));
}

TEST(LocalHand, TurnOrderAndTheBigBlindsOption)
{
    EngineTable table({-1, -1, -1, -1}, 0);
    const int chips = table.chipsInPlay();
    std::vector<GameState> rounds;
    // Pre-flop everybody calls and the big blind (seat 2) still gets his option; after the
    // flop the first player after the dealer acts first.
    playScripted(table,
           {{3, playerActionCall}, {0, playerActionCall}, {1, playerActionCall}, {2, playerActionCheck},
            {1, playerActionCheck}, {2, playerActionCheck}, {3, playerActionBet, 40}, {0, playerActionFold},
            {1, playerActionCall}, {2, playerActionFold},
            {1, playerActionCheck}, {3, playerActionCheck}, {1, playerActionCheck}, {3, playerActionCheck}},
           &rounds);
    EXPECT_EQ(rounds, (std::vector<GameState>{gameStatePreflop, gameStatePreflop, gameStatePreflop,
                                              gameStatePreflop, gameStateFlop, gameStateFlop, gameStateFlop,
                                              gameStateFlop, gameStateFlop, gameStateFlop, gameStateTurn,
                                              gameStateTurn, gameStateRiver, gameStateRiver}));
    EXPECT_EQ(table.driver.count("dealBeRoCards("), 3);
    EXPECT_EQ(table.chipsInPlay(), chips);
    EXPECT_EQ(table.seat(0)->getMyCash() + table.seat(1)->getMyCash() + table.seat(2)->getMyCash() +
                  table.seat(3)->getMyCash(),
              4000);
}

TEST(LocalHand, HeadsUpTheSmallBlindActsFirstPreflopAndLastAfterwards)
{
    EngineTable table({-1, -1}, 0); // seat 0 deals and posts the small blind
    std::vector<GameState> rounds;
    playScripted(table, {{0, playerActionCall}, {1, playerActionCheck}, {1, playerActionCheck}, {0, playerActionCheck},
                   {1, playerActionCheck}, {0, playerActionCheck}, {1, playerActionCheck}, {0, playerActionCheck}},
           &rounds);
    EXPECT_EQ(rounds.size(), 8u);
    EXPECT_EQ(rounds[2], gameStateFlop);
}

TEST(LocalHand, EverybodyFoldsToTheBigBlind)
{
    EngineTable table({-1, -1, -1, -1}, 0);
    playScripted(table, {{3, playerActionFold}, {0, playerActionFold}, {1, playerActionFold}});
    EXPECT_EQ(table.game->getCurrentHand()->getCurrentRound(), gameStatePostRiver);
    EXPECT_EQ(table.driver.count("dealBeRoCards("), 0);
    EXPECT_EQ(table.driver.count("postRiverAnimation1("), 1);
    EXPECT_EQ(cashOfSeats(table, 4), (std::vector<int>{1000, 990, 1010, 1000}));
    EXPECT_EQ(toVector(table.game->getCurrentBoard()->getWinners()), ids({2}));
    EXPECT_EQ(table.seat(2)->getMyAggressive(), 1);
    // The last folder's frame is redrawn by his unique id after he left the running list.
    EXPECT_EQ(table.driver.count("refreshGroupbox(101,1)"), 1);
}

TEST(LocalHand, BigBlindAllInBelowTheSmallBlindWithThreePlayers)
{
    // Seat 2 posts 8 of his big blind and is all in; once seat 0 folds, the small blind
    // (seat 1) cannot be challenged any more and does not act.
    EngineTable table({-1, -1, 8}, 0);
    table.deck.decks.push_back(FixedDeck::make("2c 3d 8h 9s Kc", {"7h 6d", "Qs Qc", "Ah Ad"}));
    playScripted(table, {{0, playerActionFold}});
    EXPECT_TRUE(table.game->getCurrentHand()->getAllInCondition());
    // Level 8 (16 chips) to the aces, the small blind's other 2 back to him.
    EXPECT_EQ(cashOfSeats(table, 3), (std::vector<int>{1000, 992, 16}));
}

TEST(LocalHand, AllInOnTheTurnRunsOutTheRiver)
{
    EngineTable table({-1, 300}, 0);
    table.deck.decks.push_back(FixedDeck::make("2c 3d 8h 9s Kc", {"Qs Qc", "Ah Ad"}));
    std::vector<GameState> rounds;
    // Heads-up: seat 0 deals and posts the small blind; after the flop seat 1 acts first.
    playScripted(table,
                 {{0, playerActionCall}, {1, playerActionCheck}, {1, playerActionCheck}, {0, playerActionCheck},
                  {1, playerActionAllIn}, {0, playerActionCall}},
                 &rounds);
    EXPECT_EQ(rounds.back(), gameStateTurn);
    EXPECT_EQ(table.driver.count("logDealBoardCardsMsg(3,"), 1);
    EXPECT_EQ(table.driver.count("logDealBoardCardsMsg(4,"), 1);
    EXPECT_EQ(table.driver.count("flipHolecardsAllIn("), 2);
    EXPECT_EQ(cashOfSeats(table, 2), (std::vector<int>{700, 600}));
}

TEST(LocalHand, HeadsUpBigBlindAllInByHisBlindEndsTheBettingAtOnce)
{
    EngineTable table({-1, 5}, 0);
    table.deck.decks.push_back(FixedDeck::make("2c 7d 9h Js 4c", {"Ah Ad", "Kh Kd"}));
    playScripted(table, {}); // nobody may be asked to act
    EXPECT_EQ(table.driver.count("flipHolecardsAllIn("), 4);
    EXPECT_EQ(table.driver.count("logDealBoardCardsMsg("), 4);
    // 5 against 5 goes to the aces; the small blind's other 5 come back as his own level.
    EXPECT_EQ(cashOfSeats(table, 2), (std::vector<int>{1005, 0}));
}

TEST(LocalHand, BigBlindWhoFoldsToAShortAllInKeepsWhatNobodyCalled)
{
    // Heads-up: the dealer posts 10 of the small blind and goes all in for 15 in all; the big
    // blind (20) may still act and folds: the 5 nobody called are his again.
    EngineTable table({15, -1}, 0);
    table.deck.decks.push_back(FixedDeck::make("2c 3d 8h 9s Kc", {"7h 6d", "Ah Ad"}));
    playScripted(table, {{0, playerActionAllIn}, {1, playerActionFold}});
    EXPECT_EQ(cashOfSeats(table, 2), (std::vector<int>{30, 985}));
    EXPECT_EQ(toVector(table.game->getCurrentBoard()->getWinners()), ids({0}));
    EXPECT_EQ(table.game->getCurrentBoard()->getPot(), 0);
}

TEST(LocalHand, AllInLevelsSidePotsSplitsAndOddChips)
{
    // Stacks 101, 200, 300, 1000, 1000; dealer seat 4, blinds seats 0 and 1.
    EngineTable table({101, 200, 300, 1000, 1000}, 4);
    table.deck.decks.push_back(
        FixedDeck::make("2c 3d 8h 9s Kc", {"Ah Ad", "As Ac", "Qh Qd", "Qs Qc", "7h 6d"}));
    playScripted(table, {{2, playerActionAllIn}, {3, playerActionAllIn}, {4, playerActionAllIn}, {0, playerActionAllIn},
                   {1, playerActionAllIn}});
    // Level 101 (505 chips): seats 0 and 1 tie, the odd chip to seat 0, first after the
    // dealer. Level 200 (396): seat 1. Level 300 (300): seats 2 and 3 tie. Level 1000
    // (1400): seat 3 against seat 4.
    EXPECT_EQ(cashOfSeats(table, 5), (std::vector<int>{253, 648, 150, 1550, 0}));
    EXPECT_EQ(toVector(table.game->getCurrentBoard()->getWinners()), ids({0, 1, 2, 3}));
    EXPECT_EQ(toVector(table.game->getCurrentBoard()->getPlayerNeedToShowCards()), ids({0, 1, 2, 3, 4}));
    EXPECT_EQ(table.game->getCurrentBoard()->getPot(), 0);
    EXPECT_EQ(table.seat(3)->getLastMoneyWon(), 1550);

    // The next hand goes on without the busted seat: seat 0 deals, seat 3 acts first.
    playScripted(table, {{3, playerActionFold}, {0, playerActionFold}, {1, playerActionFold}});
    EXPECT_EQ(table.game->getActivePlayerList()->size(), 4u);
}

TEST(LocalHand, OddChipGoesToTheWinnerFirstAfterTheDealer)
{
    struct Case
    {
        int dealer;
        std::vector<int> cash;
    };
    // Seats 0 and 2 split 45 chips (three stacks of 15): the one reached first after the
    // dealer gets 23; a dealer who wins is paid last.
    const Case cases[] = {{1, {22, 0, 23}}, {0, {22, 0, 23}}, {2, {23, 0, 22}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dealer);
        EngineTable table({15, 15, 15}, c.dealer);
        table.deck.decks.push_back(FixedDeck::make("2c 3d 8h 9s Kc", {"Ah Ad", "7h 6d", "As Ac"}));
        // The big blind is all in with his blind; the dealer and the small blind follow.
        playScripted(table, {{c.dealer, playerActionAllIn}, {(c.dealer + 1) % 3, playerActionAllIn}});
        EXPECT_EQ(cashOfSeats(table, 3), c.cash);
    }
}

TEST(LocalHand, ThreePlayersTwoAllInAndTheThirdCoveredRunTheBoardOut)
{
    EngineTable table({50, 80, 1000}, 0);
    table.deck.decks.push_back(FixedDeck::make("2c 3d 8h 9s Kc", {"7h 6d", "Ah Ad", "Qs Qc"}));
    // Dealer seat 0 acts first, small blind seat 1, big blind seat 2.
    playScripted(table, {{0, playerActionAllIn}, {1, playerActionAllIn}, {2, playerActionCall}});
    EXPECT_TRUE(table.game->getCurrentHand()->getAllInCondition());
    EXPECT_EQ(table.driver.count("logDealBoardCardsMsg(1,"), 1);
    EXPECT_EQ(table.driver.count("logDealBoardCardsMsg(2,"), 1);
    EXPECT_EQ(table.driver.count("logDealBoardCardsMsg(3,"), 1);
    EXPECT_EQ(table.driver.count("logDealBoardCardsMsg(4,"), 1);
    // Level 50 (150) and level 80 (60) to the aces; the big blind keeps the rest.
    EXPECT_EQ(cashOfSeats(table, 3), (std::vector<int>{0, 210, 920}));
}

TEST(LocalHand, ShowdownWithoutAllInShowsAggressorAndBetterHands)
{
    EngineTable table({-1, -1, -1}, 0);
    // Seat 2 bets on the river and is called by seat 0 (better) and seat 1 (worse).
    table.deck.decks.push_back(FixedDeck::make("2c 3d 8h 9s Kc", {"Ah Ad", "7h 6d", "Qs Qc"}));
    playScripted(table, {{0, playerActionCall}, {1, playerActionCall}, {2, playerActionCheck},
                   {1, playerActionCheck}, {2, playerActionCheck}, {0, playerActionCheck},
                   {1, playerActionCheck}, {2, playerActionCheck}, {0, playerActionCheck},
                   {1, playerActionCheck}, {2, playerActionBet, 100}, {0, playerActionCall}, {1, playerActionCall}});
    // Seat 2 shows first; seat 0 beats him and shows; seat 1 holds less and keeps his cards.
    EXPECT_EQ(toVector(table.game->getCurrentBoard()->getPlayerNeedToShowCards()), ids({0, 2}));
    EXPECT_EQ(cashOfSeats(table, 3), (std::vector<int>{1240, 880, 880}));
}

TEST(LocalHand, ShortAllInRaiseSetsTheFullBetRule)
{
    EngineTable table({-1, -1, 80}, 0);
    const int chips = table.chipsInPlay();
    // Seat 0 raises to 60; the big blind (seat 2) goes all in for 80, 20 more but short of a
    // full raise of 40: seat 0 may call but no longer raise.
    bool checked = false;
    table.driver.decide = [&](PlayerInterface &player, HeadlessDriver::Decision &d) {
        const auto round = table.game->getCurrentHand()->getCurrentBeRo();
        switch (player.getMyID()) {
        case 0:
            if (player.getMySet() == 0) {
                d = {playerActionRaise, 60};
            } else {
                EXPECT_TRUE(round->getFullBetRule());
                EXPECT_EQ(round->getHighestSet(), 80);
                EXPECT_EQ(round->getMinimumRaise(), 40);
                EXPECT_TRUE(player.checkMyAction(playerActionRaise, 100, 80, 40, 10));
                EXPECT_FALSE(player.checkMyAction(playerActionCall, 20, 80, 40, 10));
                checked = true;
                d = {playerActionCall, 20};
            }
            return true;
        case 1:
            d = {playerActionFold, 0};
            return true;
        default:
            d = {playerActionAllIn, player.getMyCash()};
            return true;
        }
    };
    table.driver.decide = [decide = table.driver.decide](PlayerInterface &p, HeadlessDriver::Decision &d) {
        return p.getMyCash() > 0 && decide(p, d);
    };
    table.driver.playHand();
    EXPECT_TRUE(checked);
    EXPECT_EQ(table.chipsInPlay(), chips);
}

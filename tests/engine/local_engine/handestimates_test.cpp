#include <gtest/gtest.h>

#include <memory>
#include <algorithm>
#include <random>

#include "engine/berointerface.h"
#include "engine/cardsvalue.h"
#include "engine/handinterface.h"
#include "engine/local_engine/localplayer.h"
#include "engine/local_engine/winshare.h"
#include "support/cardnotation.h"
#include "support/enginetable.h"

namespace {

// A dealt hand of `players` seats with a fixed board and seat 0's hole cards; the other
// seats get what follows in the deck.
struct DealtHand
{
    DealtHand(int players, const std::string &board, const std::string &seat0)
        : table(std::vector<int>(size_t(players), -1), players - 1)
    {
        table.deck.decks = {FixedDeck::make(board, {seat0})};
        table.game->initHand();
        hand = table.game->getCurrentHand();
    }
    LocalPlayer &seat(int number) { return dynamic_cast<LocalPlayer &>(*table.seat(number)); }
    double oddsIn(GameState round, int seatNumber = 0)
    {
        hand->setCurrentRound(round);
        seat(seatNumber).calcMyOdds();
        return seat(seatNumber).getMyOdds();
    }

    EngineTable table;
    std::shared_ptr<HandInterface> hand;
};

std::vector<int> renameSuits(const std::vector<int> &cards, const int *rename)
{
    std::vector<int> out;
    for (int card : cards)
        out.push_back(rename[card / 13] * 13 + card % 13);
    return out;
}

} // namespace

TEST(HandEstimates, TablesBeforeAndOnTheFlopByNumberOfPlayers)
{
    DealtHand two(2, "5d 7c 9s 2h 3c", "Ah Ad");
    EXPECT_DOUBLE_EQ(two.oddsIn(gameStatePreflop), 85.5608);
    EXPECT_DOUBLE_EQ(two.oddsIn(gameStateFlop), 86.3613); // code 12012

    DealtHand six(6, "5d 7c 9s 2h 3c", "Ah Ad");
    EXPECT_DOUBLE_EQ(six.oddsIn(gameStatePreflop), 56.2044);
    EXPECT_DOUBLE_EQ(six.oddsIn(gameStateFlop), 56.11);

    DealtHand flush(4, "2h 5h 9h 3c 4d", "Ah Kh");
    EXPECT_EQ(flush.oddsIn(gameStateFlop), 100.0);
}

// A flop code without a row gets an estimate of its own, not the one of an earlier round.
TEST(HandEstimates, FlopWithoutTableRowIsComputed)
{
    DealtHand royalDraw(2, "Qh Jh 2s 3c 4d", "Ah Kh"); // code 70212
    const double preflop = royalDraw.oddsIn(gameStatePreflop);
    const double flop = royalDraw.oddsIn(gameStateFlop);
    const int hole[2] = {parseCards("Ah")[0], parseCards("Kh")[0]};
    const std::vector<int> board = parseCards("Qh Jh 2s");
    EXPECT_NEAR(flop, WinShare::compute(hole, board.data(), 3) * 100, 1e-9);
    EXPECT_NE(flop, preflop);
    EXPECT_GT(flop, 50.0);

    DealtHand threeWay(3, "Qh Jh 2s 3c 4d", "Ah Kh");
    const double share = WinShare::compute(hole, board.data(), 3);
    EXPECT_NEAR(threeWay.oddsIn(gameStateFlop), share * share * 100, 1e-9);
}

TEST(HandEstimates, TurnAndRiverCountEveryDeal)
{
    // Hole Ac Kc with 2c 7c 9d Jh: every river with every opponent pair.
    DealtHand clubs(2, "2c 7c 9d Jh 3s", "Ac Kc");
    EXPECT_NEAR(clubs.oddsIn(gameStateTurn), 57.62, 0.005);
    DealtHand diamonds(2, "2d 7d 9c Jh 3s", "Ad Kd");
    EXPECT_DOUBLE_EQ(diamonds.oddsIn(gameStateTurn), clubs.oddsIn(gameStateTurn));

    // A royal flush on the board ties everybody, and ties count as wins.
    DealtHand royal(3, "Ts Js Qs Ks As", "2d 3c");
    EXPECT_EQ(royal.oddsIn(gameStateRiver), 100.0);

    // After the river no estimate is made; the last one stays.
    const double river = royal.oddsIn(gameStateRiver);
    EXPECT_EQ(royal.oddsIn(gameStatePostRiver), river);
}

// Renaming the suits of a situation never changes the exact share, on any street.
TEST(HandEstimates, SameSituationInOtherSuitsSameShare)
{
    std::mt19937 rng(7);
    const int renames[3][4] = {{1, 0, 3, 2}, {3, 2, 1, 0}, {2, 3, 0, 1}};
    for (int trial = 0; trial < 12; ++trial) {
        std::vector<int> deck(52);
        for (int i = 0; i < 52; ++i)
            deck[size_t(i)] = i;
        std::shuffle(deck.begin(), deck.end(), rng);
        const int boardCount = 4 + trial % 2 + (trial % 6 == 0 ? -1 : 0);
        const double share = WinShare::compute(deck.data(), deck.data() + 2, boardCount);
        for (const auto &rename : renames) {
            const std::vector<int> renamed = renameSuits(std::vector<int>(deck.begin(), deck.begin() + 7), rename);
            EXPECT_DOUBLE_EQ(WinShare::compute(renamed.data(), renamed.data() + 2, boardCount), share)
                << "trial " << trial;
        }
    }
}

namespace {

struct EvaluationCase
{
    const char *what;
    PlayerAction action;
    int cash, set, highestSet, minimumRaise;
    bool fullBetRule;
    int bet, raise;
    // expected
    PlayerAction endAction;
    int endCash, endSet, endHighestSet, endMinimumRaise;
    bool endFullBetRule;
    bool becomesAggressor;
};

} // namespace

TEST(HandEstimates, EvaluationMovesChipsByTheRules)
{
    const EvaluationCase cases[] = {
        {"call", playerActionCall, 500, 20, 100, 80, false, 0, 0, playerActionCall, 420, 100, 100, 80, false, false},
        {"call of exactly the rest", playerActionCall, 80, 20, 100, 80, false, 0, 0, playerActionAllIn, 0, 100, 100, 80,
         false, false},
        {"bet", playerActionBet, 500, 0, 0, 20, false, 60, 0, playerActionBet, 440, 60, 60, 60, false, true},
        {"bet of the whole cash", playerActionBet, 60, 0, 0, 20, false, 60, 0, playerActionAllIn, 0, 60, 60, 60, false,
         true},
        {"bet below a big blind", playerActionBet, 15, 0, 0, 20, false, 60, 0, playerActionAllIn, 0, 15, 15, 15, true,
         true},
        {"raise lifted to the minimum", playerActionRaise, 500, 0, 40, 40, false, 0, 10, playerActionRaise, 420, 80, 80,
         40, false, true},
        {"raise", playerActionRaise, 500, 0, 40, 40, false, 0, 100, playerActionRaise, 360, 140, 140, 100, false,
         true},
        {"raise under the full-bet rule", playerActionRaise, 500, 0, 40, 40, true, 0, 100, playerActionCall, 460, 40,
         40, 40, true, false},
        {"raise above the cash, minimum covered", playerActionRaise, 100, 0, 40, 40, false, 0, 200, playerActionAllIn,
         0, 100, 100, 60, false, true},
        {"raise short of a minimum raise", playerActionRaise, 60, 0, 40, 40, false, 0, 0, playerActionAllIn, 0, 60, 60,
         20, true, true},
        {"raise without enough to call", playerActionRaise, 30, 0, 40, 40, false, 0, 0, playerActionAllIn, 0, 30, 40,
         40, false, false},
    };
    for (const EvaluationCase &c : cases) {
        SCOPED_TRACE(c.what);
        DealtHand dealt(3, "5d 7c 9s 2h 3c", "Ah Ad");
        LocalPlayer &player = dealt.seat(1); // seat 0, first after the dealer, starts as the last actor
        const std::shared_ptr<BeRoInterface> round = dealt.hand->getCurrentBeRo();
        const unsigned before = dealt.hand->getLastActionPlayerID();
        ASSERT_NE(before, player.getMyUniqueID());
        player.setMyCash(c.cash);
        player.setMySetAbsolute(c.set);
        round->setHighestSet(c.highestSet);
        round->setMinimumRaise(c.minimumRaise);
        round->setFullBetRule(c.fullBetRule);
        player.setMyAction(c.action, false);

        player.evaluation(c.bet, c.raise);

        EXPECT_EQ(player.getMyAction(), c.endAction);
        EXPECT_EQ(player.getMyCash(), c.endCash);
        EXPECT_EQ(player.getMySet(), c.endSet);
        EXPECT_EQ(player.getMyLastRelativeSet(), c.endSet - c.set);
        EXPECT_EQ(round->getHighestSet(), c.endHighestSet);
        EXPECT_EQ(round->getMinimumRaise(), c.endMinimumRaise);
        EXPECT_EQ(round->getFullBetRule(), c.endFullBetRule);
        EXPECT_EQ(dealt.hand->getLastActionPlayerID(), c.becomesAggressor ? player.getMyUniqueID() : before);
    }
}

// The third set moves its own chips; its move sets the round's minimum raise and full-bet
// rule as a player's move by the table's rules does, and leaves the last aggressor alone.
TEST(HandEstimates, ThirdSetKeepsTheRoundsRaiseRules)
{
    for (int deal = 0; deal < 20; ++deal) {
        DealtHand dealt(3, "5d 7c 9s 2h 3c", "Ah Ad");
        LocalPlayer &player = dealt.seat(0);
        const std::shared_ptr<BeRoInterface> round = dealt.hand->getCurrentBeRo();
        const int minimumRaise = round->getMinimumRaise();
        const bool fullBetRule = round->getFullBetRule();
        const unsigned lastActor = dealt.hand->getLastActionPlayerID();
        const int highestSet = round->getHighestSet();
        // Every other deal the cash is short of a full raise, so a raise is a short all-in.
        if (deal % 2)
            player.setMyCash(highestSet - player.getMySet() + minimumRaise / 2);
        const int cashAndSet = player.getMyCash() + player.getMySet();
        player.preflopEngine3();
        EXPECT_NE(player.getMyAction(), playerActionNone);
        EXPECT_EQ(player.getMyCash() + player.getMySet(), cashAndSet);
        const int raisedBy = round->getHighestSet() - highestSet;
        EXPECT_GE(raisedBy, 0);
        EXPECT_EQ(round->getMinimumRaise(), raisedBy >= minimumRaise ? raisedBy : minimumRaise);
        EXPECT_EQ(round->getFullBetRule(), fullBetRule || (raisedBy > 0 && raisedBy < minimumRaise));
        EXPECT_EQ(dealt.hand->getLastActionPlayerID(), lastActor);
    }
}

namespace {

// Every completion of the board with every opponent pair, one evaluation each.
double shareByEveryDeal(const std::vector<int> &hole, const std::vector<int> &board)
{
    std::vector<int> unseen;
    for (int c = 0; c < 52; ++c)
        if (std::find(hole.begin(), hole.end(), c) == hole.end() && std::find(board.begin(), board.end(), c) == board.end())
            unseen.push_back(c);
    long long wins = 0, deals = 0;
    const int missing = 5 - int(board.size());
    const int n = int(unseen.size());
    for (int c = 0; c < (missing ? n : 1); ++c)
        for (int d = (missing == 2 ? c + 1 : 0); d < (missing == 2 ? n : 1); ++d) {
            std::vector<int> full = board;
            if (missing >= 1)
                full.push_back(unseen[size_t(c)]);
            if (missing == 2)
                full.push_back(unseen[size_t(d)]);
            int mine[7] = {hole[0], hole[1], full[0], full[1], full[2], full[3], full[4]};
            const int myCode = CardsValue::cardsValue(mine, nullptr);
            for (int a = 0; a < n; ++a)
                for (int b = a + 1; b < n; ++b) {
                    const int ca = unseen[size_t(a)], cb = unseen[size_t(b)];
                    if (std::find(full.begin(), full.end(), ca) != full.end() ||
                        std::find(full.begin(), full.end(), cb) != full.end())
                        continue;
                    int theirs[7] = {ca, cb, full[0], full[1], full[2], full[3], full[4]};
                    wins += myCode >= CardsValue::cardsValue(theirs, nullptr);
                    ++deals;
                }
        }
    return double(wins) / double(deals);
}

} // namespace

// The counting by ranks gives what evaluating every deal gives, flush boards included.
TEST(HandEstimates, WinShareEqualsEvaluatingEveryDeal)
{
    const char *situations[][2] = {
        {"Ac Kc", "2c 7c 9d Jh"},    {"2d 3c", "Ts Js Qs Ks As"}, {"Ah 5h", "2h 9h Kh 3c"},
        {"7s 7d", "2h 9h Kh 3h 4h"}, {"Qd Jd", "2h 9h Kh 3h"},    {"9c 8c", "7c 6c 2d"},
        {"Ad Ac", "Kd Kh Ks"},       {"4s 2s", "9s 9d 9c 2c Js"}, {"Th 2d", "5c 6c 7c 8c"},
        // Flops: one suit on the board, a paired two-suit board, one suited hole card
        // against three of its suit, a rainbow board.
        {"Ah 5h", "Kh 9h 2h"},       {"Qs Qd", "Qh 8h 8c"},       {"Kh 2c", "5h 6h 7h"},
        {"Jd Td", "9s 8c 2h"},
    };
    for (const auto &s : situations) {
        const std::vector<int> hole = parseCards(s[0]);
        const std::vector<int> board = parseCards(s[1]);
        EXPECT_DOUBLE_EQ(WinShare::compute(hole.data(), board.data(), int(board.size())),
                         shareByEveryDeal(hole, board))
            << s[0] << " | " << s[1];
    }
}

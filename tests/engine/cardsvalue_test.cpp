/*
 * Checks hand codes, best-hand positions, hole card codes and chance vectors against tables of
 * worked examples. The seven-card examples go through the reference evaluator as well, and the
 * random deals are then judged by that reference. The pre-flop table is read directly by hole card
 * code: first some quoted rows, then every starting hand for consistency, and last codes that
 * belong to no hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "engine/arraydata.h"
#include "engine/cardsvalue.h"
#include "support/cardnotation.h"
#include "support/referencecardsvalue.h"

namespace {

struct ValueCase
{
    const char *cards;
    // The hundred millions give the class, 0 for a high card up to 9 for a royal flush; ranks
    // follow, from 0 for a deuce to 12 for an ace. A pair of nines with ace, king and five is 1 07
    // 12 11 03, so 107121103. High cards and flushes hold five ranks, the last two in one digit
    // each, which is enough because the fourth is at most a jack (9): 9 8 7 5 4 gives 7060532.
    int code;
    std::vector<int> positions; // empty: not checked
};

// Positions are compared in order, not as a set. Of equal ranks the later position comes first and
// is the one kept: K K Q Q Q 5 5 gives 1, 0, 4, 3, 2. A pair's place varies: nines stand between
// king and five (0, 1, 3, 2, 6), but deuces come before ace, king and queen (5, 4, 0, 1, 2).
const ValueCase kValueCases[] = {
    {"Ad Kd Qd Jd Td 2h 3s", 900000000, {0, 1, 2, 3, 4}},
    {"2c 3c 4c 5c Ac 9h 9s", 803000000, {4, 3, 2, 1, 0}},
    {"Ah 6h 5h 4h 3h 2h Kd", 804000000, {1, 2, 3, 4, 5}},
    {"Ad 2h 3s 4c 5d 9h Ks", 403000000, {0, 4, 3, 2, 1}},
    {"Ad 2h 3s 4c 5d 6h Ks", 404000000, {5, 4, 3, 2, 1}},
    {"Ad Kh Qs Jc Td 2h 3s", 412000000, {}},
    {"2d 2h 2s 2c Kd Kh Qs", 700110000, {3, 2, 1, 0, 5}},
    {"Kd Kh Ks Qd Qh Qs 5c", 611100000, {2, 1, 0, 5, 4}},
    {"Kd Kh Qd Qh Qs 5c 5d", 610110000, {1, 0, 4, 3, 2}},
    {"Kd Kh Qd Qh Jd Jh 5c", 211100900, {1, 0, 3, 2, 5}},
    {"Ad Kh Kd Qh Qd Jh Jc", 211101200, {2, 1, 4, 3, 0}},
    {"Ad Kd Qd 9d 7d 5d 3d", 512111075, {0, 1, 2, 3, 4}},
    {"9d 8h 7s 5c 4d 3h 2s", 7060532, {}},
    {"Ad Kh Qs 9c 2d 2h 5s", 100121110, {5, 4, 0, 1, 2}},
    {"Ad Kh 9s 9c 4d 2h 5s", 107121103, {0, 1, 3, 2, 6}},
    {"Ad 9h 9s 9c 4d 2h 6s", 307120400, {0, 3, 2, 1, 6}},
};

} // namespace

TEST(CardsValue, ExamplesGiveTheirCodesAndBestHandPositions)
{
    for (const ValueCase &c : kValueCases) {
        SCOPED_TRACE(c.cards);
        const std::vector<int> cards = parseCards(c.cards);
        // -1 is no position, so a slot that the evaluator leaves unwritten fails the comparison
        // below.
        int positions[5] = {-1, -1, -1, -1, -1};
        EXPECT_EQ(CardsValue::cardsValue(cards.data(), positions), c.code);
        EXPECT_EQ(CardsValue::cardsValue(cards.data(), nullptr), c.code);
        int refPositions[5];
        // The reference has to meet the same examples, since the random test takes its answers as
        // the truth.
        EXPECT_EQ(referenceCardsValue(cards.data(), refPositions), c.code);
        if (!c.positions.empty()) {
            EXPECT_EQ(std::vector<int>(positions, positions + 5), c.positions);
            EXPECT_EQ(std::vector<int>(refPositions, refPositions + 5), c.positions);
        }
    }
}

// A quick sample so that every build checks the evaluator against the step-by-step
// definition; the exhaustive comparison runs as its own test program. The positions are
// also checked on the path of targets without SIMD, flushes included.
TEST(CardsValue, RandomHandsMatchTheReferenceWithPositions)
{
    // The fixed seed deals the same hands in every run, so a failure can be repeated.
    std::mt19937 rng(20261213);
    int deck[52];
    for (int i = 0; i < 52; ++i)
        deck[i] = i;
    for (int n = 0; n < 200000; ++n) {
        // Only the first seven places are shuffled, each drawn from the cards not yet placed:
        // place 6 swaps with one of 6 to 51. Swaps keep the deck a permutation, so it needs no
        // reset between hands and no card appears twice.
        for (int i = 0; i < 7; ++i)
            std::swap(deck[i], deck[i + rng() % (52 - i)]);
        int fast[5], ref[5], byRanks[5];
        const int code = referenceCardsValue(deck, ref);
        ASSERT_EQ(CardsValue::cardsValue(deck, fast), code);
        ASSERT_EQ(std::vector<int>(fast, fast + 5), std::vector<int>(ref, ref + 5));
        ASSERT_EQ(HandEvaluator::evaluateByRanks(deck, byRanks), code);
        ASSERT_EQ(std::vector<int>(byRanks, byRanks + 5), std::vector<int>(ref, ref + 5));
    }
}

TEST(CardsValue, HoleCardCodesAndClasses)
{
    struct Case
    {
        const char *cards;
        // Lower rank times 1000, plus higher rank times 10, plus 1 when suited. Ace and king of
        // one suit give 11 * 1000 + 12 * 10 + 1 = 11121, whichever card comes first.
        int code;
        int cls;
    };
    const Case cases[] = {
        {"Ad Kd", 11121, 10}, {"Kh As", 11120, 9}, {"2d 2h", 0, 5},    {"3c 2s", 10, 3},  {"Ac Ad", 12120, 10},
        {"Jd 7h", 5090, 2},   {"9d 5d", 3071, 1},  {"9d 5h", 3070, 1}, {"7s 7c", 5050, 6}, {"Ts 7s", 5081, 2},
        {"Qh 8h", 6101, 5},   {"Td 9h", 7080, 5},  {"8d 6d", 4061, 5}, {"8d 5h", 3060, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cards);
        const std::vector<int> cards = parseCards(c.cards);
        EXPECT_EQ(CardsValue::holeCardsToIntCode(cards.data()), c.code);
        // The class may not depend on the order in which the two cards were dealt.
        EXPECT_EQ(CardsValue::holeCardsClass(cards[0], cards[1]), c.cls);
        EXPECT_EQ(CardsValue::holeCardsClass(cards[1], cards[0]), c.cls);
    }
}

TEST(CardsValue, ChanceVectorsPerRound)
{
    struct Case
    {
        GameState round;
        const char *hole;
        const char *board;
        // Both vectors are indexed by hand class. A class can be possible and still show 0
        // percent: on the flop below, the royal flush needs exactly two cards out of 1081 pairs,
        // which rounds to 0.
        std::vector<int> percent;
        std::vector<int> possible;
    };
    // The turn case can be checked by hand: two aces and two deuces among the 46 unseen cards make
    // a full house, 4 / 46 or 9 percent, and the other 42 leave two pair, 91 percent.
    const Case cases[] = {
        {gameStateRiver, "Ad Ah", "Kd Qd 2s 2c 7h", {0, 0, 100, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {gameStateTurn, "Ad Ah", "Kd Qd 2s 2c", {0, 0, 91, 0, 0, 0, 9, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 1, 0, 0, 0}},
        {gameStateFlop, "Ad Kd", "Qd 7d 2s", {22, 33, 7, 1, 1, 35, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 0, 0, 0, 1}},
        {gameStatePreflop, "Ad Kd", "", {18, 43, 22, 4, 3, 7, 2, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {gameStatePostRiver, "Ad Kd", "Qd 7d 2s 3c 4h", std::vector<int>(10, 0), std::vector<int>(10, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.board);
        const std::vector<int> hole = parseCards(c.hole);
        std::vector<int> board = parseCards(c.board);
        // Cards not yet dealt are passed as -1, so the array has five entries in every round, even
        // before the flop.
        board.resize(5, -1);
        const auto chance = CardsValue::calcCardsChance(c.round, hole.data(), board.data());
        ASSERT_EQ(chance.size(), 2u);
        EXPECT_EQ(chance[0], c.percent);
        EXPECT_EQ(chance[1], c.possible);
    }
}

TEST(ArrayData, QuotedRowsOfThePreflopTable)
{
    struct Row
    {
        int code;
        std::vector<int> percent;
        bool pair;
    };
    const Row rows[] = {
        {0, {0, 36, 40, 12, 1, 2, 9, 1, 0, 0}, true},     {10, {19, 45, 23, 4, 5, 2, 2, 0, 0, 0}, false},
        {11, {18, 42, 22, 4, 5, 6, 2, 0, 0, 0}, false},   {50, {20, 46, 23, 4, 3, 2, 2, 0, 0, 0}, false},
        {2031, {16, 41, 22, 4, 9, 6, 2, 0, 0, 0}, false}, {6060, {0, 35, 39, 12, 2, 2, 9, 1, 0, 0}, true},
        {11120, {20, 46, 23, 4, 3, 2, 2, 0, 0, 0}, false}, {11121, {18, 43, 22, 4, 3, 7, 2, 0, 0, 0}, false},
        {12120, {0, 36, 40, 12, 1, 2, 9, 1, 0, 0}, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.code);
        const auto chance = ArrayData::getHandChancePreflop(row.code);
        EXPECT_EQ(chance[0], row.percent);
        // Before the flop every class can still be reached, except that a pocket pair can no
        // longer end as a high card.
        std::vector<int> flags(10, 1);
        if (row.pair)
            flags[0] = 0;
        EXPECT_EQ(chance[1], flags);
    }
}

TEST(ArrayData, EveryRowIsConsistent)
{
    int rows = 0;
    for (int x = 0; x < 13; ++x)
        for (int y = x; y < 13; ++y)
            for (int suited = 0; suited <= (x == y ? 0 : 1); ++suited) {
                // x never exceeds y, so the lower rank leads as in the hole card codes: x = 2, y =
                // 3, suited gives 2031. A pair has no suited form, and x * 1010 equals x * 1000 +
                // x * 10.
                const int code = x == y ? x * 1010 : x * 1000 + y * 10 + suited;
                SCOPED_TRACE(code);
                const auto chance = ArrayData::getHandChancePreflop(code);
                int sum = 0;
                for (int k = 0; k < 10; ++k) {
                    sum += chance[0][k];
                    // Checked one way only, because a possible class may be too rare to reach a
                    // whole percent.
                    if (chance[0][k] > 0) {
                        EXPECT_EQ(chance[1][k], 1);
                    }
                }
                // The shares are whole percents and need not add up to 100: the row of the deuces
                // adds up to 101.
                EXPECT_GE(sum, 98);
                EXPECT_LE(sum, 102);
                EXPECT_EQ(chance[1][0], x == y ? 0 : 1);
                ++rows;
            }
    // 13 pairs, and 78 pairs of different ranks both suited and unsuited: 13 + 156.
    EXPECT_EQ(rows, 169);
}

TEST(ArrayData, UnknownCodesGiveZerosAndOneErrorLine)
{
    // 12121 has the form of a suited pair of aces, which cannot be dealt.
    for (int code : {12121, 5, -1}) {
        testing::internal::CaptureStderr();
        const auto chance = ArrayData::getHandChancePreflop(code);
        int target[10][2];
        int *targets[10];
        for (int k = 0; k < 10; ++k) {
            // The marker 77 shows whether the overload with targets writes anything: for an
            // unknown code both entries must stay, 77 + 77 = 154.
            target[k][0] = target[k][1] = 77;
            targets[k] = target[k];
        }
        ArrayData::getHandChancePreflop(code, targets);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(chance, std::vector<std::vector<int>>(2, std::vector<int>(10, 0)));
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(target[k][0] + target[k][1], 154);
        // One line per call: "arraydata.cpp (<line>): ERROR getHandChancePreflop - <code>".
        std::istringstream lines(err);
        std::string line;
        int seen = 0;
        while (std::getline(lines, line)) {
            ++seen;
            EXPECT_EQ(line.rfind("arraydata.cpp (", 0), 0u) << line;
            const std::string tail = "): ERROR getHandChancePreflop - " + std::to_string(code);
            // The line must be longer than the tail before its end is compared, or the start
            // position would wrap around.
            EXPECT_TRUE(line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
                << line;
        }
        EXPECT_EQ(seen, 2);
        // getline also returns a last line without a line break, so the breaks are counted
        // separately.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2);
    }
}

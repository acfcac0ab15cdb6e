#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/cardsvalue.h"
#include "engine/local_engine/chancetables.h"
#include "engine/local_engine/situationcode.h"
#include "support/cardnotation.h"

// Hole cards first, then the flop.
TEST(SituationCode, FlopCodesOfKnownSituations)
{
    const struct
    {
        const char *cards;
        int code;
    } cases[] = {
        {"Ah Kh 2h 5h 9h", 80000},  // a flush
        {"7h 2c 7d 7s 9c", 80000},  // trips with a hole card
        {"Th 9c 8d 7s 6c", 80000},  // a straight
        {"9h 9c 9d 4s 4c", 80000},  // a full house
        {"4h 2c 9d 9s 9c", 30002},  // trips on the board, my cards below
        {"Kh 2c 9d 9s 9c", 30111},  // trips on the board, my king above
        {"Ah Ad 5d 7c 9s", 12012},  // pocket aces, nothing above
        {"Ah Kh 5d 7c 9s", 3412},   // nothing, my cards the two highest
        {"2d 3c 7h 6s 8d", 106},    // nothing, my cards the two lowest
        {"Ah 2c Ad 9d 9s", 21112},  // my ace pairs the board's ace above the board pair
        {"Ah 9c Kh 5h 9h", 53012},  // ace-high flush draw with a pair of nines
        {"Kh Qh Jh Th 2c", 70211},  // open straight-flush draw, both hole cards
        {"Ah Kh Qh Jh 2s", 70212},  // royal draw with both hole cards: no table row
        {"Ah 2s Kh Qh Jh", 70112},  // royal draw with one hole card: no table row
        {"9h 8h 7h 6h 2s", 70207},
        {"Ah 5c 9h 3h 2h", 51012},  // flush draw with one hole ace; the five is below
        {"Kd Qc Jh Ts 2c", 48011},  // open-ended run with both hole cards on top, king high
        {"8d 3c Jh Ts 9c", 45009},  // my eight at the bottom of an open run, my three below it
        {"Ad 2c 7h 7s Kc", 10012},  // a board pair, nothing of the board above my ace
    };
    for (const auto &c : cases) {
        std::vector<int> cards = parseCards(c.cards);
        EXPECT_EQ(SituationCode::flop(cards.data()), c.code) << c.cards;
    }
}

TEST(SituationCode, TurnScoresByHandClass)
{
    const struct
    {
        const char *cards;
        int score;
    } cases[] = {
        {"9h 8h 7h 6h 5h 2c", 100}, {"Ah 2h 3h 4h 5h Kc", 99}, {"Ah 2h 9h 4h Kh 3c", 70},
        {"9c 9h 9d 9s 2c 3d", 100}, {"9c 9h 9d 2s 2c 3d", 70}, {"9c Th Jd Qs Kc 3d", 70},
        {"Ac 2h 3d 4s 5c 9d", 70},  {"9c 9h 9d 2s 3c 5d", 50}, {"9c 9h 2d 2s 3c 5d", 40},
        {"9c 9h 2d 4s 6c Kd", 30},  {"9c Jh 2d 4s 6c Kd", 10},
    };
    for (const auto &c : cases) {
        std::vector<int> cards = parseCards(c.cards);
        EXPECT_EQ(SituationCode::turn(cards.data()), c.score) << c.cards;
    }
}

// The same hand with its suits renamed gives the same code wherever no two cards share a
// rank (with a pair the order of the equal ranks depends on the suits, by the rule).
TEST(SituationCode, FlopCodeIgnoresWhichSuitsWhenRanksDiffer)
{
    const char *hands[] = {"Ah Kh 5d 7c 9s", "9h 8h 7h 6h 2s", "Ah 5c 9h 3h 2h", "8d 3c Jh Ts 9c", "2d 3c 7h 6s 8d"};
    const int renames[3][4] = {{1, 0, 3, 2}, {3, 2, 1, 0}, {2, 3, 0, 1}};
    for (const char *hand : hands) {
        const std::vector<int> cards = parseCards(hand);
        for (const auto &rename : renames) {
            std::vector<int> renamed;
            for (int card : cards)
                renamed.push_back(rename[card / 13] * 13 + card % 13);
            EXPECT_EQ(SituationCode::flop(renamed.data()), SituationCode::flop(cards.data())) << hand;
        }
    }
}

TEST(ChanceTables, RowsKeysAndQuotedValues)
{
    std::set<int> preflopKeys;
    for (int first = 0; first < 52; ++first)
        for (int second = first + 1; second < 52; ++second) {
            const int cards[2] = {first, second};
            preflopKeys.insert(CardsValue::holeCardsToIntCode(cards));
        }
    ASSERT_EQ(preflopKeys.size(), 169u);
    auto key = preflopKeys.begin();
    for (const ChanceRow &row : ChanceTables::preflop)
        EXPECT_EQ(row.key, *key++) << "pre-flop rows follow the ascending hole-card codes";

    std::set<int> flopKeys;
    for (const ChanceRow &row : ChanceTables::flop) {
        EXPECT_TRUE(flopKeys.insert(row.key).second) << row.key;
        EXPECT_NE(row.key, 80000);
        EXPECT_FALSE(SituationCode::hasNoTableRow(row.key)) << row.key;
    }
    for (const ChanceRow *rows : {ChanceTables::preflop, ChanceTables::flop})
        for (int i = 0; i < (rows == ChanceTables::preflop ? 169 : 600); ++i)
            for (int col = 0; col < 4; ++col) {
                EXPECT_GE(rows[i].chance[col], 0.0);
                EXPECT_LE(rows[i].chance[col], 1.0);
                if (col > 0) { // more opponents never help, beyond the simulation's noise
                    EXPECT_LE(rows[i].chance[col], rows[i].chance[col - 1] + 0.02) << rows[i].key;
                }
            }

    const struct
    {
        bool preflop;
        int key;
        double values[4];
    } quoted[] = {
        {true, 12120, {0.855608, 0.736617, 0.642366, 0.562044}},
        {true, 11121, {0.754219, 0.599772, 0.495033, 0.416241}},
        {true, 0, {0.392398, 0.276545, 0.21294, 0.178564}},
        {true, 10, {0.341141, 0.213735, 0.153802, 0.121123}},
        {false, 106, {0.160312, 0.07875, 0.048325, 0.03335}},
        {false, 3412, {0.509725, 0.30355, 0.211825, 0.1537}},
        {false, 12012, {0.863613, 0.751683, 0.65255, 0.5611}},
        {false, 21112, {0.883838, 0.784233, 0.693675, 0.6083}},
        {false, 53012, {0.879188, 0.781317, 0.7041, 0.64595}},
        {false, 70211, {0.754563, 0.656283, 0.594225, 0.55815}},
    };
    for (const auto &q : quoted)
        for (int players = 2; players <= 5; ++players) {
            const double chance = q.preflop ? ChanceTables::preflopChance(q.key, players)
                                            : ChanceTables::flopChance(q.key, players);
            EXPECT_EQ(chance, q.values[players - 2]) << q.key;
        }
    // One or two players read the first column, six or more the last.
    EXPECT_EQ(ChanceTables::preflopChance(12120, 1), 0.855608);
    EXPECT_EQ(ChanceTables::preflopChance(12120, 10), 0.562044);
    EXPECT_EQ(ChanceTables::flopChance(70212, 2), -1.0);
    EXPECT_EQ(ChanceTables::preflopChance(12121, 2), -1.0);
}

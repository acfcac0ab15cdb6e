/*
 * Checks that ordinals and hand codes rank random hands alike, that an ordinal turns back into its
 * code, and that it can be built from rank keys and suit masks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/handevaluator.h"

// Callers that only compare hands (the win share) compare ordinals: they must order hands
// exactly as codes do, and each piece must give the whole hand's ordinal.
TEST(HandEvaluator, OrdinalsOrderHandsAsCodesDo)
{
    std::mt19937 rng(3);
    std::vector<int> deck(52);
    for (int i = 0; i < 52; ++i)
        deck[size_t(i)] = i;
    std::vector<std::pair<int, int>> seen; // code, ordinal
    for (int n = 0; n < 20000; ++n) {
        std::shuffle(deck.begin(), deck.end(), rng);
        const int *cards = deck.data();
        const int ordinal = HandEvaluator::ordinal(cards);
        const int code = HandEvaluator::evaluate(cards);
        ASSERT_EQ(HandEvaluator::codeOf(ordinal), code);
        const int cls = code / 100000000;
        EXPECT_GE(ordinal, HandEvaluator::firstOrdinalOfClass(cls));
        // Class 9 is the highest and has no next class to bound it.
        if (cls < 9) {
            EXPECT_LT(ordinal, HandEvaluator::firstOrdinalOfClass(cls + 1));
        }

        uint64_t rankKeys = 0;
        unsigned suitMask[4] = {};
        for (int i = 0; i < 7; ++i) {
            // A sum does not depend on the order of the cards.
            rankKeys += HandEvaluator::rankKey(cards[i] % 13);
            suitMask[cards[i] / 13] |= 1u << (cards[i] % 13);
        }
        int flush = 0;
        for (unsigned mask : suitMask)
            flush = std::max(flush, HandEvaluator::flushOrdinal(mask));
        // 0 means no flush. At most one suit can hold five of seven cards, and such a hand has no
        // room for four of a kind or a full house, so the flush may take precedence.
        EXPECT_EQ(flush ? flush : HandEvaluator::rankOrdinal(rankKeys), ordinal);
        seen.push_back({code, ordinal});
    }
    // After sorting, comparing neighbours is enough: the ordinal must rise exactly where the code
    // rises and stay equal where the code does.
    std::sort(seen.begin(), seen.end());
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_EQ(seen[i - 1].first < seen[i].first, seen[i - 1].second < seen[i].second) << seen[i].first;
}

TEST(HandEvaluator, FlushOrdinalNeedsFiveCards)
{
    EXPECT_EQ(HandEvaluator::flushOrdinal(0x0F), 0); // four cards
    EXPECT_EQ(HandEvaluator::codeOf(HandEvaluator::flushOrdinal(0x1F00)), 900000000); // ten to ace
    EXPECT_EQ(HandEvaluator::codeOf(HandEvaluator::flushOrdinal(0x100F)), 803000000); // the wheel
}

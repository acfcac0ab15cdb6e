#pragma once

#include <cstdint>

#include "engine/handtables.h"

// The fast evaluator behind CardsValue::cardsValue: the hand code of the best five of seven
// cards, and on request the positions of those five cards. Cards are suit * 13 + rank and
// must be seven distinct integers from 0 to 51.
//
// A hand is first found as an ordinal (see HandTables): ordinals compare as codes do, so
// code that only compares hands can stay with them.
class HandEvaluator
{
public:
    static int evaluate(const int *cards);
    // positions receives five indices 0..6 into cards, in the order that the hand's class
    // defines (see tools/gen_handtables.cpp).
    static int evaluate(const int *cards, int *positions);

    static int ordinal(const int *cards);
    static int codeOf(int ordinal) { return HandTables::ordinalCodes[ordinal]; }
    // The lowest ordinal of a hand class (0 high card to 9 royal flush).
    static int firstOrdinalOfClass(int handClass) { return HandTables::firstOrdinalOfClass[handClass]; }

    // The pieces of a hand for counts by ranks: the best hand without a flush of seven cards
    // given as the sum of rankKey() over their ranks, and the best flush or straight flush of
    // a 13-bit rank mask of one suit (0 below five cards). A hand is its flush when it has
    // one, else its hand by ranks.
    static constexpr uint64_t rankKey(int rank) { return HandTables::rankWeight(rank); }
    static int rankOrdinal(uint64_t rankKeySum) { return HandTables::rankHashOrdinals[rankSlot(rankKeySum)]; }
    static int flushOrdinal(unsigned rankMask) { return HandTables::flushOrdinals[rankMask & 0x1FFF]; }

    // Per card: its rank key (a 32-bit weight; seven of them carry at most into bit 34) plus
    // one in its suit's four-bit counter (bits 48..63). The sum over seven cards holds the
    // hash of the rank multiset and the suit counts; a counter of five or more reaches bit 3
    // of its nibble once 3 is added.
    static constexpr uint64_t cardKey(int card)
    {
        return rankKey(card % 13) | (uint64_t(1) << (48 + 4 * (card / 13)));
    }
    static constexpr uint64_t kSuitBias = uint64_t(0x3333) << 48;
    static constexpr uint64_t kFlushBits = uint64_t(0x8888) << 48;

private:
    // The slot of the perfect hash of a rank key: the top bits of its low 32 bits choose a
    // bucket, whose displacement moves the low bits to the slot.
    static unsigned rankSlot(uint64_t rankKeySum)
    {
        const uint32_t h = uint32_t(rankKeySum);
        const unsigned bucket = h >> (32 - HandTables::kBucketBits);
        return (h ^ HandTables::rankHashDisplace[bucket]) & ((1u << HandTables::kSlotBits) - 1);
    }
    // The sum of the seven card keys plus 3 in every suit counter: a suit of five or more
    // has its bit in kFlushBits set. The first card's key carries the 3s, so adding them costs
    // nothing.
    static uint64_t sumKeys(const int *cards);
    // Rare (one hand in thirty), so kept out of line.
    static int flushOrdinal(const int *cards, uint64_t key);
};

namespace handevaluator_detail {
struct CardKeys
{
    uint64_t key[52];
    uint64_t firstKey[52];
    constexpr CardKeys() : key(), firstKey()
    {
        for (int card = 0; card < 52; ++card) {
            key[card] = HandEvaluator::cardKey(card);
            firstKey[card] = key[card] + HandEvaluator::kSuitBias;
        }
    }
};
inline constexpr CardKeys kCardKeys{};
} // namespace handevaluator_detail

inline uint64_t HandEvaluator::sumKeys(const int *cards)
{
    const uint64_t *key = handevaluator_detail::kCardKeys.key;
    // Summed as a tree: three dependent additions instead of six.
    return ((handevaluator_detail::kCardKeys.firstKey[cards[0]] + key[cards[1]]) + (key[cards[2]] + key[cards[3]])) +
           ((key[cards[4]] + key[cards[5]]) + key[cards[6]]);
}

inline int HandEvaluator::ordinal(const int *cards)
{
    const uint64_t key = sumKeys(cards);
    if (__builtin_expect((key & kFlushBits) != 0, 0))
        return flushOrdinal(cards, key);
    return rankOrdinal(key);
}

// Reads the code straight from the slot: one dependent load less than going through the
// ordinal, which is most of what a plain evaluation costs.
inline int HandEvaluator::evaluate(const int *cards)
{
    const uint64_t key = sumKeys(cards);
    if (__builtin_expect((key & kFlushBits) != 0, 0))
        return HandTables::ordinalCodes[flushOrdinal(cards, key)];
    return HandTables::rankHashCodes[rankSlot(key)];
}

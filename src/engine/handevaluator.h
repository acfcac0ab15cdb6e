#pragma once

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
    static int codeOf(int ordinal) { return HandTables::data.ordinalCodes[ordinal]; }
    // The lowest ordinal of a hand class (0 high card to 9 royal flush).
    static int firstOrdinalOfClass(int handClass) { return HandTables::data.firstOrdinalOfClass[handClass]; }

    // The pieces of a hand for counts by ranks: the best hand without a flush of seven cards
    // given as the sum of rankKey() over their ranks, and the best flush or straight flush of
    // a 13-bit rank mask of one suit (0 below five cards). A hand is its flush when it has
    // one, else its hand by ranks.
    static constexpr uint64_t rankKey(int rank) { return HandTables::rankWeight(rank); }
    static int rankOrdinal(uint64_t rankKeySum) { return HandTables::data.rankHashOrdinals[rankSlot(rankKeySum)]; }
    static int flushOrdinal(unsigned rankMask) { return HandTables::data.flushOrdinals[rankMask & 0x1FFF]; }

    // Per card: its rank key (a 32-bit weight; seven of them carry at most into bit 34) plus
    // one in its suit's four-bit counter (bits 48..63). The sum over seven cards holds the
    // hash of the rank multiset and the suit counts; a counter of five or more reaches bit 3
    // of its nibble once 3 is added. The generator writes these per card into HandTables::data,
    // with the other tables, from where the evaluation reads them.
    static constexpr uint64_t cardKey(int card)
    {
        return rankKey(card % 13) | (uint64_t(1) << (48 + 4 * (card / 13)));
    }
    static constexpr uint64_t kSuitBias = uint64_t(0x3333) << 48;
    static constexpr uint64_t kFlushBits = uint64_t(0x8888) << 48;
    // Per card: its rank's bit in a 16-bit field per suit. The cards are distinct, so the sum
    // over seven cards is each suit's rank mask.
    static constexpr uint64_t suitRankBit(int card) { return uint64_t(1) << (16 * (card / 13) + card % 13); }

    // The positions without SIMD: what evaluate(cards, positions) does on targets without
    // SSE2, and a second opinion for the tests.
    static int evaluateByRanks(const int *cards, int *positions);

private:
    // The slot of the perfect hash of a rank key: the top bits of its low 32 bits choose a
    // bucket, whose displacement moves the low bits to the slot.
    static unsigned rankSlot(uint64_t rankKeySum)
    {
        const uint32_t h = uint32_t(rankKeySum);
        const unsigned bucket = h >> (32 - HandTables::kBucketBits);
        return (h ^ HandTables::data.rankHashDisplace[bucket]) & ((1u << HandTables::kSlotBits) - 1);
    }
    // The sum of the seven card keys plus 3 in every suit counter: a suit of five or more
    // has its bit in kFlushBits set. The first card's key carries the 3s, so adding them costs
    // nothing.
    static uint64_t sumKeys(const int *cards);
    // The same sum with one load per card, for the evaluation with positions: that one does far
    // more arithmetic than loads, and a load costs one instruction where splitting a word of two
    // cards costs two.
    static uint64_t sumKeysCardByCard(const int *cards);
    static bool hasFlush(uint64_t key) { return __builtin_expect((key & kFlushBits) != 0, 0); }
    // The suit of the flush (0 to 3), for a key with one.
    // The key goes through an empty asm so that the compiler does not keep the masked key of
    // the flush test for it: the test is then a single one, which every hand pays.
    static unsigned flushSuit(uint64_t key)
    {
        asm("" : "+r"(key));
        return unsigned(__builtin_ctzll(key & kFlushBits)) / 4 - 12;
    }
    // The ordinal of the flush, from the rank mask of its suit. Rare (one hand in thirty), but
    // kept inline: a call on the way makes the callers' loops keep their values in memory
    // around it, which costs more than the call.
    static int flushOrdinal(const int *cards, uint64_t key);
};

inline uint64_t HandEvaluator::sumKeys(const int *cards)
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "two cards are read as one 64-bit word");
    const HandTables::Data &t = HandTables::data;
    const uint64_t *key = t.cardKeys;
    // The cards two at a time: the loads, not the arithmetic, are what the loop of an
    // evaluation waits for, and splitting a word costs two register operations. The cards are
    // 0..51, so each half is its card.
    uint64_t c01, c23, c45;
    std::memcpy(&c01, cards, 8);
    std::memcpy(&c23, cards + 2, 8);
    std::memcpy(&c45, cards + 4, 8);
    // Summed as a tree: three dependent additions instead of six.
    return ((t.firstCardKeys[uint32_t(c01)] + key[c01 >> 32]) +
            (key[uint32_t(c23)] + key[c23 >> 32])) +
           ((key[uint32_t(c45)] + key[c45 >> 32]) + key[uint32_t(cards[6])]);
}

inline uint64_t HandEvaluator::sumKeysCardByCard(const int *cards)
{
    const HandTables::Data &t = HandTables::data;
    const uint64_t *key = t.cardKeys;
    return ((t.firstCardKeys[unsigned(cards[0])] + key[unsigned(cards[1])]) +
            (key[unsigned(cards[2])] + key[unsigned(cards[3])])) +
           ((key[unsigned(cards[4])] + key[unsigned(cards[5])]) + key[unsigned(cards[6])]);
}

inline int HandEvaluator::flushOrdinal(const int *cards, uint64_t key)
{
    // Read the cards again: otherwise the compiler shares the index arithmetic with the hot
    // path and works it out for every hand, in registers the callers' loops need.
    asm("" : "+r"(cards));
    const uint64_t *bit = HandTables::data.suitRankBits;
    const uint64_t masks = (bit[cards[0]] | bit[cards[1]]) | (bit[cards[2]] | bit[cards[3]]) |
                           ((bit[cards[4]] | bit[cards[5]]) | bit[cards[6]]);
    return flushOrdinal(unsigned(masks >> (16 * flushSuit(key))));
}

inline int HandEvaluator::ordinal(const int *cards)
{
    const uint64_t key = sumKeys(cards);
    if (hasFlush(key))
        return flushOrdinal(cards, key);
    return rankOrdinal(key);
}

// Reads the code straight from the slot: one dependent load less than going through the
// ordinal, which is most of what a plain evaluation costs.
inline int HandEvaluator::evaluate(const int *cards)
{
    const uint64_t key = sumKeys(cards);
    if (hasFlush(key))
        return HandTables::data.ordinalCodes[flushOrdinal(cards, key)];
    return HandTables::data.rankHashCodes[rankSlot(key)];
}

#ifdef __SSE2__
// Every card gets a label, (rank + 1) * 4 + k with k the number of cards of its rank at
// later positions, the form of the recipes' slots; each slot of the recipe is then found
// among the seven labels by comparison. All of it works on the seven cards at once in vector
// registers, without stores and reloads, and most of it does not wait for the lookup. Always
// inlined: out of line, every call reloads the constants and pays the call.
__attribute__((always_inline)) inline int HandEvaluator::evaluate(const int *cards, int *positions)
{
    const uint64_t key = sumKeysCardByCard(cards);
    // The cards as 16-bit lanes 0..6, lane 7 zero; the two loads read cards[0..6] only.
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(cards));
    const __m128i last = _mm_srli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(cards + 3)), 4);
    const __m128i card = _mm_packs_epi32(first, last);
    // For every card from 0 to 51, card * 5042 is suit * 65546 + rank * 5042: its high 16 bits
    // are the suit, and its low 16 bits times 13 have the rank as their high 16 bits, with a
    // remainder small enough that times 52 gives four times the rank.
    const __m128i rank4 = _mm_mulhi_epu16(_mm_mullo_epi16(card, _mm_set1_epi16(5042)), _mm_set1_epi16(52));
    // Bytes (rank + 1) * 4 in lanes 0..6 (the slots' form for k = 0) and zero in lane 7, in
    // both halves of the register, as the comparisons below want them: no recipe slot is 0.
    const __m128i rankLabel = _mm_add_epi16(rank4, _mm_set_epi16(0, 4, 4, 4, 4, 4, 4, 4));
    const __m128i both = _mm_packus_epi16(rankLabel, rankLabel);
    int ord;
    __m128i label;
    // The hint again: hasFlush's own did not reach this branch, and the compiler put the common
    // case out of line, two taken jumps per hand.
    if (__builtin_expect(hasFlush(key), 0)) {
        // Only the flush suit's cards, all of different ranks; the others get label 0. The
        // packed mask is the same in both halves.
        const __m128i suit = _mm_mulhi_epu16(card, _mm_set1_epi16(5042));
        const __m128i inSuit = _mm_cmpeq_epi16(suit, _mm_set1_epi16(short(flushSuit(key))));
        label = _mm_and_si128(both, _mm_packs_epi16(inSuit, inSuit));
        ord = flushOrdinal(cards, key);
    } else {
        // Lane p against lane p + d for d = 1..6: d = 1, 3, 5 in the low half, 2, 4, 6 in the
        // high half; each equality counts -1. The halves' sums, added to each other by the
        // swap, count the later cards of each card's rank in both halves. Lane 7 may end up
        // equal to a slot, but its index below is 0, so it adds nothing.
        const __m128i next1 = _mm_srli_epi64(_mm_unpacklo_epi64(both, _mm_srli_epi64(both, 8)), 8);
        const __m128i next3 = _mm_srli_epi64(next1, 16);
        const __m128i next5 = _mm_srli_epi64(next3, 16);
        const __m128i later = _mm_add_epi8(_mm_add_epi8(_mm_cmpeq_epi8(both, next1), _mm_cmpeq_epi8(both, next3)),
                                           _mm_cmpeq_epi8(both, next5));
        label = _mm_sub_epi8(_mm_sub_epi8(both, later), _mm_shuffle_epi32(later, _MM_SHUFFLE(1, 0, 3, 2)));
        ord = rankOrdinal(key);
    }

    // Slots 0 and 1 each over one half, then 2 and 3, then 4 (as the recipes are stored): a
    // match leaves 0xFF in the lane of the card, and the sum of each half of (match & lane
    // index) is its position. Only the low half of the last comparison is read.
    const uint8_t *recipe = HandTables::data.ordinalRecipes[ord];
    const __m128i want01 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(recipe));
    const __m128i want23 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(recipe + 2 * HandTables::kRecipeSlotWidth));
    const __m128i want4 = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(recipe + 4 * HandTables::kRecipeSlotWidth));
    const __m128i index = _mm_set_epi8(0, 6, 5, 4, 3, 2, 1, 0, 0, 6, 5, 4, 3, 2, 1, 0);
    const __m128i zero = _mm_setzero_si128();
    const __m128i at01 = _mm_sad_epu8(_mm_and_si128(_mm_cmpeq_epi8(label, want01), index), zero);
    const __m128i at23 = _mm_sad_epu8(_mm_and_si128(_mm_cmpeq_epi8(label, want23), index), zero);
    const __m128i at4 = _mm_sad_epu8(_mm_and_si128(_mm_cmpeq_epi8(label, want4), index), zero);
    const __m128i at0123 = _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(at01), _mm_castsi128_ps(at23), _MM_SHUFFLE(2, 0, 2, 0)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(positions), at0123);
    positions[4] = _mm_cvtsi128_si32(at4);
    return HandTables::data.ordinalCodes[ord];
}
#else
inline int HandEvaluator::evaluate(const int *cards, int *positions)
{
    return evaluateByRanks(cards, positions);
}
#endif

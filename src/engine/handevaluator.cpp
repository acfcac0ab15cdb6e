#include "engine/handevaluator.h"

#include <cstdint>

namespace {

struct CardParts
{
    uint8_t rank[52];
    uint8_t suit[52];
    constexpr CardParts() : rank(), suit()
    {
        for (int card = 0; card < 52; ++card) {
            rank[card] = uint8_t(card % 13);
            suit[card] = uint8_t(card / 13);
        }
    }
};
constexpr CardParts kCardParts;

inline int flushSuit(uint64_t key)
{
    return __builtin_ctzll(key & HandEvaluator::kFlushBits) / 4 - 12;
}

// The rank mask of the cards of one suit.
inline unsigned suitMask(const int *cards, int suit)
{
    unsigned mask = 0;
    for (int p = 0; p < 7; ++p)
        mask |= unsigned(kCardParts.suit[cards[p]] == suit) << kCardParts.rank[cards[p]];
    return mask;
}

} // namespace

int HandEvaluator::flushOrdinal(const int *cards, uint64_t key)
{
    return HandTables::flushOrdinals[suitMask(cards, flushSuit(key))];
}

int HandEvaluator::evaluate(const int *cards, int *positions)
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the positions of a rank are read bytewise");
    const uint64_t key = sumKeys(cards);
    // Per rank the positions of its cards that may be taken, the highest in the lowest byte:
    // byte k of byRank[r], that is at[r * 4 + k], is the k-th highest. The spare entry takes
    // what no recipe asks for.
    uint32_t byRank[14] = {};
    int ord;
    if (__builtin_expect((key & kFlushBits) != 0, 0)) {
        const unsigned suit = unsigned(flushSuit(key));
        unsigned mask = 0;
#pragma GCC unroll 7
        for (unsigned p = 0; p < 7; ++p) {
            const unsigned rank = kCardParts.rank[cards[p]];
            const bool inSuit = kCardParts.suit[cards[p]] == suit;
            byRank[inSuit ? rank : 13] = p;
            mask |= unsigned(inSuit) << rank;
        }
        ord = HandTables::flushOrdinals[mask];
    } else {
#pragma GCC unroll 7
        for (unsigned p = 0; p < 7; ++p) {
            const unsigned rank = kCardParts.rank[cards[p]];
            byRank[rank] = byRank[rank] << 8 | p; // later cards have higher positions
        }
        ord = rankOrdinal(key);
    }
    const uint8_t *at = reinterpret_cast<const uint8_t *>(byRank);
    const uint8_t *recipe = &HandTables::ordinalRecipes[ord * 5];
    for (int i = 0; i < 5; ++i)
        positions[i] = at[recipe[i]];
    return HandTables::ordinalCodes[ord];
}

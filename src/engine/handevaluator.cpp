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

} // namespace

int HandEvaluator::evaluateByRanks(const int *cards, int *positions)
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the positions of a rank are read bytewise");
    const uint64_t key = sumKeys(cards);
    // Per rank the positions of its cards that may be taken, the highest in the lowest byte:
    // byte k of byRank[r + 1], that is at[(r + 1) * 4 + k], is the k-th highest, the form of
    // the recipes' slots. Entry 0 takes what no recipe asks for.
    uint32_t byRank[14] = {};
    int ord;
    if (hasFlush(key)) {
        const unsigned suit = flushSuit(key);
        for (unsigned p = 0; p < 7; ++p) {
            const bool inSuit = kCardParts.suit[cards[p]] == suit;
            byRank[inSuit ? kCardParts.rank[cards[p]] + 1 : 0] = p;
        }
        ord = flushOrdinal(cards, key);
    } else {
        for (unsigned p = 0; p < 7; ++p) {
            const unsigned slot = kCardParts.rank[cards[p]] + 1u;
            byRank[slot] = byRank[slot] << 8 | p; // later cards have higher positions
        }
        ord = rankOrdinal(key);
    }
    const uint8_t *at = reinterpret_cast<const uint8_t *>(byRank);
    for (int i = 0; i < 5; ++i)
        positions[i] = at[HandTables::data.ordinalRecipes[ord][i * HandTables::kRecipeSlotWidth]];
    return HandTables::data.ordinalCodes[ord];
}

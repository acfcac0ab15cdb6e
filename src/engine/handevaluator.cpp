#include "engine/handevaluator.h"

#include <cstdint>

#include "engine/handtables.h"

namespace {

// Per card: its rank count in a base-8 digit (bits 0..38) plus one in its suit's four-bit
// counter (bits 48..63). The sum over seven cards holds the rank multiset and the suit counts.
struct CardKeys
{
    uint64_t key[52];
    constexpr CardKeys() : key()
    {
        for (int card = 0; card < 52; ++card)
            key[card] = HandEvaluator::cardKey(card);
    }
};
constexpr CardKeys kCardKeys;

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
const uint64_t kRankKeyMask = (uint64_t(1) << 39) - 1;

inline int rankCodeFromKey(uint64_t key)
{
    const uint64_t h = (key & kRankKeyMask) * HandTables::rankHashMultiplier;
    const unsigned bucket = unsigned(h >> (64 - HandTables::kBucketBits));
    const unsigned slot =
        (unsigned(h >> 32) ^ HandTables::rankHashDisplace[bucket]) & ((1u << HandTables::kSlotBits) - 1);
    return HandTables::rankHashCodes[slot];
}

// A suit counter of five or more turns on bit 3 of its nibble once 3 is added.
inline unsigned flushNibbles(uint64_t key)
{
    return unsigned(((key >> 48) + 0x3333u) & 0x8888u);
}

inline int flushSuit(unsigned nibbles)
{
    return __builtin_ctz(nibbles) / 4;
}

inline uint64_t sumKeys(const int *cards)
{
    return kCardKeys.key[cards[0]] + kCardKeys.key[cards[1]] + kCardKeys.key[cards[2]] + kCardKeys.key[cards[3]] +
           kCardKeys.key[cards[4]] + kCardKeys.key[cards[5]] + kCardKeys.key[cards[6]];
}

inline int highestBit(unsigned mask)
{
    return 31 - __builtin_clz(mask);
}

// Positions of the seven cards grouped by rank; within a rank the highest position comes
// first, which is the order the best-hand positions use for cards of equal rank.
struct RankPositions
{
    uint8_t mask[13] = {};

    explicit RankPositions(const int *cards)
    {
        for (int p = 0; p < 7; ++p)
            mask[kCardParts.rank[cards[p]]] |= uint8_t(1u << p);
    }
    // Appends up to n positions of the rank, highest position first.
    void take(int rank, int n, int *&out) const
    {
        unsigned m = mask[rank];
        for (int i = 0; i < n && m; ++i) {
            const int p = highestBit(m);
            *out++ = p;
            m &= ~(1u << p);
        }
    }
    int first(int rank) const { return highestBit(mask[rank]); }
};

int digit(int code, int divisor)
{
    return code / divisor % 100;
}

void straightPositions(const RankPositions &rp, int high, int *out)
{
    if (high == 3) { // the wheel: ace first, then five down to two
        *out++ = rp.first(12);
        for (int r = 3; r >= 0; --r)
            *out++ = rp.first(r);
        return;
    }
    for (int r = high; r > high - 5; --r)
        *out++ = rp.first(r);
}

void flushPositions(const int *cards, int suit, int code, int *out)
{
    int positionOfRank[13];
    for (int p = 0; p < 7; ++p)
        if (kCardParts.suit[cards[p]] == suit)
            positionOfRank[kCardParts.rank[cards[p]]] = p;
    const int cls = code / 100000000;
    if (cls == 9 || cls == 8) {
        const int high = cls == 9 ? 12 : digit(code, 1000000);
        if (high == 3) {
            *out++ = positionOfRank[12];
            for (int r = 3; r >= 0; --r)
                *out++ = positionOfRank[r];
        } else {
            for (int r = high; r > high - 5; --r)
                *out++ = positionOfRank[r];
        }
        return;
    }
    const int ranks[5] = {digit(code, 1000000), digit(code, 10000), digit(code, 100), code / 10 % 10, code % 10};
    for (int r : ranks)
        *out++ = positionOfRank[r];
}

// Positions of a hand without a flush. Entries are ordered by rank, highest first, and
// among equal ranks by position, highest first; each class lists its five entries in the
// order its definition gives.
void rankPositions(const int *cards, int code, int *out)
{
    const RankPositions rp(cards);
    const int cls = code / 100000000;
    const int r1 = digit(code, 1000000), r2 = digit(code, 10000), r3 = digit(code, 100);
    switch (cls) {
    case 7: // the four, then the best other card
        rp.take(r1, 4, out);
        *out = rp.first(r2);
        return;
    case 6: // the five cards in entry order: the higher rank first
        if (r1 > r2) {
            rp.take(r1, 3, out);
            rp.take(r2, 2, out);
        } else {
            rp.take(r2, 2, out);
            rp.take(r1, 3, out);
        }
        return;
    case 4:
        straightPositions(rp, r1, out);
        return;
    case 3: // entries 0..4 when at most one other card ranks above the three, else the three first
        if (r2 > r1 && r3 < r1) {
            *out++ = rp.first(r2);
            rp.take(r1, 3, out);
            *out = rp.first(r3);
        } else {
            rp.take(r1, 3, out);
            *out++ = rp.first(r2);
            *out = rp.first(r3);
        }
        return;
    case 2:
        rp.take(r1, 2, out);
        rp.take(r2, 2, out);
        *out = rp.first(r3);
        return;
    case 1: { // entries 0..4 when at most two other cards rank above the pair, else pair then 0, 1, 2
        const int kickers[3] = {r2, r3, code % 100};
        int above = 0;
        while (above < 3 && kickers[above] > r1)
            ++above;
        if (above == 3) {
            rp.take(r1, 2, out);
            for (int i = 0; i < 3; ++i)
                *out++ = rp.first(kickers[i]);
        } else {
            for (int i = 0; i < above; ++i)
                *out++ = rp.first(kickers[i]);
            rp.take(r1, 2, out);
            for (int i = above; i < 3; ++i)
                *out++ = rp.first(kickers[i]);
        }
        return;
    }
    default: {
        const int ranks[5] = {r1, r2, r3, code / 10 % 10, code % 10};
        for (int r : ranks)
            *out++ = rp.first(r);
        return;
    }
    }
}

} // namespace

int HandEvaluator::evaluate(const int *cards)
{
    const uint64_t key = sumKeys(cards);
    const unsigned nibbles = flushNibbles(key);
    if (__builtin_expect(nibbles != 0, 0)) {
        const int suit = flushSuit(nibbles);
        unsigned mask = 0;
        for (int p = 0; p < 7; ++p)
            if (kCardParts.suit[cards[p]] == suit)
                mask |= 1u << kCardParts.rank[cards[p]];
        return HandTables::flushCodes[mask];
    }
    return rankCodeFromKey(key);
}

int HandEvaluator::evaluateSummed(uint64_t keySum, uint64_t bits)
{
    const unsigned nibbles = flushNibbles(keySum);
    if (__builtin_expect(nibbles != 0, 0))
        return HandTables::flushCodes[(bits >> (16 * flushSuit(nibbles))) & 0x1FFF];
    return rankCodeFromKey(keySum);
}

int HandEvaluator::rankCode(uint64_t rankKeySum)
{
    return rankCodeFromKey(rankKeySum);
}

int HandEvaluator::flushCode(unsigned rankMask)
{
    return HandTables::flushCodes[rankMask & 0x1FFF];
}

int HandEvaluator::evaluate(const int *cards, int *positions)
{
    const uint64_t key = sumKeys(cards);
    const unsigned nibbles = flushNibbles(key);
    if (nibbles != 0) {
        const int suit = flushSuit(nibbles);
        unsigned mask = 0;
        for (int p = 0; p < 7; ++p)
            if (kCardParts.suit[cards[p]] == suit)
                mask |= 1u << kCardParts.rank[cards[p]];
        const int code = HandTables::flushCodes[mask];
        flushPositions(cards, suit, code, positions);
        return code;
    }
    const int code = rankCodeFromKey(key);
    rankPositions(cards, code, positions);
    return code;
}

// Writes the lookup tables of the fast hand evaluator (src/engine/handevaluator.h): every
// distinct hand code gets an ordinal in the codes' order; a flush table gives the ordinal of
// the best flush or straight flush per 13-bit rank mask, and a perfect hash the ordinal of
// the best hand without a flush per rank multiset of seven cards. Per ordinal come the code
// and the recipe of the best-hand positions. Usage: gen_handtables <output.cpp>.
// Deterministic: the same bytes on every run.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "engine/handevaluator.h"
#include "engine/handtables.h"

namespace {

const int kHashTableBits = HandTables::kSlotBits;
const int kBucketBits = HandTables::kBucketBits;

// Highest rank of a straight in the rank mask, 3 for the wheel, -1 for none.
int straightHigh(unsigned mask)
{
    for (int h = 12; h >= 4; --h) {
        const unsigned need = 0x1Fu << (h - 4);
        if ((mask & need) == need)
            return h;
    }
    const unsigned wheel = (1u << 12) | 0xFu;
    return (mask & wheel) == wheel ? 3 : -1;
}

// The n highest ranks of the mask, highest first.
std::vector<int> topRanks(unsigned mask, int n)
{
    std::vector<int> ranks;
    for (int r = 12; r >= 0 && int(ranks.size()) < n; --r)
        if (mask & (1u << r))
            ranks.push_back(r);
    return ranks;
}

int flushCode(unsigned mask)
{
    const int sf = straightHigh(mask);
    if (sf == 12)
        return 900000000;
    if (sf >= 0)
        return 800000000 + sf * 1000000;
    const std::vector<int> r = topRanks(mask, 5);
    return 500000000 + r[0] * 1000000 + r[1] * 10000 + r[2] * 100 + r[3] * 10 + r[4];
}

// Best code of a hand without a flush, from the count of each rank.
int rankCode(const int counts[13])
{
    unsigned present = 0, pairs = 0, trips = 0;
    int quad = -1;
    for (int r = 0; r < 13; ++r) {
        if (counts[r] >= 1)
            present |= 1u << r;
        if (counts[r] >= 2)
            pairs |= 1u << r;
        if (counts[r] >= 3)
            trips |= 1u << r;
        if (counts[r] == 4)
            quad = r;
    }
    if (quad >= 0)
        return 700000000 + quad * 1000000 + topRanks(present & ~(1u << quad), 1)[0] * 10000;
    if (trips) {
        const int t = topRanks(trips, 1)[0];
        const unsigned others = pairs & ~(1u << t);
        if (others)
            return 600000000 + t * 1000000 + topRanks(others, 1)[0] * 10000;
    }
    const int st = straightHigh(present);
    if (st >= 0)
        return 400000000 + st * 1000000;
    if (trips) {
        const int t = topRanks(trips, 1)[0];
        const std::vector<int> k = topRanks(present & ~(1u << t), 2);
        return 300000000 + t * 1000000 + k[0] * 10000 + k[1] * 100;
    }
    const std::vector<int> p = topRanks(pairs, 2);
    if (p.size() == 2) {
        const int k = topRanks(present & ~(1u << p[0]) & ~(1u << p[1]), 1)[0];
        return 200000000 + p[0] * 1000000 + p[1] * 10000 + k * 100;
    }
    if (p.size() == 1) {
        const std::vector<int> k = topRanks(present & ~(1u << p[0]), 3);
        return 100000000 + p[0] * 1000000 + k[0] * 10000 + k[1] * 100 + k[2];
    }
    const std::vector<int> r = topRanks(present, 5);
    return r[0] * 1000000 + r[1] * 10000 + r[2] * 100 + r[3] * 10 + r[4];
}

void collectMultisets(int rank, int left, int counts[13], std::map<uint64_t, int> &out)
{
    if (rank == 13) {
        if (left == 0) {
            uint64_t key = 0;
            for (int r = 0; r < 13; ++r)
                key += uint64_t(counts[r]) * HandTables::rankWeight(r);
            out[key] = rankCode(counts);
        }
        return;
    }
    for (int c = 0; c <= std::min(4, left); ++c) {
        counts[rank] = c;
        collectMultisets(rank + 1, left - c, counts, out);
    }
    counts[rank] = 0;
}

// The evaluator's hash of a rank key: its low 32 bits.
uint32_t hashOf(uint64_t rankKey)
{
    return uint32_t(rankKey);
}

struct PerfectHash
{
    std::vector<uint16_t> displace;
    std::vector<int32_t> table;
};

// Hash and displace: the top bits of the hash choose a bucket, the low bits a slot, and each
// bucket gets the displacement (xor) that moves all its keys to free slots.
bool buildHash(const std::map<uint64_t, int> &codes, PerfectHash &result)
{
    const unsigned slots = 1u << kHashTableBits;
    std::vector<std::vector<uint64_t>> buckets(1u << kBucketBits);
    for (const auto &entry : codes)
        buckets[hashOf(entry.first) >> (32 - kBucketBits)].push_back(entry.first);
    std::vector<unsigned> order(buckets.size());
    for (unsigned i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](unsigned a, unsigned b) { return buckets[a].size() > buckets[b].size(); });

    std::vector<bool> used(slots, false);
    result.displace.assign(buckets.size(), 0);
    result.table.assign(slots, -1);
    for (unsigned b : order) {
        if (buckets[b].empty())
            break;
        bool placed = false;
        for (unsigned d = 0; d < slots && !placed; ++d) {
            std::vector<unsigned> taken;
            bool ok = true;
            for (uint64_t key : buckets[b]) {
                const unsigned slot = (hashOf(key) ^ d) & (slots - 1);
                if (used[slot] || std::find(taken.begin(), taken.end(), slot) != taken.end()) {
                    ok = false;
                    break;
                }
                taken.push_back(slot);
            }
            if (!ok)
                continue;
            for (size_t i = 0; i < taken.size(); ++i) {
                used[taken[i]] = true;
                result.table[taken[i]] = codes.at(buckets[b][i]);
            }
            result.displace[b] = uint16_t(d);
            placed = true;
        }
        if (!placed)
            return false;
    }
    return true;
}

int digit(int code, int divisor)
{
    return code / divisor % 100;
}

// The recipe of a code's best-hand positions: five slots, each a (rank + 1) * 4 + k for the
// k-th highest position among the hand's cards of that rank (of the flush suit only, for a
// flush), then zeros up to the stride. The order is the one each class defines: entries
// sorted by rank, highest first, and among equal ranks by position, highest first.
std::vector<uint8_t> recipe(int code)
{
    std::vector<std::pair<int, int>> slots;
    auto take = [&](int rank, int n) {
        for (int k = 0; k < n; ++k)
            slots.push_back({rank, k});
    };
    auto straight = [&](int high) {
        if (high == 3) { // the wheel: ace first, then five down to two
            take(12, 1);
            for (int r = 3; r >= 0; --r)
                take(r, 1);
        } else {
            for (int r = high; r > high - 5; --r)
                take(r, 1);
        }
    };
    const int cls = code / 100000000;
    const int r1 = digit(code, 1000000), r2 = digit(code, 10000), r3 = digit(code, 100);
    switch (cls) {
    case 9:
        straight(12);
        break;
    case 8:
    case 4:
        straight(r1);
        break;
    case 7: // the four, then the best other card
        take(r1, 4);
        take(r2, 1);
        break;
    case 6: // the higher rank first
        if (r1 > r2) {
            take(r1, 3);
            take(r2, 2);
        } else {
            take(r2, 2);
            take(r1, 3);
        }
        break;
    case 3: // in entry order when at most one other card ranks above the three, else the three first
        if (r2 > r1 && r3 < r1) {
            take(r2, 1);
            take(r1, 3);
            take(r3, 1);
        } else {
            take(r1, 3);
            take(r2, 1);
            take(r3, 1);
        }
        break;
    case 2:
        take(r1, 2);
        take(r2, 2);
        take(r3, 1);
        break;
    case 1: { // in entry order when at most two other cards rank above the pair, else the pair first
        const int kickers[3] = {r2, r3, code % 100};
        int above = 0;
        while (above < 3 && kickers[above] > r1)
            ++above;
        if (above == 3)
            above = 0;
        for (int i = 0; i < above; ++i)
            take(kickers[i], 1);
        take(r1, 2);
        for (int i = above; i < 3; ++i)
            take(kickers[i], 1);
        break;
    }
    default: // high card and flush: five ranks
        for (int r : {r1, r2, r3, code / 10 % 10, code % 10})
            take(r, 1);
        break;
    }
    std::vector<uint8_t> packed;
    for (const auto &slot : slots)
        packed.insert(packed.end(), HandTables::kRecipeSlotWidth, uint8_t((slot.first + 1) * 4 + slot.second));
    if (packed.size() != size_t(HandTables::kRecipeStride)) {
        std::fprintf(stderr, "gen_handtables: hand code %d has %zu cards in its recipe\n", code,
                     packed.size() / HandTables::kRecipeSlotWidth);
        std::exit(1);
    }
    return packed;
}

// One member of the tables' initializer: eight values to a line; with a row length, each row
// of a two-dimensional array in its own braces.
template <typename T>
void writeMember(std::ofstream &out, const char *name, const std::vector<T> &values, size_t row = 0)
{
    out << "    // " << name << "\n    {";
    for (size_t i = 0; i < values.size(); ++i) {
        const bool rowStart = row && i % row == 0, rowEnd = row && (i + 1) % row == 0;
        out << (i % 8 == 0 ? "\n        " : " ") << (rowStart ? "{" : "");
        if (sizeof(T) == 8)
            out << "0x" << std::hex << uint64_t(values[i]) << std::dec << "ull";
        else
            out << values[i];
        out << (rowEnd ? "}," : ",");
    }
    out << "\n    },\n";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_handtables <output.cpp>\n");
        return 2;
    }
    std::map<uint64_t, int> codes;
    int counts[13] = {};
    collectMultisets(0, 7, counts, codes);

    std::vector<int32_t> flush(1u << 13, 0);
    for (unsigned mask = 0; mask < flush.size(); ++mask)
        if (__builtin_popcount(mask) >= 5)
            flush[mask] = flushCode(mask);

    // Ordinal 0 stands for no hand (a rank mask of fewer than five cards).
    std::vector<int32_t> ordinalCodes = {0};
    for (const auto &entry : codes)
        ordinalCodes.push_back(entry.second);
    for (int32_t code : flush)
        if (code)
            ordinalCodes.push_back(code);
    std::sort(ordinalCodes.begin() + 1, ordinalCodes.end());
    ordinalCodes.erase(std::unique(ordinalCodes.begin(), ordinalCodes.end()), ordinalCodes.end());
    if (ordinalCodes.size() != size_t(HandTables::kOrdinals)) {
        std::fprintf(stderr, "gen_handtables: %zu ordinals, the evaluator expects %d\n", ordinalCodes.size(),
                     HandTables::kOrdinals);
        return 1;
    }
    std::map<int32_t, int> ordinalOf;
    for (size_t i = 0; i < ordinalCodes.size(); ++i)
        ordinalOf[ordinalCodes[i]] = int(i);
    std::map<uint64_t, int> ordinals;
    for (const auto &entry : codes)
        ordinals[entry.first] = ordinalOf[entry.second];

    PerfectHash hash;
    std::vector<uint32_t> hashes;
    for (const auto &entry : ordinals)
        hashes.push_back(hashOf(entry.first));
    std::sort(hashes.begin(), hashes.end());
    if (ordinals.size() != 49205 || std::adjacent_find(hashes.begin(), hashes.end()) != hashes.end() ||
        !buildHash(ordinals, hash)) {
        std::fprintf(stderr, "gen_handtables: HandTables::kRankWeightSeed gives two rank multisets one hash "
                             "or no perfect hash; try another\n");
        return 1;
    }
    for (const auto &entry : ordinals) {
        const uint32_t h = hashOf(entry.first);
        const unsigned b = h >> (32 - kBucketBits);
        const unsigned slot = (h ^ hash.displace[b]) & ((1u << kHashTableBits) - 1);
        if (hash.table[slot] != entry.second) {
            std::fprintf(stderr, "gen_handtables: perfect hash check failed\n");
            return 1;
        }
    }
    std::vector<uint16_t> slotOrdinals;
    for (int32_t ordinal : hash.table)
        slotOrdinals.push_back(uint16_t(ordinal < 0 ? 0 : ordinal));
    std::vector<uint16_t> flushOrdinals;
    for (int32_t code : flush)
        flushOrdinals.push_back(uint16_t(code ? ordinalOf[code] : 0));
    std::vector<int> recipes; // written as numbers, not characters
    for (int32_t code : ordinalCodes) {
        const std::vector<uint8_t> slots = code ? recipe(code) : std::vector<uint8_t>(HandTables::kRecipeStride, 0);
        recipes.insert(recipes.end(), slots.begin(), slots.end());
    }
    std::vector<uint16_t> firstOfClass(10, 0);
    for (size_t i = ordinalCodes.size(); i-- > 1;)
        firstOfClass[size_t(ordinalCodes[i] / 100000000)] = uint16_t(i);

    std::vector<uint64_t> cardKeys, firstCardKeys, suitRankBits;
    for (int card = 0; card < 52; ++card) {
        cardKeys.push_back(HandEvaluator::cardKey(card));
        firstCardKeys.push_back(HandEvaluator::cardKey(card) + HandEvaluator::kSuitBias);
        suitRankBits.push_back(HandEvaluator::suitRankBit(card));
    }
    std::vector<int32_t> slotCodes;
    for (uint16_t ordinal : slotOrdinals)
        slotCodes.push_back(ordinalCodes[ordinal]);

    // In the order of the members of HandTables::Data.
    std::ofstream out(argv[1], std::ios::trunc);
    out << "// Generated by tools/gen_handtables.cpp; do not edit.\n"
        << "#include \"engine/handtables.h\"\n\n"
        << "const HandTables::Data HandTables::data = {\n";
    writeMember(out, "cardKeys", cardKeys);
    writeMember(out, "firstCardKeys", firstCardKeys);
    writeMember(out, "suitRankBits", suitRankBits);
    writeMember(out, "flushOrdinals", flushOrdinals);
    writeMember(out, "rankHashDisplace", hash.displace);
    writeMember(out, "rankHashOrdinals", slotOrdinals);
    writeMember(out, "rankHashCodes", slotCodes);
    writeMember(out, "ordinalCodes", ordinalCodes);
    writeMember(out, "ordinalRecipes", recipes, HandTables::kRecipeStride);
    writeMember(out, "firstOrdinalOfClass", firstOfClass);
    out << "};\n";
    out.close();
    return out ? 0 : 1;
}

// Writes the lookup tables of the fast hand evaluator (src/engine/handevaluator.cpp):
// the flush table (best flush or straight flush per 13-bit rank mask) and a perfect hash
// from the rank multiset of seven cards to the best hand code without a flush.
// Usage: gen_handtables <output.cpp>. Deterministic: the same bytes on every run.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <vector>

namespace {

const int kHashTableBits = 16;
const int kBucketBits = 13;
const uint64_t kRankKeyMask = (uint64_t(1) << 39) - 1;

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
                key += uint64_t(counts[r]) << (3 * r);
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

struct PerfectHash
{
    uint64_t multiplier = 0;
    std::vector<uint16_t> displace;
    std::vector<int32_t> table;
};

// Hash and displace: the top bits of key * multiplier choose a bucket, the next bits a slot,
// and each bucket gets the displacement (xor) that moves all its keys to free slots.
bool buildHash(const std::map<uint64_t, int> &codes, uint64_t multiplier, PerfectHash &result)
{
    const unsigned slots = 1u << kHashTableBits;
    std::vector<std::vector<uint64_t>> buckets(1u << kBucketBits);
    for (const auto &entry : codes)
        buckets[(entry.first * multiplier) >> (64 - kBucketBits)].push_back(entry.first);
    std::vector<unsigned> order(buckets.size());
    for (unsigned i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](unsigned a, unsigned b) { return buckets[a].size() > buckets[b].size(); });

    std::vector<bool> used(slots, false);
    result.multiplier = multiplier;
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
                const unsigned slot = (unsigned((key * multiplier) >> 32) ^ d) & (slots - 1);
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

template <typename T> void writeArray(std::ofstream &out, const char *decl, const std::vector<T> &values)
{
    out << decl << " = {";
    for (size_t i = 0; i < values.size(); ++i)
        out << (i % 8 == 0 ? "\n    " : " ") << values[i] << ",";
    out << "\n};\n\n";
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

    PerfectHash hash;
    uint64_t multiplier = 0x9E3779B97F4A7C15ull;
    while (!buildHash(codes, multiplier, hash))
        multiplier += 0x2545F4914F6CDD1Dull * 2; // stays odd; the sequence is fixed
    for (const auto &entry : codes) {
        const unsigned b = unsigned((entry.first * hash.multiplier) >> (64 - kBucketBits));
        const unsigned slot = (unsigned((entry.first * hash.multiplier) >> 32) ^ hash.displace[b]) &
                              ((1u << kHashTableBits) - 1);
        if (hash.table[slot] != entry.second) {
            std::fprintf(stderr, "gen_handtables: perfect hash check failed\n");
            return 1;
        }
    }

    std::vector<int32_t> flush(1u << 13, 0);
    for (unsigned mask = 0; mask < flush.size(); ++mask)
        if (__builtin_popcount(mask) >= 5)
            flush[mask] = flushCode(mask);

    std::ofstream out(argv[1], std::ios::trunc);
    out << "// Generated by tools/gen_handtables.cpp; do not edit.\n"
        << "#include \"engine/handtables.h\"\n\n"
        << "const uint64_t HandTables::rankHashMultiplier = " << hash.multiplier << "ull;\n\n";
    writeArray(out, "const int32_t HandTables::flushCodes[8192]", flush);
    writeArray(out, "const uint16_t HandTables::rankHashDisplace[8192]", hash.displace);
    writeArray(out, "const int32_t HandTables::rankHashCodes[65536]", hash.table);
    out.close();
    return out ? 0 : 1;
}

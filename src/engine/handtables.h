#pragma once

#include <cstdint>

// Lookup tables of the fast evaluator, generated at build time by tools/gen_handtables.cpp.
// Hands are looked up as ordinals: every distinct hand code has one, in the codes' order,
// so ordinals compare as codes do. A plain evaluation reads about 290 kB of them (the
// displacements and the codes by slot), one with positions about 360 kB (the displacements,
// ordinals by slot, codes and recipes by ordinal), a win share about 160 kB (the
// displacements, ordinals by slot and flush ordinals): each stays in the second-level cache.
struct HandTables
{
    static constexpr int kBucketBits = 13;
    static constexpr int kSlotBits = 16;
    // Ordinal 0 stands for no hand; 1 is the worst hand that seven cards can make (the best
    // five of seven never make every code), kOrdinals - 1 the royal flush.
    static constexpr int kOrdinals = 4825;
    // Rank weights: the rank key of cards is the sum of their weights, and its low 32 bits
    // are its hash. They come from a fixed seed that the generator checks: it stops with
    // the seed to write here unless every rank multiset of seven cards gets its own hash
    // and the hash can be made perfect.
    static constexpr uint64_t kRankWeightSeed = 3;
    static constexpr uint32_t rankWeight(int rank)
    {
        uint64_t z = (kRankWeightSeed * 16 + uint64_t(rank)) * 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return uint32_t((z ^ (z >> 31)) >> 32);
    }

    // Where the five cards of the best hand are, five slots per ordinal: each (rank + 1) * 4 + k
    // for the k-th highest position among the cards of that rank (see tools/gen_handtables.cpp).
    // No slot is below 4, so 0 to 3 can mark cards that no recipe takes. Each slot fills eight
    // bytes (slot i is ordinalRecipes[ord][i * kRecipeSlotWidth]), the width of half a vector
    // register, so that the evaluator compares the slots with the cards as it loads them,
    // without spreading each over its lanes first.
    static constexpr int kRecipeSlotWidth = 8;
    static constexpr int kRecipeStride = 5 * kRecipeSlotWidth;

    // All tables in one object: an evaluation reaches each of them from one base register,
    // where separate arrays would each want their address worked out again in the callers'
    // loops (an address relative to the instruction pointer cannot take an index).
    struct Data
    {
        // Per card (suit * 13 + rank), as HandEvaluator defines them: the card's key, the same
        // with the suit counters' bias for the first card, and its rank's bit in its suit's
        // 16-bit field.
        uint64_t cardKeys[52];
        uint64_t firstCardKeys[52];
        uint64_t suitRankBits[52];
        // Best flush or straight flush per 13-bit rank mask of one suit (0 below five cards).
        uint16_t flushOrdinals[8192];
        // Best hand without a flush per rank multiset, at the slot of its perfect hash.
        uint16_t rankHashDisplace[1 << kBucketBits];
        uint16_t rankHashOrdinals[1 << kSlotBits];
        // The same slots with the codes of their ordinals, for plain evaluation.
        int32_t rankHashCodes[1 << kSlotBits];
        int32_t ordinalCodes[kOrdinals];
        alignas(64) uint8_t ordinalRecipes[kOrdinals][kRecipeStride];
        // The lowest ordinal of each hand class.
        uint16_t firstOrdinalOfClass[10];
    };
    static const Data data;
};

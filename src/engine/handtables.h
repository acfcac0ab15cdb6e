#pragma once

#include <cstdint>

// Lookup tables of the fast evaluator, generated at build time by tools/gen_handtables.cpp
// (about 200 kB, so they stay in the second-level cache). Hands are looked up as ordinals:
// every distinct hand code has one, in the codes' order, so ordinals compare as codes do.
struct HandTables
{
    static constexpr int kBucketBits = 13;
    static constexpr int kSlotBits = 16;
    // Ordinal 0 stands for no hand; 1 is the worst hand that seven cards can make (the best
    // five of seven never make every code), kOrdinals - 1 the royal flush.
    static constexpr int kOrdinals = 4825;
    // The multiplier of the perfect hash over rank keys. The generator searches it in a fixed
    // sequence and stops with the value to write here if the two differ.
    static constexpr uint64_t kRankHashMultiplier = 0x9E3779B97F4A7C15ull;

    // Best flush or straight flush per 13-bit rank mask of one suit (0 below five cards).
    static const uint16_t flushOrdinals[8192];
    // Best hand without a flush per rank multiset, at the slot of its perfect hash.
    static const uint16_t rankHashDisplace[1 << kBucketBits];
    static const uint16_t rankHashOrdinals[1 << kSlotBits];
    static const int32_t ordinalCodes[kOrdinals];
    // Where the five cards of the best hand are, five per ordinal: each rank * 4 + k for the
    // k-th highest position among the cards of that rank (see tools/gen_handtables.cpp).
    static const uint8_t ordinalRecipes[kOrdinals * 5];
    // The lowest ordinal of each hand class.
    static const uint16_t firstOrdinalOfClass[10];
};

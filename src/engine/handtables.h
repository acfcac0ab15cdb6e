#pragma once

#include <cstdint>

// Lookup tables of the fast evaluator, generated at build time by tools/gen_handtables.cpp
// (about 300 kB, so they stay in the second-level cache).
struct HandTables
{
    static const int kBucketBits = 13;
    static const int kSlotBits = 16;

    // Key of a rank multiset: three bits per rank holding its count.
    static const uint64_t rankHashMultiplier;
    // Best flush or straight flush per 13-bit rank mask of one suit (0 below five cards).
    static const int32_t flushCodes[8192];
    static const uint16_t rankHashDisplace[1 << kBucketBits];
    // Best code without a flush per rank multiset, at the slot of its perfect hash.
    static const int32_t rankHashCodes[1 << kSlotBits];
};

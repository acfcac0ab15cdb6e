#include "core/tools.h"

#include "core/randomsource.h"

#include <cstdint>

void Tools::GetRand(int min, int max, unsigned count, int *out)
{
    RandomSource &source = RandomSource::current();
    const uint32_t range = static_cast<uint32_t>(max) - static_cast<uint32_t>(min);
    // Equal buckets of the 32-bit draw map to the values; draws past the last whole bucket
    // are rejected so that no value is favoured.
    uint32_t bucket = 0;
    if (range != 0 && range != 0xFFFFFFFFu) {
        bucket = 0xFFFFFFFFu / (range + 1);
        if (0xFFFFFFFFu % (range + 1) == range)
            ++bucket;
    }
    for (unsigned i = 0; i < count; ++i) {
        uint32_t offset;
        if (range == 0) {
            offset = 0;
        } else if (range == 0xFFFFFFFFu) {
            offset = source.draw();
        } else {
            uint32_t r;
            do {
                r = source.draw();
            } while (r / bucket > range);
            offset = r / bucket;
        }
        out[i] = static_cast<int>(static_cast<uint32_t>(min) + offset);
    }
}

void Tools::ShuffleArrayNonDeterministic(int *array, unsigned count)
{
    RandomSource::current().shuffle(array, count);
}

#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "support/testrandomsource.h"

// A random source that makes Tools::GetRand return the given values in order: each entry is
// (min, max, value) of one GetRand call. The words are the first of each value's bucket.
class ScriptedDraws : public ScriptedRandomSource
{
public:
    struct Draw
    {
        int min;
        int max;
        int value;
    };
    explicit ScriptedDraws(const std::vector<Draw> &draws) : ScriptedRandomSource(words(draws)) {}

    static uint32_t wordFor(int min, int max, int value)
    {
        const uint32_t range = uint32_t(max) - uint32_t(min);
        if (range == 0)
            return 0;
        uint32_t bucket = 0xFFFFFFFFu / (range + 1);
        if (0xFFFFFFFFu % (range + 1) == range)
            ++bucket;
        return (uint32_t(value) - uint32_t(min)) * bucket;
    }

private:
    static std::vector<uint32_t> words(const std::vector<Draw> &draws)
    {
        std::vector<uint32_t> out;
        for (const Draw &d : draws)
            out.push_back(wordFor(d.min, d.max, d.value));
        if (out.empty())
            out.push_back(0);
        return out;
    }
};

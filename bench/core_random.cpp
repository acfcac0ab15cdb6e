// The deck shuffle runs once per hand on every table of a server; it seeds a generator
// with 624 words of the system's random source each time.
#include "core/tools.h"

#include <benchmark/benchmark.h>
#include <numeric>

static void BM_ShuffleDeck(benchmark::State &state)
{
    int deck[52];
    std::iota(deck, deck + 52, 0);
    for (auto _ : state) {
        Tools::ShuffleArrayNonDeterministic(deck, 52);
        benchmark::DoNotOptimize(deck);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShuffleDeck)->ThreadRange(1, 4);

static void BM_GetRandSmallRange(benchmark::State &state)
{
    int values[8];
    for (auto _ : state) {
        Tools::GetRand(0, 99, 8, values);
        benchmark::DoNotOptimize(values);
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_GetRandSmallRange);

// Whole ten-seat games of computer players, headless and without history, with each engine
// set: hands per second on one core (the counter "hands").
#include <benchmark/benchmark.h>

#include "support/computergame.h"

namespace {

void playGames(benchmark::State &state, bool thirdSet)
{
    uint32_t seed = 1;
    long long hands = 0;
    for (auto _ : state) {
        ComputerGame table(seed++, 10, thirdSet, ComputerGame::fastGameData());
        hands += table.driver.playGame(5000, [&] { table.driver.clear(); });
    }
    state.counters["hands"] = benchmark::Counter(double(hands), benchmark::Counter::kIsRate);
    state.counters["hands_per_game"] = double(hands) / double(state.iterations());
}

void BM_FirstSetTenSeatGame(benchmark::State &state)
{
    playGames(state, false);
}
BENCHMARK(BM_FirstSetTenSeatGame)->Unit(benchmark::kMillisecond);

void BM_ThirdSetTenSeatGame(benchmark::State &state)
{
    playGames(state, true);
}
BENCHMARK(BM_ThirdSetTenSeatGame)->Unit(benchmark::kMillisecond);

} // namespace

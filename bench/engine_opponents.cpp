// Cost of one computer decision: the estimates of the first engine set (a table look-up
// before and on the flop, every deal counted on the turn) and the third set's flop and turn
// decisions (every deal counted, 1,070,190 and 45,540 opponent hands). Targets on one core:
// under 2 ms for a turn decision, under 20 ms for a third-set flop decision.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/tools.h"
#include "engine/local_engine/chancetables.h"
#include "engine/local_engine/situationcode.h"
#include "engine/local_engine/thirdengineset.h"
#include "engine/local_engine/winshare.h"

namespace {

// Hole cards then five board cards, different for every iteration.
std::vector<std::vector<int>> deals(int count)
{
    std::mt19937 rng(99);
    std::vector<std::vector<int>> out;
    for (int i = 0; i < count; ++i) {
        std::vector<int> deck(52);
        for (int c = 0; c < 52; ++c)
            deck[size_t(c)] = c;
        std::shuffle(deck.begin(), deck.end(), rng);
        deck.resize(7);
        out.push_back(deck);
    }
    return out;
}

void thirdSetDecision(benchmark::State &state, GameState round, int boardCount)
{
    const std::vector<std::vector<int>> all = deals(64);
    size_t next = 0;
    for (auto _ : state) {
        const std::vector<int> &deal = all[next++ % all.size()];
        ThirdEngineSet::Input in;
        in.round = round;
        in.winShare = WinShare::compute(deal.data(), deal.data() + 2, boardCount);
        in.cash = 1000;
        in.highestSet = 40;
        in.smallBlind = 10;
        benchmark::DoNotOptimize(ThirdEngineSet::decide(in));
    }
}

void BM_ThirdSetFlopDecision(benchmark::State &state)
{
    thirdSetDecision(state, gameStateFlop, 3);
}
BENCHMARK(BM_ThirdSetFlopDecision)->Unit(benchmark::kMillisecond);

void BM_ThirdSetTurnDecision(benchmark::State &state)
{
    thirdSetDecision(state, gameStateTurn, 4);
}
BENCHMARK(BM_ThirdSetTurnDecision)->Unit(benchmark::kMicrosecond);

void BM_ThirdSetRiverDecision(benchmark::State &state)
{
    thirdSetDecision(state, gameStateRiver, 5);
}
BENCHMARK(BM_ThirdSetRiverDecision)->Unit(benchmark::kMicrosecond);

// The first set's flop estimate: situation code and table row.
void BM_FirstSetFlopEstimate(benchmark::State &state)
{
    const std::vector<std::vector<int>> all = deals(1024);
    size_t next = 0;
    for (auto _ : state) {
        const std::vector<int> &deal = all[next++ % all.size()];
        benchmark::DoNotOptimize(ChanceTables::flopChance(SituationCode::flop(deal.data()), 6));
    }
}
BENCHMARK(BM_FirstSetFlopEstimate);

} // namespace

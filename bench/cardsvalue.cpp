// Speed of hand evaluation, the hot loop of chance display, computer opponents and server
// tables: evaluations per second over random seven-card hands, with and without best-hand
// positions, over hands in enumeration order (the way chance display and the computer
// players walk them, which keeps the lookup tables' traffic local), and one flop chance
// display (1081 completions).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/cardsvalue.h"

namespace {

std::vector<int> randomHands(size_t count)
{
    std::mt19937 rng(12345);
    std::vector<int> hands(count * 7);
    int deck[52];
    for (int i = 0; i < 52; ++i)
        deck[i] = i;
    for (size_t h = 0; h < count; ++h) {
        for (int i = 0; i < 7; ++i) {
            std::swap(deck[i], deck[i + rng() % (52 - i)]);
            hands[h * 7 + i] = deck[i];
        }
    }
    return hands;
}

// Seven-card hands in the order of nested loops over the cards, from the given start.
std::vector<int> enumeratedHands(size_t count, const int (&start)[7])
{
    std::vector<int> hands;
    hands.reserve(count * 7);
    int c[7];
    std::copy(start, start + 7, c);
    while (hands.size() < count * 7) {
        hands.insert(hands.end(), c, c + 7);
        int i = 6;
        while (i >= 0 && c[i] == 45 + i)
            --i;
        if (i < 0)
            break;
        ++c[i];
        for (int j = i + 1; j < 7; ++j)
            c[j] = c[j - 1] + 1;
    }
    return hands;
}

const size_t kHands = 1 << 16;
// Made before the benchmarks start, so that an instruction count of one (callgrind with
// --toggle-collect) holds only its loop.
const std::vector<int> kSampleHands = randomHands(kHands);
// Starts with cards of every suit, so that the walk is not one of flushes of diamonds.
const std::vector<int> kEnumeratedHands = enumeratedHands(kHands, {3, 11, 17, 24, 30, 38, 44});

void BM_CardsValue(benchmark::State &state)
{
    const std::vector<int> &hands = kSampleHands;
    for (auto _ : state) {
        int sum = 0;
        for (size_t h = 0; h < kHands; ++h)
            sum += CardsValue::cardsValue(&hands[h * 7], nullptr);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kHands);
}
BENCHMARK(BM_CardsValue);

void BM_CardsValueWithPositions(benchmark::State &state)
{
    const std::vector<int> &hands = kSampleHands;
    int positions[5];
    for (auto _ : state) {
        int sum = 0;
        for (size_t h = 0; h < kHands; ++h) {
            sum += CardsValue::cardsValue(&hands[h * 7], positions);
            // All five, so that an inlined evaluation cannot leave any of them out.
            for (int p : positions)
                sum += p;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kHands);
}
BENCHMARK(BM_CardsValueWithPositions);

void BM_CardsValueEnumerated(benchmark::State &state)
{
    const std::vector<int> &hands = kEnumeratedHands;
    const size_t count = hands.size() / 7;
    for (auto _ : state) {
        int sum = 0;
        for (size_t h = 0; h < count; ++h)
            sum += CardsValue::cardsValue(&hands[h * 7], nullptr);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}
BENCHMARK(BM_CardsValueEnumerated);

void BM_CalcCardsChanceFlop(benchmark::State &state)
{
    const int hole[2] = {12, 11};              // ace and king of diamonds
    const int board[5] = {10, 5, 26, -1, -1};  // queen and seven of diamonds, two of spades
    for (auto _ : state)
        benchmark::DoNotOptimize(CardsValue::calcCardsChance(gameStateFlop, hole, board));
}
BENCHMARK(BM_CalcCardsChanceFlop)->Unit(benchmark::kMicrosecond);

} // namespace

/*
 * Walks through all seven-card combinations in ascending card order, so that each hand comes up
 * once. The two workers draw the lowest card from a shared counter and keep their own class
 * counts, which are added up after the join. The fast evaluator is compared with the reference,
 * while the class totals test the reference itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "engine/cardsvalue.h"
#include "support/referencecardsvalue.h"

// Every one of the 133,784,560 seven-card hands: the fast codes equal the step-by-step
// definition's, with and without best-hand positions, and the counts per class are the
// known totals. Two threads keep the run within a few minutes on two cores.
TEST(CardsValueExhaustive, EverySevenCardHandMatchesTheReference)
{
    using Counts = std::array<long long, 10>;
    // Work is handed out by lowest card rather than split in halves, because the shares are very
    // uneven: card 0 leads 18,009,460 hands, card 45 just one.
    std::atomic<int> nextFirst{0};
    std::atomic<long long> mismatches{0};
    std::vector<Counts> perThread(2, Counts{});

    auto worker = [&](int t) {
        Counts &counts = perThread[t];
        long long bad = 0;
        int c[7];
        // Six higher cards must follow, so 45 is the last possible lowest card.
        for (int a; (a = nextFirst.fetch_add(1)) < 46;) {
            c[0] = a;
            for (c[1] = a + 1; c[1] < 47; ++c[1])
                for (c[2] = c[1] + 1; c[2] < 48; ++c[2])
                    for (c[3] = c[2] + 1; c[3] < 49; ++c[3])
                        for (c[4] = c[3] + 1; c[4] < 50; ++c[4])
                            for (c[5] = c[4] + 1; c[5] < 51; ++c[5])
                                for (c[6] = c[5] + 1; c[6] < 52; ++c[6]) {
                                    int ref[5], fast[5];
                                    const int expected = referenceCardsValue(c, ref);
                                    if (CardsValue::cardsValue(c, fast) != expected ||
                                        CardsValue::cardsValue(c, nullptr) != expected ||
                                        !std::equal(fast, fast + 5, ref))
                                        ++bad;
                                    ++counts[expected / 100000000];
                                }
        }
        mismatches += bad;
    };
    std::thread second(worker, 1);
    worker(0);
    // The counts are plain numbers without a lock; they may be read only once the second worker
    // has ended.
    second.join();

    Counts total{};
    for (const Counts &counts : perThread)
        for (int k = 0; k < 10; ++k)
            total[k] += counts[k];
    EXPECT_EQ(mismatches.load(), 0);
    // In class order, from high card to royal flush. The last is 4 suits times the 1081 choices of
    // the two other cards, 4324.
    const Counts known = {23294460, 58627800, 31433400, 6461620, 6180020, 4047644, 3473184, 224848, 37260, 4324};
    EXPECT_EQ(total, known);
}

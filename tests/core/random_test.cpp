/*
 * Checks the random number code against independent models: the twister against std::mt19937, and
 * the shuffle against a reference written out here. Tests that need known draws install a source
 * through a ScopedRandomSource, and Tools then takes its words from it; tests without that guard
 * draw from the system and check bounds and frequencies instead. The words from seedWords go both
 * to the scripted source and to the reference generator, which is what makes the two results
 * comparable.
 */
#include "core/mt19937.h"
#include "core/randomsource.h"
#include "core/tools.h"

#include "support/testrandomsource.h"

#include <algorithm>
#include <climits>
#include <gtest/gtest.h>
#include <map>
#include <numeric>
#include <random>
#include <sstream>
#include <thread>

namespace {

// Expands a small number into a full raw state; the same start gives the same words, so both sides
// of a comparison can begin alike.
std::vector<uint32_t> seedWords(uint32_t start)
{
    std::vector<uint32_t> words(Mt19937::StateSize);
    std::mt19937 gen(start);
    for (auto &w : words)
        w = static_cast<uint32_t>(gen());
    return words;
}

// The reference generator: the standard library's, given the same raw state.
std::mt19937 referenceWithState(const std::vector<uint32_t> &words)
{
    // Streaming the words in sets the state directly, where a seed given to the constructor would
    // be expanded into other words first.
    std::stringstream text;
    for (uint32_t w : words)
        text << w << ' ';
    std::mt19937 reference;
    text >> reference;
    return reference;
}

TEST(Mt19937, RawStateMatchesTheStandardGenerator)
{
    const std::vector<uint32_t> words = seedWords(42);
    uint32_t state[Mt19937::StateSize];
    std::copy(words.begin(), words.end(), state);
    Mt19937 ours(state);
    std::mt19937 reference = referenceWithState(words);
    // 2000 outputs go through the 624-word state more than three times, so refilling it is
    // compared as well as the first block.
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(ours(), reference()) << i;
}

TEST(Tools, GetRandMapsDrawsToBucketsAndRejectsTheRemainder)
{
    struct Case {
        int min, max;
        std::vector<uint32_t> words;
        std::vector<int> expected;
        // Words taken from the source, rejected ones included: in the 0..2 case two results cost
        // three draws.
        size_t draws;
    };
    // A word divided by the bucket size gives the offset from min. For 0..2, 0xAAAAAAAA /
    // 0x55555555 is 2 and 0x55555554 / 0x55555555 is 0. For -10..-5 the bucket is 2^32 / 6 =
    // 0x2AAAAAAA, so 0xFFFFFFFB is the last word accepted and gives offset 5, which is -5.
    const Case cases[] = {
        // bucket 0x80000000: every draw is used
        {0, 1, {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}, {0, 1, 1}, 3},
        // bucket 0x55555555: 0xFFFFFFFF falls past the last bucket and is drawn again
        {0, 2, {0xFFFFFFFFu, 0xAAAAAAAAu, 0x55555554u}, {2, 0}, 3},
        // negative bounds wrap back into range
        {-10, -5, {0u, 0xFFFFFFFBu}, {-10, -5}, 2},
        // the full range: one draw per value, added to min
        {INT_MIN, INT_MAX, {0u, 0xFFFFFFFFu, 0x80000000u}, {INT_MIN, INT_MAX, 0}, 3},
        // one value: nothing is drawn
        {5, 5, {123u}, {5, 5, 5, 5}, 0},
    };
    for (const Case &c : cases) {
        ScriptedRandomSource source(c.words);
        // Declared after the source, so it is destroyed first and the source outlives its
        // installation.
        ScopedRandomSource installed(source);
        // No case expects 777, so an element that GetRand leaves unwritten shows up.
        std::vector<int> out(c.expected.size(), 777);
        Tools::GetRand(c.min, c.max, static_cast<unsigned>(out.size()), out.data());
        EXPECT_EQ(out, c.expected) << c.min << ".." << c.max;
        EXPECT_EQ(source.draws(), c.draws) << c.min << ".." << c.max;
    }
}

TEST(Tools, GetRandFromTheSystemStaysInBoundsAndCoversThem)
{
    std::vector<int> out(100000);
    Tools::GetRand(0, 9, static_cast<unsigned>(out.size()), out.data());
    std::map<int, int> counts;
    for (int v : out)
        ++counts[v];
    // The map holds only values that occurred, so ten entries within the bounds below mean that
    // each of 0 to 9 came up.
    ASSERT_EQ(counts.size(), 10u);
    for (const auto &[value, n] : counts) {
        EXPECT_GE(value, 0);
        EXPECT_LE(value, 9);
        EXPECT_NEAR(n, 10000, 800) << value; // more than 8 standard deviations
    }

    Tools::GetRand(1, 99999, 1000, out.data());
    // Only the first 1000 elements are new; the rest still hold values from the 0..9 draw, where a
    // 0 would fail this range.
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 1000, [](int v) { return v >= 1 && v <= 99999; }));
    Tools::GetRand(-3, -1, 1000, out.data());
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 1000, [](int v) { return v >= -3 && v <= -1; }));

    // A count of 0 must write nothing, even through a valid pointer.
    int untouched = 42;
    Tools::GetRand(0, 100, 0, &untouched);
    EXPECT_EQ(untouched, 42);
}

// The deck shuffle as it must come out: the standard generator on the same raw state, the
// lowest bits of each output, redrawn while too large.
std::vector<int> referenceShuffle(const std::vector<uint32_t> &words, std::vector<int> deck)
{
    std::mt19937 gen = referenceWithState(words);
    // Writing i + 1 < size, not i < size - 1, keeps an empty deck from wrapping the unsigned size;
    // the last card has no choice left.
    for (size_t i = 0; i + 1 < deck.size(); ++i) {
        const uint32_t d = static_cast<uint32_t>(deck.size() - 1 - i);
        // The mask is the smallest run of one bits that covers d. For 52 cards the first d is 51
        // and the mask grows 1, 3, 7, 15, 31, 63, so results 52 to 63 are redrawn and j is even
        // over 0 to 51.
        uint32_t mask = 1;
        while (mask < d)
            mask = mask << 1 | 1;
        uint32_t j;
        do {
            j = static_cast<uint32_t>(gen()) & mask;
        } while (j > d);
        std::swap(deck[i], deck[i + j]);
    }
    return deck;
}

TEST(Tools, ShuffleSeedsTheTwisterWithRawDraws)
{
    for (uint32_t seed : {1u, 7u, 2024u}) {
        const std::vector<uint32_t> words = seedWords(seed);
        std::vector<int> deck(52);
        std::iota(deck.begin(), deck.end(), 0);
        const std::vector<int> expected = referenceShuffle(words, deck);

        ScriptedRandomSource source(words);
        ScopedRandomSource installed(source);
        Tools::ShuffleArrayNonDeterministic(deck.data(), 52);
        EXPECT_EQ(deck, expected) << seed;
        // One draw per state word: the swaps take their numbers from the twister, not from the
        // source.
        EXPECT_EQ(source.draws(), 624u);
    }
}

TEST(Tools, ShortArraysStillDrawTheWholeSeed)
{
    ScriptedRandomSource source(seedWords(3));
    ScopedRandomSource installed(source);
    int one = 9;
    Tools::ShuffleArrayNonDeterministic(&one, 1);
    Tools::ShuffleArrayNonDeterministic(nullptr, 0);
    EXPECT_EQ(one, 9);
    EXPECT_EQ(source.draws(), 2 * 624u);

    // Two elements swap exactly when the generator's first output is odd.
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        const std::vector<uint32_t> words = seedWords(seed);
        ScriptedRandomSource pairSource(words);
        ScopedRandomSource pairInstalled(pairSource);
        int pair[2] = {0, 1};
        Tools::ShuffleArrayNonDeterministic(pair, 2);
        // With two elements d and the mask are both 1, so the lowest bit alone is j and nothing is
        // redrawn.
        const bool odd = referenceWithState(words)() & 1u;
        EXPECT_EQ(pair[0], odd ? 1 : 0) << seed;
    }
}

TEST(Tools, ShuffleFromTheSystemGivesEveryOrderAlike)
{
    std::map<std::vector<int>, int> orders;
    for (int i = 0; i < 12000; ++i) {
        // Each round starts from the same order, so the 12000 rounds should spread over the six
        // orders at about 2000 each.
        std::vector<int> a{0, 1, 2};
        Tools::ShuffleArrayNonDeterministic(a.data(), 3);
        ++orders[a];
    }
    ASSERT_EQ(orders.size(), 6u);
    for (const auto &[order, n] : orders)
        EXPECT_NEAR(n, 2000, 330) << order[0] << order[1] << order[2]; // ~8 standard deviations
}

TEST(RandomSource, InstalledSourceServesEveryThreadUntilRemoved)
{
    {
        FixedDeckRandomSource source({51, 0, 13});
        ScopedRandomSource installed(source);
        std::vector<int> deck(52);
        // The shuffle runs on a thread other than the installing one, so a source kept per thread
        // would fail here. The join comes before deck is read.
        std::thread([&deck] {
            std::iota(deck.begin(), deck.end(), 0);
            Tools::ShuffleArrayNonDeterministic(deck.data(), 52);
        }).join();
        // The fourth card is 1, the lowest one not named in the source; plain swaps for the three
        // named cards would leave 3 there.
        EXPECT_EQ((std::vector<int>(deck.begin(), deck.begin() + 4)), (std::vector<int>{51, 0, 13, 1}));
    }
    // Back on the system source: a shuffle of 52 keeps the order with no real chance.
    std::vector<int> deck(52);
    std::iota(deck.begin(), deck.end(), 0);
    std::vector<int> sorted = deck;
    Tools::ShuffleArrayNonDeterministic(deck.data(), 52);
    EXPECT_NE(deck, sorted);
    EXPECT_TRUE(std::is_permutation(deck.begin(), deck.end(), sorted.begin()));
}

TEST(RandomSource, SeededSourcesRepeatThemselves)
{
    auto run = [](uint32_t seed) {
        SeededRandomSource source(seed);
        ScopedRandomSource installed(source);
        std::vector<int> deck(52);
        std::iota(deck.begin(), deck.end(), 0);
        Tools::ShuffleArrayNonDeterministic(deck.data(), 52);
        // Numbers drawn after the shuffle show that the source also repeats beyond the words used
        // for seeding.
        int r[5];
        Tools::GetRand(0, 100, 5, r);
        deck.insert(deck.end(), r, r + 5);
        return deck;
    };
    EXPECT_EQ(run(5), run(5));
    EXPECT_NE(run(5), run(6));

    // The bulk draw a shuffle seeds from gives the same words as single draws.
    SeededRandomSource single(7), bulk(7);
    std::vector<uint32_t> one(700), many(700);
    for (auto &word : one)
        word = single.draw();
    // Uneven pieces of 3 and 697 words check that a bulk draw goes on where the previous one
    // stopped.
    bulk.draw(many.data(), 3);
    bulk.draw(many.data() + 3, many.size() - 3);
    EXPECT_EQ(one, many);
}

} // namespace

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "engine/local_engine/winshare.h"
#include "support/computergame.h"

// Fixed-seed replays whose every step is folded into a digest. The expected digests were
// recorded from the straightforward implementation of the estimates and the engine sets; a
// change that makes any computer player decide differently, in any hand, changes them. Work
// that only makes the players faster must leave them as they are; a deliberate change of play
// (or of the driver's call texts) is recorded anew from the value that the failure prints.

namespace {

struct Digest
{
    uint64_t value = 14695981039346656037ull; // FNV-1a, 64 bits

    void add(const void *data, size_t size)
    {
        const auto *bytes = static_cast<const unsigned char *>(data);
        for (size_t i = 0; i < size; ++i) {
            value ^= bytes[i];
            value *= 1099511628211ull;
        }
    }
    void add(const std::string &text) { add(text.data(), text.size() + 1); }
};

// Every front-end call of every hand (actions with their amounts, cards, winners, pots) and
// every seat's cash after each hand, over whole ten-seat games.
uint64_t gamesDigest(bool thirdSet, uint32_t firstSeed, int games)
{
    Digest digest;
    for (int g = 0; g < games; ++g) {
        ComputerGame table(firstSeed + uint32_t(g), 10, thirdSet, ComputerGame::fastGameData());
        table.driver.clear();
        const int hands = table.driver.playGame(2000, [&] {
            for (const std::string &call : table.driver.calls)
                digest.add(call);
            for (const auto &seat : *table.game->getSeatsList())
                digest.add("cash " + std::to_string(seat->getMyCash()));
            table.driver.clear();
        });
        digest.add("hands " + std::to_string(hands));
    }
    return digest.value;
}

} // namespace

TEST(ComputerOpponentReplay, FixedSeedGamesPlayTheSameMoves)
{
    EXPECT_EQ(gamesDigest(true, 300, 40), 0xde2edf163480cdabull) << "third set";
    EXPECT_EQ(gamesDigest(false, 300, 40), 0x48b6075a6aea53deull) << "first set";
}

// The exact share, bit for bit, for random situations on every street.
TEST(ComputerOpponentReplay, WinSharesStayBitForBit)
{
    std::mt19937 rng(2024);
    Digest digest;
    int deck[52];
    for (int i = 0; i < 52; ++i)
        deck[i] = i;
    for (int trial = 0; trial < 900; ++trial) {
        std::shuffle(deck, deck + 52, rng);
        const int boardCount = 3 + trial % 3;
        const double share = WinShare::compute(deck, deck + 2, boardCount);
        digest.add(&share, sizeof share);
    }
    EXPECT_EQ(digest.value, 0xc65314421537d501ull);
}

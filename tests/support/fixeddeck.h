#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/randomsource.h"

// A random source for engine tests: every shuffle lays out the next deck given (the last one
// again when they run out) and every draw returns the next of a fixed cycle of words, so
// hands and the computer players' random choices repeat exactly. Install it with
// ScopedRandomSource.
class FixedDeck : public RandomSource
{
public:
    FixedDeck() = default;
    explicit FixedDeck(std::vector<int> deck) { decks.push_back(std::move(deck)); }

    // A full deck for one hand: the five board cards, then the hole cards of the active
    // players in seat order (two each, as the hand deals them), then the unused cards in
    // ascending order. Cards are written as "Ad Kd 2c" (see cardnotation.h).
    static std::vector<int> make(const std::string &board, const std::vector<std::string> &holeCards);

    uint32_t draw() override;
    void shuffle(int *array, unsigned count) override;

    std::vector<std::vector<int>> decks;
    std::vector<uint32_t> words = {0x12345678u};

private:
    size_t nextDeck = 0;
    size_t nextWord = 0;
};

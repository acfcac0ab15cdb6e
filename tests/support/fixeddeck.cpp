/*
 * Builds complete decks from written cards and replays decks and random words in a set order,
 * falling back to the base class's shuffle when no deck was given.
 */
#include "support/fixeddeck.h"

#include <algorithm>
#include <stdexcept>

#include "support/cardnotation.h"

std::vector<int> FixedDeck::make(const std::string &board, const std::vector<std::string> &holeCards)
{
    std::vector<int> deck = parseCards(board);
    if (deck.size() != 5)
        throw std::invalid_argument("a board needs five cards");
    for (const std::string &hole : holeCards) {
        const std::vector<int> cards = parseCards(hole);
        if (cards.size() != 2)
            throw std::invalid_argument("hole cards come in twos");
        deck.insert(deck.end(), cards.begin(), cards.end());
    }
    for (int card = 0; card < 52; ++card)
        if (std::find(deck.begin(), deck.end(), card) == deck.end())
            deck.push_back(card);
    // The loop above adds each absent card once, so a repeated card shows up as excess: one
    // duplicate gives 53.
    if (deck.size() != 52)
        throw std::invalid_argument("a card was given twice");
    return deck;
}

uint32_t FixedDeck::draw()
{
    // Wraps around at the end of the list, so words must not be empty.
    const uint32_t word = words[nextWord % words.size()];
    ++nextWord;
    return word;
}

void FixedDeck::shuffle(int *array, unsigned count)
{
    if (decks.empty()) {
        RandomSource::shuffle(array, count);
        return;
    }
    // The index stops at the last deck, which then repeats.
    const std::vector<int> &deck = decks[std::min(nextDeck, decks.size() - 1)];
    ++nextDeck;
    std::copy(deck.begin(), deck.begin() + std::min<size_t>(count, deck.size()), array);
}

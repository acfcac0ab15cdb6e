/*
 * Turns whitespace-separated two-character cards into integers, throwing std::invalid_argument at
 * the first malformed token; blank text gives an empty vector.
 */
#include "support/cardnotation.h"

#include <sstream>
#include <stdexcept>

std::vector<int> parseCards(const std::string &text)
{
    static const std::string ranks = "23456789TJQKA";
    static const std::string suits = "dhsc";
    std::vector<int> cards;
    std::istringstream in(text);
    std::string card;
    while (in >> card) {
        const size_t rank = card.size() == 2 ? ranks.find(card[0]) : std::string::npos;
        const size_t suit = card.size() == 2 ? suits.find(card[1]) : std::string::npos;
        if (rank == std::string::npos || suit == std::string::npos)
            throw std::invalid_argument("bad card: " + card);
        // The position in each string is the value: Qs is 2 * 13 + 10 = 36.
        cards.push_back(int(suit) * 13 + int(rank));
    }
    return cards;
}

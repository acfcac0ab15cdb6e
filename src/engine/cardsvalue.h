#pragma once

#include <string>
#include <vector>

#include "engine/gamedata.h"
#include "engine/handevaluator.h"
#include "engine/playerinterface.h"

// Turns cards into numbers and hand codes into names. A card is suit * 13 + rank (suits
// diamonds, hearts, spades, clubs; ranks two to ace as 0 to 12); a hand code is the hand
// class * 100000000 plus rank digits, and a higher code is a better hand.
class CardsValue
{
public:
    // cards: two hole cards then the five board cards. bestHandPos, when not null, receives
    // the indices of the five cards that make the hand.
    static int cardsValue(const int *cards, int *bestHandPos);
    // 1 (weakest) to 10 (strongest), for two hole cards in either order.
    static int holeCardsClass(int card1, int card2);
    // The key of the pre-flop tables: 0 (two twos) to 12120 (two aces).
    static int holeCardsToIntCode(const int *cards);
    // Per hand class: the rounded percentage of the board's completions that end in it,
    // then 1 where the class can occur.
    static std::vector<std::vector<int>> calcCardsChance(GameState round, const int *playerCards,
                                                         const int *boardCards);

    // The pieces of a hand code's English name, the class heading first.
    static std::vector<std::string> translateCardsValueCode(int cardsValueInt);
    // The name, with the own cards named wherever a still-tied unfolded player differs.
    static std::string determineHandName(int cardsValueInt, PlayerList players);
};

inline int CardsValue::cardsValue(const int *cards, int *bestHandPos)
{
    return bestHandPos ? HandEvaluator::evaluate(cards, bestHandPos) : HandEvaluator::evaluate(cards);
}

#pragma once

#include <cstdint>

// The fast evaluator behind CardsValue::cardsValue: the hand code of the best five of seven
// cards, and on request the positions of those five cards. Cards are suit * 13 + rank and
// must be seven distinct integers from 0 to 51.
class HandEvaluator
{
public:
    static int evaluate(const int *cards);
    // positions receives five indices 0..6 into cards, in the order that the hand's class
    // defines (see the comments in the source).
    static int evaluate(const int *cards, int *positions);

    // The incremental form for enumerations that share cards between many hands: a hand is
    // the sum of cardKey() and the bitwise or of cardBit() over its seven cards, so a fixed
    // part is summed once. evaluateSummed gives the same code as evaluate.
    static constexpr uint64_t cardKey(int card)
    {
        return (uint64_t(1) << (3 * (card % 13))) | (uint64_t(1) << (48 + 4 * (card / 13)));
    }
    static constexpr uint64_t cardBit(int card) { return uint64_t(1) << (16 * (card / 13) + card % 13); }
    static int evaluateSummed(uint64_t keySum, uint64_t bits);

    // The pieces of a hand for counts by ranks: the best code without a flush of seven cards
    // given as the sum of rankKey() over their ranks, and the best flush or straight flush of
    // a 13-bit rank mask of one suit (0 below five cards). A hand's code is the flush code
    // when it has one, else the rank code.
    static constexpr uint64_t rankKey(int rank) { return uint64_t(1) << (3 * rank); }
    static int rankCode(uint64_t rankKeySum);
    static int flushCode(unsigned rankMask);
};

#pragma once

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
};

#pragma once

// A plain, slow evaluation of seven cards that follows the hand-code definition step by
// step (two orderings and the search through the 21 five-card combinations). Tests compare
// the fast evaluator with it; it is never used by the program.
int referenceCardsValue(const int *cards, int *positions);

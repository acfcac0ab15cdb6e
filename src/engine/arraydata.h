#pragma once

#include <vector>

// The pre-flop chance table: per hole-card code, the rounded percentage of all five-card
// boards on which the hand ends in each class, and whether the class can occur at all.
// The rows are generated at build time by tools/gen_preflop.cpp.
class ArrayData
{
public:
    // Two vectors of ten ints: the percentages, then the possible flags. An unknown code
    // writes an error line and gives zeros.
    static std::vector<std::vector<int>> getHandChancePreflop(int holeCardsCode);
    // Writes the percentage of class k to targets[k][0] and its flag to targets[k][1];
    // an unknown code writes the error line and leaves the targets alone.
    static void getHandChancePreflop(int holeCardsCode, int **targets);

private:
    static const int *findRow(int holeCardsCode, int line);
    static const int preflopTable[169][21];
};

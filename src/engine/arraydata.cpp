/*
 * Serves the pre-flop odds from a fixed table: a linear scan finds the row whose first column is
 * the hole-card code, and both overloads unpack that row, one into vectors and one into the
 * caller's arrays.
 */
#include "engine/arraydata.h"

#include <string>

#include "engine/sourcelog.h"

const int *ArrayData::findRow(int holeCardsCode, int line)
{
    for (const auto &row : preflopTable)
        if (row[0] == holeCardsCode)
            return row;
    logErrorAt(__FILE__, line, "ERROR getHandChancePreflop - " + std::to_string(holeCardsCode));
    return nullptr;
}

std::vector<std::vector<int>> ArrayData::getHandChancePreflop(int holeCardsCode)
{
    std::vector<std::vector<int>> result(2, std::vector<int>(10, 0));
    if (const int *row = findRow(holeCardsCode, __LINE__)) {
        // Class k sits in columns 1 + 2k and 2 + 2k, so k = 9 reads columns 19 and 20, the last of
        // the 21.
        for (int k = 0; k < 10; ++k) {
            result[0][k] = row[1 + 2 * k];
            result[1][k] = row[2 + 2 * k];
        }
    }
    return result;
}

void ArrayData::getHandChancePreflop(int holeCardsCode, int **targets)
{
    if (const int *row = findRow(holeCardsCode, __LINE__)) {
        for (int k = 0; k < 10; ++k) {
            targets[k][0] = row[1 + 2 * k];
            targets[k][1] = row[2 + 2 * k];
        }
    }
}

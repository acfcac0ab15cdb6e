#pragma once

#include <map>
#include <vector>

// A plain reference for paying out a finished hand, written apart from the engine's board so
// that a table's results can be checked against it. Pots are cut at every contribution level:
// the chips between two levels go to the best hand among the unfolded players who reached the
// upper level. Levels whose best players all have more in are paid together with the next
// one (so a split pays its odd chips once, on the whole amount), and chips that no unfolded
// player matched go back to whoever put them in. Odd chips go one each to the winners that
// follow the dealer in seat order.
struct PotSeat
{
    unsigned id = 0;
    int contribution = 0; // chips put into this hand
    bool folded = false;
    int value = 0; // hand value; compared only among unfolded players
};

// seats in seat order; throws std::logic_error when the dealer is not seated.
std::map<unsigned, int> ReferencePayout(const std::vector<PotSeat> &seats, unsigned dealerId);

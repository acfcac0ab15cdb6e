#pragma once

#include <vector>

#include "support/headlessdriver.h"

// Picks a move for a player the way a remote player's request reaches the table: the first
// wish that the seat's checkMyAction allows, else a check, a call, all in or a fold, in that
// order.
class LegalMove
{
public:
    static bool choose(Game &game, PlayerInterface &player, std::vector<HeadlessDriver::Decision> wishes,
                       HeadlessDriver::Decision &decision);
};

#pragma once

#include <list>

#include "engine/playerinterface.h"

// Who must show the hole cards at a showdown, as ascending unique ids. With the all-in
// condition every active player who has not folded shows. Otherwise the last aggressor
// (or, without one, the first player who has not folded) shows first, and each later player
// in seat order shows only when the hand could still take chips: it beats every hand shown
// so far, ties one that nobody above covers, or put in more than a better shown hand did.
// Both ends of a network game run this, so that the table reveals exactly the cards the
// server sends.
std::list<unsigned> playersWhoMustShow(const PlayerList &activePlayers, bool allInCondition,
                                       unsigned lastActionPlayerId);

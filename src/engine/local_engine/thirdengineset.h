#pragma once

#include "engine/gamedata.h"
#include "engine/playerinterface.h"

// The computer player's alternative decision: a strength level from the hole cards' class
// before the flop and from the exact win share after it, random draws and the player's
// trait; fold tests against the amount to call, then bet, raise or call by the level. It
// moves the chips itself and touches nothing of the round but the highest set. Its raises
// keep the table's rules: a short one is lifted to the minimum raise (or all-in), and after a
// short all-in (the full-bet rule) it calls instead.
class ThirdEngineSet
{
public:
    struct Input
    {
        GameState round = gameStatePreflop;
        int holeClass = 1;     // before the flop: CardsValue::holeCardsClass of the hole cards
        double winShare = 0.0; // after it: WinShare::compute, 0 to 1
        int dude = 3;
        int cash = 0;
        int set = 0;
        int highestSet = 0;
        int smallBlind = 1;
        int minimumRaise = 0;
        bool fullBetRule = false;
    };
    struct Decision
    {
        PlayerAction action = playerActionNone;
        int moved = 0;      // chips moved from cash to set (none for fold and check)
        int highestSet = 0; // the round's highest set afterwards
    };

    // Draws r10 and r100 (before the flop) or r5 and r100 (after it), then m, through
    // Tools::GetRand.
    static Decision decide(const Input &in);
};

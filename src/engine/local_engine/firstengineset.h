#pragma once

#include "engine/gamedata.h"
#include "engine/playerinterface.h"

// The computer player's usual decision: three levels from its personality, the number of
// players, its stack against the bet and a lone human opponent's aggressiveness; its chance
// of winning against those levels picks fold, check, call, bet or raise; a random draw
// sometimes plays a strong hand softly, and a bluff starts before the flop by chance.
// It sees only numbers, never cards; the seat gathers them and carries out the result.
class FirstEngineSet
{
public:
    struct Input
    {
        GameState round = gameStatePreflop;
        double odds = -1.0;   // chance of winning in percent, -1 when unknown
        int cash = 0;
        int set = 0;
        int button = buttonNone;
        int roundStartCash = 0;
        int dude4 = 0;
        int bluff = 0;        // the hand's bluff number, 1..100
        bool bluffing = false;
        int players = 2;      // the hand's active players, folded ones included
        int humans = 0;
        int loneHumanAggression = -1; // with one human who has not folded: his uncontested wins, 0..7
        int smallBlind = 1;
        int highestSet = 0;
        int betLevel = 0;     // kept before the flop
    };
    struct Decision
    {
        PlayerAction action = playerActionNone;
        int bet = 0;
        int raise = 0;
        int callLevel = 0;
        int betLevel = 0;
        int raiseLevel = 0;
        bool bluffing = false;
    };

    // Draws its random values through Tools::GetRand: r (not on the river), r2 (a dealer's
    // check) and g (a bluff after the flop), in this order.
    static Decision decide(const Input &in);
};

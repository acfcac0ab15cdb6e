/*
 * Picks a computer player's action and amount for one turn by comparing the hand's odds with call,
 * bet and raise levels. The levels are computed first, since every later step reads them. Control
 * then splits on whether there is a bet to face, and a random draw sometimes turns a strong hand's
 * raise or bet into a call or check. A bluff step comes last and may overwrite the result. All
 * steps share one context that refers to the input and writes straight into the decision.
 */
#include "engine/local_engine/firstengineset.h"

#include <algorithm>

#include "core/tools.h"

namespace {

int draw(int min, int max)
{
    int value = 0;
    Tools::GetRand(min, max, 1, &value);
    return value;
}

// Holds references, so it must not outlive the input and decision it was built from. The small
// blind must be positive because the stack is divided by BB. That division truncates: with BB 20,
// a stack of 139 gives 6 and is short, 140 gives 7 and is not.
struct Context
{
    const FirstEngineSet::Input &in;
    FirstEngineSet::Decision &out;
    GameState round;
    double O;
    int SB, BB, HS, cash;
    bool shortStack;

    Context(const FirstEngineSet::Input &input, FirstEngineSet::Decision &decision)
        : in(input), out(decision), round(input.round), O(input.odds), SB(input.smallBlind),
          BB(2 * input.smallBlind), HS(input.highestSet), cash(input.cash), shortStack(input.cash / BB < 7)
    {
    }

    bool bigBlindMatched() const { return in.button == buttonBigBlind && in.set == HS; }
    // Strictly above: with 1000 in cash, 800 does not count here, whereas raiseSize and bluffRaise
    // already go all-in at 800.
    bool aboveEightyPercent(int amount) const { return double(amount) > cash * 4.0 / 5.0; }
    void allInRaise()
    {
        out.action = playerActionRaise;
        out.raise = cash;
    }

    void setLevels()
    {
        // More opponents lower the levels, but only up to five players, and not at all on turn and
        // river. Preflop with dude4 at 0 and three players, the call level is 37 and the raise
        // level 47.
        const int k = std::min(in.players, 5);
        switch (round) {
        case gameStatePreflop:
            out.callLevel = in.dude4 + 55 - 6 * k;
            out.betLevel = in.betLevel;
            out.raiseLevel = in.dude4 + 68 - 7 * k;
            break;
        case gameStateFlop:
            out.callLevel = in.dude4 + 65 - 6 * k;
            out.betLevel = in.dude4 + 68 - 6 * k;
            out.raiseLevel = in.dude4 + 83 - 7 * k;
            break;
        default:
            out.callLevel = in.dude4 + 53;
            out.betLevel = in.dude4 + 56;
            out.raiseLevel = in.dude4 + 69;
            break;
        }
        int lower = 0;
        // Aggression 4 among four players gives 6.75, cut to 6. The result can be negative:
        // aggression 0 with two players gives -10, which raises the levels instead. A negative
        // aggression leaves them alone.
        if (in.humans == 1 && in.loneHumanAggression >= 0)
            lower = int(21.0 * (in.loneHumanAggression / 7.0 - 1.0 / in.players));
        else if (in.humans >= 2)
            lower = 3;
        out.callLevel -= lower;
        out.raiseLevel -= lower;
        if (round != gameStatePreflop)
            out.betLevel -= lower;

        // Adjusts for the price of staying in; the positive minimum also guards the division.
        // Preflop with 1000 in cash, a highest set of 100 gives q = 10, adding 5 to both the call
        // and raise levels, while a set of 10 gives q = 100 and takes 7 off the call level.
        if ((round == gameStatePreflop || HS > 0) && std::min(HS, cash) > 0) {
            const int m = std::min(HS, cash);
            const int q = cash / m;
            const int tallDivisor = round == gameStateFlop ? 20 : 10;
            const int shortDivisor = round == gameStatePreflop ? 3 : 2;
            if (q >= 25)
                out.callLevel -= (q - 25) / tallDivisor;
            else
                out.callLevel += (25 - q) / shortDivisor;
            if (q <= 10)
                out.raiseLevel += (21 - q) / 2;
        }
    }

    // The call zone, also entered from the fold zone.
    void callZone()
    {
        // A call that would leave little behind becomes an all-in raise. With 1000 in cash the
        // switch comes at a highest set of 800 preflop, 750 on the river, and only above 750 on
        // flop and turn.
        if (round == gameStatePreflop) {
            if (bigBlindMatched())
                out.action = playerActionCheck;
            else if (cash - HS <= cash / 5)
                allInRaise();
            else
                out.action = playerActionCall;
        } else if (round == gameStateRiver) {
            if (cash - HS <= cash / 4)
                allInRaise();
            else
                out.action = playerActionCall;
        } else {
            if (double(HS) > cash * 3.0 * 0.25)
                allInRaise();
            else
                out.action = playerActionCall;
        }
    }

    int raiseSize() const
    {
        // Not negative, because facingBet asks for a size only once the odds reach the raise
        // level. Preflop with BB 20, odds 56.7 and level 47, x is 9 and the raise 80; on the flop
        // the same lead gives 20.
        const int x = int(O) - out.raiseLevel;
        switch (round) {
        case gameStatePreflop: {
            if (shortStack)
                return cash;
            const int amount = (x / 2) * BB;
            return amount >= (4 * cash) / 5 ? cash : amount;
        }
        case gameStateFlop:
        case gameStateTurn: {
            if (shortStack)
                return cash;
            const int amount = (x / (round == gameStateFlop ? 5 : 4)) * BB;
            return double(amount) >= cash * 4.0 / 5.0 ? cash : amount;
        }
        default:
            return cash / BB <= 8 ? cash : (x / 2) * BB;
        }
    }

    void facingBet(int r)
    {
        const int raiseLevel = out.raiseLevel;
        if (O >= raiseLevel) {
            if (HS < 12 * SB) {
                out.action = playerActionRaise;
                out.raise = raiseSize();
            } else if (O >= raiseLevel + (round == gameStatePreflop ? 8 : 15) || cash - HS <= cash / 5) {
                allInRaise();
            } else {
                out.action = playerActionCall;
            }
            if (round != gameStateRiver) {
                const int a1 = round == gameStateTurn ? 5 : 4;
                // Hides strength: the further the odds exceed the raise level, the lower the draw
                // that suffices. On the flop with level 60, a draw of 75 calls from odds 68 up.
                // Only the action changes; out.raise keeps its size.
                if (r >= 91 || (r >= 81 && O >= raiseLevel + a1) || (r >= 71 && O >= raiseLevel + 2 * a1) ||
                    (r >= 61 && O >= raiseLevel + 3 * a1)) {
                    out.action = playerActionCall;
                    if (round == gameStatePreflop && bigBlindMatched())
                        out.action = playerActionCheck;
                }
            }
        } else if (O >= out.callLevel) {
            callZone();
        } else if (round == gameStatePreflop) {
            // With half the highest set already paid, odds up to 8 points short still continue.
            if (in.set >= HS / 2 && O >= out.callLevel - 8)
                callZone();
            else
                out.action = bigBlindMatched() ? playerActionCheck : playerActionFold;
        } else {
            // Also continues when the stack has shrunk since roundStartCash by more than the
            // amount at stake. From 1000 down to 400 facing 500, 600 exceeds 400, so callZone is
            // entered and goes all-in, unless the call level is 3.
            const int m = std::min(HS, cash);
            if ((in.set >= HS / 2 && O >= out.callLevel - 5) ||
                (in.roundStartCash - cash > m && out.callLevel != 3))
                callZone();
            else
                out.action = playerActionFold;
        }
    }

    int limitBet(int amount) const
    {
        if (amount == 0)
            amount = BB;
        if (shortStack)
            return cash;
        return aboveEightyPercent(amount) ? cash : amount;
    }

    void nobodyBet(int r)
    {
        const int betLevel = out.betLevel;
        if (O >= betLevel) {
            // Points of lead per big blind bet: on the flop, odds 67 against level 50 give 17 / 8,
            // so two big blinds.
            const int d = round == gameStateFlop ? 8 : round == gameStateTurn ? 6 : 3;
            out.bet = limitBet(((int(O) - betLevel) / d) * BB);
            out.action = playerActionBet;
            if (round == gameStateFlop) {
                if (r >= 81 || (r >= 71 && O >= betLevel + 4) || (r >= 61 && O >= betLevel + 8) ||
                    (r >= 51 && O >= betLevel + 12))
                    out.action = playerActionCheck;
            } else if (round == gameStateTurn) {
                if (r >= 91 || (r >= 81 && O >= betLevel + 5) || (r >= 71 && O >= betLevel + 10) ||
                    (r >= 61 && O >= betLevel + 15))
                    out.action = playerActionCheck;
            }
        } else {
            out.action = playerActionCheck;
            // A weak hand on the dealer button still bets on a low draw, and the same draw sets
            // the size: 10 bets two big blinds, while 1 to 3 yield zero, which limitBet lifts to
            // one.
            if (in.button == buttonDealer) {
                const int r2 = draw(1, 100);
                if (r2 <= (round == gameStateRiver ? 20 : 16)) {
                    out.action = playerActionBet;
                    out.bet = limitBet((r2 / 4) * BB);
                }
            }
        }
    }

    int bluffRaise(int amount) const
    {
        if (shortStack)
            return cash;
        return amount >= (4 * cash) / 5 ? cash : amount;
    }

    void preflopBluff()
    {
        const int n = in.players;
        // The chance to start a bluff shrinks with the table: the limit is 33 for two players, 11
        // for three, 6 for four.
        const int lim = 100 / (6 * n - 9);
        if (!(in.bluffing || (in.bluff < lim && O < out.raiseLevel && HS == BB)))
            return;
        out.bluffing = true;
        out.bet = 0;
        out.raise = 0;
        if (HS < 4 * SB) {
            out.action = playerActionRaise;
            // The divisor falls from 6 with two players to 1 with seven or more. Three players and
            // a bluff value of 10 give two small blinds.
            out.raise = bluffRaise((in.bluff / (8 - std::min(n, 7))) * SB);
        } else if (cash - HS <= cash / 6) {
            allInRaise();
        } else {
            out.action = bigBlindMatched() ? playerActionCheck : playerActionCall;
        }
        // Must follow the choices above, because it drops even a running bluff once the price
        // outgrows the hand.
        if ((HS >= 12 * SB && O < out.callLevel) || (HS >= 20 * SB && O < out.raiseLevel))
            out.action = playerActionFold;
    }

    void laterBluff()
    {
        // Bluffs only continue here, never start. A hand that reaches its raise or bet level keeps
        // the decision already made.
        if (!in.bluffing)
            return;
        if (HS > 0 && O < out.raiseLevel) {
            if (HS < 4 * SB) {
                out.action = playerActionRaise;
                out.raise = bluffRaise(draw(1, 8) * SB);
            } else {
                out.action = playerActionCall;
            }
            if (HS >= 10 * SB)
                out.action = playerActionFold;
        } else if (HS == 0 && O < out.betLevel) {
            int amount = draw(1, 8) * SB;
            if (amount < BB)
                amount = BB;
            out.action = playerActionBet;
            out.bet = shortStack ? cash : aboveEightyPercent(amount) ? cash : amount;
        }
    }
};

} // namespace

FirstEngineSet::Decision FirstEngineSet::decide(const Input &in)
{
    Decision out;
    // Copied first so the flag survives on paths where no bluff step touches it.
    out.bluffing = in.bluffing;
    Context c(in, out);
    c.setLevels();
    // The river never slow-plays, so it needs no draw.
    const int r = in.round == gameStateRiver ? 0 : draw(1, 100);
    if (in.highestSet > 0)
        c.facingBet(r);
    else
        c.nobodyBet(r);
    if (in.round == gameStatePreflop)
        c.preflopBluff();
    else
        c.laterBluff();
    // Clears any amount nobodyBet stored, so a preflop decision carries its size in raise alone.
    if (in.round == gameStatePreflop)
        out.bet = 0;
    return out;
}

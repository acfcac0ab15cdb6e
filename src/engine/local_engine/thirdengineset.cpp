/*
 * Decides a move by weighing a strength level S against the price of staying in. The random values
 * are drawn first, then the fold test runs, and after it conditions on S, r100 and the highest set
 * choose between checking, calling, betting and raising. Chips turns that choice into an action,
 * limits it to the cash and works out the new highest set. A larger in.dude lowers S and so makes
 * the player more cautious.
 */
#include "engine/local_engine/thirdengineset.h"

#include <algorithm>

#include "core/tools.h"

namespace {

int draw(int min, int max)
{
    int value = 0;
    Tools::GetRand(min, max, 1, &value);
    return value;
}

struct Chips
{
    const ThirdEngineSet::Input &in;
    ThirdEngineSet::Decision out;

    // Starting from the current highest set lets folds, checks and calls report it unchanged.
    explicit Chips(const ThirdEngineSet::Input &input) : in(input) { out.highestSet = input.highestSet; }

    void call()
    {
        const int hs = in.highestSet;
        if (in.set == hs) {
            out.action = playerActionCheck;
        } else if (hs - in.set < in.cash) {
            // Owing exactly the whole cash is already an all-in: a highest set of 100, a set of 20
            // and 80 in cash move all 80.
            out.action = playerActionCall;
            out.moved = hs - in.set;
        } else {
            out.action = playerActionAllIn;
            out.moved = in.cash;
        }
    }
    void raise(int amount)
    {
        if (in.fullBetRule) {
            call();
            return;
        }
        // With a highest set and a minimum raise of 40 each and an own set of 20, a requested 20
        // becomes 40, the target is 80 and 60 chips move.
        amount = std::max(amount, in.minimumRaise);
        const int target = in.highestSet + amount;
        if (target - in.set < in.cash) {
            out.action = playerActionRaise;
            out.moved = target - in.set;
            out.highestSet = target;
        } else {
            out.action = playerActionAllIn;
            out.moved = in.cash;
            // An all-in can fall short of the highest set, which must then stay as it is.
            if (in.set + in.cash > in.highestSet)
                out.highestSet = in.set + in.cash;
        }
    }
    void bet(int amount)
    {
        if (in.cash - amount > 0) {
            out.action = playerActionBet;
            out.moved = amount;
        } else {
            out.action = playerActionAllIn;
            out.moved = in.cash;
        }
        out.highestSet = in.set + out.moved;
    }
};

// Rows (factor, S below) of the fold test: to call above factor * m * sb with a level below
// the limit is a fold candidate.
bool foldCandidate(int toCall, int S, int m, int sb, bool preflop)
{
    // With sb 10, m 2 and 50 to call before the flop, the first two rows apply (limits of 20 and
    // 40), so a level below 2 is a candidate. Having nothing to call matches no row.
    static const int preflopRows[4][2] = {{1, 1}, {2, 2}, {4, 3}, {10, 4}};
    static const int laterRows[5][2] = {{1, 1}, {3, 2}, {9, 3}, {20, 4}, {40, 5}};
    if (static_cast<long long>(toCall) * S < 0)
        return true;
    const int(*rows)[2] = preflop ? preflopRows : laterRows;
    const int count = preflop ? 4 : 5;
    for (int i = 0; i < count; ++i)
        if (toCall > rows[i][0] * m * sb && S < rows[i][1])
            return true;
    return false;
}

ThirdEngineSet::Decision preflop(const ThirdEngineSet::Input &in)
{
    Chips chips(in);
    const int r10 = draw(1, 10);
    const int r100 = draw(1, 100);
    // Class 7 with r10 of 5 and a dude of 2 gives 33 / 5 - 2 = 4; the divisions drop the
    // remainder.
    const int S = (4 * in.holeClass + r10) / 5 - in.dude;
    const int hs = in.highestSet, sb = in.smallBlind;
    const int m = draw(2, 3);
    if (foldCandidate(hs - in.set, S, m, sb, true) && !(in.holeClass >= 9 || r100 <= 15)) {
        chips.out.action = playerActionFold;
        return chips.out;
    }
    if ((S < 4 && r100 >= 7) || (S >= 4 && r100 >= 7 && hs > 6 * sb)) {
        chips.call();
    } else if (S < 6 && r100 >= 3) {
        // Values of r100 from 3 to 6 raise even at a low level. Above 6, only levels 4 and 5 get
        // here, so S - 3 is 1 or 2.
        if (r100 <= 6 && hs < 4 * sb)
            chips.raise(2 * hs);
        else if (r100 <= 92 && hs < 4 * sb)
            chips.raise(hs * (S - 3));
        else
            chips.call();
    } else {
        // Past r100 of 2 the level is at least 6 here, so the factor 2 * S - 8 starts at 4.
        if (r100 <= 2 && hs < 4 * sb)
            chips.raise(3 * hs);
        else if (r100 >= 98)
            chips.call();
        else if (hs < 4 * sb)
            chips.raise(hs * (2 * S - 8));
        else
            chips.call();
    }
    return chips.out;
}

ThirdEngineSet::Decision later(const ThirdEngineSet::Input &in)
{
    Chips chips(in);
    const GameState round = in.round;
    const double w = in.winShare;
    const int tenths = int(10 * w);
    const int r5 = draw(tenths - 2, tenths + 2);
    const int r100 = draw(1, 100);
    const int percent = int(100 * w);
    // A winShare of 0.5 with r5 of 6 gives 370 / 70 = 5 before the river, less dude. The random
    // part weighs less on the river: a shift of 2 in r5 moves the quotient by 20 / 60 instead of
    // 40 / 70.
    const int S = round == gameStateRiver ? (5 * percent + 10 * r5) / 60 - in.dude
                                          : (5 * percent + 20 * r5) / 70 - in.dude;
    const int hs = in.highestSet, sb = in.smallBlind;
    const int m = round == gameStateFlop ? draw(2, 3) : round == gameStateTurn ? draw(3, 4) : draw(4, 6);
    const int exemptBelow = round == gameStateFlop ? 18 : 15;
    if (foldCandidate(hs - in.set, S, m, sb, false) && !(w >= 0.9 || r100 <= exemptBelow)) {
        chips.out.action = playerActionFold;
        return chips.out;
    }
    if (hs == 0) {
        // An r100 below Rlow takes its factor from r100 alone, so a low S cannot make such a bet
        // zero or negative. Otherwise S must reach Smin: on the flop, S of 4 and r100 of 50 bet
        // six small blinds.
        int Smin, Rbet, Rlow, factor;
        if (round == gameStateFlop) {
            Smin = 3, Rbet = 80, Rlow = 16;
            factor = r100 <= 5 ? r100 + 1 : r100 <= 15 ? 4 : 2 * S - 2;
        } else if (round == gameStateTurn) {
            Smin = 2, Rbet = 80, Rlow = 11;
            factor = r100 <= 3 ? 2 * r100 : r100 <= 10 ? (r100 + 2) / 3 : 3 * S - 3;
        } else {
            Smin = 2, Rbet = 92, Rlow = 16;
            factor = r100 <= 5 ? r100 + 3 : r100 <= 15 ? 2 * ((r100 - 1) / 5) : 4 * S - 4;
        }
        if ((S >= Smin && r100 < Rbet) || r100 < Rlow)
            chips.bet(sb * factor);
        else
            chips.out.action = playerActionCheck;
        return chips.out;
    }
    const int Rr = round == gameStateFlop ? 5 : round == gameStateTurn ? 4 : 2;
    const int K = round == gameStateTurn ? 3 : 4;
    if (r100 <= Rr && hs <= K * m * sb) {
        // A rare raise that ignores S; r100 is at most Rr here, so the multiplier runs from 1 to 3
        // on the flop and to 2 later.
        chips.raise(hs * (round == gameStateRiver ? r100 : (r100 + 1) / 2));
    } else if (S >= 4 && hs <= 2 * m * sb) {
        // S is at least 4 here, which keeps both multipliers at 1 or more.
        chips.raise(hs * (round == gameStateFlop ? (S - 2) / 2 : S - 3));
    } else {
        chips.call();
    }
    return chips.out;
}

} // namespace

ThirdEngineSet::Decision ThirdEngineSet::decide(const Input &in)
{
    return in.round == gameStatePreflop ? preflop(in) : later(in);
}

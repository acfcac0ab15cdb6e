/*
 * Turns hole and board cards into numeric codes by running tests in a fixed order and returning at
 * the first match, so that order is part of the result. The cards are first sorted by suit, where
 * flushes and flush draws show as neighbours, then again by rank for straights and equal ranks.
 * Each card carries its input position through the sorts, which lets the flop code tell hole cards
 * from board cards. A flop draw can also stay pending until the pair tests, where a single pair
 * changes one of its digits.
 */
#include "engine/local_engine/situationcode.h"

#include <algorithm>
#include <utility>

namespace {

struct Entry
{
    int suit;
    int rank;
    int index; // position in the input; 0 and 1 are the hole cards
    bool hole() const { return index < 2; }
};

// Highest suit first, and within a suit the highest rank first.
template <int N> void orderBySuit(Entry (&e)[N])
{
    // Two different cards never compare equal, so the unstable std::sort still gives one fixed
    // order for orderByRank to start from.
    std::sort(e, e + N, [](const Entry &a, const Entry &b) {
        return a.suit != b.suit ? a.suit > b.suit : a.rank > b.rank;
    });
}

// Descending ranks by pairwise exchange from the suit order. The order of equal ranks that
// this leaves decides which of two paired cards a straight draw counts, so the exchange
// itself, not any sort, is the rule.
template <int N> void orderByRank(Entry (&e)[N])
{
    // Equal ranks are not exchanged with each other but can change places through a third card:
    // 5a, 5b, 9 becomes 9, 5b, 5a.
    for (int i = 0; i < N - 1; ++i)
        for (int j = i + 1; j < N; ++j)
            if (e[i].rank < e[j].rank)
                std::swap(e[i], e[j]);
}

bool sameSuit(const Entry *e, int first, int last)
{
    for (int i = first + 1; i <= last; ++i)
        if (e[i].suit != e[first].suit)
            return false;
    return true;
}

// The four-card flush draw of step 4, or 0 when the code is still open. pending receives
// the code of a draw with one hole card, which the later steps may still replace.
int flushDrawCode(const Entry *e, int &pending)
{
    // In suit order the odd card beside a four-card suit is at one end, so two windows are enough.
    // Five of a suit have already returned in flop().
    int first = -1;
    if (sameSuit(e, 0, 3))
        first = 0;
    else if (sameSuit(e, 1, 4))
        first = 1;
    if (first < 0)
        return 0;
    const Entry *f = e + first;
    const Entry &other = first == 0 ? e[4] : e[0];
    int holes = 0;
    for (int i = 0; i < 4; ++i)
        holes += f[i].hole();
    const int f0 = f[0].rank, f1 = f[1].rank, f3 = f[3].rank;
    // Ranks within a suit differ, so a span of 3 means four in a row: 8, 7, 6, 5 with two hole
    // cards gives 70208. A span of 4 has one gap. These codes return before the straight and pair
    // tests and so take precedence over them.
    if (f0 - f3 == 3)
        return 70000 + 100 * holes + f0;
    if (f0 - f3 == 4)
        return 71000 + 100 * holes + f0;
    // An ace with three ranks up to 3 lacks one card for the five-high straight flush, which the
    // span tests cannot see because the ace ranks 12.
    if (f0 == 12 && f1 <= 3)
        return 71012 + 100 * holes;
    auto countBelow = [&](int rank) {
        int n = 0;
        for (int i = 0; i < 4; ++i)
            n += f[i].rank < rank;
        return n;
    };
    if (holes == 2) {
        // f runs downwards, so x is the higher hole card and y the lower. Suited ranks 11, 8, 5, 2
        // with 11 and 5 in the hole have three and one below them, which gives 61311.
        int x = -1, y = -1;
        for (int i = 0; i < 4; ++i)
            if (f[i].hole()) {
                if (x < 0)
                    x = f[i].rank;
                else
                    y = f[i].rank;
            }
        return 60000 + 1000 * countBelow(y) + 100 * countBelow(x) + f0;
    }
    int x = 0;
    for (int i = 0; i < 4; ++i)
        if (f[i].hole())
            x = f[i].rank;
    // With one hole card in the suit, the fifth card is the other hole card. Suited 10, 7, 4, 1
    // with the 7 in the hole and a fifth card of rank 8 give 51107.
    int above = 0, aboveFifth = 0;
    for (int i = 0; i < 4; ++i) {
        above += f[i].rank > x;
        aboveFifth += f[i].rank > other.rank;
    }
    pending = 50000 + 1000 * (aboveFifth > 0 ? 1 : 0) + 100 * above + x;
    return 0;
}

// Rank 12 also joins rank 3, since the ace can stand below the two in a five-high straight.
bool connected(int hi, int lo)
{
    return lo == hi - 1 || (hi == 12 && lo == 3);
}

enum DrawKind { noDraw, runOfFour, insideDraw, wheelDraw };

// R must be in falling order and the indices ascending. D is filled only on a match, so it must
// not be read after noDraw.
DrawKind matchDraw(const int *R, int i, int j, int k, int l, int *D)
{
    const int Ri = R[i], Rj = R[j], Rk = R[k], Rl = R[l];
    auto set = [&](int a, int b, int c, int d) {
        D[0] = a;
        D[1] = b;
        D[2] = c;
        D[3] = d;
    };
    if (connected(Ri, Rj) && Rk == Rj - 1 && Rl == Rj - 2) {
        set(Ri, Rj, Rj - 1, Rj - 2);
        return runOfFour;
    }
    if (Rj == Ri - 2 && Rk == Rj - 1 && Rl == Rj - 2) {
        set(Ri, Rj, Rj - 1, Rj - 2);
        return insideDraw;
    }
    if (Rj == Ri - 1 && Rk == Rj - 2 && Rl == Rj - 3) {
        set(Ri, Rj, Rj - 2, Rj - 3);
        return insideDraw;
    }
    if (Rj == Ri - 1 && Rk == Rj - 1 && Rl == Rj - 3) {
        set(Ri, Rj, Rj - 1, Rj - 3);
        return insideDraw;
    }
    if (Ri == 12 && Rj == 3 && ((Rk == 2 && Rl == 0) || (Rk == 1 && Rl == 0))) {
        set(12, 3, Rk, Rl);
        return wheelDraw;
    }
    if (Ri == 12 && Rj == 2 && Rk == 1 && Rl == 0) {
        set(12, 2, 1, 0);
        return wheelDraw;
    }
    return noDraw;
}

// Step 7: the first straight draw in the fixed visiting order, or 0.
int straightDrawCode(const Entry *e)
{
    int R[5];
    for (int i = 0; i < 5; ++i)
        R[i] = e[i].rank;
    // Together with l, these triples give the five ways to leave out one card, from the last
    // position to the first, so draws of higher cards are found first.
    static const int triples[4][3] = {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};
    for (const auto &t : triples) {
        const int i = t[0], j = t[1], k = t[2];
        for (int l = k + 1; l <= k + 2 && l <= 4; ++l) {
            int D[4];
            const DrawKind kind = matchDraw(R, i, j, k, l, D);
            if (kind == noDraw)
                continue;
            const int members[4] = {i, j, k, l};
            int holeRanks[2], holes = 0;
            for (int idx : members)
                if (e[idx].hole())
                    holeRanks[holes++] = e[idx].rank;
            // The members run downwards, so holeRanks[0] is the higher hole card of the draw, or
            // its only one. For a run from 8 to 5 with 8 and 5 in the hole, c is 3, capped to 2,
            // and the code is 48008.
            int c = 0;
            for (int d : D)
                c += d < holeRanks[0];
            // The five indices add up to 10, so what remains is the index of the card left out.
            int m = 0 + 1 + 2 + 3 + 4 - i - j - k - l;
            const int extra = R[m] >= D[3] ? 1 : 0;
            const bool aceRun = kind == runOfFour && D[0] == 12;
            if (holes == 2) {
                const int cc = std::min(c, 2);
                if (aceRun || kind == wheelDraw)
                    return 40012 + 2000 * cc;
                if (kind == runOfFour)
                    return 44000 + 2000 * cc + D[0];
                return 40000 + 2000 * cc + D[0];
            }
            if (aceRun)
                return c == 0 ? 41012 : 43012;
            // The lowest rank of a wheel draw is 0, so extra is always 1 here and its 100 is
            // already in both constants.
            if (kind == wheelDraw)
                return c == 0 ? 41104 : 43104;
            if (kind == runOfFour)
                return (c == 0 ? 45000 : 47000) + 100 * extra + D[0];
            return (c == 0 ? 41000 : 43000) + 100 * extra + D[0];
        }
    }
    return 0;
}

} // namespace

int SituationCode::flop(const int *cards)
{
    Entry e[5];
    for (int i = 0; i < 5; ++i)
        e[i] = {cards[i] / 13, cards[i] % 13, i};
    orderBySuit(e);
    if (sameSuit(e, 0, 4))
        return 80000;
    int draw = 0;
    if (const int code = flushDrawCode(e, draw))
        return code;

    orderByRank(e);
    const int R0 = e[0].rank, R1 = e[1].rank, R2 = e[2].rank, R3 = e[3].rank, R4 = e[4].rank;
    const bool quads = (R0 == R1 && R1 == R2 && R2 == R3) || (R1 == R2 && R2 == R3 && R3 == R4);
    // A difference of 9 can only be rank 12 over rank 3, as the lowest card would otherwise fall
    // below 0; this is the five-high straight.
    const bool straight = (R1 == R0 - 1 || R1 == R0 - 9) && R2 == R1 - 1 && R3 == R2 - 1 && R4 == R2 - 2;
    const bool fullHouse = (R0 == R1 && R1 == R2 && R3 == R4) || (R2 == R3 && R3 == R4 && R0 == R1);
    if (quads || straight || fullHouse)
        return 80000;

    if (draw == 0)
        draw = straightDrawCode(e);

    for (int q = 0; q <= 2; ++q) {
        if (e[q].rank == e[q + 1].rank && e[q + 1].rank == e[q + 2].rank) {
            if (e[q].hole() || e[q + 1].hole() || e[q + 2].hole())
                return 80000;
            // The trips are the whole board, so the added rank is that of the higher hole card: R3
            // if both lie below the trips, else R0.
            return q == 0 ? 30000 + R3 : 30100 + R0;
        }
    }

    static const int twoPairs[3][2] = {{0, 2}, {0, 3}, {1, 3}};
    for (const auto &tp : twoPairs) {
        const int hi = tp[0], lo = tp[1];
        if (e[hi].rank != e[hi + 1].rank || e[lo].rank != e[lo + 1].rank)
            continue;
        const int paired[4] = {hi, hi + 1, lo, lo + 1};
        // A three-card board cannot supply all four paired cards, so n ends as 1 or 2. Two equal
        // ranks are a pair in the hole; two different ones have each paired a board card.
        int collected[2], n = 0;
        bool holeInHigh = false;
        for (int p : paired)
            if (e[p].hole()) {
                collected[n++] = e[p].rank;
                holeInHigh = holeInHigh || p <= hi + 1;
            }
        if (n == 2 && collected[0] == collected[1])
            return (collected[0] == e[hi].rank ? 22100 : 22000) + collected[0];
        if (n == 2)
            return 22200 + e[hi].rank;
        return holeInHigh ? 21100 + e[hi].rank : 21000 + e[lo].rank;
    }

    for (int q = 0; q <= 3; ++q) {
        if (e[q].rank != e[q + 1].rank)
            continue;
        const int p = e[q].rank;
        // A pair overwrites one digit of the draw code: the hundreds of a straight draw become 2
        // (45108 gives 45208), the thousands of a flush draw become 3 (51107 gives 53107).
        if (draw >= 40000 && draw <= 49999)
            return draw - (draw / 100 % 10) * 100 + 200;
        if (draw >= 50000)
            return draw - (draw / 1000 % 10) * 1000 + 3000;
        const int holesInPair = e[q].hole() + e[q + 1].hole();
        // With both hole cards in the pair, q is the number of board cards above it.
        if (holesInPair == 2)
            return 12000 + 100 * q + p;
        if (holesInPair == 1) {
            int above = 0;
            for (const Entry &x : e)
                above += !x.hole() && x.rank > p;
            return 11000 + 100 * above + p;
        }
        const int t = std::max(cards[0] % 13, cards[1] % 13);
        int above = 0;
        for (const Entry &x : e)
            above += !x.hole() && x.rank > t;
        return (above == 0 ? 10000 : above == 3 ? 10200 : 10100) + t;
    }

    if (draw != 0)
        return draw;
    const int low = std::min(cards[0] % 13, cards[1] % 13);
    const int high = std::max(cards[0] % 13, cards[1] % 13);
    // The lower hole card counts among those below the higher one. Holes 9 and 4 on a board of 11,
    // 7, 2 have three and one below them, which gives 1311.
    int belowLow = 0, belowHigh = 0;
    for (const Entry &x : e) {
        belowLow += x.rank < low;
        belowHigh += x.rank < high;
    }
    return 1000 * belowLow + 100 * belowHigh + R0;
}

int SituationCode::turn(const int *cards)
{
    Entry e[6];
    for (int i = 0; i < 6; ++i)
        e[i] = {cards[i] / 13, cards[i] % 13, i};
    orderBySuit(e);
    auto isWheel = [&](int a, int b, int c, int d, int f) {
        return e[a].rank == 12 && e[b].rank == 3 && e[c].rank == 2 && e[d].rank == 1 && e[f].rank == 0;
    };
    const bool low5 = sameSuit(e, 0, 4);
    const bool high5 = sameSuit(e, 1, 5);
    if (low5) {
        if (e[0].rank - e[4].rank == 4 || isWheel(0, 1, 2, 3, 4))
            return e[0].rank - e[4].rank == 4 ? 100 : 99;
        if (sameSuit(e, 0, 5) && isWheel(0, 2, 3, 4, 5))
            return 99;
    }
    if (high5) {
        if (e[1].rank - e[5].rank == 4)
            return 100;
        if (isWheel(1, 2, 3, 4, 5))
            return 99;
    }
    // Five suited cards have five different ranks, so the six cards cannot also hold four of a
    // kind or a full house, and returning before the rank tests misses neither.
    if (low5 || high5)
        return 70;

    orderByRank(e);
    int R[6];
    for (int i = 0; i < 6; ++i)
        R[i] = e[i].rank;
    for (int i = 0; i + 3 < 6; ++i)
        if (R[i] == R[i + 3])
            return 100;
    // Each card is left out in turn so that a pair cannot hide a straight: 9, 8, 8, 7, 6, 5
    // matches once an 8 is skipped.
    for (int skip = 0; skip < 6; ++skip) {
        int r[5], n = 0;
        for (int i = 0; i < 6; ++i)
            if (i != skip)
                r[n++] = R[i];
        const bool straight = (r[1] == r[0] - 1 || r[1] == r[0] - 9) && r[2] == r[1] - 1 && r[3] == r[2] - 1 &&
                              r[4] == r[3] - 1;
        const bool fullHouse =
            (r[0] == r[2] && r[3] == r[4]) || (r[2] == r[4] && r[0] == r[1]);
        if (straight || fullHouse)
            return 70;
    }
    int pairs = 0;
    for (int i = 0; i + 2 < 6; ++i)
        if (R[i] == R[i + 2])
            return 50;
    for (int i = 0; i + 1 < 6; ++i)
        if (R[i] == R[i + 1]) {
            ++pairs;
            // Steps over the pair's second card. Trips have returned above, so no rank counts
            // twice, and three pairs score like two.
            ++i;
        }
    return pairs >= 2 ? 40 : pairs == 1 ? 30 : 10;
}

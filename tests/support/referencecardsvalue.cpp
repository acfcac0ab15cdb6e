/*
 * Scores the best five of seven cards as one integer, where a higher hand class always outweighs
 * the ranks added below it. The cards are first sorted by suit to find straight flushes and
 * flushes, then sorted again by rank for the other classes. Each check returns as soon as it
 * matches, so their order matters. The original indexes of the chosen five go to positions.
 */
#include "support/referencecardsvalue.h"

#include <algorithm>

namespace {

struct Entry
{
    int suit;
    int rank;
    int pos;
};

// Translates indexes into the sorted array back to the caller's indexes; a null positions means
// that only the value is wanted.
void copyPositions(const Entry *e, const int *idx, int *positions)
{
    if (positions)
        for (int i = 0; i < 5; ++i)
            positions[i] = e[idx[i]].pos;
}

} // namespace

int referenceCardsValue(const int *cards, int *positions)
{
    Entry e[7];
    // Card 51 gives suit 3 and rank 12, the ace; rank 0 is the two. Exactly seven distinct cards
    // from 0 to 51 are expected.
    for (int p = 0; p < 7; ++p)
        e[p] = {cards[p] / 13, cards[p] % 13, p};

    // By suit, highest first; within a suit by rank, highest first.
    std::sort(e, e + 7, [](const Entry &a, const Entry &b) {
        return a.suit != b.suit ? a.suit > b.suit : a.rank > b.rank;
    });
    // Five cards of one suit in sequence are neighbours in this order, so three windows suffice,
    // and the first match is the highest. A top rank of 8 gives 808000000.
    for (int s = 0; s <= 2; ++s) {
        bool sf = true;
        for (int i = s; i < s + 4; ++i)
            if (e[i].suit != e[i + 1].suit || e[i].rank != e[i + 1].rank + 1)
                sf = false;
        if (sf) {
            const int idx[5] = {s, s + 1, s + 2, s + 3, s + 4};
            copyPositions(e, idx, positions);
            return e[s].rank == 12 ? 900000000 : 800000000 + e[s].rank * 1000000;
        }
    }
    // The ace counts low here, so its cards are not neighbours. This runs after the windows
    // because a six-high straight flush, 804000000, beats 803000000.
    for (int suit = 0; suit < 4; ++suit) {
        const int want[5] = {12, 3, 2, 1, 0};
        int idx[5];
        int found = 0;
        for (int w = 0; w < 5; ++w)
            for (int i = 0; i < 7; ++i)
                if (e[i].suit == suit && e[i].rank == want[w]) {
                    idx[found++] = i;
                    break;
                }
        if (found == 5) {
            copyPositions(e, idx, positions);
            return 803000000;
        }
    }
    for (int s = 0; s <= 2; ++s) {
        // Suits are sorted, so equal ends mean that all five match. Five distinct ranks leave the
        // fourth at most 9 and the fifth at most 8, so the weights 10 and 1 cannot overlap.
        if (e[s].suit == e[s + 4].suit) {
            const int idx[5] = {s, s + 1, s + 2, s + 3, s + 4};
            copyPositions(e, idx, positions);
            return 500000000 + e[s].rank * 1000000 + e[s + 1].rank * 10000 + e[s + 2].rank * 100 +
                   e[s + 3].rank * 10 + e[s + 4].rank;
        }
    }

    // By rank, highest first; among equal ranks by position, highest first.
    std::sort(e, e + 7, [](const Entry &a, const Entry &b) {
        // std::sort is not stable; the position makes the choice among equal ranks definite.
        return a.rank != b.rank ? a.rank > b.rank : a.pos > b.pos;
    });
    auto r = [&](int i) { return e[i].rank; };

    for (int c = 0; c <= 3; ++c) {
        if (r(c) == r(c + 1) && r(c) == r(c + 2) && r(c) == r(c + 3)) {
            // The kicker is the highest card outside the four: four of rank 7 with an ace give
            // 707120000.
            const int k = c == 0 ? 4 : 0;
            const int idx[5] = {c, c + 1, c + 2, c + 3, k};
            copyPositions(e, idx, positions);
            return 700000000 + r(c) * 1000000 + r(k) * 10000;
        }
    }
    for (int i = 0; i < 7; ++i)
        for (int j = i + 1; j < 7; ++j)
            for (int k = j + 1; k < 7; ++k)
                for (int l = k + 1; l < 7; ++l)
                    for (int m = l + 1; m < 7; ++m) {
                        const int idx[5] = {i, j, k, l, m};
                        // Skips over paired cards by trying every combination; since the highest
                        // ranks come first, so does the highest straight.
                        if (r(i) == r(j) + 1 && r(j) == r(k) + 1 && r(j) == r(l) + 2 && r(j) == r(m) + 3) {
                            copyPositions(e, idx, positions);
                            return 400000000 + r(i) * 1000000;
                        }
                        if (r(i) == r(j) && r(j) == r(k) && r(l) == r(m)) {
                            copyPositions(e, idx, positions);
                            return 600000000 + r(i) * 1000000 + r(l) * 10000;
                        }
                        // The pair ranks above the three cards here, but the three still weigh
                        // more: 12, 12, 5, 5, 5 gives 605120000.
                        if (r(i) == r(j) && r(k) == r(l) && r(l) == r(m)) {
                            copyPositions(e, idx, positions);
                            return 600000000 + r(k) * 1000000 + r(i) * 10000;
                        }
                    }
    {
        // The ace-low straight counts as top rank 3, so it must wait until the search has found no
        // higher one.
        const int want[5] = {12, 3, 2, 1, 0};
        int idx[5];
        int found = 0;
        for (int w = 0; w < 5; ++w)
            for (int i = 0; i < 7; ++i)
                if (r(i) == want[w]) {
                    idx[found++] = i;
                    break;
                }
        if (found == 5) {
            copyPositions(e, idx, positions);
            return 403000000;
        }
    }
    for (int t = 0; t <= 4; ++t) {
        if (r(t) == r(t + 1) && r(t) == r(t + 2)) {
            int a, b;
            if (t == 0) {
                a = 3;
                b = 4;
            } else if (t == 1) {
                a = 0;
                b = 4;
            } else {
                a = 0;
                b = 1;
            }
            // With the three cards at index 0 or 1, the best five are the first five in rank
            // order; further down, the three are listed before the kickers.
            const int inOrder[5] = {0, 1, 2, 3, 4};
            const int runFirst[5] = {t, t + 1, t + 2, 0, 1};
            copyPositions(e, t <= 1 ? inOrder : runFirst, positions);
            return 300000000 + r(t) * 1000000 + r(a) * 10000 + r(b) * 100;
        }
    }
    for (int u = 0; u < 6; ++u) {
        if (r(u) != r(u + 1))
            continue;
        for (int v = u + 2; v < 6; ++v) {
            if (r(v) != r(v + 1))
                continue;
            // The lowest index outside both pairs is the best kicker, which may come from a third
            // pair. Ranks 12 and 3 with kicker 9 give 212030900.
            int k = 0;
            while (k == u || k == u + 1 || k == v || k == v + 1)
                ++k;
            const int idx[5] = {u, u + 1, v, v + 1, k};
            copyPositions(e, idx, positions);
            return 200000000 + r(u) * 1000000 + r(v) * 10000 + r(k) * 100;
        }
        int others[3];
        int n = 0;
        for (int i = 0; i < 7 && n < 3; ++i)
            if (i != u && i != u + 1)
                others[n++] = i;
        // Up to index 2, the pair and its three kickers fill the first five places in rank order.
        const int inOrder[5] = {0, 1, 2, 3, 4};
        const int pairFirst[5] = {u, u + 1, 0, 1, 2};
        copyPositions(e, u <= 2 ? inOrder : pairFirst, positions);
        return 100000000 + r(u) * 1000000 + r(others[0]) * 10000 + r(others[1]) * 100 + r(others[2]);
    }
    const int idx[5] = {0, 1, 2, 3, 4};
    copyPositions(e, idx, positions);
    return r(0) * 1000000 + r(1) * 10000 + r(2) * 100 + r(3) * 10 + r(4);
}

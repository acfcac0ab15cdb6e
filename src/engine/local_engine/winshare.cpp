#include "engine/local_engine/winshare.h"

#include <cstdint>

#include "engine/handevaluator.h"

namespace {

struct Partial
{
    uint64_t key = 0;
    uint64_t bits = 0;
    void add(int card)
    {
        key += HandEvaluator::cardKey(card);
        bits |= HandEvaluator::cardBit(card);
    }
};

struct Unseen
{
    int cards[52];
    uint64_t keys[52];
    uint64_t bits[52];
    int count = 0;
};

// Deals counted and dealt for a complete board: every opponent pair from the unseen cards
// that are not on the board (skipA and skipB are the board's completion, -1 for none).
void countOpponents(const Unseen &u, const Partial &board, int myCode, int skipA, int skipB, long long &wins,
                    long long &deals)
{
    for (int a = 0; a < u.count; ++a) {
        if (a == skipA || a == skipB)
            continue;
        const uint64_t keyA = board.key + u.keys[a];
        const uint64_t bitsA = board.bits | u.bits[a];
        for (int b = a + 1; b < u.count; ++b) {
            if (b == skipA || b == skipB)
                continue;
            wins += myCode >= HandEvaluator::evaluateSummed(keyA + u.keys[b], bitsA | u.bits[b]);
            ++deals;
        }
    }
}

} // namespace

double WinShare::compute(const int *holeCards, const int *board, int boardCount)
{
    bool seen[52] = {};
    Partial common;
    for (int i = 0; i < boardCount; ++i) {
        seen[board[i]] = true;
        common.add(board[i]);
    }
    Partial mine = common;
    mine.add(holeCards[0]);
    mine.add(holeCards[1]);
    seen[holeCards[0]] = seen[holeCards[1]] = true;

    Unseen u;
    for (int c = 0; c < 52; ++c)
        if (!seen[c]) {
            u.cards[u.count] = c;
            u.keys[u.count] = HandEvaluator::cardKey(c);
            u.bits[u.count] = HandEvaluator::cardBit(c);
            ++u.count;
        }

    long long wins = 0, deals = 0;
    auto evaluateBoard = [&](const Partial &completion, int skipA, int skipB) {
        Partial full = common;
        full.key += completion.key;
        full.bits |= completion.bits;
        const int myCode =
            HandEvaluator::evaluateSummed(mine.key + completion.key, mine.bits | completion.bits);
        countOpponents(u, full, myCode, skipA, skipB, wins, deals);
    };
    if (boardCount >= 5) {
        evaluateBoard(Partial(), -1, -1);
    } else if (boardCount == 4) {
        for (int c = 0; c < u.count; ++c) {
            Partial river;
            river.add(u.cards[c]);
            evaluateBoard(river, c, -1);
        }
    } else {
        for (int c = 0; c < u.count; ++c)
            for (int d = c + 1; d < u.count; ++d) {
                Partial rest;
                rest.add(u.cards[c]);
                rest.add(u.cards[d]);
                evaluateBoard(rest, c, d);
            }
    }
    return deals ? double(wins) / double(deals) : 0.0;
}

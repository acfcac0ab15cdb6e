#include "engine/local_engine/winshare.h"

#include <cstdint>

#include "engine/handevaluator.h"

namespace {

uint64_t rankKey(int rank)
{
    return uint64_t(1) << (3 * rank);
}

// Counts the opponent pairs that one complete board lets the player beat or tie. Most
// pairs differ only in suits that cannot matter: unless a suit has three or more cards on
// the board, no opponent can make a flush, and his hand depends on the two ranks alone. So
// the pairs are counted by ranks, and only cards of the board's flush suit are looked at
// one by one. The result is the same as evaluating every pair.
class BoardCount
{
public:
    // cards: the unseen cards that are not on the board.
    BoardCount(const int *boardCards, const int *cards, int count)
    {
        int suitCount[4] = {};
        for (int i = 0; i < 5; ++i) {
            key += HandEvaluator::cardKey(boardCards[i]);
            bits |= HandEvaluator::cardBit(boardCards[i]);
            ++suitCount[boardCards[i] / 13];
        }
        for (int s = 0; s < 4; ++s)
            if (suitCount[s] >= 3) {
                flushSuit = s;
                onBoard = suitCount[s];
            }
        for (int i = 0; i < count; ++i) {
            if (cards[i] / 13 == flushSuit)
                suited[suitedCount++] = cards[i];
            else
                plain[plainCount++] = cards[i];
        }
        for (int i = 0; i < plainCount; ++i)
            ++plainOfRank[plain[i] % 13];
    }

    // Opponent pairs whose hand is not better than myCode.
    long long notBetter(int myCode) const
    {
        long long wins = 0;
        auto count = [&](long long pairs, int code) {
            if (myCode >= code)
                wins += pairs;
        };
        // Two plain cards.
        if (onBoard == 5 && plainCount >= 2) {
            count(pairs(plainCount), evaluate(plain[0], plain[1]));
        } else if (onBoard < 5) {
            for (int r1 = 0; r1 < 13; ++r1) {
                const int n1 = plainOfRank[r1];
                if (n1 == 0)
                    continue;
                count(pairs(n1), HandEvaluator::evaluateSummed(key + 2 * rankKey(r1), bits));
                for (int r2 = r1 + 1; r2 < 13; ++r2)
                    if (plainOfRank[r2])
                        count(static_cast<long long>(n1) * plainOfRank[r2],
                              HandEvaluator::evaluateSummed(key + rankKey(r1) + rankKey(r2), bits));
            }
        }
        // One card of the flush suit and one plain card.
        for (int i = 0; i < suitedCount; ++i) {
            const int a = suited[i];
            if (onBoard >= 4) {
                if (plainCount > 0)
                    count(plainCount, evaluate(a, plain[0]));
            } else {
                for (int r = 0; r < 13; ++r)
                    if (plainOfRank[r])
                        count(plainOfRank[r],
                              HandEvaluator::evaluateSummed(key + rankKey(a % 13) + rankKey(r), bits));
            }
        }
        // Two cards of the flush suit.
        for (int i = 0; i < suitedCount; ++i)
            for (int j = i + 1; j < suitedCount; ++j)
                count(1, evaluate(suited[i], suited[j]));
        return wins;
    }

private:
    static long long pairs(int n) { return static_cast<long long>(n) * (n - 1) / 2; }
    int evaluate(int a, int b) const
    {
        return HandEvaluator::evaluateSummed(key + HandEvaluator::cardKey(a) + HandEvaluator::cardKey(b),
                                             bits | HandEvaluator::cardBit(a) | HandEvaluator::cardBit(b));
    }

    uint64_t key = 0;
    uint64_t bits = 0;
    int flushSuit = -1;
    int onBoard = 0;
    int suited[13];
    int suitedCount = 0;
    int plain[52];
    int plainCount = 0;
    int plainOfRank[13] = {};
};

} // namespace

double WinShare::compute(const int *holeCards, const int *board, int boardCount)
{
    bool seen[52] = {};
    for (int i = 0; i < boardCount; ++i)
        seen[board[i]] = true;
    seen[holeCards[0]] = seen[holeCards[1]] = true;
    int unseen[52], unseenCount = 0;
    for (int c = 0; c < 52; ++c)
        if (!seen[c])
            unseen[unseenCount++] = c;

    int full[5] = {};
    for (int i = 0; i < boardCount && i < 5; ++i)
        full[i] = board[i];
    long long wins = 0, deals = 0;
    // The opponent's cards for one completed board: the unseen cards except the completion.
    auto countBoard = [&](int skipA, int skipB) {
        int rest[52], restCount = 0;
        for (int i = 0; i < unseenCount; ++i)
            if (i != skipA && i != skipB)
                rest[restCount++] = unseen[i];
        const int mine[7] = {holeCards[0], holeCards[1], full[0], full[1], full[2], full[3], full[4]};
        const BoardCount opponents(full, rest, restCount);
        wins += opponents.notBetter(HandEvaluator::evaluate(mine));
        deals += static_cast<long long>(restCount) * (restCount - 1) / 2;
    };
    if (boardCount >= 5) {
        countBoard(-1, -1);
    } else if (boardCount == 4) {
        for (int c = 0; c < unseenCount; ++c) {
            full[4] = unseen[c];
            countBoard(c, -1);
        }
    } else {
        for (int c = 0; c < unseenCount; ++c) {
            full[3] = unseen[c];
            for (int d = c + 1; d < unseenCount; ++d) {
                full[4] = unseen[d];
                countBoard(c, d);
            }
        }
    }
    return deals ? double(wins) / double(deals) : 0.0;
}

#include "engine/local_engine/winshare.h"

#include <cstdint>
#include <initializer_list>

#include "engine/handevaluator.h"

namespace {

// The number of set bits of every 13-bit rank mask.
struct BitCounts
{
    uint8_t of[1 << 13];
    constexpr BitCounts() : of()
    {
        for (int mask = 1; mask < (1 << 13); ++mask)
            of[mask] = uint8_t(of[mask >> 1] + (mask & 1));
    }
};
constexpr BitCounts kBitCounts{};

// The cards that are neither the player's nor on the known board, by rank and by suit.
struct Unseen
{
    int ofRank[13][4];
    int countOfRank[13] = {};
    int total = 0;

    Unseen(const int *holeCards, const int *board, int boardCount)
    {
        bool seen[52] = {};
        for (int i = 0; i < boardCount; ++i)
            seen[board[i]] = true;
        seen[holeCards[0]] = seen[holeCards[1]] = true;
        for (int c = 0; c < 52; ++c)
            if (!seen[c]) {
                const int r = c % 13;
                ofRank[r][countOfRank[r]++] = c;
                ++total;
            }
    }
};

// Counts, for every completion of the board, the opponent pairs that the player beats or
// ties. The completions are taken in groups whose added cards have the same ranks: within a
// group every opponent pair has the same best hand without a flush, so those 91 rank pairs
// are evaluated once per group and counted with the number of unseen cards of each rank.
// A flush needs three cards of one suit on the board; only on such boards are the pairs
// that make a flush looked at one by one, and only where the flush changes the outcome.
class ShareCounter
{
public:
    ShareCounter(const int *holeCards, const int *board, int boardCount, const Unseen &unseen)
        : m_unseen(unseen)
    {
        // The evaluator's rank keys are computed, not looked up; the loops below need them
        // thousands of times.
        for (int r = 0; r < 13; ++r)
            m_rankKey[r] = HandEvaluator::rankKey(r);
        for (int i = 0; i < 2; ++i) {
            m_holeKey += HandEvaluator::rankKey(holeCards[i] % 13);
            m_holeMask[holeCards[i] / 13] |= 1u << (holeCards[i] % 13);
        }
        for (int i = 0; i < boardCount; ++i) {
            m_boardKey += HandEvaluator::rankKey(board[i] % 13);
            m_boardMask[board[i] / 13] |= 1u << (board[i] % 13);
            ++m_boardSuits[board[i] / 13];
        }
    }

    // One group: the board completed by cards of the given ranks (-1 for none).
    void countGroup(int rankA, int rankB)
    {
        int available[13];
        for (int r = 0; r < 13; ++r)
            available[r] = m_unseen.countOfRank[r];
        uint64_t boardKey = m_boardKey;
        for (int r : {rankA, rankB})
            if (r >= 0) {
                if (--available[r] < 0)
                    return;
                boardKey += m_rankKey[r];
            }
        prepareGroup(boardKey, available);

        const int(&cardsA)[4] = m_unseen.ofRank[rankA < 0 ? 0 : rankA];
        const int(&cardsB)[4] = m_unseen.ofRank[rankB < 0 ? 0 : rankB];
        if (rankA < 0) {
            countBoard(-1, -1);
        } else if (rankB < 0) {
            for (int i = 0; i < m_unseen.countOfRank[rankA]; ++i)
                countBoard(cardsA[i], -1);
        } else if (rankA == rankB) {
            for (int i = 0; i < m_unseen.countOfRank[rankA]; ++i)
                for (int j = i + 1; j < m_unseen.countOfRank[rankA]; ++j)
                    countBoard(cardsA[i], cardsA[j]);
        } else {
            for (int i = 0; i < m_unseen.countOfRank[rankA]; ++i)
                for (int j = 0; j < m_unseen.countOfRank[rankB]; ++j)
                    countBoard(cardsA[i], cardsB[j]);
        }
    }

    long long wins = 0;
    long long deals = 0;

private:
    void prepareGroup(uint64_t boardKey, const int *available)
    {
        m_myRankHand = HandEvaluator::rankOrdinal(boardKey + m_holeKey);
        m_myRankWins = 0;
        m_belowFullHouse = -1;
        m_notBeatingCardsCounted = false;
        for (FlushBoard &last : m_lastFlushBoard)
            last.onBoard = ~0u;
        int left = 0;
        int ranks[13], count = 0; // the ranks with unseen cards
        for (int r = 0; r < 13; ++r) {
            m_available[r] = available[r];
            left += available[r];
            m_notBeating[r] = 0;
            if (available[r] > 0)
                ranks[count++] = r;
        }
        m_total = (long long)left * (left - 1) / 2;
        const int mine = m_myRankHand;
        for (int i = 0; i < count; ++i) {
            const int a = ranks[i];
            const int na = available[a];
            const uint64_t keyA = boardKey + m_rankKey[a];
            if (na >= 2) {
                const int hand = HandEvaluator::rankOrdinal(keyA + m_rankKey[a]);
                m_hand[a][a] = hand;
                const int notBeating = hand <= mine;
                m_myRankWins += notBeating * (na * (na - 1) / 2);
                m_notBeating[a] |= unsigned(notBeating) << a;
            }
            for (int j = i + 1; j < count; ++j) {
                const int b = ranks[j];
                const int nb = available[b];
                const int hand = HandEvaluator::rankOrdinal(keyA + m_rankKey[b]);
                m_hand[a][b] = hand;
                // Branch-free: whether a pair beats the player is as good as random.
                const int notBeating = hand <= mine;
                m_myRankWins += notBeating * (na * nb);
                m_notBeating[a] |= unsigned(notBeating) << b;
                m_notBeating[b] |= unsigned(notBeating) << a;
            }
        }
    }

    // The group's hand of an opponent pair by ranks; only the pairs with unseen cards are
    // filled in, and each once.
    int handOf(int x, int y) const { return x <= y ? m_hand[x][y] : m_hand[y][x]; }

    // The unseen cards whose rank, paired with x, does not beat the player by ranks. Needed
    // only where one suited card makes a flush, so counted on the first such board.
    int notBeatingCards(int x)
    {
        if (!m_notBeatingCardsCounted) {
            for (int r = 0; r < 13; ++r) {
                int cards = 0;
                for (unsigned bits = m_notBeating[r]; bits; bits &= bits - 1)
                    cards += m_available[__builtin_ctz(bits)];
                m_notBeatingCards[r] = cards;
            }
            m_notBeatingCardsCounted = true;
        }
        return m_notBeatingCards[x];
    }

    // The opponent pairs, counted by ranks, that are below a full house: only a flush of the
    // player's own needs them, so they are counted on the first such board of a group.
    long long belowFullHouse()
    {
        if (m_belowFullHouse >= 0)
            return m_belowFullHouse;
        const int firstFullHouse = HandEvaluator::firstOrdinalOfClass(6);
        long long below = 0;
        for (int a = 0; a < 13; ++a) {
            const int na = m_available[a];
            if (na >= 2 && handOf(a, a) < firstFullHouse)
                below += na * (na - 1) / 2;
            if (na == 0)
                continue;
            for (int b = a + 1; b < 13; ++b)
                if (m_available[b] > 0 && handOf(a, b) < firstFullHouse)
                    below += na * m_available[b];
        }
        return m_belowFullHouse = below;
    }

    void countBoard(int cardA, int cardB)
    {
        int suits[4] = {m_boardSuits[0], m_boardSuits[1], m_boardSuits[2], m_boardSuits[3]};
        for (int c : {cardA, cardB})
            if (c >= 0)
                ++suits[c / 13];
        deals += m_total;
        int suit = 0;
        while (suit < 4 && suits[suit] < 3)
            ++suit;
        if (suit == 4) {
            wins += m_myRankWins;
            return;
        }
        unsigned onBoard = m_boardMask[suit];
        for (int c : {cardA, cardB})
            if (c >= 0 && c / 13 == suit)
                onBoard |= 1u << (c % 13);
        // Within a group the suit and its ranks on the board decide; boards that differ only
        // in the suits of other cards follow one another.
        FlushBoard &last = m_lastFlushBoard[suit];
        if (last.onBoard != onBoard) {
            last.onBoard = onBoard;
            last.wins = flushBoardWins(onBoard, suits[suit] >= 4, m_holeMask[suit]);
        }
        wins += last.wins;
    }

    // A board with three or more cards of one suit: the counts by ranks, less the pairs that
    // would not beat the player without their flush but do with it.
    long long flushBoardWins(unsigned onBoard, bool oneIsEnough, unsigned inHole)
    {
        const int myFlush = HandEvaluator::flushOrdinal(onBoard | inHole);
        const unsigned opponentSuited = 0x1FFFu & ~onBoard & ~inHole;
        // Without a flush of the player's and below a full house by ranks, every opponent
        // flush wins, and the pairs that it turns into wins are known from the group.
        if (!myFlush && m_myRankHand < HandEvaluator::firstOrdinalOfClass(5)) {
            long long w = m_myRankWins;
            for (unsigned xs = opponentSuited; xs; xs &= xs - 1) {
                const int x = __builtin_ctz(xs);
                const unsigned notBeating = m_notBeating[x] & opponentSuited;
                // A suited x with any other card of a rank that does not beat the player.
                if (oneIsEnough)
                    w -= notBeatingCards(x) - kBitCounts.of[notBeating];
                // Two suited cards, x the lower one.
                w -= kBitCounts.of[notBeating & (0x1FFEu << x) & 0x1FFFu];
            }
            return w;
        }
        const int mine = myFlush ? myFlush : m_myRankHand;
        // Without a flush, an opponent has at best four of a kind: a flush beats all but full
        // houses and fours, a straight flush beats them all.
        long long w = !myFlush                                                 ? m_myRankWins
                      : myFlush < HandEvaluator::firstOrdinalOfClass(8) ? belowFullHouse()
                                                                             : m_total;
        // Below a flush, every opponent flush wins.
        const bool everyFlushBeats = mine < HandEvaluator::firstOrdinalOfClass(5);

        int plain[13];
        for (int r = 0; r < 13; ++r)
            plain[r] = m_available[r] - int((opponentSuited >> r) & 1u);
        for (unsigned xs = opponentSuited; xs; xs &= xs - 1) {
            const int x = __builtin_ctz(xs);
            if (oneIsEnough && (everyFlushBeats || HandEvaluator::flushOrdinal(onBoard | 1u << x) > mine))
                for (int r = 0; r < 13; ++r)
                    if (handOf(x, r) <= mine)
                        w -= plain[r];
            for (unsigned ys = xs & (xs - 1); ys; ys &= ys - 1) {
                const int y = __builtin_ctz(ys);
                if (handOf(x, y) <= mine &&
                    (everyFlushBeats || HandEvaluator::flushOrdinal(onBoard | 1u << x | 1u << y) > mine))
                    --w;
            }
        }
        return w;
    }

    const Unseen &m_unseen;
    uint64_t m_rankKey[13];
    uint64_t m_holeKey = 0;
    uint64_t m_boardKey = 0;
    unsigned m_holeMask[4] = {};
    unsigned m_boardMask[4] = {};
    int m_boardSuits[4] = {};

    // The current group: opponent hands by ranks as ordinals (see HandEvaluator), lower rank
    // first (read through handOf).
    int m_available[13] = {};
    int m_hand[13][13] = {};
    long long m_total = 0;
    long long m_belowFullHouse = -1; // pairs that a flush beats, -1 until counted
    int m_myRankHand = 0;
    long long m_myRankWins = 0;
    // Per rank x: the ranks r whose pair with x does not beat the player's hand by ranks, and
    // (once counted) the number of unseen cards of those ranks.
    unsigned m_notBeating[13] = {};
    int m_notBeatingCards[13] = {};
    bool m_notBeatingCardsCounted = false;
    // Per suit, the last flush board of the group (its ranks of the suit) and its count.
    struct FlushBoard
    {
        unsigned onBoard = ~0u;
        long long wins = 0;
    };
    FlushBoard m_lastFlushBoard[4];
};

} // namespace

double WinShare::compute(const int *holeCards, const int *board, int boardCount)
{
    const int known = boardCount >= 5 ? 5 : boardCount == 4 ? 4 : 3;
    const Unseen unseen(holeCards, board, known);
    ShareCounter counter(holeCards, board, known, unseen);
    if (known == 5) {
        counter.countGroup(-1, -1);
    } else if (known == 4) {
        for (int r = 0; r < 13; ++r)
            counter.countGroup(r, -1);
    } else {
        for (int a = 0; a < 13; ++a)
            for (int b = a; b < 13; ++b)
                counter.countGroup(a, b);
    }
    return counter.deals ? double(counter.wins) / double(counter.deals) : 0.0;
}

#pragma once

// The situation codes of the computer player's table look-ups. Cards are card integers
// (suit * 13 + rank); the two hole cards come first.
class SituationCode
{
public:
    // Two hole cards and three flop cards: 80000 for a made hand (flush, straight, full house,
    // four of a kind, trips with a hole card), else a five-digit code of the draw, the trips,
    // the pairs or the high cards, with how many hole cards take part and how many cards rank
    // above or below them. It is the key of the flop chance table.
    static int flop(const int *cards);
    // Two hole cards and four board cards: 100, 99, 70, 50, 40, 30 or 10 by hand class.
    static int turn(const int *cards);

    // The five flop codes other than 80000 that the chance table has no row for: the two
    // royal-flush draws and three flush draws with a low hole card.
    static bool hasNoTableRow(int code)
    {
        return code == 50102 || code == 51102 || code == 51103 || code == 70112 || code == 70212;
    }
};

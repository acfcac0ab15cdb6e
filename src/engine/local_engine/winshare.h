#pragma once

// The computer player's exact chance of not losing against one opponent with unknown cards.
class WinShare
{
public:
    // holeCards: two card integers; board: boardCount (3, 4 or 5) card integers. Every
    // completion of the board from the unseen cards is combined with every pair of the
    // remaining unseen cards as the opponent's hole cards, so the result depends on the
    // cards' ranks and suit pattern only, never on which suits they are. A deal counts when
    // the player's hand is at least as good as the opponent's (ties count as wins). Returns
    // the counted share of all deals, 0 to 1.
    static double compute(const int *holeCards, const int *board, int boardCount);
};

#pragma once

// The computer player's chance tables before and on the flop, generated at build time by
// tools/gen_chancetables.cpp. A row holds the chance of winning (0 to 1, ties counting as
// wins) of the hands with its key against opponents with random cards, when the hand has
// 2 or fewer, 3, 4, or 5 and more active players.
struct ChanceRow
{
    int key;
    double chance[4];
};

class ChanceTables
{
public:
    static const int preflopRows = 169;
    static const int flopRows = 600;
    // Keyed by the hole-card code, ascending.
    static const ChanceRow preflop[preflopRows];
    // Keyed by the flop situation code; every code but 80000 and the five codes without a row.
    static const ChanceRow flop[flopRows];

    // The column for a number of active players.
    static int column(int players) { return players <= 2 ? 0 : players >= 5 ? 3 : players - 2; }
    // The chance of the first row with the key, or -1 when there is none.
    static double preflopChance(int code, int players) { return find(preflop, preflopRows, code, players); }
    static double flopChance(int code, int players) { return find(flop, flopRows, code, players); }

private:
    static double find(const ChanceRow *rows, int count, int key, int players)
    {
        for (int i = 0; i < count; ++i)
            if (rows[i].key == key)
                return rows[i].chance[column(players)];
        return -1.0;
    }
};

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/game.h"
#include "support/headlessdriver.h"
#include "support/testrandomsource.h"

// A game of computer players only, played headless with no history: a seeded random source
// deals the cards and makes the players' choices, and every computer move is counted.
// thirdSet: the seats decide with the third engine set instead of the first.
//
//   ComputerGame table(42, 10, true);
//   table.driver.playGame(5000);
class ComputerGame
{
public:
    ComputerGame(uint32_t seed, int players, bool thirdSet, const GameData &data);

    // Ten-seat tournament settings that end a game in tens of hands: start cash 1000,
    // small blind 10, doubled every fourth hand.
    static GameData fastGameData();

    // The sum of every seat's cash and set and the pot: constant for the whole game.
    int chipsInPlay() const;
    int seatsWithChips() const;

    struct Counts
    {
        long long actions[7] = {}; // computer moves by PlayerAction
        long long hands = 0;
        long long showdowns = 0; // hands that ended with two or more players still in
    };
    // Counts the hand that has just ended (call after each playHand).
    void countHand();
    const Counts &counts() const { return m_counts; }
    // Computer moves (third set) that checkMyAction would refuse a remote player, described.
    const std::vector<std::string> &refusedMoves() const { return m_refusedMoves; }

    class Driver : public HeadlessDriver
    {
    public:
        void logPlayerActionMsg(std::string playerName, int action, int setValue) override;
        long long actions[7] = {};
    };

    Driver driver;
    std::unique_ptr<Game> game;

private:
    SeededRandomSource m_source;
    ScopedRandomSource m_scope{m_source};
    Counts m_counts;
    std::vector<std::string> m_refusedMoves;
};

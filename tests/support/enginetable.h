#pragma once

#include <memory>
#include <vector>

#include "core/randomsource.h"
#include "engine/game.h"
#include "support/fixeddeck.h"
#include "support/headlessdriver.h"

// A local-engine game for tests: seats with unique ids 100 + seat (so that a mix-up of ids
// and seat numbers shows), a fixed deck installed as the random source, and the headless
// driver as its front end.
class EngineTable
{
public:
    static unsigned idOfSeat(int seat) { return 100u + unsigned(seat); }

    // cash[i] is the start cash of seat i (a negative value: the game's start cash); the
    // first hand is dealt by the given seat.
    EngineTable(const std::vector<int> &cash, int dealerSeat, GameData gameData = defaultGameData());

    static GameData defaultGameData();

    // The sum of every seat's cash and set and the pot: constant for the whole game.
    int chipsInPlay() const;
    std::shared_ptr<PlayerInterface> seat(int number) const { return game->getPlayerByNumber(number); }

    FixedDeck deck;
    HeadlessDriver driver;
    std::unique_ptr<Game> game;

private:
    ScopedRandomSource m_source{deck};
};

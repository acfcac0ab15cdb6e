/*
 * Builds a Game of computer seats with given stacks and dealer on the local engine, and sums its
 * chips so that tests can check that none appear or vanish.
 */
#include "support/enginetable.h"

#include "engine/boardinterface.h"
#include "engine/local_engine/localenginefactory.h"

GameData EngineTable::defaultGameData()
{
    GameData data;
    data.startCash = 1000;
    data.firstSmallBlind = 10;
    // High enough that the blinds stay the same throughout a short test.
    data.raiseSmallBlindEveryHands = 1000;
    return data;
}

EngineTable::EngineTable(const std::vector<int> &cash, int dealerSeat, GameData gameData)
{
    PlayerDataList players;
    for (size_t seat = 0; seat < cash.size(); ++seat) {
        auto data = std::make_shared<PlayerData>(idOfSeat(int(seat)), int(seat), playerTypeComputer,
                                                 playerRightsNormal, false);
        data->SetName("Player " + std::to_string(seat));
        data->SetStartCash(cash[seat]);
        players.push_back(data);
    }
    StartData start;
    start.numberOfPlayers = int(cash.size());
    start.startDealerPlayerId = idOfSeat(dealerSeat);
    game = std::make_unique<Game>(&driver, std::make_shared<LocalEngineFactory>(nullptr), players, gameData, start, 1,
                                  nullptr);
    // Comes last because the Game must exist first, while the Game was given the driver's address.
    driver.setGame(game.get());
}

int EngineTable::chipsInPlay() const
{
    int chips = game->getCurrentBoard()->getPot();
    for (const auto &seat : *game->getSeatsList())
        chips += seat->getMyCash() + seat->getMySet();
    return chips;
}

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/playerinterface.h"

class BoardInterface;
class BeRoInterface;
class GuiInterface;
class Log;

// Chooses the engine implementation: the game creates every hand, board, seat and betting
// round through it and never names a concrete class.
class EngineFactory
{
public:
    virtual ~EngineFactory() {}

    // Returns the hand dealt and ready to start.
    virtual std::shared_ptr<HandInterface> createHand(std::shared_ptr<EngineFactory> factory, GuiInterface *gui,
                                                      std::shared_ptr<BoardInterface> board, Log *log,
                                                      PlayerList seats, PlayerList activePlayers,
                                                      PlayerList runningPlayers, int handId, int startQuantityPlayers,
                                                      unsigned dealerPosition, int smallBlind, int startCash) = 0;
    virtual std::shared_ptr<BoardInterface> createBoard() = 0;
    virtual std::shared_ptr<PlayerInterface> createPlayer(int seat, unsigned uniqueId, PlayerType type,
                                                          const std::string &name, const std::string &avatarFile,
                                                          int startCash, bool active, bool stayOnTable,
                                                          int button) = 0;
    // Five rounds, indexed by GameState.
    virtual std::vector<std::shared_ptr<BeRoInterface>> createBeRo(HandInterface *hand, unsigned dealerPosition,
                                                                   int smallBlind) = 0;
};

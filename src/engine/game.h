#pragma once

#include <list>
#include <memory>
#include <string>

#include "core/stopwatch.h"
#include "engine/gamedata.h"
#include "engine/playerdata.h"
#include "engine/playerinterface.h"

class BoardInterface;
class EngineFactory;
class GuiInterface;
class HandInterface;
class Log;

typedef std::list<std::shared_ptr<PlayerData>> PlayerDataList;

// One poker game from the first deal to its end: ten seats, three player lists, the board,
// the current hand, the blind level and the dealer. Its callers decide when the game is
// over; until then they call initHand and startHand for every hand.
class Game
{
public:
    Game(GuiInterface *gui, std::shared_ptr<EngineFactory> factory, const PlayerDataList &playerDataList,
         const GameData &gameData, const StartData &startData, int gameId, Log *log);
    ~Game();
    Game(const Game &) = delete;
    Game &operator=(const Game &) = delete;

    // Raises the blinds when due, drops players without chips, creates the hand (dealt,
    // buttons set, blinds posted) and moves the dealer for the hand after it.
    void initHand();
    void startHand();

    std::shared_ptr<HandInterface> getCurrentHand() { return currentHand; }
    std::shared_ptr<const HandInterface> getCurrentHand() const { return currentHand; }
    std::shared_ptr<PlayerInterface> getPlayerByUniqueId(unsigned id) const;
    std::shared_ptr<PlayerInterface> getPlayerByNumber(int number) const;
    std::shared_ptr<PlayerInterface> getPlayerByName(const std::string &name) const;
    std::shared_ptr<PlayerInterface> getCurrentPlayer() const;

    PlayerList getSeatsList() const { return seatsList; }
    PlayerList getActivePlayerList() const { return activePlayerList; }
    int getCurrentHandID() const { return currentHandID; }
    // A network game joined in its middle continues the server's hand numbering.
    void setCurrentHandID(int id) { currentHandID = id; }
    unsigned getDealerPosition() const { return dealerPosition; }
    // A server table gives a rejoining dealer his new unique id.
    void setDealerPosition(unsigned id) { dealerPosition = id; }
    int getMyGameID() const { return myGameID; }
    int getCurrentSmallBlind() const { return currentSmallBlind; }
    std::shared_ptr<BoardInterface> getCurrentBoard() const { return currentBoard; }

    void raiseBlinds();

private:
    std::shared_ptr<EngineFactory> myFactory;
    GuiInterface *myGui;
    Log *myLog;
    std::shared_ptr<HandInterface> currentHand;
    std::shared_ptr<BoardInterface> currentBoard;
    PlayerList seatsList;
    PlayerList activePlayerList;
    PlayerList runningPlayerList;
    int startQuantityPlayers;
    int startCash;
    int startSmallBlind;
    int myGameID;
    int currentSmallBlind;
    int currentHandID = 0;
    unsigned dealerPosition;
    int lastHandBlindsRaised = 1;
    int lastTimeBlindsRaised = 0;
    GameData myGameData;
    std::list<int> blindsList;
    // Time since the game was built, on the monotonic clock so that a change of the system
    // time cannot stall or rush the blind raises.
    Stopwatch blindsTimer;
};

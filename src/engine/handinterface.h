/*
 * Contract through which callers run and inspect one deal without depending on the class behind
 * it. It holds no state: apart from the empty destructor, every operation is left to the
 * implementation. The player lists, the board and the four betting-round objects are reached
 * through getters, while values such as blind, dealer and current round have a setter paired with
 * their getter.
 */
#pragma once

#include <memory>

#include "engine/playerinterface.h"

// Forward declarations are enough because these types appear below only behind pointers; code that
// dereferences one must include its full definition.
class BoardInterface;
class BeRoInterface;
class GuiInterface;
class Log;

// One deal of a game.
class HandInterface
{
public:
    // Virtual, so deleting an implementation through this interface also runs the derived
    // destructor.
    virtual ~HandInterface() {}

    virtual void start() = 0;
    virtual PlayerList getSeatsList() const = 0;
    virtual PlayerList getActivePlayerList() const = 0;
    virtual PlayerList getRunningPlayerList() const = 0;
    virtual std::shared_ptr<BoardInterface> getBoard() const = 0;
    virtual std::shared_ptr<BeRoInterface> getPreflop() const = 0;
    virtual std::shared_ptr<BeRoInterface> getFlop() const = 0;
    virtual std::shared_ptr<BeRoInterface> getTurn() const = 0;
    virtual std::shared_ptr<BeRoInterface> getRiver() const = 0;
    // A borrowed pointer: the engine never owns its front end, so callers must not delete it.
    virtual GuiInterface *getGuiInterface() const = 0;
    virtual std::shared_ptr<BeRoInterface> getCurrentBeRo() const = 0;
    virtual Log *getLog() const = 0;
    virtual void setMyID(int id) = 0;
    virtual int getMyID() const = 0;
    virtual void setStartQuantityPlayers(int quantity) = 0;
    virtual int getStartQuantityPlayers() const = 0;
    virtual void setCurrentRound(GameState round) = 0;
    virtual GameState getCurrentRound() const = 0;
    virtual GameState getRoundBeforePostRiver() const = 0;
    virtual void setDealerPosition(int id) = 0;
    virtual int getDealerPosition() const = 0;
    virtual void setSmallBlind(int smallBlind) = 0;
    virtual int getSmallBlind() const = 0;
    virtual void setAllInCondition(bool condition) = 0;
    virtual bool getAllInCondition() const = 0;
    virtual void setStartCash(int cash) = 0;
    virtual int getStartCash() const = 0;
    virtual void setPreviousPlayerID(int id) = 0;
    virtual int getPreviousPlayerID() const = 0;
    virtual void setLastActionPlayerID(unsigned id) = 0;
    virtual unsigned getLastActionPlayerID() const = 0;
    virtual void setCardsShown(bool shown) = 0;
    virtual bool getCardsShown() const = 0;
    virtual void switchRounds() = 0;
    virtual PlayerListIterator getSeatIt(unsigned uniqueId) const = 0;
    virtual PlayerListIterator getActivePlayerIt(unsigned uniqueId) const = 0;
    virtual PlayerListIterator getRunningPlayerIt(unsigned uniqueId) const = 0;
};

/*
 * Abstract contract for the table's shared state: cards, pot, bets and showdown results, kept
 * apart from the hands so that one board serves a whole game.
 */
#pragma once

#include <list>

#include "engine/playerinterface.h"

// The community cards, the pot and the showdown results of a game.
class BoardInterface
{
public:
    virtual ~BoardInterface() {}

    // Game calls this once and later edits the lists in place, so an implementation that keeps
    // these shared pointers sees the players of each new hand.
    virtual void setPlayerLists(PlayerList seats, PlayerList active, PlayerList running) = 0;
    virtual void setMyCards(int *cards) = 0;
    virtual void getMyCards(int *cards) = 0;
    virtual int getPot() const = 0;
    virtual void setPot(int pot) = 0;
    virtual int getSets() const = 0;
    virtual void setSets(int sets) = 0;
    virtual void setAllInCondition(bool condition) = 0;
    virtual void setLastActionPlayerID(unsigned id) = 0;
    virtual void collectSets() = 0;
    virtual void collectPot() = 0;
    virtual void distributePot(unsigned dealerPosition) = 0;
    virtual void determinePlayerNeedToShowCards() = 0;
    virtual std::list<unsigned> getWinners() const = 0;
    virtual void setWinners(const std::list<unsigned> &winners) = 0;
    virtual std::list<unsigned> getPlayerNeedToShowCards() const = 0;
    virtual void setPlayerNeedToShowCards(const std::list<unsigned> &ids) = 0;
};

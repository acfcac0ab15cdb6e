/*
 * Abstract contract for one betting round, through which a hand's turn, blind positions, highest
 * bet and raise limits are read and set and the round is advanced step by step. The player to act
 * is held in two forms with separate setters, an id and a list iterator, so whoever moves the turn
 * has to keep the two in step.
 */
#pragma once

#include "engine/playerinterface.h"

// One betting round of a hand. Nothing loops by itself: each call does one step and the
// front end paces the steps.
class BeRoInterface
{
public:
    virtual ~BeRoInterface() {}

    virtual GameState getMyBeRoID() const = 0;
    virtual void setCurrentPlayersTurnId(unsigned id) = 0;
    virtual unsigned getCurrentPlayersTurnId() const = 0;
    // A list iterator stays valid only while its element is in the list; erasing that player
    // invalidates it.
    virtual void setCurrentPlayersTurnIt(PlayerListIterator it) = 0;
    virtual PlayerListIterator getCurrentPlayersTurnIt() const = 0;
    virtual void setSmallBlindPositionId(unsigned id) = 0;
    virtual unsigned getSmallBlindPositionId() const = 0;
    virtual void setBigBlindPositionId(unsigned id) = 0;
    virtual unsigned getBigBlindPositionId() const = 0;
    virtual void setHighestSet(int set) = 0;
    virtual int getHighestSet() const = 0;
    virtual void setHighestCardsValue(int value) = 0;
    virtual int getHighestCardsValue() const = 0;
    virtual void setMinimumRaise(int raise) = 0;
    virtual int getMinimumRaise() const = 0;
    virtual void setFullBetRule(bool rule) = 0;
    virtual bool getFullBetRule() const = 0;
    virtual bool getFirstRound() const = 0;
    virtual void skipFirstRunGui() = 0;
    virtual void nextPlayer() = 0;
    virtual void run() = 0;
    virtual void postRiverRun() = 0;
};

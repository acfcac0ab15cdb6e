#pragma once

#include "engine/berointerface.h"

// One betting round of the local engine. The flop, turn and river rounds are this class with
// their own id; the pre-flop and post-river rounds replace parts of it.
class LocalBeRo : public BeRoInterface
{
public:
    LocalBeRo(HandInterface *hand, unsigned dealerPosition, int smallBlind, GameState id);
    ~LocalBeRo() override;

    GameState getMyBeRoID() const override { return myBeRoID; }
    void setCurrentPlayersTurnId(unsigned id) override { currentPlayersTurnId = id; }
    unsigned getCurrentPlayersTurnId() const override { return currentPlayersTurnId; }
    void setCurrentPlayersTurnIt(PlayerListIterator it) override { currentPlayersTurnIt = it; }
    PlayerListIterator getCurrentPlayersTurnIt() const override { return currentPlayersTurnIt; }
    void setSmallBlindPositionId(unsigned id) override { smallBlindPositionId = id; }
    unsigned getSmallBlindPositionId() const override { return smallBlindPositionId; }
    void setBigBlindPositionId(unsigned id) override { bigBlindPositionId = id; }
    unsigned getBigBlindPositionId() const override { return bigBlindPositionId; }
    void setHighestSet(int set) override { highestSet = set; }
    int getHighestSet() const override { return highestSet; }
    void setHighestCardsValue(int) override {}
    int getHighestCardsValue() const override;
    void setMinimumRaise(int raise) override { minimumRaise = raise; }
    int getMinimumRaise() const override { return minimumRaise; }
    void setFullBetRule(bool rule) override { fullBetRule = rule; }
    bool getFullBetRule() const override { return fullBetRule; }
    bool getFirstRound() const override { return firstRound; }
    void skipFirstRunGui() override { firstRunGui = false; }
    void nextPlayer() override;
    void run() override;
    void postRiverRun() override {}

protected:
    // Every running player has put in the highest set (an empty list counts as level).
    bool bettingIsLevel() const;
    // Moves the bets into the pot, clears the running players' actions and lets the hand
    // switch to the next round.
    void endRound();
    // The running list's position of the player with the id; throws 10003 when absent.
    PlayerListIterator runningPlayer(unsigned id, int line) const;
    // The unique id of the running player after the one with the id, in ring order.
    unsigned nextRunningPlayerId(unsigned id, int line) const;
    // Gives the turn to currentPlayersTurnId on the front end: beRoAnimation2, or meInAction
    // for the local human player (unique id 0).
    void announceTurn() const;

    HandInterface *myHand;
    GameState myBeRoID;
    unsigned dealerPosition;
    unsigned smallBlindPositionId = 0;
    unsigned bigBlindPositionId = 0;
    int smallBlind;
    int highestSet = 0;
    int minimumRaise;
    bool fullBetRule = false;
    bool firstRun = true;
    bool firstRunGui = true;
    bool firstRound = true;
    PlayerListIterator currentPlayersTurnIt;
    unsigned currentPlayersTurnId = 0;
    unsigned firstRoundLastPlayersTurnId = 0;
    bool logBoardCardsDone = false;
};

class LocalBeRoFlop : public LocalBeRo
{
public:
    LocalBeRoFlop(HandInterface *hand, unsigned dealerPosition, int smallBlind)
        : LocalBeRo(hand, dealerPosition, smallBlind, gameStateFlop) {}
};

class LocalBeRoTurn : public LocalBeRo
{
public:
    LocalBeRoTurn(HandInterface *hand, unsigned dealerPosition, int smallBlind)
        : LocalBeRo(hand, dealerPosition, smallBlind, gameStateTurn) {}
};

class LocalBeRoRiver : public LocalBeRo
{
public:
    LocalBeRoRiver(HandInterface *hand, unsigned dealerPosition, int smallBlind)
        : LocalBeRo(hand, dealerPosition, smallBlind, gameStateRiver) {}
};

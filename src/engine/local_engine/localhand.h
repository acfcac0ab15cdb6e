/*
 * Declares the state of a single deal and the accessors through which players, betting rounds and
 * the GUI reach it. Most setters just store a value, whereas setCurrentRound and
 * setLastActionPlayerID also pass it on to the log or the board. The betting round objects sit in
 * one vector indexed by GameState, so currentRound decides which of them is in force.
 */
#pragma once

#include <memory>
#include <vector>

#include "engine/handinterface.h"

class EngineFactory;

// One deal of the local engine: shuffles and deals at construction, gives the buttons and
// posts the blinds; switchRounds keeps the running list current after every action.
class LocalHand : public HandInterface
{
public:
    LocalHand(std::shared_ptr<EngineFactory> factory, GuiInterface *gui, std::shared_ptr<BoardInterface> board,
              Log *log, PlayerList seats, PlayerList activePlayers, PlayerList runningPlayers, int id,
              int startQuantityPlayers, unsigned dealerPosition, int smallBlind, int startCash);
    ~LocalHand() override;

    void start() override;
    PlayerList getSeatsList() const override { return seatsList; }
    PlayerList getActivePlayerList() const override { return activePlayerList; }
    PlayerList getRunningPlayerList() const override { return runningPlayerList; }
    std::shared_ptr<BoardInterface> getBoard() const override { return myBoard; }
    // This getter and its neighbours index the vector unchecked, so they are valid once the
    // constructor has filled it.
    std::shared_ptr<BeRoInterface> getPreflop() const override { return myBeRo[gameStatePreflop]; }
    std::shared_ptr<BeRoInterface> getFlop() const override { return myBeRo[gameStateFlop]; }
    std::shared_ptr<BeRoInterface> getTurn() const override { return myBeRo[gameStateTurn]; }
    std::shared_ptr<BeRoInterface> getRiver() const override { return myBeRo[gameStateRiver]; }
    GuiInterface *getGuiInterface() const override { return myGui; }
    std::shared_ptr<BeRoInterface> getCurrentBeRo() const override { return myBeRo[currentRound]; }
    Log *getLog() const override { return myLog; }
    void setMyID(int id) override { myID = id; }
    int getMyID() const override { return myID; }
    void setStartQuantityPlayers(int quantity) override { startQuantityPlayers = quantity; }
    int getStartQuantityPlayers() const override { return startQuantityPlayers; }
    void setCurrentRound(GameState round) override;
    GameState getCurrentRound() const override { return currentRound; }
    GameState getRoundBeforePostRiver() const override { return roundBeforePostRiver; }
    // The position is a unique player ID, converted between signed and unsigned here. Setting it
    // does not move the buttons; that takes assignButtons.
    void setDealerPosition(int id) override { dealerPosition = unsigned(id); }
    int getDealerPosition() const override { return int(dealerPosition); }
    // Changes the stored amount alone: blinds already posted stay as they are, and the betting
    // rounds were given their own value at creation.
    void setSmallBlind(int blind) override { smallBlind = blind; }
    int getSmallBlind() const override { return smallBlind; }
    void setAllInCondition(bool condition) override { allInCondition = condition; }
    bool getAllInCondition() const override { return allInCondition; }
    void setStartCash(int cash) override { startCash = cash; }
    int getStartCash() const override { return startCash; }
    void setPreviousPlayerID(int id) override { previousPlayerID = id; }
    int getPreviousPlayerID() const override { return previousPlayerID; }
    void setLastActionPlayerID(unsigned id) override;
    unsigned getLastActionPlayerID() const override { return lastActionPlayerID; }
    void setCardsShown(bool shown) override { cardsShown = shown; }
    bool getCardsShown() const override { return cardsShown; }
    void switchRounds() override;
    PlayerListIterator getSeatIt(unsigned uniqueId) const override;
    PlayerListIterator getActivePlayerIt(unsigned uniqueId) const override;
    PlayerListIterator getRunningPlayerIt(unsigned uniqueId) const override;

    // The constructor calls both, in this order. Calling setBlinds again would add a second blind
    // to the sets, because setMySet accumulates.
    void assignButtons();
    void setBlinds();

private:
    // Whether the one player who is not all in can no longer be challenged.
    bool lastPlayerCannotBeChallenged() const;

    std::shared_ptr<EngineFactory> myFactory;
    // Borrowed and used without a null check, so a GUI object must exist for the whole hand.
    GuiInterface *myGui;
    std::shared_ptr<BoardInterface> myBoard;
    // Borrowed and optional: the hand tests it for null before each use.
    Log *myLog;
    PlayerList seatsList;
    PlayerList activePlayerList;
    // Shrinks during the hand as switchRounds erases folded and all-in players.
    PlayerList runningPlayerList;
    std::vector<std::shared_ptr<BeRoInterface>> myBeRo;
    int myID;
    int startQuantityPlayers;
    unsigned dealerPosition;
    // Both blind positions start as the dealer's ID and receive their real values in
    // assignButtons.
    unsigned smallBlindPosition;
    unsigned bigBlindPosition;
    GameState currentRound = gameStatePreflop;
    GameState roundBeforePostRiver = gameStatePreflop;
    int smallBlind;
    int startCash;
    // Minus one means nobody has acted yet, which makes switchRounds skip the action log and the
    // group box refresh.
    int previousPlayerID = -1;
    unsigned lastActionPlayerID = 0;
    bool allInCondition = false;
    bool cardsShown = false;
};

/*
 * Declares the hand through which the lists, the board and the betting rounds of a network game
 * are reached. What is fixed at construction, such as the board and the rounds, is handed out
 * without a lock; what changes later is read and written under the mirror mutex. The player lists
 * are returned as pointers to the live lists, so walking one while switchRounds may run needs the
 * mutex as well.
 */
#pragma once

#include <memory>
#include <vector>

#include "engine/handinterface.h"
#include "net/client/clientenginefactory.h"

// One hand of the mirror. It decides nothing: the client states write into it what the
// server reports; the only behaviour keeps the running list and the current player in step
// after an action (switchRounds).
class ClientHand : public HandInterface
{
public:
    // The factory, the board and the lists of seats and active players must not be null, as the
    // constructor uses them at once. dealerPosition is compared with unique player IDs, so it is
    // an ID and not a seat number.
    ClientHand(std::shared_ptr<MirrorMutex> mirrorMutex, std::shared_ptr<EngineFactory> factory, GuiInterface *gui,
               std::shared_ptr<BoardInterface> board, Log *log, PlayerList seats, PlayerList activePlayers,
               PlayerList runningPlayers, int handId, int startQuantityPlayers, unsigned dealerPosition,
               int smallBlind, int startCash);
    ~ClientHand() override;
    // Copying is barred because the seats and the rounds were given the address of this very
    // object.
    ClientHand(const ClientHand &) = delete;
    ClientHand &operator=(const ClientHand &) = delete;

    void start() override {}
    PlayerList getSeatsList() const override;
    PlayerList getActivePlayerList() const override;
    PlayerList getRunningPlayerList() const override;
    std::shared_ptr<BoardInterface> getBoard() const override { return m_board; }
    // This and the next three getters index without a check or a lock: the vector is filled in the
    // constructor and not changed afterwards.
    std::shared_ptr<BeRoInterface> getPreflop() const override { return m_bettingRounds[gameStatePreflop]; }
    std::shared_ptr<BeRoInterface> getFlop() const override { return m_bettingRounds[gameStateFlop]; }
    std::shared_ptr<BeRoInterface> getTurn() const override { return m_bettingRounds[gameStateTurn]; }
    std::shared_ptr<BeRoInterface> getRiver() const override { return m_bettingRounds[gameStateRiver]; }
    GuiInterface *getGuiInterface() const override { return m_gui; }
    std::shared_ptr<BeRoInterface> getCurrentBeRo() const override;
    Log *getLog() const override { return m_log; }
    void setMyID(int id) override;
    int getMyID() const override;
    void setStartQuantityPlayers(int quantity) override;
    int getStartQuantityPlayers() const override;
    void setCurrentRound(GameState round) override;
    GameState getCurrentRound() const override;
    GameState getRoundBeforePostRiver() const override;
    void setDealerPosition(int id) override;
    int getDealerPosition() const override;
    void setSmallBlind(int smallBlind) override;
    int getSmallBlind() const override;
    void setAllInCondition(bool condition) override;
    bool getAllInCondition() const override;
    void setStartCash(int cash) override;
    int getStartCash() const override;
    void setPreviousPlayerID(int id) override;
    int getPreviousPlayerID() const override;
    void setLastActionPlayerID(unsigned id) override;
    unsigned getLastActionPlayerID() const override;
    void setCardsShown(bool shown) override;
    bool getCardsShown() const override;
    // Drops players who folded or went all-in from the running list; after each removal the
    // player before the removed one (the list read as a ring) becomes the current player.
    void switchRounds() override;
    // These three lookups return the end iterator of their own list for an unknown ID, so the
    // result must be compared with the end of that same list.
    PlayerListIterator getSeatIt(unsigned uniqueId) const override;
    PlayerListIterator getActivePlayerIt(unsigned uniqueId) const override;
    PlayerListIterator getRunningPlayerIt(unsigned uniqueId) const override;

private:
    PlayerListIterator findIn(const PlayerList &list, unsigned uniqueId) const;

    const std::shared_ptr<MirrorMutex> m_mutex;
    const std::shared_ptr<EngineFactory> m_factory;
    // Not owned, like m_log: both must outlive every use through this hand.
    GuiInterface *const m_gui;
    // Shared with the game and reused by later hands, hence the resets in the constructor.
    const std::shared_ptr<BoardInterface> m_board;
    Log *const m_log;
    const PlayerList m_seatsList;
    const PlayerList m_activePlayerList;
    // Only the pointer is const; switchRounds erases from the list itself, and every holder of the
    // same list sees it shrink.
    const PlayerList m_runningPlayerList;
    // Indexed by GameState, with the last entry as fallback in getCurrentBeRo.
    std::vector<std::shared_ptr<BeRoInterface>> m_bettingRounds;
    int m_myId;
    int m_startQuantityPlayers;
    int m_dealerPosition;
    GameState m_currentRound = gameStatePreflop;
    const GameState m_roundBeforePostRiver = gameStatePreflop;
    int m_smallBlind;
    int m_startCash;
    int m_previousPlayerId = -1;
    // The board holds a copy, so change it through setLastActionPlayerID; the same goes for
    // m_allInCondition and its setter.
    unsigned m_lastActionPlayerId = 0;
    bool m_allInCondition = false;
    bool m_cardsShown = false;
};

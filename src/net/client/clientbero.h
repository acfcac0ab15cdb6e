/*
 * Declares a betting round that is plain storage, under the mutex it shares with the hand, the
 * board and the seats. The calls that would advance play, such as run and nextPlayer, have empty
 * bodies, so its values change only through the setters. The factory makes the rounds for a hand,
 * and each keeps a plain pointer back to it.
 */
#pragma once

#include <memory>

#include "engine/berointerface.h"
#include "net/client/clientenginefactory.h"

// One betting round of the mirror: it only holds what the client states write from the
// server's messages; the server drives the rounds, so running them here does nothing.
class ClientBeRo : public BeRoInterface
{
public:
    ClientBeRo(std::shared_ptr<MirrorMutex> mirrorMutex, GameState round, HandInterface *hand, int smallBlind);
    ~ClientBeRo() override;

    // Takes no lock because m_round is const.
    GameState getMyBeRoID() const override { return m_round; }
    void setCurrentPlayersTurnId(unsigned id) override;
    unsigned getCurrentPlayersTurnId() const override;
    void setCurrentPlayersTurnIt(PlayerListIterator it) override;
    PlayerListIterator getCurrentPlayersTurnIt() const override;
    void setSmallBlindPositionId(unsigned id) override;
    unsigned getSmallBlindPositionId() const override;
    void setBigBlindPositionId(unsigned id) override;
    unsigned getBigBlindPositionId() const override;
    void setHighestSet(int set) override;
    int getHighestSet() const override;
    void setHighestCardsValue(int value) override;
    int getHighestCardsValue() const override;
    void setMinimumRaise(int raise) override;
    int getMinimumRaise() const override;
    void setFullBetRule(bool rule) override;
    bool getFullBetRule() const override;
    bool getFirstRound() const override;
    void skipFirstRunGui() override {}
    void nextPlayer() override {}
    void run() override {}
    void postRiverRun() override {}

    HandInterface *getHand() const { return m_hand; }

private:
    const std::shared_ptr<MirrorMutex> m_mutex;
    const GameState m_round;
    // Not owned: the hand holds its rounds by shared_ptr, and an owning pointer back would keep
    // both alive for ever. A round kept longer than its hand must not use this.
    HandInterface *const m_hand;
    int m_highestCardsValue = 0;
    // Belongs to no list until setCurrentPlayersTurnIt is called, so it must not be dereferenced
    // before that.
    PlayerListIterator m_currentPlayersTurnIt{};
    unsigned m_smallBlindPositionId = 0;
    unsigned m_bigBlindPositionId = 0;
    unsigned m_currentPlayersTurnId = 0;
    int m_highestSet = 0;
    bool m_firstRound = true;
    int m_minimumRaise;
    bool m_fullBetRule = false;
};

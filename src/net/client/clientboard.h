#pragma once

#include <list>
#include <memory>

#include "engine/boardinterface.h"
#include "net/client/clientenginefactory.h"

// The board of the mirror: cards, pot and showdown results as the server reports them. The
// server distributes the pot; the board only collects the sets and works out who shows.
class ClientBoard : public BoardInterface
{
public:
    explicit ClientBoard(std::shared_ptr<MirrorMutex> mirrorMutex);
    ~ClientBoard() override;

    void setPlayerLists(PlayerList seats, PlayerList active, PlayerList running) override;
    void setMyCards(int *cards) override;
    void getMyCards(int *cards) override;
    int getPot() const override;
    void setPot(int pot) override;
    int getSets() const override;
    void setSets(int sets) override;
    void setAllInCondition(bool condition) override;
    void setLastActionPlayerID(unsigned id) override;
    void collectSets() override;
    void collectPot() override;
    void distributePot(unsigned) override {}
    void determinePlayerNeedToShowCards() override;
    std::list<unsigned> getWinners() const override;
    void setWinners(const std::list<unsigned> &winners) override;
    std::list<unsigned> getPlayerNeedToShowCards() const override;
    void setPlayerNeedToShowCards(const std::list<unsigned> &ids) override;

private:
    int sumOfSets() const;

    const std::shared_ptr<MirrorMutex> m_mutex;
    PlayerList m_seatsList;
    PlayerList m_activePlayerList;
    PlayerList m_runningPlayerList;
    std::list<unsigned> m_winners;
    std::list<unsigned> m_playerNeedToShowCards;
    int m_cards[5] = {0, 0, 0, 0, 0};
    int m_pot = 0;
    int m_sets = 0;
    bool m_allInCondition = false;
    unsigned m_lastActionPlayerId = 0;
};

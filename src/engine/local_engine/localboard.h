#pragma once

#include <list>

#include "engine/boardinterface.h"

// The community cards, the pot and the showdown of a local or server game; one per game.
class LocalBoard : public BoardInterface
{
public:
    LocalBoard();
    ~LocalBoard() override;

    void setPlayerLists(PlayerList seats, PlayerList active, PlayerList running) override;
    void setMyCards(int *cards) override;
    void getMyCards(int *cards) override;
    int getPot() const override { return pot; }
    void setPot(int thePot) override { pot = thePot; }
    int getSets() const override { return sets; }
    void setSets(int theSets) override { sets = theSets; }
    void setAllInCondition(bool condition) override { allInCondition = condition; }
    void setLastActionPlayerID(unsigned id) override { lastActionPlayerID = id; }
    void collectSets() override;
    void collectPot() override;
    // Pays the pot level by level: each level is the next-smallest remaining contribution
    // and goes to the best unfolded hand among those who put in at least that much.
    void distributePot(unsigned dealerPosition) override;
    void determinePlayerNeedToShowCards() override;
    std::list<unsigned> getWinners() const override { return winners; }
    void setWinners(const std::list<unsigned> &w) override { winners = w; }
    std::list<unsigned> getPlayerNeedToShowCards() const override { return playerNeedToShowCards; }
    void setPlayerNeedToShowCards(const std::list<unsigned> &ids) override { playerNeedToShowCards = ids; }

private:
    void payWinner(PlayerInterface &player, int amount);

    PlayerList seatsList;
    PlayerList activePlayerList;
    PlayerList runningPlayerList;
    std::list<unsigned> winners;
    std::list<unsigned> playerNeedToShowCards;
    int myCards[5] = {0, 0, 0, 0, 0};
    int pot = 0;
    int sets = 0;
    bool allInCondition = false;
    unsigned lastActionPlayerID = 0;
};

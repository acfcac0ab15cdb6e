/*
 * Keeps the table's cards, pot, sets and showdown lists, and derives the sums from the seats.
 * setPlayerLists has to come first, since the sums read the seats and the showdown check reads the
 * active players. The all-in flag and the last aggressor must also be set before
 * determinePlayerNeedToShowCards, which works from the board's own copies.
 */
#include "net/client/clientboard.h"

#include <algorithm>

#include "engine/showdownshowers.h"

ClientBoard::ClientBoard(std::shared_ptr<MirrorMutex> mirrorMutex) : m_mutex(std::move(mirrorMutex)) {}

ClientBoard::~ClientBoard() = default;

void ClientBoard::setPlayerLists(PlayerList seats, PlayerList active, PlayerList running)
{
    MirrorLock lock(*m_mutex);
    m_seatsList = std::move(seats);
    m_activePlayerList = std::move(active);
    m_runningPlayerList = std::move(running);
}

// Reads exactly five ints from the caller's array; getMyCards writes as many, so both need room
// for five.
void ClientBoard::setMyCards(int *cards)
{
    MirrorLock lock(*m_mutex);
    std::copy(cards, cards + 5, m_cards);
}

void ClientBoard::getMyCards(int *cards)
{
    MirrorLock lock(*m_mutex);
    std::copy(m_cards, m_cards + 5, cards);
}

MIRROR_ACCESSORS(ClientBoard, int, setPot, getPot, m_pot)
MIRROR_ACCESSORS(ClientBoard, int, setSets, getSets, m_sets)

void ClientBoard::setAllInCondition(bool condition)
{
    MirrorLock lock(*m_mutex);
    m_allInCondition = condition;
}

void ClientBoard::setLastActionPlayerID(unsigned id)
{
    MirrorLock lock(*m_mutex);
    m_lastActionPlayerId = id;
}

// Takes no lock itself: the caller must hold the mutex. Without a seats list the sum is 0.
int ClientBoard::sumOfSets() const
{
    int sum = 0;
    if (m_seatsList)
        for (const auto &seat : *m_seatsList)
            sum += seat->getMySet();
    return sum;
}

// Replaces m_sets instead of adding to it, so repeated calls do not count a set twice.
void ClientBoard::collectSets()
{
    MirrorLock lock(*m_mutex);
    m_sets = sumOfSets();
}

void ClientBoard::collectPot()
{
    MirrorLock lock(*m_mutex);
    // The sum must be taken before the seats are reset below. With a pot of 100 and sets of 20 and
    // 40, the pot becomes 160 and m_sets 0.
    m_pot += sumOfSets();
    m_sets = 0;
    if (m_seatsList)
        for (const auto &seat : *m_seatsList)
            seat->setMySetNull();
}

void ClientBoard::determinePlayerNeedToShowCards()
{
    MirrorLock lock(*m_mutex);
    m_playerNeedToShowCards = playersWhoMustShow(m_activePlayerList, m_allInCondition, m_lastActionPlayerId);
}

std::list<unsigned> ClientBoard::getWinners() const
{
    MirrorLock lock(*m_mutex);
    return m_winners;
}

void ClientBoard::setWinners(const std::list<unsigned> &winners)
{
    MirrorLock lock(*m_mutex);
    m_winners = winners;
}

std::list<unsigned> ClientBoard::getPlayerNeedToShowCards() const
{
    MirrorLock lock(*m_mutex);
    return m_playerNeedToShowCards;
}

void ClientBoard::setPlayerNeedToShowCards(const std::list<unsigned> &ids)
{
    MirrorLock lock(*m_mutex);
    m_playerNeedToShowCards = ids;
}

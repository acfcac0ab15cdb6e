/*
 * Sets up a hand from the player lists, then stores what is reported about it and looks players up
 * by unique ID. The constructor resets the seats and the board before it asks the factory for the
 * betting rounds. From then on the current round selects which of them getCurrentBeRo returns, and
 * switchRounds writes the current player there. The all-in flag and the last aggressor are passed
 * on to the board, whose showdown check reads them.
 */
#include "net/client/clienthand.h"

#include "engine/berointerface.h"
#include "engine/boardinterface.h"
#include "engine/playerinterface.h"

ClientHand::ClientHand(std::shared_ptr<MirrorMutex> mirrorMutex, std::shared_ptr<EngineFactory> factory,
                       GuiInterface *gui, std::shared_ptr<BoardInterface> board, Log *log, PlayerList seats,
                       PlayerList activePlayers, PlayerList runningPlayers, int handId, int startQuantityPlayers,
                       unsigned dealerPosition, int smallBlind, int startCash)
    : m_mutex(std::move(mirrorMutex)), m_factory(std::move(factory)), m_gui(gui), m_board(std::move(board)),
      m_log(log), m_seatsList(std::move(seats)), m_activePlayerList(std::move(activePlayers)),
      m_runningPlayerList(std::move(runningPlayers)), m_myId(handId), m_startQuantityPlayers(startQuantityPlayers),
      m_dealerPosition(static_cast<int>(dealerPosition)), m_smallBlind(smallBlind), m_startCash(startCash)
{
    // The seats change under the GUI thread's eyes: set them up in one go.
    MirrorLock lock(*m_mutex);
    // Every seat is linked to this hand, also those that do not play it; the cash, card value and
    // button below are reset for active players only.
    for (const auto &seat : *m_seatsList) {
        seat->setHand(this);
        seat->setMyCardsFlip(false, 0);
    }
    for (const auto &player : *m_activePlayerList) {
        player->setMyRoundStartCash(player->getMyCash());
        player->setMyCardsValueInt(0);
        // Clearing the button first removes the one left from an earlier hand. If dealerPosition
        // matches no active player, nobody gets the dealer button.
        player->setMyButton(buttonNone);
        if (player->getMyUniqueID() == dealerPosition)
            player->setMyButton(buttonDealer);
    }
    // The board lives for the whole game; an all-in or an aggressor of an earlier hand must
    // not decide who shows at this hand's showdown.
    m_board->setAllInCondition(false);
    m_board->setLastActionPlayerID(0);
    // The rounds receive this while the constructor is still running, which works because
    // ClientBeRo only stores the pointer.
    m_bettingRounds = m_factory->createBeRo(this, dealerPosition, smallBlind);
}

ClientHand::~ClientHand() = default;

MIRROR_ACCESSORS(ClientHand, int, setMyID, getMyID, m_myId)
MIRROR_ACCESSORS(ClientHand, int, setStartQuantityPlayers, getStartQuantityPlayers, m_startQuantityPlayers)
MIRROR_ACCESSORS(ClientHand, GameState, setCurrentRound, getCurrentRound, m_currentRound)
MIRROR_ACCESSORS(ClientHand, int, setDealerPosition, getDealerPosition, m_dealerPosition)
MIRROR_ACCESSORS(ClientHand, int, setSmallBlind, getSmallBlind, m_smallBlind)
MIRROR_ACCESSORS(ClientHand, int, setStartCash, getStartCash, m_startCash)
MIRROR_ACCESSORS(ClientHand, int, setPreviousPlayerID, getPreviousPlayerID, m_previousPlayerId)
MIRROR_ACCESSORS(ClientHand, bool, setCardsShown, getCardsShown, m_cardsShown)

PlayerList ClientHand::getSeatsList() const
{
    MirrorLock lock(*m_mutex);
    return m_seatsList;
}

PlayerList ClientHand::getActivePlayerList() const
{
    MirrorLock lock(*m_mutex);
    return m_activePlayerList;
}

PlayerList ClientHand::getRunningPlayerList() const
{
    MirrorLock lock(*m_mutex);
    return m_runningPlayerList;
}

// A negative round becomes a huge size_t, so the single comparison covers both ends. back() needs
// at least one round, so the factory must not return an empty vector.
std::shared_ptr<BeRoInterface> ClientHand::getCurrentBeRo() const
{
    MirrorLock lock(*m_mutex);
    // A round outside the five would index past the rounds; the last one is the closest.
    const size_t index = static_cast<size_t>(m_currentRound);
    return index < m_bettingRounds.size() ? m_bettingRounds[index] : m_bettingRounds.back();
}

// No lock is needed: the value is const and stays at preflop.
GameState ClientHand::getRoundBeforePostRiver() const
{
    return m_roundBeforePostRiver;
}

// The board needs its own copy because determinePlayerNeedToShowCards looks only there; both are
// written under one lock so they cannot differ.
void ClientHand::setAllInCondition(bool condition)
{
    MirrorLock lock(*m_mutex);
    m_allInCondition = condition;
    m_board->setAllInCondition(condition);
}

bool ClientHand::getAllInCondition() const
{
    MirrorLock lock(*m_mutex);
    return m_allInCondition;
}

void ClientHand::setLastActionPlayerID(unsigned id)
{
    MirrorLock lock(*m_mutex);
    m_lastActionPlayerId = id;
    m_board->setLastActionPlayerID(id);
}

unsigned ClientHand::getLastActionPlayerID() const
{
    MirrorLock lock(*m_mutex);
    return m_lastActionPlayerId;
}

// With running players 3, 5, 7 where 3 and 7 folded, removing 3 makes 7 current, 5 stays, and
// removing 7 makes 5 current. A predecessor that is itself dropped later is thus replaced, and the
// final current player is still in the list.
void ClientHand::switchRounds()
{
    MirrorLock lock(*m_mutex);
    auto &running = *m_runningPlayerList;
    for (auto it = running.begin(); it != running.end();) {
        const PlayerAction action = (*it)->getMyAction();
        if (action != playerActionFold && action != playerActionAllIn) {
            ++it;
            continue;
        }
        // Has to be found before the erase, which invalidates it. For a sole remaining player the
        // predecessor is that player, which is why the ID is not used once the list is empty.
        auto predecessor = (it == running.begin()) ? std::prev(running.end()) : std::prev(it);
        const unsigned predecessorId = (*predecessor)->getMyUniqueID();
        it = running.erase(it);
        // When nobody is left, the current player's ID keeps its last value.
        if (!running.empty())
            getCurrentBeRo()->setCurrentPlayersTurnId(predecessorId);
    }
}

// Returns the end of that list when the ID is not found, so callers must compare before
// dereferencing. The lock ends with the call: an iterator into the running list becomes invalid
// once switchRounds erases its player, unless the caller holds the mutex meanwhile.
PlayerListIterator ClientHand::findIn(const PlayerList &list, unsigned uniqueId) const
{
    MirrorLock lock(*m_mutex);
    auto it = list->begin();
    while (it != list->end() && (*it)->getMyUniqueID() != uniqueId)
        ++it;
    return it;
}

PlayerListIterator ClientHand::getSeatIt(unsigned uniqueId) const
{
    return findIn(m_seatsList, uniqueId);
}

PlayerListIterator ClientHand::getActivePlayerIt(unsigned uniqueId) const
{
    return findIn(m_activePlayerList, uniqueId);
}

PlayerListIterator ClientHand::getRunningPlayerIt(unsigned uniqueId) const
{
    return findIn(m_runningPlayerList, uniqueId);
}

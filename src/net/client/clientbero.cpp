/*
 * Guards the values of one betting round: each store or read takes the shared mirror mutex for
 * just that field. Two calls in a row are two separate locks, so a caller that needs values which
 * belong together must hold the mutex around both, which a recursive mutex allows.
 */
#include "net/client/clientbero.h"

// With a small blind of 10 the minimum raise starts at 20 and stays there until setMinimumRaise
// replaces it.
ClientBeRo::ClientBeRo(std::shared_ptr<MirrorMutex> mirrorMutex, GameState round, HandInterface *hand, int smallBlind)
    : m_mutex(std::move(mirrorMutex)), m_round(round), m_hand(hand), m_minimumRaise(2 * smallBlind)
{
}

ClientBeRo::~ClientBeRo() = default;

MIRROR_ACCESSORS(ClientBeRo, unsigned, setCurrentPlayersTurnId, getCurrentPlayersTurnId, m_currentPlayersTurnId)
MIRROR_ACCESSORS(ClientBeRo, PlayerListIterator, setCurrentPlayersTurnIt, getCurrentPlayersTurnIt, m_currentPlayersTurnIt)
MIRROR_ACCESSORS(ClientBeRo, unsigned, setSmallBlindPositionId, getSmallBlindPositionId, m_smallBlindPositionId)
MIRROR_ACCESSORS(ClientBeRo, unsigned, setBigBlindPositionId, getBigBlindPositionId, m_bigBlindPositionId)
MIRROR_ACCESSORS(ClientBeRo, int, setHighestSet, getHighestSet, m_highestSet)
MIRROR_ACCESSORS(ClientBeRo, int, setHighestCardsValue, getHighestCardsValue, m_highestCardsValue)
MIRROR_ACCESSORS(ClientBeRo, int, setMinimumRaise, getMinimumRaise, m_minimumRaise)
MIRROR_ACCESSORS(ClientBeRo, bool, setFullBetRule, getFullBetRule, m_fullBetRule)

bool ClientBeRo::getFirstRound() const
{
    MirrorLock lock(*m_mutex);
    return m_firstRound;
}

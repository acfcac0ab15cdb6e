/*
 * Keeps the client's copy of one player's state, shared between threads through the mutex passed
 * at construction. Setters store what the caller reports and getters hand out copies, so a reader
 * holds no reference into the seat. Two small arrays keep recent bets and aggression flags, which
 * their getters turn into an average and a count. Turning the cards over also logs them through
 * the hand's front end, and the show-cards query asks the hand's board, so both depend on setHand
 * having supplied a hand.
 */
#include "net/client/clientplayer.h"

#include <algorithm>
#include <iterator>
#include <list>

#include "engine/boardinterface.h"
#include "engine/guiinterface.h"
#include "engine/handinterface.h"

// The seat keeps its own share of the mutex, so the lock lives at least as long as the seat. The
// start cash fills m_cash alone; the round start cash stays 0 until it is set.
ClientPlayer::ClientPlayer(std::shared_ptr<MirrorMutex> mirrorMutex, ConfigFile * /*config*/, int id, unsigned uniqueId,
                           PlayerType type, const std::string &name, const std::string &avatar, int startCash,
                           bool active, bool stayOnTable, int button)
    : m_mutex(std::move(mirrorMutex)), m_id(id), m_uniqueId(uniqueId), m_type(type), m_name(name),
      m_avatar(avatar), m_cash(startCash), m_button(button), m_activeStatus(active),
      m_stayOnTableStatus(stayOnTable)
{
}

ClientPlayer::~ClientPlayer() = default;

MIRROR_ACCESSORS(ClientPlayer, unsigned, setMyUniqueID, getMyUniqueID, m_uniqueId)
MIRROR_ACCESSORS(ClientPlayer, int, setMyDude, getMyDude, m_dude)
MIRROR_ACCESSORS(ClientPlayer, int, setMyDude4, getMyDude4, m_dude4)
MIRROR_ACCESSORS(ClientPlayer, int, setMyCash, getMyCash, m_cash)
MIRROR_ACCESSORS(ClientPlayer, int, setMyButton, getMyButton, m_button)
MIRROR_ACCESSORS(ClientPlayer, bool, setMyActiveStatus, getMyActiveStatus, m_activeStatus)
MIRROR_ACCESSORS(ClientPlayer, bool, setMyStayOnTableStatus, getMyStayOnTableStatus, m_stayOnTableStatus)
MIRROR_ACCESSORS(ClientPlayer, bool, setMyTurn, getMyTurn, m_turn)
MIRROR_ACCESSORS(ClientPlayer, int, setMyCardsValueInt, getMyCardsValueInt, m_cardsValueInt)
MIRROR_ACCESSORS(ClientPlayer, bool, setLogHoleCardsDone, getLogHoleCardsDone, m_logHoleCardsDone)
MIRROR_ACCESSORS(ClientPlayer, int, setMyRoundStartCash, getMyRoundStartCash, m_roundStartCash)
MIRROR_ACCESSORS(ClientPlayer, int, setLastMoneyWon, getLastMoneyWon, m_lastMoneyWon)
MIRROR_ACCESSORS(ClientPlayer, int, setSBluff, getSBluff, m_sBluff)
MIRROR_ACCESSORS(ClientPlayer, bool, setSBluffStatus, getSBluffStatus, m_sBluffStatus)
MIRROR_ACCESSORS(ClientPlayer, bool, setIsSessionActive, isSessionActive, m_sessionActive)
MIRROR_ACCESSORS(ClientPlayer, bool, setIsKicked, isKicked, m_kicked)
MIRROR_ACCESSORS(ClientPlayer, bool, setIsMuted, isMuted, m_muted)

void ClientPlayer::setHand(HandInterface *hand)
{
    MirrorLock lock(*m_mutex);
    // A plain pointer that the seat never deletes. Null is accepted: setMyCardsFlip then logs
    // nothing and checkIfINeedToShowCards returns false.
    m_hand = hand;
}

// Called only while the game is being built, before another thread sees the seat.
void ClientPlayer::setMyGuid(const std::string &guid)
{
    m_guid = guid;
}

std::string ClientPlayer::getMyGuid() const
{
    MirrorLock lock(*m_mutex);
    return m_guid;
}

void ClientPlayer::setMyName(const std::string &name)
{
    MirrorLock lock(*m_mutex);
    m_name = name;
}

std::string ClientPlayer::getMyName() const
{
    MirrorLock lock(*m_mutex);
    // The returned copy is made before the lock is released, so a concurrent setMyName cannot
    // change the string halfway through.
    return m_name;
}

void ClientPlayer::setMyAvatar(const std::string &avatarFile)
{
    MirrorLock lock(*m_mutex);
    m_avatar = avatarFile;
}

std::string ClientPlayer::getMyAvatar() const
{
    MirrorLock lock(*m_mutex);
    return m_avatar;
}

void ClientPlayer::setMySet(int amount)
{
    MirrorLock lock(*m_mutex);
    // The total is left alone: with m_set at 40, an amount of 20 keeps getMySet at 40 and makes
    // getMyLastRelativeSet return 20.
    m_lastRelativeSet = amount;
}

void ClientPlayer::setMySetAbsolute(int set)
{
    MirrorLock lock(*m_mutex);
    m_set = set;
}

void ClientPlayer::setMySetNull()
{
    MirrorLock lock(*m_mutex);
    m_set = 0;
    m_lastRelativeSet = 0;
}

int ClientPlayer::getMySet() const
{
    MirrorLock lock(*m_mutex);
    return m_set;
}

int ClientPlayer::getMyLastRelativeSet() const
{
    MirrorLock lock(*m_mutex);
    return m_lastRelativeSet;
}

// The second argument is ignored, so asking for a log line here writes none.
void ClientPlayer::setMyAction(PlayerAction action, bool)
{
    MirrorLock lock(*m_mutex);
    m_action = action;
}

PlayerAction ClientPlayer::getMyAction() const
{
    MirrorLock lock(*m_mutex);
    return m_action;
}

void ClientPlayer::setMyCards(int *cards)
{
    MirrorLock lock(*m_mutex);
    // Exactly two ints are read, so the caller's array must hold at least two; getMyCards writes
    // the same number.
    std::copy(cards, cards + 2, m_cards);
}

void ClientPlayer::getMyCards(int *cards) const
{
    MirrorLock lock(*m_mutex);
    std::copy(m_cards, m_cards + 2, cards);
}

void ClientPlayer::setMyCardsFlip(bool flip, int showState)
{
    GuiInterface *gui = nullptr;
    std::string name;
    int card1 = 0;
    int card2 = 0;
    int value = 0;
    std::string text;
    {
        MirrorLock lock(*m_mutex);
        // Stored before the checks below, so the flag is kept even when nothing gets logged.
        m_cardsFlip = flip;
        if (!flip || !m_hand)
            return;
        switch (showState) {
        case 1:
            value = m_cardsValueInt;
            text = "shows";
            break;
        case 2:
            // The log gets -1 in place of the stored hand value, which thus stays out of this
            // message.
            value = -1;
            text = "shows";
            break;
        case 3:
            value = m_cardsValueInt;
            text = "has";
            break;
        default:
            return;
        }
        gui = m_hand->getGuiInterface();
        // Name and cards are copied under one lock, so the log call after it uses values from a
        // single moment.
        name = m_name;
        card1 = m_cards[0];
        card2 = m_cards[1];
    }
    // Outside the mirror lock: the front end may take locks of its own.
    if (gui)
        gui->logFlipHoleCardsMsg(name, card1, card2, value, text);
}

bool ClientPlayer::getMyCardsFlip() const
{
    MirrorLock lock(*m_mutex);
    return m_cardsFlip;
}

void ClientPlayer::setMyBestHandPosition(int *positions)
{
    MirrorLock lock(*m_mutex);
    std::copy(positions, positions + 5, m_bestHandPosition);
}

void ClientPlayer::getMyBestHandPosition(int *positions) const
{
    MirrorLock lock(*m_mutex);
    std::copy(m_bestHandPosition, m_bestHandPosition + 5, positions);
}

void ClientPlayer::setMyAverageSets(int sets)
{
    MirrorLock lock(*m_mutex);
    // Drops the oldest entry and frees the last place: {10, 20, 30, 40} with a new 50 becomes {20,
    // 30, 40, 50}, average 35.
    std::copy(std::begin(m_averageSets) + 1, std::end(m_averageSets), std::begin(m_averageSets));
    m_averageSets[3] = sets;
}

int ClientPlayer::getMyAverageSets() const
{
    MirrorLock lock(*m_mutex);
    // The divisor is 4 even before four values have arrived, so a first bet of 100 yields 25. The
    // fraction is cut off.
    return (m_averageSets[0] + m_averageSets[1] + m_averageSets[2] + m_averageSets[3]) / 4;
}

void ClientPlayer::setMyAggressive(bool aggressive)
{
    MirrorLock lock(*m_mutex);
    // The same shift over seven flags; getMyAggressive therefore returns 0 to 7, counting the
    // latest seven reports.
    std::copy(std::begin(m_aggressive) + 1, std::end(m_aggressive), std::begin(m_aggressive));
    m_aggressive[6] = aggressive;
}

int ClientPlayer::getMyAggressive() const
{
    MirrorLock lock(*m_mutex);
    return static_cast<int>(std::count(std::begin(m_aggressive), std::end(m_aggressive), true));
}

bool ClientPlayer::checkIfINeedToShowCards()
{
    MirrorLock lock(*m_mutex);
    if (!m_hand)
        return false;
    std::shared_ptr<BoardInterface> board = m_hand->getBoard();
    if (!board)
        return false;
    const std::list<unsigned> showers = board->getPlayerNeedToShowCards();
    // The board lists players by unique id, so the search uses m_uniqueId and not the seat number
    // m_id.
    return std::find(showers.begin(), showers.end(), m_uniqueId) != showers.end();
}

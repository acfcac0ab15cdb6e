/*
 * Holds the sessions of a server part by id and keeps secondary indexes by player id, name and
 * address, plus sets of guests and of sessions without a player, so that lookups need not walk the
 * whole table. The indexes hold copies of the keys; lookups therefore check each candidate against
 * the live session before trusting it. Sends to many sessions share one walk that filters by state
 * and survives removals. The manager's recursive mutex is taken before a session's own, so a
 * session must not call in here while holding its mutex.
 */
#include "net/sessionmanager.h"

#include "core/loghelper.h"
#include "core/setindex.h"
#include "core/tavolexexception.h"
#include "engine/playerdata.h"
#include "net/framedpackets.h"
#include "net/senderhelper.h"
#include "net/sessiondata.h"

namespace {

// States are single bits, so one test covers a set of them: state 16 against the mask 16 | 32 = 48
// gives 16 and matches, while state 8 gives 0.
bool inMask(const SessionData &session, unsigned stateMask)
{
    return (session.GetState() & stateMask) != 0;
}

// Runs one step of a walk for one session; an exception is logged with the session id and
// the walk goes on.
template <class Step>
void guarded(const char *operation, unsigned sessionId, Step step)
{
    try {
        step();
    } catch (const std::exception &e) {
        internal_log_err(std::string("Exception in ") + operation + " for session " + std::to_string(sessionId) + ": "
                         + e.what() + "\n");
    } catch (...) {
        internal_log_err(std::string("Unknown exception in ") + operation + " for session "
                         + std::to_string(sessionId) + "\n");
    }
}

} // namespace

SessionManager::SessionManager() = default;

SessionManager::~SessionManager()
{
    Clear();
}

void SessionManager::AddSession(std::shared_ptr<SessionData> session)
{
    if (!session)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_managerMutex);
    // emplace does not overwrite: on a duplicate id the earlier session and its index entries stay
    // as they were, and the caller gets the exception.
    if (!m_sessions.emplace(session->GetId(), session).second)
        throw ServerException(__FILE__, __LINE__, DuplicateSessionErrorId, 0);
    Index(session->GetId(), *session);
}

// Only forgets the session. Its connection, state and timers are not touched, and it lives on
// while others hold it. False means that the id was not in the table.
bool SessionManager::RemoveSession(unsigned sessionId)
{
    std::lock_guard<std::recursive_mutex> lock(m_managerMutex);
    if (m_sessions.erase(sessionId) == 0)
        return false;
    Unindex(sessionId);
    return true;
}

void SessionManager::SetSessionPlayerData(unsigned sessionId, std::shared_ptr<PlayerData> playerData)
{
    std::lock_guard<std::recursive_mutex> lock(m_managerMutex);
    const auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end())
        return;
    // The old entries must go before Index runs, because Index overwrites the stored keys and
    // Unindex needs those to find what to erase. A null player moves the session to the set
    // without a player.
    Unindex(sessionId);
    it->second->SetPlayerData(std::move(playerData));
    Index(sessionId, *it->second);
}

// Files the session under its current keys and remembers them. Callers hold m_managerMutex and
// have removed any earlier entries of this id. A session is either in the player indexes or in
// m_withoutPlayer, never in both.
void SessionManager::Index(unsigned sessionId, const SessionData &session)
{
    IndexKeys keys;
    keys.address = session.GetClientAddr();
    if (std::shared_ptr<PlayerData> player = session.GetPlayerData()) {
        keys.hasPlayer = true;
        keys.playerId = player->GetUniqueId();
        keys.name = player->GetName();
        keys.guest = player->GetRights() == playerRightsGuest;
        m_byPlayerId[keys.playerId].insert(sessionId);
        m_byName[keys.name].insert(sessionId);
        if (keys.guest)
            m_guests.insert(sessionId);
    } else {
        m_withoutPlayer.insert(sessionId);
    }
    m_byAddress[keys.address].insert(sessionId);
    // Stored last, since the move empties keys. The copy matters because the player's name or
    // rights may change later, and Unindex must still find the sets chosen here.
    m_indexKeys[sessionId] = std::move(keys);
}

void SessionManager::Unindex(unsigned sessionId)
{
    const auto it = m_indexKeys.find(sessionId);
    if (it == m_indexKeys.end())
        return;
    // A reference into m_indexKeys, so that entry is erased only after every index has been worked
    // through.
    const IndexKeys &keys = it->second;
    if (keys.hasPlayer) {
        EraseFromIndex(m_byPlayerId, keys.playerId, sessionId);
        EraseFromIndex(m_byName, keys.name, sessionId);
        m_guests.erase(sessionId);
    } else {
        m_withoutPlayer.erase(sessionId);
    }
    EraseFromIndex(m_byAddress, keys.address, sessionId);
    m_indexKeys.erase(it);
}

// The pointer leads into the table and holds only until that entry is erased, so callers keep
// m_managerMutex while using it. Null means that the id is not in the table.
const std::shared_ptr<SessionData> *SessionManager::Visit(unsigned sessionId) const
{
    const auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end())
        return nullptr;
    // Counts the sessions that lookups touch. It orders no other data, so relaxed is enough.
    m_lookUpVisits.fetch_add(1, std::memory_order_relaxed);
    return &it->second;
}

void SessionManager::Clear()
{
    std::lock_guard<std::recursive_mutex> lock(m_managerMutex);
    for (const auto &entry : m_sessions) {
        const std::shared_ptr<SessionData> &session = entry.second;
        guarded("SessionManager::Clear", entry.first, [&] {
            // Closed comes first, so that a close report still queued by PostReportClosed finds
            // the session closed and stays silent. Cancelling the timers then releases the
            // references their waits hold. An exception in one session does not keep the others
            // open.
            session->SetState(SessionData::SessionStateClosed);
            session->CancelTimers();
            session->CloseSocketHandle();
            session->CloseWebSocketHandle();
        });
    }
    // The sessions may go here; their destructors do not come back to this table.
    SessionMap().swap(m_sessions);
    m_indexKeys.clear();
    m_byPlayerId.clear();
    m_byName.clear();
    m_byAddress.clear();
    m_withoutPlayer.clear();
    m_guests.clear();
}

std::shared_ptr<SessionData> SessionManager::GetSessionById(unsigned sessionId) const
{
    std::lock_guard<std::recursive_mutex> lock(m_managerMutex);
    const auto it = m_sessions.find(sessionId);
    return it != m_sessions.end() ? it->second : nullptr;
}

std::shared_ptr<SessionData> SessionManager::GetSessionByPlayerName(const std::string &playerName) const
{
    std::lock_guard<std::recursive_mutex> lock(m_managerMutex);
    // In ascending session id, as a walk of the whole table would meet them: the sessions of
    // players of that name, and those without a player, which throw once logged in.
    static const IdSet none;
    // The two sets are merged by id. With sessions 3 and 8 under the name and 5 without a player,
    // the order is 3, 5, 8: a match at 3 returns before 5 is looked at, otherwise 5 throws unless
    // it is still in the init state.
    const auto named = m_byName.find(playerName);
    const IdSet &withName = named != m_byName.end() ? named->second : none;
    auto a = withName.begin();
    auto b = m_withoutPlayer.begin();
    while (a != withName.end() || b != m_withoutPlayer.end()) {
        unsigned sessionId;
        // Once b is at its end, a cannot be, or the loop would have stopped. Otherwise the smaller
        // id is taken; no id is in both sets.
        if (b == m_withoutPlayer.end() || (a != withName.end() && *a < *b))
            sessionId = *a++;
        else
            sessionId = *b++;
        const std::shared_ptr<SessionData> *entry = Visit(sessionId);
        if (!entry)
            continue;
        const std::shared_ptr<SessionData> &session = *entry;
        if (session->GetState() == SessionData::SessionStateInit)
            continue;
        std::shared_ptr<PlayerData> player = session->GetPlayerData();
        if (!player)
            throw ServerException(__FILE__, __LINE__, NoPlayerDataErrorId, 0);
        // The index holds the name as it was when the session was filed, so the player's present
        // name decides.
        if (player->GetName() == playerName)
            return session;
    }
    return nullptr;
}

// A player id can belong to several sessions, for instance an established one and one still
// logging in. With includeInitSessions false the latter is passed over; the first remaining
// candidate whose player still has the id is returned.
std::shared_ptr<SessionData> SessionManager::GetSessionByUniquePlayerId(unsigned playerId,
                                                                        bool includeInitSessions) const
{
    std::lock_guard<std::recursive_mutex> lock(m_managerMutex);
    const auto candidates = m_byPlayerId.find(playerId);
    if (candidates == m_byPlayerId.end())
        return nullptr;
    for (unsigned sessionId : candidates->second) {
        const std::shared_ptr<SessionData> *entry = Visit(sessionId);
        if (!entry)
            continue;
        const std::shared_ptr<SessionData> &session = *entry;
        if (!includeInitSessions && session->GetState() == SessionData::SessionStateInit)
            continue;
        std::shared_ptr<PlayerData> player = session->GetPlayerData();
        if (player && player->GetUniqueId() == playerId)
            return session;
    }
    return nullptr;
}

// Can throw like GetSessionByPlayerName. The player is asked for again because the manager's lock
// has been released since the lookup.
bool SessionManager::IsPlayerConnected(const std::string &playerName) const
{
    std::shared_ptr<SessionData> session = GetSessionByPlayerName(playerName);
    return session && session->GetPlayerData();
}

bool SessionManager::IsPlayerConnected(unsigned playerId) const
{
    std::shared_ptr<SessionData> session = GetSessionByUniquePlayerId(playerId, false);
    return session && session->GetPlayerData();
}

bool SessionManager::IsClientAddressConnected(const std::string &clientAddress) const
{
    std::lock_guard<std::recursive_mutex> lock(m_managerMutex);
    const auto candidates = m_byAddress.find(clientAddress);
    if (candidates == m_byAddress.end())
        return false;
    for (unsigned sessionId : candidates->second) {
        const std::shared_ptr<SessionData> *entry = Visit(sessionId);
        if (entry && (*entry)->GetClientAddr() == clientAddress)
            return true;
    }
    return false;
}

bool SessionManager::IsGuestAllowedToConnect(const std::string &clientAddress) const
{
    std::lock_guard<std::recursive_mutex> lock(m_managerMutex);
    // The guests are at most MaxGuestSessions and a few.
    unsigned guests = 0;
    for (unsigned sessionId : m_guests) {
        const std::shared_ptr<SessionData> *entry = Visit(sessionId);
        std::shared_ptr<PlayerData> player = entry ? (*entry)->GetPlayerData() : nullptr;
        // The set reflects the rights at indexing time; a player who has other rights by now
        // neither counts nor blocks the address.
        if (!player || player->GetRights() != playerRightsGuest)
            continue;
        if ((*entry)->GetClientAddr() == clientAddress)
            return false; // one guest per address
        ++guests;
    }
    // The newcomer is not in the count, so the comparison is strict: with MaxGuestSessions - 1
    // guests one more may enter, with MaxGuestSessions none.
    return guests < MaxGuestSessions;
}

// A copy that shares ownership, so the caller can walk it without the lock and the sessions stay
// alive. Sessions may meanwhile be removed from the table or closed.
std::vector<std::shared_ptr<SessionData>> SessionManager::GetAllSessions() const
{
    std::lock_guard<std::recursive_mutex> lock(m_managerMutex);
    std::vector<std::shared_ptr<SessionData>> sessions;
    sessions.reserve(m_sessions.size());
    for (const auto &entry : m_sessions)
        sessions.push_back(entry.second);
    return sessions;
}

std::list<std::shared_ptr<PlayerData>> SessionManager::PlayerDataWithState(unsigned stateMask) const
{
    std::lock_guard<std::recursive_mutex> lock(m_managerMutex);
    std::list<std::shared_ptr<PlayerData>> players;
    for (const auto &entry : m_sessions) {
        if (!inMask(*entry.second, stateMask))
            continue;
        std::shared_ptr<PlayerData> player = entry.second->GetPlayerData();
        // In the states asked for here a named player is a must, and one session without it fails
        // the whole call. GetPlayerIdList merely skips such sessions.
        if (!player || player->GetName().empty())
            throw ServerException(__FILE__, __LINE__, NoPlayerDataErrorId, 0);
        players.push_back(std::move(player));
    }
    return players;
}

std::list<std::shared_ptr<PlayerData>> SessionManager::GetPlayerDataList() const
{
    return PlayerDataWithState(SessionData::SessionStateGame);
}

std::list<std::shared_ptr<PlayerData>> SessionManager::GetSpectatorDataList() const
{
    return PlayerDataWithState(SessionData::SessionStateSpectating | SessionData::SessionStateSpectatingWaiting);
}

std::list<unsigned> SessionManager::GetPlayerIdList(unsigned stateMask) const
{
    std::lock_guard<std::recursive_mutex> lock(m_managerMutex);
    std::list<unsigned> ids;
    for (const auto &entry : m_sessions) {
        if (!inMask(*entry.second, stateMask))
            continue;
        if (std::shared_ptr<PlayerData> player = entry.second->GetPlayerData())
            ids.push_back(player->GetUniqueId());
    }
    return ids;
}

unsigned SessionManager::GetRawSessionCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_managerMutex);
    return static_cast<unsigned>(m_sessions.size());
}

unsigned SessionManager::GetSessionCountWithState(unsigned stateMask) const
{
    std::lock_guard<std::recursive_mutex> lock(m_managerMutex);
    unsigned count = 0;
    for (const auto &entry : m_sessions)
        count += inMask(*entry.second, stateMask) ? 1 : 0;
    return count;
}

bool SessionManager::HasSessionWithState(unsigned stateMask) const
{
    std::lock_guard<std::recursive_mutex> lock(m_managerMutex);
    for (const auto &entry : m_sessions) {
        if (inMask(*entry.second, stateMask))
            return true;
    }
    return false;
}

// Counts ready flags whatever the session's state, so a closed session still in the table counts
// as well.
unsigned SessionManager::CountReadySessions() const
{
    std::lock_guard<std::recursive_mutex> lock(m_managerMutex);
    unsigned count = 0;
    for (const auto &entry : m_sessions)
        count += entry.second->IsReady() ? 1 : 0;
    return count;
}

void SessionManager::ResetAllReadyFlags()
{
    std::lock_guard<std::recursive_mutex> lock(m_managerMutex);
    for (const auto &entry : m_sessions)
        entry.second->ResetReadyFlag();
}

// The mutex is held during the calls, and being recursive it lets the function use the manager on
// the same thread. Exceptions are logged and do not reach the caller.
void SessionManager::ForEach(const std::function<void(std::shared_ptr<SessionData>)> &function)
{
    std::lock_guard<std::recursive_mutex> lock(m_managerMutex);
    // The walk goes on from the next id after the one visited, so that the function may
    // remove any session, its own included.
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        const unsigned id = it->first;
        std::shared_ptr<SessionData> session = it->second;
        try {
            function(session);
        } catch (const std::exception &e) {
            internal_log_err(std::string("Exception in SessionManager::ForEach: ") + e.what() + "\n");
        } catch (...) {
            internal_log_err("Unknown exception in SessionManager::ForEach\n");
        }
        // Searching by id avoids an iterator that may have been erased. With ids 2, 5 and 9, a
        // function that removes 5 and 9 while at 5 ends the walk. A session added meanwhile is
        // visited only if its id is higher than the current one.
        it = m_sessions.upper_bound(id);
    }
}

// Block picks the frames for one session, and null means that it gets nothing. Closed sessions are
// left out even if the mask includes their state. The frames must live until the walk returns.
template <class Block>
void SessionManager::Broadcast(const char *operation, SenderHelper &sender, unsigned stateMask, Block block)
{
    // Serialised once for every receiver; the receivers' writes follow from later handlers,
    // unless the receivers are a few (a table's players and spectators): those are written at
    // once, like a direct packet, so that a move at the table never waits in the flush queue
    // behind a lobby line's writes to thousands of sessions.
    std::lock_guard<std::recursive_mutex> lock(m_managerMutex);
    // Decided once, by the size of the whole table and not by how many sessions match the mask, so
    // every receiver of one broadcast is served the same way.
    const bool writeNow = m_sessions.size() <= ImmediateBroadcastSessions;
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        const unsigned id = it->first;
        std::shared_ptr<SessionData> session = it->second;
        guarded(operation, id, [&] {
            if (!session)
                return;
            const SessionData::State state = session->GetState();
            if (state == SessionData::SessionStateClosed || (state & stateMask) == 0)
                return;
            const FramedPackets *frames = block(*session);
            // Frames without packets are passed on if they carry a refusal, so that the sender
            // gets to see it; only frames with neither are skipped.
            if (!frames || (frames->Count() == 0 && frames->Refusal().empty()))
                return;
            if (writeNow)
                sender.Send(session, *frames);
            else
                sender.Queue(session, *frames);
        });
        it = m_sessions.upper_bound(id);
    }
}

void SessionManager::SendToAllSessions(SenderHelper &sender, std::shared_ptr<NetPacket> packet, unsigned stateMask)
{
    if (!packet)
        return;
    const FramedPackets frames(*packet);
    Broadcast("SendToAllSessions", sender, stateMask, [&frames](const SessionData &) { return &frames; });
}

void SessionManager::SendLobbyMsgToAllSessions(SenderHelper &sender, std::shared_ptr<NetPacket> packet,
                                               unsigned stateMask)
{
    if (packet)
        SendLobbyMsgToAllSessions(sender, FramedPackets(*packet), stateMask);
}

void SessionManager::SendLobbyMsgToAllSessions(SenderHelper &sender, const FramedPackets &frames, unsigned stateMask)
{
    SendLobbyMsgToAllSessions(sender, frames, stateMask, {});
}

void SessionManager::SendLobbyMsgToAllSessions(SenderHelper &sender, const FramedPackets &frames, unsigned stateMask,
                                               const std::map<unsigned, const FramedPackets *> &own)
{
    // Empty common frames alone do not end the call: sessions listed in own may still have
    // something to receive.
    if (frames.Count() == 0 && frames.Refusal().empty() && own.empty())
        return;
    Broadcast("SendLobbyMsgToAllSessions", sender, stateMask, [&frames, &own](const SessionData &session) {
        // Checked before own, so a session that has switched lobby messages off does not get its
        // individual frames either. The cast gives both returns the same type, which the lambda's
        // deduced return type requires.
        if (!session.WantsLobbyMsg())
            return static_cast<const FramedPackets *>(nullptr);
        // Individual frames replace the common ones. If own lists only session 7, it gets its
        // entry and the others get frames; a null entry for 7 would leave it out.
        auto it = own.find(session.GetId());
        return it == own.end() ? &frames : it->second;
    });
}

// The exception goes by session id, not player id. An id that is not in the table excludes nobody.
void SessionManager::SendToAllButOneSessions(SenderHelper &sender, std::shared_ptr<NetPacket> packet,
                                             unsigned exceptSessionId, unsigned stateMask)
{
    if (!packet)
        return;
    const FramedPackets frames(*packet);
    Broadcast("SendToAllButOneSessions", sender, stateMask, [&frames, exceptSessionId](const SessionData &session) {
        return session.GetId() != exceptSessionId ? &frames : nullptr;
    });
}

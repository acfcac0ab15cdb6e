#include "net/sessionmanager.h"

#include "core/loghelper.h"
#include "core/tavolexexception.h"
#include "engine/playerdata.h"
#include "net/framedpackets.h"
#include "net/senderhelper.h"
#include "net/sessiondata.h"

namespace {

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
    if (!m_sessions.emplace(session->GetId(), session).second)
        throw ServerException(__FILE__, __LINE__, DuplicateSessionErrorId, 0);
}

bool SessionManager::RemoveSession(unsigned sessionId)
{
    std::lock_guard<std::recursive_mutex> lock(m_managerMutex);
    return m_sessions.erase(sessionId) != 0;
}

void SessionManager::SetSessionPlayerData(unsigned sessionId, std::shared_ptr<PlayerData> playerData)
{
    std::lock_guard<std::recursive_mutex> lock(m_managerMutex);
    const auto it = m_sessions.find(sessionId);
    if (it != m_sessions.end())
        it->second->SetPlayerData(std::move(playerData));
}

void SessionManager::Clear()
{
    std::lock_guard<std::recursive_mutex> lock(m_managerMutex);
    for (const auto &entry : m_sessions) {
        const std::shared_ptr<SessionData> &session = entry.second;
        guarded("SessionManager::Clear", entry.first, [&] {
            session->SetState(SessionData::SessionStateClosed);
            session->CancelTimers();
            session->CloseSocketHandle();
            session->CloseWebSocketHandle();
        });
    }
    // The sessions may go here; their destructors do not come back to this table.
    SessionMap().swap(m_sessions);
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
    for (const auto &entry : m_sessions) {
        const std::shared_ptr<SessionData> &session = entry.second;
        if (session->GetState() == SessionData::SessionStateInit)
            continue;
        std::shared_ptr<PlayerData> player = session->GetPlayerData();
        if (!player)
            throw ServerException(__FILE__, __LINE__, NoPlayerDataErrorId, 0);
        if (player->GetName() == playerName)
            return session;
    }
    return nullptr;
}

std::shared_ptr<SessionData> SessionManager::GetSessionByUniquePlayerId(unsigned playerId,
                                                                        bool includeInitSessions) const
{
    std::lock_guard<std::recursive_mutex> lock(m_managerMutex);
    for (const auto &entry : m_sessions) {
        const std::shared_ptr<SessionData> &session = entry.second;
        if (!includeInitSessions && session->GetState() == SessionData::SessionStateInit)
            continue;
        std::shared_ptr<PlayerData> player = session->GetPlayerData();
        if (player && player->GetUniqueId() == playerId)
            return session;
    }
    return nullptr;
}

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
    for (const auto &entry : m_sessions) {
        if (entry.second->GetClientAddr() == clientAddress)
            return true;
    }
    return false;
}

bool SessionManager::IsGuestAllowedToConnect(const std::string &clientAddress) const
{
    std::lock_guard<std::recursive_mutex> lock(m_managerMutex);
    unsigned guests = 0;
    for (const auto &entry : m_sessions) {
        std::shared_ptr<PlayerData> player = entry.second->GetPlayerData();
        if (!player || player->GetRights() != playerRightsGuest)
            continue;
        if (entry.second->GetClientAddr() == clientAddress)
            return false; // one guest per address
        ++guests;
    }
    return guests < MaxGuestSessions;
}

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
        it = m_sessions.upper_bound(id);
    }
}

template <class Wanted>
void SessionManager::Broadcast(const char *operation, SenderHelper &sender, const FramedPackets &frames,
                               unsigned stateMask, Wanted wanted)
{
    // Serialised once for every receiver; the receivers' writes follow from later handlers.
    std::lock_guard<std::recursive_mutex> lock(m_managerMutex);
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        const unsigned id = it->first;
        std::shared_ptr<SessionData> session = it->second;
        guarded(operation, id, [&] {
            if (!session)
                return;
            const SessionData::State state = session->GetState();
            if (state != SessionData::SessionStateClosed && (state & stateMask) != 0 && wanted(*session))
                sender.Queue(session, frames);
        });
        it = m_sessions.upper_bound(id);
    }
}

void SessionManager::SendToAllSessions(SenderHelper &sender, std::shared_ptr<NetPacket> packet, unsigned stateMask)
{
    if (packet)
        Broadcast("SendToAllSessions", sender, FramedPackets(*packet), stateMask, [](const SessionData &) { return true; });
}

void SessionManager::SendLobbyMsgToAllSessions(SenderHelper &sender, std::shared_ptr<NetPacket> packet,
                                               unsigned stateMask)
{
    if (packet)
        SendLobbyMsgToAllSessions(sender, FramedPackets(*packet), stateMask);
}

void SessionManager::SendLobbyMsgToAllSessions(SenderHelper &sender, const FramedPackets &frames, unsigned stateMask)
{
    if (frames.Count() == 0 && frames.Refusal().empty())
        return;
    Broadcast("SendLobbyMsgToAllSessions", sender, frames, stateMask,
              [](const SessionData &session) { return session.WantsLobbyMsg(); });
}

void SessionManager::SendToAllButOneSessions(SenderHelper &sender, std::shared_ptr<NetPacket> packet,
                                             unsigned exceptSessionId, unsigned stateMask)
{
    if (packet)
        Broadcast("SendToAllButOneSessions", sender, FramedPackets(*packet), stateMask,
                  [exceptSessionId](const SessionData &session) { return session.GetId() != exceptSessionId; });
}

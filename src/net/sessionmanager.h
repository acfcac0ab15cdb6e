#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class FramedPackets;
class NetPacket;
class PlayerData;
class SenderHelper;
class SessionData;

// A thread-safe table of server sessions keyed by session id, with look-ups by player and
// address, counts and broadcasts by state mask (a bitwise OR of SessionData::State values;
// a session is in the mask when its state ANDed with the mask is not 0). Every operation
// holds the table's recursive mutex for its whole length and walks in ascending session id.
// Lock order: this mutex, then a session's mutex, then a send buffer's mutex. Broadcasts and
// walks never let an exception escape; they log it and go on with the next session.
//
// The look-ups by player id, player name and address go through an index kept as sessions
// are added, removed and given their player, so that their cost does not grow with the
// number of sessions: a session's player (with its id and name) is attached before
// AddSession or through SetSessionPlayerData, and its address is set before AddSession.
class SessionManager
{
public:
    // Error ids: a session id already in the table; a logged-in session without player data.
    static constexpr int DuplicateSessionErrorId = 17;
    static constexpr int NoPlayerDataErrorId = 112;
    // Broadcasts to at most this many sessions are written at once rather than queued for
    // the sender's flush handler.
    static constexpr size_t ImmediateBroadcastSessions = 16;
    // The most guest sessions that the server takes at once.
    static constexpr unsigned MaxGuestSessions = 50;

    SessionManager();
    // Closes every session still in the table (as Clear does).
    virtual ~SessionManager();
    SessionManager(const SessionManager &) = delete;
    SessionManager &operator=(const SessionManager &) = delete;

    // Throws ServerException 17 when the id is taken; the table is then unchanged.
    void AddSession(std::shared_ptr<SessionData> session);
    bool RemoveSession(unsigned sessionId);
    // Attaches the player to the session with that id, if there is one.
    void SetSessionPlayerData(unsigned sessionId, std::shared_ptr<PlayerData> playerData);
    // Closes every session (state closed, timers cancelled, connection closed) without
    // calling its owner, then empties the table.
    void Clear();

    std::shared_ptr<SessionData> GetSessionById(unsigned sessionId) const;
    // The first logged-in session whose player has exactly that name; sessions still
    // connecting are skipped. Throws ServerException 112 for a logged-in session without
    // player data.
    std::shared_ptr<SessionData> GetSessionByPlayerName(const std::string &playerName) const;
    std::shared_ptr<SessionData> GetSessionByUniquePlayerId(unsigned playerId, bool includeInitSessions = false) const;
    bool IsPlayerConnected(const std::string &playerName) const;
    bool IsPlayerConnected(unsigned playerId) const;
    bool IsClientAddressConnected(const std::string &clientAddress) const;
    // How many sessions the look-ups by player id, name and address have looked at so far
    // (those the index named); for tests and statistics.
    uint64_t LookUpVisits() const { return m_lookUpVisits; }
    // False when a guest from that address is connected or MaxGuestSessions guests are.
    bool IsGuestAllowedToConnect(const std::string &clientAddress) const;

    std::vector<std::shared_ptr<SessionData>> GetAllSessions() const;
    // Players (state game) and spectators (spectating, waiting spectators); throws
    // ServerException 112 for such a session without player data or with an empty name.
    std::list<std::shared_ptr<PlayerData>> GetPlayerDataList() const;
    std::list<std::shared_ptr<PlayerData>> GetSpectatorDataList() const;
    // Unique player ids of the sessions in the mask; sessions without player data give none.
    std::list<unsigned> GetPlayerIdList(unsigned stateMask) const;
    unsigned GetRawSessionCount() const;
    unsigned GetSessionCountWithState(unsigned stateMask) const;
    bool HasSessionWithState(unsigned stateMask) const;
    unsigned CountReadySessions() const;
    void ResetAllReadyFlags();
    // Calls the function for every session, under the table's mutex; the function may remove
    // the session it was given.
    void ForEach(const std::function<void(std::shared_ptr<SessionData>)> &function);

    // Sends the one packet to every open session in the mask. It is serialised once, and the
    // receivers' writes start after the broadcast (SenderHelper::Queue), in table order.
    void SendToAllSessions(SenderHelper &sender, std::shared_ptr<NetPacket> packet, unsigned stateMask);
    // The same, to the sessions that want lobby messages.
    void SendLobbyMsgToAllSessions(SenderHelper &sender, std::shared_ptr<NetPacket> packet, unsigned stateMask);
    // The same with packets framed already (nothing for an empty block).
    void SendLobbyMsgToAllSessions(SenderHelper &sender, const FramedPackets &frames, unsigned stateMask);
    // The same, except that the sessions in `own` get their own block instead (none if empty).
    void SendLobbyMsgToAllSessions(SenderHelper &sender, const FramedPackets &frames, unsigned stateMask,
                                   const std::map<unsigned, const FramedPackets *> &own);
    // The same as SendToAllSessions, leaving out the session with the given id.
    void SendToAllButOneSessions(SenderHelper &sender, std::shared_ptr<NetPacket> packet, unsigned exceptSessionId,
                                 unsigned stateMask);

private:
    using SessionMap = std::map<unsigned, std::shared_ptr<SessionData>>;
    using IdSet = std::set<unsigned>;
    // What a session was indexed under when it was added or given its player.
    struct IndexKeys
    {
        bool hasPlayer = false;
        unsigned playerId = 0;
        std::string name;
        std::string address;
        bool guest = false;
    };

    // Caller holds m_managerMutex.
    void Index(unsigned sessionId, const SessionData &session);
    void Unindex(unsigned sessionId);
    // The session with that id, counted as one visited.
    const std::shared_ptr<SessionData> *Visit(unsigned sessionId) const;

    std::list<std::shared_ptr<PlayerData>> PlayerDataWithState(unsigned stateMask) const;
    // `block(session)`: what that session is sent, null for nothing.
    template <class Block>
    void Broadcast(const char *operation, SenderHelper &sender, unsigned stateMask, Block block);

    SessionMap m_sessions;
    std::map<unsigned, IndexKeys> m_indexKeys; // session id -> its keys
    std::unordered_map<unsigned, IdSet> m_byPlayerId;
    std::unordered_map<std::string, IdSet> m_byName;
    std::unordered_map<std::string, IdSet> m_byAddress;
    IdSet m_withoutPlayer;
    IdSet m_guests;
    mutable std::atomic<uint64_t> m_lookUpVisits{0};
    mutable std::recursive_mutex m_managerMutex;
};

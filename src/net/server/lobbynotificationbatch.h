#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "net/framedpackets.h"

class NetPacket;

// The lobby notifications made since the last flush, in the order they were made, framed as
// one block when they go out: each receiver then gets one store in its send buffer per flush
// instead of one per change. Changes that the block would undo before a receiver could see
// them are left out:
// - a game's removal takes every change to that game still held back (the game is gone);
// - a player or spectator who leaves a game right after joining it (no other change to that
//   game between them) takes his joining back, and neither goes out;
// - a player who leaves the server after logging in, with nothing about him held between,
//   takes his arrival in the player list back, and neither goes out.
// A game's arrival (GameListNewMessage) is never held back, so a removal always has one to
// follow.
//
// A session sent the full lists while changes are held already has them in its lists: it is
// given a mark (Mark) and, at the flush, only what was added after it (Frames). A change held
// before a mark is no longer taken back by a later one, since the marked session knows of it.
// So a login, which sends the new session its lists, costs the others nothing at once.
//
// The flushes are paced by what they cost (NoteFlush, NextFlush): after a flush whose stores
// took t, the next waits CostFactor * t (at most MaxPause). The writes that carry a block to
// every receiver take three to four times its stores, so what everyone is told takes about a
// tenth of the thread however fast logins, leaves and joins come, and whatever cancels out
// within the pause (a session that logs in and is gone again) costs the others nothing. On a
// quiet server a flush takes microseconds and the pause is as short; on a full one (2,000
// sessions) the lists change at most about ten times a second. Lobby thread only.
class LobbyNotificationBatch
{
public:
    static constexpr int CostFactor = 40;
    static constexpr std::chrono::milliseconds MaxPause{250};

    enum class Change {
        Other,
        PlayerJoined,
        PlayerLeft,
        SpectatorJoined,
        SpectatorLeft,
        GameClosed,
        PlayerLoggedIn, // player-list changes: gameId 0
        PlayerLoggedOut
    };

    // gameId 0: a notification about no game in particular (left out only as said above).
    void Add(std::shared_ptr<NetPacket> packet, Change change = Change::Other, unsigned gameId = 0,
             unsigned playerId = 0);
    bool Empty() const { return m_entries.empty(); }
    size_t Size() const { return m_entries.size(); }
    // Frames every notification held, in order, and empties the batch.
    FramedPackets Take();
    // The position of a session sent the full lists now: at the flush it gets only what was
    // added from here on; nothing held now is taken back later.
    uint64_t Mark();
    // Frames the notifications held that were added at or after that position, in order.
    FramedPackets Frames(uint64_t from = 0) const;
    void Clear();

    // A flush ran from `started` to `ended` (any one clock, in nanoseconds).
    void NoteFlush(std::chrono::nanoseconds started, std::chrono::nanoseconds ended);
    // When the next flush that is not asked for at once (a change held for the turn) may run.
    std::chrono::nanoseconds NextFlush() const { return m_nextFlush; }

private:
    struct Entry
    {
        std::shared_ptr<NetPacket> packet;
        Change change;
        unsigned playerId;
        uint64_t position;
    };
    using Entries = std::list<Entry>;

    // Takes back the joining that a leave of the same player undoes; true when it did.
    bool CancelJoin(unsigned gameId, Change joined, unsigned playerId);
    // Takes back the arrival that the player's logout undoes; true when it did.
    bool CancelLogin(unsigned playerId);

    Entries m_entries;
    std::map<unsigned, std::vector<Entries::iterator>> m_byGame; // game id -> its entries, in order
    std::map<unsigned, Entries::iterator> m_logins; // player id -> his arrival held
    uint64_t m_nextPosition = 0;
    uint64_t m_sealed = 0; // entries before this position are never taken back
    std::chrono::nanoseconds m_nextFlush{0};
};

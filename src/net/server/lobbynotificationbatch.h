#pragma once

#include <cstddef>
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
// follow. Lobby thread only.
class LobbyNotificationBatch
{
public:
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

private:
    struct Entry
    {
        std::shared_ptr<NetPacket> packet;
        Change change;
        unsigned playerId;
    };
    using Entries = std::list<Entry>;

    // Takes back the joining that a leave of the same player undoes; true when it did.
    bool CancelJoin(unsigned gameId, Change joined, unsigned playerId);
    // Takes back the arrival that the player's logout undoes; true when it did.
    bool CancelLogin(unsigned playerId);

    Entries m_entries;
    std::map<unsigned, std::vector<Entries::iterator>> m_byGame; // game id -> its entries, in order
    std::map<unsigned, Entries::iterator> m_logins; // player id -> his arrival held
};

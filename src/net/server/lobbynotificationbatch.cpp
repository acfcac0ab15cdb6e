/*
 * Collects lobby notifications in a list and frames them as one block on request. Add first checks
 * whether a new change cancels held ones, using two indexes of list iterators, one by game and one
 * by login. Take frames and empties the batch, while Mark and Frames serve sessions that already
 * know the earlier entries.
 */
#include "net/server/lobbynotificationbatch.h"

#include <algorithm>

#include "net/netpacket.h"

bool LobbyNotificationBatch::CancelJoin(unsigned gameId, Change joined, unsigned playerId)
{
    auto game = m_byGame.find(gameId);
    if (game == m_byGame.end() || game->second.empty())
        return false;
    const Entries::iterator last = game->second.back();
    // Only the game's last entry may be cancelled, since anything after the joining could depend
    // on it. With a joining at position 7 and a mark at 8, the leave is sent as well, because the
    // marked session has seen the player.
    if (last->change != joined || last->playerId != playerId || last->position < m_sealed)
        return false;
    m_entries.erase(last);
    game->second.pop_back();
    if (game->second.empty())
        m_byGame.erase(game);
    return true;
}

bool LobbyNotificationBatch::CancelLogin(unsigned playerId)
{
    auto login = m_logins.find(playerId);
    if (login == m_logins.end() || login->second->position < m_sealed)
        return false;
    // A change about him held after his arrival names a player the receivers would not know.
    for (auto entry = std::next(login->second); entry != m_entries.end(); ++entry) {
        if (entry->playerId == playerId)
            return false;
    }
    m_entries.erase(login->second);
    m_logins.erase(login);
    return true;
}

void LobbyNotificationBatch::Add(std::shared_ptr<NetPacket> packet, Change change, unsigned gameId, unsigned playerId)
{
    if (!packet)
        return;
    if (change == Change::PlayerLoggedOut && CancelLogin(playerId))
        return;
    if (gameId != 0) {
        switch (change) {
        case Change::GameClosed:
            if (auto game = m_byGame.find(gameId); game != m_byGame.end()) {
                // Erasing from a list leaves iterators to other entries valid, so both indexes
                // stay usable. The removal notice itself is added below.
                for (const Entries::iterator &entry : game->second)
                    m_entries.erase(entry);
                m_byGame.erase(game);
            }
            break;
        case Change::PlayerLeft:
            if (CancelJoin(gameId, Change::PlayerJoined, playerId))
                return;
            break;
        case Change::SpectatorLeft:
            if (CancelJoin(gameId, Change::SpectatorJoined, playerId))
                return;
            break;
        default:
            break;
        }
    }
    m_entries.push_back(Entry{std::move(packet), change, playerId, m_nextPosition++});
    if (gameId != 0)
        m_byGame[gameId].push_back(std::prev(m_entries.end()));
    else if (change == Change::PlayerLoggedIn)
        m_logins[playerId] = std::prev(m_entries.end());
}

FramedPackets LobbyNotificationBatch::Take()
{
    FramedPackets frames = Frames();
    Clear();
    return frames;
}

uint64_t LobbyNotificationBatch::Mark()
{
    // Positions below the mark are sealed: an entry added next gets exactly this position and can
    // still be cancelled.
    m_sealed = m_nextPosition;
    return m_nextPosition;
}

FramedPackets LobbyNotificationBatch::Frames(uint64_t from) const
{
    FramedPackets frames;
    for (const Entry &entry : m_entries) {
        if (entry.position < from)
            continue;
        if (const TavolexMessage *envelope = entry.packet->GetEnvelope())
            frames.Append(*envelope);
    }
    return frames;
}

void LobbyNotificationBatch::Clear()
{
    // The indexes point into the list, so all three are emptied together. The position counter
    // runs on, which keeps older marks comparable with new entries.
    m_entries.clear();
    m_byGame.clear();
    m_logins.clear();
}

void LobbyNotificationBatch::NoteFlush(std::chrono::nanoseconds started, std::chrono::nanoseconds ended)
{
    // A clock that went backwards counts as no time taken. A flush of 2 ms gives a pause of 80 ms;
    // one of 10 ms would give 400 and is capped at 250.
    const std::chrono::nanoseconds took = ended > started ? ended - started : std::chrono::nanoseconds(0);
    m_nextFlush = ended + std::min<std::chrono::nanoseconds>(took * CostFactor, MaxPause);
}

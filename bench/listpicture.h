#pragma once

// A client's picture of the server's game list, kept from the messages it is sent (a full
// entry per table, then the changes), with the checks a churn measurement makes of it: each
// change must be one that could have happened to the picture it applies to, a picture must be
// consistent in itself, and two pictures (a client's and the server's) are compared entry by
// entry. Findings are counted by kind, under the names the probe's summary prints.

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "net/protocol/tavolex.pb.h"

namespace benchnet {

// Counts by kind of finding.
using Findings = std::map<std::string, long long>;

inline void AddFindings(Findings &into, const Findings &from)
{
    for (const auto &entry : from)
        into[entry.first] += entry.second;
}

struct TableEntry
{
    NetGameMode mode = netGameCreated;
    std::vector<unsigned> players;
    std::set<unsigned> spectators;
    unsigned admin = 0;
    unsigned seats = 0;

    bool HasPlayer(unsigned id) const { return std::find(players.begin(), players.end(), id) != players.end(); }
};

class ListPicture
{
public:
    const std::map<unsigned, TableEntry> &Tables() const { return m_tables; }
    void Clear() { m_tables.clear(); }

    // True when `type` is one of the game list's messages.
    static bool IsListMessage(TavolexMessage::TavolexMessageType type)
    {
        switch (type) {
        case TavolexMessage::Type_GameListNewMessage:
        case TavolexMessage::Type_GameListUpdateMessage:
        case TavolexMessage::Type_GameListPlayerJoinedMessage:
        case TavolexMessage::Type_GameListPlayerLeftMessage:
        case TavolexMessage::Type_GameListAdminChangedMessage:
        case TavolexMessage::Type_GameListSpectatorJoinedMessage:
        case TavolexMessage::Type_GameListSpectatorLeftMessage:
            return true;
        default:
            return false;
        }
    }

    // Applies one game-list message; what could not have happened goes to `order`.
    void Apply(const TavolexMessage &message, Findings &order)
    {
        switch (message.messagetype()) {
        case TavolexMessage::Type_GameListNewMessage: {
            const GameListNewMessage &msg = message.gamelistnewmessage();
            if (m_tables.count(msg.gameid()))
                ++order["table listed twice"];
            TableEntry entry;
            entry.mode = msg.gamemode();
            entry.admin = msg.adminplayerid();
            entry.seats = msg.gameinfo().maxnumberofplayers();
            for (unsigned id : msg.playerids()) {
                if (entry.HasPlayer(id))
                    ++order["player listed twice"];
                else
                    entry.players.push_back(id);
            }
            for (unsigned id : msg.spectatorids())
                entry.spectators.insert(id);
            CheckEntry(entry, order);
            m_tables[msg.gameid()] = entry;
            break;
        }
        case TavolexMessage::Type_GameListUpdateMessage: {
            const GameListUpdateMessage &msg = message.gamelistupdatemessage();
            TableEntry *entry = Find(msg.gameid(), order);
            if (entry && msg.gamemode() == netGameClosed)
                m_tables.erase(msg.gameid());
            else if (entry)
                entry->mode = msg.gamemode();
            break;
        }
        case TavolexMessage::Type_GameListPlayerJoinedMessage:
            PlayerJoined(message.gamelistplayerjoinedmessage().gameid(), message.gamelistplayerjoinedmessage().playerid(), order);
            break;
        case TavolexMessage::Type_GameListPlayerLeftMessage:
            PlayerLeft(message.gamelistplayerleftmessage().gameid(), message.gamelistplayerleftmessage().playerid(), order);
            break;
        case TavolexMessage::Type_GameListSpectatorJoinedMessage:
            SpectatorJoined(message.gamelistspectatorjoinedmessage().gameid(), message.gamelistspectatorjoinedmessage().playerid(),
                            order);
            break;
        case TavolexMessage::Type_GameListSpectatorLeftMessage:
            SpectatorLeft(message.gamelistspectatorleftmessage().gameid(), message.gamelistspectatorleftmessage().playerid(), order);
            break;
        case TavolexMessage::Type_GameListAdminChangedMessage:
            if (TableEntry *entry = Find(message.gamelistadminchangedmessage().gameid(), order))
                entry->admin = message.gamelistadminchangedmessage().newadminplayerid();
            break;
        default:
            break;
        }
    }

    // The same changes as seen at the table itself (GamePlayerJoined and the like): a table
    // is known once its client sits at it, with `seats` seats.
    void OpenTable(unsigned gameId, unsigned seats)
    {
        TableEntry entry;
        entry.seats = seats;
        m_tables[gameId] = entry;
    }
    void PlayerJoined(unsigned gameId, unsigned playerId, Findings &order)
    {
        TableEntry *entry = Find(gameId, order);
        if (!entry)
            return;
        if (entry->HasPlayer(playerId))
            ++order["player joined twice"];
        else
            entry->players.push_back(playerId);
        if (entry->spectators.count(playerId))
            ++order["player and spectator at once"];
        if (entry->players.size() > entry->seats)
            ++order["more players than seats"];
    }
    void PlayerLeft(unsigned gameId, unsigned playerId, Findings &order)
    {
        TableEntry *entry = Find(gameId, order);
        if (!entry)
            return;
        auto at = std::find(entry->players.begin(), entry->players.end(), playerId);
        if (at == entry->players.end())
            ++order["player left without joining"];
        else
            entry->players.erase(at);
    }
    void SpectatorJoined(unsigned gameId, unsigned playerId, Findings &order)
    {
        TableEntry *entry = Find(gameId, order);
        if (!entry)
            return;
        if (!entry->spectators.insert(playerId).second)
            ++order["spectator joined twice"];
        if (entry->HasPlayer(playerId))
            ++order["player and spectator at once"];
    }
    void SpectatorLeft(unsigned gameId, unsigned playerId, Findings &order)
    {
        TableEntry *entry = Find(gameId, order);
        if (entry && entry->spectators.erase(playerId) == 0)
            ++order["spectator left without joining"];
    }

    // What a list that stands still must satisfy in itself.
    Findings InnerCheck() const
    {
        Findings found;
        for (const auto &table : m_tables) {
            CheckEntry(table.second, found);
            if (table.second.players.empty())
                ++found["table without players"];
            else if (!table.second.HasPlayer(table.second.admin))
                ++found["admin not seated"];
        }
        return found;
    }

    // The differences of this picture (a client's) from `server`'s, by kind: one per table
    // or per player that differs.
    Findings Differences(const ListPicture &server) const
    {
        Findings found;
        for (const auto &table : m_tables)
            if (!server.m_tables.count(table.first))
                ++found["ghost table"];
        for (const auto &held : server.m_tables) {
            auto seen = m_tables.find(held.first);
            if (seen == m_tables.end()) {
                ++found["missing table"];
                continue;
            }
            const TableEntry &mine = seen->second;
            const TableEntry &theirs = held.second;
            if (mine.mode != theirs.mode)
                ++found[theirs.mode == netGameStarted ? "wrong mode (open, held running)" : "wrong mode (running, held open)"];
            if (mine.admin != theirs.admin)
                ++found["wrong admin"];
            for (unsigned id : theirs.players)
                if (!mine.HasPlayer(id))
                    ++found[mine.spectators.count(id) ? "spectator vs player" : "missing player"];
            for (unsigned id : mine.players)
                if (!theirs.HasPlayer(id))
                    ++found[theirs.spectators.count(id) ? "spectator vs player" : "extra player"];
            for (unsigned id : theirs.spectators)
                if (!mine.spectators.count(id) && !mine.HasPlayer(id))
                    ++found["missing spectator"];
            for (unsigned id : mine.spectators)
                if (!theirs.spectators.count(id) && !theirs.HasPlayer(id))
                    ++found["extra spectator"];
        }
        return found;
    }

private:
    TableEntry *Find(unsigned gameId, Findings &order)
    {
        auto at = m_tables.find(gameId);
        if (at != m_tables.end())
            return &at->second;
        ++order["change to an unlisted table"];
        return nullptr;
    }

    static void CheckEntry(const TableEntry &entry, Findings &found)
    {
        if (entry.players.size() > entry.seats)
            ++found["more players than seats"];
        for (unsigned id : entry.players)
            if (entry.spectators.count(id))
                ++found["player and spectator at once"];
    }

    std::map<unsigned, TableEntry> m_tables;
};

} // namespace benchnet

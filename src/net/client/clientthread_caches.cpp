// What the client knows of the lobby: servers, games, players, statistics, petitions, pings.
#include "net/client/clientthread.h"

#include <algorithm>
#include <numeric>

#include "core/loghelper.h"
#include "core/monotonicclock.h"
#include "core/qttoolsinterface.h"
#include "engine/game.h"
#include "engine/guiinterface.h"
#include "engine/log.h"
#include "engine/playerdata.h"
#include "engine/playerinterface.h"
#include "net/avatarmanager.h"
#include "net/netpacket.h"
#include "net/netpacketvalidator.h"

// --- servers and the login hand-over ---

void ClientThread::AddServerInfo(unsigned serverId, const ServerInfo &info)
{
    {
        std::lock_guard<std::mutex> lock(m_serverInfoMapMutex);
        // An id already in the map keeps its old entry, as insert does not overwrite. The block
        // ends before the signal, so a callback may call GetServerInfo without locking this mutex
        // twice.
        m_serverInfoMap.insert(std::make_pair(serverId, info));
    }
    GetCallback().SignalNetClientServerListAdd(serverId);
}

void ClientThread::ClearServerInfoMap()
{
    {
        std::lock_guard<std::mutex> lock(m_serverInfoMapMutex);
        m_serverInfoMap.clear();
    }
    GetCallback().SignalNetClientServerListClear();
}

ServerInfo ClientThread::GetServerInfo(unsigned serverId) const
{
    std::lock_guard<std::mutex> lock(m_serverInfoMapMutex);
    auto it = m_serverInfoMap.find(serverId);
    // Returned as a copy, so the caller needs no lock; an unknown id gives a default ServerInfo.
    return it == m_serverInfoMap.end() ? ServerInfo() : it->second;
}

void ClientThread::SelectServer(unsigned serverId)
{
    // Id and flag change under one lock, so GetSelectedServer cannot see the flag set with an
    // older id.
    std::lock_guard<std::mutex> lock(m_selectServerMutex);
    m_selectedServerId = serverId;
    m_isServerSelected = true;
}

bool ClientThread::GetSelectedServer(unsigned &serverId) const
{
    std::lock_guard<std::mutex> lock(m_selectServerMutex);
    // Without a selection the caller's serverId is left as it was.
    if (m_isServerSelected)
        serverId = m_selectedServerId;
    return m_isServerSelected;
}

void ClientThread::UseServer(unsigned serverId)
{
    const ServerInfo info = GetServerInfo(serverId);
    // Fills the context from the chosen server. The avatar address set here later decides in
    // RetrieveAvatarIfNeeded between HTTP and the protocol.
    ClientContext &context = GetContext();
    context.serverAddr = context.addrFamily == AF_INET6 ? info.ipv6addr : info.ipv4addr;
    context.serverPort = static_cast<unsigned>(info.port);
    context.avatarServerAddr = info.avatarServerAddr;
    context.useTls = info.useTls;
}

void ClientThread::SetLogin(const std::string &userName, const std::string &password, bool isGuest)
{
    std::lock_guard<std::mutex> lock(m_loginDataMutex);
    m_loginData.userName = userName;
    m_loginData.password = password;
    m_loginData.isGuest = isGuest;
}

bool ClientThread::GetLoginData(LoginData &data) const
{
    std::lock_guard<std::mutex> lock(m_loginDataMutex);
    // An empty user name means that no login has been set yet; data is then left unchanged.
    if (m_loginData.userName.empty())
        return false;
    data = m_loginData;
    return true;
}

// --- games ---

void ClientThread::AddGameInfo(unsigned gameId, const GameInfo &info)
{
    {
        std::lock_guard<std::mutex> lock(m_gameInfoMapMutex);
        // As with servers, a game already listed keeps its entry, yet the signal is sent.
        m_gameInfoMap.insert(std::make_pair(gameId, info));
    }
    GetCallback().SignalNetClientGameListNew(gameId);
}

namespace {

// Changes a cached game under the lock; true when the game was there.
template <class Change>
bool ChangeGame(std::map<unsigned, GameInfo> &games, std::mutex &mutex, unsigned gameId, Change change)
{
    // The change runs with the mutex held, so it must not call anything that locks the game map
    // again.
    std::lock_guard<std::mutex> lock(mutex);
    auto it = games.find(gameId);
    if (it == games.end())
        return false;
    change(it->second);
    return true;
}

} // namespace

void ClientThread::UpdateGameInfoMode(unsigned gameId, GameMode mode)
{
    // ChangeGame has released the lock when it returns, so the callback may read the game map. An
    // update for an unknown game is dropped without a signal.
    if (ChangeGame(m_gameInfoMap, m_gameInfoMapMutex, gameId, [mode](GameInfo &g) { g.mode = mode; }))
        GetCallback().SignalNetClientGameListUpdateMode(gameId, mode);
}

void ClientThread::UpdateGameInfoAdmin(unsigned gameId, unsigned adminPlayerId)
{
    if (ChangeGame(m_gameInfoMap, m_gameInfoMapMutex, gameId,
                   [adminPlayerId](GameInfo &g) { g.adminPlayerId = adminPlayerId; }))
        GetCallback().SignalNetClientGameListUpdateAdmin(gameId, adminPlayerId);
}

void ClientThread::RemoveGameInfo(unsigned gameId)
{
    // Declared outside the block to carry the result past the unlock; only a game that was listed
    // is signalled as removed.
    bool found;
    {
        std::lock_guard<std::mutex> lock(m_gameInfoMapMutex);
        found = m_gameInfoMap.erase(gameId) > 0;
    }
    if (found)
        GetCallback().SignalNetClientGameListRemove(gameId);
}

void ClientThread::ModifyGameInfoAddPlayer(unsigned gameId, unsigned playerId)
{
    if (ChangeGame(m_gameInfoMap, m_gameInfoMapMutex, gameId,
                   [playerId](GameInfo &g) { g.players.push_back(playerId); }))
        GetCallback().SignalNetClientGameListPlayerJoined(gameId, playerId);
}

void ClientThread::ModifyGameInfoRemovePlayer(unsigned gameId, unsigned playerId)
{
    // The signal depends on the game being known, not on the player having been in its list.
    if (ChangeGame(m_gameInfoMap, m_gameInfoMapMutex, gameId,
                   [playerId](GameInfo &g) { g.players.remove(playerId); }))
        GetCallback().SignalNetClientGameListPlayerLeft(gameId, playerId);
}

void ClientThread::ModifyGameInfoAddSpectator(unsigned gameId, unsigned playerId)
{
    if (ChangeGame(m_gameInfoMap, m_gameInfoMapMutex, gameId,
                   [playerId](GameInfo &g) { g.spectators.push_back(playerId); }))
        GetCallback().SignalNetClientGameListSpectatorJoined(gameId, playerId);
}

void ClientThread::ModifyGameInfoRemoveSpectator(unsigned gameId, unsigned playerId)
{
    if (ChangeGame(m_gameInfoMap, m_gameInfoMapMutex, gameId,
                   [playerId](GameInfo &g) { g.spectators.remove(playerId); }))
        GetCallback().SignalNetClientGameListSpectatorLeft(gameId, playerId);
}

void ClientThread::ModifyGameInfoAddSpectatorDuringGame(unsigned playerId)
{
    bool found;
    {
        std::lock_guard<std::mutex> lock(m_gameInfoMapMutex);
        // GetGameId locks m_curGameIdMutex while the game map is locked. Code that needs both must
        // take them in this order, or two threads could block each other.
        auto it = m_gameInfoMap.find(GetGameId());
        found = it != m_gameInfoMap.end();
        if (found)
            it->second.spectatorsDuringGame.push_back(playerId);
    }
    if (found)
        GetCallback().SignalNetClientSpectatorJoined(playerId, GetPlayerName(playerId));
}

void ClientThread::ModifyGameInfoRemoveSpectatorDuringGame(unsigned playerId, int removeReason)
{
    bool found;
    {
        std::lock_guard<std::mutex> lock(m_gameInfoMapMutex);
        auto it = m_gameInfoMap.find(GetGameId());
        found = it != m_gameInfoMap.end();
        if (found)
            it->second.spectatorsDuringGame.remove(playerId);
    }
    if (found)
        GetCallback().SignalNetClientSpectatorLeft(playerId, GetPlayerName(playerId), removeReason);
}

void ClientThread::ModifyGameInfoClearSpectatorsDuringGame()
{
    std::lock_guard<std::mutex> lock(m_gameInfoMapMutex);
    auto it = m_gameInfoMap.find(GetGameId());
    if (it != m_gameInfoMap.end())
        it->second.spectatorsDuringGame.clear();
}

void ClientThread::ClearGameInfoMap()
{
    // The ids are collected first because the callbacks run after the unlock, when the map is
    // already empty. Each game gets its own removal signal.
    std::vector<unsigned> ids;
    {
        std::lock_guard<std::mutex> lock(m_gameInfoMapMutex);
        for (const auto &entry : m_gameInfoMap)
            ids.push_back(entry.first);
        m_gameInfoMap.clear();
    }
    for (unsigned id : ids)
        GetCallback().SignalNetClientGameListRemove(id);
}

GameInfo ClientThread::GetGameInfo(unsigned gameId) const
{
    std::lock_guard<std::mutex> lock(m_gameInfoMapMutex);
    auto it = m_gameInfoMap.find(gameId);
    return it == m_gameInfoMap.end() ? GameInfo() : it->second;
}

unsigned ClientThread::GetGameIdOfPlayer(unsigned playerId) const
{
    std::lock_guard<std::mutex> lock(m_gameInfoMapMutex);
    for (const auto &entry : m_gameInfoMap) {
        const std::list<unsigned> &players = entry.second.players;
        // Zero is the answer for "in no game", so an entry with that key is skipped. Spectators
        // are not searched.
        if (entry.first != 0 && std::find(players.begin(), players.end(), playerId) != players.end())
            return entry.first;
    }
    return 0;
}

// --- players ---

void ClientThread::RequestPlayerInfo(unsigned playerId, bool requestAvatar)
{
    RequestPlayerInfo(std::list<unsigned>{playerId}, requestAvatar);
}

void ClientThread::RequestPlayerInfo(const std::list<unsigned> &playerIds, bool requestAvatar)
{
    // Asks only for ids without an open request: with 7 still open, a call for 7 and 8 sends just
    // 8. The wish for an avatar is noted in either case and is met when the info arrives.
    const int64_t now = MonotonicClock::now();
    std::vector<unsigned> ids;
    for (unsigned id : playerIds) {
        if (m_playerInfoRequests.emplace(id, PlayerInfoRequest{now, 0}).second)
            ids.push_back(id);
        if (requestAvatar)
            m_avatarShouldRequestList.push_back(id);
    }
    SendPlayerInfoRequest(ids);
}

void ClientThread::SendPlayerInfoRequest(const std::vector<unsigned> &playerIds)
{
    // A server takes a request of at most so many ids and ends the session of one that sends
    // more; longer lists leave in several requests.
    constexpr size_t maxIdsPerPacket = NetPacketValidator::MaxPlayerInfoIds;
    // An empty list sends nothing. If the limit were 10, 25 ids would leave as packets of 10, 10
    // and 5, the inner bound cutting the last one short.
    for (size_t first = 0; first < playerIds.size(); first += maxIdsPerPacket) {
        auto packet = std::make_shared<NetPacket>();
        packet->GetEnvelope()->set_messagetype(TavolexMessage::Type_PlayerInfoRequestMessage);
        PlayerInfoRequestMessage *msg = packet->GetEnvelope()->mutable_playerinforequestmessage();
        for (size_t i = first; i < std::min(first + maxIdsPerPacket, playerIds.size()); ++i)
            msg->add_playerids(playerIds[i]);
        SendNow(packet);
    }
}

void ClientThread::ReaskUnansweredPlayerInfo()
{
    const int64_t now = MonotonicClock::now();
    std::vector<unsigned> ids;
    for (auto &[id, request] : m_playerInfoRequests) {
        // The shift doubles the wait after each reask: one base interval, then two, then four,
        // counted from the last asking. An id that has used up its reasks stays in the map, so
        // RequestPlayerInfo does not ask for it either until an answer removes it.
        if (request.reasks >= MaxPlayerInfoReasks
            || now - request.askedAt < (FirstPlayerInfoReaskMicroseconds << request.reasks))
            continue;
        request.askedAt = now;
        ++request.reasks;
        ids.push_back(id);
    }
    SendPlayerInfoRequest(ids);
}

// Takes in a player's info and carries it to everything that shows him: the cache, his PlayerData,
// his seat, the log and the GUI. Then it fetches an avatar that was waiting for this info, closes
// the open request and signals the change. It is also called again once an avatar file has
// arrived.
void ClientThread::SetPlayerInfo(unsigned playerId, const PlayerInfo &info)
{
    {
        std::lock_guard<std::mutex> lock(m_playerInfoMapMutex);
        // Names are unique on a server, except those of computer players.
        if (info.playerName.compare(0, 8, "Computer") != 0) {
            for (auto it = m_playerInfoMap.begin(); it != m_playerInfoMap.end(); ++it) {
                // The same name under another id is an outdated entry, such as that of a player
                // who came back with a new id. Erasing invalidates the iterator, so the loop must
                // stop here.
                if (it->first != playerId && it->second.playerName == info.playerName) {
                    m_playerInfoMap.erase(it);
                    break;
                }
            }
        }
        m_playerInfoMap[playerId] = info;
    }
    std::string avatarFile;
    // True only when the file is already in the cache; otherwise the avatar set before is left
    // alone.
    const bool knownAvatar = info.hasAvatar && m_avatarManager.GetAvatarFileName(info.avatar, avatarFile);
    if (knownAvatar)
        avatarFile = m_qtToolsInterface->stringToUtf8(avatarFile);

    std::shared_ptr<PlayerData> playerData = GetPlayerDataByUniqueId(playerId);
    if (playerData) {
        playerData->SetName(info.playerName);
        playerData->SetType(static_cast<PlayerType>(info.ptype));
        if (knownAvatar)
            playerData->SetAvatarFile(avatarFile);
    }
    if (m_game) {
        std::shared_ptr<PlayerInterface> player = m_game->getPlayerByUniqueId(playerId);
        if (player) {
            // A seat can be drawn before its player's name comes (a rejoin past a player who
            // is gone goes on with a stand-in when the server is slow to name him), and the
            // table redraws names only when a hand starts: it is told now, and the game
            // history's row of his seat is corrected.
            // The log pane wrote the stand-in into its lines; it writes the name there now.
            const std::string standIn = StandInName(playerId);
            // Both name comparisons need the old name, so they must come before setMyName.
            if (player->getMyName() == standIn && info.playerName != standIn)
                m_gui.logPlayerRenamed(standIn, info.playerName);
            if (player->getMyName() != info.playerName && m_clientLog) {
                // The history numbers the seats in the game's order, from 1.
                const PlayerList seats = m_game->getSeatsList();
                // The third seat in the list is at distance 2 and is logged as 3.
                const auto at = std::find(seats->begin(), seats->end(), player);
                m_clientLog->logPlayerName(static_cast<int>(std::distance(seats->begin(), at)) + 1, info.playerName);
            }
            player->setMyName(info.playerName);
            m_gui.refreshPlayerName();
            if (knownAvatar) {
                player->setMyAvatar(avatarFile);
                m_gui.setPlayerAvatar(static_cast<int>(playerId), avatarFile);
            }
        }
    }
    auto wanted = std::find(m_avatarShouldRequestList.begin(), m_avatarShouldRequestList.end(), playerId);
    if (wanted != m_avatarShouldRequestList.end()) {
        // Removes every occurrence, as RequestPlayerInfo may have added the id more than once.
        m_avatarShouldRequestList.remove(playerId);
        RetrieveAvatarIfNeeded(playerId, info);
    }
    // The request is closed, so ReaskUnansweredPlayerInfo leaves this id alone and a later
    // RequestPlayerInfo can ask anew.
    m_playerInfoRequests.erase(playerId);
    GetCallback().SignalNetClientPlayerChanged(playerId, info.playerName);
}

void ClientThread::SetUnknownPlayer(unsigned playerId)
{
    m_playerInfoRequests.erase(playerId);
    m_avatarShouldRequestList.remove(playerId);
    internal_log_err("Server reported unknown player id: " + std::to_string(playerId) + "\n");
}

void ClientThread::RemoveCachedPlayerInfo(unsigned playerId)
{
    std::lock_guard<std::mutex> lock(m_playerInfoMapMutex);
    m_playerInfoMap.erase(playerId);
}

bool ClientThread::GetCachedPlayerInfo(unsigned playerId, PlayerInfo &info) const
{
    std::lock_guard<std::mutex> lock(m_playerInfoMapMutex);
    auto it = m_playerInfoMap.find(playerId);
    if (it == m_playerInfoMap.end())
        return false;
    info = it->second;
    return true;
}

PlayerInfo ClientThread::GetPlayerInfo(unsigned playerId) const
{
    PlayerInfo info;
    if (!GetCachedPlayerInfo(playerId, info)) {
        info = PlayerInfo();
        info.playerName = StandInName(playerId);
    }
    return info;
}

std::string ClientThread::GetPlayerName(unsigned playerId)
{
    PlayerInfo info;
    if (GetCachedPlayerInfo(playerId, info))
        return info.playerName;
    RequestPlayerInfo(playerId);
    return StandInName(playerId);
}

bool ClientThread::GetPlayerIdFromName(const std::string &playerName, unsigned &playerId) const
{
    std::lock_guard<std::mutex> lock(m_playerInfoMapMutex);
    // Searches from the highest id down, so of several computer players with one name, say ids 4
    // and 9, it finds 9.
    for (auto it = m_playerInfoMap.rbegin(); it != m_playerInfoMap.rend(); ++it) {
        if (it->second.playerName == playerName) {
            playerId = it->first;
            return true;
        }
    }
    return false;
}

// --- kick petitions, statistics, ping, lobby subscription ---

void ClientThread::StartPetition(unsigned petitionId, unsigned proposingPlayerId, unsigned kickPlayerId,
                                 int timeoutSec, int numVotesNeeded)
{
    {
        // Set before the GUI opens the vote, as UpdatePetition and EndPetition ignore any other
        // id.
        std::lock_guard<std::mutex> lock(m_curPetitionIdMutex);
        m_curPetitionId = petitionId;
    }
    m_gui.startVoteOnKick(kickPlayerId, proposingPlayerId, timeoutSec, numVotesNeeded);
    const unsigned me = GetGuiPlayerId();
    // Neither the player to be kicked nor the one who proposed it gets the vote buttons.
    if (me != kickPlayerId && me != proposingPlayerId)
        m_gui.changeVoteOnKickButtonsState(true);
}

void ClientThread::UpdatePetition(unsigned petitionId, int, int numVotesInFavour, int numVotesNeeded)
{
    {
        std::lock_guard<std::mutex> lock(m_curPetitionIdMutex);
        // A message about a petition other than the current one must not touch the vote on screen.
        if (petitionId != m_curPetitionId)
            return;
    }
    m_gui.refreshVotesMonitor(numVotesInFavour, numVotesNeeded);
}

void ClientThread::EndPetition(unsigned petitionId)
{
    {
        std::lock_guard<std::mutex> lock(m_curPetitionIdMutex);
        if (petitionId != m_curPetitionId)
            return;
    }
    m_gui.endVoteOnKick();
}

void ClientThread::UpdateStatData(const ServerStats &stats)
{
    std::lock_guard<std::mutex> lock(m_statDataMutex);
    // A zero field counts as not reported: stats of 12, 0 and 0 change the current players and
    // keep both totals.
    if (stats.curPlayersLoggedIn)
        m_statData.curPlayersLoggedIn = stats.curPlayersLoggedIn;
    if (stats.totalNumPlayersLoggedIn)
        m_statData.totalNumPlayersLoggedIn = stats.totalNumPlayersLoggedIn;
    if (stats.totalNumGamesCreated)
        m_statData.totalNumGamesCreated = stats.totalNumGamesCreated;
    // Called with m_statDataMutex held, so the callback must use the data passed to it; calling
    // GetStatData from it would lock the mutex twice.
    GetCallback().SignalNetClientStatsUpdate(m_statData);
}

ServerStats ClientThread::GetStatData() const
{
    std::lock_guard<std::mutex> lock(m_statDataMutex);
    return m_statData;
}

void ClientThread::StartPing()
{
    std::lock_guard<std::mutex> lock(m_pingDataMutex);
    // A running measurement is not restarted, so it counts from the first ping still unanswered.
    if (!m_pingTimer.isRunning())
        m_pingTimer.start();
}

void ClientThread::EndPing()
{
    std::lock_guard<std::mutex> lock(m_pingDataMutex);
    // An answer without a measurement under way gives no sample.
    if (!m_pingTimer.isRunning())
        return;
    m_pingSamples.push_back(static_cast<unsigned>(m_pingTimer.elapsed() / 1000));
    // Keeps the last 20 samples, so minimum, average and maximum follow the recent connection.
    if (m_pingSamples.size() > 20)
        m_pingSamples.pop_front();
    m_pingTimer.reset();
    // A sample was just added, so the list is not empty: the iterators can be read and the
    // division is valid. Samples 20, 30 and 45 give 20, 31 and 45, the average being cut to a
    // whole number. The callback runs with m_pingDataMutex held and must not start or end a ping.
    const auto minmax = std::minmax_element(m_pingSamples.begin(), m_pingSamples.end());
    const uint64_t sum = std::accumulate(m_pingSamples.begin(), m_pingSamples.end(), uint64_t(0));
    GetCallback().SignalNetClientPingUpdate(*minmax.first, static_cast<unsigned>(sum / m_pingSamples.size()),
                                            *minmax.second);
}

namespace {

std::shared_ptr<NetPacket> SubscriptionPacket(SubscriptionRequestMessage::SubscriptionAction action)
{
    auto packet = std::make_shared<NetPacket>();
    packet->GetEnvelope()->set_messagetype(TavolexMessage::Type_SubscriptionRequestMessage);
    packet->GetEnvelope()->mutable_subscriptionrequestmessage()->set_subscriptionaction(action);
    return packet;
}

} // namespace

void ClientThread::UnsubscribeLobbyMsg()
{
    // The flag in the context mirrors the subscription, so a repeated call sends nothing.
    if (!GetContext().subscribeLobbyMsg)
        return;
    SendNow(SubscriptionPacket(SubscriptionRequestMessage::unsubscribeGameList));
    GetContext().subscribeLobbyMsg = false;
}

void ClientThread::ResubscribeLobbyMsg()
{
    if (GetContext().subscribeLobbyMsg)
        return;
    // Emptied before asking for the list again: AddGameInfo does not overwrite, so games left here
    // would keep their old data, and games that have ended would stay listed.
    ClearGameInfoMap();
    SendNow(SubscriptionPacket(SubscriptionRequestMessage::resubscribeGameList));
    GetContext().subscribeLobbyMsg = true;
}

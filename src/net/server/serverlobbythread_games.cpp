// Creating, joining and leaving tables; the game map and the computer-player map.
#include <vector>

#include <boost/asio/post.hpp>

#include "core/configfile.h"
#include "core/loghelper.h"
#include "engine/playerdata.h"
#include "net/senderhelper.h"
#include "net/server/lobbypackets.h"
#include "net/server/lobbytext.h"
#include "net/server/serverbanmanager.h"
#include "net/server/serverlobbythread.h"
#include "net/servergame/servergame.h"
#include "net/sessiondata.h"

namespace {
// Requests to open or enter a table run through a chain of checks in which the first failure picks
// the refusal code. SendJoinGameFailed turns that code into the wire reason, while a request that
// passes ends in MoveSessionToGame. The per-player limiter comes last, so a request refused on
// other grounds takes nothing from it. Open tables live in m_gameMap: a new one is entered and
// announced before its creator moves in, and a closing one is taken out before its sessions are
// ended. RemovePlayer and RemoveGameByPlayerName post their work to m_ioContext, whereas the
// computer-player map has its own mutex.
constexpr unsigned GameSessionMask =
    SessionData::SessionStateGame | SessionData::SessionStateSpectating | SessionData::SessionStateSpectatingWaiting;

// Refusal codes of create, join and rejoin (the wire reason plus 209).
enum JoinFailure {
    // None of the codes is 0, because the handlers below use 0 for "no failure so far".
    JoinInvalidGame = 210,
    JoinInvalidPassword = 213,
    JoinNotAllowedAsGuest = 214,
    JoinNotInvited = 215,
    JoinGameNameInUse = 216,
    JoinBadGameName = 217,
    JoinInvalidSettings = 218,
    JoinIpAddressBlocked = 219,
    JoinRejoinFailed = 220,
    JoinNoSpectatorsAllowed = 221,
    // A request past the player's limit: told with the time until one would pass.
    JoinTooManyRequests = 222
};

// Upper end of the range that SendJoinGameFailed translates. A code added behind the last one must
// move this along, or it would go out as wire reason 1.
constexpr int LastJoinFailure = JoinTooManyRequests;

// The name as shown in every list: blanks trimmed at both ends, and every control character
// (line breaks, tabs and the like, which would break the lists and the logs) made a blank.
std::string CleanGameName(std::string name)
{
    const char *space = " \t\n\v\f\r";
    // For a name of nothing but blanks the search gives npos, and erase(0, npos) empties the
    // string; the create handler then refuses the empty name.
    name.erase(0, name.find_first_not_of(space));
    size_t last = name.find_last_not_of(space);
    name.erase(last == std::string::npos ? 0 : last + 1);
    for (char &c : name) {
        // Plain char may be signed. Without the cast, UTF-8 bytes from 0x80 up would compare as
        // negative, fall below 0x20 and be blanked.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    }
    return name;
}

bool IsLoopbackAddress(const std::string &address)
{
    return address == "::1" || address == "::ffff:127.0.0.1" || address == "127.0.0.1";
}
}

void ServerLobbyThread::SendJoinGameFailed(SessionPtr session, unsigned gameId, int reason, int64_t retryAfterUsec)
{
    auto packet = NewLobbyPacket(TavolexMessage::Type_JoinGameFailedMessage);
    JoinGameFailedMessage *failed = packet->GetEnvelope()->mutable_joingamefailedmessage();
    failed->set_gameid(gameId);
    std::shared_ptr<PlayerData> player = session->GetPlayerData();
    if (reason == JoinTooManyRequests && player && m_limits.IsUntimedClient(player->GetUniqueId())) {
        // An older program could not parse the new reason: it gets the one it shows no box
        // for, as for a game that closed as the player clicked.
        reason = JoinInvalidGame;
        // Cleared together with the reason, so that the retry field below stays unset for a client
        // that does not know it.
        retryAfterUsec = 0;
    }
    // For example 213 becomes 4 and 222 becomes 13. JoinInvalidGame (210) lies below the range and
    // gets its 1 from the fallback, as does a code outside the range.
    const int wire = reason >= 211 && reason <= LastJoinFailure ? reason - 209 : 1;
    failed->set_joingamefailurereason(static_cast<JoinGameFailedMessage::JoinGameFailureReason>(wire));
    // For example 1500000 microseconds give 2499999 / 1000000 = 2 seconds, and a single
    // microsecond gives 1.
    if (retryAfterUsec > 0) // whole seconds, rounded up: "try again in 0 s" would be untrue
        failed->set_retryaftersec(static_cast<uint32_t>((retryAfterUsec + 999999) / 1000000));
    m_sender->Send(session, packet);
}

// Creating a ranking game consults this for the rank limit, joining one for the rule on shared
// client addresses.
bool ServerLobbyThread::IsRankingExemptPlayer(const PlayerData &player) const
{
    // No name confers a privilege: only server administrators are exempt.
    return player.GetRights() == playerRightsAdmin;
}

// Builds the table from the request, checks name, rights, settings, rank limit and request limit
// in that order, then registers it and seats the creator. A session without player data gets no
// answer.
void ServerLobbyThread::HandleNetPacketCreateGame(SessionPtr session, const JoinNewGameMessage &request)
{
    std::shared_ptr<PlayerData> player = session->GetPlayerData();
    if (!player)
        return;
    internal_log_level("Creating new game, initiated by session #" + std::to_string(session->GetId()) + ".\n", 2);
    const std::string password = request.password();
    GameData gameData;
    NetPacket::GetGameData(request.gameinfo(), gameData);
    // Cleaned before the checks, so that the test for a name in use compares like with like:
    // tables store the cleaned name, and " Table " collides with "Table".
    const std::string name = CleanGameName(request.gameinfo().gamename());
    // Fetched before the checks because a refusal carries a game id too.
    const unsigned gameId = GetNextGameId();

    int failure = 0;
    // Take gives 0 when the request is admitted, otherwise the wait in microseconds that the
    // refusal passes on. It stays 0 for the other failures, which therefore carry no retry time.
    int64_t retryAfter = 0;
    // The first byte must be printable ASCII, so a name starting with a multi-byte UTF-8 letter is
    // refused, though such letters may follow later. Testing for empty first keeps name[0] on a
    // real character.
    if (name.empty() || static_cast<unsigned char>(name[0]) < 0x20 || static_cast<unsigned char>(name[0]) > 0x7e)
        failure = JoinBadGameName;
    else if (IsGameNameInUse(name))
        failure = JoinGameNameInUse;
    else if (m_banManager->IsBadGameName(name))
        failure = JoinBadGameName;
    else if (player->GetRights() == playerRightsGuest && gameData.gameType != gameTypeNormal)
        failure = JoinNotAllowedAsGuest;
    else if (!ServerGame::CheckSettings(gameData, password, m_serverMode))
        failure = JoinInvalidSettings;
    else if (!player->IsPlayerAllowedToJoinCreateLimitRank(m_config.readConfigString("ServerLimitRankNum"),
                                                           m_config.readConfigString("ServerLimitRankPeriod"))
             && gameData.gameType == gameTypeRanking && !IsRankingExemptPlayer(*player)) {
        LogForClient(session->GetClientAddr(), "Player \"" + player->GetName() + "\" from " + session->GetClientAddr()
                                                   + " may not create a ranking game: rank limit reached.\n");
        // The rank limit has no code of its own; create and join both report it with this one.
        failure = JoinIpAddressBlocked;
    } else if ((retryAfter = m_limits.create.Take(player->GetUniqueId(), MonotonicClock::now())) != 0)
        failure = JoinTooManyRequests;
    if (failure != 0) {
        SendJoinGameFailed(session, gameId, failure, retryAfter);
        return;
    }
    auto game = std::make_shared<ServerGame>(shared_from_this(), gameId, name, password, gameData,
                                             player->GetUniqueId(), player->GetDBId(), m_gui, m_config);
    game->Init();
    // Registered before the move, so that clients have the list entry before they hear of anyone
    // at the table.
    InternalAddGame(game);
    MoveSessionToGame(game, session, request.autoleave(), false);
}

// Spectators and players part ways early: the spectator branch answers and returns by itself, and
// what follows it concerns players taking a seat.
void ServerLobbyThread::HandleNetPacketJoinGame(SessionPtr session, const JoinExistingGameMessage &request)
{
    std::shared_ptr<PlayerData> player = session->GetPlayerData();
    if (!player)
        return;
    std::shared_ptr<ServerGame> game = InternalGetGameFromId(request.gameid());
    if (!game) {
        SendJoinGameFailed(session, request.gameid(), JoinInvalidGame);
        return;
    }
    const GameData &gameData = game->GetGameData();
    // A spectator needs a table that allows spectators and a free slot in the join limit; the
    // guest, invitation, password and ranking checks are for seats.
    if (request.spectateonly()) {
        if (!gameData.allowSpectators)
            SendJoinGameFailed(session, request.gameid(), JoinNoSpectatorsAllowed);
        else if (const int64_t retryAfter = m_limits.join.Take(player->GetUniqueId(), MonotonicClock::now()))
            SendJoinGameFailed(session, request.gameid(), JoinTooManyRequests, retryAfter);
        else
            MoveSessionToGame(game, session, request.autoleave(), true);
        return;
    }
    int failure = 0;
    if (player->GetRights() == playerRightsGuest && gameData.gameType != gameTypeNormal)
        failure = JoinNotAllowedAsGuest;
    else if (gameData.gameType == gameTypeInviteOnly && !game->IsPlayerInvited(player->GetUniqueId()))
        failure = JoinNotInvited;
    else if (!game->CheckPassword(request.password()))
        failure = JoinInvalidPassword;
    else if (gameData.gameType == gameTypeRanking) {
        // The rank limit is tested first. After it, a client address already connected to this
        // ranking table is refused, unless it is a loopback address or the player is an
        // administrator.
        if (!player->IsPlayerAllowedToJoinCreateLimitRank(m_config.readConfigString("ServerLimitRankNum"),
                                                          m_config.readConfigString("ServerLimitRankPeriod")))
            failure = JoinIpAddressBlocked;
        else if (!IsLoopbackAddress(session->GetClientAddr()) && !IsRankingExemptPlayer(*player)
                 && game->IsClientAddressConnected(session->GetClientAddr()))
            failure = JoinIpAddressBlocked;
    }
    int64_t retryAfter = 0;
    if (failure == 0 && (retryAfter = m_limits.join.Take(player->GetUniqueId(), MonotonicClock::now())) != 0)
        failure = JoinTooManyRequests;
    if (failure != 0) {
        SendJoinGameFailed(session, request.gameid(), failure, retryAfter);
        return;
    }
    MoveSessionToGame(game, session, request.autoleave(), false);
}

// Uses the same limiter as joining, so joins and rejoins of one player count together.
void ServerLobbyThread::HandleNetPacketRejoinGame(SessionPtr session, const RejoinExistingGameMessage &request)
{
    std::shared_ptr<ServerGame> game = InternalGetGameFromId(request.gameid());
    std::shared_ptr<PlayerData> player = session->GetPlayerData();
    int failure = 0;
    int64_t retryAfter = 0;
    // Must stay first in the chain, since the later conditions dereference both pointers.
    if (!game || !player)
        failure = JoinInvalidGame;
    else if (!game->IsRunning())
        // A rejoin leads back to a seat kept at a running table. A table that has not started
        // would seat the player as a join does, without its password, invitation or rights.
        failure = JoinRejoinFailed;
    else if ((retryAfter = m_limits.join.Take(player->GetUniqueId(), MonotonicClock::now())) != 0)
        failure = JoinTooManyRequests;
    if (failure != 0) {
        SendJoinGameFailed(session, request.gameid(), failure, retryAfter);
        return;
    }
    MoveSessionToGame(game, session, request.autoleave(), false);
}

void ServerLobbyThread::HandleNetPacketRejectGameInvitation(SessionPtr session, const RejectGameInvitationMessage &request)
{
    std::shared_ptr<ServerGame> game = InternalGetGameFromId(request.gameid());
    std::shared_ptr<PlayerData> player = session->GetPlayerData();
    if (!game || !player)
        return;
    // Reported before the invitation is looked up, so the limiter learns of the answer even when
    // the table no longer lists the player as invited.
    m_limits.InvitationAnswered(game->GetId(), player->GetUniqueId());
    if (!game->IsPlayerInvited(player->GetUniqueId()))
        return;
    // Just a plain "no" withdraws the invitation. With another reason the player stays invited and
    // can still enter an invite-only table, but the table is told either way.
    if (request.myrejectreason() == RejectGameInvitationMessage::rejectReasonNo)
        game->RemovePlayerInvitation(player->GetUniqueId());
    auto packet = NewLobbyPacket(TavolexMessage::Type_RejectInvNotifyMessage);
    RejectInvNotifyMessage *notify = packet->GetEnvelope()->mutable_rejectinvnotifymessage();
    notify->set_gameid(request.gameid());
    notify->set_playerid(player->GetUniqueId());
    notify->set_playerrejectreason(request.myrejectreason());
    // The mask covers spectating sessions as well as seated ones.
    game->SendToAllPlayers(packet, GameSessionMask);
}

void ServerLobbyThread::InternalAddGame(std::shared_ptr<ServerGame> game)
{
    // emplace leaves an existing entry alone, so a table whose id is already registered is neither
    // announced nor counted a second time.
    if (!m_gameMap.emplace(game->GetId(), game).second)
        return;
    // Never held back: the creator's client names its table from this entry when the table's
    // acknowledgement comes, and every later change to the game refers to it. Creating games
    // is limited per player, which bounds these.
    for (auto &packet : CreateNetPacketGameListNew(*game))
        m_notificationBatch.Add(std::move(packet));
    // Sends the whole batch, so changes held back earlier go out in the same block, ahead of this
    // entry.
    FlushLobbyNotifications();
    // Locked after the flush, so the statistics are not blocked while packets are being sent.
    std::lock_guard<std::mutex> lock(m_statMutex);
    ++m_statData.totalNumGamesCreated;
    ++m_statData.curGamesOpen;
    if (m_gameMap.size() > m_statData.maxGamesOpen)
        m_statData.maxGamesOpen = static_cast<unsigned>(m_gameMap.size());
    m_statDataChanged = true;
}

// Takes a table out of service; a null pointer is ignored. The order matters: unregister, end the
// sessions, clean up those left closed, shut the table down, then tell the clients.
void ServerLobbyThread::InternalRemoveGame(std::shared_ptr<ServerGame> game)
{
    if (!game)
        return;
    {
        // The inner scope releases the mutex before the sessions are ended and the player
        // statistics are updated further down. A std::mutex must not be locked twice by the same
        // thread.
        std::lock_guard<std::mutex> lock(m_statMutex);
        if (m_statData.curGamesOpen > 0) {
            --m_statData.curGamesOpen;
            m_statDataChanged = true;
        }
    }
    const unsigned gameId = game->GetId();
    // From here a lookup by id no longer finds the table, so nobody can join while it is being
    // emptied. The parameter is a shared_ptr of its own and keeps the game alive past the erase.
    m_gameMap.erase(gameId);
    game->ResetComputerPlayerList();
    game->RemoveAllSessions();
    // Has to follow RemoveAllSessions, because it picks up the sessions which that call left
    // behind as closed.
    ForgetClosedTableSessions(game);
    game->Exit();
    m_limits.ForgetGame(gameId);
    NotifyGameRemoved(gameId);
}

void ServerLobbyThread::ForgetClosedTableSessions(const std::shared_ptr<ServerGame> &game)
{
    // A table that ends its sessions itself marks them closed, and CloseSession passes closed
    // sessions over: without this they would stay in the game table for good, their names in
    // use and their departure never announced.
    std::vector<SessionPtr> closed;
    // Collected first and removed afterwards, because RemoveSession changes the set that ForEach
    // is walking.
    m_gameSessionManager.ForEach([&closed, &game](SessionPtr session) {
        if (session->GetGame() == game && session->GetState() == SessionData::SessionStateClosed)
            closed.push_back(session);
    });
    for (const SessionPtr &session : closed) {
        m_gameSessionManager.RemoveSession(session->GetId());
        // Drops the session's reference to the game, so that a session still held elsewhere does
        // not keep the closed table in memory.
        session->SetGame(nullptr);
        if (std::shared_ptr<PlayerData> player = session->GetPlayerData()) {
            ForgetRequestLimits(player->GetUniqueId());
            NotifyPlayerLeftLobby(player->GetUniqueId());
        }
    }
    if (!closed.empty())
        UpdateStatisticsNumberOfPlayers();
}

// True means that a table was found and its removal queued, not that it is gone already.
bool ServerLobbyThread::RemoveGameByPlayerName(const std::string &playerName)
{
    SessionPtr session = m_gameSessionManager.GetSessionByPlayerName(playerName);
    std::shared_ptr<ServerGame> game = session ? session->GetGame() : nullptr;
    if (!game)
        return false;
    auto self = shared_from_this();
    // The lambda holds shared pointers to both objects, so they outlive the wait until the handler
    // runs.
    boost::asio::post(*m_ioContext, [self, game] { self->InternalRemoveGame(game); });
    return true;
}

// Id 0 stands for "no table" and finds nothing. Callers get a shared_ptr and so keep the game
// alive while they work on it.
std::shared_ptr<ServerGame> ServerLobbyThread::InternalGetGameFromId(unsigned gameId) const
{
    auto it = m_gameMap.find(gameId);
    return gameId != 0 && it != m_gameMap.end() ? it->second : nullptr;
}

// Goes through all open tables and compares exactly, so "Table" and "table" are different names.
bool ServerLobbyThread::IsGameNameInUse(const std::string &gameName) const
{
    for (const auto &entry : m_gameMap) {
        if (entry.second->GetName() == gameName)
            return true;
    }
    return false;
}

void ServerLobbyThread::RemovePlayer(unsigned playerId, unsigned errorId)
{
    auto self = shared_from_this();
    // Carries the id rather than a pointer, so the player is looked up when the handler runs and
    // not when the call is made.
    boost::asio::post(*m_ioContext, [self, playerId, errorId] { self->InternalRemovePlayer(playerId, errorId); });
}

void ServerLobbyThread::AddComputerPlayer(std::shared_ptr<PlayerData> player)
{
    if (!player)
        return;
    std::lock_guard<std::mutex> lock(m_computerPlayersMutex);
    // A second add under the same id keeps the first entry. FindPlayerData reads this map under
    // the same mutex.
    m_computerPlayers.emplace(player->GetUniqueId(), player);
}

void ServerLobbyThread::RemoveComputerPlayer(std::shared_ptr<PlayerData> player)
{
    if (!player)
        return;
    std::lock_guard<std::mutex> lock(m_computerPlayersMutex);
    // Erasing an id that is not in the map does nothing.
    m_computerPlayers.erase(player->GetUniqueId());
}

bool ServerLobbyThread::AdmitInvitation(unsigned gameId, unsigned inviterId, unsigned inviteeId)
{
    // The limiter is also told whether the invitee is in the lobby at this moment.
    return m_limits.AdmitInvitation(gameId, inviterId, inviteeId, IsPlayerInLobby(inviteeId), MonotonicClock::now());
}

// Looks through the lobby's sessions, not those at tables, and returns false if the player is not
// among them. True means handed to the sender, not delivered.
bool ServerLobbyThread::SendToLobbyPlayer(unsigned playerId, std::shared_ptr<NetPacket> packet)
{
    SessionPtr session = m_sessionManager.GetSessionByUniquePlayerId(playerId, false);
    if (!session)
        return false;
    m_sender->Send(session, packet);
    return true;
}

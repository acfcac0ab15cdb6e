// Reports of game names, administrators' removals and bans, and the look-ups behind them.
#include "core/loghelper.h"
#include "engine/playerdata.h"
#include "net/senderhelper.h"
#include "net/server/lobbypackets.h"
#include "net/server/lobbytext.h"
#include "net/server/serverbanmanager.h"
#include "net/server/serverdbinterface.h"
#include "net/server/serverlobbythread.h"
#include "net/servergame/servergame.h"
#include "net/sessiondata.h"

namespace {
// Shared by KickPlayerByName and the administrators' ban, so the removed player gets the same
// error for both.
constexpr unsigned KickedFromServerErrorId = 118;
constexpr unsigned AdminBanHours = 24;
}

// Searches the lobby first, then the games, and returns null if neither knows the id. Passing
// false leaves out sessions still logging in, in contrast to FindLobbySession as the login answers
// use it.
ServerLobbyThread::SessionPtr ServerLobbyThread::FindLoggedInSession(unsigned playerId) const
{
    SessionPtr session = m_sessionManager.GetSessionByUniquePlayerId(playerId, false);
    return session ? session : m_gameSessionManager.GetSessionByUniquePlayerId(playerId, false);
}

ServerLobbyThread::SessionPtr ServerLobbyThread::FindSessionByName(const std::string &playerName) const
{
    SessionPtr session = m_sessionManager.GetSessionByPlayerName(playerName);
    return session ? session : m_gameSessionManager.GetSessionByPlayerName(playerName);
}

// Answers at once only for an invalid or repeated report. A new report goes to the database, and
// its outcome reaches the client later through SendReportGameResult.
void ServerLobbyThread::HandleNetPacketReportGame(SessionPtr session, const ReportGameMessage &request)
{
    std::shared_ptr<PlayerData> reporter = session->GetPlayerData();
    std::shared_ptr<ServerGame> game = InternalGetGameFromId(request.reportedgameid());
    auto ack = [&](ReportGameAckMessage::ReportGameResult result) {
        auto packet = NewLobbyPacket(TavolexMessage::Type_ReportGameAckMessage);
        packet->GetEnvelope()->mutable_reportgameackmessage()->set_reportedgameid(request.reportedgameid());
        packet->GetEnvelope()->mutable_reportgameackmessage()->set_reportgameresult(result);
        m_sender->Send(session, packet);
    };
    if (!game || !reporter) {
        ack(ReportGameAckMessage::gameReportInvalid);
        return;
    }
    if (game->IsNameReported()) {
        ack(ReportGameAckMessage::gameReportDuplicate);
        return;
    }
    // Marked before the database is asked, so that a second report arriving while the first is
    // still pending is answered as a duplicate.
    game->SetNameReported();
    const unsigned creatorDBId = game->GetCreatorDBId();
    const unsigned reporterDBId = reporter->GetDBId();
    // A database id of 0 stands for a player without an account and is passed as a null pointer.
    // The pointers refer to locals, so they are valid only until this method returns.
    m_database->AsyncReportGame(reporter->GetUniqueId(), game->GetId(), creatorDBId ? &creatorDBId : nullptr,
                                game->GetId(), game->GetName(), reporterDBId ? &reporterDBId : nullptr);
}

void ServerLobbyThread::HandleGameReportGame(SessionPtr session, const ReportGameMessage &request)
{
    // The handler below this call uses the session without testing it, so a null one has to stop
    // here.
    if (session)
        HandleNetPacketReportGame(session, request);
}

// The ack starts out as invalid and changes only once the game has been removed. An unknown game
// and a sender who is no administrator therefore get the same answer, and each request is
// answered.
void ServerLobbyThread::HandleNetPacketAdminRemoveGame(SessionPtr session, const AdminRemoveGameMessage &request)
{
    auto packet = NewLobbyPacket(TavolexMessage::Type_AdminRemoveGameAckMessage);
    AdminRemoveGameAckMessage *ack = packet->GetEnvelope()->mutable_adminremovegameackmessage();
    ack->set_removegameid(request.removegameid());
    ack->set_removegameresult(AdminRemoveGameAckMessage::gameRemoveInvalid);
    std::shared_ptr<PlayerData> admin = session->GetPlayerData();
    std::shared_ptr<ServerGame> game = InternalGetGameFromId(request.removegameid());
    // The right is checked with the ban manager by database id on each request, not read from the
    // rights stored in the player at login.
    if (game && admin && m_banManager->IsAdminPlayer(admin->GetDBId())) {
        // The game name passes through LogSafe, while the player name needs no such step:
        // IsInvalidPlayerName already refused control characters at login.
        internal_log_err("Player " + admin->GetName() + "(" + std::to_string(admin->GetDBId()) + ") removes game '"
                         + LogSafe(game->GetName()) + "'\n");
        InternalRemoveGame(game);
        ack->set_removegameresult(AdminRemoveGameAckMessage::gameRemoveAccepted);
    }
    m_sender->Send(session, packet);
}

void ServerLobbyThread::HandleAdminRemoveGame(SessionPtr session, const AdminRemoveGameMessage &request)
{
    if (session)
        HandleNetPacketAdminRemoveGame(session, request);
}

// Bans in two parts: the address ban and the removal take effect here, while the block of the
// account is left to the database. The ack sent here is therefore final only for players without
// an account or for refused requests; otherwise it says pending and SendAdminBanPlayerResult
// follows.
void ServerLobbyThread::HandleNetPacketAdminBanPlayer(SessionPtr session, const AdminBanPlayerMessage &request)
{
    auto packet = NewLobbyPacket(TavolexMessage::Type_AdminBanPlayerAckMessage);
    AdminBanPlayerAckMessage *ack = packet->GetEnvelope()->mutable_adminbanplayerackmessage();
    ack->set_banplayerid(request.banplayerid());
    ack->set_banplayerresult(AdminBanPlayerAckMessage::banPlayerInvalid);
    std::shared_ptr<PlayerData> admin = session->GetPlayerData();
    SessionPtr target = FindLoggedInSession(request.banplayerid());
    std::shared_ptr<PlayerData> banned = target ? target->GetPlayerData() : nullptr;
    // Administrators cannot be banned this way, which also keeps one from banning himself by
    // mistake.
    if (admin && m_banManager->IsAdminPlayer(admin->GetDBId()) && banned
        && !m_banManager->IsAdminPlayer(banned->GetDBId())) {
        // The address is banned before the player is removed, so that an immediate new login
        // already meets the ban check in HandleNetPacketInit. The local pointers keep the target's
        // data readable after the removal.
        m_banManager->BanIPAddress(target->GetClientAddr(), AdminBanHours);
        RemovePlayer(banned->GetUniqueId(), KickedFromServerErrorId);
        // Without an account there is nothing to block in the database, so such a player is kept
        // out by the address ban alone.
        if (banned->GetDBId() == 0) {
            ack->set_banplayerresult(AdminBanPlayerAckMessage::banPlayerNoDB);
        } else {
            internal_log_err("Player " + admin->GetName() + "(" + std::to_string(admin->GetDBId()) + ") bans player "
                             + banned->GetName() + "(" + std::to_string(banned->GetDBId()) + ") who has IP "
                             + target->GetClientAddr() + "\n");
            m_database->AsyncBlockPlayer(admin->GetUniqueId(), banned->GetUniqueId(), banned->GetDBId(), 0, 4);
            ack->set_banplayerresult(AdminBanPlayerAckMessage::banPlayerPending);
        }
    }
    m_sender->Send(session, packet);
}

void ServerLobbyThread::HandleAdminBanPlayer(SessionPtr session, const AdminBanPlayerMessage &request)
{
    if (session)
        HandleNetPacketAdminBanPlayer(session, request);
}

// The reporter is looked up again by id because he may have left, or moved between lobby and game,
// since reporting. If he is gone, the result is dropped without a message.
void ServerLobbyThread::SendReportAvatarResult(unsigned byPlayerId, unsigned reportedPlayerId, bool success)
{
    SessionPtr session = FindLoggedInSession(byPlayerId);
    if (!session)
        return;
    auto packet = NewLobbyPacket(TavolexMessage::Type_ReportAvatarAckMessage);
    packet->GetEnvelope()->mutable_reportavatarackmessage()->set_reportedplayerid(reportedPlayerId);
    packet->GetEnvelope()->mutable_reportavatarackmessage()->set_reportavatarresult(
        success ? ReportAvatarAckMessage::avatarReportAccepted : ReportAvatarAckMessage::avatarReportInvalid);
    m_sender->Send(session, packet);
}

// Second half of HandleNetPacketReportGame: success is the database's verdict, and a failure is
// sent with the same code as a report of an unknown game.
void ServerLobbyThread::SendReportGameResult(unsigned byPlayerId, unsigned reportedGameId, bool success)
{
    SessionPtr session = FindLoggedInSession(byPlayerId);
    if (!session)
        return;
    auto packet = NewLobbyPacket(TavolexMessage::Type_ReportGameAckMessage);
    packet->GetEnvelope()->mutable_reportgameackmessage()->set_reportedgameid(reportedGameId);
    packet->GetEnvelope()->mutable_reportgameackmessage()->set_reportgameresult(
        success ? ReportGameAckMessage::gameReportAccepted : ReportGameAckMessage::gameReportInvalid);
    m_sender->Send(session, packet);
}

// A failure concerns the account block alone. The address ban and the removal were carried out
// before the database was asked and are not undone here.
void ServerLobbyThread::SendAdminBanPlayerResult(unsigned byPlayerId, unsigned bannedPlayerId, bool success)
{
    SessionPtr session = FindLoggedInSession(byPlayerId);
    if (!session)
        return;
    auto packet = NewLobbyPacket(TavolexMessage::Type_AdminBanPlayerAckMessage);
    packet->GetEnvelope()->mutable_adminbanplayerackmessage()->set_banplayerid(bannedPlayerId);
    packet->GetEnvelope()->mutable_adminbanplayerackmessage()->set_banplayerresult(
        success ? AdminBanPlayerAckMessage::banPlayerAccepted : AdminBanPlayerAckMessage::banPlayerDBError);
    m_sender->Send(session, packet);
}

// A player in the lobby, or still logging in, is removed by ending the session with the error. One
// in a game is removed through the game, so that it can deal with the seat. EstablishSession uses
// this to clear the old seat before a rejoin.
void ServerLobbyThread::InternalRemovePlayer(unsigned playerId, unsigned errorId)
{
    if (SessionPtr session = m_sessionManager.GetSessionByUniquePlayerId(playerId, true)) {
        SessionError(session, static_cast<int>(errorId));
        return;
    }
    SessionPtr session = m_gameSessionManager.GetSessionByUniquePlayerId(playerId, false);
    if (std::shared_ptr<ServerGame> game = session ? session->GetGame() : nullptr)
        game->RemovePlayer(playerId, static_cast<int>(errorId));
}

// Returns false if no session with player data has this name. True means that the removal was
// requested by id, with the same error as a ban.
bool ServerLobbyThread::KickPlayerByName(const std::string &playerName)
{
    SessionPtr session = FindSessionByName(playerName);
    std::shared_ptr<PlayerData> player = session ? session->GetPlayerData() : nullptr;
    if (!player)
        return false;
    RemovePlayer(player->GetUniqueId(), KickedFromServerErrorId);
    return true;
}

// An unknown name gives an empty string, so callers have to test for that before using the result
// as an address.
std::string ServerLobbyThread::GetPlayerIPAddress(const std::string &playerName) const
{
    SessionPtr session = FindSessionByName(playerName);
    return session ? session->GetClientAddr() : std::string();
}

// Players still logging in are not found and give an empty string, just like unknown ids.
std::string ServerLobbyThread::GetPlayerNameFromId(unsigned playerId) const
{
    SessionPtr session = FindLoggedInSession(playerId);
    std::shared_ptr<PlayerData> player = session ? session->GetPlayerData() : nullptr;
    return player ? player->GetName() : std::string();
}

// True only for a player whose login is complete and whose session is in the lobby's own manager;
// one found solely among the game sessions gives false.
bool ServerLobbyThread::IsPlayerInLobby(unsigned playerId)
{
    SessionPtr session = m_sessionManager.GetSessionByUniquePlayerId(playerId, false);
    return session && session->GetPlayerData();
}

// For a player seated in game 5, asking with gameId 5 gives false and with 3 gives true. A player
// who is in no game gives false for each id.
bool ServerLobbyThread::IsPlayerInAnotherGame(unsigned playerId, unsigned gameId)
{
    SessionPtr session = m_gameSessionManager.GetSessionByUniquePlayerId(playerId, false);
    std::shared_ptr<ServerGame> game = session && session->GetPlayerData() ? session->GetGame() : nullptr;
    return game && game->GetId() != gameId;
}

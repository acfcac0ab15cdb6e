// The open table: players and spectators join, the admin invites and starts.
#include <chrono>

#include "net/netpacket.h"
#include "net/servergame/servergame.h"
#include "net/servergame/servergamestate.h"
#include "net/servergame/serverlobbyinterface.h"
#include "net/sessiondata.h"

ServerGameStateInit ServerGameStateInit::s_state;

namespace {
// Used for packets that no client sends. Packets that merely arrive in the wrong state are dropped
// without an error.
constexpr int InvalidPacketErrorId = 18;

// A LAN table runs without the admin timeout and without the automatic start; it begins when its
// admin asks for it.
bool IsLan(ServerGame &game)
{
    return game.GetLobbyThread()->GetServerMode() == SERVER_MODE_LAN;
}
} // namespace

void ServerGameStateInit::Enter(ServerGamePtr game)
{
    RegisterAdminTimer(game);
}

// Both timers are cancelled, whichever way the table leaves this state. A start by the admin, for
// example, may happen while the automatic start is still counting down.
void ServerGameStateInit::Exit(ServerGamePtr game)
{
    UnregisterAdminTimer(game);
    UnregisterAutoStartTimer(game);
}

void ServerGameStateInit::NotifyGameAdminChanged(ServerGamePtr game)
{
    // The idle time belongs to the admin, so a new one gets the full 1740 seconds and does not
    // inherit what was left.
    UnregisterAdminTimer(game);
    RegisterAdminTimer(game);
}

void ServerGameStateInit::NotifySessionRemoved(ServerGamePtr game)
{
    // The countdown was armed because all seats were taken. Once someone leaves that may no longer
    // hold, and it is armed again when a new player fills the table.
    UnregisterAutoStartTimer(game);
}

void ServerGameStateInit::HandleNewPlayer(ServerGamePtr game, SessionPtr session)
{
    if (!session || !session->GetPlayerData())
        return;
    const std::string name = session->GetPlayerData()->GetName();
    const unsigned seats = static_cast<unsigned>(game->GetGameData().numberOfPlayers);
    // Both a free seat and a remaining join are needed. A player who has used up their joins is
    // turned away with the same reason as at a full table.
    if (game->GetCurNumberOfPlayers() < seats && game->GetNumJoinsPerPlayer(name) < MaxJoinsPerPlayer) {
        game->AddPlayerToNumJoinsPerPlayer(name);
        AcceptNewSession(game, session, false);
        // The number is read again, since accepting the session may have filled the last seat.
        // With ten seats and nine taken, the tenth player passes the test above and starts the
        // countdown here.
        if (game->GetCurNumberOfPlayers() == seats)
            RegisterAutoStartTimer(game);
    } else {
        game->MoveSessionToLobby(session, RemovalGameFull);
    }
}

void ServerGameStateInit::HandleNewSpectator(ServerGamePtr game, SessionPtr session)
{
    if (!session || !session->GetPlayerData())
        return;
    // Spectators have a limit of their own and take no seat. They neither count as joins nor
    // trigger the automatic start.
    if (game->GetSpectatorIdList().size() < MaxSpectators)
        AcceptNewSession(game, session, true);
    else
        game->MoveSessionToLobby(session, RemovalGameFull);
}

void ServerGameStateInit::RegisterAdminTimer(ServerGamePtr game)
{
    // Ranking tables and LAN tables have no idle limit for the admin, so no timer is armed for
    // them.
    if (IsLan(*game) || game->GetGameData().gameType == gameTypeRanking)
        return;
    game->GetStateTimer1().Arm(std::chrono::seconds(AdminWarningSec), [this, game] { TimerAdminWarning(game); });
}

void ServerGameStateInit::UnregisterAdminTimer(ServerGamePtr game)
{
    // Also reached when no timer was armed, as Exit makes no exception for LAN or ranking tables.
    game->GetStateTimer1().Cancel();
}

void ServerGameStateInit::RegisterAutoStartTimer(ServerGamePtr game)
{
    if (IsLan(*game))
        return;
    game->GetStateTimer2().Arm(std::chrono::seconds(AutoStartSec), [this, game] { TimerAutoStart(game); });
}

void ServerGameStateInit::UnregisterAutoStartTimer(ServerGamePtr game)
{
    game->GetStateTimer2().Cancel();
}

// The first of two stages on the same timer. If the admin has no session the warning is skipped,
// but the second stage is armed all the same.
void ServerGameStateInit::TimerAdminWarning(ServerGamePtr game)
{
    if (&game->GetState() != this)
        return;
    if (auto admin = game->GetSessionManager().GetSessionByUniquePlayerId(game->GetAdminPlayerId())) {
        auto packet = std::make_shared<NetPacket>();
        packet->GetEnvelope()->set_messagetype(TavolexMessage::Type_TimeoutWarningMessage);
        TimeoutWarningMessage *warning = packet->GetEnvelope()->mutable_timeoutwarningmessage();
        warning->set_timeoutreason(TimeoutWarningMessage::timeoutInactiveGame);
        warning->set_remainingseconds(AdminTimeoutSec);
        game->SendToSession(admin, packet);
    }
    game->GetStateTimer1().Arm(std::chrono::seconds(AdminTimeoutSec), [this, game] { TimerAdminTimeout(game); });
}

void ServerGameStateInit::TimerAdminTimeout(ServerGamePtr game)
{
    if (&game->GetState() != this)
        return;
    // Moves just the admin to the lobby and leaves the table in this state. The timer is not armed
    // again here; NotifyGameAdminChanged does that for a new admin.
    if (auto admin = game->GetSessionManager().GetSessionByUniquePlayerId(game->GetAdminPlayerId()))
        game->MoveSessionToLobby(admin, RemovalTimeout);
}

void ServerGameStateInit::TimerAutoStart(ServerGamePtr game)
{
    if (&game->GetState() != this)
        return;
    // The countdown begins with a full table, so no computer players are asked for.
    SendStartEvent(game, false);
}

// Computer players are added first, so that clients know every participant before the start event
// arrives. The change of state comes last, because the start state waits for the answers to that
// event.
void ServerGameStateInit::SendStartEvent(ServerGamePtr game, bool fillWithComputerPlayers)
{
    const unsigned seats = static_cast<unsigned>(game->GetGameData().numberOfPlayers);
    const unsigned current = game->GetCurNumberOfPlayers();
    // The comparison also protects the unsigned subtraction below, which would wrap around if
    // there were more players than seats.
    if (fillWithComputerPlayers && current < seats) {
        ServerLobbyInterface &lobby = *game->GetLobbyThread();
        // The bound uses the count taken before the loop, so adding players does not shorten it.
        // With ten seats and four players, b runs from 1 to 6 and creates Computer1 to Computer6.
        for (unsigned b = 1; b <= seats - current; ++b) {
            auto computer =
                std::make_shared<PlayerData>(lobby.GetNextUniquePlayerId(), 0, playerTypeComputer, playerRightsNormal,
                                             false);
            computer->SetName("Computer" + std::to_string(b));
            game->AddComputerPlayer(computer);
            game->SendToAllPlayers(CreateNetPacketPlayerJoined(game->GetId(), *computer), ServerGame::MaskEveryone);
            lobby.NotifyPlayerJoinedGame(game->GetId(), computer->GetUniqueId());
        }
    }
    auto packet = std::make_shared<NetPacket>();
    packet->GetEnvelope()->set_messagetype(TavolexMessage::Type_StartEventMessage);
    StartEventMessage *start = packet->GetEnvelope()->mutable_starteventmessage();
    start->set_gameid(game->GetId());
    start->set_starteventtype(StartEventMessage::startEvent);
    start->set_fillwithcomputerplayers(fillWithComputerPlayers);
    // Spectators are left out, since only seated clients have to acknowledge the start.
    game->SendToAllPlayers(packet, ServerGame::MaskPlayers);
    game->AnnounceStart();
    game->SetState(ServerGameStateStartGame::Instance());
}

void ServerGameStateInit::InternalProcessPacket(ServerGamePtr game, SessionPtr session, PacketPtr packet)
{
    const TavolexMessage &message = *packet->GetEnvelope();
    switch (message.messagetype()) {
    case TavolexMessage::Type_InvitePlayerToGameMessage:
        HandleInvitation(game, session, packet);
        break;
    case TavolexMessage::Type_StartEventMessage:
        HandleStartRequest(game, session, packet);
        break;
    // A sign of life from the admin begins the idle time again, even after the warning. The same
    // message from anyone else has no effect.
    case TavolexMessage::Type_ResetTimeoutMessage:
        if (session->GetPlayerData() && session->GetPlayerData()->IsGameAdmin())
            RegisterAdminTimer(game);
        break;
    case TavolexMessage::Type_AdminRemoveGameMessage:
        game->GetLobbyThread()->HandleAdminRemoveGame(session, message.adminremovegamemessage());
        break;
    case TavolexMessage::Type_AdminBanPlayerMessage:
        game->GetLobbyThread()->HandleAdminBanPlayer(session, message.adminbanplayermessage());
        break;
    default:
        // A start acknowledgement, an action or a lobby request that crossed the table's return
        // to this state, or the sender's move to it, on the wire is dropped; only what no
        // client ever sends ends the session.
        if (!packet->IsPlayerRequest())
            game->SessionError(session, InvalidPacketErrorId);
        break;
    }
}

// Checks the request, notifies the invited player and the table, and records the invitation only
// if the player was reached. Requests that do not fit are dropped without an answer.
void ServerGameStateInit::HandleInvitation(ServerGamePtr game, SessionPtr session, PacketPtr packet)
{
    const InvitePlayerToGameMessage &request = packet->GetEnvelope()->inviteplayertogamemessage();
    auto inviter = session->GetPlayerData();
    // Only a seated player may invite: an invitation opens an invite-only table.
    if (!inviter || session->GetState() != SessionData::SessionStateGame)
        return;
    // The request must name this table, and a player who is already here needs no invitation.
    if (request.gameid() != game->GetId() || game->IsPlayerConnected(request.playerid()))
        return;
    // Bounded per inviter and per invitee, and a repeat of one not answered yet is dropped:
    // each costs a player who did not ask for it a box and an answer, and the table a line.
    if (!game->GetLobbyThread()->AdmitInvitation(game->GetId(), inviter->GetUniqueId(), request.playerid()))
        return;
    auto notify = std::make_shared<NetPacket>();
    notify->GetEnvelope()->set_messagetype(TavolexMessage::Type_InviteNotifyMessage);
    InviteNotifyMessage *invite = notify->GetEnvelope()->mutable_invitenotifymessage();
    invite->set_gameid(request.gameid());
    invite->set_playeridwho(request.playerid());
    invite->set_playeridbywhom(inviter->GetUniqueId());
    // The result is kept because the table sees the invitation in either case. If the lobby could
    // not deliver it, a rejection with the reason busy follows, so the players do not wait for an
    // answer that cannot come.
    const bool reached = game->GetLobbyThread()->SendToLobbyPlayer(request.playerid(), notify);
    game->SendToAllPlayers(notify, ServerGame::MaskPlayers);
    if (!reached) {
        auto reject = std::make_shared<NetPacket>();
        reject->GetEnvelope()->set_messagetype(TavolexMessage::Type_RejectInvNotifyMessage);
        RejectInvNotifyMessage *busy = reject->GetEnvelope()->mutable_rejectinvnotifymessage();
        busy->set_gameid(request.gameid());
        busy->set_playerid(request.playerid());
        busy->set_playerrejectreason(RejectGameInvitationMessage::rejectReasonBusy);
        game->SendToAllPlayers(reject, ServerGame::MaskPlayers);
    } else {
        game->AddPlayerInvitation(request.playerid());
    }
}

void ServerGameStateInit::HandleStartRequest(ServerGamePtr game, SessionPtr session, PacketPtr packet)
{
    const StartEventMessage &request = packet->GetEnvelope()->starteventmessage();
    auto player = session->GetPlayerData();
    // The test for a player comes first, so the later ones never use a null pointer. The sender
    // must be the admin, name this table and ask for a start event.
    const bool valid = player && player->IsGameAdmin() && request.gameid() == game->GetId()
                       && request.starteventtype() == StartEventMessage::startEvent;
    // A ranking game needs all its seats taken before it starts: with nine of ten players the
    // request fails and its sender is moved to the lobby. Computer players therefore never fill up
    // a ranking table, even if the request asks for them.
    const bool ranking = game->GetGameData().gameType == gameTypeRanking;
    if (valid
        && (!ranking || game->GetCurNumberOfPlayers() == static_cast<unsigned>(game->GetGameData().numberOfPlayers)))
        SendStartEvent(game, request.fillwithcomputerplayers());
    else
        game->MoveSessionToLobby(session, RemovalStartFailed);
}

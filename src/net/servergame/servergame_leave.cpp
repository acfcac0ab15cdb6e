// Leaving a server table: removal of sessions and players, admin succession, the table's end
// and the sweep of absent seats at the end of a hand.
#include <sstream>

#include "core/loghelper.h"
#include "core/monotonicclock.h"
#include "core/tavolexexception.h"
#include "engine/game.h"
#include "net/logbudget.h"
#include "net/netpacket.h"
#include "net/servergame/servergame.h"
#include "net/servergame/servergamestate.h"
#include "net/servergame/serverlobbyinterface.h"
#include "net/sessiondata.h"

namespace {
constexpr int EmptySessionErrorId = 112;
// Five minutes in microseconds, the unit in which the sweep compares two MonotonicClock readings.
constexpr int64_t AbsenceLimitMicroseconds = 300LL * 1000000;

// Translates the table's removal codes into the reasons that go out in the leave messages. A
// timeout is reported as a kick, and codes without a case of their own, such as RemovalGameClosed
// and RemovalSessionError, go out as leftError.
int LeaveReasonOf(int removalCode)
{
    switch (removalCode) {
    case RemovalOnRequest:
        return GamePlayerLeftMessage::leftOnRequest;
    case RemovalKicked:
    case RemovalTimeout:
        return GamePlayerLeftMessage::leftKicked;
    default:
        return GamePlayerLeftMessage::leftError;
    }
}
} // namespace

// The new admin's id and flag are set before the state, the players and the lobby are told. The
// flag of the previous admin is not touched here; RemovePlayerData clears it after this call.
// newAdmin must not be null.
void ServerGame::HandOverAdmin(const std::shared_ptr<PlayerData> &newAdmin)
{
    m_adminPlayerId = newAdmin->GetUniqueId();
    newAdmin->SetGameAdmin(true);
    GetState().NotifyGameAdminChanged(Self());
    auto packet = std::make_shared<NetPacket>();
    packet->GetEnvelope()->set_messagetype(TavolexMessage::Type_GameAdminChangedMessage);
    GameAdminChangedMessage *changed = packet->GetEnvelope()->mutable_gameadminchangedmessage();
    changed->set_gameid(m_id);
    changed->set_newadminplayerid(m_adminPlayerId);
    SendToAllPlayers(packet, MaskPlayers);
    m_lobby->NotifyGameAdminChanged(m_id, m_adminPlayerId);
}

// Does the table's side of a departure once RemoveSession has taken the session out of the
// manager. That order matters for the succession below: the successor is the first entry of the
// manager's player list, which must no longer hold the player who leaves.
void ServerGame::RemovePlayerData(std::shared_ptr<PlayerData> player, int reason, bool spectator)
{
    if (!player)
        return;
    const unsigned playerId = player->GetUniqueId();
    if (player->IsGameAdmin()) {
        const PlayerDataList seated = m_sessionManager.GetPlayerDataList();
        if (!seated.empty())
            HandOverAdmin(seated.front());
    }
    player->SetGameAdmin(false);
    // Whoever leaves waits no longer to be set up at the next hand: a spectator who comes back
    // as a player must not be made a spectator again there, nor a player be seated twice.
    if (spectator)
        RemoveNewSpectator(playerId);
    else
        RemoveRejoinPlayer(playerId);

    const int leaveReason = LeaveReasonOf(reason);
    // An empty guid makes RemoveDisconnectedPlayers give the seat up at its next sweep instead of
    // holding it for the absence limit. After a session error the guid is left alone here, so a
    // player who merely lost the connection can still have that time. Spectators have no seat to
    // clear.
    if ((reason == RemovalOnRequest || reason == RemovalTimeout) && !spectator) {
        if (auto seat = GetPlayerInterfaceFromGame(playerId))
            seat->setMyGuid("");
    }

    auto packet = std::make_shared<NetPacket>();
    if (spectator) {
        packet->GetEnvelope()->set_messagetype(TavolexMessage::Type_GameSpectatorLeftMessage);
        GameSpectatorLeftMessage *left = packet->GetEnvelope()->mutable_gamespectatorleftmessage();
        left->set_gameid(m_id);
        left->set_playerid(playerId);
        left->set_gamespectatorleftreason(static_cast<GamePlayerLeftMessage::GamePlayerLeftReason>(leaveReason));
    } else {
        packet->GetEnvelope()->set_messagetype(TavolexMessage::Type_GamePlayerLeftMessage);
        GamePlayerLeftMessage *left = packet->GetEnvelope()->mutable_gameplayerleftmessage();
        left->set_gameid(m_id);
        left->set_playerid(playerId);
        left->set_gameplayerleftreason(static_cast<GamePlayerLeftMessage::GamePlayerLeftReason>(leaveReason));
    }
    SendToAllPlayers(packet, MaskEveryone);

    GetState().NotifySessionRemoved(Self());

    if (spectator)
        m_lobby->NotifySpectatorLeftGame(m_id, playerId);
    else
        m_lobby->NotifyPlayerLeftGame(m_id, playerId);
}

// A null session throws, while one the manager no longer holds ends the call quietly. A second
// removal of the same session therefore sends no second leave message and starts no second admin
// succession.
void ServerGame::RemoveSession(std::shared_ptr<SessionData> session, int reason)
{
    if (!session)
        throw ServerException(__FILE__, __LINE__, EmptySessionErrorId, 0);
    if (!m_sessionManager.RemoveSession(session->GetId()))
        return;
    std::shared_ptr<PlayerData> player = session->GetPlayerData();
    // A session that has no named player yet leaves without any message to the table or the lobby.
    if (player && !player->GetName().empty()) {
        const SessionData::State state = session->GetState();
        const bool spectator =
            state == SessionData::SessionStateSpectating || state == SessionData::SessionStateSpectatingWaiting;
        RemovePlayerData(player, reason, spectator);
    }
}

// The session leaves the table before the lobby takes it back, and its ready flag is reset in
// between so that it does not arrive there still marked ready. The lobby gets the original removal
// code, not the coarser reason that the players see.
void ServerGame::MoveSessionToLobby(std::shared_ptr<SessionData> session, int reason)
{
    RemoveSession(session, reason);
    session->ResetReadyFlag();
    m_lobby->ReAddSession(session, reason, m_id);
}

// Works from ids and looks up each session at its turn, so a spectator whose session has gone by
// then is skipped.
void ServerGame::MoveSpectatorsToLobby()
{
    for (unsigned playerId : GetSpectatorIdList()) {
        if (auto session = m_sessionManager.GetSessionByUniquePlayerId(playerId))
            MoveSessionToLobby(session, RemovalGameClosed);
    }
}

// The mark does not depend on a session: a player who is already disconnected is marked too,
// although there is nothing to move to the lobby.
void ServerGame::KickPlayer(unsigned playerId)
{
    MarkPlayerAsKicked(playerId);
    if (auto session = m_sessionManager.GetSessionByUniquePlayerId(playerId))
        MoveSessionToLobby(session, RemovalKicked);
}

// Unlike KickPlayer, this ends in the lobby's error handling with errorId and does not put the
// session back into the lobby. An id without a session is ignored.
void ServerGame::RemovePlayer(unsigned playerId, int errorId)
{
    if (auto session = m_sessionManager.GetSessionByUniquePlayerId(playerId))
        SessionError(session, errorId);
}

void ServerGame::SessionError(std::shared_ptr<SessionData> session, int errorId)
{
    if (!session)
        throw ServerException(__FILE__, __LINE__, EmptySessionErrorId, 0);
    RemoveSession(session, RemovalSessionError);
    m_lobby->SessionError(session, errorId);
}

void ServerGame::RemoveAutoLeavePlayers()
{
    // Taken out under the lock, so that nothing the walk reaches can deadlock on the list.
    PlayerIdList players;
    {
        std::lock_guard<std::mutex> lock(m_autoLeavePlayersMutex);
        // The swap also empties the member list, so an id is handled once; ids added after this
        // point wait for the next call.
        players.swap(m_autoLeavePlayers);
    }
    for (unsigned playerId : players) {
        if (auto session = m_sessionManager.GetSessionByUniquePlayerId(playerId))
            MoveSessionToLobby(session, RemovalOnRequest);
    }
}

// Closes the table's sessions directly, without going through RemoveSession, so no leave messages
// are sent and no new admin is chosen. Exceptions are caught here and do not reach the caller.
void ServerGame::RemoveAllSessions()
{
    try {
        // The final state is set before anything is closed. A vote-kick timer that fires from now
        // on sees it and returns without arming itself again.
        SetState(ServerGameStateFinal::Instance());
        const auto sessions = m_sessionManager.GetAllSessions();
        std::ostringstream line;
        line << "Game " << m_id << " - RemoveAllSessions: disconnecting " << sessions.size() << " players:";
        for (const auto &session : sessions) {
            if (auto player = session->GetPlayerData())
                line << " [\"" << player->GetName() << "\" session=" << session->GetId()
                     << " ip=" << session->GetClientAddr() << "]";
        }
        line << "\n";
        // A table removed with nobody left at it (its last player left) is routine.
        if (sessions.empty())
            internal_log_level(line.str(), 2);
        else
            internal_log_err(line.str());
        for (const auto &session : sessions) {
            // Caught per session, so that one that fails to close neither keeps the others open
            // nor prevents the manager from being cleared below.
            try {
                session->SetState(SessionData::SessionStateClosed);
                session->CancelTimers();
                session->CloseSocketHandle();
            } catch (const std::exception &e) {
                internal_log_err(std::string("Exception closing session in RemoveAllSessions: ") + e.what() + "\n");
            } catch (...) {
            }
        }
        m_sessionManager.Clear();
    } catch (const std::exception &e) {
        internal_log_err(std::string("Exception in RemoveAllSessions: ") + e.what() + "\n");
    } catch (...) {
        internal_log_err("Unknown exception in RemoveAllSessions\n");
    }
}

// Sorts the seats into three outcomes. A present player keeps the seat and loses any absence
// record; a seat given up loses its cash and guid; an absent seat that is still held only has its
// session set inactive. Without an engine game there is nothing to sweep.
void ServerGame::RemoveDisconnectedPlayers()
{
    if (!m_game)
        return;
    const PlayerList seats = m_game->getSeatsList();
    for (const auto &seat : *seats) {
        const unsigned playerId = seat->getMyUniqueID();
        const bool human = seat->getMyType() == playerTypeHuman;
        const bool present = human ? m_sessionManager.IsPlayerConnected(playerId) : IsComputerPlayerActive(playerId);
        if (present) {
            // Coming back wipes the start of the absence, so separate short absences do not add up
            // to the limit.
            m_absenceMap.erase(playerId);
            continue;
        }
        // Gives the seat up for good. With cash and guid both cleared, later sweeps that find the
        // player absent take the short branch below and never start the absence clock again.
        auto drop = [&] {
            seat->setMyCash(0);
            seat->setMyGuid("");
            m_absenceMap.erase(playerId);
            seat->setIsSessionActive(false);
        };
        if (seat->isKicked() || seat->getMyGuid().empty() || seat->getMyCash() <= 0) {
            drop();
            continue;
        }
        // An absent computer player is set inactive but keeps its cash and guid, and no absence
        // time is measured for it.
        if (!human) {
            seat->setIsSessionActive(false);
            continue;
        }
        const std::string who = "Player " + std::to_string(playerId);
        const std::string game = std::to_string(m_id);
        // Someone found in the lobby or in another game is online but has chosen to be elsewhere,
        // so the absence limit is not granted.
        if (m_lobby->IsPlayerInLobby(playerId)) {
            LogBudget::Lobby().Message(who + " is in lobby while absent from game " + game + " - deactivating.\n");
            drop();
        } else if (m_lobby->IsPlayerInAnotherGame(playerId, m_id)) {
            LogBudget::Lobby().Message(who + " joined another game while absent from game " + game
                                       + " - deactivating.\n");
            drop();
        } else {
            const int64_t now = MonotonicClock::now();
            const auto entry = m_absenceMap.find(playerId);
            // The clock starts at the first sweep that finds the player gone, not at the
            // disconnect itself. With sweeps at 0, 299 and 310 seconds after that, the seat is
            // held at 299 and given up at 310, since the limit is tested only when a sweep runs.
            if (entry == m_absenceMap.end()) {
                m_absenceMap[playerId] = now;
                seat->setIsSessionActive(false);
            } else if (now - entry->second >= AbsenceLimitMicroseconds) {
                internal_log_msg(who + " offline for " + std::to_string((now - entry->second) / 1000000)
                                 + "s in game " + game + " - deactivating.\n");
                drop();
            } else {
                seat->setIsSessionActive(false);
            }
        }
    }
}

// Session lifecycle and packet dispatch of the lobby.
#include <boost/asio/steady_timer.hpp>

#include "core/loghelper.h"
#include "core/monotonicclock.h"
#include "engine/playerdata.h"
#include "net/asiosendbuffer.h"
#include "net/receivebuffer.h"
#include "net/senderhelper.h"
#include "net/server/lobbypackets.h"
#include "net/servergame/servergame.h"
#include "net/server/serverlobbythread.h"
#include "net/sessiondata.h"

namespace {
// Translates the server's own removal codes into the reasons of the network protocol. A code
// outside 203 to 208 counts as a removal on request: 205 gives kickedFromGame, while 201 falls to
// the default.
RemovedFromGameMessage::RemovedFromGameReason RemovedReason(int reason)
{
    switch (reason) {
    case 203: return RemovedFromGameMessage::gameIsFull;
    case 204: return RemovedFromGameMessage::gameIsRunning;
    case 205: return RemovedFromGameMessage::kickedFromGame;
    case 206: return RemovedFromGameMessage::gameTimeout;
    case 207: return RemovedFromGameMessage::removedStartFailed;
    case 208: return RemovedFromGameMessage::gameClosed;
    default: return RemovedFromGameMessage::removedOnRequest;
    }
}
}

// Takes a new connection through a fixed order: address, share of work, session table, timers,
// limits, announcement, first read. A refusal by the work share comes before the table and timers
// and closes the connection directly; the later refusals go through SessionError, so that
// CloseSession undoes what was set up.
void ServerLobbyThread::AddConnection(SessionPtr session)
{
    if (!session)
        return;
    // Set before the session joins the table, which indexes it under its address.
    const std::string address = session->GetRemoteIPAddressFromSocket();
    session->SetClientAddr(address);
    // All sessions of one address are one client of this thread, which shares its time among
    // its clients by their recent usage; an address at its bound gets no more sessions.
    // (A session without an address is refused below.)
    WorkShare::Membership client;
    if (!address.empty()) {
        // Admit hands back a membership that tests false when the address is at its bound.
        client = m_workShare->Admit(address);
        if (!client) {
            // Told why, as a full server tells it; the share logs the refusals, bounded, so
            // nothing is logged here for each.
            auto refusal = NewLobbyPacket(TavolexMessage::Type_ErrorMessage);
            refusal->GetEnvelope()->mutable_errormessage()->set_errorreason(
                static_cast<ErrorMessage::ErrorReason>(NetPacket::GameErrorToNetError(103)));
            m_sender->Send(session, refusal);
            // Marked closed by hand because this session skips CloseSession; a later CloseSession
            // on it returns at once.
            session->SetState(SessionData::SessionStateClosed);
            CloseConnectionAfterSend(session);
            return;
        }
    }
    // The membership moves into the receive buffer, which holds it until CloseSession calls
    // LeaveShare. With shared requests switched off, the buffer gets a null share but still takes
    // the membership.
    session->GetReceiveBuffer()->ShareWork(m_sharedRequests ? m_workShare : nullptr, std::move(client));
    m_sessionManager.AddSession(session);
    internal_log_level(address + " Accepted connection - session #"
                           + std::to_string(session->GetId()) + ".\n",
                       2);
    // The timers start before the limit checks below, so a session refused there has running
    // timers, which CloseSession cancels.
    session->StartTimerInitTimeout(InitTimeoutSec);
    session->StartTimerGlobalTimeout(GlobalTimeoutSec);
    session->StartTimerActivityTimeout(LobbyActivityTimeoutSec, ActivityWarningSec);

    // The new session is already in the table and counts itself, hence > and not >=: the session
    // that brings the count to exactly MaxLobbySessions is let in, the next one is refused. The
    // second test bounds lobby and tables together.
    if (m_sessionManager.GetRawSessionCount() > MaxLobbySessions
        || m_sessionManager.GetRawSessionCount() + m_gameSessionManager.GetRawSessionCount() > MaxSessions) {
        SessionError(session, 103);
        return;
    }
    if (address.empty()) {
        SessionError(session, 112);
        return;
    }

    auto packet = NewLobbyPacket(TavolexMessage::Type_AnnounceMessage);
    AnnounceMessage *announce = packet->GetEnvelope()->mutable_announcemessage();
    announce->mutable_protocolversion()->set_majorversion(ProtocolMajorVersion);
    announce->mutable_protocolversion()->set_minorversion(ProtocolMinorVersion);
    announce->mutable_latestgameversion()->set_majorversion(2);
    announce->mutable_latestgameversion()->set_minorversion(1);
    announce->set_latestbetarevision(3);
    // The mode is cast and not mapped, so the values of ServerMode must stay equal to those of the
    // protocol's ServerType.
    announce->set_servertype(static_cast<AnnounceMessage::ServerType>(m_serverMode));
    announce->set_numplayersonserver(GetStats().curPlayersLoggedIn);
    m_sender->Send(session, packet);

    // Reading starts last, after the announcement has been handed to the sender and the session is
    // fully set up. A refused session has returned above, so no read is started for it here.
    session->GetReceiveBuffer()->StartAsyncRead(session);
}

// The common way out for a session that broke a rule or timed out. Outside a game it sends the
// error and closes the session; a player at a table may be handed to the game instead.
void ServerLobbyThread::SessionError(SessionPtr session, int errorId)
{
    if (!session)
        return;
    std::shared_ptr<ServerGame> game = session->GetGame();
    std::shared_ptr<PlayerData> player = session->GetPlayerData();
    if (game && player) {
        // A timeout at a table is left to the game, which kicks the player by id. No error is sent
        // and the session is not closed here.
        if (errorId == SessionData::SessionTimeoutErrorId) {
            game->KickPlayer(player->GetUniqueId());
            return;
        }
        // Error 118 marks the player as kicked in the game and then carries on. The mark has to
        // come before CloseSession, which takes the session out of the game.
        if (errorId == 118)
            game->MarkPlayerAsKicked(player->GetUniqueId());
    }
    // The error is queued before the close, because CloseSession marks the session closed and then
    // lets what is already queued go out.
    SendError(session, errorId);
    CloseSession(session);
}

void ServerLobbyThread::SendError(SessionPtr session, int errorId)
{
    if (!session)
        return;
    internal_log_level("Sending error code " + std::to_string(errorId) + " to session #"
                           + std::to_string(session->GetId()) + ".\n",
                       2);
    // The internal error number is not what goes on the wire: GameErrorToNetError turns it into
    // the protocol's reason first.
    auto packet = NewLobbyPacket(TavolexMessage::Type_ErrorMessage);
    packet->GetEnvelope()->mutable_errormessage()->set_errorreason(
        static_cast<ErrorMessage::ErrorReason>(NetPacket::GameErrorToNetError(errorId)));
    m_sender->Send(session, packet);
}

// Takes a session out of whatever holds it and then ends its connection. The main steps have their
// own try block, so an exception in one, say from the game, is logged and the later ones still
// run. No standard exception leaves the outer block, and callers get no result to check.
void ServerLobbyThread::CloseSession(SessionPtr session)
{
    if (!session)
        return;
    // Built outside the try block so that the handlers below can still name the session.
    const std::string id = std::to_string(session->GetId());
    try {
        // Makes a repeated call harmless: the state is set to closed before the clean-up starts,
        // so a second call, even one made from within a step below, returns here.
        if (session->GetState() == SessionData::SessionStateClosed)
            return;
        std::shared_ptr<PlayerData> player = session->GetPlayerData();
        std::string name = player && !player->GetName().empty() ? player->GetName() : "(unknown)";
        std::string tablePart;
        // This local pointer keeps the game alive until the function ends, even after
        // SetGame(nullptr) drops the session's own reference.
        std::shared_ptr<ServerGame> game = session->GetGame();
        if (game)
            tablePart = " game=" + std::to_string(game->GetId());
        LogForClient(session->GetClientAddr(), "Closing session #" + id + " player=\"" + name
                                                   + "\" ip=" + session->GetClientAddr() + tablePart + ".\n");
        session->SetState(SessionData::SessionStateClosed);
        // Gives up the membership that AddConnection stored in the receive buffer with ShareWork.
        session->GetReceiveBuffer()->LeaveShare();
        // A login still in progress is dropped with the session; its steps are kept under the
        // session id.
        m_loginSteps.erase(session->GetId());
        try {
            session->CancelTimers();
        } catch (const std::exception &e) {
            internal_log_err("Exception cancelling timers for session #" + id + ": " + e.what() + "\n");
        }
        try {
            if (game) {
                game->RemoveSession(session, 201);
                session->SetGame(nullptr);
            }
        } catch (const std::exception &e) {
            internal_log_err("Exception removing session #" + id + " from game: " + e.what() + "\n");
        }
        try {
            // A session sits in the lobby's table or in the games' table, depending on the last
            // move. Removing it from both spares this code from having to know which.
            m_sessionManager.RemoveSession(session->GetId());
            m_gameSessionManager.RemoveSession(session->GetId());
        } catch (const std::exception &e) {
            internal_log_err("Exception removing session #" + id + " from managers: " + e.what() + "\n");
        }
        try {
            // A session that closes before its login has no player, so there are no request limits
            // to forget and nobody to report as gone.
            if (player) {
                ForgetRequestLimits(player->GetUniqueId());
                NotifyPlayerLeftLobby(player->GetUniqueId());
            }
        } catch (const std::exception &e) {
            internal_log_err("Exception notifying player left for session #" + id + ": " + e.what() + "\n");
        }
        UpdateStatisticsNumberOfPlayers();
        try {
            CloseConnectionAfterSend(session);
        } catch (const std::exception &e) {
            internal_log_err("Exception closing socket for session #" + id + ": " + e.what() + "\n");
        } catch (...) {
            internal_log_err("Unknown exception closing socket for session #" + id + "\n");
        }
    } catch (const std::exception &e) {
        internal_log_err("Exception in CloseSession for session #" + id + ": " + e.what() + "\n");
    } catch (...) {
        internal_log_err("Unknown exception in CloseSession\n");
    }
}

// Lets the queued data drain and then closes, with a timer as the upper limit. Callers set the
// session to closed first, and the error message must already be queued.
void ServerLobbyThread::CloseConnectionAfterSend(SessionPtr session)
{
    // What was queued last (above all the ErrorMessage that explains the close) still goes
    // out; a peer that does not read it loses the connection a little later all the same.
    if (auto buffer = std::dynamic_pointer_cast<AsioSendBuffer>(session->GetSendBuffer())) {
        // The session is closed already, so the buffer is driven through its stream directly.
        std::lock_guard<std::mutex> lock(buffer->GetSendMutex());
        // Set under the send mutex and before the send is started, so the buffer already knows
        // that it has to close once its queue has run empty.
        buffer->SetCloseAfterSend();
        if (std::shared_ptr<SslStream> stream = session->GetSslStream())
            buffer->AsyncSendNextPacketSsl(stream);
        else if (std::shared_ptr<TcpSocket> socket = session->GetAsioSocket())
            buffer->AsyncSendNextPacket(socket);
    } else {
        m_sender->SetCloseAfterSend(session);
    }
    // Checked after the send was started. A session with neither an open socket, an open TLS
    // stream nor websocket data needs no timer.
    std::shared_ptr<TcpSocket> socket = session->GetAsioSocket();
    std::shared_ptr<SslStream> stream = session->GetSslStream();
    if (!(socket && socket->is_open()) && !(stream && stream->lowest_layer().is_open()) && !session->GetWebData())
        return; // nothing left to close
    // A websocket's closing handshake, and under TLS the library's shutdown behind it, wait
    // for a peer that may never read again; its connection ends at the same time as a TCP one.
    auto timer = std::make_shared<boost::asio::steady_timer>(*m_ioContext);
    timer->expires_after(std::chrono::seconds(CloseLingerSec));
    // The handler holds both pointers: without the timer's own, the timer would be destroyed on
    // return and its wait cancelled. The session therefore stays in memory for up to
    // CloseLingerSec seconds. The error code is ignored, so a cancelled wait also aborts the
    // connection.
    timer->async_wait([session, timer](const boost::system::error_code &) { session->AbortConnection(); });
}

// Tells the client how many seconds remain; it neither closes the session nor touches a timer.
void ServerLobbyThread::SessionTimeoutWarning(SessionPtr session, unsigned remainingSec)
{
    if (!session)
        return;
    auto packet = NewLobbyPacket(TavolexMessage::Type_TimeoutWarningMessage);
    TimeoutWarningMessage *warning = packet->GetEnvelope()->mutable_timeoutwarningmessage();
    warning->set_timeoutreason(TimeoutWarningMessage::timeoutNoDataReceived);
    warning->set_remainingseconds(remainingSec);
    m_sender->Send(session, packet);
}

// Moves a session from the lobby's table to the games' table. The state and the game pointer are
// set before the game gets the session, so code that the game runs while adding it already sees a
// session at a table.
void ServerLobbyThread::MoveSessionToGame(std::shared_ptr<ServerGame> game, SessionPtr session, bool autoLeave,
                                          bool spectateOnly)
{
    if (!session || !game)
        return;
    m_sessionManager.RemoveSession(session->GetId());
    session->SetState(spectateOnly ? SessionData::SessionStateSpectating : SessionData::SessionStateGame);
    m_gameSessionManager.AddSession(session);
    // From here on DispatchPacket hands this session's packets to the game and no longer to the
    // lobby.
    session->SetGame(game);
    // Swaps the lobby's activity limit for the game's; the global timeout is left as it was.
    session->StartTimerActivityTimeout(GameActivityTimeoutSec, ActivityWarningSec);
    game->AddSession(session, spectateOnly);
    std::shared_ptr<PlayerData> player = session->GetPlayerData();
    if (autoLeave && player)
        game->SetPlayerAutoLeaveOnFinish(player->GetUniqueId());
    // Out of the lobby, he is sent no invitation: the ones he has not answered are done.
    if (player)
        m_limits.ForgetInvitationsTo(player->GetUniqueId());
}

// Brings a player back from a table. The removal message is sent before the move, so the client
// still learns the reason when the lobby then turns out to be full and error 103 follows.
void ServerLobbyThread::ReAddSession(SessionPtr session, int reason, unsigned gameId)
{
    if (!session || !session->GetPlayerData())
        return;
    auto packet = NewLobbyPacket(TavolexMessage::Type_RemovedFromGameMessage);
    RemovedFromGameMessage *removed = packet->GetEnvelope()->mutable_removedfromgamemessage();
    removed->set_gameid(gameId);
    removed->set_removedfromgamereason(RemovedReason(reason));
    m_sender->Send(session, packet);
    HandleReAddedSession(session);
}

void ServerLobbyThread::HandleReAddedSession(SessionPtr session)
{
    m_gameSessionManager.RemoveSession(session->GetId());
    if (m_sessionManager.GetRawSessionCount() > MaxLobbySessions) {
        // The state and the game pointer have not been changed yet, so CloseSession still finds
        // the game and takes the session out of it.
        SessionError(session, 103);
        return;
    }
    session->SetState(SessionData::SessionStateLobby);
    // With the game pointer cleared, DispatchPacket sends the next packet to the lobby's
    // HandlePacket again.
    session->SetGame(nullptr);
    session->StartTimerActivityTimeout(LobbyActivityTimeoutSec, ActivityWarningSec);
    // The global timeout starts afresh, so time spent at the table does not count against the stay
    // in the lobby.
    session->ResetGlobalTimeout();
    m_sessionManager.AddSession(session);
}

// Entry point for a received packet: the session's game pointer decides whether the game or the
// lobby handles it.
void ServerLobbyThread::DispatchPacket(SessionPtr session, std::shared_ptr<NetPacket> packet)
{
    if (!session)
        return;
    // Relaxed order is enough, since this adds to a counter and publishes no other data with it.
    m_packetsDispatched.fetch_add(1, std::memory_order_relaxed);
    std::shared_ptr<ServerGame> game = session->GetGame();
    if (game) {
        try {
            game->HandlePacket(session, packet);
        } catch (const std::exception &e) {
            std::shared_ptr<PlayerData> player = session->GetPlayerData();
            internal_log_err("Game " + std::to_string(game->GetId()) + " - Read handler exception: " + e.what()
                             + " (triggered by session #" + std::to_string(session->GetId()) + " player=\""
                             + (player ? player->GetName() : std::string("?")) + "\")\n");
            // An exception while handling one packet may leave the game half changed, so its
            // sessions are all removed. The exception goes no further, and other tables and the
            // lobby carry on.
            game->RemoveAllSessions();
        }
        return;
    }
    HandlePacket(session, packet);
}

// Handles a packet in the lobby: finish a pending login, refresh the timers, then route by message
// type and session state. What matches no route ends the session, apart from late table requests
// from a player in the lobby.
void ServerLobbyThread::HandlePacket(SessionPtr session, std::shared_ptr<NetPacket> packet)
{
    if (!session || !packet || !packet->GetEnvelope())
        return;
    // A request of a session whose login is still queued completes it first.
    FinishQueuedLogin(session);
    // Packets that do not count as client activity leave both timers running, so they cannot keep
    // an idle session open.
    if (packet->IsClientActivity()) {
        session->ResetActivityTimer();
        session->ResetGlobalTimeout();
    }
    const TavolexMessage &msg = *packet->GetEnvelope();
    // Read after FinishQueuedLogin, which may have changed it; an earlier value could turn away
    // the first lobby request after a login.
    const unsigned state = session->GetState();
    const unsigned init = SessionData::SessionStateInit;
    const unsigned avatar = SessionData::SessionStateReceivingAvatar;
    const unsigned lobby = SessionData::SessionStateLobby;
    // States are single bits, so a set of them is a mask. This one accepts any state but init,
    // receiving avatar and closed.
    const unsigned notInit = ~(init | avatar | SessionData::SessionStateClosed);

    // The dispatch table: message type, the session states that accept it, its handler.
    switch (msg.messagetype()) {
// A match in an accepted state calls the handler and returns; a wrong state leaves the switch just
// like an unknown type. A ChatRequestMessage in the init state gives init & lobby == 0, breaks
// out, and reaches error 19 below. The handler runs before the return, so a route must not rely on
// code after the switch.
#define TAVOLEX_LOBBY_ROUTE(TYPE, STATES, HANDLER, ACCESSOR)                                                     \
    case TavolexMessage::Type_##TYPE:                                                                             \
        if (state & (STATES)) {                                                                                   \
            HANDLER(session, msg.ACCESSOR());                                                                      \
            return;                                                                                               \
        }                                                                                                         \
        break;
        TAVOLEX_LOBBY_ROUTE(InitMessage, init, HandleNetPacketInit, initmessage)
        TAVOLEX_LOBBY_ROUTE(AuthClientResponseMessage, init, HandleNetPacketAuthClientResponse, authclientresponsemessage)
        TAVOLEX_LOBBY_ROUTE(AvatarHeaderMessage, init, HandleNetPacketAvatarHeader, avatarheadermessage)
        TAVOLEX_LOBBY_ROUTE(UnknownAvatarMessage, init, HandleNetPacketUnknownAvatar, unknownavatarmessage)
        TAVOLEX_LOBBY_ROUTE(AvatarDataMessage, avatar, HandleNetPacketAvatarFile, avatardatamessage)
        TAVOLEX_LOBBY_ROUTE(AvatarEndMessage, avatar, HandleNetPacketAvatarEnd, avatarendmessage)
        TAVOLEX_LOBBY_ROUTE(AvatarRequestMessage, notInit, HandleNetPacketRetrieveAvatar, avatarrequestmessage)
        TAVOLEX_LOBBY_ROUTE(PlayerInfoRequestMessage, lobby, HandleNetPacketRetrievePlayerInfo, playerinforequestmessage)
        TAVOLEX_LOBBY_ROUTE(SubscriptionRequestMessage, lobby, HandleSubscriptionRequest, subscriptionrequestmessage)
        TAVOLEX_LOBBY_ROUTE(JoinExistingGameMessage, lobby, HandleNetPacketJoinGame, joinexistinggamemessage)
        TAVOLEX_LOBBY_ROUTE(JoinNewGameMessage, lobby, HandleNetPacketCreateGame, joinnewgamemessage)
        TAVOLEX_LOBBY_ROUTE(RejoinExistingGameMessage, lobby, HandleNetPacketRejoinGame, rejoinexistinggamemessage)
        TAVOLEX_LOBBY_ROUTE(LeaveGameRequestMessage, lobby, IgnorePacket, leavegamerequestmessage)
        TAVOLEX_LOBBY_ROUTE(RejectGameInvitationMessage, lobby, HandleNetPacketRejectGameInvitation, rejectgameinvitationmessage)
        TAVOLEX_LOBBY_ROUTE(ChatRequestMessage, lobby, HandleNetPacketChatRequest, chatrequestmessage)
        TAVOLEX_LOBBY_ROUTE(ResetTimeoutMessage, lobby, IgnorePacket, resettimeoutmessage)
        TAVOLEX_LOBBY_ROUTE(ReportGameMessage, lobby, HandleNetPacketReportGame, reportgamemessage)
        TAVOLEX_LOBBY_ROUTE(AdminRemoveGameMessage, lobby, HandleNetPacketAdminRemoveGame, adminremovegamemessage)
        TAVOLEX_LOBBY_ROUTE(AdminBanPlayerMessage, lobby, HandleNetPacketAdminBanPlayer, adminbanplayermessage)
#undef TAVOLEX_LOBBY_ROUTE
    default:
        break;
    }
    // A table's request from a player who has just been sent back to the lobby (a start that
    // failed, a kick, a game that ended) crossed that move on the wire. It is dropped without
    // a log line, as at the table: a client that kept sending them could otherwise make the
    // server write a line for every one.
    if (state == lobby && packet->IsPlayerRequest())
        return;
    // Reached by unknown message types and by known ones in the wrong state; the session gets
    // error 19 and is closed.
    SessionError(session, 19);
}

// Switches the game list messages on or off for a session. An action other than resubscribe counts
// as switching off.
void ServerLobbyThread::HandleSubscriptionRequest(SessionPtr session, const SubscriptionRequestMessage &request)
{
    if (request.subscriptionaction() != SubscriptionRequestMessage::resubscribeGameList) {
        // Also cancels a deferred request, so a client that has since unsubscribed is not
        // subscribed again later.
        m_deferredResubscriptions.erase(session->GetId());
        session->ResetWantsLobbyMsg();
        return;
    }
    std::shared_ptr<PlayerData> player = session->GetPlayerData();
    if (session->WantsLobbyMsg() || !player)
        return;
    // Over the limit, the request is put off and not refused: the session id is remembered and the
    // client gets no error.
    if (m_limits.resubscribe.IsOver(player->GetUniqueId(), MonotonicClock::now())) {
        m_deferredResubscriptions.insert(session->GetId());
        return;
    }
    // This request is served now, so an older deferred one must not bring a second subscription.
    m_deferredResubscriptions.erase(session->GetId());
    InternalResubscribeMsg(session);
}

// The requests of the windows: built on the GUI thread, sent on the client thread.
#include "net/client/clientthread.h"

#include "core/loghelper.h"
#include "core/md5buf.h"
#include "engine/game.h"
#include "engine/handinterface.h"
#include "engine/log.h"
#include "engine/playerinterface.h"
#include "net/netpacket.h"

#include <algorithm>

namespace {

// The type and the payload are set separately in the envelope, so each caller must fill the
// mutable_ submessage that belongs to the type it passes here; nothing in this helper ties the two
// together.
std::shared_ptr<NetPacket> NewPacket(TavolexMessage::TavolexMessageType type)
{
    auto packet = std::make_shared<NetPacket>();
    packet->GetEnvelope()->set_messagetype(type);
    return packet;
}

} // namespace

// The game id is read while the packet is built, on the calling thread, so the request stays bound
// to the game that was current at the call even if it is sent later.
void ClientThread::SendKickPlayer(unsigned playerId)
{
    auto packet = NewPacket(TavolexMessage::Type_KickPlayerRequestMessage);
    KickPlayerRequestMessage *msg = packet->GetEnvelope()->mutable_kickplayerrequestmessage();
    msg->set_gameid(GetGameId());
    msg->set_playerid(playerId);
    PostPacket(packet);
}

void ClientThread::SendLeaveCurrentGame()
{
    // Read once, so that the log line and the leave request name the same game.
    const unsigned gameId = GetGameId();
    internal_log_msg("SendLeaveCurrentGame: ENTER gameId=" + std::to_string(gameId) +
                     " - posting log flush + leave to io_service\n");
    if (m_clientLog) {
        // The lambda captures its own shared_ptr, which keeps the log alive until the posted flush
        // has run, even if m_clientLog is reset in the meantime.
        std::shared_ptr<Log> log = m_clientLog;
        // Posted ahead of the leave packet, so the flush is queued before the request that ends
        // the game.
        PostToClient([log](const std::shared_ptr<ClientThread> &) { log->flushLog(); });
    }
    auto packet = NewPacket(TavolexMessage::Type_LeaveGameRequestMessage);
    packet->GetEnvelope()->mutable_leavegamerequestmessage()->set_gameid(gameId);
    PostPacket(packet);
    internal_log_msg("SendLeaveCurrentGame: flush + leave packet posted, returning to GUI\n");
}

void ClientThread::SendStartEvent(bool fillWithComputerPlayers)
{
    auto packet = NewPacket(TavolexMessage::Type_StartEventMessage);
    StartEventMessage *msg = packet->GetEnvelope()->mutable_starteventmessage();
    msg->set_gameid(GetGameId());
    msg->set_starteventtype(StartEventMessage::startEvent);
    msg->set_fillwithcomputerplayers(fillWithComputerPlayers);
    PostPacket(packet);
}

// Unlike the other requests, this one posts the building of the packet too, because
// DoSendPlayerAction reads the game, the hand and the seats. The action and the bet are therefore
// those found when the posted call runs, not those at the time of this call.
void ClientThread::SendPlayerAction()
{
    PostToClient([](const std::shared_ptr<ClientThread> &self) { self->DoSendPlayerAction(); });
}

void ClientThread::DoSendPlayerAction()
{
    // A missing game also gives a null hand, so one test covers both cases; the log line then
    // tells them apart.
    std::shared_ptr<HandInterface> hand = m_game ? m_game->getCurrentHand() : nullptr;
    if (!hand) {
        internal_log_err(std::string("[SENDACTDROP] DoSendPlayerAction DROPPED - ") +
                         (m_game ? "currentHand==null" : "game==null") + " gameId=" + std::to_string(GetGameId()) +
                         " -> game ended/transitioned, action not sent\n");
        return;
    }
    PlayerList seats = hand->getSeatsList();
    // The list pointer itself may be null, and front() on an empty list would be undefined
    // behaviour, so both are ruled out before the first seat is used.
    if (!seats || seats->empty()) {
        internal_log_err("[SENDACTDROP] DoSendPlayerAction DROPPED - no seats gameId=" + std::to_string(GetGameId()) +
                         "\n");
        return;
    }
    // Started only after the checks above, so a dropped action starts no ping.
    StartPing();
    // The first seat of the list is taken as the local player; the code relies on that order to
    // send the right action.
    std::shared_ptr<PlayerInterface> me = seats->front();
    auto packet = NewPacket(TavolexMessage::Type_MyActionRequestMessage);
    MyActionRequestMessage *msg = packet->GetEnvelope()->mutable_myactionrequestmessage();
    msg->set_gameid(GetGameId());
    msg->set_handnum(static_cast<uint32_t>(m_game->getCurrentHandID()));
    // A plain cast: the round numbers of the engine must agree with the NetGameState values, and
    // the same holds for PlayerAction and NetPlayerAction below.
    msg->set_gamestate(static_cast<NetGameState>(hand->getCurrentRound()));
    const PlayerAction action = me->getMyAction();
    msg->set_myaction(static_cast<NetPlayerAction>(action));
    // Fold and check send 0 whatever the last set was. For other actions a negative amount is
    // raised to 0 first, since the cast would turn -20 into 4294967276.
    const bool noAmount = action == playerActionFold || action == playerActionCheck;
    msg->set_myrelativebet(noAmount ? 0u : static_cast<uint32_t>(std::max(0, me->getMyLastRelativeSet())));
    internal_log_level("DoSendPlayerAction: action " + std::to_string(action) + " sent\n", 2);
    // Sent directly and not through PostPacket, because this method already runs on the client
    // thread.
    SendSessionPacket(packet);
}

// The three chat requests share one message type and differ in the target field they set: the game
// id here, the player id for a private line, neither for the lobby.
void ClientThread::SendGameChatMessage(const std::string &text)
{
    auto packet = NewPacket(TavolexMessage::Type_ChatRequestMessage);
    ChatRequestMessage *msg = packet->GetEnvelope()->mutable_chatrequestmessage();
    msg->set_targetgameid(GetGameId());
    msg->set_chattext(text);
    PostPacket(packet);
}

void ClientThread::SendLobbyChatMessage(const std::string &text)
{
    // Both target fields stay unset; filling one would make this a game or a private message.
    auto packet = NewPacket(TavolexMessage::Type_ChatRequestMessage);
    packet->GetEnvelope()->mutable_chatrequestmessage()->set_chattext(text);
    PostPacket(packet);
}

void ClientThread::SendPrivateChatMessage(unsigned playerId, const std::string &text)
{
    auto packet = NewPacket(TavolexMessage::Type_ChatRequestMessage);
    ChatRequestMessage *msg = packet->GetEnvelope()->mutable_chatrequestmessage();
    msg->set_targetplayerid(playerId);
    msg->set_chattext(text);
    PostPacket(packet);
}

// A join as a player, not a spectator, with the game id fixed at 1.
void ClientThread::SendJoinFirstGame(const std::string &password, bool autoLeave)
{
    SendJoinGame(1, password, autoLeave, false);
}

void ClientThread::SendJoinGame(unsigned gameId, const std::string &password, bool autoLeave, bool spectateOnly)
{
    auto packet = NewPacket(TavolexMessage::Type_JoinExistingGameMessage);
    JoinExistingGameMessage *msg = packet->GetEnvelope()->mutable_joinexistinggamemessage();
    msg->set_gameid(gameId);
    msg->set_autoleave(autoLeave);
    // The spectator flag and the password are written only when they apply, so a plain join leaves
    // both fields out of the message.
    if (spectateOnly)
        msg->set_spectateonly(true);
    if (!password.empty())
        msg->set_password(password);
    PostPacket(packet);
}

// Carries neither a password nor a spectator flag, in contrast to SendJoinGame.
void ClientThread::SendRejoinGame(unsigned gameId, bool autoLeave)
{
    auto packet = NewPacket(TavolexMessage::Type_RejoinExistingGameMessage);
    RejoinExistingGameMessage *msg = packet->GetEnvelope()->mutable_rejoinexistinggamemessage();
    msg->set_gameid(gameId);
    msg->set_autoleave(autoLeave);
    PostPacket(packet);
}

void ClientThread::SendCreateGame(const GameData &gameData, const std::string &name, const std::string &password,
                                  bool autoLeave)
{
    auto packet = NewPacket(TavolexMessage::Type_JoinNewGameMessage);
    JoinNewGameMessage *msg = packet->GetEnvelope()->mutable_joinnewgamemessage();
    msg->set_autoleave(autoLeave);
    // Both mutable_gameinfo() calls return the same submessage. The name is set after SetGameData,
    // so the name argument is the one that goes out.
    NetPacket::SetGameData(gameData, msg->mutable_gameinfo());
    msg->mutable_gameinfo()->set_gamename(name);
    if (!password.empty())
        msg->set_password(password);
    PostPacket(packet);
}

void ClientThread::SendResetTimeout()
{
    auto packet = NewPacket(TavolexMessage::Type_ResetTimeoutMessage);
    // The call matters for its side effect: it creates the empty submessage and marks it present.
    // Without it the envelope would name a type but hold no payload.
    packet->GetEnvelope()->mutable_resettimeoutmessage();
    PostPacket(packet);
}

// Fills the same two fields as SendKickPlayer; only the message type makes it a request for a vote
// rather than a direct kick.
void ClientThread::SendAskKickPlayer(unsigned playerId)
{
    auto packet = NewPacket(TavolexMessage::Type_AskKickPlayerMessage);
    AskKickPlayerMessage *msg = packet->GetEnvelope()->mutable_askkickplayermessage();
    msg->set_gameid(GetGameId());
    msg->set_playerid(playerId);
    PostPacket(packet);
}

void ClientThread::SendVoteKick(bool doKick)
{
    unsigned petitionId;
    {
        // The lock covers just the copy. The test and the packet below use the local value, so a
        // petition that changes meanwhile cannot slip a different id past the zero check.
        std::lock_guard<std::mutex> lock(m_curPetitionIdMutex);
        petitionId = m_curPetitionId;
    }
    // Without a petition the server takes petition id 0 for a broken packet and closes the
    // connection; there is nothing to vote on anyway.
    if (petitionId == 0)
        return;
    auto packet = NewPacket(TavolexMessage::Type_VoteKickRequestMessage);
    VoteKickRequestMessage *msg = packet->GetEnvelope()->mutable_votekickrequestmessage();
    msg->set_gameid(GetGameId());
    msg->set_petitionid(petitionId);
    msg->set_votekick(doKick);
    PostPacket(packet);
}

void ClientThread::SendShowMyCards()
{
    auto packet = NewPacket(TavolexMessage::Type_ShowMyCardsRequestMessage);
    // As in SendResetTimeout, this creates the payload, which has no field to fill.
    packet->GetEnvelope()->mutable_showmycardsrequestmessage();
    PostPacket(packet);
}

void ClientThread::SendInvitePlayerToCurrentGame(unsigned playerId)
{
    auto packet = NewPacket(TavolexMessage::Type_InvitePlayerToGameMessage);
    InvitePlayerToGameMessage *msg = packet->GetEnvelope()->mutable_inviteplayertogamemessage();
    msg->set_gameid(GetGameId());
    msg->set_playerid(playerId);
    PostPacket(packet);
}

// The game id comes from the caller and not from GetGameId(), since an invitation names its own
// game.
void ClientThread::SendRejectGameInvitation(unsigned gameId, DenyGameInvitationReason reason)
{
    auto packet = NewPacket(TavolexMessage::Type_RejectGameInvitationMessage);
    RejectGameInvitationMessage *msg = packet->GetEnvelope()->mutable_rejectgameinvitationmessage();
    msg->set_gameid(gameId);
    // Only the two reasons of the wire exist; anything else is a plain "no".
    msg->set_myrejectreason(reason == denyGameInvitationBusy ? RejectGameInvitationMessage::rejectReasonBusy
                                                             : RejectGameInvitationMessage::rejectReasonNo);
    PostPacket(packet);
}

void ClientThread::SendReportAvatar(unsigned reportedPlayerId, const std::string &avatarHash)
{
    MD5Buf hash;
    // Text that does not parse as a hash, or an all-zero hash, ends the call silently before a
    // packet is made.
    if (!hash.FromString(avatarHash) || hash.IsZero())
        return;
    auto packet = NewPacket(TavolexMessage::Type_ReportAvatarMessage);
    ReportAvatarMessage *msg = packet->GetEnvelope()->mutable_reportavatarmessage();
    msg->set_reportedplayerid(reportedPlayerId);
    // The hash travels as MD5Buf::Size raw bytes, not as the text passed in; the explicit length
    // is needed because the bytes may include zeros.
    msg->set_reportedavatarhash(hash.GetData(), MD5Buf::Size);
    PostPacket(packet);
}

// Only the game's id is sent, not the name that is being reported.
void ClientThread::SendReportGameName(unsigned reportedGameId)
{
    auto packet = NewPacket(TavolexMessage::Type_ReportGameMessage);
    packet->GetEnvelope()->mutable_reportgamemessage()->set_reportedgameid(reportedGameId);
    PostPacket(packet);
}

void ClientThread::SendAdminRemoveGame(unsigned gameId)
{
    auto packet = NewPacket(TavolexMessage::Type_AdminRemoveGameMessage);
    packet->GetEnvelope()->mutable_adminremovegamemessage()->set_removegameid(gameId);
    PostPacket(packet);
}

// Holds the player id alone; unlike SendKickPlayer it names no game.
void ClientThread::SendAdminBanPlayer(unsigned playerId)
{
    auto packet = NewPacket(TavolexMessage::Type_AdminBanPlayerMessage);
    packet->GetEnvelope()->mutable_adminbanplayermessage()->set_banplayerid(playerId);
    PostPacket(packet);
}

// The packet handling that every state of a table shares, and the join and hand-start packets.
#include "core/md5buf.h"
#include "engine/game.h"
#include "engine/handinterface.h"
#include "net/avatarmanager.h"
#include "net/netpacket.h"
#include "net/servergame/servergamepacket.h"
#include "net/servergame/servergame.h"
#include "net/servergame/servergamedatabase.h"
#include "net/servergame/servergamestate.h"
#include "net/servergame/serverlobbyinterface.h"
#include "net/server/chatcleanermanager.h"
#include "net/sessiondata.h"

namespace {
// The time limit of a vote kick in seconds. The client's request is read for its target alone, so
// the limit is not the client's choice.
constexpr unsigned VoteKickTimeoutSec = 30;

// Returns the refused text to its sender alone, so that the client can tell which line was not
// delivered. The other players at the table learn nothing of it.
void SendChatReject(ServerGame &game, const SessionPtr &session, const std::string &text)
{
    PacketPtr packet = NewServerGamePacket(TavolexMessage::Type_ChatRejectMessage);
    packet->GetEnvelope()->mutable_chatrejectmessage()->set_chattext(text);
    game.SendToSession(session, packet);
}

// HandleReportAvatar uses this for the refusals it can decide itself, invalid and duplicate. A
// report that passes its checks gets no answer here, because it goes on to the database.
void SendAvatarAck(ServerGame &game, const SessionPtr &session, unsigned playerId,
                   ReportAvatarAckMessage::ReportAvatarResult result)
{
    PacketPtr packet = NewServerGamePacket(TavolexMessage::Type_ReportAvatarAckMessage);
    ReportAvatarAckMessage *ack = packet->GetEnvelope()->mutable_reportavatarackmessage();
    ack->set_reportedplayerid(playerId);
    ack->set_reportavatarresult(result);
    game.SendToSession(session, packet);
}
} // namespace

// Deals with the requests that mean the same in all states and passes the rest to the state's own
// InternalProcessPacket. A type with a case here never reaches the derived state, so a state that
// wants to treat such a type differently cannot do it by overriding InternalProcessPacket.
void AbstractServerGameStateReceiving::ProcessPacket(ServerGamePtr game, SessionPtr session, PacketPtr packet)
{
    // Done before the switch, so a request that is refused or ignored further down still counts as
    // activity.
    if (packet->IsClientActivity())
        session->ResetActivityTimer();
    const TavolexMessage &message = *packet->GetEnvelope();
    ServerLobbyInterface &lobby = *game->GetLobbyThread();
    switch (message.messagetype()) {
    case TavolexMessage::Type_AvatarRequestMessage:
        lobby.HandleGameRetrieveAvatar(session, message.avatarrequestmessage());
        break;
    case TavolexMessage::Type_PlayerInfoRequestMessage:
        lobby.HandleGameRetrievePlayerInfo(session, message.playerinforequestmessage());
        break;
    case TavolexMessage::Type_SubscriptionRequestMessage:
        // An action other than resubscribing ends the lobby messages for this session.
        // Resubscribing is passed to the lobby only if the session had them switched off, so a
        // repeated request does not trigger a second resubscription.
        if (message.subscriptionrequestmessage().subscriptionaction()
            != SubscriptionRequestMessage::resubscribeGameList)
            session->ResetWantsLobbyMsg();
        else if (!session->WantsLobbyMsg())
            lobby.ResubscribeLobbyMsg(session);
        break;
    // The session already belongs to this table. The request is dropped here so that it does not
    // fall through to the state's own handler.
    case TavolexMessage::Type_JoinExistingGameMessage:
        break;
    case TavolexMessage::Type_KickPlayerRequestMessage: {
        const KickPlayerRequestMessage &kick = message.kickplayerrequestmessage();
        auto player = session->GetPlayerData();
        // A direct kick is for the admin of a table that has not started and is not a ranking
        // game; a request that misses a condition is dropped without an answer. The id comparison
        // catches a request meant for another table, such as one for game 7 that arrives after its
        // sender moved to game 8.
        if (player && player->IsGameAdmin() && !game->IsRunning() && kick.gameid() == game->GetId()
            && game->GetGameData().gameType != gameTypeRanking)
            game->KickPlayer(kick.playerid());
        break;
    }
    case TavolexMessage::Type_LeaveGameRequestMessage:
        // The removal reason matters later: a player who left on request cannot take the seat back
        // through AbstractServerGameStateRunning::HandleNewPlayer.
        game->MoveSessionToLobby(session, RemovalOnRequest);
        break;
    case TavolexMessage::Type_AskKickPlayerMessage:
        // Unlike the direct kick, this does not depend on the sender being admin or on the game
        // not running, but ranking games are excluded here too.
        if (game->GetGameData().gameType != gameTypeRanking)
            game->InternalAskVoteKick(session, message.askkickplayermessage().playerid(), VoteKickTimeoutSec);
        break;
    case TavolexMessage::Type_VoteKickRequestMessage: {
        const VoteKickRequestMessage &vote = message.votekickrequestmessage();
        game->InternalVoteKick(session, vote.petitionid(), vote.votekick() ? KICK_VOTE_IN_FAVOUR : KICK_VOTE_AGAINST);
        break;
    }
    case TavolexMessage::Type_ChatRequestMessage:
        HandleChat(game, session, packet);
        break;
    case TavolexMessage::Type_ReportAvatarMessage:
        HandleReportAvatar(game, session, packet);
        break;
    case TavolexMessage::Type_ReportGameMessage:
        lobby.HandleGameReportGame(session, message.reportgamemessage());
        break;
    default:
        InternalProcessPacket(game, session, packet);
        break;
    }
}

// Sorts a line into lobby chat or table chat by whether the request has a target game id. Guests
// are refused before that, so they can write to neither.
void AbstractServerGameStateReceiving::HandleChat(ServerGamePtr game, SessionPtr session, PacketPtr packet)
{
    const ChatRequestMessage &request = packet->GetEnvelope()->chatrequestmessage();
    auto player = session->GetPlayerData();
    // Without player data there is no sender to name, so the line is dropped without a rejection.
    if (!player)
        return;
    if (player->GetRights() == playerRightsGuest) {
        SendChatReject(*game, session, request.chattext());
        return;
    }
    if (!request.has_targetgameid()) {
        // While a game runs, its players may not write to the lobby; before the start the lobby
        // handles the line by its own rules.
        if (game->IsRunning())
            SendChatReject(*game, session, request.chattext());
        else
            game->GetLobbyThread()->HandleChatRequest(session, request);
        return;
    }
    auto seat = game->GetPlayerInterfaceFromGame(player->GetUniqueId());
    // Muting belongs to the seat. A sender for whom no seat is found has no such flag and passes
    // this check.
    if (seat && seat->isMuted()) {
        SendChatReject(*game, session, request.chattext());
        return;
    }
    PacketPtr chat = NewServerGamePacket(TavolexMessage::Type_ChatMessage);
    ChatMessage *line = chat->GetEnvelope()->mutable_chatmessage();
    // Table and sender are filled in from the server's own data, so a client cannot write under
    // another player's id.
    line->set_gameid(game->GetId());
    line->set_playerid(player->GetUniqueId());
    line->set_chattype(ChatMessage::chatTypeGame);
    line->set_chattext(request.chattext());
    // The line is sent out before the chat cleaner sees it. The cleaner can therefore react to a
    // text but not hold it back.
    game->SendToAllPlayers(chat, ServerGame::MaskEveryone);
    game->GetLobbyThread()->GetChatCleaner().HandleGameChatText(game->GetId(), player->GetUniqueId(),
                                                                player->GetName(), request.chattext());
}

// Accepts a report only if its hash matches the avatar the reported player has now, then marks it
// at the table and queues it for the database. A report about a picture that has since been
// replaced is refused as invalid.
void AbstractServerGameStateReceiving::HandleReportAvatar(ServerGamePtr game, SessionPtr session, PacketPtr packet)
{
    const ReportAvatarMessage &report = packet->GetEnvelope()->reportavatarmessage();
    auto reporter = session->GetPlayerData();
    if (!reporter)
        return;
    const unsigned reportedId = report.reportedplayerid();
    auto reported = game->GetPlayerDataByUniqueId(reportedId);
    MD5Buf digest;
    const std::string &hash = report.reportedavatarhash();
    // The hash comes from the client and may have any length. The size test keeps the copy from
    // reading past its end; of a 20-byte hash the first 16 bytes count and the last four are
    // ignored.
    if (hash.size() >= 16)
        std::copy(hash.begin(), hash.begin() + 16, digest.GetData());
    // The null test must come first, since later operands use the reported player. A player with
    // database id 0 cannot be reported, and a zero digest is refused even if it equals the stored
    // one.
    if (!reported || reported->GetDBId() == 0 || hash.size() < 16 || digest.IsZero()
        || !(digest == reported->GetAvatarMD5())) {
        SendAvatarAck(*game, session, reportedId, ReportAvatarAckMessage::avatarReportInvalid);
        return;
    }
    if (game->IsAvatarReported(reportedId)) {
        SendAvatarAck(*game, session, reportedId, ReportAvatarAckMessage::avatarReportDuplicate);
        return;
    }
    // Marked before the asynchronous call, so a second report that arrives while the database is
    // still working is already answered as a duplicate.
    game->AddReportedAvatar(reportedId);
    std::string type = AvatarManager::GetAvatarFileExtension(AvatarManager::GetAvatarFileType(reported->GetAvatarFile()));
    // The database gets the type without its dot: ".png" becomes "png". An empty extension is
    // passed on as it is.
    if (!type.empty() && type[0] == '.')
        type.erase(0, 1);
    ServerGameDatabase::AsyncReportAvatar(game->GetLobbyThread()->GetDatabase(), reporter->GetUniqueId(), reportedId,
                                          reported->GetDBId(), reported->GetAvatarMD5().ToString(), type,
                                          reporter->GetDBId());
}

// AcceptNewSession uses this in both directions, to tell a newcomer about those already seated and
// to tell the table about the newcomer. The admin flag is read from the player data at this
// moment, so it must be up to date before the call.
PacketPtr AbstractServerGameStateReceiving::CreateNetPacketPlayerJoined(unsigned gameId, const PlayerData &playerData)
{
    PacketPtr packet = NewServerGamePacket(TavolexMessage::Type_GamePlayerJoinedMessage);
    GamePlayerJoinedMessage *joined = packet->GetEnvelope()->mutable_gameplayerjoinedmessage();
    joined->set_gameid(gameId);
    joined->set_playerid(playerData.GetUniqueId());
    joined->set_isgameadmin(playerData.IsGameAdmin());
    return packet;
}

PacketPtr AbstractServerGameStateReceiving::CreateNetPacketSpectatorJoined(unsigned gameId,
                                                                           const PlayerData &playerData)
{
    PacketPtr packet = NewServerGamePacket(TavolexMessage::Type_GameSpectatorJoinedMessage);
    GameSpectatorJoinedMessage *joined = packet->GetEnvelope()->mutable_gamespectatorjoinedmessage();
    joined->set_gameid(gameId);
    joined->set_playerid(playerData.GetUniqueId());
    return packet;
}

PacketPtr AbstractServerGameStateReceiving::CreateNetPacketJoinGameAck(const ServerGame &server,
                                                                       const PlayerData &playerData,
                                                                       bool spectateOnly)
{
    PacketPtr packet = NewServerGamePacket(TavolexMessage::Type_JoinGameAckMessage);
    JoinGameAckMessage *ack = packet->GetEnvelope()->mutable_joingameackmessage();
    ack->set_gameid(server.GetId());
    ack->set_areyougameadmin(playerData.IsGameAdmin());
    ack->set_spectateonly(spectateOnly);
    NetPacket::SetGameData(server.GetGameData(), ack->mutable_gameinfo());
    // The name is taken from the table itself and added to the settings that SetGameData has
    // copied.
    ack->mutable_gameinfo()->set_gamename(server.GetName());
    return packet;
}

// Needs a started game with a current hand, as both are used without a check. Seat states carry no
// player id, so their order in the packet is what ties them to the seats.
PacketPtr AbstractServerGameStateReceiving::CreateNetPacketHandStart(const ServerGame &server)
{
    PacketPtr packet = NewServerGamePacket(TavolexMessage::Type_HandStartMessage);
    HandStartMessage *start = packet->GetEnvelope()->mutable_handstartmessage();
    std::shared_ptr<const Game> game = server.GetGame();
    std::shared_ptr<const HandInterface> hand = game->getCurrentHand();
    start->set_gameid(server.GetId());
    int seatsLeft = server.GetStartData().numberOfPlayers;
    for (const auto &seat : *game->getSeatsList()) {
        // The seat list may be longer than the number of players. With three players the counter
        // lets three seats through at 3, 2 and 1 and stops at 0.
        if (seatsLeft-- <= 0)
            break;
        // Tested before the session, so a seat that is out of play is reported as having no money
        // even if its player is still connected.
        if (!seat->getMyActiveStatus())
            start->add_seatstates(netPlayerStateNoMoney);
        else if (seat->isSessionActive())
            start->add_seatstates(netPlayerStateNormal);
        else
            start->add_seatstates(netPlayerStateSessionInactive);
    }
    start->set_smallblind(static_cast<uint32_t>(hand->getSmallBlind()));
    start->set_dealerplayerid(static_cast<uint32_t>(hand->getDealerPosition()));
    return packet;
}

// The order of steps matters: settle the admin, acknowledge, list those present, announce the
// newcomer, and then add the session. The session must have player data, because it is used here
// without a check.
void AbstractServerGameStateReceiving::AcceptNewSession(ServerGamePtr game, SessionPtr session, bool spectateOnly)
{
    std::shared_ptr<PlayerData> player = session->GetPlayerData();
    // A table whose last seated player has left waits for the lobby's sweep with an admin who
    // is gone; the first to sit down before it takes the role, or nobody could start the table.
    const bool takesOverAdmin = !spectateOnly && player->GetUniqueId() != game->GetAdminPlayerId()
                                && !game->GetSessionManager().HasSessionWithState(SessionData::SessionStateGame);
    if (takesOverAdmin)
        game->SetAdminPlayerId(player->GetUniqueId());
    // Set for all newcomers, so a flag left from an earlier table is cleared as well. The
    // acknowledgement and the join packet below both read it.
    player->SetGameAdmin(player->GetUniqueId() == game->GetAdminPlayerId());
    game->SendToSession(session, CreateNetPacketJoinGameAck(*game, *player, spectateOnly));
    for (const auto &other : game->GetFullPlayerDataList())
        game->SendToSession(session, CreateNetPacketPlayerJoined(game->GetId(), *other));
    for (const auto &spectator : game->GetSessionManager().GetSpectatorDataList())
        game->SendToSession(session, CreateNetPacketSpectatorJoined(game->GetId(), *spectator));
    // Sent before AddSession, so it reaches those already at the table; the newcomer has its own
    // acknowledgement instead.
    game->SendToAllPlayers(spectateOnly ? CreateNetPacketSpectatorJoined(game->GetId(), *player)
                                        : CreateNetPacketPlayerJoined(game->GetId(), *player),
                           ServerGame::MaskEveryone);
    game->GetSessionManager().AddSession(session);
    if (spectateOnly)
        game->GetLobbyThread()->NotifySpectatorJoinedGame(game->GetId(), player->GetUniqueId());
    else
        game->GetLobbyThread()->NotifyPlayerJoinedGame(game->GetId(), player->GetUniqueId());
    // Uses the value saved at the top. Testing again here would give false, because the admin id
    // is by now the player's own and the session has been added.
    if (takesOverAdmin)
        game->HandOverAdmin(player);
}

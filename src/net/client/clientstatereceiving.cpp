// The lobby messages that every state from the session start on handles alike.
#include "core/loghelper.h"
#include "engine/clientcallback.h"
#include "engine/game.h"
#include "engine/playerdata.h"
#include "engine/playerinterface.h"
#include "net/client/clientstate.h"
#include "net/client/clientthread.h"
#include "net/netpacket.h"

namespace {

// Turns the announcement of a game into a GameInfo and hands it to the client under its game id.
// The ids of players and spectators are stored whether or not their names are known. Ids without a
// cached record are gathered on the way and requested, so the entry does not wait for the replies.
void HandleGameListNew(ClientThread &client, const GameListNewMessage &msg)
{
    GameInfo info;
    std::list<unsigned> request;
    // Serves only as the target of the lookups below. Their return value is what counts, and the
    // record found is not used.
    PlayerInfo cached;
    for (unsigned id : msg.playerids()) {
        info.players.push_back(id);
        if (!client.GetCachedPlayerInfo(id, cached))
            request.push_back(id);
    }
    for (unsigned id : msg.spectatorids()) {
        info.spectators.push_back(id);
        if (!client.GetCachedPlayerInfo(id, cached))
            request.push_back(id);
    }
    // One request covers both loops. The list is empty when every id was already cached, and the
    // call is made all the same.
    client.RequestPlayerInfo(request);
    info.name = msg.gameinfo().gamename();
    NetPacket::GetGameData(msg.gameinfo(), info.data);
    info.mode = msg.gamemode();
    info.adminPlayerId = msg.adminplayerid();
    info.isPasswordProtected = msg.isprivate();
    client.AddGameInfo(msg.gameid(), info);
}

// Stores the server's answer to a player info request. A reply without data means the server has
// no record for that id: the id is marked as unknown and nothing else of the message is read.
void HandlePlayerInfoReply(ClientThread &client, const PlayerInfoReplyMessage &msg)
{
    if (!msg.has_playerinfodata()) {
        client.SetUnknownPlayer(msg.playerid());
        return;
    }
    const PlayerInfoReplyMessage::PlayerInfoData &data = msg.playerinfodata();
    PlayerInfo info;
    info.playerName = data.playername();
    info.ptype = data.ishuman() ? playerTypeHuman : playerTypeComputer;
    // Both flags come from the same rights value, so at most one of them is true; a player with
    // any other rights has neither.
    info.isGuest = data.playerrights() == netPlayerRightsGuest;
    info.isAdmin = data.playerrights() == netPlayerRightsAdmin;
    if (data.has_countrycode())
        info.countryCode = data.countrycode();
    // An avatar hash that is no MD5 is ignored: the player simply shows no avatar.
    if (data.has_avatardata() && data.avatardata().avatarhash().size() == static_cast<size_t>(MD5Buf::Size)) {
        info.hasAvatar = true;
        const std::string &hash = data.avatardata().avatarhash();
        // The size test above fixes the length of this copy at exactly MD5Buf::Size bytes. Without
        // it, the length would be whatever the message brought, and a longer hash would write past
        // the end of the buffer.
        std::copy(hash.begin(), hash.end(), info.avatar.GetData());
        info.avatarType = data.avatardata().avatartype();
    }
    client.SetPlayerInfo(msg.playerid(), info);
}

// Routes a chat line by its type. Player chat needs a name to show: a lobby or private line whose
// sender is not cached is dropped without a request, while game chat looks in two places and asks
// the server if both fail.
void HandleChat(ClientThread &client, const ChatMessage &msg)
{
    ClientCallback &callback = client.GetCallback();
    PlayerInfo info;
    switch (msg.chattype()) {
    case ChatMessage::chatTypeLobby:
        if (client.GetCachedPlayerInfo(msg.playerid(), info))
            callback.SignalNetClientLobbyChatMsg(info.playerName, msg.chattext());
        break;
    case ChatMessage::chatTypeGame: {
        std::string name;
        // The record of a player at the table comes first, then the lobby's cache. If neither
        // knows the sender, this line is not shown, but his info is requested, so that his later
        // lines can carry a name.
        std::shared_ptr<PlayerData> seat = client.GetPlayerDataByUniqueId(msg.playerid());
        if (seat)
            name = seat->GetName();
        else if (client.GetCachedPlayerInfo(msg.playerid(), info))
            name = info.playerName;
        else
            client.RequestPlayerInfo(msg.playerid());
        // An empty name stands for an unknown sender here; a record found with an empty name is
        // treated the same way.
        if (!name.empty())
            callback.SignalNetClientGameChatMsg(name, msg.chattext());
        break;
    }
    // Bot and broadcast lines need no sender lookup. They go to both the game chat and the lobby
    // chat under a fixed label, so they appear whichever of the two the user is looking at.
    case ChatMessage::chatTypeBot:
        callback.SignalNetClientGameChatMsg("(chat bot)", msg.chattext());
        callback.SignalNetClientLobbyChatMsg("(chat bot)", msg.chattext());
        break;
    case ChatMessage::chatTypeBroadcast:
        callback.SignalNetClientGameChatMsg("(global notice)", msg.chattext());
        callback.SignalNetClientLobbyChatMsg("(global notice)", msg.chattext());
        break;
    case ChatMessage::chatTypePrivate:
        if (client.GetCachedPlayerInfo(msg.playerid(), info))
            callback.SignalNetClientPrivateChatMsg(info.playerName, msg.chattext());
        break;
    default:
        break;
    }
}

// Maps the server's reason to the number passed to SignalNetClientRemovedFromGame. A reason not
// listed gives 202, so a value this client does not know still yields a usable code. 205 and 202
// are also the codes for a kicked and an otherwise departed player in HandlePacket.
int RemovedReasonCode(int reason)
{
    switch (reason) {
    case RemovedFromGameMessage::kickedFromGame: return 205;
    case RemovedFromGameMessage::gameIsFull: return 203;
    case RemovedFromGameMessage::gameIsRunning: return 204;
    case RemovedFromGameMessage::gameTimeout: return 206;
    case RemovedFromGameMessage::removedStartFailed: return 207;
    case RemovedFromGameMessage::gameClosed: return 208;
    default: return 202;
    }
}

} // namespace

// Applies the handling shared by the receiving states, then passes the same packet to
// InternalHandlePacket. The cases leave the switch with break rather than return, because a return
// would keep the packet from the state's own handler. A type without a case, such as an
// invitation, changes nothing here and is left to that handler. An error message throws and so
// never reaches it.
void AbstractClientStateReceiving::HandlePacket(std::shared_ptr<ClientThread> client,
                                                std::shared_ptr<NetPacket> packet)
{
    ClientThread &c = *client;
    ClientCallback &callback = c.GetCallback();
    const TavolexMessage &m = *packet->GetEnvelope();
    switch (m.messagetype()) {
    // The messages of an avatar transfer belong together by request id: the header gives size and
    // type, the data messages bring the blocks, and the end message completes the file. An
    // unknown-avatar message answers the request without a file.
    case TavolexMessage::Type_AvatarHeaderMessage:
        c.AddTempAvatarFile(m.avatarheadermessage().requestid(), m.avatarheadermessage().avatarsize(),
                            m.avatarheadermessage().avatartype());
        break;
    case TavolexMessage::Type_AvatarDataMessage: {
        const std::string &block = m.avatardatamessage().avatarblock();
        c.StoreInTempAvatarFile(m.avatardatamessage().requestid(),
                                std::vector<unsigned char>(block.begin(), block.end()));
        break;
    }
    case TavolexMessage::Type_AvatarEndMessage:
        c.CompleteTempAvatarFile(m.avatarendmessage().requestid());
        break;
    case TavolexMessage::Type_UnknownAvatarMessage:
        c.SetUnknownAvatar(m.unknownavatarmessage().requestid());
        break;
    case TavolexMessage::Type_PlayerListMessage: {
        const PlayerListMessage &msg = m.playerlistmessage();
        if (msg.playerlistnotification() == PlayerListMessage::playerListNew) {
            // The player's name is looked up at the moment of the signal through GetPlayerName,
            // since the message itself brings only his id.
            callback.SignalLobbyPlayerJoined(msg.playerid(), c.GetPlayerName(msg.playerid()));
        } else if (msg.playerlistnotification() == PlayerListMessage::playerListLeft) {
            // The listener is told while the cached record still exists; in the opposite order, a
            // name lookup during the signal would find nothing.
            callback.SignalLobbyPlayerLeft(msg.playerid());
            c.RemoveCachedPlayerInfo(msg.playerid());
        }
        break;
    }
    case TavolexMessage::Type_GameListNewMessage:
        HandleGameListNew(c, m.gamelistnewmessage());
        break;
    case TavolexMessage::Type_GameListUpdateMessage:
        // A closed game is removed from the list instead of being kept with a closed mode. Other
        // modes are cast straight to GameMode, so the numbers of the protocol's enum and of
        // GameMode must agree.
        if (m.gamelistupdatemessage().gamemode() == netGameClosed)
            c.RemoveGameInfo(m.gamelistupdatemessage().gameid());
        else
            c.UpdateGameInfoMode(m.gamelistupdatemessage().gameid(),
                                 static_cast<GameMode>(m.gamelistupdatemessage().gamemode()));
        break;
    case TavolexMessage::Type_GameListPlayerJoinedMessage: {
        const GameListPlayerJoinedMessage &msg = m.gamelistplayerjoinedmessage();
        // The player is entered in the game's list by id first; if his record is missing, it is
        // requested afterwards and the entry stands meanwhile.
        c.ModifyGameInfoAddPlayer(msg.gameid(), msg.playerid());
        PlayerInfo info;
        if (!c.GetCachedPlayerInfo(msg.playerid(), info))
            c.RequestPlayerInfo(msg.playerid());
        break;
    }
    case TavolexMessage::Type_GameListPlayerLeftMessage:
        c.ModifyGameInfoRemovePlayer(m.gamelistplayerleftmessage().gameid(), m.gamelistplayerleftmessage().playerid());
        break;
    case TavolexMessage::Type_GameListAdminChangedMessage:
        c.UpdateGameInfoAdmin(m.gamelistadminchangedmessage().gameid(),
                              m.gamelistadminchangedmessage().newadminplayerid());
        break;
    case TavolexMessage::Type_PlayerInfoReplyMessage:
        HandlePlayerInfoReply(c, m.playerinforeplymessage());
        break;
    case TavolexMessage::Type_GamePlayerJoinedMessage:
        // A joining player is both created and added to the table's records. The start of a
        // rejoined game, by contrast, only creates records for seats whose players have gone.
        c.AddPlayerData(c.CreatePlayerData(m.gameplayerjoinedmessage().playerid(),
                                           m.gameplayerjoinedmessage().isgameadmin()));
        break;
    case TavolexMessage::Type_GamePlayerLeftMessage: {
        const GamePlayerLeftMessage &msg = m.gameplayerleftmessage();
        const bool kicked = msg.gameplayerleftreason() == GamePlayerLeftMessage::leftKicked;
        // There may be no game yet, as when a player leaves before the start, and the one who left
        // may have no seat in it. Both are checked before the flag is set, and the record is
        // removed in either case.
        std::shared_ptr<Game> game = c.GetGame();
        if (game) {
            std::shared_ptr<PlayerInterface> player = game->getPlayerByUniqueId(msg.playerid());
            if (player)
                player->setIsKicked(kicked);
        }
        // A kick gives 205, a leave by error 201 and everything else 202.
        c.RemovePlayerData(msg.playerid(), kicked ? 205
                                           : msg.gameplayerleftreason() == GamePlayerLeftMessage::leftError ? 201
                                                                                                            : 202);
        break;
    }
    case TavolexMessage::Type_GameAdminChangedMessage:
        c.SetNewGameAdmin(m.gameadminchangedmessage().newadminplayerid());
        break;
    case TavolexMessage::Type_RemovedFromGameMessage:
        // Undoes the membership before the user hears of it: the player records go, spectating
        // ends and the lobby messages dropped for the game's start are subscribed again. The
        // removed flag stays set until the next join acknowledgement clears it. The new state is
        // set last, after both signals.
        c.ClearPlayerDataList();
        c.SetSpectating(false);
        c.SetRemovedFromGame(true);
        c.ResubscribeLobbyMsg();
        callback.SignalNetClientWaitDialog();
        callback.SignalNetClientRemovedFromGame(RemovedReasonCode(m.removedfromgamemessage().removedfromgamereason()));
        c.SetState(ClientStateWaitJoin::Instance());
        break;
    case TavolexMessage::Type_YourActionRejectedMessage:
        internal_log_level("Server rejected an action of this client.\n", 2);
        break;
    case TavolexMessage::Type_StartKickPetitionMessage: {
        const StartKickPetitionMessage &msg = m.startkickpetitionmessage();
        c.StartPetition(msg.petitionid(), msg.proposingplayerid(), msg.kickplayerid(),
                        static_cast<int>(msg.kicktimeoutsec()), static_cast<int>(msg.numvotesneededtokick()));
        break;
    }
    case TavolexMessage::Type_KickPetitionUpdateMessage: {
        const KickPetitionUpdateMessage &msg = m.kickpetitionupdatemessage();
        // The votes against come before the votes in favour. Both are plain ints, so swapping them
        // would compile and show the counts reversed.
        c.UpdatePetition(msg.petitionid(), static_cast<int>(msg.numvotesagainstkicking()),
                         static_cast<int>(msg.numvotesinfavourofkicking()),
                         static_cast<int>(msg.numvotesneededtokick()));
        break;
    }
    case TavolexMessage::Type_EndKickPetitionMessage:
        c.EndPetition(m.endkickpetitionmessage().petitionid());
        break;
    case TavolexMessage::Type_StatisticsMessage: {
        const StatisticsMessage &msg = m.statisticsmessage();
        // An empty message leaves the switch here, so the figures already held are not replaced by
        // a fresh ServerStats.
        if (msg.statisticsdata_size() == 0)
            break;
        ServerStats stats;
        // Only the number of players is taken over and other kinds of statistics are skipped.
        // Should the kind occur twice, the last value counts.
        for (const auto &entry : msg.statisticsdata())
            if (entry.statisticstype() == StatisticsMessage::StatisticsData::statNumberOfPlayers)
                stats.curPlayersLoggedIn = entry.statisticsvalue();
        c.UpdateStatData(stats);
        break;
    }
    case TavolexMessage::Type_ChatMessage:
        HandleChat(c, m.chatmessage());
        break;
    case TavolexMessage::Type_ChatRejectMessage:
        callback.SignalNetClientGameChatMsg("(notice)", "Chat rejected: " + m.chatrejectmessage().chattext());
        callback.SignalNetClientLobbyChatMsg("(notice)", "Chat rejected: " + m.chatrejectmessage().chattext());
        break;
    case TavolexMessage::Type_DialogMessage:
        callback.SignalNetClientMsgBox(m.dialogmessage().notificationtext());
        break;
    case TavolexMessage::Type_TimeoutWarningMessage:
        callback.SignalNetClientShowTimeoutDialog(
            static_cast<NetTimeoutReason>(m.timeoutwarningmessage().timeoutreason()),
            m.timeoutwarningmessage().remainingseconds());
        break;
    case TavolexMessage::Type_ReportAvatarAckMessage: {
        const int result = m.reportavatarackmessage().reportavatarresult();
        // Accepted gives 20 and duplicate 21; any other result, including one unknown to this
        // client, gives 22. The game report below follows the same pattern with 23 to 25.
        callback.SignalNetClientMsgBox(result == ReportAvatarAckMessage::avatarReportAccepted    ? 20u
                                       : result == ReportAvatarAckMessage::avatarReportDuplicate ? 21u
                                                                                                 : 22u);
        break;
    }
    case TavolexMessage::Type_ReportGameAckMessage: {
        const int result = m.reportgameackmessage().reportgameresult();
        callback.SignalNetClientMsgBox(result == ReportGameAckMessage::gameReportAccepted    ? 23u
                                       : result == ReportGameAckMessage::gameReportDuplicate ? 24u
                                                                                             : 25u);
        break;
    }
    case TavolexMessage::Type_ErrorMessage:
        // No break follows because ThrowClientError must not return; if it did, control would run
        // into the next case and show its message box.
        ThrowClientError(NetPacket::NetErrorToGameError(m.errormessage().errorreason()));
    case TavolexMessage::Type_AdminRemoveGameAckMessage:
        callback.SignalNetClientMsgBox(
            m.adminremovegameackmessage().removegameresult() == AdminRemoveGameAckMessage::gameRemoveAccepted ? 26u
                                                                                                              : 27u);
        break;
    case TavolexMessage::Type_AdminBanPlayerAckMessage: {
        const unsigned result = static_cast<unsigned>(m.adminbanplayerackmessage().banplayerresult());
        // Results 0 to 3 map to consecutive codes, so a result of 2 gives 30. Anything above 3
        // gives 32, and so would a negative value, since the cast to unsigned makes it very large.
        callback.SignalNetClientMsgBox(result <= 3 ? 28u + result : 32u);
        break;
    }
    case TavolexMessage::Type_GameListSpectatorJoinedMessage: {
        const GameListSpectatorJoinedMessage &msg = m.gamelistspectatorjoinedmessage();
        c.ModifyGameInfoAddSpectator(msg.gameid(), msg.playerid());
        PlayerInfo info;
        if (!c.GetCachedPlayerInfo(msg.playerid(), info))
            c.RequestPlayerInfo(msg.playerid());
        break;
    }
    case TavolexMessage::Type_GameListSpectatorLeftMessage:
        c.ModifyGameInfoRemoveSpectator(m.gamelistspectatorleftmessage().gameid(),
                                        m.gamelistspectatorleftmessage().playerid());
        break;
    case TavolexMessage::Type_GameSpectatorJoinedMessage: {
        // This message names no game: it concerns the one the client is in, whose spectators are
        // kept by the DuringGame methods, apart from the lobby list's entries addressed by game
        // id.
        const unsigned id = m.gamespectatorjoinedmessage().playerid();
        PlayerInfo info;
        if (!c.GetCachedPlayerInfo(id, info))
            c.RequestPlayerInfo(id);
        c.ModifyGameInfoAddSpectatorDuringGame(id);
        break;
    }
    case TavolexMessage::Type_GameSpectatorLeftMessage:
        // The spectator's reason is compared with the constant of the player message, so both must
        // use the same numbering. Unlike a player's leave, an error has no code of its own here
        // and gives 202.
        c.ModifyGameInfoRemoveSpectatorDuringGame(
            m.gamespectatorleftmessage().playerid(),
            m.gamespectatorleftmessage().gamespectatorleftreason() == GamePlayerLeftMessage::leftKicked ? 205 : 202);
        break;
    default:
        break;
    }
    // The state that received the packet sees it, even when the packet changed the state.
    InternalHandlePacket(client, packet);
}

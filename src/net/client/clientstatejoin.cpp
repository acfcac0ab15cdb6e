// From the lobby to the start of a network game: join, wait for the start, synchronise.
#include "core/loghelper.h"
#include "engine/clientcallback.h"
#include "engine/playerdata.h"
#include "net/client/clientstate.h"
#include "net/client/clientthread.h"
#include "net/netpacket.h"

namespace {

constexpr auto PollInterval = std::chrono::milliseconds(50);

void ReportInvitation(ClientThread &client, const InviteNotifyMessage &msg, bool othersToo)
{
    internal_log_level("Invitation to game " + std::to_string(msg.gameid()) + "\n", 2);
    if (msg.playeridwho() == client.GetGuiPlayerId())
        client.GetCallback().SignalSelfGameInvitation(msg.gameid(), msg.playeridbywhom());
    else if (othersToo)
        client.GetCallback().SignalPlayerGameInvitation(msg.gameid(), msg.playeridwho(), msg.playeridbywhom());
}

} // namespace

void ClientStateWaitJoin::InternalHandlePacket(std::shared_ptr<ClientThread> client, std::shared_ptr<NetPacket> packet)
{
    const TavolexMessage &m = *packet->GetEnvelope();
    switch (m.messagetype()) {
    case TavolexMessage::Type_JoinGameAckMessage: {
        const JoinGameAckMessage &ack = m.joingameackmessage();
        client->SetGameId(ack.gameid());
        GameData data;
        NetPacket::GetGameData(ack.gameinfo(), data);
        client->SetGameData(data);
        client->ModifyGameInfoClearSpectatorsDuringGame();
        client->SetSpectating(ack.spectateonly());
        const ClientContext &context = client->GetContext();
        if (ack.spectateonly()) {
            client->GetCallback().SignalNetClientSelfJoined(client->GetGuiPlayerId(), context.playerName, false);
        } else {
            auto me = std::make_shared<PlayerData>(client->GetGuiPlayerId(), 0, playerTypeHuman,
                                                   static_cast<PlayerRights>(context.playerRights),
                                                   ack.areyougameadmin());
            me->SetName(context.playerName);
            me->SetAvatarFile(context.avatarFile);
            client->AddPlayerData(me);
        }
        client->GetCallback().SignalNetClientGameInfo(6);
        client->SetState(ClientStateWaitGame::Instance());
        break;
    }
    case TavolexMessage::Type_JoinGameFailedMessage: {
        const int reason = m.joingamefailedmessage().joingamefailurereason();
        client->GetCallback().SignalNetClientNotification(reason >= 1 && reason <= 12 ? 209 + reason : 201);
        break;
    }
    case TavolexMessage::Type_InviteNotifyMessage:
        ReportInvitation(*client, m.invitenotifymessage(), false);
        break;
    default:
        break;
    }
}

void ClientStateWaitGame::InternalHandlePacket(std::shared_ptr<ClientThread> client, std::shared_ptr<NetPacket> packet)
{
    const TavolexMessage &m = *packet->GetEnvelope();
    switch (m.messagetype()) {
    case TavolexMessage::Type_StartEventMessage:
        client->GetCallback().SignalNetClientGameInfo(
            m.starteventmessage().starteventtype() == StartEventMessage::rejoinEvent ? 8 : 7);
        client->SetState(ClientStateSynchronizeStart::Instance());
        break;
    case TavolexMessage::Type_GameStartRejoinMessage:
        if (client->IsSpectating()) {
            client->UnsubscribeLobbyMsg();
            client->SetState(ClientStateWaitStart::Instance());
            ClientStateWaitStart::Instance().HandlePacket(client, packet);
        }
        break;
    case TavolexMessage::Type_RejectInvNotifyMessage: {
        const RejectInvNotifyMessage &msg = m.rejectinvnotifymessage();
        client->GetCallback().SignalRejectedGameInvitation(
            msg.gameid(), msg.playerid(), static_cast<DenyGameInvitationReason>(msg.playerrejectreason()));
        break;
    }
    case TavolexMessage::Type_InviteNotifyMessage:
        ReportInvitation(*client, m.invitenotifymessage(), true);
        break;
    default:
        break;
    }
}

void ClientStateSynchronizeStart::Enter(std::shared_ptr<ClientThread> client)
{
    client->GetStateTimer().expires_after(PollInterval);
    client->GetStateTimer().async_wait([this, client](const boost::system::error_code &ec) { TimerLoop(ec, client); });
}

void ClientStateSynchronizeStart::Exit(std::shared_ptr<ClientThread> client)
{
    boost::system::error_code ec;
    client->GetStateTimer().cancel(ec);
}

void ClientStateSynchronizeStart::TimerLoop(const boost::system::error_code &ec, std::shared_ptr<ClientThread> client)
{
    if (ec || client->GetState() != this || client->HasEnded())
        return;
    if (!client->IsSynchronized()) {
        Enter(client);
        return;
    }
    auto ack = std::make_shared<NetPacket>();
    ack->GetEnvelope()->set_messagetype(TavolexMessage::Type_StartEventAckMessage);
    ack->GetEnvelope()->mutable_starteventackmessage()->set_gameid(client->GetGameId());
    client->SendNow(ack);
    client->UnsubscribeLobbyMsg();
    client->SetState(ClientStateWaitStart::Instance());
}

void ClientStateSynchronizeStart::InternalHandlePacket(std::shared_ptr<ClientThread> client,
                                                       std::shared_ptr<NetPacket> packet)
{
    if (packet->GetEnvelope()->messagetype() != TavolexMessage::Type_GameStartInitialMessage)
        return;
    client->UnsubscribeLobbyMsg();
    client->SetState(ClientStateWaitStart::Instance());
    ClientStateWaitStart::Instance().HandlePacket(client, packet);
}

// The start data is checked and the seats numbered here. Building the game mirror from it
// (and the hand states that follow) is not part of this client yet: the client stays here.
void ClientStateWaitStart::InternalHandlePacket(std::shared_ptr<ClientThread> client, std::shared_ptr<NetPacket> packet)
{
    const TavolexMessage &m = *packet->GetEnvelope();
    if (m.messagetype() == TavolexMessage::Type_GameStartInitialMessage) {
        const GameStartInitialMessage &msg = m.gamestartinitialmessage();
        StartData start;
        start.startDealerPlayerId = msg.startdealerplayerid();
        start.numberOfPlayers = msg.playerseats_size();
        client->SetStartData(start);
        if (msg.playerseats_size() == 0)
            ThrowClientError(ClientThread::ErrInvalidPlayerCount);
        for (int seat = 0; seat < msg.playerseats_size(); ++seat) {
            std::shared_ptr<PlayerData> player = client->GetPlayerDataByUniqueId(msg.playerseats(seat));
            if (!player)
                ThrowClientError(ClientThread::ErrUnknownPlayer);
            player->SetNumber(seat);
        }
    } else if (m.messagetype() == TavolexMessage::Type_GameStartRejoinMessage) {
        const GameStartRejoinMessage &msg = m.gamestartrejoinmessage();
        StartData start;
        start.startDealerPlayerId = msg.dealerplayerid();
        start.numberOfPlayers = msg.rejoinplayerdata_size();
        client->SetStartData(start);
        if (msg.rejoinplayerdata_size() == 0)
            ThrowClientError(ClientThread::ErrInvalidPlayerCount);
        for (int seat = 0; seat < msg.rejoinplayerdata_size(); ++seat) {
            const auto &entry = msg.rejoinplayerdata(seat);
            std::shared_ptr<PlayerData> player = client->GetPlayerDataByUniqueId(entry.playerid());
            if (!player) {
                player = client->CreatePlayerData(entry.playerid(), false);
                client->AddPlayerData(player);
            }
            player->SetNumber(seat);
            player->SetStartCash(static_cast<int>(entry.playermoney()));
        }
    }
}

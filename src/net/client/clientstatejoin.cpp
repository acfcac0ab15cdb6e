// From the lobby to the start of a network game: join, wait for the start, synchronise.
#include <algorithm>
#include <climits>
#include <set>

#include "core/loghelper.h"
#include "engine/clientcallback.h"
#include "engine/game.h"
#include "engine/playerdata.h"
#include "net/client/clientstate.h"
#include "net/client/clientthread.h"
#include "net/netpacket.h"

namespace {

constexpr int MaxSeats = 10;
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
        client->SetRemovedFromGame(false);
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

// The start data numbers the seats and builds the game mirror; a rejoin continues the
// server's hand numbering.
void ClientStateWaitStart::InternalHandlePacket(std::shared_ptr<ClientThread> client, std::shared_ptr<NetPacket> packet)
{
    const TavolexMessage &m = *packet->GetEnvelope();
    int handCounter = 0;
    unsigned dealerId = 0;
    std::set<unsigned> seatIds;
    if (m.messagetype() == TavolexMessage::Type_GameStartInitialMessage) {
        const GameStartInitialMessage &msg = m.gamestartinitialmessage();
        StartData start;
        start.startDealerPlayerId = dealerId = msg.startdealerplayerid();
        start.numberOfPlayers = msg.playerseats_size();
        client->SetStartData(start);
        if (msg.playerseats_size() == 0 || msg.playerseats_size() > MaxSeats)
            ThrowClientError(ClientThread::ErrInvalidPlayerCount);
        for (int seat = 0; seat < msg.playerseats_size(); ++seat) {
            std::shared_ptr<PlayerData> player = client->GetPlayerDataByUniqueId(msg.playerseats(seat));
            if (!player)
                ThrowClientError(ClientThread::ErrUnknownPlayer);
            player->SetNumber(seat);
            seatIds.insert(msg.playerseats(seat));
        }
    } else if (m.messagetype() == TavolexMessage::Type_GameStartRejoinMessage) {
        const GameStartRejoinMessage &msg = m.gamestartrejoinmessage();
        StartData start;
        start.startDealerPlayerId = dealerId = msg.dealerplayerid();
        start.numberOfPlayers = msg.rejoinplayerdata_size();
        client->SetStartData(start);
        if (msg.rejoinplayerdata_size() == 0 || msg.rejoinplayerdata_size() > MaxSeats)
            ThrowClientError(ClientThread::ErrInvalidPlayerCount);
        if (msg.handnum() > static_cast<uint32_t>(INT_MAX - 1))
            ThrowClientError(ClientThread::ErrInvalidPacket);
        for (int seat = 0; seat < msg.rejoinplayerdata_size(); ++seat) {
            const auto &entry = msg.rejoinplayerdata(seat);
            std::shared_ptr<PlayerData> player = client->GetPlayerDataByUniqueId(entry.playerid());
            if (!player) {
                player = client->CreatePlayerData(entry.playerid(), false);
                client->AddPlayerData(player);
            }
            player->SetNumber(seat);
            seatIds.insert(entry.playerid());
            player->SetStartCash(static_cast<int>(std::min<uint32_t>(entry.playermoney(), INT_MAX)));
        }
        handCounter = static_cast<int>(msg.handnum());
    } else {
        return;
    }
    // Two seats of one player, or a dealer without a seat, cannot be mirrored.
    if (seatIds.size() != static_cast<size_t>(client->GetStartData().numberOfPlayers) || seatIds.count(dealerId) == 0)
        ThrowClientError(ClientThread::ErrUnknownPlayer);

    client->InitGame();
    client->GetGame()->setCurrentHandID(handCounter);
    // Players known only from the rejoin data stay in the list: they are seated and playing,
    // and reporting them as gone would tell the table and the game history a falsehood.
    client->GetCallback().SignalNetClientGameInfo(9);
    client->SetState(ClientStateWaitHand::Instance());
}

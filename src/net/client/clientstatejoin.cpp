// From the lobby to the start of a network game: join, wait for the start, synchronise.
#include <algorithm>
#include <climits>
#include <set>
#include <vector>

#include "core/loghelper.h"
#include "engine/clientcallback.h"
#include "engine/game.h"
#include "engine/playerdata.h"
#include "engine/playerinterface.h"
#include "net/client/clientstate.h"
#include "net/client/clientthread.h"
#include "net/client/joinfailure.h"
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
        const JoinGameFailedMessage &failed = m.joingamefailedmessage();
        if (failed.joingamefailurereason() == JoinGameFailedMessage::tooManyRequests)
            client->GetCallback().SignalNetClientRequestsTooFast(failed.retryaftersec());
        else
            client->GetCallback().SignalNetClientNotification(
                JoinFailure::notificationOf(failed.joingamefailurereason()));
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
    // A rejoin's start is sent when the table's next hand begins, without waiting for this
    // client's acknowledgement of the event: it may come before the client has synchronised.
    // Dropped here, it would leave the player seated at the server with no table to play at.
    const TavolexMessage::TavolexMessageType type = packet->GetEnvelope()->messagetype();
    if (type != TavolexMessage::Type_GameStartInitialMessage && type != TavolexMessage::Type_GameStartRejoinMessage)
        return;
    client->UnsubscribeLobbyMsg();
    client->SetState(ClientStateWaitStart::Instance());
    ClientStateWaitStart::Instance().HandlePacket(client, packet);
}

// The start message alone says who sits where: the game is built from its seats, in the
// server's order, whatever records the client holds besides; a rejoin continues the server's
// hand numbering and stacks.
void ClientStateWaitStart::InternalHandlePacket(std::shared_ptr<ClientThread> client, std::shared_ptr<NetPacket> packet)
{
    const TavolexMessage &m = *packet->GetEnvelope();
    int handCounter = 0;
    unsigned dealerId = 0;
    // Copies, so that the numbers and stacks of one start never stay on the records of the
    // players at the table and reach the next game.
    PlayerDataList seats;
    std::set<unsigned> seatIds;
    // Seats of a running game whose player is no longer at the table (he left, was kicked or
    // lost his connection): the table did not announce him to us.
    std::vector<unsigned> departed;
    auto seat = [&](const PlayerData &record, int number) {
        auto copy = std::make_shared<PlayerData>(record);
        copy->SetNumber(number);
        seats.push_back(copy);
        seatIds.insert(record.GetUniqueId());
        return copy;
    };
    if (m.messagetype() == TavolexMessage::Type_GameStartInitialMessage) {
        const GameStartInitialMessage &msg = m.gamestartinitialmessage();
        StartData start;
        start.startDealerPlayerId = dealerId = msg.startdealerplayerid();
        start.numberOfPlayers = msg.playerseats_size();
        client->SetStartData(start);
        if (msg.playerseats_size() == 0 || msg.playerseats_size() > MaxSeats)
            ThrowClientError(ClientThread::ErrInvalidPlayerCount);
        for (int number = 0; number < msg.playerseats_size(); ++number) {
            std::shared_ptr<PlayerData> player = client->GetPlayerDataByUniqueId(msg.playerseats(number));
            if (!player)
                ThrowClientError(ClientThread::ErrUnknownPlayer);
            seat(*player, number);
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
        // Players no longer at the table are known by their seat's id alone: the game waits
        // for their names, so that nothing of it names them by a stand-in.
        std::set<unsigned> unnamed;
        PlayerInfo cached;
        for (const auto &entry : msg.rejoinplayerdata()) {
            const unsigned id = entry.playerid();
            if (!client->GetPlayerDataByUniqueId(id) && !client->GetCachedPlayerInfo(id, cached))
                unnamed.insert(id);
        }
        if (client->HoldStartForSeatNames(packet, unnamed))
            return;
        for (int number = 0; number < msg.rejoinplayerdata_size(); ++number) {
            const auto &entry = msg.rejoinplayerdata(number);
            std::shared_ptr<PlayerData> player = client->GetPlayerDataByUniqueId(entry.playerid());
            if (!player) {
                // Known for this seat only: he is not at the table, so he is neither added to
                // its players nor reported as joining or leaving.
                player = client->CreatePlayerData(entry.playerid(), false);
                departed.push_back(entry.playerid());
            }
            seat(*player, number)->SetStartCash(static_cast<int>(std::min<uint32_t>(entry.playermoney(), INT_MAX)));
        }
        handCounter = static_cast<int>(msg.handnum());
    } else {
        return;
    }
    // Two seats of one player, or a dealer without a seat, cannot be mirrored.
    if (seatIds.size() != seats.size() || seatIds.count(dealerId) == 0)
        ThrowClientError(ClientThread::ErrUnknownPlayer);

    client->InitGame(seats, departed);
    client->GetGame()->setCurrentHandID(handCounter);
    client->GetCallback().SignalNetClientGameInfo(9);
    client->SetState(ClientStateWaitHand::Instance());
}

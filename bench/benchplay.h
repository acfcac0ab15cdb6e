#pragma once

// What the server measuring tools' clients do besides logging in: sit at a table in play and
// act as soon as it is their turn (TableSeat), or pipeline one kind of lobby request
// (FloodPipeline). Each is driven from its client's Handle on the client's I/O thread.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/steady_timer.hpp>

#include "benchclient.h"

namespace benchnet {

// The table both seats share (one I/O thread drives them both): an action is timed from its
// sending to the other seat's receipt of the PlayersActionDoneMessage for it.
struct TableInPlay
{
    unsigned gameId = 0;
    unsigned actor = 0; // the player whose action is on its way, 0 when none is
    std::chrono::steady_clock::time_point sent;
    std::atomic<int> handsStarted{0}; // by both seats
    std::function<void(std::chrono::steady_clock::time_point sent)> timed;
};

// A seated player of a two-player table: acknowledges the start, calls on his turn (checks
// when a call is refused); its admin starts the game and starts it again when it ends.
class TableSeat
{
public:
    TableSeat(TableInPlay &table, bool admin) : m_table(table), m_admin(admin) {}

    std::atomic<bool> seated{false};
    std::atomic<int> hands{0};
    std::atomic<int> rejected{0};

    void Handle(Client &client, unsigned me, const TavolexMessage &message)
    {
        switch (message.messagetype()) {
        case TavolexMessage::Type_JoinGameAckMessage:
            m_table.gameId = message.joingameackmessage().gameid();
            seated = true;
            break;
        case TavolexMessage::Type_StartEventMessage: {
            TavolexMessage ack;
            ack.set_messagetype(TavolexMessage::Type_StartEventAckMessage);
            ack.mutable_starteventackmessage()->set_gameid(m_table.gameId);
            client.Send(ack);
            break;
        }
        case TavolexMessage::Type_HandStartMessage:
            ++hands;
            ++m_table.handsStarted;
            break;
        case TavolexMessage::Type_PlayersTurnMessage:
            if (message.playersturnmessage().playerid() == me)
                Act(client, me, message.playersturnmessage().gamestate(), netActionCall);
            break;
        case TavolexMessage::Type_YourActionRejectedMessage:
            ++rejected;
            if (message.youractionrejectedmessage().youraction() != netActionCheck && m_table.actor == me)
                Act(client, me, message.youractionrejectedmessage().gamestate(), netActionCheck);
            break;
        case TavolexMessage::Type_PlayersActionDoneMessage:
            if (m_table.actor != 0 && m_table.actor != me && message.playersactiondonemessage().playerid() == m_table.actor) {
                m_table.actor = 0;
                if (m_table.timed)
                    m_table.timed(m_table.sent);
            }
            break;
        case TavolexMessage::Type_EndOfGameMessage:
            if (m_admin)
                client.Send(StartRequest(m_table.gameId));
            break;
        default:
            break;
        }
    }

private:
    void Act(Client &client, unsigned me, NetGameState state, NetPlayerAction action)
    {
        m_table.actor = me;
        m_table.sent = std::chrono::steady_clock::now();
        client.Send(ActionRequest(m_table.gameId, unsigned(hands), state, action));
    }

    TableInPlay &m_table;
    const bool m_admin;
};

// The kinds of lobby request a flooder pipelines.
inline const std::vector<std::string> &FloodKinds()
{
    static const std::vector<std::string> kinds{"info-unknown", "info-own",  "avatar", "create-leave",
                                                "join-leave",   "subscribe", "chat"};
    return kinds;
}

// Pipelines one kind of request: at most `depth` unanswered. Subscriptions, which the server
// does not answer, and every kind besides are held back by what the client has queued and
// not yet handed to its socket (at most MaxQueued). Player information is asked for 10
// unknown ids at a time (or the flooder's own); avatars by the digest given; create-leave
// opens a game and leaves it once acknowledged, join-leave joins the game given and leaves it
// once acknowledged (one game at a time: a join or an opening sent while the session is
// still at a table is not answered), the next join or opening going right behind the leave.
class FloodPipeline
{
public:
    static constexpr size_t MaxQueued = 64 * 1024;
    static constexpr unsigned UnknownIdBase = 3000000000u;

    static constexpr std::chrono::milliseconds PumpPeriod{2};

    FloodPipeline(asio::io_context &io, std::string kind, int depth, std::string name, unsigned targetGame = 0,
                  std::string avatarHash = std::string())
        : m_kind(std::move(kind)), m_depth(depth), m_name(std::move(name)), m_targetGame(targetGame),
          m_avatarHash(std::move(avatarHash)), m_timer(io)
    {
    }

    std::atomic<long long> sent{0};
    std::atomic<long long> answered{0};

    // Starts the flood of the client that owns this pipeline (player `me`).
    void Start(std::shared_ptr<Client> client, unsigned me)
    {
        m_running = true;
        Pump(std::move(client), me);
    }
    void Stop()
    {
        m_running = false;
        m_timer.cancel();
    }

    void Handle(Client &client, unsigned me, const TavolexMessage &message)
    {
        switch (message.messagetype()) {
        case TavolexMessage::Type_PlayerInfoReplyMessage:
            if (m_kind == "info-unknown" || m_kind == "info-own")
                Answered(client, me, m_kind == "info-unknown" ? 1 : 10);
            break;
        case TavolexMessage::Type_AvatarEndMessage:
        case TavolexMessage::Type_UnknownAvatarMessage:
            if (m_kind == "avatar")
                Answered(client, me, 10);
            break;
        case TavolexMessage::Type_JoinGameAckMessage:
            if (m_kind == "create-leave" || m_kind == "join-leave") {
                m_gameOpening = false;
                // The leave goes before the next join.
                Send(client, LeaveRequest(message.joingameackmessage().gameid()));
            }
            if (m_kind == "create-leave" || m_kind == "join-leave")
                Answered(client, me, 10);
            break;
        case TavolexMessage::Type_JoinGameFailedMessage:
            m_gameOpening = false;
            if (m_kind == "create-leave" || m_kind == "join-leave")
                Answered(client, me, 10);
            break;
        case TavolexMessage::Type_RemovedFromGameMessage:
            if (m_kind == "create-leave" || m_kind == "join-leave")
                Answered(client, me, 10);
            break;
        case TavolexMessage::Type_ChatMessage:
            if (m_kind == "chat" && message.chatmessage().playerid() == me)
                Answered(client, me, 10);
            break;
        case TavolexMessage::Type_ChatRejectMessage:
            if (m_kind == "chat")
                Answered(client, me, 10);
            break;
        default:
            break;
        }
    }

private:
    // Tops up now and every PumpPeriod: what the socket took frees the queue.
    void Pump(std::shared_ptr<Client> client, unsigned me)
    {
        if (!m_running)
            return;
        Top(*client, me);
        m_timer.expires_after(PumpPeriod);
        m_timer.async_wait([this, client, me](const boost::system::error_code &ec) {
            if (!ec)
                Pump(client, me);
        });
    }

    // Sends what the window allows.
    void Top(Client &client, unsigned me)
    {
        while (m_running && !client.Broken() && m_outstanding < m_depth && client.QueuedBytes() < MaxQueued) {
            if (m_kind == "info-unknown") {
                std::vector<unsigned> ids;
                for (unsigned i = 0; i < 10; ++i)
                    ids.push_back(UnknownIdBase + m_sequence * 10 + i);
                Send(client, PlayerInfoRequest(ids));
            } else if (m_kind == "info-own") {
                Send(client, PlayerInfoRequest({me}));
            } else if (m_kind == "avatar") {
                TavolexMessage request;
                request.set_messagetype(TavolexMessage::Type_AvatarRequestMessage);
                request.mutable_avatarrequestmessage()->set_requestid(m_sequence);
                request.mutable_avatarrequestmessage()->set_avatarhash(m_avatarHash);
                Send(client, request);
            } else if (m_kind == "create-leave" || m_kind == "join-leave") {
                if (m_gameOpening)
                    return;
                m_gameOpening = true;
                Send(client, m_kind == "join-leave" ? JoinGameRequest(m_targetGame)
                                                    : NewGameRequest(m_name + " game " + std::to_string(m_sequence)));
            } else if (m_kind == "subscribe") {
                TavolexMessage request;
                request.set_messagetype(TavolexMessage::Type_SubscriptionRequestMessage);
                request.mutable_subscriptionrequestmessage()->set_subscriptionaction(
                    m_sequence % 2 ? SubscriptionRequestMessage::resubscribeGameList : SubscriptionRequestMessage::unsubscribeGameList);
                Send(client, request);
                ++m_sequence;
                continue; // not answered
            } else {
                Send(client, ChatRequest(m_name + " says " + std::to_string(m_sequence)));
            }
            ++m_sequence;
            ++m_outstanding;
        }
    }

    void Send(Client &client, const TavolexMessage &message)
    {
        client.Send(message);
        ++sent;
    }

    // An answer worth `tenths` of a request (a reply of player information on 10 ids is a
    // tenth of its request).
    void Answered(Client &client, unsigned me, int tenths)
    {
        m_tenths += tenths;
        while (m_tenths >= 10) {
            m_tenths -= 10;
            ++answered;
            m_outstanding = std::max(0, m_outstanding - 1);
        }
        if (m_running)
            Top(client, me);
    }

    const std::string m_kind;
    const int m_depth;
    const std::string m_name;
    const unsigned m_targetGame;
    const std::string m_avatarHash;
    asio::steady_timer m_timer;
    bool m_running = false;
    bool m_gameOpening = false;
    int m_outstanding = 0;
    int m_tenths = 0;
    unsigned m_sequence = 1;
};

} // namespace benchnet

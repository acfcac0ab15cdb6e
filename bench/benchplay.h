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

// The kinds of request a flooder sends. Those whose name starts with "ws-" are raw websocket
// junk and go over websocket only; a "login-loop" flooder sends nothing but logs in and
// closes, again and again (the probe's driver does that).
inline const std::vector<std::string> &FloodKinds()
{
    static const std::vector<std::string> kinds{
        "info-unknown", "info-own",     "avatar", "create-leave", "join-leave",    "spectate-leave", "rejoin",
        "subscribe",    "chat",         "private-chat", "invite", "report-avatar", "report-game",    "admin",
        "invalid",      "ws-empty",     "ws-text", "ws-fragments", "login-loop"};
    return kinds;
}

inline bool IsWebSocketOnlyKind(const std::string &kind) { return kind.compare(0, 3, "ws-") == 0; }

// What a flooder aims at besides itself: a game open in the lobby (which it joins, spectates,
// asks to rejoin, reports or asks to remove) and players logged in (whom it chats to,
// invites, reports or asks to ban, in turn).
struct FloodTargets
{
    unsigned game = 0;
    std::vector<unsigned> players;
    std::string avatarHash; // the avatar it asks for and reports
};

// Pipelines one kind of request: at most `depth` unanswered. The kinds the server does not
// answer (subscriptions, private lines, invitations, avatar reports, invalid packets and
// websocket junk) and every kind besides are held back by what the client has queued and
// not yet handed to its socket (at most MaxQueued). Player information is asked for 10
// unknown ids at a time (or the flooder's own; 11 ids, one more than a request may carry,
// for "invalid"); create-leave opens a game and leaves it once acknowledged, join-leave and
// spectate-leave join the target game (as a spectator) and leave it once acknowledged, the
// next join or opening going once the leave is answered; invite opens a game of its
// own first and then invites the targets from its seat; admin asks, without the rights, to
// ban a target, to remove the target game and to kick a target from it. A window that got no
// answer for a second is taken as dropped and opened again.
class FloodPipeline
{
public:
    static constexpr size_t MaxQueued = 64 * 1024;
    static constexpr unsigned UnknownIdBase = 3000000000u;

    static constexpr std::chrono::milliseconds PumpPeriod{2};
    static constexpr std::chrono::seconds DroppedAfter{1};

    FloodPipeline(asio::io_context &io, std::string kind, int depth, std::string name, FloodTargets targets = FloodTargets())
        : m_kind(std::move(kind)), m_depth(depth), m_name(std::move(name)), m_targets(std::move(targets)), m_timer(io),
          m_answered(m_kind != "subscribe" && m_kind != "private-chat" && m_kind != "invite" && m_kind != "report-avatar"
                     && m_kind != "invalid" && !IsWebSocketOnlyKind(m_kind) && m_kind != "login-loop")
    {
    }

    std::atomic<long long> sent{0};
    std::atomic<long long> answered{0};

    // Starts the flood of the client that owns this pipeline (player `me`).
    void Start(std::shared_ptr<Client> client, unsigned me)
    {
        m_running = true;
        m_lastAnswer = std::chrono::steady_clock::now();
        if (m_kind == "invite")
            Send(*client, NewGameRequest(m_name + " invites"));
        Pump(std::move(client), me);
    }
    void Stop()
    {
        m_running = false;
        m_timer.cancel();
    }

    void Handle(Client &client, unsigned me, const TavolexMessage &message)
    {
        if (message.messagetype() == TavolexMessage::Type_JoinGameAckMessage) {
            if (m_kind == "invite") {
                m_ownGame = message.joingameackmessage().gameid();
            } else if (Seats()) {
                // The next join waits for the leave's answer: one sent while the session is
                // still at the table would not be answered.
                Send(client, LeaveRequest(message.joingameackmessage().gameid()));
            }
        } else if (message.messagetype() == TavolexMessage::Type_JoinGameFailedMessage
                   || message.messagetype() == TavolexMessage::Type_RemovedFromGameMessage) {
            m_gameOpening = false;
        }
        if (const int tenths = Worth(message, me))
            Answered(client, me, tenths);
    }

private:
    // Tops up now and every PumpPeriod: what the socket took frees the queue.
    void Pump(std::shared_ptr<Client> client, unsigned me)
    {
        if (!m_running)
            return;
        if (m_outstanding > 0 && std::chrono::steady_clock::now() - m_lastAnswer > DroppedAfter) {
            m_outstanding = 0;
            m_gameOpening = false;
            m_lastAnswer = std::chrono::steady_clock::now();
        }
        Top(*client, me);
        m_timer.expires_after(PumpPeriod);
        m_timer.async_wait([this, client, me](const boost::system::error_code &ec) {
            if (!ec)
                Pump(client, me);
        });
    }

    bool Seats() const { return m_kind == "create-leave" || m_kind == "join-leave" || m_kind == "spectate-leave" || m_kind == "rejoin"; }

    // What `message` answers of this kind's requests, in tenths of a request (0: nothing).
    int Worth(const TavolexMessage &message, unsigned me) const
    {
        switch (message.messagetype()) {
        case TavolexMessage::Type_PlayerInfoReplyMessage:
            return m_kind == "info-own" ? 10 : (m_kind == "info-unknown" || m_kind == "invalid") ? 1 : 0;
        case TavolexMessage::Type_AvatarEndMessage:
        case TavolexMessage::Type_UnknownAvatarMessage:
            return m_kind == "avatar" ? 10 : 0;
        case TavolexMessage::Type_JoinGameAckMessage:
        case TavolexMessage::Type_JoinGameFailedMessage:
        case TavolexMessage::Type_RemovedFromGameMessage:
            return Seats() ? 10 : 0;
        case TavolexMessage::Type_ChatMessage:
            return m_kind == "chat" && message.chatmessage().playerid() == me ? 10 : 0;
        case TavolexMessage::Type_ChatRejectMessage:
            return m_kind == "chat" || m_kind == "private-chat" ? 10 : 0;
        case TavolexMessage::Type_ReportAvatarAckMessage:
        case TavolexMessage::Type_ReportGameAckMessage:
            return m_kind == "report-avatar" || m_kind == "report-game" ? 10 : 0;
        case TavolexMessage::Type_AdminBanPlayerAckMessage:
        case TavolexMessage::Type_AdminRemoveGameAckMessage:
            return m_kind == "admin" ? 5 : 0; // two answered of its three requests
        default:
            return 0;
        }
    }

    unsigned TargetPlayer() const
    {
        return m_targets.players.empty() ? 0 : m_targets.players[m_sequence % m_targets.players.size()];
    }

    TavolexMessage Request(TavolexMessage::TavolexMessageType type)
    {
        TavolexMessage request;
        request.set_messagetype(type);
        return request;
    }

    // Sends the kind's next request; false when it must wait for an answer first.
    bool SendNext(Client &client, unsigned me)
    {
        if (m_kind == "info-unknown" || m_kind == "invalid") {
            std::vector<unsigned> ids;
            for (unsigned i = 0; i < (m_kind == "invalid" ? 11u : 10u); ++i)
                ids.push_back(UnknownIdBase + m_sequence * 11 + i);
            Send(client, PlayerInfoRequest(ids));
        } else if (m_kind == "info-own") {
            Send(client, PlayerInfoRequest({me}));
        } else if (m_kind == "avatar") {
            TavolexMessage request = Request(TavolexMessage::Type_AvatarRequestMessage);
            request.mutable_avatarrequestmessage()->set_requestid(m_sequence);
            request.mutable_avatarrequestmessage()->set_avatarhash(m_targets.avatarHash);
            Send(client, request);
        } else if (m_kind == "create-leave" || m_kind == "join-leave" || m_kind == "spectate-leave") {
            if (m_gameOpening)
                return false;
            m_gameOpening = true;
            Send(client, m_kind == "create-leave" ? NewGameRequest(m_name + " game " + std::to_string(m_sequence))
                                                  : JoinGameRequest(m_targets.game, m_kind == "spectate-leave"));
        } else if (m_kind == "rejoin") {
            TavolexMessage request = Request(TavolexMessage::Type_RejoinExistingGameMessage);
            request.mutable_rejoinexistinggamemessage()->set_gameid(m_targets.game);
            Send(client, request);
        } else if (m_kind == "subscribe") {
            TavolexMessage request = Request(TavolexMessage::Type_SubscriptionRequestMessage);
            request.mutable_subscriptionrequestmessage()->set_subscriptionaction(
                m_sequence % 2 ? SubscriptionRequestMessage::resubscribeGameList : SubscriptionRequestMessage::unsubscribeGameList);
            Send(client, request);
        } else if (m_kind == "chat" || m_kind == "private-chat") {
            TavolexMessage request = ChatRequest(m_name + " says " + std::to_string(m_sequence));
            if (m_kind == "private-chat")
                request.mutable_chatrequestmessage()->set_targetplayerid(TargetPlayer());
            Send(client, request);
        } else if (m_kind == "invite") {
            if (m_ownGame == 0)
                return false;
            TavolexMessage request = Request(TavolexMessage::Type_InvitePlayerToGameMessage);
            request.mutable_inviteplayertogamemessage()->set_gameid(m_ownGame);
            request.mutable_inviteplayertogamemessage()->set_playerid(TargetPlayer());
            Send(client, request);
        } else if (m_kind == "report-avatar") {
            TavolexMessage request = Request(TavolexMessage::Type_ReportAvatarMessage);
            request.mutable_reportavatarmessage()->set_reportedplayerid(TargetPlayer());
            request.mutable_reportavatarmessage()->set_reportedavatarhash(m_targets.avatarHash);
            Send(client, request);
        } else if (m_kind == "report-game") {
            TavolexMessage request = Request(TavolexMessage::Type_ReportGameMessage);
            request.mutable_reportgamemessage()->set_reportedgameid(m_targets.game);
            Send(client, request);
        } else if (m_kind == "admin") {
            TavolexMessage ban = Request(TavolexMessage::Type_AdminBanPlayerMessage);
            ban.mutable_adminbanplayermessage()->set_banplayerid(TargetPlayer());
            Send(client, ban);
            TavolexMessage remove = Request(TavolexMessage::Type_AdminRemoveGameMessage);
            remove.mutable_adminremovegamemessage()->set_removegameid(m_targets.game);
            Send(client, remove);
            TavolexMessage kick = Request(TavolexMessage::Type_KickPlayerRequestMessage);
            kick.mutable_kickplayerrequestmessage()->set_gameid(m_targets.game);
            kick.mutable_kickplayerrequestmessage()->set_playerid(TargetPlayer());
            Send(client, kick);
        } else if (m_kind == "ws-empty" || m_kind == "ws-text") {
            client.SendWebFrame(m_kind == "ws-text" ? Client::Text : Client::Binary, m_kind == "ws-text" ? "junk" : "", true);
            ++sent;
        } else if (m_kind == "ws-fragments") {
            // One message begun and never finished: a byte per frame.
            client.SendWebFrame(m_sequence == 1 ? Client::Binary : Client::Continuation, "x", false);
            ++sent;
        } else {
            return false;
        }
        return true;
    }

    // Sends what the window allows.
    void Top(Client &client, unsigned me)
    {
        while (m_running && !client.Broken() && (!m_answered || m_outstanding < m_depth) && client.QueuedBytes() < MaxQueued) {
            if (!SendNext(client, me))
                return;
            ++m_sequence;
            if (m_answered)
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
        m_lastAnswer = std::chrono::steady_clock::now();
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
    const FloodTargets m_targets;
    asio::steady_timer m_timer;
    const bool m_answered; // the kind's requests are answered: the window holds them back
    bool m_running = false;
    bool m_gameOpening = false;
    unsigned m_ownGame = 0;
    int m_outstanding = 0;
    int m_tenths = 0;
    unsigned m_sequence = 1;
    std::chrono::steady_clock::time_point m_lastAnswer;
};

} // namespace benchnet

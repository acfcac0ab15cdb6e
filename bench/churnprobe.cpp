// A churn probe of a running tavolex-server, from outside: many clients over the transports
// the server offers, a few of them churning tables (creating, joining, leaving, spectating,
// starting with computer fill, playing and ending them), the others switching their game list
// off and on and logging in again now and then. Each client keeps its picture of the game
// list from the messages it gets and checks that every change could have happened to it. Now
// and then the churners pause; once things stand still, a freshly logged-in client's full list
// is taken as what the server holds, checked in itself, and every listening client's picture
// is compared with it. It also counts sessions that the server closed, and times how soon a
// started table deals its first hand after its last acknowledgement.
//
// The churners seek the moments where a list and a table cross: a client resubscribes right
// after a start is announced (while the start waits for its acknowledgements, which the
// churners give as the program does, up to 3 s late); a churner who learns from a table that
// its last hand is over has another spectate it, leave a second later and join the next game;
// the second of two players leaves as the start comes, while the admin's acknowledgement is on
// its way; and a table that its last player just left is joined at once.

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <boost/asio/steady_timer.hpp>

#include "benchclient.h"
#include "latencysamples.h"
#include "listpicture.h"
#include "probesupport.h"

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using benchnet::Findings;
using benchnet::ListPicture;

// How long after a hand's end the next hand must have begun (the tables are opened with 5 s
// between hands); when none has, that hand was the game's last and the table stays running
// for the rest of its 10 s before it ends.
constexpr double LastHandSeconds = 6.5;
constexpr unsigned MaxTables = 8;
// How soon the admin acknowledges the start he asked for (the program takes about this).
constexpr double AdminAckSeconds = 0.03;

struct Options
{
    unsigned short port = 0;
    bool tls = false;
    unsigned short wsPort = 0;
    bool wsTls = false;
    std::string trust; // the server's certificate (or its CA)
    int clients = 100;
    int churners = 20;
    double seconds = 600;
    double checkEvery = 30;
    double quietSeconds = 2;
    unsigned seed = 1;
};

double Since(Clock::time_point then) { return std::chrono::duration<double>(Clock::now() - then).count(); }

// A table whose last hand is over, as a seated churner found.
struct LastHand
{
    unsigned gameId;
    Clock::time_point at;
    bool claimed = false;
};

// A start from its request to its first hand.
struct StartRecord
{
    Clock::time_point lastAck;
    bool acked = false;
    bool measured = false;
};

// What all clients share, guarded by one mutex; the counters are atomics.
struct Shared
{
    std::atomic<bool> paused{false};
    std::atomic<bool> running{true};
    std::mutex mutex;
    Findings order;       // list changes that could not have happened
    Findings tableOrder;  // the same at the tables the churners sit at
    Findings events;      // what the churners met: refusals, removals, errors
    Findings lostHow;     // sessions closed but by their own client, by what they saw
    std::deque<LastHand> lastHands;
    std::map<unsigned, StartRecord> starts;
    LatencySamples firstDeal; // ms from the last acknowledgement to the first hand
    std::atomic<int> lost{0};
    std::atomic<long long> listMessages{0};
    std::atomic<long long> resubscribes{0};
    std::atomic<long long> logins{0};
    std::atomic<long long> created{0}, joined{0}, spectated{0}, left{0}, startsAsked{0}, gamesStarted{0}, gamesEnded{0},
        hands{0}, actions{0}, lastHandsFound{0}, watchedThenJoined{0}, startCrossings{0},
        leftAtStart{0}, emptiedJoined{0}, undealt{0};

    void Count(Findings &into, const std::string &what, long long n = 1)
    {
        std::lock_guard<std::mutex> lock(mutex);
        into[what] += n;
    }
    void Merge(Findings &into, const Findings &from)
    {
        if (from.empty())
            return;
        std::lock_guard<std::mutex> lock(mutex);
        benchnet::AddFindings(into, from);
    }
};

enum class Role { Lister, Churner, Referee };

// One client: its login, its picture of the game list and its switching of the list, and the
// answers to its own-information requests, which it uses as barriers (the server answers in
// order: everything sent before the answer has arrived with it).
class ChurnClient : public benchnet::Client
{
public:
    ChurnClient(asio::io_context &io, Shared &shared, std::string name, Role role, unsigned seed)
        : Client(io), m_shared(shared), m_name(std::move(name)), m_role(role), m_random(seed), m_tick(io)
    {
    }

    bool LoggedIn() const { return m_loggedIn; }
    bool Gone() const { return m_gone; }
    // True once the server (or the network) ended the session.
    bool Lost() const { return m_lostCounted; }
    unsigned PlayerId() const { return m_playerId; }

    // Starts the client's own doings once logged in.
    virtual void Begin() {}

    // Closes the session from this side (not counted as lost).
    void Quit()
    {
        m_gone = true;
        m_tick.cancel();
        Close();
    }

    // The picture as it stands once everything sent before now has arrived; `listening` false
    // when the list is off or not yet received.
    void AskSnapshot()
    {
        {
            std::lock_guard<std::mutex> lock(m_snapshotMutex);
            m_snapshotReady = false;
        }
        m_pings.push_back(Ping::Snapshot);
        Send(benchnet::PlayerInfoRequest({m_playerId}));
    }
    bool SnapshotReady()
    {
        std::lock_guard<std::mutex> lock(m_snapshotMutex);
        return m_snapshotReady;
    }
    bool Snapshot(ListPicture &picture, long long &changes)
    {
        std::lock_guard<std::mutex> lock(m_snapshotMutex);
        picture = m_snapshot;
        changes = m_snapshotChanges;
        return m_snapshotListening;
    }

    void Fail(const std::string &what) override
    {
        if (m_gone || m_lostCounted)
            return;
        m_lostCounted = true;
        ++m_shared.lost;
        m_shared.Count(m_shared.lostHow, m_lastError.empty() ? what : "after ErrorMessage " + m_lastError);
        m_gone = true;
        m_tick.cancel();
    }

    void Handle(const TavolexMessage &message) override
    {
        const auto type = message.messagetype();
        switch (type) {
        case TavolexMessage::Type_AnnounceMessage:
            Send(benchnet::LoginRequest(m_name));
            break;
        case TavolexMessage::Type_InitAckMessage:
            m_playerId = message.initackmessage().yourplayerid();
            m_subscribed = true;
            m_awaitingList = true;
            m_loggedIn = true;
            ++m_shared.logins;
            Begin();
            break;
        case TavolexMessage::Type_PlayerListMessage:
            m_awaitingList = false;
            break;
        case TavolexMessage::Type_PlayerInfoReplyMessage:
            if (message.playerinforeplymessage().playerid() == m_playerId && !m_pings.empty())
                Answered();
            break;
        case TavolexMessage::Type_ErrorMessage:
            m_lastError = ErrorName(message.errormessage().errorreason());
            break;
        default:
            break;
        }
        if (ListPicture::IsListMessage(type) && m_subscribed) {
            ++m_shared.listMessages;
            Findings order;
            m_picture.Apply(message, order);
            m_shared.Merge(m_shared.order, order);
            if (type != TavolexMessage::Type_GameListNewMessage)
                ++m_changes;
        }
        OnMessage(message);
    }

protected:
    enum class Ping { Barrier, Snapshot };

    virtual void OnMessage(const TavolexMessage &) {}

    double Uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(m_random); }
    bool Chance(double p) { return Uniform(0, 1) < p; }

    // Runs `action` after `seconds` unless the client is gone by then.
    template <class Action>
    void After(double seconds, Action action)
    {
        auto timer = std::make_shared<asio::steady_timer>(m_io, std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
        auto self = std::static_pointer_cast<ChurnClient>(shared_from_this());
        timer->async_wait([timer, self, action](const boost::system::error_code &ec) {
            if (!ec && !self->m_gone)
                action();
        });
    }

    // Ticks every `low`..`high` seconds while the client lives.
    void Tick(double low, double high)
    {
        m_tick.expires_after(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(Uniform(low, high))));
        auto self = std::static_pointer_cast<ChurnClient>(shared_from_this());
        m_tick.async_wait([self, low, high](const boost::system::error_code &ec) {
            if (ec || self->m_gone)
                return;
            self->OnTick();
            self->Tick(low, high);
        });
    }
    virtual void OnTick() {}

    // The list off: what the server sent before it took this is dropped, up to the barrier's
    // answer; a resubscription waits for that answer.
    void Unsubscribe()
    {
        if (!m_subscribed)
            return;
        TavolexMessage request;
        request.set_messagetype(TavolexMessage::Type_SubscriptionRequestMessage);
        request.mutable_subscriptionrequestmessage()->set_subscriptionaction(SubscriptionRequestMessage::unsubscribeGameList);
        Send(request);
        m_subscribed = false;
        m_resubscribeWanted = false;
        m_picture.Clear();
        m_pings.push_back(Ping::Barrier);
        ++m_barriers;
        Send(benchnet::PlayerInfoRequest({m_playerId}));
    }

    // The list on again, from an empty picture (as the program clears its list first).
    void Resubscribe()
    {
        if (m_subscribed)
            return;
        if (m_barriers > 0) {
            m_resubscribeWanted = true;
            return;
        }
        TavolexMessage request;
        request.set_messagetype(TavolexMessage::Type_SubscriptionRequestMessage);
        request.mutable_subscriptionrequestmessage()->set_subscriptionaction(SubscriptionRequestMessage::resubscribeGameList);
        Send(request);
        ++m_shared.resubscribes;
        m_picture.Clear();
        m_subscribed = true;
        m_awaitingList = true;
    }

    Shared &m_shared;
    const std::string m_name;
    const Role m_role;
    std::mt19937 m_random;
    asio::steady_timer m_tick;
    unsigned m_playerId = 0;
    std::atomic<bool> m_loggedIn{false};
    std::atomic<bool> m_gone{false};
    ListPicture m_picture;
    bool m_subscribed = false;

private:
    static std::string ErrorName(ErrorMessage::ErrorReason reason)
    {
        switch (reason) {
        case ErrorMessage::invalidPacket:
            return "invalidPacket";
        case ErrorMessage::invalidState:
            return "invalidState";
        case ErrorMessage::sessionTimeout:
            return "sessionTimeout";
        case ErrorMessage::initPlayerNameInUse:
            return "initPlayerNameInUse";
        case ErrorMessage::initServerFull:
            return "initServerFull";
        case ErrorMessage::initBlocked:
            return "initBlocked";
        default:
            return "reason " + std::to_string(int(reason));
        }
    }

    void Answered()
    {
        const Ping ping = m_pings.front();
        m_pings.pop_front();
        if (ping == Ping::Barrier) {
            if (--m_barriers == 0 && m_resubscribeWanted) {
                m_resubscribeWanted = false;
                Resubscribe();
            }
            return;
        }
        std::lock_guard<std::mutex> lock(m_snapshotMutex);
        m_snapshotListening = m_subscribed && !m_awaitingList;
        m_snapshot = m_picture;
        m_snapshotChanges = m_changes;
        m_snapshotReady = true;
    }

    bool m_awaitingList = false;
    bool m_resubscribeWanted = false;
    int m_barriers = 0;
    std::deque<Ping> m_pings;
    long long m_changes = 0;
    std::atomic<bool> m_lostCounted{false};
    std::string m_lastError;
    std::mutex m_snapshotMutex;
    ListPicture m_snapshot;
    bool m_snapshotListening = false;
    bool m_snapshotReady = false;
    long long m_snapshotChanges = 0;
};

// Switches its list off and on every few seconds, and right after a start is announced now
// and then (while the start waits for its acknowledgements); asks to be logged in again now
// and then (the driver replaces it).
class Lister : public ChurnClient
{
public:
    using ChurnClient::ChurnClient;
    std::atomic<bool> wantsRelogin{false};

    void Begin() override { Tick(4, 15); }

protected:
    void OnTick() override
    {
        if (m_shared.paused || !m_subscribed)
            return;
        if (Chance(0.1)) {
            wantsRelogin = true;
            Quit();
            return;
        }
        Toggle(Uniform(0.3, 2));
    }

    void OnMessage(const TavolexMessage &message) override
    {
        if (message.messagetype() == TavolexMessage::Type_GameListUpdateMessage && m_subscribed && !m_shared.paused
            && message.gamelistupdatemessage().gamemode() == netGameStarted && Chance(0.25)) {
            ++m_shared.startCrossings;
            After(Uniform(0, 0.3), [this] { Toggle(Uniform(0.05, 1)); });
        }
    }

private:
    void Toggle(double offSeconds)
    {
        if (!m_subscribed)
            return;
        Unsubscribe();
        After(offSeconds, [this] { Resubscribe(); });
    }
};

// Creates, joins, spectates, starts, plays and leaves tables, as the program does: the list is
// switched off once the player has acknowledged a start (or a spectator's game comes) and on
// again at the end of the game and back in the lobby.
class Churner : public ChurnClient
{
public:
    Churner(asio::io_context &io, Shared &shared, std::string name, unsigned seed)
        : ChurnClient(io, shared, std::move(name), Role::Churner, seed)
    {
    }

    void Begin() override { Tick(0.4, 1.2); }

protected:
    enum class State { Lobby, Asked, Seated, Playing, Spectating };

    void OnTick() override
    {
        if (m_shared.paused)
            return;
        switch (m_state) {
        case State::Lobby:
            InLobby();
            break;
        case State::Asked:
            break;
        case State::Seated:
            if (m_startPending)
                break;
            // Alone at a table and not its admin: nobody there can ever start it.
            if (!m_admin && TablePlayers() == 1 && !m_aloneCounted) {
                m_aloneCounted = true;
                m_shared.Count(m_shared.events, "alone at a table without being its admin");
            }
            if (m_admin) {
                if (TablePlayers() >= 2 && Since(m_since) > m_startAfter
                    && TableOpen()) {
                    Send(benchnet::StartRequest(m_game, true));
                    m_startPending = true;
                    m_startAskedAt = Clock::now();
                    ++m_shared.startsAsked;
                } else if (Since(m_since) > 15) {
                    Leave();
                }
            } else if (Chance(m_gameEnded ? 0.1 : 0.04)) {
                Leave();
            }
            break;
        case State::Playing:
            if (Chance(0.01))
                Leave();
            break;
        case State::Spectating:
            if ((m_watchThenJoin && Since(m_since) > 1) || Since(m_since) > m_watchFor)
                Leave();
            break;
        }
    }

    void OnMessage(const TavolexMessage &message) override
    {
        Findings order;
        switch (message.messagetype()) {
        case TavolexMessage::Type_JoinGameAckMessage: {
            const JoinGameAckMessage &ack = message.joingameackmessage();
            m_game = ack.gameid();
            m_admin = ack.areyougameadmin();
            m_spectator = ack.spectateonly();
            m_table.Clear();
            m_joinedAt.clear();
            m_lastSeatedGame = ack.spectateonly() ? 0 : m_game;
            m_aloneCounted = false;
            m_table.OpenTable(m_game, ack.gameinfo().maxnumberofplayers());
            if (m_spectator)
                m_table.SpectatorJoined(m_game, m_playerId, order);
            else
                m_table.PlayerJoined(m_game, m_playerId, order);
            Enter(m_spectator ? State::Spectating : State::Seated);
            m_startPending = false;
            m_gameEnded = false;
            m_startAfter = Uniform(1.5, 4);
            m_watchFor = Uniform(3, 10);
            break;
        }
        case TavolexMessage::Type_JoinGameFailedMessage:
            m_shared.Count(m_shared.events, "join refused: " + JoinFailure(message.joingamefailedmessage().joingamefailurereason()));
            Enter(State::Lobby);
            break;
        case TavolexMessage::Type_GamePlayerJoinedMessage:
            if (message.gameplayerjoinedmessage().gameid() == m_game && message.gameplayerjoinedmessage().playerid() != m_playerId) {
                m_table.PlayerJoined(m_game, message.gameplayerjoinedmessage().playerid(), order);
                m_joinedAt[message.gameplayerjoinedmessage().playerid()] = Clock::now();
            }
            break;
        case TavolexMessage::Type_GamePlayerLeftMessage:
            if (message.gameplayerleftmessage().gameid() == m_game)
                m_table.PlayerLeft(m_game, message.gameplayerleftmessage().playerid(), order);
            break;
        case TavolexMessage::Type_GameSpectatorJoinedMessage:
            if (message.gamespectatorjoinedmessage().gameid() == m_game && message.gamespectatorjoinedmessage().playerid() != m_playerId)
                m_table.SpectatorJoined(m_game, message.gamespectatorjoinedmessage().playerid(), order);
            break;
        case TavolexMessage::Type_GameSpectatorLeftMessage:
            if (message.gamespectatorleftmessage().gameid() == m_game)
                m_table.SpectatorLeft(m_game, message.gamespectatorleftmessage().playerid(), order);
            break;
        case TavolexMessage::Type_GameAdminChangedMessage:
            if (message.gameadminchangedmessage().newadminplayerid() == m_playerId)
                m_admin = true;
            break;
        case TavolexMessage::Type_RemovedFromGameMessage: {
            const auto reason = message.removedfromgamemessage().removedfromgamereason();
            if (reason != RemovedFromGameMessage::removedOnRequest)
                m_shared.Count(m_shared.events, "removed from a table: " + Removal(reason));
            Enter(State::Lobby);
            m_game = 0;
            Resubscribe();
            break;
        }
        case TavolexMessage::Type_StartEventMessage:
            if (m_spectator || message.starteventmessage().starteventtype() != StartEventMessage::startEvent)
                break;
            // Now and then the second of two players leaves as the start comes: the start is
            // given up while the admin's acknowledgement is on its way. (The computer players
            // of the fill are seated in the same moment as the start is announced.)
            if (!m_admin && SeatedBefore(Clock::now() - std::chrono::milliseconds(20)) == 2 && Chance(0.3)) {
                ++m_shared.leftAtStart;
                m_startPending = true;
                const unsigned gameId = m_game;
                After(Uniform(0.003, 0.008), [this, gameId] {
                    if (m_game == gameId && m_state == State::Seated)
                        Leave();
                });
            } else {
                Acknowledge(message.starteventmessage().gameid());
            }
            break;
        case TavolexMessage::Type_GameListPlayerLeftMessage: {
            // A table that its last player just left, joined at once (before the lobby's sweep
            // removes it) now and then.
            const unsigned gameId = message.gamelistplayerleftmessage().gameid();
            auto entry = m_picture.Tables().find(gameId);
            if (m_state == State::Lobby && !m_shared.paused && m_watchTarget == 0 && entry != m_picture.Tables().end()
                && entry->second.players.empty() && Chance(0.5)) {
                ++m_shared.emptiedJoined;
                Join(gameId, false);
            }
            break;
        }
        case TavolexMessage::Type_GameStartInitialMessage:
            m_hand = 0;
            if (!m_spectator) {
                Enter(State::Playing);
                m_startPending = false;
                const auto &seats = message.gamestartinitialmessage().playerseats();
                if (std::find(seats.begin(), seats.end(), m_playerId) == seats.end())
                    m_shared.Count(m_shared.events, "seated player left out of the deal");
            }
            if (m_admin)
                ++m_shared.gamesStarted;
            break;
        case TavolexMessage::Type_GameStartRejoinMessage:
            if (m_spectator) {
                Unsubscribe();
                m_hand = message.gamestartrejoinmessage().handnum();
            } else {
                m_shared.Count(m_shared.events, "player sent a spectator's start (GameStartRejoin)");
            }
            break;
        case TavolexMessage::Type_HandStartMessage:
            ++m_hand;
            ++m_handsSeen;
            if (m_admin)
                ++m_shared.hands;
            FirstDeal(message.handstartmessage().gameid());
            break;
        case TavolexMessage::Type_PlayersTurnMessage:
            if (!m_spectator && message.playersturnmessage().playerid() == m_playerId)
                Act(message.playersturnmessage().gamestate(), netActionCall);
            break;
        case TavolexMessage::Type_YourActionRejectedMessage: {
            const auto &rejected = message.youractionrejectedmessage();
            if (rejected.youraction() == netActionCall)
                Act(rejected.gamestate(), netActionCheck);
            else if (rejected.youraction() == netActionCheck)
                Act(rejected.gamestate(), netActionFold);
            else
                m_shared.Count(m_shared.events, "fold refused");
            break;
        }
        case TavolexMessage::Type_EndOfHandShowCardsMessage:
        case TavolexMessage::Type_EndOfHandHideCardsMessage:
            if (!m_spectator)
                WatchForLastHand();
            break;
        case TavolexMessage::Type_EndOfGameMessage:
            if (m_admin)
                ++m_shared.gamesEnded;
            m_gameEnded = true;
            Resubscribe();
            if (!m_spectator) {
                Enter(State::Seated);
                m_startPending = false;
                m_startAfter = Uniform(2, 5);
            }
            break;
        default:
            break;
        }
        m_shared.Merge(m_shared.tableOrder, order);
    }

private:
    void Enter(State state)
    {
        m_state = state;
        m_since = Clock::now();
    }

    size_t TablePlayers() const
    {
        auto entry = m_table.Tables().find(m_game);
        return entry == m_table.Tables().end() ? 0 : entry->second.players.size();
    }

    // The players at this churner's table who were seated by `before`.
    size_t SeatedBefore(Clock::time_point before) const
    {
        auto entry = m_table.Tables().find(m_game);
        if (entry == m_table.Tables().end())
            return 0;
        return size_t(std::count_if(entry->second.players.begin(), entry->second.players.end(), [&](unsigned id) {
            auto at = m_joinedAt.find(id);
            return at == m_joinedAt.end() || at->second < before;
        }));
    }

    bool TableOpen() const
    {
        // Only what the list says: a running table is not started again.
        auto entry = m_picture.Tables().find(m_game);
        return !m_subscribed || (entry != m_picture.Tables().end() && entry->second.mode == netGameCreated);
    }

    void InLobby()
    {
        const auto &tables = m_picture.Tables();
        if (m_watchTarget != 0) {
            auto entry = tables.find(m_watchTarget);
            if (entry == tables.end() || Since(m_watchSince) > 40) {
                m_watchTarget = 0;
            } else if (entry->second.mode == netGameCreated && entry->second.players.size() < entry->second.seats) {
                ++m_shared.watchedThenJoined;
                Join(m_watchTarget, false);
                m_watchTarget = 0;
                return;
            } else {
                return;
            }
        }
        {
            std::lock_guard<std::mutex> lock(m_shared.mutex);
            for (LastHand &last : m_shared.lastHands) {
                if (!last.claimed && Since(last.at) < 2) {
                    last.claimed = true;
                    m_watchTarget = last.gameId;
                    m_watchSince = Clock::now();
                    break;
                }
            }
        }
        if (m_watchTarget != 0) {
            Join(m_watchTarget, true);
            m_watchThenJoin = true;
            return;
        }
        std::vector<unsigned> open, running;
        for (const auto &table : tables) {
            if (table.second.mode == netGameCreated && table.second.players.size() < table.second.seats)
                open.push_back(table.first);
            else if (table.second.mode == netGameStarted)
                running.push_back(table.first);
        }
        const double r = Uniform(0, 1);
        if (r < 0.3 && tables.size() < MaxTables)
            Create();
        else if (r < 0.75 && !open.empty())
            Join(open[size_t(Uniform(0, 1) * open.size()) % open.size()], false);
        else if (r < 0.75 && tables.size() < MaxTables)
            Create();
        else if (r < 0.9 && !running.empty())
            Join(running[size_t(Uniform(0, 1) * running.size()) % running.size()], true);
    }

    void Create()
    {
        const unsigned seats = unsigned(Uniform(3, 7));
        TavolexMessage request = benchnet::NewGameRequest(m_name + " table " + std::to_string(++m_created), seats, 11, 5);
        NetGameInfo *info = request.mutable_joinnewgamemessage()->mutable_gameinfo();
        // Short games: blinds doubling every hand from a small stack.
        info->set_startcash(200);
        info->set_raisesmallblindeveryhands(1);
        info->set_timeoutplayeraction(10);
        Send(request);
        ++m_shared.created;
        m_watchThenJoin = false;
        Enter(State::Asked);
    }

    void Join(unsigned gameId, bool spectate)
    {
        Send(benchnet::JoinGameRequest(gameId, spectate));
        ++(spectate ? m_shared.spectated : m_shared.joined);
        if (!spectate)
            m_watchThenJoin = false;
        Enter(State::Asked);
    }

    void Leave()
    {
        Send(benchnet::LeaveRequest(m_game));
        ++m_shared.left;
        Enter(State::Asked);
    }

    // The admin acknowledges at once, as the program does when it asked; the others take up
    // to 3 s (a slow but honest program). Once acknowledged, the list goes off.
    void Acknowledge(unsigned gameId)
    {
        m_startPending = true;
        if (m_admin) {
            std::lock_guard<std::mutex> lock(m_shared.mutex);
            StartRecord &record = m_shared.starts[gameId];
            if (record.acked && !record.measured)
                ++m_shared.undealt;
            record = StartRecord{};
        }
        // The admin's acknowledgement goes even when the table removed him in between (it
        // crossed his removal on the wire); a slow one is not sent once the player is away.
        const bool admin = m_admin;
        After(admin ? AdminAckSeconds : Uniform(0.3, 3), [this, gameId, admin] {
            const bool seated = m_game == gameId && !m_spectator && (m_state == State::Seated || m_state == State::Playing);
            if (!seated && !(admin && m_lastSeatedGame == gameId))
                return;
            TavolexMessage ack;
            ack.set_messagetype(TavolexMessage::Type_StartEventAckMessage);
            ack.mutable_starteventackmessage()->set_gameid(gameId);
            Send(ack);
            {
                std::lock_guard<std::mutex> lock(m_shared.mutex);
                StartRecord &record = m_shared.starts[gameId];
                record.lastAck = std::max(record.lastAck, Clock::now());
                record.acked = true;
            }
            if (seated)
                Unsubscribe();
        });
    }

    void FirstDeal(unsigned gameId)
    {
        std::lock_guard<std::mutex> lock(m_shared.mutex);
        auto record = m_shared.starts.find(gameId);
        if (record == m_shared.starts.end() || record->second.measured || !record->second.acked)
            return;
        record->second.measured = true;
        m_shared.firstDeal.Add(std::chrono::duration<double, std::milli>(Clock::now() - record->second.lastAck).count());
    }

    void Act(NetGameState state, NetPlayerAction action)
    {
        Send(benchnet::ActionRequest(m_game, m_hand, state, action));
        ++m_shared.actions;
    }

    // When no hand follows this one in time, it was the game's last: the table is announced
    // to the churners in the lobby, one of whom watches it, leaves and joins its next game.
    void WatchForLastHand()
    {
        const long long handsBefore = m_handsSeen;
        const unsigned gameId = m_game;
        After(LastHandSeconds, [this, handsBefore, gameId] {
            if (m_handsSeen != handsBefore || m_game != gameId || m_state != State::Playing || !m_admin)
                return;
            std::lock_guard<std::mutex> lock(m_shared.mutex);
            m_shared.lastHands.push_back({gameId, Clock::now()});
            ++m_shared.lastHandsFound;
            while (m_shared.lastHands.size() > 16)
                m_shared.lastHands.pop_front();
        });
    }

    static std::string JoinFailure(JoinGameFailedMessage::JoinGameFailureReason reason)
    {
        switch (reason) {
        case JoinGameFailedMessage::invalidGame:
            return "invalidGame";
        case JoinGameFailedMessage::gameIsFull:
            return "gameIsFull";
        case JoinGameFailedMessage::gameIsRunning:
            return "gameIsRunning";
        case JoinGameFailedMessage::gameNameInUse:
            return "gameNameInUse";
        default:
            return "reason " + std::to_string(int(reason));
        }
    }

    static std::string Removal(RemovedFromGameMessage::RemovedFromGameReason reason)
    {
        switch (reason) {
        case RemovedFromGameMessage::kickedFromGame:
            return "kicked";
        case RemovedFromGameMessage::gameIsFull:
            return "gameIsFull";
        case RemovedFromGameMessage::gameIsRunning:
            return "gameIsRunning";
        case RemovedFromGameMessage::gameTimeout:
            return "gameTimeout";
        case RemovedFromGameMessage::removedStartFailed:
            return "start failed";
        case RemovedFromGameMessage::gameClosed:
            return "gameClosed";
        default:
            return "reason " + std::to_string(int(reason));
        }
    }

    State m_state = State::Lobby;
    Clock::time_point m_since = Clock::now();
    unsigned m_game = 0;
    bool m_admin = false;
    bool m_spectator = false;
    bool m_startPending = false;
    bool m_gameEnded = false;
    double m_startAfter = 2;
    double m_watchFor = 5;
    Clock::time_point m_startAskedAt;
    ListPicture m_table; // the table this churner sits at, from the table's own messages
    std::map<unsigned, Clock::time_point> m_joinedAt; // when each other player's arrival came
    unsigned m_lastSeatedGame = 0;
    bool m_aloneCounted = false;
    unsigned m_hand = 0;
    long long m_handsSeen = 0;
    unsigned m_created = 0;
    unsigned m_watchTarget = 0;
    Clock::time_point m_watchSince;
    bool m_watchThenJoin = false;
};

// The I/O threads and, per thread, the websocket endpoints.
class Transports
{
public:
    explicit Transports(const Options &options) : m_options(options)
    {
        if (options.tls || options.wsTls)
            m_tls = benchnet::MakeClientTlsContext(options.trust);
    }
    ~Transports()
    {
        m_threads.Stop();
        m_web.clear();
        m_secureWeb.clear();
    }

    // Client `index`'s transport: the stream port and the websocket port take turns.
    bool Web(size_t index) const { return m_options.wsPort != 0 && index % 2 == 1; }
    tcp::endpoint Endpoint(size_t index) const
    {
        return tcp::endpoint(asio::ip::make_address("127.0.0.1"), Web(index) ? m_options.wsPort : m_options.port);
    }
    static std::string Name(bool web, bool tls) { return web ? (tls ? "wss" : "ws") : (tls ? "tls" : "tcp"); }
    std::string Name(size_t index) const { return Web(index) ? Name(true, m_options.wsTls) : Name(false, m_options.tls); }

    template <class T, class... Args>
    std::shared_ptr<T> Make(size_t index, Args &&...args)
    {
        asio::io_context &io = m_threads.Context(index % Threads);
        if (!Web(index))
            return std::make_shared<benchnet::StreamTransport<T>>(m_options.tls ? m_tls.get() : nullptr, io, std::forward<Args>(args)...);
        if (m_options.wsTls) {
            std::unique_ptr<benchnet::SecureWebClient> &client = m_secureWeb[&io];
            if (!client)
                client = benchnet::MakeSecureWebClient(io, m_tls);
            return std::make_shared<benchnet::WebTransport<T, benchnet::SecureWebClient>>(*client, std::forward<Args>(args)...);
        }
        std::unique_ptr<benchnet::WebClient> &client = m_web[&io];
        if (!client)
            client = benchnet::MakeWebClient(io);
        return std::make_shared<benchnet::WebTransport<T>>(*client, std::forward<Args>(args)...);
    }

private:
    static constexpr size_t Threads = 4;
    const Options &m_options;
    std::shared_ptr<asio::ssl::context> m_tls;
    benchnet::IoThreads m_threads{Threads};
    std::map<asio::io_context *, std::unique_ptr<benchnet::WebClient>> m_web;
    std::map<asio::io_context *, std::unique_ptr<benchnet::SecureWebClient>> m_secureWeb;
};

// The clients of the run: churners first, then listers (each replaced by a fresh login when
// it asks, or when the server ended its session); all accessed from the driver's thread.
struct Crowd
{
    std::vector<std::shared_ptr<Churner>> churners;
    std::vector<std::shared_ptr<Lister>> listers;
    std::vector<unsigned> churnerLogins; // per churner slot
    std::vector<unsigned> listerLogins;  // per lister slot
    int referees = 0;

    std::vector<std::shared_ptr<ChurnClient>> All() const
    {
        std::vector<std::shared_ptr<ChurnClient>> all(churners.begin(), churners.end());
        all.insert(all.end(), listers.begin(), listers.end());
        return all;
    }
};

// A quiet moment's findings.
struct CheckResult
{
    bool settled = false;
    int compared = 0;
    int notListening = 0;
    int clientsDiffering = 0;
    size_t tables = 0;
    Findings differences; // summed over the clients
    Findings maxClients;  // per kind: how many clients had it
    Findings inner;
};

class Driver
{
public:
    Driver(const Options &options, Shared &shared, Transports &transports)
        : m_options(options), m_shared(shared), m_transports(transports)
    {
    }

    bool Start()
    {
        const int listers = std::max(0, m_options.clients - m_options.churners);
        for (int i = 0; i < m_options.churners; ++i) {
            m_crowd.churners.push_back(MakeChurner(size_t(i)));
            m_crowd.churnerLogins.push_back(0);
        }
        for (int i = 0; i < listers; ++i) {
            m_crowd.listers.push_back(MakeLister(size_t(i)));
            m_crowd.listerLogins.push_back(0);
        }
        const std::vector<std::shared_ptr<ChurnClient>> all = m_crowd.All();
        return benchnet::LogIn<ChurnClient>(all, [this](size_t i) { return m_transports.Endpoint(i); });
    }

    // Replaces the listers that asked to log in again.
    // Replaces the listers that asked to log in again, and every client whose session the
    // server ended, with a fresh login.
    void Relogins()
    {
        for (size_t i = 0; i < m_crowd.listers.size(); ++i)
            if (m_crowd.listers[i]->wantsRelogin || m_crowd.listers[i]->Lost())
                Replace(m_crowd.listers[i], MakeLister(i), m_options.churners + i);
        for (size_t i = 0; i < m_crowd.churners.size(); ++i)
            if (m_crowd.churners[i]->Lost())
                Replace(m_crowd.churners[i], MakeChurner(i), i);
    }

    // Pauses the churners, lets things settle, and compares every listening client's picture
    // with a fresh login's list; up to three tries when the list changed meanwhile.
    CheckResult Check(bool resume)
    {
        m_shared.paused = true;
        CheckResult result;
        for (int attempt = 0; attempt < 3 && !result.settled; ++attempt) {
            benchnet::Sleep(attempt == 0 ? m_options.quietSeconds : 1);
            Relogins();
            result = CheckOnce();
        }
        if (resume)
            m_shared.paused = false;
        return result;
    }

    void CloseAll()
    {
        for (auto &client : m_crowd.All())
            benchnet::PostTo(client, [](ChurnClient &c) { c.Quit(); });
        benchnet::Sleep(0.5);
    }

private:
    template <class T>
    void Replace(std::shared_ptr<T> &slot, std::shared_ptr<T> fresh, size_t index)
    {
        slot = std::move(fresh);
        const tcp::endpoint server = m_transports.Endpoint(index);
        benchnet::PostTo(slot, [server](T &client) { client.Connect(server); });
    }

    std::shared_ptr<Churner> MakeChurner(size_t slot)
    {
        const unsigned login = slot < m_crowd.churnerLogins.size() ? ++m_crowd.churnerLogins[slot] : 0;
        return m_transports.Make<Churner>(slot, m_shared, Name("churner", slot, login), m_options.seed * 1000 + unsigned(slot) * 131 + login);
    }

    std::shared_ptr<Lister> MakeLister(size_t slot)
    {
        const unsigned login = slot < m_crowd.listerLogins.size() ? ++m_crowd.listerLogins[slot] : 0;
        return m_transports.Make<Lister>(m_options.churners + slot, m_shared, Name("lister", slot, login), Role::Lister,
                                         m_options.seed * 7919 + unsigned(slot) * 131 + login);
    }

    static std::string Name(const std::string &kind, size_t slot, unsigned login)
    {
        return kind + std::to_string(slot) + (login ? "x" + std::to_string(login) : std::string());
    }

    CheckResult CheckOnce()
    {
        CheckResult result;
        const size_t index = size_t(m_crowd.referees);
        auto referee = m_transports.Make<ChurnClient>(index, m_shared, Name("referee", 0, unsigned(++m_crowd.referees)), Role::Referee, 0u);
        if (!benchnet::LogIn<ChurnClient>({referee}, [this, index](size_t) { return m_transports.Endpoint(index); })) {
            benchnet::PostTo(referee, [](ChurnClient &c) { c.Quit(); });
            return result;
        }
        ListPicture server;
        long long changesBefore = 0;
        if (!SnapshotOf(referee, server, changesBefore)) {
            benchnet::PostTo(referee, [](ChurnClient &c) { c.Quit(); });
            return result;
        }
        std::vector<std::shared_ptr<ChurnClient>> clients = m_crowd.All();
        for (auto &client : clients)
            if (client->LoggedIn() && !client->Gone())
                benchnet::PostTo(client, [](ChurnClient &c) { c.AskSnapshot(); });
        benchnet::WaitUntil([&] {
            for (auto &client : clients)
                if (client->LoggedIn() && !client->Gone() && !client->SnapshotReady())
                    return false;
            return true;
        }, 10);
        ListPicture after;
        long long changesAfter = 0;
        const bool refereeAgain = SnapshotOf(referee, after, changesAfter);
        benchnet::PostTo(referee, [](ChurnClient &c) { c.Quit(); });
        if (!refereeAgain || changesAfter != changesBefore)
            return result;
        result.settled = true;
        result.tables = server.Tables().size();
        result.inner = server.InnerCheck();
        for (auto &client : clients) {
            ListPicture picture;
            long long changes = 0;
            if (!client->LoggedIn() || client->Gone() || !client->SnapshotReady() || !client->Snapshot(picture, changes)) {
                ++result.notListening;
                continue;
            }
            ++result.compared;
            const Findings differences = picture.Differences(server);
            if (!differences.empty())
                ++result.clientsDiffering;
            benchnet::AddFindings(result.differences, differences);
            for (const auto &kind : differences)
                ++result.maxClients[kind.first];
        }
        return result;
    }

    bool SnapshotOf(const std::shared_ptr<ChurnClient> &client, ListPicture &picture, long long &changes)
    {
        benchnet::PostTo(client, [](ChurnClient &c) { c.AskSnapshot(); });
        if (!benchnet::WaitUntil([&] { return client->SnapshotReady(); }, 10))
            return false;
        return client->Snapshot(picture, changes);
    }

    const Options &m_options;
    Shared &m_shared;
    Transports &m_transports;
    Crowd m_crowd;
};

std::string Text(const Findings &findings)
{
    if (findings.empty())
        return "none";
    std::ostringstream text;
    bool first = true;
    for (const auto &entry : findings) {
        text << (first ? "" : ", ") << entry.first << " " << entry.second;
        first = false;
    }
    return text.str();
}

// The summary of all quiet moments: per kind, how often it was found, at how many checks,
// and at most how many clients at once.
struct Totals
{
    int checks = 0, unsettled = 0, compared = 0;
    std::map<std::string, std::array<long long, 3>> differences; // entries, checks, max clients
    std::map<std::string, std::array<long long, 2>> inner;       // entries, checks

    void Add(const CheckResult &result)
    {
        ++checks;
        if (!result.settled) {
            ++unsettled;
            return;
        }
        compared += result.compared;
        for (const auto &kind : result.differences) {
            auto &row = differences[kind.first];
            row[0] += kind.second;
            row[1] += 1;
            row[2] = std::max(row[2], result.maxClients.at(kind.first));
        }
        for (const auto &kind : result.inner) {
            inner[kind.first][0] += kind.second;
            inner[kind.first][1] += 1;
        }
    }
};

void PrintCheck(int number, double at, const CheckResult &result)
{
    if (!result.settled) {
        std::printf("check %2d at %5.0f s: the list kept changing, not compared\n", number, at);
        return;
    }
    std::printf("check %2d at %5.0f s: %zu tables; %d clients compared, %d not listening, %d with differences: %s; server list: %s\n",
                number, at, result.tables, result.compared, result.notListening, result.clientsDiffering, Text(result.differences).c_str(),
                Text(result.inner).c_str());
    std::fflush(stdout);
}

void PrintSummary(const Options &options, const Totals &totals, const CheckResult &final, Shared &shared, double seconds)
{
    std::lock_guard<std::mutex> lock(shared.mutex);
    std::printf("\n==== churn probe summary: %d clients (%d churners), %.0f s ====\n", options.clients, options.churners, seconds);
    std::printf("transports: %s on port %u, %s on port %u\n", Transports::Name(false, options.tls).c_str(), options.port,
                options.wsPort ? Transports::Name(true, options.wsTls).c_str() : "(none)", options.wsPort);
    std::printf("activity: %lld logins, %lld list switches on, %lld tables created, %lld joins, %lld spectates, %lld leaves,\n"
                "          %lld starts asked, %lld games started, %lld ended, %lld hands dealt, %lld actions, %lld list messages\n"
                "crossings sought: %lld lists switched off and on as a start was announced, %lld last hands found,\n"
                "          %lld joins of a table's next game after watching its last hand, %lld leaves as a start came,\n"
                "          %lld joins of a table its last player had just left\n",
                (long long)shared.logins, (long long)shared.resubscribes, (long long)shared.created, (long long)shared.joined,
                (long long)shared.spectated, (long long)shared.left, (long long)shared.startsAsked, (long long)shared.gamesStarted,
                (long long)shared.gamesEnded, (long long)shared.hands, (long long)shared.actions, (long long)shared.listMessages,
                (long long)shared.startCrossings, (long long)shared.lastHandsFound, (long long)shared.watchedThenJoined, (long long)shared.leftAtStart,
                (long long)shared.emptiedJoined);
    std::printf("\nquiet moments: %d checks (%d not compared: the list kept changing), %d client pictures compared\n", totals.checks,
                totals.unsettled, totals.compared);
    std::printf("  %-36s %10s %8s %12s %8s\n", "client list vs server list", "entries", "checks", "max clients", "at end");
    const char *kinds[] = {"ghost table", "missing table", "wrong mode (open, held running)", "wrong mode (running, held open)",
                           "missing player", "extra player", "spectator vs player", "missing spectator", "extra spectator",
                           "wrong admin"};
    long long all = 0;
    for (const char *kind : kinds) {
        auto row = totals.differences.find(kind);
        const std::array<long long, 3> figures = row == totals.differences.end() ? std::array<long long, 3>{0, 0, 0} : row->second;
        auto atEnd = final.differences.find(kind);
        std::printf("  %-36s %10lld %8lld %12lld %8lld\n", kind, figures[0], figures[1], figures[2],
                    atEnd == final.differences.end() ? 0LL : atEnd->second);
        all += figures[0];
    }
    std::printf("  %-36s %10lld\n", "all differences", all);
    std::printf("\n  %-36s %10s %8s %8s\n", "server list in itself", "entries", "checks", "at end");
    for (const char *kind : {"more players than seats", "player and spectator at once", "admin not seated", "table without players"}) {
        auto row = totals.inner.find(kind);
        auto atEnd = final.inner.find(kind);
        std::printf("  %-36s %10lld %8lld %8lld\n", kind, row == totals.inner.end() ? 0LL : row->second[0],
                    row == totals.inner.end() ? 0LL : row->second[1], atEnd == final.inner.end() ? 0LL : atEnd->second);
    }
    std::printf("\n  %-36s %10s\n", "order of events (as each client got them)", "count");
    long long orderAll = 0;
    for (const auto *findings : {&shared.order, &shared.tableOrder})
        for (const auto &entry : *findings) {
            std::printf("  %-36s %10lld\n", ((findings == &shared.order ? "list: " : "table: ") + entry.first).c_str(), entry.second);
            orderAll += entry.second;
        }
    std::printf("  %-36s %10lld\n", "all impossible orders", orderAll);
    std::printf("\nsessions closed but by their own client: %d %s\n", int(shared.lost), Text(shared.lostHow).c_str());
    std::printf("first hand after the last acknowledgement, ms: p50 %.1f, p99 %.1f, max %.1f (n=%zu); over 1 s: %zu\n",
                shared.firstDeal.Percentile(50), shared.firstDeal.Percentile(99), shared.firstDeal.Max(), shared.firstDeal.Size(),
                shared.firstDeal.CountAbove(1000));
    long long undealt = shared.undealt;
    for (const auto &record : shared.starts)
        if (record.second.acked && !record.second.measured && Since(record.second.lastAck) > 2)
            ++undealt;
    std::printf("starts acknowledged that dealt no hand (given up, or waiting for ever): %lld\n", undealt);
    std::printf("churners met: %s\n", Text(shared.events).c_str());
    std::fflush(stdout);
}

bool Parse(int argc, char **argv, Options &options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--tls") {
            options.tls = true;
            continue;
        }
        if (arg == "--websocket-tls") {
            options.wsTls = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const std::string value = argv[++i];
        try {
            if (arg == "--port")
                options.port = static_cast<unsigned short>(std::stoi(value));
            else if (arg == "--websocket-port")
                options.wsPort = static_cast<unsigned short>(std::stoi(value));
            else if (arg == "--trust")
                options.trust = value;
            else if (arg == "--clients")
                options.clients = std::stoi(value);
            else if (arg == "--churners")
                options.churners = std::stoi(value);
            else if (arg == "--seconds")
                options.seconds = std::stod(value);
            else if (arg == "--check-every")
                options.checkEvery = std::stod(value);
            else if (arg == "--quiet")
                options.quietSeconds = std::stod(value);
            else if (arg == "--seed")
                options.seed = unsigned(std::stoul(value));
            else
                return false;
        } catch (const std::exception &) {
            return false;
        }
    }
    return options.port != 0 && options.churners >= 2 && options.clients >= options.churners && options.seconds > 0
           && options.checkEvery > 0 && ((!options.tls && !options.wsTls) || !options.trust.empty());
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!Parse(argc, argv, options)) {
        std::cerr << "Usage: tavolex_churnprobe --port N [--tls] [--websocket-port N [--websocket-tls]] [--trust server.crt]\n"
                     "  [--clients 100] [--churners 20] [--seconds 600] [--check-every 30] [--quiet 2] [--seed 1]\n"
                     "  (--trust names the certificate the TLS transports accept; needed with --tls or --websocket-tls)\n";
        return 2;
    }
    std::string why;
    if (!benchnet::RaiseFileLimit(rlim_t(options.clients) * 2 + 256, why)) {
        std::cerr << why << std::endl;
        return 1;
    }
    Shared shared;
    int result = 0;
    {
        Transports transports(options);
        Driver driver(options, shared, transports);
        const Clock::time_point start = Clock::now();
        if (!driver.Start()) {
            std::cerr << "the clients could not log in" << std::endl;
            return 1;
        }
        std::printf("%d clients logged in in %.1f s; churning for %.0f s, a quiet moment every %.0f s\n", options.clients, Since(start),
                    options.seconds, options.checkEvery);
        std::fflush(stdout);
        const Clock::time_point churnStart = Clock::now();
        Clock::time_point nextCheck = churnStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.checkEvery));
        Totals totals;
        int checks = 0;
        while (Since(churnStart) < options.seconds) {
            benchnet::Sleep(0.1);
            driver.Relogins();
            if (Clock::now() >= nextCheck && Since(churnStart) + options.quietSeconds + 3 < options.seconds) {
                const CheckResult check = driver.Check(true);
                PrintCheck(++checks, Since(churnStart), check);
                totals.Add(check);
                nextCheck = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.checkEvery));
            }
        }
        // The end: the churners stop for good, and the lists are compared once more.
        const CheckResult final = driver.Check(false);
        std::printf("final ");
        PrintCheck(++checks, Since(churnStart), final);
        totals.Add(final);
        PrintSummary(options, totals, final, shared, Since(churnStart));
        driver.CloseAll();
        result = 0;
    }
    return result;
}

// A full internet lobby: 2,000 sessions logged in over loopback (plain TCP, TLS or websockets)
// to an in-process server (no authentication), 500 of them seated at 100 open tables and 1,500
// in the lobby, the most the lobby's own limits allow (1,536 in the lobby, 2,000 in all).
// After the logins, and once everything they sent every session has arrived (see DrainMarker),
// the sessions idle, then chat in the lobby at a steady rate. Reported: the
// latency of the lobby loop (how long a handler posted to the lobby's I/O context waits before
// it runs, sampled every 2 ms from another thread) per phase as percentiles, the time the
// logins took, and the process's resident memory (VmRSS now and its peak VmHWM; the clients
// live in the same process, so their sockets and buffers are included).
//
// A request's round trip as a client sees it: one of the lobby sessions, on a client thread
// of its own, asks the lobby for its own player information every 20 ms from its login on
// and times each answer; reported per phase like the loop latency.
//
// The peers log in as unauthenticated players, not as guests: the server takes one guest per
// address and 50 in all, and guests may not chat in the lobby. The login lock per address is
// turned off ("ServerBruteForceProtection" 0) and so is the bound of sessions per address
// ("ServerMaxSessionsPerAddress" 0), as an operator does for a load test, so all
// peers can share 127.0.0.1. The peers are driven by two Asio I/O contexts of one thread each.
//
// Arguments: idle seconds, chat seconds, lobby chat lines per second, TLS (1) or plain TCP (0),
// websockets (1, plain, one envelope per message) instead of TCP, the number of flooders (see
// FloodKind) and how the flooders and the others meet in the lobby's share (Share). Over TLS
// the peers verify the server against a test CA made for the run.
//
// Each repetition ends with everything it made gone and reports the memory then: the heap's
// bytes in use come back to where they started, but glibc keeps the freed pages in its malloc
// arenas (heap_free_end_MiB) until malloc_trim(0) hands them back (rss_trimmed_MiB), which
// the benchmark does, so that a repetition starts where the first one did.

#include <malloc.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "benchclient.h"
#include "benchplay.h"
#include "core/configfile.h"
#include "core/loghelper.h"
#include "latencysamples.h"
#include "net/avatarmanager.h"
#include "net/protocol/tavolex.pb.h"
#include "net/server/headlessservergui.h"
#include "net/server/serverlobbythread.h"
#include "net/server/servermanager.h"
#include "support/coreapplication.h"
#include "support/tempconfighome.h"
#include "support/testca.h"

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr int Sessions = static_cast<int>(ServerLobbyThread::MaxSessions);
constexpr int Tables = 100;
constexpr int PlayersPerTable = 5; // of 10 seats: a table that is not full never starts by itself
constexpr int SeatedSessions = Tables * PlayersPerTable;
constexpr int LoginWave = 100;
constexpr auto ProbePeriod = std::chrono::milliseconds(2);
constexpr auto RoundTripPeriod = std::chrono::milliseconds(20);
// A lobby chat line sent once the last session has logged in. The server keeps each
// session's packets in the order they were sent, so when every peer has this line, every
// session has been sent all that the logins queued for it (the announcements of 2,000
// players to 2,000 sessions, the lists each new session gets); until then the lobby is not
// idle yet. How long that took after the last login is reported (drain_s), and the round
// trips meanwhile count as the login's.
const std::string DrainMarker = "everyone here? then the login is over";

// The flooding case: while the lobby chats, `flooders` lobby sessions each pipeline the
// costliest request a lobby player can send, player information on 10 unknown ids at a time
// (tavolex_loadprobe measured every kind: one such flooder held lobby chat up for seconds),
// with at most FloodDepth unanswered; two more lobby sessions play a two-player table, and
// each action is timed from its sending to the other player's receipt of it.
const std::string FloodKind = "info-unknown";
constexpr int FloodDepth = 64;
// The server shares its lobby thread by need among clients, a client being all sessions of
// one address. The sharing cases give every other session a loopback address of its own
// (127.0.2.1 and on) and the flooders:
//  - OneAddress: 127.0.0.1, all of them, so that 100 flooders are one client;
//  - ManyAddresses: one address each (127.0.1.1 and on), each pipelining no deeper than an
//    honest client might (ModestDepth);
//  - ThirdOfCore: 127.0.0.1, while the lobby thread shares its core with two threads that
//    spin, as on a host that gives it a third of a core;
//  - EmptyMessages (websocket only): 127.0.0.1, sending websocket messages of no bytes under
//    the length-prefix subprotocol instead of requests;
//  - SessionEnders (websocket only): 127.0.0.1, each session asking for 11 players'
//    information at once, which ends it, the flooder then logging in again.
// Websocket sessions of these cases speak websocket over benchnet's own stream client, which
// can connect from an address of its choosing.
enum Share { NoShare, OneAddress, ManyAddresses, ThirdOfCore, EmptyMessages, SessionEnders };
constexpr int ModestDepth = 4;
constexpr int BusyThreads = 2;
constexpr int TableAdmin = Sessions - 3; // Sessions - 1 times round trips, Sessions - 2 sends the marker
constexpr int TableGuest = Sessions - 4;
constexpr int FirstFlooder = Sessions - 5; // and down

enum Phase { Login, Idle, Chat, PhaseCount };
constexpr auto StepTimeout = std::chrono::seconds(60);

// What the peers have seen, counted across both client threads.
struct Totals
{
    std::atomic<int> loggedIn{0};
    std::atomic<int> seated{0};
    std::atomic<long long> chatReceived{0};
    std::atomic<int> markerReceived{0};
    std::atomic<long long> floodAnswered{0};
    std::atomic<int> floodersStopped{0};
    std::atomic<bool> floodEnding{false}; // the flooders that end their sessions start no more
    std::atomic<bool> stopping{false};
    std::mutex errorMutex;
    std::string error; // the first failure of any peer

    void Fail(const std::string &what)
    {
        if (stopping)
            return;
        std::lock_guard<std::mutex> lock(errorMutex);
        if (error.empty())
            error = what;
    }
    bool Failed()
    {
        std::lock_guard<std::mutex> lock(errorMutex);
        return !error.empty();
    }
};

// The round trips of one client's requests, per phase of the run (any thread).
class RoundTrips
{
public:
    void SetPhase(Phase phase) { m_phase = phase; }
    Phase CurrentPhase() const { return m_phase; }
    void Add(Phase phase, double milliseconds)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_samples[phase].Add(milliseconds);
    }
    LatencySamples Samples(Phase phase)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_samples[phase];
    }

private:
    std::atomic<Phase> m_phase{Login};
    std::mutex m_mutex;
    LatencySamples m_samples[PhaseCount];
};

// One client's side of the protocol: it logs in, opens or joins a table when told, chats,
// times its round trips and counts what it receives. The transport is its subclass's.
// Everything but the constructor and GameId runs on its I/O context's thread; the driver
// reaches it through Post.
class Peer : public benchnet::Client
{
public:
    Peer(asio::io_context &io, Totals &totals, std::string name)
        : Client(io), m_totals(totals), m_name(std::move(name)), m_roundTripTimer(io)
    {
    }

    void Post(std::function<void(Peer &)> action)
    {
        asio::post(m_io, [self = std::static_pointer_cast<Peer>(shared_from_this()), action = std::move(action)] {
            action(*self);
        });
    }

    void CreateGame(const std::string &gameName) { Send(benchnet::NewGameRequest(gameName)); }
    void JoinGame(unsigned gameId) { Send(benchnet::JoinGameRequest(gameId)); }
    void Chat(const std::string &text) { Send(benchnet::ChatRequest(text)); }

    // From the login on, asks for its own player information every RoundTripPeriod and notes
    // each answer's round trip under the phase in which the request left.
    void MeasureRoundTrips(RoundTrips &roundTrips) { m_roundTrips = &roundTrips; }

    void StopRoundTrips()
    {
        m_roundTrips = nullptr;
        m_roundTripTimer.cancel();
    }

    // Takes a seat of the table in play (before it opens or joins the table).
    void Seat(benchnet::TableInPlay &table, bool admin) { m_seat = std::make_unique<benchnet::TableSeat>(table, admin); }

    // Pipelines FloodKind, at most `depth` unanswered, until StopFlood.
    void StartFlood(int depth)
    {
        m_flood = std::make_unique<benchnet::FloodPipeline>(m_io, FloodKind, depth, m_name);
        m_flood->Start(shared_from_this(), m_playerId);
    }
    // Sends websocket messages of no bytes, as many as the socket takes, until StopFlood.
    void StartEmptyFlood()
    {
        m_emptyFlooding = true;
        PumpEmpty();
    }
    // Asks for 11 players' information at once, which ends the session; `next` then starts
    // the next session of this flooder, until the totals' floodEnding. Each ended session
    // counts as one answered request.
    void StartSessionEnder(std::function<void()> next)
    {
        m_nextSession = std::move(next);
        m_ender = true;
        if (m_playerId != 0)
            AskTooMuch();
    }
    // Stops the flood and adds what it had answered to the totals.
    void StopFlood()
    {
        if (m_emptyFlooding) {
            m_emptyFlooding = false;
            m_floodTimer.cancel();
            m_totals.floodAnswered += m_emptySent - (long long)(QueuedBytes() / EmptyFrameBytes);
            ++m_totals.floodersStopped;
        }
        if (!m_flood)
            return;
        m_flood->Stop();
        m_totals.floodAnswered += m_flood->answered;
        ++m_totals.floodersStopped;
    }

    // The table this peer sits at, 0 before its join was acknowledged (any thread).
    unsigned GameId() const { return m_gameId; }

    void Fail(const std::string &what) override
    {
        if (m_ended)
            return;
        if (!m_nextSession)
            return m_totals.Fail(m_name + ": " + what);
        // The end this flooder asked for (an error message, then the connection's end).
        const std::function<void()> next = std::move(m_nextSession);
        m_nextSession = nullptr;
        m_ended = true;
        Close();
        ++m_totals.floodAnswered;
        if (m_totals.floodEnding)
            ++m_totals.floodersStopped;
        else
            next();
    }

protected:
    Totals &m_totals;
    const std::string m_name;

private:
    static constexpr size_t EmptyFrameBytes = 6; // the header and the mask

    void PumpEmpty()
    {
        if (!m_emptyFlooding)
            return;
        while (!Broken() && QueuedBytes() < benchnet::FloodPipeline::MaxQueued && SendEmptyMessage())
            ++m_emptySent;
        m_floodTimer.expires_after(benchnet::FloodPipeline::PumpPeriod);
        m_floodTimer.async_wait([self = std::static_pointer_cast<Peer>(shared_from_this())](const boost::system::error_code &ec) {
            if (!ec)
                self->PumpEmpty();
        });
    }

    void AskTooMuch()
    {
        std::vector<unsigned> ids;
        for (unsigned i = 0; i < 11; ++i)
            ids.push_back(benchnet::FloodPipeline::UnknownIdBase + i);
        Send(benchnet::PlayerInfoRequest(ids));
    }

    void RequestOwnInfo()
    {
        if (!m_roundTrips)
            return;
        m_asked.push_back({Clock::now(), m_roundTrips->CurrentPhase()});
        Send(benchnet::PlayerInfoRequest({m_playerId}));
        m_roundTripTimer.expires_at(m_asked.back().first + RoundTripPeriod);
        m_roundTripTimer.async_wait([self = std::static_pointer_cast<Peer>(shared_from_this())](const boost::system::error_code &ec) {
            if (!ec)
                self->RequestOwnInfo();
        });
    }

    void Handle(const TavolexMessage &message) override
    {
        switch (message.messagetype()) {
        case TavolexMessage::Type_AnnounceMessage:
            Send(benchnet::LoginRequest(m_name));
            break;
        case TavolexMessage::Type_InitAckMessage:
            m_playerId = message.initackmessage().yourplayerid();
            ++m_totals.loggedIn;
            RequestOwnInfo();
            if (m_nextSession)
                AskTooMuch();
            break;
        case TavolexMessage::Type_PlayerInfoReplyMessage:
            if (m_roundTrips && !m_asked.empty() && message.playerinforeplymessage().playerid() == m_playerId) {
                const double waited = std::chrono::duration<double, std::milli>(Clock::now() - m_asked.front().first).count();
                m_roundTrips->Add(m_asked.front().second, waited);
                m_asked.pop_front();
            }
            break;
        case TavolexMessage::Type_JoinGameAckMessage:
            m_gameId = message.joingameackmessage().gameid();
            ++m_totals.seated;
            break;
        case TavolexMessage::Type_ChatMessage:
            if (message.chatmessage().chattype() != ChatMessage::chatTypeLobby || m_ender)
                break;
            if (message.chatmessage().chattext() == DrainMarker)
                ++m_totals.markerReceived;
            else
                ++m_totals.chatReceived;
            break;
        case TavolexMessage::Type_ErrorMessage:
            Fail("server error " + std::to_string(message.errormessage().errorreason()));
            break;
        case TavolexMessage::Type_JoinGameFailedMessage:
            Fail("join refused " + std::to_string(message.joingamefailedmessage().joingamefailurereason()));
            break;
        case TavolexMessage::Type_ChatRejectMessage:
            Fail("chat line refused");
            break;
        default:
            break; // lists, notifications, statistics: a client would show them
        }
        if (m_seat)
            m_seat->Handle(*this, m_playerId, message);
        if (m_flood)
            m_flood->Handle(*this, m_playerId, message);
    }

    std::atomic<unsigned> m_gameId{0};
    unsigned m_playerId = 0;
    RoundTrips *m_roundTrips = nullptr;
    asio::steady_timer m_roundTripTimer;
    std::deque<std::pair<Clock::time_point, Phase>> m_asked;
    std::unique_ptr<benchnet::TableSeat> m_seat;
    std::unique_ptr<benchnet::FloodPipeline> m_flood;
    asio::steady_timer m_floodTimer{m_io};
    bool m_emptyFlooding = false;
    long long m_emptySent = 0;
    std::function<void()> m_nextSession; // set while this flooder ends its sessions
    bool m_ended = false;
    bool m_ender = false; // its sessions end: the chat it is sent is not counted
};

// The client side: two I/O contexts with one thread each for the crowd, and one more for the
// client that times its round trips, so that its answers are read as soon as they arrive.
class PeerThreads : public benchnet::IoThreads
{
public:
    PeerThreads() : IoThreads(3) {}
    asio::io_context &For(size_t index) { return Context(index % 2); }
    asio::io_context &RoundTripClient() { return Context(2); }
};

// Samples the lobby loop's latency from its own thread: every period it posts a handler that
// notes how long it waited in the lobby's I/O context, into the samples of the current phase.
class LobbyLoopProbe
{
public:
    explicit LobbyLoopProbe(asio::io_context &lobby) : m_lobby(lobby), m_thread([this] { Run(); }) {}
    ~LobbyLoopProbe()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
        // Handlers still queued refer to this object: let the lobby run them before it goes.
        WaitForQueued();
    }

    void SetPhase(Phase phase) { m_phase = phase; }

    LatencySamples Samples(Phase phase)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_samples[phase];
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            const Clock::time_point posted = Clock::now();
            const Phase phase = m_phase;
            ++m_queued;
            lock.unlock();
            asio::post(m_lobby, [this, posted, phase] {
                const double waited = std::chrono::duration<double, std::milli>(Clock::now() - posted).count();
                std::lock_guard<std::mutex> sampleLock(m_mutex);
                m_samples[phase].Add(waited);
                --m_queued;
                m_wake.notify_all();
            });
            lock.lock();
            m_wake.wait_until(lock, posted + ProbePeriod, [this] { return m_stop; });
        }
    }

    void WaitForQueued()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait_for(lock, std::chrono::seconds(10), [this] { return m_queued == 0; });
    }

    asio::io_context &m_lobby;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    int m_queued = 0;
    std::atomic<Phase> m_phase{Login};
    LatencySamples m_samples[PhaseCount];
    std::thread m_thread;
};

// The lobby thread on one core with BusyThreads threads that spin there, so that the
// scheduler gives it about a third of that core; undone on destruction. The lobby thread is
// pinned by a handler run on it, the last core the process may use being the one taken.
class CoreSharing
{
public:
    explicit CoreSharing(asio::io_context &lobby) : m_lobby(lobby)
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) {
            why = "cannot read the process's cores";
            return;
        }
        int core = -1;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &allowed))
                core = cpu;
        }
        CPU_ZERO(&m_core);
        CPU_SET(core, &m_core);
        if (!OnLobby([only = m_core](cpu_set_t &lobbyMask) {
                return pthread_getaffinity_np(pthread_self(), sizeof(lobbyMask), &lobbyMask) == 0
                       && pthread_setaffinity_np(pthread_self(), sizeof(only), &only) == 0;
            }, m_lobbyMask)) {
            why = "cannot pin the lobby thread to core " + std::to_string(core);
            return;
        }
        m_pinned = true;
        for (int i = 0; i < BusyThreads; ++i) {
            m_busy.emplace_back([this] {
                pthread_setaffinity_np(pthread_self(), sizeof(m_core), &m_core);
                while (!m_stop.load(std::memory_order_relaxed)) {
                }
            });
        }
    }
    ~CoreSharing()
    {
        m_stop = true;
        for (std::thread &thread : m_busy)
            thread.join();
        if (m_pinned)
            OnLobby([](cpu_set_t &lobbyMask) { return pthread_setaffinity_np(pthread_self(), sizeof(lobbyMask), &lobbyMask) == 0; },
                    m_lobbyMask);
    }

    std::string why; // empty when the lobby thread was pinned

private:
    // Runs `action` on the lobby thread with `mask` and waits (bounded) for its result.
    bool OnLobby(std::function<bool(cpu_set_t &)> action, cpu_set_t &mask)
    {
        auto result = std::make_shared<std::promise<std::pair<bool, cpu_set_t>>>();
        std::future<std::pair<bool, cpu_set_t>> done = result->get_future();
        asio::post(m_lobby, [action = std::move(action), mask, result]() mutable {
            const bool ok = action(mask);
            result->set_value({ok, mask});
        });
        if (done.wait_for(StepTimeout) != std::future_status::ready)
            return false;
        const std::pair<bool, cpu_set_t> outcome = done.get();
        mask = outcome.second;
        return outcome.first;
    }

    asio::io_context &m_lobby;
    cpu_set_t m_core;
    cpu_set_t m_lobbyMask;
    bool m_pinned = false;
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_busy;
};

// The process's memory once a repetition has ended and everything it made is gone: resident,
// the heap's bytes in use and those it holds free (every malloc arena, mallinfo2), and
// resident again after malloc_trim(0) has handed the free pages back.
struct Memory
{
    double rss = 0;
    double heapUsed = 0;
    double heapFree = 0;
    double rssTrimmed = 0;
};

Memory MeasureMemory()
{
    constexpr double MiB = 1024.0 * 1024.0;
    Memory memory;
    memory.rss = benchnet::ProcessMemoryMiB("VmRSS");
    const struct mallinfo2 heap = mallinfo2();
    memory.heapUsed = double(heap.uordblks + heap.hblkhd) / MiB;
    memory.heapFree = double(heap.fordblks) / MiB;
    malloc_trim(0);
    memory.rssTrimmed = benchnet::ProcessMemoryMiB("VmRSS");
    return memory;
}

// Waits (bounded) until the condition holds or a peer failed; false with the reason otherwise.
bool WaitFor(Totals &totals, const std::function<bool()> &done, const std::string &what, std::string &why)
{
    const Clock::time_point deadline = Clock::now() + StepTimeout;
    while (!done()) {
        if (totals.Failed()) {
            std::lock_guard<std::mutex> lock(totals.errorMutex);
            why = what + ": " + totals.error;
            return false;
        }
        if (Clock::now() > deadline) {
            why = what + ": no progress within " + std::to_string(StepTimeout.count()) + " s";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A test server on loopback in a temporary configuration home, as an operator would run it
// for a load test: internet mode without authentication, no login lock, quiet console; over
// TLS with the test CA's certificate for localhost.
class BenchServer
{
public:
    BenchServer(bool tls, bool websocket) : m_websocket(websocket)
    {
        coreApplication();
        loghelper_init(std::string(), 0);
        m_config = std::make_unique<ConfigFile>("tavolex", false);
        m_config->writeConfigInt("ServerBruteForceProtection", 0);
        m_config->writeConfigInt("ServerMaxSessionsPerAddress", 0);
        if (tls) {
            const std::filesystem::path folder = std::filesystem::path(m_config->getConfigFileName()).parent_path() / "tls";
            std::filesystem::create_directories(folder);
            std::filesystem::copy_file(TestCa::Instance().serverCertFile, folder / "server.crt");
            std::filesystem::copy_file(TestCa::Instance().serverKeyFile, folder / "server.key");
        }
        const std::filesystem::path avatarHome = std::filesystem::path(m_home.base()) / "avatars";
        std::filesystem::create_directories(avatarHome / "data" / "gfx" / "avatars");
        std::filesystem::create_directories(avatarHome / "cache");
        m_avatars = std::make_unique<AvatarManager>(false, std::string(), std::string(), std::string());
        m_avatars->Init((avatarHome / "data").string() + "/", (avatarHome / "cache").string() + "/");
        m_manager = ServerManagerFactory::CreateServerManager(*m_config, m_gui, SERVER_MODE_INTERNET_NOAUTH, *m_avatars);
        m_manager->Init(0, 0, false, tls, false, websocket ? ServerManager::TransportWebSocket : ServerManager::TransportTcp,
                        std::string(), std::string(), std::string());
        m_manager->RunAll();
    }
    ~BenchServer()
    {
        m_manager->SignalTerminationAll();
        m_manager->JoinAll(true);
    }

    unsigned short Port() const { return m_websocket ? m_manager->GetWebSocketPort() : m_manager->GetTcpPort(); }
    asio::io_context &LobbyIo() { return m_manager->GetLobbyThread()->GetIOService(); }

private:
    const bool m_websocket;
    TempConfigHome m_home;
    std::unique_ptr<ConfigFile> m_config;
    std::unique_ptr<AvatarManager> m_avatars;
    HeadlessServerGui m_gui;
    std::shared_ptr<ServerManager> m_manager;
};

// Connects the peers [from, to) in waves and waits until each wave is logged in.
bool LogIn(std::vector<std::shared_ptr<Peer>> &peers, int from, int to, const tcp::endpoint &server, Totals &totals,
           std::string &why)
{
    for (int wave = from; wave < to; wave += LoginWave) {
        const int end = std::min(to, wave + LoginWave);
        for (int i = wave; i < end; ++i)
            peers[size_t(i)]->Post([server](Peer &peer) { peer.Connect(server); });
        if (!WaitFor(totals, [&totals, end] { return totals.loggedIn >= end; },
                     "login of sessions " + std::to_string(wave) + " to " + std::to_string(end - 1), why))
            return false;
    }
    return true;
}

// Opens the two-player table of the flooding case, seats its players and starts its game.
bool StartTableInPlay(std::vector<std::shared_ptr<Peer>> &peers, benchnet::TableInPlay &table, Totals &totals, std::string &why)
{
    peers[size_t(TableAdmin)]->Post([&table](Peer &peer) {
        peer.Seat(table, true);
        peer.Send(benchnet::NewGameRequest("bench table in play", 2, 11, 5));
    });
    if (!WaitFor(totals, [&peers] { return peers[size_t(TableAdmin)]->GameId() != 0; }, "opening the table in play", why))
        return false;
    const unsigned gameId = peers[size_t(TableAdmin)]->GameId();
    peers[size_t(TableGuest)]->Post([&table, gameId](Peer &peer) {
        peer.Seat(table, false);
        peer.JoinGame(gameId);
    });
    if (!WaitFor(totals, [&peers] { return peers[size_t(TableGuest)]->GameId() != 0; }, "joining the table in play", why))
        return false;
    peers[size_t(TableAdmin)]->Post([gameId](Peer &peer) { peer.Send(benchnet::StartRequest(gameId)); });
    return WaitFor(totals, [&table] { return table.handsStarted > 0; }, "starting the table in play", why);
}

// An action of the table in play still unanswered at the end counts with what it has waited
// so far, so that a table the flood holds up entirely does not report no waiting at all.
bool NoteActionInFlight(PeerThreads &threads, benchnet::TableInPlay &table, RoundTrips &actions, std::string &why)
{
    auto noted = std::make_shared<std::promise<void>>();
    std::future<void> done = noted->get_future();
    asio::post(threads.RoundTripClient(), [&table, &actions, noted] {
        if (table.actor != 0)
            actions.Add(actions.CurrentPhase(), std::chrono::duration<double, std::milli>(Clock::now() - table.sent).count());
        noted->set_value();
    });
    if (done.wait_for(StepTimeout) == std::future_status::ready)
        return true;
    why = "the seats' client thread did not answer";
    return false;
}

void BM_ServerSessions(benchmark::State &state)
{
    const auto idleTime = std::chrono::seconds(state.range(0));
    const auto chatTime = std::chrono::seconds(state.range(1));
    const long long linesPerSecond = state.range(2);
    const bool tls = state.range(3) != 0;
    const bool websocket = state.range(4) != 0;
    const int flooders = static_cast<int>(state.range(5));
    const auto share = static_cast<Share>(state.range(6));
    const int floodDepth = share == ManyAddresses ? ModestDepth : FloodDepth;

    std::string why;
    if (!benchnet::RaiseFileLimit(2 * Sessions + 256, why)) {
        state.SkipWithError(why.c_str());
        return;
    }

    for (auto _ : state) {
        const double rssBefore = benchnet::ProcessMemoryMiB("VmRSS");
        auto server = std::make_unique<BenchServer>(tls, websocket);
        if (server->Port() == 0) {
            state.SkipWithError("the server could not listen on loopback");
            return;
        }
        const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), server->Port());
        Totals totals;
        RoundTrips roundTrips;
        asio::ssl::context clientTls(asio::ssl::context::tls_client);
        if (tls)
            clientTls.load_verify_file(TestCa::Instance().caCertFile);
        auto threads = std::make_unique<PeerThreads>();
        std::map<asio::io_context *, std::unique_ptr<benchnet::WebClient>> webClients;
        std::vector<std::shared_ptr<Peer>> peers;
        // A peer of the sharing cases, from the address given.
        auto sharePeer = [&](asio::io_context &io, const std::string &name, const std::string &from, bool lengthPrefix) {
            auto peer = std::make_shared<benchnet::StreamTransport<Peer>>(tls ? &clientTls : nullptr, io, totals, name);
            peer->ConnectFrom(from);
            if (websocket)
                peer->SpeakWebSocket(lengthPrefix);
            return std::static_pointer_cast<Peer>(peer);
        };
        // The next session of a flooder that ends its sessions, on its client thread.
        std::atomic<int> endedSessions{0};
        std::function<void(asio::io_context &)> nextEnder = [&](asio::io_context &io) {
            auto peer = sharePeer(io, "ender" + std::to_string(++endedSessions), "127.0.0.1", false);
            peer->StartSessionEnder([&nextEnder, &io] { nextEnder(io); });
            peer->Connect(endpoint);
        };
        for (int i = 0; i < Sessions; ++i) {
            char name[32];
            std::snprintf(name, sizeof(name), "%s%04d", i < SeatedSessions ? "seated" : "lobby", i);
            const bool timesRoundTrips = i == Sessions - 1;
            // The seats of the table in play read as promptly as the round-trip client.
            const bool seat = flooders > 0 && (i == TableAdmin || i == TableGuest);
            asio::io_context &io = timesRoundTrips || seat ? threads->RoundTripClient() : threads->For(size_t(i));
            if (share != NoShare) {
                const int flooder = FirstFlooder - i; // 0 for the first, negative for a non-flooder
                const bool floods = flooder >= 0 && flooder < flooders;
                char from[32];
                if (floods && share == ManyAddresses)
                    std::snprintf(from, sizeof(from), "127.0.1.%d", flooder + 1);
                else if (floods)
                    std::snprintf(from, sizeof(from), "127.0.0.1");
                else
                    std::snprintf(from, sizeof(from), "127.0.%d.%d", 2 + i / 250, 1 + i % 250);
                peers.push_back(sharePeer(io, name, from, floods && share == EmptyMessages));
            } else if (websocket) {
                std::unique_ptr<benchnet::WebClient> &client = webClients[&io];
                if (!client)
                    client = benchnet::MakeWebClient(io);
                peers.push_back(std::make_shared<benchnet::WebTransport<Peer>>(*client, totals, name));
            } else {
                peers.push_back(std::make_shared<benchnet::StreamTransport<Peer>>(tls ? &clientTls : nullptr, io, totals, name));
            }
            if (timesRoundTrips)
                peers.back()->Post([&roundTrips](Peer &peer) { peer.MeasureRoundTrips(roundTrips); });
        }
        auto probe = std::make_unique<LobbyLoopProbe>(server->LobbyIo());

        std::unique_ptr<CoreSharing> sharing;
        auto failed = [&](const std::string &reason) {
            totals.stopping = true;
            totals.floodEnding = true;
            sharing.reset();
            probe.reset();
            server.reset(); // the lobby goes first, so that it does not see 2,000 peers leave
            threads->Stop();
            state.SkipWithError(reason.c_str());
        };

        // Logins: the table owners first, each opens a table; then the players who join them;
        // then the sessions that stay in the lobby.
        const Clock::time_point loginStart = Clock::now();
        if (!LogIn(peers, 0, Tables, endpoint, totals, why))
            return failed(why);
        for (int t = 0; t < Tables; ++t)
            peers[size_t(t)]->Post([t](Peer &peer) { peer.CreateGame("bench table " + std::to_string(t)); });
        if (!WaitFor(totals, [&totals] { return totals.seated >= Tables; }, "opening the tables", why))
            return failed(why);
        if (!LogIn(peers, Tables, SeatedSessions, endpoint, totals, why))
            return failed(why);
        for (int i = Tables; i < SeatedSessions; ++i) {
            const unsigned gameId = peers[size_t(i % Tables)]->GameId();
            peers[size_t(i)]->Post([gameId](Peer &peer) { peer.JoinGame(gameId); });
        }
        if (!WaitFor(totals, [&totals] { return totals.seated >= SeatedSessions; }, "joining the tables", why))
            return failed(why);
        if (!LogIn(peers, SeatedSessions, Sessions, endpoint, totals, why))
            return failed(why);
        const Clock::time_point loginEnd = Clock::now();
        const double loginSeconds = std::chrono::duration<double>(loginEnd - loginStart).count();
        // From a lobby session that the chat below does not reach as a sender.
        peers[size_t(Sessions - 2)]->Post([](Peer &peer) { peer.Chat(DrainMarker); });
        if (!WaitFor(totals, [&totals] { return totals.markerReceived >= Sessions; }, "delivering what the logins sent", why))
            return failed(why);
        const double drainSeconds = std::chrono::duration<double>(Clock::now() - loginEnd).count();

        RoundTrips actions;
        benchnet::TableInPlay table;
        table.timed = [&actions](Clock::time_point sent) {
            actions.Add(actions.CurrentPhase(), std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        };
        if (flooders > 0) {
            if (!StartTableInPlay(peers, table, totals, why))
                return failed(why);
            // Opening, joining and starting that table are told to every lobby session; the
            // idle phase starts once that is delivered too, as after the logins.
            peers[size_t(Sessions - 2)]->Post([](Peer &peer) { peer.Chat(DrainMarker); });
            if (!WaitFor(totals, [&totals] { return totals.markerReceived >= 2 * Sessions; }, "delivering what the table in play sent", why))
                return failed(why);
        }
        if (share == ThirdOfCore) {
            sharing = std::make_unique<CoreSharing>(server->LobbyIo());
            if (!sharing->why.empty())
                return failed(sharing->why);
        }

        probe->SetPhase(Idle);
        roundTrips.SetPhase(Idle);
        actions.SetPhase(Idle);
        std::this_thread::sleep_for(idleTime);
        if (totals.Failed())
            return failed("idle phase: " + totals.error);

        // Lobby chat: one line every 1/rate seconds, from the lobby sessions in turn; every line
        // reaches every session, the sender's own and those at the tables included.
        probe->SetPhase(Chat);
        roundTrips.SetPhase(Chat);
        actions.SetPhase(Chat);
        for (int f = 0; f < flooders; ++f)
            peers[size_t(FirstFlooder - f)]->Post([floodDepth, share, &nextEnder](Peer &peer) {
                if (share == EmptyMessages)
                    peer.StartEmptyFlood();
                else if (share == SessionEnders)
                    peer.StartSessionEnder([&nextEnder, &io = peer.Io()] { nextEnder(io); });
                else
                    peer.StartFlood(floodDepth);
            });
        // The flooders and the seats do not chat.
        const int senders = Sessions - SeatedSessions - (flooders > 0 ? Sessions - FirstFlooder + flooders : 0);
        const auto linePeriod = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / double(linesPerSecond)));
        const Clock::time_point chatStart = Clock::now();
        long long lines = 0;
        for (Clock::time_point next = chatStart; next < chatStart + chatTime; next += linePeriod) {
            std::this_thread::sleep_until(next);
            const int sender = SeatedSessions + int(lines % senders);
            const std::string text = "line " + std::to_string(lines) + ": anyone up for a sit and go at 50/100?";
            peers[size_t(sender)]->Post([text](Peer &peer) { peer.Chat(text); });
            ++lines;
        }
        // The flood ends with the chat; the delivery of what it held up counts to the chat phase.
        totals.floodEnding = true;
        for (int f = 0; f < flooders && share != SessionEnders; ++f)
            peers[size_t(FirstFlooder - f)]->Post([](Peer &peer) { peer.StopFlood(); });
        if (!WaitFor(totals, [&totals, flooders] { return totals.floodersStopped >= flooders; }, "stopping the flood", why))
            return failed(why);
        const double floodSeconds = std::chrono::duration<double>(Clock::now() - chatStart).count();
        // The seats of the table in play need not be sent lobby chat.
        // Nor are the flooders that end their sessions counted.
        const long long expected = lines * (flooders > 0 ? Sessions - 2 - (share == SessionEnders ? flooders : 0) : Sessions);
        if (!WaitFor(totals, [&totals, expected] { return totals.chatReceived >= expected; },
                     "chat delivery", why))
            return failed(why + " (" + std::to_string(totals.chatReceived) + " of " + std::to_string(expected)
                          + " lines delivered)");
        const double rss = benchnet::ProcessMemoryMiB("VmRSS");
        const double hwm = benchnet::ProcessMemoryMiB("VmHWM");

        if (flooders > 0 && !NoteActionInFlight(*threads, table, actions, why))
            return failed(why);
        sharing.reset();
        totals.stopping = true;
        peers.back()->Post([](Peer &peer) { peer.StopRoundTrips(); });
        const LatencySamples login = probe->Samples(Login);
        const LatencySamples idle = probe->Samples(Idle);
        const LatencySamples chat = probe->Samples(Chat);
        const LatencySamples loginRoundTrips = roundTrips.Samples(Login);
        const LatencySamples idleRoundTrips = roundTrips.Samples(Idle);
        const LatencySamples chatRoundTrips = roundTrips.Samples(Chat);
        const LatencySamples idleActions = actions.Samples(Idle);
        const LatencySamples chatActions = actions.Samples(Chat);
        probe.reset();
        server.reset();
        threads->Stop();
        // The peers that queued handlers still hold go with their I/O contexts.
        peers.clear();
        webClients.clear();
        threads.reset();
        const Memory end = MeasureMemory();

        state.counters["sessions"] = Sessions;
        state.counters["login_s"] = loginSeconds;
        state.counters["login_p99_ms"] = login.Percentile(99);
        state.counters["login_max_ms"] = login.Max();
        state.counters["drain_s"] = drainSeconds;
        loginRoundTrips.Report(state, "rtt_login_");
        idle.Report(state, "idle_");
        chat.Report(state, "chat_");
        idleRoundTrips.Report(state, "rtt_idle_");
        chatRoundTrips.Report(state, "rtt_chat_");
        if (flooders > 0) {
            state.counters["flooders"] = flooders;
            state.counters["flood_requests_per_s"] = double(totals.floodAnswered) / floodSeconds;
            idleActions.Report(state, "action_idle_");
            chatActions.Report(state, "action_chat_");
        }
        state.counters["chat_lines"] = static_cast<double>(lines);
        state.counters["chat_deliveries"] = static_cast<double>(totals.chatReceived);
        state.counters["rss_before_MiB"] = rssBefore;
        state.counters["rss_MiB"] = rss;
        state.counters["hwm_MiB"] = hwm;
        state.counters["rss_end_MiB"] = end.rss;
        state.counters["heap_used_end_MiB"] = end.heapUsed;
        state.counters["heap_free_end_MiB"] = end.heapFree;
        state.counters["rss_trimmed_MiB"] = end.rssTrimmed;
    }
}

} // namespace

BENCHMARK(BM_ServerSessions)
    ->ArgNames({"idle_s", "chat_s", "lines_per_s", "tls", "websocket", "flooders", "share"})
    ->Args({20, 30, 10, 0, 0, 0, 0})
    ->Args({20, 30, 10, 1, 0, 0, 0})
    ->Args({20, 30, 10, 0, 1, 0, 0})
    ->Args({5, 15, 10, 0, 0, 1, 0})
    ->Args({5, 15, 10, 1, 0, 1, 0})
    ->Args({5, 15, 10, 0, 1, 1, 0})
    ->Args({5, 15, 10, 0, 0, 10, 0})
    ->Args({5, 15, 10, 1, 0, 10, 0})
    ->Args({5, 15, 10, 0, 1, 10, 0})
    ->Args({5, 15, 10, 0, 0, 100, 1})
    ->Args({5, 15, 10, 1, 0, 100, 1})
    ->Args({5, 15, 10, 0, 1, 100, 1})
    ->Args({5, 15, 10, 0, 0, 100, 2})
    ->Args({5, 15, 10, 1, 0, 100, 2})
    ->Args({5, 15, 10, 0, 1, 100, 2})
    ->Args({5, 15, 10, 0, 0, 10, 3})
    ->Args({5, 15, 10, 1, 0, 10, 3})
    ->Args({5, 15, 10, 0, 1, 10, 3})
    ->Args({5, 15, 10, 0, 1, 10, 4})
    ->Args({5, 15, 10, 0, 1, 10, 5})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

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
// turned off ("ServerBruteForceProtection" 0), as an operator does for a load test, so all
// peers can share 127.0.0.1. The peers are driven by two Asio I/O contexts of one thread each.
//
// Arguments: idle seconds, chat seconds, lobby chat lines per second, TLS (1) or plain TCP (0),
// websockets (1, plain, one envelope per message) instead of TCP. Over TLS the peers verify the
// server against a test CA made for the run.
//
// Each repetition ends with everything it made gone and reports the memory then: the heap's
// bytes in use come back to where they started, but glibc keeps the freed pages in its malloc
// arenas (heap_free_end_MiB) until malloc_trim(0) hands them back (rss_trimmed_MiB), which
// the benchmark does, so that a repetition starts where the first one did.

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/ssl/rfc2818_verification.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_no_tls_client.hpp>

#include "core/configfile.h"
#include "core/loghelper.h"
#include "latencysamples.h"
#include "net/avatarmanager.h"
#include "net/netpacket.h"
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

enum Phase { Login, Idle, Chat, PhaseCount };
constexpr auto StepTimeout = std::chrono::seconds(60);

// What the peers have seen, counted across both client threads.
struct Totals
{
    std::atomic<int> loggedIn{0};
    std::atomic<int> seated{0};
    std::atomic<long long> chatReceived{0};
    std::atomic<int> markerReceived{0};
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

std::string Frame(const TavolexMessage &message)
{
    const std::string body = message.SerializeAsString();
    std::string framed(4, '\0');
    framed[0] = static_cast<char>((body.size() >> 24) & 0xff);
    framed[1] = static_cast<char>((body.size() >> 16) & 0xff);
    framed[2] = static_cast<char>((body.size() >> 8) & 0xff);
    framed[3] = static_cast<char>(body.size() & 0xff);
    return framed + body;
}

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
class Peer : public std::enable_shared_from_this<Peer>
{
public:
    Peer(asio::io_context &io, Totals &totals, std::string name)
        : m_io(io), m_totals(totals), m_name(std::move(name)), m_roundTripTimer(io)
    {
    }
    virtual ~Peer() = default;

    void Post(std::function<void(Peer &)> action)
    {
        asio::post(m_io, [self = shared_from_this(), action = std::move(action)] { action(*self); });
    }

    virtual void Connect(const tcp::endpoint &server) = 0;

    void CreateGame(const std::string &gameName)
    {
        TavolexMessage message;
        message.set_messagetype(TavolexMessage::Type_JoinNewGameMessage);
        NetGameInfo *info = message.mutable_joinnewgamemessage()->mutable_gameinfo();
        info->set_gamename(gameName);
        info->set_netgametype(NetGameInfo::normalGame);
        info->set_maxnumberofplayers(10);
        info->set_raiseintervalmode(NetGameInfo::raiseOnHandNum);
        info->set_raisesmallblindeveryhands(8);
        info->set_endraisemode(NetGameInfo::doubleBlinds);
        info->set_gamespeed(4);
        info->set_delaybetweenhands(6);
        info->set_timeoutplayeraction(20);
        info->set_firstsmallblind(10);
        info->set_startcash(3000);
        Send(message);
    }

    void JoinGame(unsigned gameId)
    {
        TavolexMessage message;
        message.set_messagetype(TavolexMessage::Type_JoinExistingGameMessage);
        message.mutable_joinexistinggamemessage()->set_gameid(gameId);
        message.mutable_joinexistinggamemessage()->set_spectateonly(false);
        Send(message);
    }

    void Chat(const std::string &text)
    {
        TavolexMessage message;
        message.set_messagetype(TavolexMessage::Type_ChatRequestMessage);
        message.mutable_chatrequestmessage()->set_chattext(text);
        Send(message);
    }

    // From the login on, asks for its own player information every RoundTripPeriod and notes
    // each answer's round trip under the phase in which the request left.
    void MeasureRoundTrips(RoundTrips &roundTrips) { m_roundTrips = &roundTrips; }

    void StopRoundTrips()
    {
        m_roundTrips = nullptr;
        m_roundTripTimer.cancel();
    }

    // The table this peer sits at, 0 before its join was acknowledged (any thread).
    unsigned GameId() const { return m_gameId; }

protected:
    virtual void Send(const TavolexMessage &message) = 0;

    void Fail(const std::string &what) { m_totals.Fail(m_name + ": " + what); }

    // One envelope as it arrived; false (and the run failed) when it does not parse.
    bool Receive(const char *data, size_t size)
    {
        TavolexMessage message;
        if (!message.ParseFromArray(data, static_cast<int>(size))) {
            Fail("unreadable packet");
            return false;
        }
        Handle(message);
        return true;
    }

    asio::io_context &m_io;
    Totals &m_totals;
    const std::string m_name;

private:
    void RequestOwnInfo()
    {
        if (!m_roundTrips)
            return;
        TavolexMessage message;
        message.set_messagetype(TavolexMessage::Type_PlayerInfoRequestMessage);
        message.mutable_playerinforequestmessage()->add_playerids(m_playerId);
        m_asked.push_back({Clock::now(), m_roundTrips->CurrentPhase()});
        Send(message);
        m_roundTripTimer.expires_at(m_asked.back().first + RoundTripPeriod);
        m_roundTripTimer.async_wait([self = shared_from_this()](const boost::system::error_code &ec) {
            if (!ec)
                self->RequestOwnInfo();
        });
    }

    void Handle(const TavolexMessage &message)
    {
        switch (message.messagetype()) {
        case TavolexMessage::Type_AnnounceMessage: {
            TavolexMessage init;
            init.set_messagetype(TavolexMessage::Type_InitMessage);
            InitMessage *body = init.mutable_initmessage();
            body->mutable_requestedversion()->set_majorversion(ServerLobbyThread::ProtocolMajorVersion);
            body->mutable_requestedversion()->set_minorversion(ServerLobbyThread::ProtocolMinorVersion);
            body->set_buildid(0x01020103);
            body->set_login(InitMessage::unauthenticatedLogin);
            body->set_nickname(m_name);
            Send(init);
            break;
        }
        case TavolexMessage::Type_InitAckMessage:
            m_playerId = message.initackmessage().yourplayerid();
            ++m_totals.loggedIn;
            RequestOwnInfo();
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
            if (message.chatmessage().chattype() != ChatMessage::chatTypeLobby)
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
    }

    std::atomic<unsigned> m_gameId{0};
    unsigned m_playerId = 0;
    RoundTrips *m_roundTrips = nullptr;
    asio::steady_timer m_roundTripTimer;
    std::deque<std::pair<Clock::time_point, Phase>> m_asked;
};

// A client over a plain or TLS stream, with the 4-byte length framing.
class StreamPeer : public Peer
{
public:
    StreamPeer(asio::io_context &io, asio::ssl::context *tls, Totals &totals, std::string name)
        : Peer(io, totals, std::move(name)), m_tls(tls != nullptr), m_stream(io, tls ? *tls : PlainContext())
    {
        if (m_tls) {
            m_stream.set_verify_mode(asio::ssl::verify_peer);
            m_stream.set_verify_callback(asio::ssl::rfc2818_verification("localhost"));
        }
    }

    void Connect(const tcp::endpoint &server) override
    {
        m_stream.lowest_layer().async_connect(server, [self = Self()](const boost::system::error_code &ec) {
            if (ec)
                return self->Fail("connect: " + ec.message());
            boost::system::error_code ignored;
            self->m_stream.lowest_layer().set_option(tcp::no_delay(true), ignored);
            if (!self->m_tls)
                return self->Read();
            self->m_stream.async_handshake(asio::ssl::stream_base::client, [self](const boost::system::error_code &error) {
                if (error)
                    return self->Fail("TLS handshake: " + error.message());
                self->Read();
            });
        });
    }

protected:
    void Send(const TavolexMessage &message) override
    {
        m_out.push_back(Frame(message));
        if (m_out.size() == 1)
            WriteNext();
    }

private:
    static asio::ssl::context &PlainContext()
    {
        // Never used for a handshake: it only lets plain peers share the stream type.
        static asio::ssl::context context(asio::ssl::context::tls_client);
        return context;
    }

    std::shared_ptr<StreamPeer> Self() { return std::static_pointer_cast<StreamPeer>(shared_from_this()); }

    template <class Function>
    void WithStream(Function function)
    {
        if (m_tls)
            function(m_stream);
        else
            function(m_stream.next_layer());
    }

    void WriteNext()
    {
        WithStream([this](auto &stream) {
            asio::async_write(stream, asio::buffer(m_out.front()), [self = Self()](const boost::system::error_code &ec, size_t) {
                if (ec)
                    return self->Fail("write: " + ec.message());
                self->m_out.pop_front();
                if (!self->m_out.empty())
                    self->WriteNext();
            });
        });
    }

    void Read()
    {
        WithStream([this](auto &stream) {
            stream.async_read_some(asio::buffer(m_chunk), [self = Self()](const boost::system::error_code &ec, size_t bytes) {
                if (ec)
                    return self->Fail("connection lost: " + ec.message());
                self->m_in.append(self->m_chunk, bytes);
                if (self->Parse())
                    self->Read();
            });
        });
    }

    bool Parse()
    {
        size_t pos = 0;
        while (m_in.size() - pos >= 4) {
            const auto *header = reinterpret_cast<const unsigned char *>(m_in.data() + pos);
            const size_t size = (size_t(header[0]) << 24) | (size_t(header[1]) << 16) | (size_t(header[2]) << 8) | header[3];
            if (size == 0 || size > NetPacket::MaxSize) {
                Fail("bad frame length " + std::to_string(size));
                return false;
            }
            if (m_in.size() - pos < 4 + size)
                break;
            if (!Receive(m_in.data() + pos + 4, size))
                return false;
            pos += 4 + size;
        }
        m_in.erase(0, pos);
        return true;
    }

    const bool m_tls;
    asio::ssl::stream<tcp::socket> m_stream;
    char m_chunk[4096];
    std::string m_in;
    std::deque<std::string> m_out;
};

// The websocket clients of one I/O context: one websocketpp client endpoint drives all their
// connections, as a browser's would drive its own.
using WebClient = websocketpp::client<websocketpp::config::asio_client>;

std::unique_ptr<WebClient> MakeWebClient(asio::io_context &io)
{
    auto client = std::make_unique<WebClient>();
    client->clear_access_channels(websocketpp::log::alevel::all);
    client->clear_error_channels(websocketpp::log::elevel::all);
    client->init_asio(&io);
    client->set_socket_init_handler([](websocketpp::connection_hdl, tcp::socket &socket) {
        boost::system::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
    });
    return client;
}

// A client over a websocket, one envelope per binary message (no subprotocol).
class WebPeer : public Peer
{
public:
    WebPeer(WebClient &client, Totals &totals, std::string name)
        : Peer(client.get_io_service(), totals, std::move(name)), m_client(client)
    {
    }

    void Connect(const tcp::endpoint &server) override
    {
        websocketpp::lib::error_code ec;
        m_connection = m_client.get_connection("ws://127.0.0.1:" + std::to_string(server.port()) + "/", ec);
        if (ec)
            return Fail("websocket connection: " + ec.message());
        // The connection outlives no run, but it must not keep its peer alive either.
        std::weak_ptr<Peer> weak = shared_from_this();
        m_connection->set_message_handler([weak](websocketpp::connection_hdl, WebClient::message_ptr message) {
            if (auto self = std::static_pointer_cast<WebPeer>(weak.lock())) {
                const std::string &payload = message->get_payload();
                self->Receive(payload.data(), payload.size());
            }
        });
        auto lost = [weak](const char *what) {
            return [weak, what](websocketpp::connection_hdl) {
                if (auto self = std::static_pointer_cast<WebPeer>(weak.lock()))
                    self->Fail(what);
            };
        };
        m_connection->set_fail_handler(lost("websocket handshake failed"));
        m_connection->set_close_handler(lost("connection lost"));
        m_client.connect(m_connection);
    }

protected:
    void Send(const TavolexMessage &message) override
    {
        const websocketpp::lib::error_code ec = m_connection->send(message.SerializeAsString(), websocketpp::frame::opcode::binary);
        if (ec)
            Fail("websocket send: " + ec.message());
    }

private:
    WebClient &m_client;
    WebClient::connection_ptr m_connection;
};

// The client side: two I/O contexts with one thread each for the crowd, and one more for the
// client that times its round trips, so that its answers are read as soon as they arrive.
class PeerThreads
{
public:
    PeerThreads()
    {
        for (auto &io : m_io) {
            m_guards.emplace_back(asio::make_work_guard(io));
            m_threads.emplace_back([&io] { io.run(); });
        }
    }
    ~PeerThreads() { Stop(); }

    asio::io_context &For(size_t index) { return m_io[index % 2]; }
    asio::io_context &RoundTripClient() { return m_io[2]; }

    void Stop()
    {
        for (auto &guard : m_guards)
            guard.reset();
        for (auto &io : m_io)
            io.stop();
        for (auto &thread : m_threads) {
            if (thread.joinable())
                thread.join();
        }
    }

private:
    asio::io_context m_io[3];
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> m_guards;
    std::vector<std::thread> m_threads;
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

// Raises the soft limit of open files to the hard limit; false when that cannot give `needed`.
bool RaiseFileLimit(rlim_t needed, std::string &why)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        why = "cannot read the open-file limit";
        return false;
    }
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < needed) {
        why = "the open-file limit is " + std::to_string(limit.rlim_cur) + " (hard limit "
              + std::to_string(limit.rlim_max) + "), " + std::to_string(needed)
              + " are needed for the sockets of both ends: raise it with ulimit -n";
        return false;
    }
    return true;
}

// A "VmRSS"/"VmHWM" line of /proc/self/status in MiB; 0 when it cannot be read.
double ProcessMemoryMiB(const std::string &key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, key.size() + 1, key + ":") == 0) {
            std::istringstream fields(line.substr(key.size() + 1));
            double kib = 0;
            fields >> kib;
            return kib / 1024.0;
        }
    }
    return 0;
}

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
    memory.rss = ProcessMemoryMiB("VmRSS");
    const struct mallinfo2 heap = mallinfo2();
    memory.heapUsed = double(heap.uordblks + heap.hblkhd) / MiB;
    memory.heapFree = double(heap.fordblks) / MiB;
    malloc_trim(0);
    memory.rssTrimmed = ProcessMemoryMiB("VmRSS");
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

void BM_ServerSessions(benchmark::State &state)
{
    const auto idleTime = std::chrono::seconds(state.range(0));
    const auto chatTime = std::chrono::seconds(state.range(1));
    const long long linesPerSecond = state.range(2);
    const bool tls = state.range(3) != 0;
    const bool websocket = state.range(4) != 0;

    std::string why;
    if (!RaiseFileLimit(2 * Sessions + 256, why)) {
        state.SkipWithError(why.c_str());
        return;
    }

    for (auto _ : state) {
        const double rssBefore = ProcessMemoryMiB("VmRSS");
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
        std::map<asio::io_context *, std::unique_ptr<WebClient>> webClients;
        std::vector<std::shared_ptr<Peer>> peers;
        for (int i = 0; i < Sessions; ++i) {
            char name[32];
            std::snprintf(name, sizeof(name), "%s%04d", i < SeatedSessions ? "seated" : "lobby", i);
            const bool timesRoundTrips = i == Sessions - 1;
            asio::io_context &io = timesRoundTrips ? threads->RoundTripClient() : threads->For(size_t(i));
            if (websocket) {
                std::unique_ptr<WebClient> &client = webClients[&io];
                if (!client)
                    client = MakeWebClient(io);
                peers.push_back(std::make_shared<WebPeer>(*client, totals, name));
            } else {
                peers.push_back(std::make_shared<StreamPeer>(io, tls ? &clientTls : nullptr, totals, name));
            }
            if (timesRoundTrips)
                peers.back()->Post([&roundTrips](Peer &peer) { peer.MeasureRoundTrips(roundTrips); });
        }
        auto probe = std::make_unique<LobbyLoopProbe>(server->LobbyIo());

        auto failed = [&](const std::string &reason) {
            totals.stopping = true;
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

        probe->SetPhase(Idle);
        roundTrips.SetPhase(Idle);
        std::this_thread::sleep_for(idleTime);
        if (totals.Failed())
            return failed("idle phase: " + totals.error);

        // Lobby chat: one line every 1/rate seconds, from the lobby sessions in turn; every line
        // reaches every session, the sender's own and those at the tables included.
        probe->SetPhase(Chat);
        roundTrips.SetPhase(Chat);
        const auto linePeriod = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / double(linesPerSecond)));
        const Clock::time_point chatStart = Clock::now();
        long long lines = 0;
        for (Clock::time_point next = chatStart; next < chatStart + chatTime; next += linePeriod) {
            std::this_thread::sleep_until(next);
            const int sender = SeatedSessions + int(lines % (Sessions - SeatedSessions));
            const std::string text = "line " + std::to_string(lines) + ": anyone up for a sit and go at 50/100?";
            peers[size_t(sender)]->Post([text](Peer &peer) { peer.Chat(text); });
            ++lines;
        }
        const long long expected = lines * Sessions;
        if (!WaitFor(totals, [&totals, expected] { return totals.chatReceived >= expected; },
                     "chat delivery", why))
            return failed(why + " (" + std::to_string(totals.chatReceived) + " of " + std::to_string(expected)
                          + " lines delivered)");
        const double rss = ProcessMemoryMiB("VmRSS");
        const double hwm = ProcessMemoryMiB("VmHWM");

        totals.stopping = true;
        peers.back()->Post([](Peer &peer) { peer.StopRoundTrips(); });
        const LatencySamples login = probe->Samples(Login);
        const LatencySamples idle = probe->Samples(Idle);
        const LatencySamples chat = probe->Samples(Chat);
        const LatencySamples loginRoundTrips = roundTrips.Samples(Login);
        const LatencySamples idleRoundTrips = roundTrips.Samples(Idle);
        const LatencySamples chatRoundTrips = roundTrips.Samples(Chat);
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
    ->ArgNames({"idle_s", "chat_s", "lines_per_s", "tls", "websocket"})
    ->Args({20, 30, 10, 0, 0})
    ->Args({20, 30, 10, 1, 0})
    ->Args({20, 30, 10, 0, 1})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

// A load probe of a running tavolex-server, from outside: it speaks the real protocol over
// loopback and measures what honest players see while other logged-in players flood the
// server with one kind of request each.
//
// Flood mode (the default): idle sessions logged in (1,000), five chatters whose lobby lines
// are timed to their own echo (one line every 1.1 s each: the lobby refuses a player's 11th
// line within 10 s), one player who asks for his own player information every 20 ms and
// times each answer, and one two-player table in play (both players act as soon as it is
// their turn; an action is timed from its sending to the other player's receipt of the
// PlayersActionDoneMessage for it). Then, per run (request kind x number of flooders): the
// flooders log in (those the server refuses are counted), the honest round trips are taken
// for a baseline, the flooders send their requests (at most `depth` unanswered each, reading
// everything they are sent; a flooder whose session the server ends logs in again at once),
// then close, and the probe watches the recovery: how long after the close the last honest
// answer came that missed the bar: more than twice the baseline's p99 (of its own kind) and
// 50 ms (a table action's p99 of a few tenths of a millisecond is no bar of its own).
//
// Non-reading mode (--mode noread): 10 TCP and 10 websocket peers log in, stop reading and
// keep asking as fast as their own send queues let them (one request kind per run; --depth does
// not apply), and the server's resident memory is followed.
//
// Closers mode (--mode closers): clients that send their requests and their close in one
// write (see loadprobeclosers.h).
//
// The server's memory is read from /proc/<pid>/status (--server-pid), its log lines from the
// file its output goes to (--server-log). Run the server in a home of its own with
// "ServerBruteForceProtection" 0, so that all the logins from loopback are taken, and with
// "ServerUseWebSocket" 1 for the websocket runs (see the README).

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <boost/asio/steady_timer.hpp>

#include "loadprobeclients.h"
#include "loadprobeclosers.h"

namespace {

using namespace loadprobe;

struct Options
{
    std::string mode = "flood";
    unsigned short port = 0;
    unsigned short wsPort = 0;
    int serverPid = 0;
    std::string serverLog;
    int idle = 1000;
    std::string transport = "tcp"; // of the flooders and non-readers: tcp or ws
    bool tls = false;   // the server's stream port speaks TLS (every stream client then does)
    bool wsTls = false; // its websocket port speaks websocket over TLS
    std::string trust;  // the server's certificate (or its CA)
    std::vector<std::string> kinds{"info-unknown"};
    std::vector<int> flooders{1};
    int flooderAddresses = 0; // 0: all from 127.0.0.1; else spread over 127.0.1.1 and on
    int depth = 64;
    double baselineSeconds = 5;
    double floodSeconds = 10;
    double recoverySeconds = 10;
    double noreadSeconds = 20;
    std::vector<int> closerCounts{1, 10, 100, 1000};
};

// A flooder: its pipeline, topped up as answers come and every PumpPeriod. Its slot (below)
// hears of its login and of the end of its session.
class FloodClient : public ProbeClient
{
public:
    FloodClient(asio::io_context &io, Shared &shared, std::string name, const std::string &kind, int depth,
                benchnet::FloodTargets targets)
        : ProbeClient(io, shared, name, false, kind == "avatar"), pipeline(io, kind, depth, name, std::move(targets)), m_kind(kind)
    {
    }
    benchnet::FloodPipeline pipeline;
    std::function<void()> onLogin;
    std::function<void(bool loggedIn)> onLost;

    void Start()
    {
        if (m_kind != "login-loop")
            return pipeline.Start(shared_from_this(), m_playerId);
        // A login-loop flooder's session ends by its own close, right after its login.
        Close();
        if (onLost)
            onLost(true);
    }
    void Stop()
    {
        pipeline.Stop();
        Close();
    }

    void Fail(const std::string &what) override
    {
        const bool first = !m_lost;
        ProbeClient::Fail(what);
        if (first && onLost)
            onLost(LoggedIn());
    }

protected:
    void OnMessage(const TavolexMessage &message) override
    {
        pipeline.Handle(*this, m_playerId, message);
        if (message.messagetype() == TavolexMessage::Type_InitAckMessage && onLogin)
            onLogin();
    }

private:
    const std::string m_kind;
};

// One flooder's place in a run: the client in it and, while the flood is on, the fresh login
// that takes its place whenever the server ends its session (10 ms after a refused login).
// Its counters add up over all the clients it held.
class FlooderSlot : public std::enable_shared_from_this<FlooderSlot>
{
public:
    using Factory = std::function<std::shared_ptr<FloodClient>(unsigned generation)>;
    FlooderSlot(Factory make, tcp::endpoint server) : m_make(std::move(make)), m_server(server) {}

    std::atomic<int> ended{0};   // sessions of its clients that ended during the flood
    std::atomic<int> refused{0}; // logins refused during the flood
    std::atomic<int> logins{0};  // fresh logins taken during the flood

    std::shared_ptr<FloodClient> First()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_current = Hooked(m_make(0));
        return m_current;
    }

    // The flood starts, if the first client got in.
    void StartFlood()
    {
        std::shared_ptr<FloodClient> client = Current();
        if (!client->LoggedIn() || client->Broken())
            return;
        m_running = true;
        benchnet::PostTo(client, [](FloodClient &c) { c.Start(); });
    }
    void StopFlood()
    {
        m_stopped = true;
        m_running = false;
        benchnet::PostTo(Current(), [](FloodClient &c) { c.Stop(); });
    }

    long long Sent()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sent + m_current->pipeline.sent;
    }
    long long Answered()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_answered + m_current->pipeline.answered;
    }

private:
    std::shared_ptr<FloodClient> Current()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_current;
    }

    std::shared_ptr<FloodClient> Hooked(std::shared_ptr<FloodClient> client)
    {
        std::weak_ptr<FlooderSlot> weak = shared_from_this();
        FloodClient *raw = client.get();
        client->onLost = [weak, raw](bool loggedIn) {
            if (auto self = weak.lock())
                self->Lost(*raw, loggedIn);
        };
        client->onLogin = [weak, raw] {
            auto self = weak.lock();
            if (!self || self->m_stopped) {
                raw->Close(); // a fresh login that crossed the end of the flood
            } else if (self->m_running) {
                ++self->logins;
                raw->Start();
            }
        };
        return client;
    }

    // On the lost client's I/O thread.
    void Lost(FloodClient &client, bool loggedIn)
    {
        if (!m_running)
            return;
        ++(loggedIn ? ended : refused);
        std::shared_ptr<FloodClient> next = Hooked(m_make(++m_generation));
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_current.get() != &client)
                return;
            m_sent += client.pipeline.sent;
            m_answered += client.pipeline.answered;
            m_current = next;
        }
        if (loggedIn) {
            next->Connect(m_server);
            return;
        }
        auto timer = std::make_shared<asio::steady_timer>(next->Io(), std::chrono::milliseconds(10));
        timer->async_wait([timer, next, server = m_server](const boost::system::error_code &) { next->Connect(server); });
    }

    const Factory m_make;
    const tcp::endpoint m_server;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopped{false};
    std::mutex m_mutex;
    std::shared_ptr<FloodClient> m_current;
    long long m_sent = 0;
    long long m_answered = 0;
    unsigned m_generation = 0;
};

// I/O threads: two for the idle crowd, one for the honest players, two for the flooders.
class Threads
{
public:
    ~Threads() { m_threads.Stop(); }
    asio::io_context &Crowd(size_t i) { return m_threads.Context(i % 2); }
    asio::io_context &Honest() { return m_threads.Context(2); }
    asio::io_context &Flood(size_t i) { return m_threads.Context(3 + i % 2); }

private:
    benchnet::IoThreads m_threads{5};
};

// The TLS context of the transports that speak TLS (--tls, --websocket-tls), set once before
// any client is made.
struct TlsUse
{
    std::shared_ptr<asio::ssl::context> context;
    bool stream = false;
    bool web = false;
};
TlsUse tlsUse;

// A flooder or non-reader: over TCP or websocket (over TLS where the server's port speaks it),
// from `address` ("" for 127.0.0.1).
template <class T, class... Args>
std::shared_ptr<T> MakeClient(asio::io_context &io, bool web, const std::string &address, Args &&...args)
{
    asio::ssl::context *tls = (web ? tlsUse.web : tlsUse.stream) ? tlsUse.context.get() : nullptr;
    auto client = std::make_shared<benchnet::StreamTransport<T>>(tls, io, std::forward<Args>(args)...);
    if (web)
        client->SpeakWebSocket();
    if (!address.empty())
        client->ConnectFrom(address);
    return client;
}

// A plain TCP client from a loopback address of its own (the n-th from 127.0.2.1 on), so that
// the server counts it as a client apart from the others and from the flooders.
template <class T, class... Args>
std::shared_ptr<T> MakeHonestClient(size_t n, asio::io_context &io, Args &&...args)
{
    return MakeClient<T>(io, false, "127.0." + std::to_string(2 + n / 250) + "." + std::to_string(1 + n % 250),
                         std::forward<Args>(args)...);
}

std::string FlooderAddress(const Options &options, int i)
{
    return options.flooderAddresses > 0 ? "127.0.1." + std::to_string(1 + i % options.flooderAddresses) : std::string();
}

// The size of the server's log file, and the lines written to it from `from` to `to`.
long long FileSize(const std::string &path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    return file ? static_cast<long long>(file.tellg()) : 0;
}

long long LinesBetween(const std::string &path, long long from, long long to)
{
    std::ifstream file(path, std::ios::binary);
    if (!file || to <= from)
        return 0;
    file.seekg(from);
    long long lines = 0;
    char chunk[65536];
    for (long long left = to - from; left > 0 && file;) {
        file.read(chunk, std::min<long long>(left, sizeof(chunk)));
        const std::streamsize got = file.gcount();
        if (got <= 0)
            break;
        lines += std::count(chunk, chunk + got, '\n');
        left -= got;
    }
    return lines;
}

std::string Figures(const LatencySamples &samples)
{
    char text[96];
    std::snprintf(text, sizeof(text), "%.2f/%.2f/%.2f (n=%zu)", samples.Percentile(50), samples.Percentile(99), samples.Max(),
                  samples.Size());
    return text;
}

std::string RecoveryText(double seconds)
{
    if (seconds < 0)
        return "not recovered";
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f s", seconds);
    return text;
}

void MakeAvatar(Shared &shared)
{
    std::mt19937 random(static_cast<unsigned>(Clock::now().time_since_epoch().count()));
    shared.avatar = std::string("\x89PNG\r\n\x1a\n", 8);
    while (shared.avatar.size() < 30720)
        shared.avatar.push_back(static_cast<char>(random() & 0xff));
    unsigned char md5[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    EVP_Digest(shared.avatar.data(), shared.avatar.size(), md5, &size, EVP_md5(), nullptr);
    shared.avatarHash.assign(reinterpret_cast<const char *>(md5), size);
}

// The bar for a timed line: within twice the baseline's p99 and 50 ms, in ms.
double Bar(const LatencySamples &base) { return 2 * base.Percentile(99) + 50; }

// The flooders' transport as the tables name it: tcp, tls, ws or wss.
std::string TransportName(const Options &options)
{
    if (options.transport == "ws")
        return options.wsTls ? "wss" : "ws";
    return options.tls ? "tls" : "tcp";
}

// The flood's p99 within the bar.
bool WithinBar(const LatencySamples &base, const LatencySamples &flood)
{
    return flood.Size() == 0 || base.Size() == 0 || flood.Percentile(99) <= Bar(base);
}

int RunFlood(const Options &options, Threads &threads, Shared &shared, MemoryWatch &memory)
{
    const tcp::endpoint tcpServer(asio::ip::make_address("127.0.0.1"), options.port);
    const tcp::endpoint floodServer(asio::ip::make_address("127.0.0.1"), options.transport == "ws" ? options.wsPort : options.port);
    const bool web = options.transport == "ws";
    const int maxFlooders = *std::max_element(options.flooders.begin(), options.flooders.end());

    std::vector<std::shared_ptr<IdleClient>> idle;
    for (int i = 0; i < options.idle; ++i)
        idle.push_back(MakeHonestClient<IdleClient>(size_t(i), threads.Crowd(size_t(i)), shared, "idle" + std::to_string(i), true, false));
    std::vector<std::shared_ptr<TimedClient>> timed;
    for (int i = 0; i <= 5; ++i)
        timed.push_back(MakeHonestClient<TimedClient>(size_t(options.idle + i), threads.Honest(), shared,
                                                      i < 5 ? "chatter" + std::to_string(i) : "pinger", i == 5));
    benchnet::TableInPlay table;
    table.timed = [&shared](Clock::time_point sent) { shared.action.Add(sent, shared.phase); };
    std::vector<std::shared_ptr<TableClient>> seats;
    for (int i = 0; i < 2; ++i)
        seats.push_back(MakeHonestClient<TableClient>(size_t(options.idle + 6 + i), threads.Honest(), shared, "seat" + std::to_string(i),
                                                      table, i == 0));

    const Clock::time_point loginStart = Clock::now();
    if (!LogIn(idle, tcpServer) || !LogIn(timed, tcpServer) || !LogIn(seats, tcpServer))
        return 1;
    std::cout << "setup: " << shared.loggedIn << " honest sessions logged in in "
              << std::chrono::duration<double>(Clock::now() - loginStart).count() << " s" << std::endl;
    // Games the flooders aim at (at most 100, shared beyond), held by idle sessions; the
    // players they aim at are 50 idle sessions in the lobby.
    const int holders = std::min({maxFlooders, options.idle, 100});
    for (int i = 0; i < holders; ++i)
        benchnet::PostTo(idle[size_t(i)], [i](IdleClient &client) { client.Send(benchnet::NewGameRequest("flood target " + std::to_string(i))); });
    std::vector<unsigned> targetPlayers;
    for (int i = holders; i < std::min(options.idle, holders + 50); ++i)
        targetPlayers.push_back(idle[size_t(i)]->PlayerId());
    benchnet::PostTo(seats[0], [](TableClient &client) { client.Send(benchnet::NewGameRequest("probe table", 2, 11, 5)); });
    if (!WaitUntil([&] { return seats[0]->seat.seated.load(); }, 10)) {
        std::cerr << "the table was not opened" << std::endl;
        return 1;
    }
    const unsigned tableId = table.gameId;
    benchnet::PostTo(seats[1], [tableId](TableClient &client) { client.Send(benchnet::JoinGameRequest(tableId)); });
    if (!WaitUntil([&] { return seats[1]->seat.seated.load(); }, 10)) {
        std::cerr << "the table was not joined" << std::endl;
        return 1;
    }
    benchnet::PostTo(seats[0], [tableId](TableClient &client) { client.Send(benchnet::StartRequest(tableId)); });
    if (!WaitUntil([&] { return seats[0]->seat.hands > 0; }, 20)) {
        std::cerr << "the table did not start" << std::endl;
        return 1;
    }
    for (size_t i = 0; i < timed.size(); ++i)
        benchnet::PostTo(timed[i], [i](TimedClient &client) { client.Start(std::chrono::milliseconds(i * 220)); });

    int runNumber = 0;
    for (const std::string &kind : options.kinds) {
        for (int count : options.flooders) {
            ++runNumber;
            // The flooders log in before the baseline, so that it sees them idle.
            std::vector<std::shared_ptr<FlooderSlot>> slots;
            std::vector<std::shared_ptr<FloodClient>> firsts;
            for (int i = 0; i < count; ++i) {
                benchnet::FloodTargets targets{holders ? unsigned(idle[size_t(i % holders)]->gameId) : 0u, targetPlayers, shared.avatarHash};
                const std::string name = "f" + std::to_string(runNumber) + "_" + std::to_string(i);
                asio::io_context &io = threads.Flood(size_t(i));
                const std::string address = FlooderAddress(options, i);
                auto make = [&io, web, address, &shared, name, kind, &options, targets](unsigned generation) {
                    return MakeClient<FloodClient>(io, web, address, shared, generation ? name + "r" + std::to_string(generation) : name,
                                                   kind, options.depth, targets);
                };
                slots.push_back(std::make_shared<FlooderSlot>(make, floodServer));
                firsts.push_back(slots.back()->First());
            }
            const size_t admitted = benchnet::LogInSome(firsts, floodServer);
            shared.chat.Clear();
            shared.ping.Clear();
            shared.action.Clear();
            const int lostBefore = shared.honestLost;
            memory.Reset();
            const double rssStart = memory.Now();

            shared.phase = Baseline;
            Sleep(options.baselineSeconds);
            shared.phase = Flood;
            const long long logFrom = FileSize(options.serverLog);
            const Clock::time_point floodStart = Clock::now();
            for (auto &slot : slots)
                slot->StartFlood();
            Sleep(options.floodSeconds);
            const double floodTime = std::chrono::duration<double>(Clock::now() - floodStart).count();
            const long long logTo = FileSize(options.serverLog);
            long long sent = 0, answered = 0;
            int ended = 0, refused = 0, relogins = 0;
            for (auto &slot : slots) {
                sent += slot->Sent();
                answered += slot->Answered();
                ended += slot->ended;
                refused += slot->refused;
                relogins += slot->logins;
            }
            const double peakFlood = memory.Peak();
            const Clock::time_point closed = Clock::now();
            shared.phase = Recovery;
            for (auto &slot : slots)
                slot->StopFlood();
            Sleep(options.recoverySeconds);
            const Clock::time_point watchEnd = Clock::now();
            shared.phase = Setup;

            // The baseline is what was answered before the flood began.
            const LatencySamples chatBase = shared.chat.Of(Baseline, floodStart);
            const LatencySamples pingBase = shared.ping.Of(Baseline, floodStart);
            const LatencySamples actionBase = shared.action.Of(Baseline, floodStart);
            const LatencySamples chatFlood = shared.chat.Of(Flood), pingFlood = shared.ping.Of(Flood), actionFlood = shared.action.Of(Flood);
            const double recovery[3] = {shared.chat.RecoverySeconds(closed, watchEnd, Bar(chatBase)),
                                        shared.ping.RecoverySeconds(closed, watchEnd, Bar(pingBase)),
                                        shared.action.RecoverySeconds(closed, watchEnd, Bar(actionBase))};
            const double logLines = double(LinesBetween(options.serverLog, logFrom, logTo));
            const int disconnected = shared.honestLost - lostBefore;
            std::cout << "\nrun " << runNumber << ": transport=" << TransportName(options) << " kind=" << kind << " flooders=" << count
                      << " depth=" << options.depth << " addresses=" << (options.flooderAddresses ? options.flooderAddresses : 1)
                      << " flood_s=" << options.floodSeconds << "\n";
            std::printf("  flooders logged in: %zu of %d (refused %zu)\n", admitted, count, size_t(count) - admitted);
            std::printf("  flooders: %.0f requests/s sent, %.0f/s answered (all flooders together)\n", sent / floodTime,
                        answered / floodTime);
            std::printf("  flooders' sessions ended during the flood: %.1f/s (%d), fresh logins %.1f/s, logins refused %.1f/s\n",
                        ended / floodTime, ended, relogins / floodTime, refused / floodTime);
            std::printf("  ms p50/p99/max   baseline                      flood                          recovery\n");
            std::printf("  lobby chat       %-29s %-30s %s\n", Figures(chatBase).c_str(), Figures(chatFlood).c_str(),
                        Figures(shared.chat.Of(Recovery)).c_str());
            std::printf("  own info (20ms)  %-29s %-30s %s\n", Figures(pingBase).c_str(), Figures(pingFlood).c_str(),
                        Figures(shared.ping.Of(Recovery)).c_str());
            std::printf("  table action     %-29s %-30s %s\n", Figures(actionBase).c_str(), Figures(actionFlood).c_str(),
                        Figures(shared.action.Of(Recovery)).c_str());
            std::printf("  recovery (last answer over 2x baseline p99 + 50 ms after the close): chat %s, own info %s, table %s\n",
                        RecoveryText(recovery[0]).c_str(), RecoveryText(recovery[1]).c_str(), RecoveryText(recovery[2]).c_str());
            std::printf("  honest sessions disconnected: %d; flooders disconnected: %d %s; honest chat lines refused: %d\n", disconnected,
                        int(shared.floodersLost), shared.TakeFlooderFailure().c_str(), int(shared.chatRejected));
            std::printf("  server RSS MiB: %.1f at the start, peak %.1f while flooding, %.1f overall, %.1f at the end (VmHWM %.1f)\n",
                        rssStart, peakFlood, memory.Peak(), memory.Now(), memory.Hwm());
            if (!options.serverLog.empty())
                std::printf("  server log lines during the flood: %.0f (%.1f per flooder per minute)\n", logLines,
                            admitted ? logLines / double(admitted) / (floodTime / 60) : logLines / (floodTime / 60));
            const bool notRecovered = std::any_of(std::begin(recovery), std::end(recovery), [](double s) { return s < 0; });
            const double worstRecovery = notRecovered ? -1 : *std::max_element(std::begin(recovery), std::end(recovery));
            // One line per run for the tables: transport kind flooders in refused | chat p99
            // base>flood | action p99 base>flood | own info p99 base>flood | disconnected |
            // peak RSS | log lines per flooder per minute | recovery | rates | bar.
            std::printf("ROW %s %s %d in=%zu refused=%zu | chat %.1f>%.1f | action %.1f>%.1f | info %.1f>%.1f | disc %d | rss %.1f | "
                        "log/fl/min %.1f | recovery %s | sent/s %.0f answered/s %.0f ended/s %.1f | bar %s\n",
                        TransportName(options).c_str(), kind.c_str(), count, admitted, size_t(count) - admitted, chatBase.Percentile(99),
                        chatFlood.Percentile(99), actionBase.Percentile(99), actionFlood.Percentile(99), pingBase.Percentile(99),
                        pingFlood.Percentile(99), disconnected, peakFlood,
                        admitted ? logLines / double(admitted) / (floodTime / 60) : logLines / (floodTime / 60),
                        RecoveryText(worstRecovery).c_str(), sent / floodTime, answered / floodTime, ended / floodTime,
                        WithinBar(chatBase, chatFlood) && WithinBar(actionBase, actionFlood) ? "ok" : "MISSED");
            std::fflush(stdout);
            shared.floodersLost = 0;
            shared.chatRejected = 0;
        }
    }
    for (auto &client : idle)
        benchnet::PostTo(client, [](IdleClient &c) { c.Close(); });
    for (auto &client : timed)
        benchnet::PostTo(client, [](TimedClient &c) { c.Close(); });
    for (auto &client : seats)
        benchnet::PostTo(client, [](TableClient &c) { c.Close(); });
    Sleep(0.5);
    return 0;
}

// 10 TCP and 10 websocket peers per kind that ask and never read.
int RunNoRead(const Options &options, Threads &threads, Shared &shared, MemoryWatch &memory)
{
    const tcp::endpoint tcpServer(asio::ip::make_address("127.0.0.1"), options.port);
    const tcp::endpoint wsServer(asio::ip::make_address("127.0.0.1"), options.wsPort);
    // A peer that never reads never sees an answer: a cap on unanswered requests would stop it
    // after the first few. Only its own send queue (the pipeline's MaxQueued) holds it back.
    constexpr int unbounded = std::numeric_limits<int>::max();
    int runNumber = 0;
    for (const std::string &kind : options.kinds) {
        ++runNumber;
        std::vector<std::shared_ptr<FloodClient>> tcpPeers, wsPeers;
        for (int i = 0; i < 10; ++i) {
            const std::string suffix = std::to_string(runNumber) + "_" + std::to_string(i);
            tcpPeers.push_back(MakeClient<FloodClient>(threads.Flood(size_t(i)), false, "", shared, "mute_tcp" + suffix, kind, unbounded,
                                                       benchnet::FloodTargets()));
            if (options.wsPort)
                wsPeers.push_back(MakeClient<FloodClient>(threads.Flood(size_t(i)), true, "", shared, "mute_ws" + suffix, kind, unbounded,
                                                          benchnet::FloodTargets()));
        }
        if (!LogIn(tcpPeers, tcpServer) || !LogIn(wsPeers, wsServer))
            return 1;
        memory.Reset();
        const double rssStart = memory.Now();
        shared.floodersLost = 0;
        for (auto *peers : {&tcpPeers, &wsPeers})
            for (auto &peer : *peers)
                benchnet::PostTo(peer, [](FloodClient &client) {
                    client.PauseReading();
                    client.Start();
                });
        std::vector<double> at;
        for (int s = 0; s < int(options.noreadSeconds); ++s) {
            Sleep(1);
            at.push_back(memory.Now());
        }
        const double peak = memory.Peak();
        const int lost = shared.floodersLost;
        long long sent = 0;
        for (auto *peers : {&tcpPeers, &wsPeers})
            for (auto &peer : *peers)
                sent += peer->pipeline.sent;
        for (auto *peers : {&tcpPeers, &wsPeers})
            for (auto &peer : *peers)
                benchnet::PostTo(peer, [](FloodClient &client) { client.Stop(); });
        Sleep(5);
        std::printf("\nnoread %d: kind=%s, %zu TCP and %zu websocket peers asking, never reading, for %.0f s\n", runNumber, kind.c_str(),
                    tcpPeers.size(), wsPeers.size(), options.noreadSeconds);
        std::printf("  requests written: %lld; peers disconnected by the server: %d %s\n", sent, lost,
                    shared.TakeFlooderFailure().c_str());
        std::printf("  server RSS MiB: %.1f at the start, peak %.1f (+%.1f), %.1f 5 s after they closed (VmHWM %.1f)\n  RSS each second:", rssStart,
                    peak, peak - rssStart, memory.Now(), memory.Hwm());
        for (double rss : at)
            std::printf(" %.0f", rss);
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}

std::vector<std::string> SplitList(const std::string &text)
{
    std::vector<std::string> items;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ','))
        if (!item.empty())
            items.push_back(item);
    return items;
}

bool Parse(int argc, char **argv, Options &options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--tls" || arg == "--websocket-tls") {
            (arg == "--tls" ? options.tls : options.wsTls) = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const std::string value = argv[++i];
        try {
            if (arg == "--mode")
                options.mode = value;
            else if (arg == "--port")
                options.port = static_cast<unsigned short>(std::stoi(value));
            else if (arg == "--websocket-port")
                options.wsPort = static_cast<unsigned short>(std::stoi(value));
            else if (arg == "--server-log")
                options.serverLog = value;
            else if (arg == "--flooder-addresses")
                options.flooderAddresses = std::stoi(value);
            else if (arg == "--server-pid")
                options.serverPid = std::stoi(value);
            else if (arg == "--idle")
                options.idle = std::stoi(value);
            else if (arg == "--transport")
                options.transport = value;
            else if (arg == "--trust")
                options.trust = value;
            else if (arg == "--kinds")
                options.kinds = value == "all" ? benchnet::FloodKinds() : SplitList(value);
            else if (arg == "--closer-counts") {
                options.closerCounts.clear();
                for (const std::string &n : SplitList(value))
                    options.closerCounts.push_back(std::stoi(n));
            }
            else if (arg == "--flooders") {
                options.flooders.clear();
                for (const std::string &n : SplitList(value))
                    options.flooders.push_back(std::stoi(n));
            } else if (arg == "--depth")
                options.depth = std::stoi(value);
            else if (arg == "--baseline")
                options.baselineSeconds = std::stod(value);
            else if (arg == "--seconds")
                options.floodSeconds = std::stod(value);
            else if (arg == "--recovery")
                options.recoverySeconds = std::stod(value);
            else if (arg == "--noread-seconds")
                options.noreadSeconds = std::stod(value);
            else
                return false;
        } catch (const std::exception &) {
            return false;
        }
    }
    for (const std::string &kind : options.kinds)
        if (std::find(benchnet::FloodKinds().begin(), benchnet::FloodKinds().end(), kind) == benchnet::FloodKinds().end())
            return false;
    // Websocket junk goes over websocket only: "all" leaves it out of TCP runs and the
    // non-readers' TCP peers.
    if (options.transport == "tcp" || options.mode == "noread")
        options.kinds.erase(std::remove_if(options.kinds.begin(), options.kinds.end(), benchnet::IsWebSocketOnlyKind), options.kinds.end());
    const bool web = options.transport == "ws" || options.mode == "noread" || options.mode == "closers";
    return options.port != 0 && (options.mode == "flood" || options.mode == "noread" || options.mode == "closers")
           && options.flooderAddresses >= 0 && options.flooderAddresses <= 250
           && (options.transport == "tcp" || options.transport == "ws") && (!web || options.wsPort != 0 || options.mode == "noread")
           && !options.flooders.empty() && options.depth > 0 && options.idle >= 0
           // The closers speak plain TCP and websocket only.
           && ((!options.tls && !options.wsTls) || (!options.trust.empty() && options.mode != "closers"));
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!Parse(argc, argv, options)) {
        std::cerr << "Usage: tavolex_loadprobe --port N [--websocket-port N] [--server-pid PID] [--server-log FILE]\n"
                     "  [--mode flood|noread|closers] [--transport tcp|ws] [--tls] [--websocket-tls] [--trust server.crt]\n"
                     "  [--kinds all|KIND,...] [--flooders 0,1,10]\n"
                     "  [--flooder-addresses 0] [--depth 64] [--idle 1000] [--baseline 5] [--seconds 10] [--recovery 10]\n"
                     "  [--noread-seconds 20] [--closer-counts 1,10,100,1000]\n"
                     "KIND: info-unknown info-own avatar create-leave join-leave spectate-leave rejoin subscribe chat\n"
                     "  private-chat invite report-avatar report-game admin invalid login-loop ws-empty ws-text ws-fragments\n";
        return 2;
    }
    std::string why;
    const int flooders = *std::max_element(options.flooders.begin(), options.flooders.end());
    if (!benchnet::RaiseFileLimit(rlim_t(options.idle) + rlim_t(flooders) + 256, why)) {
        std::cerr << why << std::endl;
        return 1;
    }
    if (options.tls || options.wsTls) {
        try {
            tlsUse.context = benchnet::MakeClientTlsContext(options.trust);
        } catch (const std::exception &e) {
            std::cerr << "cannot trust " << options.trust << ": " << e.what() << std::endl;
            return 1;
        }
        tlsUse.stream = options.tls;
        tlsUse.web = options.wsTls;
    }
    Shared shared;
    MakeAvatar(shared);
    MemoryWatch memory(options.serverPid);
    int result = 0;
    {
        Threads threads;
        if (options.mode == "flood")
            result = RunFlood(options, threads, shared, memory);
        else if (options.mode == "noread")
            result = RunNoRead(options, threads, shared, memory);
        else
            result = RunClosers(options.port, options.wsPort, options.closerCounts, threads.Honest(), shared);
    }
    return result;
}

// A load probe of a running tavolex-server, from outside: it speaks the real protocol over
// loopback and measures what honest players see while other logged-in players flood the
// lobby with one kind of request each.
//
// Flood mode (the default): idle sessions logged in (1,000), five chatters whose lobby lines
// are timed to their own echo (one line every 1.1 s each: the lobby refuses a player's 11th
// line within 10 s), one player who asks for his own player information every 20 ms and
// times each answer, and one two-player table in play (both players act as soon as it is
// their turn; an action is timed from its sending to the other player's receipt of the
// PlayersActionDoneMessage for it). Then, per run (request kind x number of flooders): the
// flooders log in, the honest round trips are taken for a baseline, the flooders pipeline
// their requests (at most `depth` unanswered each, reading everything they are sent), then
// close, and the probe watches the recovery: how long after the close the last honest answer
// came that took more than twice the baseline's p99 (of its own kind).
//
// Non-reading mode (--mode noread): 10 TCP and 10 websocket peers log in, stop reading and
// keep asking as fast as their own send queues let them (one request kind per run; --depth does
// not apply), and the server's resident memory is followed.
//
// The server's memory is read from /proc/<pid>/status (--server-pid). Run the server in a
// home of its own with "ServerBruteForceProtection" 0, so that all the logins from 127.0.0.1
// are taken, and with "ServerUseWebSocket" 1 for the websocket runs (see the README).

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/steady_timer.hpp>

#include "benchclient.h"
#include "benchplay.h"
#include "probesupport.h"
#include "latencysamples.h"

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using benchnet::Client;
using benchnet::LogIn;
using benchnet::Sleep;
using benchnet::WaitUntil;

constexpr auto ChatPeriod = std::chrono::milliseconds(1100);
constexpr auto PingPeriod = std::chrono::milliseconds(20);

enum Phase { Setup, Baseline, Flood, Recovery, Done };

struct Options
{
    std::string mode = "flood";
    unsigned short port = 0;
    unsigned short wsPort = 0;
    int serverPid = 0;
    int idle = 1000;
    std::string transport = "tcp"; // of the flooders and non-readers: tcp or ws
    std::vector<std::string> kinds{"info-unknown"};
    std::vector<int> flooders{1};
    int depth = 64;
    double baselineSeconds = 5;
    double floodSeconds = 10;
    double recoverySeconds = 10;
    double noreadSeconds = 20;
};

// One timed answer: when its request left, how long it took, and in which phase it left.
struct Sample
{
    Clock::time_point sent;
    double ms;
    Phase phase;
};

// Round trips of one kind (chat, ping, table action), from any thread.
class Timings
{
public:
    void Add(Clock::time_point sent, Phase phase)
    {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_samples.push_back({sent, ms, phase});
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_samples.clear();
    }
    // The samples of requests sent in `phase` and answered by `until`.
    LatencySamples Of(Phase phase, Clock::time_point until = Clock::time_point::max()) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        LatencySamples samples;
        for (const Sample &s : m_samples)
            if (s.phase == phase && Answered(s) <= until)
                samples.Add(s.ms);
        return samples;
    }
    // Seconds from `closed` until the last answer slower than `limit` ms arrived (0 when none
    // was); -1 when one still came within the last second of the watch (not recovered).
    double RecoverySeconds(Clock::time_point closed, Clock::time_point watchEnd, double limit) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        double last = 0;
        for (const Sample &s : m_samples) {
            const Clock::time_point answered = Answered(s);
            if (answered < closed || s.ms <= limit)
                continue;
            last = std::max(last, std::chrono::duration<double>(answered - closed).count());
            if (answered > watchEnd - std::chrono::seconds(1))
                return -1;
        }
        return last;
    }

private:
    static Clock::time_point Answered(const Sample &s)
    {
        return s.sent + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(s.ms));
    }

    mutable std::mutex m_mutex;
    std::vector<Sample> m_samples;
};

// What all clients share; counters are read by the driver thread.
struct Shared
{
    std::atomic<Phase> phase{Setup};
    std::atomic<int> loggedIn{0};
    std::atomic<int> honestLost{0};
    std::atomic<int> floodersLost{0};
    std::atomic<int> chatRejected{0};
    Timings chat, ping, action;
    std::string avatar;     // the picture flooders log in with: PNG magic and filler
    std::string avatarHash; // its MD5
    std::mutex logMutex;
    int logged = 0;
    std::string flooderFailure; // the first of a run

    std::string TakeFlooderFailure()
    {
        std::lock_guard<std::mutex> lock(logMutex);
        std::string failure;
        failure.swap(flooderFailure);
        return failure;
    }

    void Note(const std::string &what)
    {
        std::lock_guard<std::mutex> lock(logMutex);
        if (logged++ < 5)
            std::cerr << "  note: " << what << std::endl;
    }
};

// Logs in (uploading its avatar when the server asks for it) and counts a lost connection.
class ProbeClient : public Client
{
public:
    ProbeClient(asio::io_context &io, Shared &shared, std::string name, bool honest, bool withAvatar)
        : Client(io), m_shared(shared), m_name(std::move(name)), m_honest(honest), m_withAvatar(withAvatar)
    {
    }


    unsigned PlayerId() const { return m_playerId; }
    bool LoggedIn() const { return m_loggedIn; }

    void Fail(const std::string &what) override
    {
        if (m_lost)
            return;
        m_lost = true;
        ++(m_honest ? m_shared.honestLost : m_shared.floodersLost);
        if (m_honest) {
            m_shared.Note(m_name + ": " + what);
            return;
        }
        std::lock_guard<std::mutex> lock(m_shared.logMutex);
        if (m_shared.flooderFailure.empty())
            m_shared.flooderFailure = m_name + ": " + what;
    }

    void Handle(const TavolexMessage &message) override
    {
        switch (message.messagetype()) {
        case TavolexMessage::Type_AnnounceMessage:
            Send(benchnet::LoginRequest(m_name, m_withAvatar ? m_shared.avatarHash : std::string()));
            break;
        case TavolexMessage::Type_AvatarRequestMessage:
            if (!m_loggedIn)
                UploadAvatar(message.avatarrequestmessage().requestid());
            break;
        case TavolexMessage::Type_InitAckMessage:
            m_playerId = message.initackmessage().yourplayerid();
            m_loggedIn = true;
            ++m_shared.loggedIn;
            break;
        case TavolexMessage::Type_ErrorMessage:
            if (m_honest)
                m_shared.Note(m_name + ": server error " + std::to_string(message.errormessage().errorreason()));
            break;
        default:
            break;
        }
        OnMessage(message);
    }

protected:
    virtual void OnMessage(const TavolexMessage &) {}

    void UploadAvatar(unsigned requestId)
    {
        TavolexMessage header;
        header.set_messagetype(TavolexMessage::Type_AvatarHeaderMessage);
        header.mutable_avatarheadermessage()->set_requestid(requestId);
        header.mutable_avatarheadermessage()->set_avatartype(netAvatarImagePng);
        header.mutable_avatarheadermessage()->set_avatarsize(unsigned(m_shared.avatar.size()));
        Send(header);
        for (size_t at = 0; at < m_shared.avatar.size(); at += 256) {
            TavolexMessage data;
            data.set_messagetype(TavolexMessage::Type_AvatarDataMessage);
            data.mutable_avatardatamessage()->set_requestid(requestId);
            data.mutable_avatardatamessage()->set_avatarblock(m_shared.avatar.substr(at, 256));
            Send(data);
        }
        TavolexMessage end;
        end.set_messagetype(TavolexMessage::Type_AvatarEndMessage);
        end.mutable_avatarendmessage()->set_requestid(requestId);
        Send(end);
    }

    Shared &m_shared;
    const std::string m_name;
    const bool m_honest;
    const bool m_withAvatar;
    unsigned m_playerId = 0;
    std::atomic<bool> m_loggedIn{false};
    bool m_lost = false;
};

// An idle session; it may hold an open game that flooders join and leave.
class IdleClient : public ProbeClient
{
public:
    using ProbeClient::ProbeClient;
    std::atomic<unsigned> gameId{0};

protected:
    void OnMessage(const TavolexMessage &message) override
    {
        if (message.messagetype() == TavolexMessage::Type_JoinGameAckMessage)
            gameId = message.joingameackmessage().gameid();
    }
};

// Sends a lobby line every ChatPeriod and times it to its own echo; or, as the pinger, asks
// for its own player information every PingPeriod.
class TimedClient : public ProbeClient
{
public:
    TimedClient(asio::io_context &io, Shared &shared, std::string name, bool pinger)
        : ProbeClient(io, shared, std::move(name), true, false), m_pinger(pinger), m_timer(io)
    {
    }

    void Start(Clock::duration offset)
    {
        m_timer.expires_after(offset);
        Wait();
    }

protected:
    void OnMessage(const TavolexMessage &message) override
    {
        if (message.messagetype() == TavolexMessage::Type_ChatMessage && !m_pinger) {
            const ChatMessage &chat = message.chatmessage();
            auto line = m_lines.find(chat.chattext());
            if (chat.playerid() == m_playerId && line != m_lines.end()) {
                m_shared.chat.Add(line->second.first, line->second.second);
                m_lines.erase(line);
            }
        } else if (message.messagetype() == TavolexMessage::Type_ChatRejectMessage) {
            ++m_shared.chatRejected;
            m_lines.erase(message.chatrejectmessage().chattext());
        } else if (message.messagetype() == TavolexMessage::Type_PlayerInfoReplyMessage && m_pinger
                   && message.playerinforeplymessage().playerid() == m_playerId && !m_asked.empty()) {
            m_shared.ping.Add(m_asked.front().first, m_asked.front().second);
            m_asked.pop_front();
        }
    }

private:
    void Wait()
    {
        m_timer.async_wait([self = std::static_pointer_cast<TimedClient>(shared_from_this())](const boost::system::error_code &ec) {
            if (ec || self->m_lost)
                return;
            self->Tick();
            self->m_timer.expires_at(self->m_timer.expiry() + (self->m_pinger ? Clock::duration(PingPeriod) : Clock::duration(ChatPeriod)));
            self->Wait();
        });
    }

    void Tick()
    {
        if (m_pinger) {
            m_asked.push_back({Clock::now(), m_shared.phase.load()});
            Send(benchnet::PlayerInfoRequest({m_playerId}));
            return;
        }
        const std::string text = m_name + " line " + std::to_string(m_count++) + ": anyone for a heads-up?";
        m_lines[text] = {Clock::now(), m_shared.phase.load()};
        Send(benchnet::ChatRequest(text));
    }

    const bool m_pinger;
    asio::steady_timer m_timer;
    unsigned m_count = 0;
    std::map<std::string, std::pair<Clock::time_point, Phase>> m_lines;
    std::deque<std::pair<Clock::time_point, Phase>> m_asked;
};

// A seated player of the table in play.
class TableClient : public ProbeClient
{
public:
    TableClient(asio::io_context &io, Shared &shared, std::string name, benchnet::TableInPlay &table, bool admin)
        : ProbeClient(io, shared, std::move(name), true, false), seat(table, admin)
    {
    }
    benchnet::TableSeat seat;

protected:
    void OnMessage(const TavolexMessage &message) override { seat.Handle(*this, m_playerId, message); }
};

// A flooder: its pipeline, topped up as answers come and every PumpPeriod.
class FloodClient : public ProbeClient
{
public:
    FloodClient(asio::io_context &io, Shared &shared, std::string name, const std::string &kind, int depth, unsigned targetGame)
        : ProbeClient(io, shared, name, false, kind == "avatar"), pipeline(io, kind, depth, name, targetGame, shared.avatarHash)
    {
    }
    benchnet::FloodPipeline pipeline;

    void Start() { pipeline.Start(shared_from_this(), m_playerId); }
    void Stop()
    {
        pipeline.Stop();
        Close();
    }

protected:
    void OnMessage(const TavolexMessage &message) override { pipeline.Handle(*this, m_playerId, message); }
};

// I/O threads: two for the idle crowd, one for the honest players, two for the flooders.
class Threads
{
public:
    ~Threads()
    {
        m_threads.Stop();
        m_web.clear();
    }
    asio::io_context &Crowd(size_t i) { return m_threads.Context(i % 2); }
    asio::io_context &Honest() { return m_threads.Context(2); }
    asio::io_context &Flood(size_t i) { return m_threads.Context(3 + i % 2); }

    benchnet::WebClient &Web(asio::io_context &io)
    {
        std::unique_ptr<benchnet::WebClient> &client = m_web[&io];
        if (!client)
            client = benchnet::MakeWebClient(io);
        return *client;
    }

private:
    benchnet::IoThreads m_threads{5};
    std::map<asio::io_context *, std::unique_ptr<benchnet::WebClient>> m_web;
};

// Samples the server's resident memory every 50 ms; the peak since the last Reset.
class MemoryWatch
{
public:
    explicit MemoryWatch(int pid) : m_file(pid > 0 ? "/proc/" + std::to_string(pid) + "/status" : std::string())
    {
        if (!m_file.empty())
            m_thread = std::thread([this] {
                while (!m_stop) {
                    const double rss = Now();
                    {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        m_peak = std::max(m_peak, rss);
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            });
    }
    ~MemoryWatch()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    double Now() const { return m_file.empty() ? 0 : benchnet::ProcessMemoryMiB("VmRSS", m_file); }
    double Hwm() const { return m_file.empty() ? 0 : benchnet::ProcessMemoryMiB("VmHWM", m_file); }
    double Peak()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_peak;
    }
    void Reset()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_peak = Now();
    }

private:
    const std::string m_file;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    double m_peak = 0;
    std::thread m_thread;
};

template <class T, class... Args>
std::shared_ptr<T> MakeClient(Threads &threads, asio::io_context &io, bool web, Args &&...args)
{
    if (web)
        return std::make_shared<benchnet::WebTransport<T>>(threads.Web(io), std::forward<Args>(args)...);
    return std::make_shared<benchnet::StreamTransport<T>>(nullptr, io, std::forward<Args>(args)...);
}

// A plain TCP client from a loopback address of its own (the n-th from 127.0.2.1 on), so that
// the server counts it as a client apart from the others and from the flooders, who all come
// from 127.0.0.1 and so share one standing in the lobby's share.
template <class T, class... Args>
std::shared_ptr<T> MakeHonestClient(size_t n, asio::io_context &io, Args &&...args)
{
    auto client = std::make_shared<benchnet::StreamTransport<T>>(nullptr, io, std::forward<Args>(args)...);
    client->ConnectFrom("127.0." + std::to_string(2 + n / 250) + "." + std::to_string(1 + n % 250));
    return client;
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
    // Games the join-leave flooders join and leave, held by idle sessions.
    const int holders = std::min<int>(maxFlooders, options.idle);
    for (int i = 0; i < holders; ++i)
        benchnet::PostTo(idle[size_t(i)], [i](IdleClient &client) { client.Send(benchnet::NewGameRequest("flood target " + std::to_string(i))); });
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
            std::vector<std::shared_ptr<FloodClient>> flooders;
            for (int i = 0; i < count; ++i) {
                const unsigned target = i < holders ? unsigned(idle[size_t(i)]->gameId) : 0;
                flooders.push_back(MakeClient<FloodClient>(threads, threads.Flood(size_t(i)), web, shared,
                                                           "flood" + std::to_string(runNumber) + "_" + std::to_string(i), kind,
                                                           options.depth, target));
            }
            if (!LogIn(flooders, floodServer))
                return 1;
            shared.chat.Clear();
            shared.ping.Clear();
            shared.action.Clear();
            const int lostBefore = shared.honestLost;
            memory.Reset();
            const double rssStart = memory.Now();

            shared.phase = Baseline;
            Sleep(options.baselineSeconds);
            shared.phase = Flood;
            const Clock::time_point floodStart = Clock::now();
            for (auto &flooder : flooders)
                benchnet::PostTo(flooder, [](FloodClient &client) { client.Start(); });
            Sleep(options.floodSeconds);
            const double floodTime = std::chrono::duration<double>(Clock::now() - floodStart).count();
            long long sent = 0, answered = 0;
            for (auto &flooder : flooders) {
                sent += flooder->pipeline.sent;
                answered += flooder->pipeline.answered;
            }
            const double peakFlood = memory.Peak();
            const Clock::time_point closed = Clock::now();
            shared.phase = Recovery;
            for (auto &flooder : flooders)
                benchnet::PostTo(flooder, [](FloodClient &client) { client.Stop(); });
            Sleep(options.recoverySeconds);
            const Clock::time_point watchEnd = Clock::now();
            shared.phase = Setup;

            // The baseline is what was answered before the flood began.
            const LatencySamples chatBase = shared.chat.Of(Baseline, floodStart);
            const LatencySamples pingBase = shared.ping.Of(Baseline, floodStart);
            const LatencySamples actionBase = shared.action.Of(Baseline, floodStart);
            std::cout << "\nrun " << runNumber << ": transport=" << options.transport << " kind=" << kind << " flooders=" << count
                      << " depth=" << options.depth << " flood_s=" << options.floodSeconds << "\n";
            std::printf("  flooders: %.0f requests/s sent, %.0f/s answered (all flooders together)\n", sent / floodTime,
                        answered / floodTime);
            std::printf("  ms p50/p99/max   baseline                      flood                          recovery\n");
            std::printf("  lobby chat       %-29s %-30s %s\n", Figures(chatBase).c_str(), Figures(shared.chat.Of(Flood)).c_str(),
                        Figures(shared.chat.Of(Recovery)).c_str());
            std::printf("  own info (20ms)  %-29s %-30s %s\n", Figures(pingBase).c_str(), Figures(shared.ping.Of(Flood)).c_str(),
                        Figures(shared.ping.Of(Recovery)).c_str());
            std::printf("  table action     %-29s %-30s %s\n", Figures(actionBase).c_str(), Figures(shared.action.Of(Flood)).c_str(),
                        Figures(shared.action.Of(Recovery)).c_str());
            std::printf("  recovery (last answer over 2x baseline p99 after the close): chat %s, own info %s, table %s\n",
                        RecoveryText(shared.chat.RecoverySeconds(closed, watchEnd, 2 * chatBase.Percentile(99))).c_str(),
                        RecoveryText(shared.ping.RecoverySeconds(closed, watchEnd, 2 * pingBase.Percentile(99))).c_str(),
                        RecoveryText(shared.action.RecoverySeconds(closed, watchEnd, 2 * actionBase.Percentile(99))).c_str());
            std::printf("  honest sessions disconnected: %d; flooders disconnected: %d %s; honest chat lines refused: %d\n",
                        shared.honestLost - lostBefore, int(shared.floodersLost), shared.TakeFlooderFailure().c_str(),
                        int(shared.chatRejected));
            std::printf("  server RSS MiB: %.1f at the start, peak %.1f while flooding, %.1f overall, %.1f at the end (VmHWM %.1f)\n",
                        rssStart, peakFlood, memory.Peak(), memory.Now(), memory.Hwm());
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
            tcpPeers.push_back(MakeClient<FloodClient>(threads, threads.Flood(size_t(i)), false, shared, "mute_tcp" + suffix, kind, unbounded, 0u));
            if (options.wsPort)
                wsPeers.push_back(MakeClient<FloodClient>(threads, threads.Flood(size_t(i)), true, shared, "mute_ws" + suffix, kind, unbounded, 0u));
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
            else if (arg == "--server-pid")
                options.serverPid = std::stoi(value);
            else if (arg == "--idle")
                options.idle = std::stoi(value);
            else if (arg == "--transport")
                options.transport = value;
            else if (arg == "--kinds")
                options.kinds = value == "all" ? benchnet::FloodKinds() : SplitList(value);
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
    const bool web = options.transport == "ws" || options.mode == "noread";
    return options.port != 0 && (options.mode == "flood" || options.mode == "noread")
           && (options.transport == "tcp" || options.transport == "ws") && (!web || options.wsPort != 0 || options.mode == "noread")
           && !options.flooders.empty() && options.depth > 0 && options.idle >= 0;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!Parse(argc, argv, options)) {
        std::cerr << "Usage: tavolex_loadprobe --port N [--websocket-port N] [--server-pid PID] [--mode flood|noread]\n"
                     "  [--transport tcp|ws] [--kinds all|info-unknown,info-own,avatar,create-leave,join-leave,subscribe,chat]\n"
                     "  [--flooders 0,1,10] [--depth 64] [--idle 1000] [--baseline 5] [--seconds 10] [--recovery 10]\n"
                     "  [--noread-seconds 20]\n";
        return 2;
    }
    std::string why;
    if (!benchnet::RaiseFileLimit(rlim_t(options.idle) + 256, why)) {
        std::cerr << why << std::endl;
        return 1;
    }
    Shared shared;
    MakeAvatar(shared);
    MemoryWatch memory(options.serverPid);
    int result = 0;
    {
        Threads threads;
        result = options.mode == "flood" ? RunFlood(options, threads, shared, memory) : RunNoRead(options, threads, shared, memory);
    }
    return result;
}

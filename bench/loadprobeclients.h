#pragma once

// The load probe's honest clients and what they share: the timings of their round trips, the
// clients that log in (uploading an avatar when asked), sit idle, chat, ask for their own
// information or play at the table in play, and the watch on the server's memory.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/steady_timer.hpp>

#include "benchclient.h"
#include "benchplay.h"
#include "latencysamples.h"
#include "probesupport.h"

namespace loadprobe {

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

} // namespace loadprobe

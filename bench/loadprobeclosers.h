#pragma once

// The load probe's closers mode: a client logs in and sends 1, 10, 100 or 1,000 requests
// (lobby lines or look-ups of an unknown player) with its close in the same write: a TCP
// close of its socket, a TCP half-close (it shuts down its sending only and still reads), or
// a websocket close frame behind the requests (it still reads). It counts the answers it gets
// and, for lobby lines, how many another player saw (the requests the server handled); a
// look-up leaves nothing to see but its answer.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "loadprobeclients.h"

namespace loadprobe {

// Counts the answers to its requests; `ended` once the server closed the connection.
class CloserClient : public ProbeClient
{
public:
    CloserClient(asio::io_context &io, Shared &shared, std::string name) : ProbeClient(io, shared, std::move(name), false, false) {}

    std::atomic<int> answers{0};
    std::atomic<bool> ended{false};

    void Fail(const std::string &what) override
    {
        ProbeClient::Fail(what);
        ended = true;
    }

protected:
    void OnMessage(const TavolexMessage &message) override
    {
        const auto type = message.messagetype();
        if (type == TavolexMessage::Type_PlayerInfoReplyMessage || type == TavolexMessage::Type_ChatRejectMessage
            || (type == TavolexMessage::Type_ChatMessage && message.chatmessage().playerid() == m_playerId))
            ++answers;
    }
};

// A player in the lobby who counts the lines of the player watched.
class LineWatcher : public ProbeClient
{
public:
    LineWatcher(asio::io_context &io, Shared &shared) : ProbeClient(io, shared, "closer watcher", true, false) {}

    std::atomic<unsigned> watched{0};
    std::atomic<int> lines{0};

protected:
    void OnMessage(const TavolexMessage &message) override
    {
        if (message.messagetype() == TavolexMessage::Type_ChatMessage && message.chatmessage().playerid() == watched)
            ++lines;
    }
};

inline int RunClosers(unsigned short port, unsigned short wsPort, const std::vector<int> &counts, asio::io_context &io, Shared &shared)
{
    using Closer = benchnet::StreamTransport<CloserClient>;
    using Ending = Closer::Ending;
    const tcp::endpoint loopback(asio::ip::make_address("127.0.0.1"), port);
    auto watcher = std::make_shared<benchnet::StreamTransport<LineWatcher>>(nullptr, io, shared);
    watcher->ConnectFrom("127.0.4.250");
    if (!LogIn(std::vector<std::shared_ptr<benchnet::StreamTransport<LineWatcher>>>{watcher}, loopback))
        return 1;
    const struct
    {
        const char *name;
        Ending ending;
        bool web;
    } endings[] = {{"tcp-close", Ending::Close, false}, {"tcp-half-close", Ending::HalfClose, false}, {"ws-close", Ending::CloseFrame, true}};
    int number = 0;
    for (const auto &ending : endings) {
        if (ending.web && wsPort == 0)
            continue;
        const tcp::endpoint server(loopback.address(), ending.web ? wsPort : port);
        for (const bool chat : {true, false}) {
            for (int count : counts) {
                ++number;
                auto closer = std::make_shared<Closer>(nullptr, io, shared, "closer" + std::to_string(number));
                closer->ConnectFrom("127.0.4." + std::to_string(1 + number % 240));
                if (ending.web)
                    closer->SpeakWebSocket();
                if (!LogIn(std::vector<std::shared_ptr<Closer>>{closer}, server))
                    return 1;
                watcher->watched = closer->PlayerId();
                watcher->lines = 0;
                std::vector<std::string> bodies;
                for (int i = 0; i < count; ++i)
                    bodies.push_back((chat ? benchnet::ChatRequest("closing line " + std::to_string(i))
                                           : benchnet::PlayerInfoRequest({benchnet::FloodPipeline::UnknownIdBase + unsigned(i)}))
                                         .SerializeAsString());
                const Clock::time_point sent = Clock::now();
                benchnet::PostTo(closer, [bodies, how = ending.ending](Closer &c) { c.SendAllAndEnd(bodies, how); });
                // A closer that still reads waits for the server's close (5 s at most).
                const bool closedByServer = ending.ending != Ending::Close && WaitUntil([&] { return closer->ended.load(); }, 5);
                const double closeSeconds = std::chrono::duration<double>(Clock::now() - sent).count();
                Sleep(1); // the lines still on their way to the watcher
                char handled[32] = "-";
                if (chat)
                    std::snprintf(handled, sizeof(handled), "%d", int(watcher->lines));
                char closeText[48] = "-";
                if (ending.ending != Ending::Close)
                    std::snprintf(closeText, sizeof(closeText), closedByServer ? "%.3f s" : "not within 5 s", closeSeconds);
                std::printf("CLOSER %s %s n=%d | answers %d | handled (lines others saw) %s | server closed after %s\n", ending.name,
                            chat ? "chat" : "look-up", count, int(closer->answers), handled, closeText);
                std::fflush(stdout);
                benchnet::PostTo(closer, [](Closer &c) { c.Close(); });
            }
        }
    }
    benchnet::PostTo(watcher, [](benchnet::StreamTransport<LineWatcher> &c) { c.Close(); });
    Sleep(0.2);
    return 0;
}

} // namespace loadprobe

// The server's session table: a lobby chat line broadcast to every lobby session, and the
// look-ups that walk the whole table (by player name, by address, the guest limit).

#include <atomic>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <boost/asio/io_context.hpp>

#include "engine/playerdata.h"
#include "net/netpacket.h"
#include "net/senderhelper.h"
#include "net/sessiondata.h"
#include "net/sessiondatacallback.h"
#include "net/sessionmanager.h"
#include "net/websocketdata.h"
#include "net/websocketendpoint.h"

namespace {

// Takes every message and only counts its bytes, so that the table and the send path are
// what is measured.
class CountingEndpoint : public WebSocketEndpoint
{
public:
    // The error code is left untouched, so the caller sees whatever it passed in.
    void Send(const websocketpp::connection_hdl &, const char *, size_t size, std::error_code &) override
    {
        bytes += size;
    }
    void Close(const websocketpp::connection_hdl &, const std::string &, std::error_code &) override {}
    std::string GetRemoteAddress(const websocketpp::connection_hdl &) override { return std::string(); }

    // Total over all connections, since the sessions of a lobby share one endpoint.
    std::atomic<size_t> bytes{0};
};

// Fills the callback that a session needs; no benchmark here depends on its reactions.
class IgnoringCallback : public SessionDataCallback
{
public:
    void CloseSession(std::shared_ptr<SessionData>) override {}
    void SessionError(std::shared_ptr<SessionData>, int) override {}
    void SessionTimeoutWarning(std::shared_ptr<SessionData>, unsigned) override {}
    void HandlePacket(std::shared_ptr<SessionData>, std::shared_ptr<NetPacket>) override {}
};

// A lobby of n logged-in sessions, each with its own connection and player.
struct Lobby
{
    explicit Lobby(unsigned n)
    {
        // One token serves as the handle of all connections, which is enough because
        // CountingEndpoint never looks at it.
        auto token = std::make_shared<int>(0);
        // Ids start at 1 and also give each session its address and player name, so both are
        // unique within the lobby.
        for (unsigned id = 1; id <= n; ++id) {
            auto web = std::make_shared<WebSocketData>();
            web->endpoint = endpoint;
            web->handle = token;
            auto session = std::make_shared<SessionData>(web, id, callback, io);
            session->SetState(SessionData::SessionStateLobby);
            session->SetClientAddr("10.0." + std::to_string(id / 256) + "." + std::to_string(id % 256));
            auto player = std::make_shared<PlayerData>(id, 0, playerTypeHuman, playerRightsNormal, false);
            player->SetName("player" + std::to_string(id));
            session->SetPlayerData(player);
            manager.AddSession(session);
        }
    }

    // io and callback are declared before manager and so destroyed after it; the sessions in the
    // table refer to both.
    boost::asio::io_context io;
    IgnoringCallback callback;
    std::shared_ptr<CountingEndpoint> endpoint = std::make_shared<CountingEndpoint>();
    SessionManager manager;
};

std::shared_ptr<NetPacket> lobbyChatLine()
{
    auto packet = std::make_shared<NetPacket>();
    packet->GetEnvelope()->set_messagetype(TavolexMessage::Type_ChatMessage);
    ChatMessage *chat = packet->GetEnvelope()->mutable_chatmessage();
    // This id lies above those of the lobby sizes used below, so the line comes from nobody in the
    // table.
    chat->set_playerid(12345);
    chat->set_chattype(ChatMessage::chatTypeLobby);
    chat->set_chattext(std::string(90, 'x'));
    return packet;
}

void BM_BroadcastLobbyChat(benchmark::State &state)
{
    Lobby lobby(static_cast<unsigned>(state.range(0)));
    // Nothing runs this io_context, so only work done inside the call itself is timed.
    SenderHelper sender(std::make_shared<boost::asio::io_context>());
    std::shared_ptr<NetPacket> packet = lobbyChatLine();
    for (auto _ : state)
        lobby.manager.SendLobbyMsgToAllSessions(sender, packet, SessionData::SessionStateLobby);
    // Counts one item per recipient: a single broadcast to 1000 sessions is 1000 items, which
    // makes the rates of both sizes comparable.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Reads the total once, so that the counted bytes have a use.
    benchmark::DoNotOptimize(lobby.endpoint->bytes.load());
}
BENCHMARK(BM_BroadcastLobbyChat)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_LookUpLastPlayerByName(benchmark::State &state)
{
    const unsigned n = static_cast<unsigned>(state.range(0));
    Lobby lobby(n);
    // The name of the session added last, player1000 for n = 1000. It exists, so this times a
    // successful search.
    const std::string name = "player" + std::to_string(n);
    for (auto _ : state)
        benchmark::DoNotOptimize(lobby.manager.GetSessionByPlayerName(name));
}
BENCHMARK(BM_LookUpLastPlayerByName)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_GuestLimitAndAddress(benchmark::State &state)
{
    Lobby lobby(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(lobby.manager.IsGuestAllowedToConnect("192.0.2.1"));
        benchmark::DoNotOptimize(lobby.manager.IsClientAddressConnected("192.0.2.1"));
    }
}
BENCHMARK(BM_GuestLimitAndAddress)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace

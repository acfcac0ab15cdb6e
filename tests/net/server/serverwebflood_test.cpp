// What a websocket peer's bytes cost it, whatever it makes of them: input that queues no
// request (empty or text messages, fragments of a message that never ends, pongs nobody
// asked for) is charged to its session and its reading paused while it is in debt, as a TCP
// peer's is; a packet that breaks a rule ends the session on every transport.

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "askingpeer.h"
#include "lobbyrequests.h"
#include "lobbytestserver.h"
#include "net/logbudget.h"
#include "net/receivebuffer.h"
#include "net/server/serverlobbythread.h"
#include "net/sessiondata.h"
#include "net/workshare.h"
#include "support/rawpeer.h"
#include "support/rawwebsocket.h"

namespace {

using namespace std::chrono_literals;

LobbyTestOptions WithWebSocket()
{
    LobbyTestOptions options;
    options.webSocket = true;
    return options;
}

// The receive buffer of the server's one session that has not logged in.
std::shared_ptr<ReceiveBuffer> NewcomersBuffer(LobbyTestServer &server)
{
    std::shared_ptr<ReceiveBuffer> buffer;
    server.RunOnLobby([&] {
        size_t found = 0;
        for (const std::shared_ptr<SessionData> &session : server.Lobby().GetLobbySessionManager().GetAllSessions())
            if (session->GetState() == SessionData::SessionStateInit) {
                buffer = session->GetReceiveBuffer();
                ++found;
            }
        if (found != 1)
            buffer.reset();
    });
    return buffer;
}

std::string Repeated(const std::string &unit, size_t size)
{
    std::string bytes;
    while (bytes.size() < size)
        bytes += unit;
    return bytes;
}

// Reads frames until the server's close frame: true when it came in time.
bool ReadsCloseFrame(RawPeer &peer, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::string bytes;
    for (;;) {
        int opcode = 0;
        std::string payload;
        while (RawWebSocket::TakeFrame(bytes, opcode, payload)) {
            if (opcode == RawWebSocket::Close)
                return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left <= 0ms || peer.ReadSome(bytes, 65536, left))
            return false;
    }
}

// A look-up of more ids than a request may carry: it parses, and breaks a field rule.
std::string LookUpOfTooManyIds()
{
    auto request = EmptyPacket(TavolexMessage::Type_PlayerInfoRequestMessage);
    for (unsigned id = 1; id <= 11; ++id)
        request->GetEnvelope()->mutable_playerinforequestmessage()->add_playerids(id);
    return request->ToString();
}

// Opens the peer's connection and sends a packet that breaks a rule: its session ends, and
// the server's close frame comes.
void BreakARule(LobbyTestServer &server, RawPeer &peer)
{
    ASSERT_TRUE(RawWebSocket::Open(peer, server.WebSocketPort()));
    peer.Write(RawWebSocket::Frame(RawWebSocket::Binary, LookUpOfTooManyIds()));
    ASSERT_TRUE(ReadsCloseFrame(peer, 5s));
}

struct FloodKind
{
    const char *name;
    std::string subprotocol;
    std::string opening; // written once, before the flood
    std::string unit;    // repeated
};

// A peer that floods the listener with frames that queue no request, for a second, as fast as
// the server reads them: every read is charged to its client in the lobby's share, so that
// its usage grows and those who used less go before it; a request of another address sent
// during the flood is answered while the flood goes on; the session stays open, as nothing it
// sent breaks the protocol.
TEST(ServerWebFlood, InputThatQueuesNoRequestIsCharged)
{
    const std::vector<FloodKind> kinds = {
        {"empty messages of the prefixed stream", "tavolex-len-v1", "", RawWebSocket::Frame(RawWebSocket::Binary, "")},
        {"text messages", "", "", RawWebSocket::Frame(RawWebSocket::Text, "x")},
        {"empty fragments of a message that never ends", "", RawWebSocket::Frame(RawWebSocket::Binary, "", false),
         RawWebSocket::Frame(RawWebSocket::Continuation, "", false)},
        {"pongs nobody asked for", "", "", RawWebSocket::Frame(RawWebSocket::Pong, "")},
    };
    LobbyTestServer server(WithWebSocket());
    LobbyTestClient honest(server.Port(), false, "127.0.0.2");
    const unsigned honestId = honest.LoginGuest("Honest");
    ASSERT_NE(honestId, 0u);
    for (const FloodKind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        RawPeer peer(server.WebSocketPort(), false);
        peer.LimitSendBuffer(65536);
        ASSERT_TRUE(RawWebSocket::Open(peer, server.WebSocketPort(), kind.subprotocol));
        std::shared_ptr<ReceiveBuffer> buffer;
        for (int i = 0; i < 100 && !buffer; ++i) {
            buffer = NewcomersBuffer(server);
            if (!buffer)
                std::this_thread::sleep_for(10ms);
        }
        ASSERT_TRUE(buffer);
        std::chrono::nanoseconds chargedBefore{0};
        uint64_t turnsBefore = 0;
        server.RunOnLobby([&] {
            chargedBefore = buffer->WorkCharged();
            turnsBefore = server.Lobby().GetWorkShare().TurnsRun();
        });
        peer.Write(kind.opening);

        const std::string chunk = Repeated(kind.unit, 16384);
        const auto end = std::chrono::steady_clock::now() + 1s;
        size_t written = 0;
        bool asked = false;
        while (std::chrono::steady_clock::now() < end) {
            ASSERT_TRUE(peer.WriteFor(chunk, 5s)) << "the server stopped reading after " << written << " bytes";
            written += chunk.size();
            if (!asked && written >= 4 * chunk.size()) {
                honest.Send(*InfoRequest(honestId));
                asked = true;
            }
        }
        EXPECT_NE(honest.ReceiveType(TavolexMessage::Type_PlayerInfoReplyMessage), nullptr)
            << "the honest request was not answered during the flood";
        std::chrono::nanoseconds charged{0};
        double flooderUsage = 0;
        uint64_t turns = 0;
        server.RunOnLobby([&] {
            charged = buffer->WorkCharged() - chargedBefore;
            turns = server.Lobby().GetWorkShare().TurnsRun() - turnsBefore;
            const WorkShare &share = server.Lobby().GetWorkShare();
            if (const WorkShare::Client *client = share.Find("127.0.0.1"))
                flooderUsage = share.Usage(*client);
        });
        EXPECT_GT(charged, std::chrono::nanoseconds::zero()) << "nothing of " << written / 1024 << " KiB was charged";
        EXPECT_GT(flooderUsage, 0.0);
        // Every read waits for a turn of its own, even while nobody else waits, and a read
        // takes a kilobyte at most: what the server read of the flood (all written but what
        // the two sockets' buffers may still hold) took a turn per kilobyte.
        const size_t buffered = 512 * 1024;
        if (written > buffered) {
            EXPECT_GE(turns * 1024, written - buffered) << turns << " turns for " << written / 1024 << " KiB";
        }
        EXPECT_EQ(NewcomersBuffer(server), buffer) << "the session ended";
        peer.Close();
        for (int i = 0; i < 500 && server.Lobby().GetLobbySessionManager().GetRawSessionCount() != 1; ++i)
            std::this_thread::sleep_for(10ms);
    }
}

// A packet that breaks a field rule ends the session on every transport, and the peer hears
// of it.
TEST(ServerWebFlood, APacketThatBreaksARuleEndsTheSessionOnEveryTransport)
{
    const std::string envelope = LookUpOfTooManyIds();
    LobbyTestServer server(WithWebSocket());
    {
        SCOPED_TRACE("TCP");
        RawPeer peer(server.Port(), false);
        peer.Write(RawPeer::Frame(envelope));
        EXPECT_TRUE(peer.WaitForClose());
    }
    for (const std::string subprotocol : {"", "tavolex-len-v1"}) {
        SCOPED_TRACE("websocket " + subprotocol);
        RawPeer peer(server.WebSocketPort(), false);
        ASSERT_TRUE(RawWebSocket::Open(peer, server.WebSocketPort(), subprotocol));
        const std::string packet = subprotocol.empty() ? envelope : RawPeer::Frame(envelope);
        peer.Write(RawWebSocket::Frame(RawWebSocket::Binary, packet));
        EXPECT_TRUE(ReadsCloseFrame(peer, 5s)) << "the session went on";
    }
}

// Many peers that each send a packet that breaks a rule, over TCP and websocket, each from an
// address of its own, as flooders of many addresses would: each ends its session with a line,
// and all of them together write no more lines a minute than the peers' log budget.
TEST(ServerWebFlood, BadInputFromManyConnectionsLogsABoundedNumberOfLines)
{
    const std::string envelope = LookUpOfTooManyIds();
    LobbyTestServer server(WithWebSocket());
    constexpr unsigned Peers = 2 * LogBudget::PeerLinesPerMinute;
    testing::internal::CaptureStderr();
    for (unsigned i = 0; i < Peers; ++i) {
        const std::string from = "127.0.8." + std::to_string(i + 1);
        if (i % 2 == 0) {
            RawPeer peer(server.Port(), false, from);
            peer.Write(RawPeer::Frame(envelope) + RawPeer::Frame(envelope));
            EXPECT_TRUE(peer.WaitForClose());
        } else {
            RawPeer peer(server.WebSocketPort(), false, from);
            ASSERT_TRUE(RawWebSocket::Open(peer, server.WebSocketPort()));
            peer.Write(RawWebSocket::Frame(RawWebSocket::Binary, envelope) + RawWebSocket::Frame(RawWebSocket::Binary, envelope));
            EXPECT_TRUE(ReadsCloseFrame(peer, 5s));
        }
    }
    for (int i = 0; i < 500 && server.Lobby().GetLobbySessionManager().GetRawSessionCount() != 0; ++i)
        std::this_thread::sleep_for(10ms);
    const std::string log = testing::internal::GetCapturedStderr();
    size_t lines = 0;
    for (char c : log)
        lines += c == '\n';
    EXPECT_LE(lines, LogBudget::PeerLinesPerMinute + 1) << log.substr(0, 2000);
    EXPECT_GT(LogBudget::Peers().LeftOut(), 0u);
}

// A peer that goes on writing after its session ended for a packet that broke a rule: the
// server does not read its backlog looking for its close, but resets the connection after a
// few reads, as the kernel does a TCP session closed with input unread.
TEST(ServerWebFlood, APeerThatWritesOnAfterItsSessionEndedForAFaultIsReset)
{
    LobbyTestServer server(WithWebSocket());
    RawPeer peer(server.WebSocketPort(), false, "127.0.12.1");
    ASSERT_NO_FATAL_FAILURE(BreakARule(server, peer));
    // Well inside the time the server waits for an honest peer's close.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(ServerLobbyThread::CloseLingerSec) / 2;
    const std::string chunk = Repeated(RawWebSocket::Frame(RawWebSocket::Binary, std::string(10, 'x')), 4096);
    bool refused = false;
    size_t written = 0;
    while (!refused && std::chrono::steady_clock::now() < deadline) {
        refused = !peer.WriteFor(chunk, 500ms) && std::chrono::steady_clock::now() < deadline;
        written += refused ? 0 : chunk.size();
    }
    EXPECT_TRUE(refused) << "the server took " << written << " bytes after the session ended";
}

// Turns of a client of their own that keep the lobby's share busy until a deadline.
struct BusyTurn
{
    WorkShare *share;
    WorkShare::Membership client;
    std::chrono::steady_clock::time_point until;
    void operator()() const
    {
        std::this_thread::sleep_for(1ms);
        if (std::chrono::steady_clock::now() < until)
            share->Queue(*client, *this);
    }
};

// What a peer goes on sending after its session ended is read for its close only while
// nobody else waits for the thread: ten refused flooders' backlogs read at every pass held
// the others up. Once the others are served, the reads go on to the bound and the reset.
TEST(ServerWebFlood, APeerThatWritesOnAfterItsSessionEndedWaitsForTheOthers)
{
    LobbyTestServer server(WithWebSocket());
    RawPeer peer(server.WebSocketPort(), false, "127.0.12.2");
    ASSERT_NO_FATAL_FAILURE(BreakARule(server, peer));

    const auto busyUntil = std::chrono::steady_clock::now() + 1500ms;
    bool queued = false;
    server.RunOnLobby([&] {
        WorkShare &share = server.Lobby().GetWorkShare();
        BusyTurn turn{&share, share.Admit("127.0.13.1"), busyUntil};
        if (turn.client) {
            share.Queue(*turn.client, turn);
            queued = true;
        }
    });
    ASSERT_TRUE(queued);
    // More than the reads the server gives a closing connection, well within what the
    // sockets' buffers hold.
    const std::string backlog = Repeated(RawWebSocket::Frame(RawWebSocket::Binary, std::string(10, 'x')), 64 * 1024);
    ASSERT_TRUE(peer.WriteFor(backlog, 1s));
    EXPECT_FALSE(peer.WaitReadable(500ms)) << "the backlog was read while others waited for the thread";
    ASSERT_LT(std::chrono::steady_clock::now(), busyUntil) << "the machine is too slow for this test";
    std::string bytes;
    boost::system::error_code end;
    while (!end)
        end = peer.ReadSome(bytes, 65536, 5s);
    EXPECT_EQ(end, boost::asio::error::connection_reset) << end.message();
    EXPECT_GE(std::chrono::steady_clock::now(), busyUntil);
}

class ServerFaultLogins : public ::testing::TestWithParam<Transport>
{
};

// An address whose sessions end for packets that break a rule, one after another, each
// logging in again at once: its first logins go at once, the later ones wait for a spacing that
// grows with its faults, so that the thread does not set up and tear down its sessions as fast
// as it can; a player of another address logs in as ever meanwhile.
TEST_P(ServerFaultLogins, AnAddressWhoseSessionsEndForFaultsLogsInSpaced)
{
    const Transport transport = GetParam();
    LobbyTestServer server(WithWebSocket());
    const std::string address = "127.0.13." + std::to_string(static_cast<int>(transport) + 1);
    constexpr int Sessions = 12;
    const int firstSpaced = static_cast<int>(WorkShare::FreeFaults) + 2;
    std::chrono::steady_clock::time_point spacedFrom;
    for (int i = 0; i < Sessions; ++i) {
        if (i == firstSpaced)
            spacedFrom = std::chrono::steady_clock::now();
        AskingPeer peer(server, transport, address);
        ASSERT_TRUE(peer.Login("Faulty" + std::to_string(i))) << "login " << i;
        ASSERT_TRUE(peer.Write(peer.WireEnvelope(LookUpOfTooManyIds())));
        ASSERT_TRUE(peer.WaitForEnd(5s)) << "session " << i << " went on";
        // One guest per address: the next logs in once this one is gone.
        ASSERT_TRUE(WaitForNoSessions(server));
    }
    const auto spaced = std::chrono::steady_clock::now() - spacedFrom;
    // Each of those logins waited its spacing, a tenth of a second and more by the last; a few
    // milliseconds each without it. Half the spacing, for the faults' decay meanwhile.
    std::chrono::nanoseconds expected{0};
    for (int faults = firstSpaced - 1; faults < Sessions - 1; ++faults)
        expected += WorkShare::FaultSpacing * faults;
    const auto ms = [](std::chrono::nanoseconds d) { return std::chrono::duration<double, std::milli>(d).count(); };
    EXPECT_GE(ms(spaced), ms(expected / 2)) << "the faulty address's logins were not spaced (ms)";

    AskingPeer honest(server, transport, "127.0.14.1");
    ASSERT_TRUE(honest.Login("Honest"));
    double faulty = 0, others = -1;
    server.RunOnLobby([&] {
        const WorkShare &share = server.Lobby().GetWorkShare();
        if (const WorkShare::Client *client = share.Find(address))
            faulty = share.Faults(*client);
        if (const WorkShare::Client *client = share.Find("127.0.14.1"))
            others = share.Faults(*client);
    });
    EXPECT_GT(faulty, WorkShare::FreeFaults) << "the faulty address's faults were not counted";
    EXPECT_EQ(others, 0) << "another address was counted faults it did not make";
}

INSTANTIATE_TEST_SUITE_P(Transports, ServerFaultLogins, ::testing::Values(Transport::Tcp, Transport::Ws),
                         [](const ::testing::TestParamInfo<Transport> &info) { return TransportName(info.param); });

} // namespace

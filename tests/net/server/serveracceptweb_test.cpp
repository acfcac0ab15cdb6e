// The websocket listener against peers that no library would be: one that pings and never
// reads, one that stops reading while the server writes to it, one that closes and reads
// on, a draft-76 client; and what
// every accepted connection gets from the listener (socket options, one TLS context).

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "acceptedsockets.h"
#include "lobbytestserver.h"
#include "net/asiosendbuffer.h"
#include "net/senderhelper.h"
#include "net/server/serveracceptwebhelper.h"
#include "net/server/serverlobbythread.h"
#include "net/sessiondata.h"
#include "support/heapinuse.h"
#include "support/rawpeer.h"
#include "support/rawwebsocket.h"
#include "support/testpackets.h"
#include "support/websockettestclient.h"

namespace {

LobbyTestOptions webOptions(bool tls)
{
    LobbyTestOptions options;
    options.mode = SERVER_MODE_INTERNET_NOAUTH;
    options.webSocket = true;
    options.webSocketTls = tls;
    return options;
}

// Polls until the condition holds or the time is up.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A guest that logs in over the websocket and is answered, with and without reading it.
bool guestLogsInOverWebSocket(unsigned short port, bool tls, const std::string &name)
{
    WebSocketTestClient client(port, tls);
    if (!client.WaitForOpen())
        return false;
    client.SendBinary(MakePacket(GuestInit(name))->ToString());
    if (!client.WaitForMessages(2))
        return false;
    const std::string ack = client.Messages()[1].payload;
    std::shared_ptr<NetPacket> packet = NetPacket::Create(ack.data(), ack.size());
    return packet && packet->GetEnvelope()->has_initackmessage();
}

// The peer's websocket opened, and its session in the lobby (the lobby's first); none if
// either fails.
std::shared_ptr<SessionData> openSession(LobbyTestServer &server, RawPeer &peer)
{
    std::shared_ptr<SessionData> session;
    if (!RawWebSocket::Open(peer, server.WebSocketPort()))
        return session;
    eventually(
        [&] {
            server.RunOnLobby([&] {
                const auto sessions = server.Lobby().GetLobbySessionManager().GetAllSessions();
                if (!sessions.empty())
                    session = sessions.front();
            });
            return session != nullptr;
        },
        std::chrono::seconds(5));
    return session;
}

// Lines of 300 bytes of chat, sent to the session from the lobby's thread.
void sendChatLines(LobbyTestServer &server, std::shared_ptr<SessionData> session, int count)
{
    const std::shared_ptr<NetPacket> packet = chatPacket(std::string(300, 'x'));
    server.RunOnLobby([&] {
        for (int i = 0; i < count; ++i)
            server.Lobby().GetSender().Send(session, packet);
    });
}

class WebListener : public ::testing::TestWithParam<bool>
{
protected:
    bool Tls() const { return GetParam(); }
};

// Whatever a websocket peer does, the kernel and the server hold as much for it as for a TCP
// peer, and keep-alive notices it when it vanishes without a word.
TEST(WebListenerSockets, WebSocketSessionsGetTheSocketOptionsOfTcpSessions)
{
    LobbyTestServer server(webOptions(false));
    ASSERT_NE(server.WebSocketPort(), 0);
    LobbyTestClient tcp(server.Port());
    ASSERT_NE(tcp.LoginGuest("Tcp"), 0u);
    WebSocketTestClient web(server.WebSocketPort(), false);
    ASSERT_TRUE(web.WaitForOpen());
    const std::vector<AcceptedSocket> tcpSockets = acceptedSockets(server.Port());
    const std::vector<AcceptedSocket> webSockets = acceptedSockets(server.WebSocketPort());
    ASSERT_EQ(tcpSockets.size(), 1u);
    ASSERT_EQ(webSockets.size(), 1u);
    EXPECT_EQ(tcpSockets[0].noDelay, 1);
    EXPECT_EQ(tcpSockets[0].keepAlive, 1);
    EXPECT_EQ(tcpSockets[0].keepIdle, 30);
    // A peer that vanished is ended after five minutes without an answer, whether data is on
    // its way to it or not; a network that stalls for two minutes and comes back is not (the
    // retransmissions' back-off may leave up to four minutes before one gets through).
    EXPECT_EQ(tcpSockets[0].userTimeoutMs, 300000);
    EXPECT_EQ(webSockets[0], tcpSockets[0]);
    EXPECT_EQ(webSockets[0].sendBuffer, tcpSockets[0].sendBuffer);
    EXPECT_EQ(webSockets[0].receiveBuffer, tcpSockets[0].receiveBuffer);
}

// A pong costs the server about the same whatever the size of its payload, so a peer that
// floods pings and never reads is cut off before the server holds more for it than the
// bound of a session's sends, at every payload size down to none, before its login and
// after it; the server goes on serving others.
TEST_P(WebListener, APeerThatPingsWithoutReadingIsCutOffAtTheSendBound)
{
    LobbyTestServer server(webOptions(Tls()));
    ASSERT_NE(server.WebSocketPort(), 0);
    int guest = 0;
    for (size_t payload : {0, 1, 4, 125}) {
        for (bool loggedIn : {false, true}) {
            SCOPED_TRACE(std::to_string(payload) + "-byte pings, " + (loggedIn ? "logged in" : "before login"));
            RawPeer peer(server.WebSocketPort(), Tls());
            ASSERT_TRUE(RawWebSocket::Open(peer, server.WebSocketPort()));
            if (loggedIn)
                peer.Write(RawWebSocket::Frame(RawWebSocket::Binary,
                                               MakePacket(GuestInit("Flood" + std::to_string(++guest)))->ToString()));
            const std::string ping = RawWebSocket::Frame(RawWebSocket::Ping, std::string(payload, 'p'));
            std::string pings;
            while (pings.size() < 8192)
                pings += ping;
            // The kernel's buffers take a few hundred KiB of pongs, the server may hold about
            // 1 MiB more; 8 MiB of pings is far beyond both at every size.
            const size_t before = heapInUse();
            size_t peak = before;
            size_t written = 0;
            bool cutOff = false;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (written < 8 * 1048576 && std::chrono::steady_clock::now() < deadline) {
                if (!peer.WriteFor(pings, std::chrono::seconds(10))) {
                    cutOff = true;
                    break;
                }
                written += pings.size();
                peak = std::max(peak, heapInUse());
            }
            EXPECT_TRUE(cutOff) << written << " bytes of pings taken";
            EXPECT_LT(peak - before, 4 * AsioSendBuffer::MaxCapacity)
                << "the server held " << (peak - before) / 1024 << " KiB after " << written << " bytes of pings";
            EXPECT_TRUE(eventually([&] { return kernelConnections(server.WebSocketPort()) == 0; },
                                   std::chrono::seconds(10)));
        }
    }
    EXPECT_TRUE(guestLogsInOverWebSocket(server.WebSocketPort(), Tls(), "Other"));
}

// A peer that closes while messages are on their way to it, and reads on as the protocol
// asks, gets every one of them and the server's close, and then the end of the connection:
// no reset, however slowly it reads within the linger time.
TEST_P(WebListener, APeerThatClosesWithMessagesOnTheirWayReadsThemAllAndTheClose)
{
    LobbyTestServer server(webOptions(Tls()));
    ASSERT_NE(server.WebSocketPort(), 0);
    RawPeer peer(server.WebSocketPort(), Tls());
    std::shared_ptr<SessionData> session = openSession(server, peer);
    ASSERT_TRUE(session);
    // More than the kernel's buffers hold, less than the bound of the session's sends (each
    // line its own message, at what it costs the server).
    const int count = 1500;
    sendChatLines(server, std::move(session), count);
    peer.Write(RawWebSocket::Frame(RawWebSocket::Close, std::string("\x03\xe8", 2)));
    int binary = 0;
    bool closeFrame = false;
    std::string bytes;
    std::string chunk;
    boost::system::error_code end;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(ServerLobbyThread::CloseLingerSec);
    while (!end && std::chrono::steady_clock::now() < deadline) {
        // A peer on a slow line: the kernel still holds unsent bytes for it when the server's
        // close has been written.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        end = peer.ReadSome(chunk, 16384, std::chrono::seconds(5));
        bytes += chunk;
        int opcode = 0;
        std::string payload;
        while (RawWebSocket::TakeFrame(bytes, opcode, payload)) {
            binary += opcode == RawWebSocket::Binary;
            closeFrame = closeFrame || opcode == RawWebSocket::Close;
        }
    }
    EXPECT_EQ(binary, 1 + count); // the server's announcement, then the lines
    EXPECT_TRUE(closeFrame);
    EXPECT_EQ(end, boost::asio::error::eof) << end.message();
    // The server closed first, so the kernel may keep its side in TIME-WAIT; the descriptor
    // is given back.
    peer.Close();
    EXPECT_TRUE(eventually([&] { return acceptedSockets(server.WebSocketPort()).empty(); }, std::chrono::seconds(5)));
}

// A peer that closes with messages on their way and then never reads has the closing
// handshake's time-out (and under TLS the shutdown's) and then the linger time to read
// them: then its connection is reset.
TEST_P(WebListener, APeerThatClosesWithMessagesOnTheirWayAndNeverReadsIsResetInBoundedTime)
{
    LobbyTestServer server(webOptions(Tls()));
    ASSERT_NE(server.WebSocketPort(), 0);
    RawPeer peer(server.WebSocketPort(), Tls());
    std::shared_ptr<SessionData> session = openSession(server, peer);
    ASSERT_TRUE(session);
    sendChatLines(server, std::move(session), 1500);
    peer.Write(RawWebSocket::Frame(RawWebSocket::Close, std::string("\x03\xe8", 2)));
    // The library's time-outs are 5 s each, as the linger time is.
    EXPECT_TRUE(eventually([&] { return kernelConnections(server.WebSocketPort()) == 0; },
                           std::chrono::seconds(3 * ServerLobbyThread::CloseLingerSec + 5)))
        << "the server still holds the connection";
}

// A peer that stops reading is closed by the server at the bound of its sends; its closing
// handshake (and under TLS the library's shutdown behind it) waits for a read that never
// comes, so the connection ends after the same linger time as a TCP session's.
TEST_P(WebListener, AConnectionTheServerClosedEndsWithinTheLingerTimeThoughThePeerNeverReads)
{
    LobbyTestServer server(webOptions(Tls()));
    ASSERT_NE(server.WebSocketPort(), 0);
    RawPeer peer(server.WebSocketPort(), Tls());
    std::shared_ptr<SessionData> session = openSession(server, peer);
    ASSERT_TRUE(session);
    // Twice the bound of the session's sends, which the peer never reads.
    sendChatLines(server, std::move(session), 2 * 1048576 / 300);
    // Neither the process nor the kernel (which would keep an orphan with unsent data for
    // minutes while the peer's window stays shut) holds it any longer.
    EXPECT_TRUE(eventually([&] { return kernelConnections(server.WebSocketPort()) == 0; },
                           std::chrono::seconds(ServerLobbyThread::CloseLingerSec + 5)))
        << "the server still holds the connection";
    EXPECT_TRUE(guestLogsInOverWebSocket(server.WebSocketPort(), Tls(), "Next"));
}

// The same peer, answering the server's close with its own before it stops reading for good:
// the closing handshake is then over at once on the server's side, and what the kernel still
// holds for the peer must not keep the connection any longer than the linger time. (Where
// everything reached the peer's buffers, the server's end only waits for the peer's close,
// holding nothing, until the kernel's own time-out.)
TEST_P(WebListener, AConnectionClosedAtTheBoundWhosePeerAnswersTheCloseAndNeverReadsEndsWithinTheLingerTime)
{
    LobbyTestServer server(webOptions(Tls()));
    ASSERT_NE(server.WebSocketPort(), 0);
    RawPeer peer(server.WebSocketPort(), Tls());
    std::shared_ptr<SessionData> session = openSession(server, peer);
    ASSERT_TRUE(session);
    sendChatLines(server, session, 2 * 1048576 / 300);
    ASSERT_TRUE(eventually([&] { return session->GetState() == SessionData::SessionStateClosed; },
                           std::chrono::seconds(5)));
    session.reset();
    const auto closed = std::chrono::steady_clock::now();
    peer.Write(RawWebSocket::Frame(RawWebSocket::Close, std::string("\x03\xe8", 2)));
    EXPECT_TRUE(eventually([&] { return kernelConnections(server.WebSocketPort()) == 0; },
                           std::chrono::seconds(ServerLobbyThread::CloseLingerSec + 5)))
        << "the server still holds the connection "
        << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - closed).count()
        << " s after its close: ";
    EXPECT_TRUE(guestLogsInOverWebSocket(server.WebSocketPort(), Tls(), "Next"));
}

// A draft-76 client cannot carry binary messages: it is told at the handshake, and no session
// is made for it.
TEST_P(WebListener, ADraft76HandshakeIsRefusedWithUpgradeRequired)
{
    LobbyTestServer server(webOptions(Tls()));
    ASSERT_NE(server.WebSocketPort(), 0);
    RawPeer peer(server.WebSocketPort(), Tls());
    peer.Write(RawWebSocket::Handshake(server.WebSocketPort(), ""));
    std::string head;
    ASSERT_TRUE(RawWebSocket::ReadHead(peer, head));
    EXPECT_EQ(head.rfind("HTTP/1.1 426 Upgrade Required\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("Sec-WebSocket-Version: 13\r\n"), std::string::npos) << head;
    const std::string text = ServerAcceptWebHelper::UnsupportedVersionText;
    std::string body;
    ASSERT_TRUE(peer.Read(text.size(), body));
    EXPECT_EQ(body, text);
    EXPECT_TRUE(peer.WaitForClose());
    unsigned sessions = 1;
    server.RunOnLobby([&] { sessions = server.Lobby().GetLobbySessionManager().GetRawSessionCount(); });
    EXPECT_EQ(sessions, 0u);
    // Versions 13, 8 and 7 frame alike and are welcome.
    for (const char *version : {"13", "8", "7"}) {
        RawPeer client(server.WebSocketPort(), Tls());
        client.Write(RawWebSocket::Handshake(server.WebSocketPort(), version));
        ASSERT_TRUE(RawWebSocket::ReadHead(client, head)) << version;
        EXPECT_EQ(head.rfind("HTTP/1.1 101", 0), 0u) << version << ": " << head;
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, WebListener, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Tls" : "Plain"; });

// The certificate and key are read once, when the listener starts: a listener without them
// does not listen, and one that has them does not read them again for every connection.
TEST(WebListenerTls, TheListenerLoadsItsCertificateOnceAndNotAtEveryConnection)
{
    {
        LobbyTestOptions options = webOptions(true);
        options.installTlsFiles = false;
        LobbyTestServer server(options);
        EXPECT_EQ(server.WebSocketPort(), 0);
        EXPECT_EQ(server.Gui().count("SignalNetServerError(8"), 1);
    }
    LobbyTestServer server(webOptions(true));
    ASSERT_NE(server.WebSocketPort(), 0);
    const std::filesystem::path tls = std::filesystem::path(server.Config().getConfigFileName()).parent_path() / "tls";
    ASSERT_TRUE(std::filesystem::exists(tls / "server.crt"));
    std::filesystem::remove_all(tls);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(guestLogsInOverWebSocket(server.WebSocketPort(), true, "Tls" + std::to_string(i))) << i;
}

} // namespace

// The websocket listener against peers that no library would be: one that pings and never
// reads, one that stops reading while the server writes to it, a draft-76 client; and what
// every accepted connection gets from the listener (socket options, one TLS context).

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
#include "net/senderhelper.h"
#include "net/server/serveracceptwebhelper.h"
#include "net/server/serverlobbythread.h"
#include "net/sessiondata.h"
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

// The library answers every ping with a pong behind what the peer has not read; a peer that
// floods pings and never reads is cut off at the bound of a session's sends, before its
// login and after it, and the server goes on serving others.
TEST_P(WebListener, APeerThatPingsWithoutReadingIsCutOffAtTheSendBound)
{
    LobbyTestServer server(webOptions(Tls()));
    ASSERT_NE(server.WebSocketPort(), 0);
    for (bool loggedIn : {false, true}) {
        SCOPED_TRACE(loggedIn ? "logged in" : "before login");
        RawPeer peer(server.WebSocketPort(), Tls());
        ASSERT_TRUE(RawWebSocket::Open(peer, server.WebSocketPort()));
        if (loggedIn)
            peer.Write(RawWebSocket::Frame(RawWebSocket::Binary,
                                           MakePacket(GuestInit(Tls() ? "FloodTls" : "Flood"))->ToString()));
        std::string pings;
        for (int i = 0; i < 64; ++i)
            pings += RawWebSocket::Frame(RawWebSocket::Ping, std::string(125, 'p'));
        // The pongs the server may hold come to about 1 MiB, its kernel buffers to a few
        // hundred KiB more; 24 MiB of pings is far beyond both.
        size_t written = 0;
        bool cutOff = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (written < 24 * 1048576 && std::chrono::steady_clock::now() < deadline) {
            if (!peer.WriteFor(pings, std::chrono::seconds(10))) {
                cutOff = true;
                break;
            }
            written += pings.size();
        }
        EXPECT_TRUE(cutOff) << written << " bytes of pings taken";
        EXPECT_TRUE(eventually([&] { return kernelConnections(server.WebSocketPort()) == 0; },
                               std::chrono::seconds(10)));
    }
    EXPECT_TRUE(guestLogsInOverWebSocket(server.WebSocketPort(), Tls(), "Other"));
}

// A peer that stops reading is closed by the server at the bound of its sends; its closing
// handshake (and under TLS the library's shutdown behind it) waits for a read that never
// comes, so the connection ends after the same linger time as a TCP session's.
TEST_P(WebListener, AConnectionTheServerClosedEndsWithinTheLingerTimeThoughThePeerNeverReads)
{
    LobbyTestServer server(webOptions(Tls()));
    ASSERT_NE(server.WebSocketPort(), 0);
    RawPeer peer(server.WebSocketPort(), Tls());
    ASSERT_TRUE(RawWebSocket::Open(peer, server.WebSocketPort()));
    std::shared_ptr<SessionData> session;
    ASSERT_TRUE(eventually(
        [&] {
            server.RunOnLobby([&] {
                const auto sessions = server.Lobby().GetLobbySessionManager().GetAllSessions();
                if (!sessions.empty())
                    session = sessions.front();
            });
            return session != nullptr;
        },
        std::chrono::seconds(5)));
    // Twice the bound of the session's sends, which the peer never reads.
    const std::shared_ptr<NetPacket> packet = chatPacket(std::string(300, 'x'));
    server.RunOnLobby([&] {
        for (int i = 0; i < 2 * 1048576 / 300; ++i)
            server.Lobby().GetSender().Send(session, packet);
    });
    session.reset();
    // Neither the process nor the kernel (which would keep an orphan with unsent data for
    // minutes while the peer's window stays shut) holds it any longer.
    EXPECT_TRUE(eventually([&] { return kernelConnections(server.WebSocketPort()) == 0; },
                           std::chrono::seconds(ServerLobbyThread::CloseLingerSec + 5)))
        << "the server still holds the connection";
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

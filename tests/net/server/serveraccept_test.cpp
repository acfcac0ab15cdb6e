/*
 * Checks how the server takes connections: over TLS, over WebSocket, on ports it cannot have, and
 * as a separate program. The tests inside the process mostly start a LobbyTestServer on a port
 * picked by the system and let a guest log in, where a player id other than 0 shows that the path
 * from socket to lobby works. Failures to listen show as a local port of 0 together with a call
 * recorded by the fake GUI. The origin and resource rules are tested as plain function calls,
 * without a connection.
 */
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "acceptedsockets.h"
#include "lobbytestserver.h"
#include "net/server/serveraccepthelper.h"
#include "net/server/serveracceptwebhelper.h"
#include "net/server/serverlobbythread.h"
#include "support/childexit.h"
#include "support/rawpeer.h"
#include "support/tempconfighome.h"
#include "support/websockettestclient.h"

namespace {

TEST(ServerAccept, TlsClientLogsIn)
{
    LobbyTestOptions options;
    options.tls = true;
    LobbyTestServer server(options);
    ASSERT_NE(server.Port(), 0);
    LobbyTestClient client(server.Port(), true);
    EXPECT_NE(client.LoginGuest("Alice"), 0u);
}

// The handshakes compute on a thread of their own: clients that connect together, one that
// never starts its handshake and one that sends garbage do not hold each other up, the broken
// one is closed, and the server stops cleanly with a handshake still waiting.
TEST(ServerAccept, TlsHandshakesGoOnBesideStalledOnesAndStopWithTheServer)
{
    LobbyTestOptions options;
    options.tls = true;
    // Held by pointer, so the test can stop the server while the silent connection is still open.
    auto server = std::make_unique<LobbyTestServer>(options);
    ASSERT_NE(server->Port(), 0);
    // Neither of these two speaks TLS. This one sends nothing, which keeps its handshake pending
    // until the server stops.
    RawPeer silent(server->Port(), false);
    RawPeer broken(server->Port(), false);
    broken.Write(std::string(64, 'x'));
    std::vector<std::unique_ptr<LobbyTestClient>> clients;
    // All four are connected before the first logs in, so their connections exist at the same
    // time.
    for (int i = 0; i < 4; ++i)
        clients.push_back(std::make_unique<LobbyTestClient>(server->Port(), true));
    for (size_t i = 0; i < clients.size(); ++i)
        EXPECT_NE(clients[i]->LoginGuest("Player" + std::to_string(i)), 0u) << i;
    EXPECT_TRUE(broken.WaitForClose());
    clients.clear();
    // The destructor also expects the server's threads to be joined, which a handshake that cannot
    // be abandoned would prevent.
    server.reset();
    EXPECT_TRUE(silent.WaitForClose());
}

TEST(ServerAccept, TlsWithoutCertificateIsAServerErrorAndNothingListens)
{
    LobbyTestOptions options;
    options.tls = true;
    // The server is asked for TLS but finds no certificate files. Its constructor still returns,
    // so the failure has to be read from the port and the GUI.
    options.installTlsFiles = false;
    LobbyTestServer server(options);
    EXPECT_EQ(server.Port(), 0);
    EXPECT_EQ(server.Gui().count("SignalNetServerError(8"), 1);
}

TEST(ServerAccept, PortInUseOrPrivilegedIsReported)
{
    LobbyTestServer first;
    ServerLobbyThread &lobby = first.Lobby();
    FakeGuiInterface gui;
    struct Case
    {
        unsigned port;
        const char *expected;
    };
    // The first case takes the port on which the running server already listens. The second needs
    // an ordinary user, because a process with the right to bind ports below 1024 could get port
    // 80.
    const std::vector<Case> cases = {{first.Port(), "SignalNetServerError(8,0)"}, {80, "SignalNetServerError(3,0)"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.port);
        auto helper = std::make_shared<ServerAcceptHelper>(gui, lobby.GetIOServicePtr(), false, ServerTlsFiles());
        // The outcome is read straight after this call, so Listen has to report a failure before
        // it returns.
        helper->Listen(c.port, false, std::string(), first.Lobby().shared_from_this());
        EXPECT_EQ(helper->GetLocalPort(), 0);
        ASSERT_FALSE(gui.calls.empty());
        EXPECT_EQ(gui.calls.back(), c.expected);
    }
}

TEST(ServerAccept, WebSocketClientLogsInWithAndWithoutLengthPrefix)
{
    LobbyTestOptions options;
    options.webSocket = true;
    options.mode = SERVER_MODE_INTERNET_NOAUTH;
    LobbyTestServer server(options);
    ASSERT_NE(server.WebSocketPort(), 0);
    for (bool prefixed : {true, false}) {
        SCOPED_TRACE(prefixed);
        // The unknown name is offered in both rounds. With the known one beside it the server must
        // choose that; with the unknown one alone it must choose none, and packets then travel
        // without a length prefix.
        std::vector<std::string> offered = {"other"};
        if (prefixed)
            offered.push_back("tavolex-len-v1");
        WebSocketTestClient client(server.WebSocketPort(), false, offered);
        ASSERT_TRUE(client.WaitForOpen());
        EXPECT_EQ(client.Subprotocol(), prefixed ? "tavolex-len-v1" : "");
        // One message comes before the client has sent anything, so the answer to the login is the
        // second, at index 1.
        ASSERT_TRUE(client.WaitForMessages(1));
        std::string init = MakePacket(GuestInit(prefixed ? "WebA" : "WebB"))->ToString();
        if (prefixed)
            init = RawPeer::Frame(init);
        // The text message must bring neither an answer nor a close: the next message has to be
        // the acknowledgement of the binary one.
        client.SendText("ignored");
        client.SendBinary(init);
        ASSERT_TRUE(client.WaitForMessages(2));
        std::string ack = client.Messages()[1].payload;
        // Drops the four length bytes, since NetPacket::Create takes the bare body.
        if (prefixed)
            ack = ack.substr(4);
        std::shared_ptr<NetPacket> packet = NetPacket::Create(ack.data(), ack.size());
        ASSERT_TRUE(packet);
        EXPECT_TRUE(packet->GetEnvelope()->has_initackmessage());
        EXPECT_FALSE(client.IsClosed());
        // Small packets leave at once, as on TCP sessions, not behind the peer's delayed
        // acknowledgement of the last ones.
        const std::vector<AcceptedSocket> accepted = acceptedSockets(server.WebSocketPort());
        // Without this check an empty list would let the loop below pass without testing a socket.
        ASSERT_FALSE(accepted.empty());
        for (const AcceptedSocket &socket : accepted)
            EXPECT_EQ(socket.noDelay, 1);
    }
}

TEST(ServerAccept, WebSocketHandshakeChecksResource)
{
    LobbyTestOptions options;
    options.webSocket = true;
    options.webSocketResource = "/tavolex";
    LobbyTestServer server(options);
    WebSocketTestClient client(server.WebSocketPort(), false);
    // The client is given no resource, so the connection must not open with its default one. A
    // refusal and a lack of any answer look the same here.
    EXPECT_FALSE(client.WaitForOpen(std::chrono::milliseconds(3000)));
}

TEST(ServerAccept, WebSocketOriginRules)
{
    struct Case
    {
        const char *configured;
        const char *requested;
        bool accepted;
    };
    // An empty setting accepts even a missing origin. A configured host matches under http and
    // https and with a leading www, but the comparison heeds case and covers the whole host, so
    // example.org.evil fails although it begins with the right name.
    const std::vector<Case> cases = {
        {"", "", true},
        {"", "http://anything", true},
        {"example.org", "http://example.org", true},
        {"example.org", "http://www.example.org", true},
        {"example.org", "https://example.org", true},
        {"example.org", "http://Example.org", false},
        {"example.org", "null", false},
        {"example.org", "", false},
        {"example.org", "http://example.org.evil", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.configured) + " / " + c.requested);
        EXPECT_EQ(ServerAcceptWebHelper::IsOriginAccepted(c.configured, c.requested), c.accepted);
    }
    EXPECT_TRUE(ServerAcceptWebHelper::IsResourceAccepted("/a", "/a"));
    // A query counts as part of the resource, so it breaks the match.
    EXPECT_FALSE(ServerAcceptWebHelper::IsResourceAccepted("/a", "/a?x=1"));
}

TEST(ServerProgram, StartsAcceptsALoginAndStopsOnSigterm)
{
    // Created before the fork, so that it is in place when the child starts.
    TempConfigHome home;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        // The list of arguments is variadic, so the null that ends it needs the cast to have the
        // type of a char pointer.
        execl(TAVOLEX_SERVER_PROGRAM, TAVOLEX_SERVER_PROGRAM, "--port", "0", "--no-websocket", static_cast<char *>(nullptr));
        // Reached only when the program could not be started. _exit leaves without running the
        // test process's exit handlers a second time in the child.
        _exit(127);
    }
    // With this copy of the write end open, fgets would never see the end of the output if the
    // child died early.
    close(out[1]);
    FILE *stream = fdopen(out[0], "r");
    char line[256];
    unsigned port = 0;
    // Lines that do not match leave the port at 0 and the loop reads on; it ends with the line
    // that names a port or with the end of the output.
    while (port == 0 && fgets(line, sizeof(line), stream))
        std::sscanf(line, "Listening on TCP port %u", &port);
    ASSERT_NE(port, 0u);
    {
        // The inner block closes this connection before the server is told to stop.
        LobbyTestClient client(static_cast<unsigned short>(port));
        EXPECT_NE(client.LoginGuest("Alice"), 0u);
    }
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    if (!waitForChildExit(pid, status))
        FAIL() << "the server did not stop";
    // Closed only after the child has ended, because output written to a pipe without a reader
    // would raise SIGPIPE in it.
    fclose(stream);
    // A process killed by the signal would not count as exited, so this shows that the program
    // handled SIGTERM and ended by itself.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace

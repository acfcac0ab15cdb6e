// The client from its start to the lobby against a scripted loopback server.
#include <cstdlib>

#include <gtest/gtest.h>

#include "net/client/scriptedserver.h"
#include "net/client/servercertificate.h"
#include "support/reservedport.h"
#include "support/testca.h"

using namespace serverpackets;

namespace {

// Builds the text a reported error leaves in the recorded gui calls: ErrorCall(101) gives
// "SignalNetClientError(101,0)". The comma after the id keeps short ids apart from longer ones, so
// a search for id 1 does not hit 101 or 118. The second number stays 0 unless a case expects a
// further code.
std::string ErrorCall(int id, int os = 0)
{
    return "SignalNetClientError(" + std::to_string(id) + "," + std::to_string(os) + ")";
}


} // namespace

TEST(ClientConnect, LanLoginReachesLobbyAndSendsKeptBackRequestsAfterLogin)
{
    ScriptedServer server;
    ClientUnderTest c;
    c.Start(server.Port());
    // Asked for before the session exists: must leave after the login, in order.
    c.client->SendLobbyChatMessage("hello");
    // The empty password and the false flag come out as absent fields in the packet, not as empty
    // or false ones; the has_ checks on the join message below rely on that difference.
    c.client->SendJoinGame(4, "", true, false);
    server.Send(Announce(AnnounceMessage::serverTypeLAN));

    // The wait yields something that tests false when no such packet came, so the ASSERT must
    // stand before the dereference.
    auto init = server.WaitForPacket(TavolexMessage::Type_InitMessage);
    ASSERT_TRUE(init);
    const InitMessage &msg = init->GetEnvelope()->initmessage();
    EXPECT_EQ(msg.login(), InitMessage::unauthenticatedLogin);
    EXPECT_EQ(msg.nickname(), "Tester");
    // A LAN login carries no user data, and with no guid.tmp in this client's cache there is no
    // earlier session to name. The second client at the end of the test covers the opposite case.
    EXPECT_FALSE(msg.has_clientuserdata());
    EXPECT_FALSE(msg.has_mylastsessionid());
    EXPECT_EQ(msg.requestedversion().majorversion(), 5u);
    EXPECT_EQ(msg.buildid(), 0x01020104u);
    // Chat and join were requested before the announcement, yet the login is the one packet
    // received so far: both requests are held until the server acknowledges the login.
    EXPECT_EQ(server.ReceivedTypes(), std::vector<int>{TavolexMessage::Type_InitMessage});

    // The 5 becomes the client's own player id, which GetGuiPlayerId returns further down.
    server.Send(InitAck(5, std::string("0123456789abcdef")));
    auto chat = server.WaitForPacket(TavolexMessage::Type_ChatRequestMessage);
    auto join = server.WaitForPacket(TavolexMessage::Type_JoinExistingGameMessage);
    ASSERT_TRUE(chat && join);
    EXPECT_EQ(chat->GetEnvelope()->chatrequestmessage().chattext(), "hello");
    EXPECT_FALSE(chat->GetEnvelope()->chatrequestmessage().has_targetgameid());
    EXPECT_EQ(join->GetEnvelope()->joinexistinggamemessage().gameid(), 4u);
    EXPECT_FALSE(join->GetEnvelope()->joinexistinggamemessage().has_spectateonly());
    EXPECT_FALSE(join->GetEnvelope()->joinexistinggamemessage().has_password());
    // Compares the whole list, so a repeated login, a request sent twice or a swapped order would
    // fail as well.
    EXPECT_EQ(server.ReceivedTypes(),
              (std::vector<int>{TavolexMessage::Type_InitMessage, TavolexMessage::Type_ChatRequestMessage,
                                TavolexMessage::Type_JoinExistingGameMessage}));

    // Wait for the last stage before taking the snapshot; otherwise the list could be read while
    // the client thread is still adding to it and come out too short.
    ASSERT_TRUE(c.gui.waitForCount("SignalNetClientConnect(5)", 1));
    std::vector<std::string> calls = c.gui.snapshot();
    std::vector<std::string> stages;
    for (const auto &call : calls)
        if (call.rfind("SignalNetClientConnect(", 0) == 0)
            stages.push_back(call);
    // Stage 2 does not occur in this run, and the exact comparison also fails if a stage is
    // repeated.
    EXPECT_EQ(stages, (std::vector<std::string>{"SignalNetClientConnect(1)", "SignalNetClientConnect(3)",
                                                "SignalNetClientConnect(4)", "SignalNetClientConnect(5)"}));
    EXPECT_EQ(c.client->GetGuiPlayerId(), 5u);

    // The lobby lists: a game with two players whose details the client asks for once.
    server.Send(GameListNew(3, "Table", {7, 8}, {9}));
    auto request = server.WaitForPacket(TavolexMessage::Type_PlayerInfoRequestMessage);
    ASSERT_TRUE(request);
    const auto &ids = request->GetEnvelope()->playerinforequestmessage().playerids();
    // Players 7 and 8 and spectator 9 are asked for in one request, players first.
    EXPECT_EQ(std::vector<unsigned>(ids.begin(), ids.end()), (std::vector<unsigned>{7, 8, 9}));
    server.Send(PlayerInfoReply(7, "Anna"));
    server.Send(PlayerInfoReply(8, "Ben", 3));
    // Ben's reply is sent last, so once his change is signalled Anna's has been handled too, and
    // the lookups below can rely on both.
    ASSERT_TRUE(c.gui.waitForCount("SignalNetClientPlayerChanged(8", 1));
    EXPECT_EQ(c.client->GetGameInfo(3).name, "Table");
    EXPECT_EQ(c.client->GetGameInfo(3).players, (std::list<unsigned>{7, 8}));
    EXPECT_EQ(c.client->GetGameIdOfPlayer(8), 3u);
    EXPECT_EQ(c.client->GetGameIdOfPlayer(9), 0u) << "spectators are no players";
    EXPECT_TRUE(c.client->GetPlayerInfo(8).isAdmin);
    // An id without known details yields a placeholder made from the number instead of an error.
    EXPECT_EQ(c.client->GetPlayerInfo(42).playerName, "#42");
    // Starts at a value other than 7, so the check below proves that the lookup wrote it.
    unsigned id = 0;
    EXPECT_TRUE(c.client->GetPlayerIdFromName("Anna", id));
    EXPECT_EQ(id, 7u);

    // A session file from an earlier run goes out with the login, padded to 16 bytes.
    ClientUnderTest second;
    // Written before Start, so the file is already there when the client prepares its login.
    second.cache.write("guid.tmp", "0123456789");
    ScriptedServer server2;
    second.Start(server2.Port());
    server2.Send(Announce(AnnounceMessage::serverTypeLAN));
    auto init2 = server2.WaitForPacket(TavolexMessage::Type_InitMessage);
    ASSERT_TRUE(init2);
    // Ten characters plus six zero bytes make the 16.
    EXPECT_EQ(init2->GetEnvelope()->initmessage().mylastsessionid(), std::string("0123456789") + std::string(6, '\0'));
}

// With this server type the client shows the login dialog and holds its login back until SetLogin
// supplies the name, the password and the guest choice.
TEST(ClientConnect, LoginDialogOutcomes)
{
    struct Case
    {
        const char *name;
        std::string password;
        bool guest;
        InitMessage::LoginType expected;
        // Whether the packet has the user data field at all; an empty password must leave it out,
        // not send it empty.
        bool sendsPassword;
    };
    // The guest flag decides before the password does: the third case passes one, and it must not
    // leave the client. An empty password without the flag still counts as an authenticated login.
    const Case cases[] = {
        {"registered", "secret", false, InitMessage::authenticatedLogin, true},
        {"no password", "", false, InitMessage::authenticatedLogin, false},
        {"guest", "ignored", true, InitMessage::guestLogin, false},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        ScriptedServer server;
        ClientUnderTest c;
        c.Start(server.Port());
        server.Send(Announce(AnnounceMessage::serverTypeInternetAuth));
        // SetLogin answers the dialog, so the test waits until it has been shown.
        ASSERT_TRUE(c.gui.waitForCount("SignalNetClientLoginShow()", 1));
        // Lobby messages while the dialog is open are dropped without harm.
        server.Send(GameListNew(1, "early", {7}));
        c.client->SetLogin("Player One", tc.password, tc.guest);
        auto init = server.WaitForPacket(TavolexMessage::Type_InitMessage);
        ASSERT_TRUE(init);
        const InitMessage &msg = init->GetEnvelope()->initmessage();
        EXPECT_EQ(msg.login(), tc.expected);
        EXPECT_EQ(msg.nickname(), "Player One");
        EXPECT_EQ(msg.has_clientuserdata(), tc.sendsPassword);
        if (tc.sendsPassword) {
            EXPECT_EQ(msg.clientuserdata(), tc.password);
        }
        EXPECT_EQ(c.gui.count("SignalNetClientGameListNew"), 0);
    }
}

// The table behaves as for a client at 2.1 beta 3. A higher major or minor number gives notice
// 231, the same version with a higher beta gives 232, and an older one gives nothing. Numbers are
// compared from the left: 2.0 beta 9 and 1.9 stay silent although one of their later parts is
// higher.
TEST(ClientConnect, ReleaseNotices)
{
    struct Case
    {
        unsigned major, minor, beta;
        int notice; // 0 for none
    };
    const Case cases[] = {{2, 1, 3, 0}, {2, 2, 3, 231}, {3, 0, 0, 231}, {2, 1, 4, 232}, {2, 0, 9, 0}, {1, 9, 3, 0}};
    for (const Case &tc : cases) {
        SCOPED_TRACE(std::to_string(tc.major) + "." + std::to_string(tc.minor) + " beta " + std::to_string(tc.beta));
        ScriptedServer server;
        ClientUnderTest c;
        c.Start(server.Port());
        server.Send(Announce(AnnounceMessage::serverTypeLAN, tc.major, tc.minor, tc.beta));
        // The login answers the announcement, so its arrival shows that the announcement was read,
        // and also that a notice does not stop the client from logging in.
        ASSERT_TRUE(server.WaitForPacket(TavolexMessage::Type_InitMessage));
        // Both counts are checked in all cases, so a new version must not trigger the beta notice
        // as well.
        EXPECT_EQ(c.gui.count("SignalNetClientNotification(231)"), tc.notice == 231 ? 1 : 0);
        EXPECT_EQ(c.gui.count("SignalNetClientNotification(232)"), tc.notice == 232 ? 1 : 0);
    }
}

TEST(ClientConnect, ServerErrorsEndTheClientWithTheirIds)
{
    // Pairs the reason sent by the server with the id the gui must receive. The last entry,
    // custReserved, is reported under id 1.
    const std::pair<ErrorMessage::ErrorReason, int> cases[] = {
        {ErrorMessage::initVersionNotSupported, 101}, {ErrorMessage::initServerFull, 103},
        {ErrorMessage::initAuthFailure, 104},         {ErrorMessage::initPlayerNameInUse, 106},
        {ErrorMessage::initInvalidPlayerName, 107},   {ErrorMessage::initServerMaintenance, 102},
        {ErrorMessage::initBlocked, 133},             {ErrorMessage::avatarTooLarge, 125},
        {ErrorMessage::invalidPacket, 18},            {ErrorMessage::invalidState, 19},
        {ErrorMessage::kickedFromServer, 118},        {ErrorMessage::bannedFromServer, 119},
        {ErrorMessage::blockedByServer, 120},         {ErrorMessage::sessionTimeout, 121},
        {ErrorMessage::custReserved, 1},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.second);
        ScriptedServer server;
        ClientUnderTest c;
        c.Start(server.Port());
        server.Send(Announce(AnnounceMessage::serverTypeLAN));
        // Makes the error arrive as the answer to a login already sent, not ahead of it.
        ASSERT_TRUE(server.WaitForPacket(TavolexMessage::Type_InitMessage));
        server.Send(Error(tc.first));
        ASSERT_TRUE(c.gui.waitForCount("SignalNetClientError(", 1));
        EXPECT_EQ(c.gui.count(ErrorCall(tc.second)), 1);
        EXPECT_TRUE(c.client->Join(5000)) << "the client thread ends after an error";
        // The scripted server does not hang up here; the client has to close the connection
        // itself.
        EXPECT_TRUE(server.WaitForClose());
    }
    // While the login dialog waits, an error ends the client just as well.
    ScriptedServer server;
    ClientUnderTest c;
    c.Start(server.Port());
    server.Send(Announce(AnnounceMessage::serverTypeInternetAuth));
    // From here the client waits for a SetLogin that does not come, so it must keep reading from
    // the server meanwhile.
    ASSERT_TRUE(c.gui.waitForCount("SignalNetClientLoginShow()", 1));
    server.Send(Error(ErrorMessage::initBlocked));
    ASSERT_TRUE(c.gui.waitForCount(ErrorCall(133), 1));
}

TEST(ClientConnect, ClientSideFailuresReportTheirIdsOnce)
{
    // A port that nobody listens on.
    const ReservedPort reserved;
    const unsigned short closedPort = reserved.port();
    struct Case
    {
        const char *name;
        std::string address;
        unsigned port;
        bool ipv6;
        std::string expected; // the report, or its beginning when the system code varies
    };
    // Port 1023 is the highest one below the unprivileged range, which starts at 1024. Names under
    // .invalid are reserved and do not resolve. With IPv6 chosen for an IPv4 address the system
    // code may differ, so that entry gives just the beginning of the report.
    const Case cases[] = {
        {"empty address", "", 7234, false, ErrorCall(2)},
        {"privileged port", "127.0.0.1", 1023, false, ErrorCall(3)},
        {"unknown name", "nonexistent.invalid", 7234, false, ErrorCall(7)},
        {"refused", "127.0.0.1", closedPort, false, ErrorCall(11, ECONNREFUSED)},
        {"refused with IPv6 chosen", "127.0.0.1", closedPort, true, "SignalNetClientError(29,"},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        ClientUnderTest c;
        // Set up by hand instead of through Start, so that address, port and the IPv6 choice from
        // the table go straight into Init, which has to come before Run.
        c.client = std::make_shared<ClientThread>(c.gui, c.avatars, nullptr);
        c.client->Init(tc.address, "", "", false, tc.port, tc.ipv6, false, false, "", "Tester", "", "");
        c.client->Run();
        // A longer limit than elsewhere, since a failing name lookup can take several seconds.
        ASSERT_TRUE(c.gui.waitForCount("SignalNetClientError(", 1, std::chrono::milliseconds(15000)));
        EXPECT_TRUE(c.client->Join(5000));
        // Tests for a beginning: the four entries made by ErrorCall end in a parenthesis and so
        // match in full, while the last leaves the system code open. Taking the last recorded
        // call, after Join, also shows that nothing is reported after the error.
        EXPECT_EQ(c.gui.snapshot().back().compare(0, tc.expected.size(), tc.expected), 0) << c.gui.snapshot().back();
        EXPECT_EQ(c.gui.count("SignalNetClientError("), 1);
    }
}

// Both cases start from a completed LAN login, then run a script that breaks the session from the
// server's side.
TEST(ClientConnect, ConnectionLostAndHostilePacketsEndTheClient)
{
    struct Case
    {
        const char *name;
        std::function<void(ScriptedServer &)> script;
        int expected;
    };
    // Ends an avatar transfer, request 3, for which no header was sent; the client must treat this
    // as an error and not ignore it.
    auto avatarEndWithoutHeader = [](ScriptedServer &s) {
        auto p = Make(TavolexMessage::Type_AvatarEndMessage);
        p->GetEnvelope()->mutable_avatarendmessage()->set_requestid(3);
        s.Send(p);
    };
    auto closeConnection = [](ScriptedServer &s) { s.CloseConnection(); };
    const Case cases[] = {
        {"avatar end without header", avatarEndWithoutHeader, 127},
        {"server closes", closeConnection, 16},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        ScriptedServer server;
        ClientUnderTest c;
        LoginLan(server, c);
        tc.script(server);
        ASSERT_TRUE(c.gui.waitForCount("SignalNetClientError(", 1));
        EXPECT_EQ(c.gui.count(ErrorCall(tc.expected)), 1);
        EXPECT_TRUE(c.client->Join(5000));
    }
}

TEST(ClientConnect, OwnAvatarThatCannotBeSentEndsTheLogin)
{
    ScriptedServer server;
    ClientUnderTest c;
    // Nothing writes missing.png, so the client starts with an avatar path it cannot read. That
    // alone does not keep it from sending its login; the failure comes when the server asks for
    // the picture.
    c.Start(server.Port(), false, "127.0.0.1", c.cache.file("missing.png"));
    server.Send(Announce(AnnounceMessage::serverTypeLAN));
    ASSERT_TRUE(server.WaitForPacket(TavolexMessage::Type_InitMessage));
    auto request = Make(TavolexMessage::Type_AvatarRequestMessage);
    request->GetEnvelope()->mutable_avatarrequestmessage()->set_requestid(1);
    request->GetEnvelope()->mutable_avatarrequestmessage()->set_avatarhash(std::string(16, '\x01'));
    server.Send(request);
    EXPECT_TRUE(c.gui.waitForCount(ErrorCall(124), 1));
}

TEST(ClientConnect, TlsChecksTheServerCertificate)
{
    // A refused certificate ends the client at the first handshake with the reason, never
    // with the "try again later" of a connection that failed.
    const TestCa &ca = TestCa::Instance();
    struct Case
    {
        const char *what;
        bool trustTheCa;
        std::string certFile;
        const char *address;
        ServerCertificateProblem problem;
    };
    // One thing is wrong per entry: the certificate with an unknown authority is used under the
    // right name, and the others have their authority trusted. That way the reported problem can
    // be traced to a single cause.
    const Case cases[] = {
        {"unknown authority", false, ca.serverCertFile, "localhost", ServerCertificateProblem::Untrusted},
        {"another host's name", true, ca.otherHostCertFile, "localhost", ServerCertificateProblem::WrongHost},
        {"address not in it", true, ca.otherHostCertFile, "127.0.0.1", ServerCertificateProblem::WrongHost},
        {"expired", true, ca.expiredCertFile, "localhost", ServerCertificateProblem::Expired},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.what);
        // OpenSSL takes its default authorities from this variable, so it is set before the client
        // starts. It applies to the whole process and is cleared after each round; the checks in
        // between are EXPECTs, because an ASSERT would leave the test before the clearing.
        if (tc.trustTheCa)
            ::setenv("SSL_CERT_FILE", ca.caCertFile.c_str(), 1);
        else
            ::unsetenv("SSL_CERT_FILE");
        ScriptedServer server(true, tc.certFile);
        ClientUnderTest c;
        c.Start(server.Port(), true, tc.address);
        // Here the second number holds the certificate problem, where a failed connection has the
        // system's code.
        EXPECT_TRUE(c.gui.waitForCount(ErrorCall(ClientThread::ErrServerCertificate, static_cast<int>(tc.problem)),
                                       1, std::chrono::milliseconds(10000)));
        EXPECT_TRUE(c.client->Join(5000));
        EXPECT_EQ(c.gui.count("SignalNetClientError("), 1);
        // Stage 4 stands for an established connection, which a refused certificate must not
        // reach.
        EXPECT_EQ(c.gui.count("SignalNetClientConnect(4)"), 0);
        ::unsetenv("SSL_CERT_FILE");
    }
    // Trusted authority and the right name: the session starts.
    {
        ::setenv("SSL_CERT_FILE", ca.caCertFile.c_str(), 1);
        ScriptedServer server(true);
        ClientUnderTest c;
        c.Start(server.Port(), true, "localhost");
        server.Send(Announce(AnnounceMessage::serverTypeLAN));
        EXPECT_TRUE(server.WaitForPacket(TavolexMessage::Type_InitMessage));
        EXPECT_EQ(c.gui.count("SignalNetClientError("), 0);
        // Ends the client before the environment changes, as changing it while another thread
        // reads it is not safe.
        c.Stop();
        ::unsetenv("SSL_CERT_FILE");
    }
}

TEST(ClientConnect, StartAndStopLeavesNothingBehind)
{
    // Stopped while connecting, once connected, and in the middle of a TLS handshake with a
    // peer that does not speak TLS.
    ScriptedServer server;
    // The 200 rounds split into 67 stopped right after the start, 67 once connected and 66 during
    // the handshake. They share one server, which sends no announcement, so no client gets as far
    // as a login.
    for (int i = 0; i < 200; ++i) {
        ClientUnderTest c;
        const int phase = i % 3;
        // Turns TLS on for the third phase although the server was created without it, so the
        // handshake finds no partner.
        c.Start(server.Port(), phase == 2);
        if (phase == 1)
            ASSERT_TRUE(c.gui.waitForCount("SignalNetClientConnect(4)", 1));
        else if (phase == 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Taken while the client still exists, and weak so that the test does not keep it alive
        // itself. If a pending handler still owned a shared pointer after Stop, expired() would
        // return false.
        std::weak_ptr<ClientThread> weak = c.client;
        c.Stop();
        EXPECT_TRUE(weak.expired()) << "a stopped client keeps no handler holding it, round " << i;
        // A deliberate stop is not an error, in contrast to the cut socket in the next test.
        EXPECT_EQ(c.gui.count("SignalNetClientError("), 0) << "round " << i;
    }
}

TEST(ClientConnect, SocketCutFromAnotherThreadEndsTheClient)
{
    // What the front end does when the client thread does not end in time.
    ScriptedServer server;
    ClientUnderTest c;
    LoginLan(server, c);
    // Called from the test's thread while the client thread is running. The client reports id 16,
    // the same as when the server closes the connection.
    c.client->CloseSocket();
    ASSERT_TRUE(c.gui.waitForCount("SignalNetClientError(16,0)", 1));
    EXPECT_TRUE(c.client->Join(5000));
    EXPECT_TRUE(server.WaitForClose());
}

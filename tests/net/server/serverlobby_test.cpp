/*
 * Runs a real lobby server in the test process and talks to it over sockets, checking what it does
 * with packets that do not fit the session's state, who gets the player list, when it is full, how
 * its timers act and what its statistics file holds. Clients send protobuf envelopes and judge the
 * server by the order of the packets that come back. Timer tests put a manual clock in place
 * first, move it, then wake the lobby's loop. State that belongs to the lobby is reached through
 * RunOnLobby or read after an answer shows that the work is done.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/monotonicclock.h"
#include "lobbytestserver.h"
#include "net/server/serverlobbythread.h"
#include "net/sessiondata.h"
#include "support/manualclock.h"
#include "support/tempfolder.h"

namespace {

// A missing packet, or one that is no error, gives -1, which equals none of the reasons the tests
// expect. A session that ended early thus shows up as a failed comparison and not as a null
// dereference.
ErrorMessage::ErrorReason ErrorOf(const std::shared_ptr<NetPacket> &packet)
{
    if (!packet || !packet->GetEnvelope()->has_errormessage())
        return static_cast<ErrorMessage::ErrorReason>(-1);
    return packet->GetEnvelope()->errormessage().errorreason();
}

std::shared_ptr<NetPacket> ChatRequest(const std::string &text)
{
    auto packet = EmptyPacket(TavolexMessage::Type_ChatRequestMessage);
    packet->GetEnvelope()->mutable_chatrequestmessage()->set_chattext(text);
    return packet;
}

std::shared_ptr<NetPacket> Subscription(SubscriptionRequestMessage::SubscriptionAction action)
{
    auto packet = EmptyPacket(TavolexMessage::Type_SubscriptionRequestMessage);
    packet->GetEnvelope()->mutable_subscriptionrequestmessage()->set_subscriptionaction(action);
    return packet;
}

// Sends a packet that the lobby answers at once with a state error: whatever the client
// receives before that error is everything the server had sent it until then.
std::vector<std::shared_ptr<NetPacket>> DrainUntilStateError(LobbyTestClient &client)
{
    // A second init is out of place only once the client is logged in, so the caller must have
    // logged in before. The session is ended by it as well: nothing more can be asked of this
    // client afterwards.
    client.Send(*MakePacket(GuestInit("again")));
    std::vector<std::shared_ptr<NetPacket>> before;
    for (;;) {
        std::shared_ptr<NetPacket> packet = client.Receive();
        if (!packet) {
            ADD_FAILURE() << "the session ended without its state error";
            return before;
        }
        // Whatever its reason, the first error stops the collection and is itself left out of the
        // result.
        if (packet->GetEnvelope()->has_errormessage())
            return before;
        before.push_back(packet);
    }
}

TEST(ServerLobbyDispatch, PacketsOfTheWrongStateEndTheSession)
{
    struct Case
    {
        const char *what;
        bool loggedIn;
        std::shared_ptr<NetPacket> packet;
    };
    // One packet serves two cases, before login and in the lobby, to show that the same message is
    // refused in both states.
    auto avatarData = EmptyPacket(TavolexMessage::Type_AvatarDataMessage);
    avatarData->GetEnvelope()->mutable_avatardatamessage()->set_requestid(1);
    avatarData->GetEnvelope()->mutable_avatardatamessage()->set_avatarblock("x");
    auto serverOnly = EmptyPacket(TavolexMessage::Type_GameListUpdateMessage);
    serverOnly->GetEnvelope()->mutable_gamelistupdatemessage()->set_gameid(1);
    serverOnly->GetEnvelope()->mutable_gamelistupdatemessage()->set_gamemode(netGameCreated);
    const std::vector<Case> cases = {
        {"chat before login", false, ChatRequest("hi")},
        {"avatar data before login", false, avatarData},
        {"init after login", true, MakePacket(GuestInit("Bob"))},
        {"avatar data in the lobby", true, avatarData},
        {"a server's message", true, serverOnly},
    };
    // All cases share this server, and three of them log in as "Alice". That works because each
    // case waits for its session to close before the next one takes the name again.
    LobbyTestServer server;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LobbyTestClient client(server.Port());
        // Either branch brings the session to a known state before the packet goes out: logged in,
        // or greeted by the announcement but not yet logged in.
        if (c.loggedIn)
            ASSERT_NE(client.LoginGuest("Alice"), 0u);
        else
            ASSERT_TRUE(client.ReceiveType(TavolexMessage::Type_AnnounceMessage));
        client.Send(*c.packet);
        EXPECT_EQ(ErrorOf(client.ReceiveType(TavolexMessage::Type_ErrorMessage)), ErrorMessage::invalidState);
        EXPECT_TRUE(client.WaitForClose());
    }
}

TEST(ServerLobbyDispatch, GarbageClosesOnlyItsOwnSession)
{
    LobbyTestServer server;
    LobbyTestClient good(server.Port());
    ASSERT_NE(good.LoginGuest("Alice"), 0u);
    LobbyTestClient bad(server.Port());
    ASSERT_TRUE(bad.ReceiveType(TavolexMessage::Type_AnnounceMessage));
    // The first four bytes are a big-endian length of 5, and "garba" fills exactly those five
    // bytes, so the frame is complete and only its content is unreadable. The explicit size 9 is
    // needed because a plain literal would end at its first zero byte. The \x05 escape ends where
    // it should since "g" is no hex digit.
    bad.SendRaw(std::string("\x00\x00\x00\x05garba", 9));
    EXPECT_TRUE(bad.WaitForClose());
    LobbyTestClient oversized(server.Port());
    ASSERT_TRUE(oversized.ReceiveType(TavolexMessage::Type_AnnounceMessage));
    // A length of 0x7fffffff, or 2147483647, with no body behind it: the session has to end on the
    // header alone, since the bytes it announces do not come.
    oversized.SendRaw(std::string("\x7f\xff\xff\xff", 4));
    EXPECT_TRUE(oversized.WaitForClose());

    // The lobby goes on: the good session sees the activity-only messages pass silently and
    // still answers.
    good.Send(*EmptyPacket(TavolexMessage::Type_ResetTimeoutMessage));
    auto leave = EmptyPacket(TavolexMessage::Type_LeaveGameRequestMessage);
    leave->GetEnvelope()->mutable_leavegamerequestmessage()->set_gameid(7);
    good.Send(*leave);
    // An answer to either message would arrive ahead of the state error and show up here. Player
    // list entries are let through because Alice's own login causes one.
    std::vector<std::shared_ptr<NetPacket>> received = DrainUntilStateError(good);
    for (const auto &packet : received)
        EXPECT_EQ(packet->GetEnvelope()->messagetype(), TavolexMessage::Type_PlayerListMessage);
}

// Collects ids in order of arrival, whatever the kind of notification, so a departure would count
// too. It waits until it has count of them, and returns fewer if the session ends, which then
// fails the caller's comparison.
std::vector<unsigned> PlayerListIds(LobbyTestClient &client, size_t count)
{
    std::vector<unsigned> ids;
    while (ids.size() < count) {
        std::shared_ptr<NetPacket> packet = client.ReceiveType(TavolexMessage::Type_PlayerListMessage);
        if (!packet)
            break;
        ids.push_back(packet->GetEnvelope()->playerlistmessage().playerid());
    }
    return ids;
}

TEST(ServerLobbyLists, NotificationsReachOnlySessionsThatWantThem)
{
    LobbyTestServer server;
    LobbyTestClient watcher(server.Port());
    const unsigned w = watcher.LoginGuest("Watcher");
    LobbyTestClient pending(server.Port()); // connected, not logged in
    ASSERT_TRUE(pending.ReceiveType(TavolexMessage::Type_AnnounceMessage));
    LobbyTestClient quiet(server.Port());
    const unsigned q = quiet.LoginGuest("Quiet");
    // The list at its login and its own entry (the lobby's notifications are paced: it waits
    // for its entry before it stops them).
    EXPECT_EQ(PlayerListIds(quiet, 2), (std::vector<unsigned>{w, q}));
    quiet.Send(*Subscription(SubscriptionRequestMessage::unsubscribeGameList));
    LobbyTestClient late(server.Port());
    const unsigned l = late.LoginGuest("Late");
    // What Quiet reads from here is w, q, l from the full list and then m from the broadcast. Had
    // Late's login reached it while unsubscribed, the ids would begin with l; had the second
    // request brought another list, w would come fourth in place of m.
    quiet.Send(*Subscription(SubscriptionRequestMessage::resubscribeGameList));
    quiet.Send(*Subscription(SubscriptionRequestMessage::resubscribeGameList)); // already subscribed: nothing
    // This login gives both subscribed clients a last entry to read up to, so that surplus entries
    // before it are noticed without waiting for silence.
    LobbyTestClient marker(server.Port());
    const unsigned m = marker.LoginGuest("Marker");

    // A session that is still logging in got none of the broadcasts.
    pending.Send(*MakePacket(GuestInit("Pending")));
    // Receive takes the next packet of whatever type, so a player list entry sent before the login
    // would be found here in place of the acknowledgement.
    std::shared_ptr<NetPacket> first = pending.Receive();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->GetEnvelope()->has_initackmessage());

    // The watcher was subscribed throughout: its own entry, then one for each later login. Pending
    // logs in after Marker, so its entry is not among these four.
    EXPECT_EQ(PlayerListIds(watcher, 4), (std::vector<unsigned>{w, q, l, m}));
    // No broadcast while unsubscribed, one full list on asking again, then the next broadcast.
    EXPECT_EQ(PlayerListIds(quiet, 4), (std::vector<unsigned>{w, q, l, m}));
}

TEST(ServerLobbyLimits, ServerFullRefusesNewConnections)
{
    // Each limit is tried from both sides. 1535 lobby sessions leave room for one more and 1536 do
    // not; with players in games the sum counts, so 1500 + 499 = 1999 still admits a client and
    // 1500 + 500 = 2000 refuses it.
    struct Case
    {
        unsigned lobbySessions;
        unsigned gameSessions;
        bool refused;
    };
    const std::vector<Case> cases = {{1535, 0, false}, {1536, 0, true}, {1500, 499, false}, {1500, 500, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.lobbySessions) + " + " + std::to_string(c.gameSessions));
        LobbyTestServer::Options options;
        options.installTlsFiles = false;
        LobbyTestServer server(options);
        // Stand-ins for other players' sessions, never connected.
        server.RunOnLobby([&] {
            // The first lobbySessions go to the lobby's manager and the rest to the games' one:
            // for 1500 and 499, indices 0 to 1499 and then 1500 to 1998. Each session gets an id
            // of its own.
            for (unsigned i = 0; i < c.lobbySessions + c.gameSessions; ++i) {
                auto socket = std::make_shared<TcpSocket>(server.Lobby().GetIOService());
                auto session = std::make_shared<SessionData>(socket, 1000000 + i, server.Lobby().GetSessionDataCallback(),
                                                             server.Lobby().GetIOService());
                (i < c.lobbySessions ? server.Lobby().GetLobbySessionManager() : server.Lobby().GetGameSessionManager())
                    .AddSession(session);
            }
        });
        LobbyTestClient client(server.Port());
        std::shared_ptr<NetPacket> first = client.Receive();
        ASSERT_TRUE(first);
        if (c.refused) {
            EXPECT_EQ(ErrorOf(first), ErrorMessage::initServerFull);
            EXPECT_TRUE(client.WaitForClose());
        } else {
            EXPECT_TRUE(first->GetEnvelope()->has_announcemessage());
        }
    }
}

class ServerLobbyTimers : public ::testing::Test
{
protected:
    // Moves the clock and lets the lobby's loop see it.
    void Advance(LobbyTestServer &server, int64_t seconds)
    {
        // The clock has to move before the wake-up; a loop woken first could look at the old time
        // and go back to waiting.
        m_clock.advanceSeconds(seconds);
        server.WakeTimers();
    }

    // Must stay declared before m_installed, which refers to it: members are built in this order
    // and destroyed in reverse. Servers are locals of the test bodies, so they start after the
    // clock is installed and are gone before it is removed.
    ManualClock m_clock;
    ScopedMonotonicClock m_installed{m_clock};
};

TEST_F(ServerLobbyTimers, SilentConnectionEndsAfterTheInitTimeout)
{
    LobbyTestServer server;
    LobbyTestClient client(server.Port());
    // The announcement shows that the server has taken the connection, so the 61 seconds that
    // follow count against this session.
    ASSERT_TRUE(client.ReceiveType(TavolexMessage::Type_AnnounceMessage));
    Advance(server, 61);
    EXPECT_TRUE(client.WaitForClose());
}

// On the manual clock both log in at 0 and Alice resets at 1000. At 1141 Bob is past his 1140
// silent seconds and is warned, and at 1201 his remaining 60 are over. At 2141 Alice is 1141
// seconds past her reset and is warned in turn.
TEST_F(ServerLobbyTimers, IdleLobbyPlayerIsWarnedThenDroppedWhileActivityRestartsTheTimer)
{
    LobbyTestServer server;
    LobbyTestClient active(server.Port());
    ASSERT_NE(active.LoginGuest("Alice"), 0u);
    LobbyTestClient idle(server.Port());
    const unsigned idleId = idle.LoginGuest("Bob");
    // Alice knows of Bob before he goes (a login and a logout held together cancel out).
    for (std::shared_ptr<NetPacket> arrival;;) {
        arrival = active.ReceiveType(TavolexMessage::Type_PlayerListMessage);
        ASSERT_TRUE(arrival) << "Alice never heard of Bob";
        if (arrival->GetEnvelope()->playerlistmessage().playerid() == idleId)
            break;
    }
    Advance(server, 1000);
    active.Send(*EmptyPacket(TavolexMessage::Type_ResetTimeoutMessage));
    // The answer to a later request on the same connection shows that the reset was read.
    auto info = EmptyPacket(TavolexMessage::Type_PlayerInfoRequestMessage);
    info->GetEnvelope()->mutable_playerinforequestmessage()->add_playerids(idleId);
    active.Send(*info);
    ASSERT_TRUE(active.ReceiveType(TavolexMessage::Type_PlayerInfoReplyMessage));

    Advance(server, 141);
    std::shared_ptr<NetPacket> warning = idle.ReceiveType(TavolexMessage::Type_TimeoutWarningMessage);
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->GetEnvelope()->timeoutwarningmessage().remainingseconds(), 60u);
    EXPECT_EQ(warning->GetEnvelope()->timeoutwarningmessage().timeoutreason(), TimeoutWarningMessage::timeoutNoDataReceived);
    Advance(server, 60);
    EXPECT_EQ(ErrorOf(idle.ReceiveType(TavolexMessage::Type_ErrorMessage)), ErrorMessage::sessionTimeout);
    EXPECT_TRUE(idle.WaitForClose());

    // The active player hears of Bob's departure (the lobby's notifications are paced by the
    // real clock, so it may come after), and his own warning comes 1140 s after his reset.
    Advance(server, 940);
    // The two messages may come in either order, so each is noted as it passes. A session that
    // ends first yields a null packet, which stops the loop.
    bool sawLeft = false, warned = false;
    while (!(sawLeft && warned)) {
        std::shared_ptr<NetPacket> packet = active.Receive();
        ASSERT_TRUE(packet) << "heard of Bob's departure: " << sawLeft << ", warned: " << warned;
        const TavolexMessage &msg = *packet->GetEnvelope();
        // The kind of notification needs no check: Bob's arrival was read at the start, so a
        // further entry with his id is his departure.
        if (msg.has_playerlistmessage() && msg.playerlistmessage().playerid() == idleId)
            sawLeft = true;
        warned = warned || msg.has_timeoutwarningmessage();
    }
}

TEST_F(ServerLobbyTimers, StatisticsAreBroadcastAndSaved)
{
    TempFolder logDir;
    LobbyTestServer::Options options;
    options.logDir = logDir.path();
    options.installTlsFiles = false;
    LobbyTestServer server(options);
    LobbyTestClient client(server.Port());
    ASSERT_NE(client.LoginGuest("Alice"), 0u);
    Advance(server, 46);
    // The file is written before the broadcast goes out, so once this message is here the file can
    // be read without waiting.
    std::shared_ptr<NetPacket> stats = client.ReceiveType(TavolexMessage::Type_StatisticsMessage);
    ASSERT_TRUE(stats);
    ASSERT_EQ(stats->GetEnvelope()->statisticsmessage().statisticsdata_size(), 1);
    EXPECT_EQ(stats->GetEnvelope()->statisticsmessage().statisticsdata(0).statisticsvalue(), 1u);
    std::ifstream in(logDir.path() + "/server_statistics.log");
    // The extra parentheses around the first argument keep the compiler from reading this line as
    // the declaration of a function.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "TotalNumPlayersLoggedIn 1\nTotalNumGamesCreated 0\nMaxPlayersLoggedIn 1\nMaxGamesOpen 0\n"
                    "CurPlayersLoggedIn 1\nCurGamesOpen 0\n");
}

// Counts matches that do not overlap: "aa" occurs twice in "aaaa". The part must not be empty, as
// the search would then stay at the same position without end.
size_t Occurrences(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// A log folder that cannot be written (its parent is a regular file, which stops root too):
// the server goes on serving, says so once per run of failures (again after a success in
// between), and writes as soon as it can.
TEST_F(ServerLobbyTimers, UnwritableStatisticsFileIsSaidOncePerRunOfFailures)
{
    TempFolder base;
    const std::filesystem::path blocker = base.file("blocker");
    // The temporary stream is closed at the end of its statement, so the regular file is in place
    // when the lambda returns. The log path stays the same throughout; only what lies on the disk
    // changes.
    auto blockFolder = [&] {
        std::filesystem::remove_all(blocker);
        std::ofstream(blocker.string()) << "a file where the folder should be";
    };
    auto freeFolder = [&] {
        std::filesystem::remove_all(blocker);
        std::filesystem::create_directories(blocker / "logs");
    };
    blockFolder();
    LobbyTestServer::Options options;
    options.logDir = (blocker / "logs").string();
    options.installTlsFiles = false;
    LobbyTestServer server(options);
    const std::string statsFile = options.logDir + "/server_statistics.log";
    const std::string notice = "Cannot write the statistics file \"" + statsFile + "\"";

    auto player = std::make_unique<LobbyTestClient>(server.Port());
    ASSERT_NE(player->LoginGuest("Alice"), 0u);
    // Each run of the statistics timer ends in a broadcast, after the write was tried; the
    // timer is armed again after the broadcast, so the lobby must be done before the clock moves.
    auto saveRun = [&] {
        Advance(server, 46);
        const bool broadcast = static_cast<bool>(player->ReceiveType(TavolexMessage::Type_StatisticsMessage));
        server.RunOnLobby([] {});
        return broadcast;
    };
    // One capture for the whole run, cut into its phases by marks of the test's own.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(saveRun() && saveRun()) << "the server must go on serving";
    std::cerr << "--mark--" << std::endl;
    freeFolder();
    EXPECT_TRUE(saveRun());
    std::ifstream in(statsFile);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::cerr << "--mark--" << std::endl;
    // Failing again after it worked: said again, once. A new login is a change to save.
    blockFolder();
    // The new client connects before the assignment destroys the old one, and saveRun, which holds
    // the pointer by reference, listens to Bob from now on.
    player = std::make_unique<LobbyTestClient>(server.Port());
    const bool loggedIn = player->LoginGuest("Bob") != 0;
    EXPECT_TRUE(saveRun() && saveRun());
    const std::string captured = testing::internal::GetCapturedStderr();
    // A search backwards from position 0 can match only at the start, so this asks whether the
    // text begins so. Alice logged in while the file could not be written, and her login is still
    // counted once it can.
    EXPECT_EQ(text.rfind("TotalNumPlayersLoggedIn 1\n", 0), 0u) << text;
    EXPECT_TRUE(loggedIn);
    const size_t first = captured.find("--mark--");
    const size_t second = captured.find("--mark--", first + 1);
    // Covers both marks. With one missing the second search finds nothing; with both missing,
    // first + 1 wraps round to 0 and the search again finds nothing.
    ASSERT_NE(second, std::string::npos) << captured;
    EXPECT_EQ(Occurrences(captured.substr(0, first), notice), 1u) << captured;
    EXPECT_EQ(Occurrences(captured.substr(first, second - first), notice), 0u) << captured;
    EXPECT_EQ(Occurrences(captured.substr(second), notice), 1u) << captured;
}

TEST(ServerLobbyStatistics, FileIsReadBackKeyByKey)
{
    struct Case
    {
        const char *text;
        ServerStats expected;
    };
    // A key given twice keeps its last value, so 9 replaces 7, and keys may come in any order. The
    // current number of players is not taken over: the 5 in the file reads back as 0.
    ServerStats laterWins;
    laterWins.maxGamesOpen = 9;
    laterWins.totalNumPlayersLoggedIn = 3;
    // Reading stops at the first value that is no number: the 4 before it is kept, while the 8
    // after it is not reached and the games created keep their default.
    ServerStats badNumber;
    badNumber.totalNumPlayersLoggedIn = 4;
    const std::vector<Case> cases = {
        {"MaxGamesOpen 7\nMaxGamesOpen 9\nCurPlayersLoggedIn 5\nTotalNumPlayersLoggedIn 3\n", laterWins},
        {"TotalNumPlayersLoggedIn 4\nMaxGamesOpen x\nTotalNumGamesCreated 8\n", badNumber},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TempFolder logDir;
        // The file has to be complete before the server is built, since the server reads it when
        // it starts.
        std::ofstream(logDir.path() + "/server_statistics.log") << c.text;
        LobbyTestServer::Options options;
        options.logDir = logDir.path();
        options.installTlsFiles = false;
        LobbyTestServer server(options);
        ServerStats stats = server.Lobby().GetStats();
        EXPECT_EQ(stats.totalNumPlayersLoggedIn, c.expected.totalNumPlayersLoggedIn);
        EXPECT_EQ(stats.totalNumGamesCreated, c.expected.totalNumGamesCreated);
        EXPECT_EQ(stats.maxGamesOpen, c.expected.maxGamesOpen);
        EXPECT_EQ(stats.curPlayersLoggedIn, 0u);
    }
}

TEST(ServerLobbyCounters, IdsStartAtOneAndSkipZero)
{
    LobbyTestServer::Options options;
    options.installTlsFiles = false;
    LobbyTestServer server(options);
    // Nobody has logged in or opened a game on this server, so no id is taken yet. The two
    // counters are separate and both begin at 1, which leaves 0 free for the tests to mean a
    // failed login.
    server.RunOnLobby([&] {
        EXPECT_EQ(server.Lobby().GetNextGameId(), 1u);
        EXPECT_EQ(server.Lobby().GetNextUniquePlayerId(), 1u);
    });
}

} // namespace

// What a client can make the server log, however many sessions it opens: the lines about its
// faults and about what the lobby did at its request (logins, logouts) come out of one
// budget per address, so that a script that breaks a rule or logs in over and over gets a
// few lines a minute, and every address is still told at least once.

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "lobbyrequests.h"
#include "lobbytestserver.h"
#include "net/logbudget.h"
#include "net/server/serverlobbythread.h"
#include "support/rawpeer.h"
#include "support/textcount.h"

namespace {

using namespace std::chrono_literals;

size_t Lines(const std::string &log)
{
    return occurrences(log, "\n");
}

// A look-up of more players than one request may ask for: it ends the session.
std::string LookUpOfTooManyIds()
{
    auto request = EmptyPacket(TavolexMessage::Type_PlayerInfoRequestMessage);
    for (unsigned id = 1; id <= 11; ++id)
        request->GetEnvelope()->mutable_playerinforequestmessage()->add_playerids(id);
    return RawPeer::Frame(request->ToString());
}

void WaitForNoSessions(LobbyTestServer &server)
{
    for (int i = 0; i < 500 && server.Lobby().GetLobbySessionManager().GetRawSessionCount() != 0; ++i)
        std::this_thread::sleep_for(10ms);
}

// Everything the server writes to its console meanwhile.
class ConsoleCapture
{
public:
    ConsoleCapture()
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
    }
    std::string Text()
    {
        std::string text = testing::internal::GetCapturedStderr();
        return text + testing::internal::GetCapturedStdout();
    }
};

struct Flooders
{
    const char *name;
    unsigned count;
    unsigned cycles;
};

// Flooders that each log in, break a rule and come back, from an address each: each one
// makes the server write at most its address's budget, and each is named at least once.
TEST(ServerLogBounds, AReconnectingRuleBreakerWritesAFewLinesWhateverItsSessions)
{
    const std::string rule = LookUpOfTooManyIds();
    for (const Flooders &flooders : {Flooders{"one", 1, 12}, Flooders{"ten", 10, 6}}) {
        SCOPED_TRACE(flooders.name);
        LobbyTestServer server;
        ConsoleCapture console;
        for (unsigned cycle = 0; cycle < flooders.cycles; ++cycle) {
            for (unsigned flooder = 0; flooder < flooders.count; ++flooder) {
                LobbyTestClient client(server.Port(), false, "127.0.5." + std::to_string(flooder + 1));
                ASSERT_NE(client.LoginGuest("Breaker" + std::to_string(flooder) + "x" + std::to_string(cycle)), 0u);
                client.SendRaw(rule);
                ASSERT_TRUE(client.WaitForClose());
            }
        }
        WaitForNoSessions(server);
        const std::string log = console.Text();
        EXPECT_LE(Lines(log), flooders.count * LogBudget::ClientLinesPerMinute) << log;
        for (unsigned flooder = 0; flooder < flooders.count; ++flooder)
            EXPECT_NE(log.find("127.0.5." + std::to_string(flooder + 1)), std::string::npos) << log;
    }
}

// Logins in a loop from one address, the login lock off as on a test server: one address's
// budget of lines, not two lines a login; another address is still told.
TEST(ServerLogBounds, LoginsInALoopWriteAFewLines)
{
    LobbyTestServer server;
    ConsoleCapture console;
    for (int i = 0; i < 20; ++i) {
        LobbyTestClient client(server.Port(), false, "127.0.6.1");
        ASSERT_NE(client.LoginGuest("Looper" + std::to_string(i)), 0u);
    }
    WaitForNoSessions(server);
    {
        LobbyTestClient other(server.Port(), false, "127.0.6.2");
        ASSERT_NE(other.LoginGuest("Other"), 0u);
    }
    WaitForNoSessions(server);
    const std::string log = console.Text();
    EXPECT_LE(occurrences(log, "127.0.6.1"), LogBudget::ClientLinesPerMinute) << log;
    EXPECT_EQ(occurrences(log, "Player \"Other\""), 1u) << log;
    EXPECT_LE(Lines(log), 2 * LogBudget::ClientLinesPerMinute) << log;
}

// A player who opens a table and leaves it, again and again at a person's pace: a table removed
// with nobody left at it is routine, and no error.
TEST(ServerLogBounds, TablesRemovedWithNobodyLeftWriteNoError)
{
    LobbyTestServer server;
    LobbyTestClient person(server.Port());
    ASSERT_NE(PlayerIdOf(person.Login(PlayerInit("Person"))), 0u);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        person.Send(*CreateGame(GameInfo("Table " + std::to_string(i))));
        ASSERT_EQ(FailureOf(JoinAnswer(person)), 0) << "create " << i;
        person.Send(*LeaveGame());
        ASSERT_TRUE(person.ReceiveType(TavolexMessage::Type_GameListUpdateMessage)) << "leave " << i;
    }
    server.RunOnLobby([] {});
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(errors, "RemoveAllSessions"), 0u) << errors;
}

// A table whose start is given up because its other player left: the line it writes goes
// through the lobby's log budget, so that players who create, join, start and leave tables in a
// loop cannot make the server write without bound. Once the budget is spent the line is left
// out (and counted).
TEST(ServerLogBounds, AStartGivenUpForWantOfPlayersIsWithinTheLobbysBudget)
{
    LobbyTestServer server;
    LobbyTestClient creator(server.Port());
    ASSERT_NE(PlayerIdOf(creator.Login(PlayerInit("Creator"))), 0u);
    LobbyTestClient joiner(server.Port());
    ASSERT_NE(PlayerIdOf(joiner.Login(PlayerInit("Joiner"))), 0u);
    // The start waits for both; the joiner leaves instead of acknowledging it.
    auto startAndLeave = [&](const std::string &name) {
        const unsigned gameId = CreateAndJoin(creator, GameInfo(name));
        ASSERT_NE(gameId, 0u);
        joiner.Send(*JoinGame(gameId, "", false));
        ASSERT_EQ(FailureOf(JoinAnswer(joiner)), 0);
        creator.Send(*StartRequest(gameId, false));
        ASSERT_TRUE(joiner.ReceiveType(TavolexMessage::Type_StartEventMessage));
        joiner.Send(*LeaveGame());
        // The creator, alone, is sent back to the lobby.
        ASSERT_TRUE(creator.ReceiveType(TavolexMessage::Type_RemovedFromGameMessage));
        server.RunOnLobby([] {});
    };
    testing::internal::CaptureStdout();
    startAndLeave("Told");
    for (unsigned i = 0; i < LogBudget::LobbyLinesPerMinute; ++i)
        LogBudget::Lobby().Message("filler\n");
    startAndLeave("Left out");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_GE(occurrences(log, "Game 1 - not enough players to start"), 1u) << log.substr(0, 2000);
    EXPECT_EQ(occurrences(log, "Game 2 - not enough players to start"), 0u) << log.substr(0, 2000);
}

} // namespace

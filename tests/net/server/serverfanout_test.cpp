#include <chrono>
#include <map>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/monotonicclock.h"
#include "lobbyrequests.h"
#include "lobbytestserver.h"
#include "net/server/serverlobbythread.h"
#include "support/manualclock.h"
#include "support/rawpeer.h"

namespace {

using Lobby = ServerLobbyThread;

bool IsGameListMessage(const TavolexMessage &m)
{
    return m.has_gamelistnewmessage() || m.has_gamelistupdatemessage() || m.has_gamelistplayerjoinedmessage()
        || m.has_gamelistplayerleftmessage() || m.has_gamelistspectatorjoinedmessage()
        || m.has_gamelistspectatorleftmessage() || m.has_gamelistadminchangedmessage();
}

// Reads up to the lobby line `text` of that player; counts the game-list messages on the
// way by message type. False when the line does not come.
bool ReadUpToLine(LobbyTestClient &client, unsigned playerId, const std::string &text, std::map<int, int> &counts)
{
    for (;;) {
        std::shared_ptr<NetPacket> packet = client.Receive();
        if (!packet)
            return false;
        const TavolexMessage &m = *packet->GetEnvelope();
        if (m.has_chatmessage() && m.chatmessage().playerid() == playerId && m.chatmessage().chattext() == text)
            return true;
        if (IsGameListMessage(m))
            ++counts[m.messagetype()];
    }
}

bool IsListEntryOf(const TavolexMessage &m, unsigned playerId)
{
    return m.has_playerlistmessage() && m.playerlistmessage().playerid() == playerId
        && m.playerlistmessage().playerlistnotification() == PlayerListMessage::playerListNew;
}

// Reads up to the answer to an info request about `replyFor`, counting the full player lists
// on the way by their entry for `marker`, who is in every one. False when the answer does not come.
bool CountListsUpToReply(LobbyTestClient &client, unsigned replyFor, unsigned marker, int &lists)
{
    for (;;) {
        std::shared_ptr<NetPacket> packet = client.Receive();
        if (!packet)
            return false;
        const TavolexMessage &m = *packet->GetEnvelope();
        if (m.has_playerinforeplymessage() && m.playerinforeplymessage().playerid() == replyFor)
            return true;
        lists += IsListEntryOf(m, marker) ? 1 : 0;
    }
}

class ServerFanout : public ::testing::Test
{
protected:
    void Advance(LobbyTestServer &server, int64_t milliseconds)
    {
        m_clock.advanceMilliseconds(milliseconds);
        server.WakeTimers();
    }

    // Waits (bounded) until the lobby has that many games open.
    static bool WaitForGamesOpen(LobbyTestServer &server, unsigned games)
    {
        for (int i = 0; i < 500; ++i) {
            if (server.Lobby().GetStats().curGamesOpen == games)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The clock stands still while the requests come, so that they all fall in one period.
    ManualClock m_clock;
    ScopedMonotonicClock m_installed{m_clock};
};

// A player who pipelines creating and leaving games, and joining, spectating and leaving
// another player's table, gets refusals past his limits, and what the other lobby
// clients are told of it stays within what the limits allow.
TEST_F(ServerFanout, GameRequestFloodIsRefusedPastTheLimitsAndItsNotificationsBounded)
{
    LobbyTestServer server;
    LobbyTestClient observer(server.Port());
    ASSERT_NE(PlayerIdOf(observer.Login(PlayerInit("Observer"))), 0u);
    LobbyTestClient host(server.Port());
    const unsigned hostId = PlayerIdOf(host.Login(PlayerInit("Host")));
    ASSERT_NE(hostId, 0u);
    NetGameInfo open = GameInfo("Host table");
    open.set_allowspectators(true);
    const unsigned hostGame = CreateAndJoin(host, open);
    ASSERT_NE(hostGame, 0u);
    LobbyTestClient flooder(server.Port());
    const unsigned flooderId = PlayerIdOf(flooder.Login(PlayerInit("Flooder")));
    ASSERT_NE(flooderId, 0u);
    std::map<int, int> before;
    host.Send(*Chat("ready"));
    ASSERT_TRUE(ReadUpToLine(observer, hostId, "ready", before));

    constexpr int Rounds = 40;
    std::string burst;
    for (int i = 0; i < Rounds; ++i) {
        for (const auto &packet : {CreateGame(GameInfo("Flood " + std::to_string(i))), LeaveGame(),
                                   JoinGame(hostGame, "", false), LeaveGame(), JoinGame(hostGame, "", true), LeaveGame()})
            burst += RawPeer::Frame(*packet);
    }
    burst += RawPeer::Frame(*Chat("sent")); // answered after every request before it
    flooder.SendRaw(burst);

    // Within the limits a request is acknowledged, past them refused.
    int createsAcked = 0, joinsAcked = 0, refused = 0, otherRefusals = 0;
    for (;;) {
        std::shared_ptr<NetPacket> packet = flooder.Receive();
        ASSERT_TRUE(packet);
        const TavolexMessage &m = *packet->GetEnvelope();
        if (m.has_chatmessage() && m.chatmessage().playerid() == flooderId && m.chatmessage().chattext() == "sent")
            break;
        if (m.has_joingameackmessage())
            ++(m.joingameackmessage().gameid() == hostGame ? joinsAcked : createsAcked);
        if (m.has_joingamefailedmessage()) {
            ++refused;
            if (m.joingamefailedmessage().joingamefailurereason() != JoinGameFailedMessage::invalidGame)
                ++otherRefusals;
        }
    }
    EXPECT_EQ(createsAcked, int(Lobby::GameCreatesPerPeriod));
    EXPECT_EQ(joinsAcked, int(Lobby::GameJoinsPerPeriod));
    EXPECT_EQ(refused, 3 * Rounds - createsAcked - joinsAcked);
    EXPECT_EQ(otherRefusals, 0);

    // The flooder's empty games go at the lobby's next sweep.
    Advance(server, 2 * Lobby::RemoveGamePeriodMsec);
    ASSERT_TRUE(WaitForGamesOpen(server, 1));
    std::map<int, int> seen;
    flooder.Send(*Chat("done"));
    ASSERT_TRUE(ReadUpToLine(observer, flooderId, "done", seen)) << "the observer, who reads, stays connected";

    // Each game created: its arrival, the creator's joining and leaving, its removal. Each
    // table joined or spectated: the joining and the leaving.
    int total = 0;
    for (const auto &entry : seen)
        total += entry.second;
    EXPECT_LE(total, int(4 * Lobby::GameCreatesPerPeriod + 2 * Lobby::GameJoinsPerPeriod));
    EXPECT_EQ(seen[TavolexMessage::Type_GameListNewMessage], int(Lobby::GameCreatesPerPeriod));
    EXPECT_EQ(seen[TavolexMessage::Type_GameListUpdateMessage], int(Lobby::GameCreatesPerPeriod)) << "their removal";

    // The limits are the flooder's own: another player creates at once, and the flooder
    // again once the period has passed.
    LobbyTestClient other(server.Port());
    ASSERT_NE(PlayerIdOf(other.Login(PlayerInit("Other"))), 0u);
    other.Send(*CreateGame(GameInfo("Other table")));
    EXPECT_EQ(FailureOf(JoinAnswer(other)), 0);
    flooder.Send(*CreateGame(GameInfo("Later")));
    EXPECT_EQ(FailureOf(JoinAnswer(flooder)), JoinGameFailedMessage::invalidGame);
    Advance(server, int64_t(Lobby::GameRequestPeriodSec) * 1000);
    flooder.Send(*CreateGame(GameInfo("Later")));
    EXPECT_EQ(FailureOf(JoinAnswer(flooder)), 0);
}

// A client that switches its subscription off and on as fast as it can gets the full lists a
// few times per period, not once per request; its last request still ends with the lists,
// once the period lets them pass.
TEST_F(ServerFanout, ResubscriptionsPastTheLimitWaitAndEndWithTheLists)
{
    LobbyTestServer server;
    LobbyTestClient other(server.Port());
    const unsigned otherId = PlayerIdOf(other.Login(PlayerInit("Other")));
    ASSERT_NE(otherId, 0u);
    LobbyTestClient flooder(server.Port());
    const unsigned flooderId = PlayerIdOf(flooder.Login(PlayerInit("Flooder")));
    ASSERT_NE(flooderId, 0u);
    int lists = 0;
    flooder.Send(*InfoRequest(otherId));
    ASSERT_TRUE(CountListsUpToReply(flooder, otherId, otherId, lists));

    constexpr int Rounds = 40;
    std::string burst;
    for (int i = 0; i < Rounds; ++i)
        burst += RawPeer::Frame(*GameListSubscription(false)) + RawPeer::Frame(*GameListSubscription(true));
    burst += RawPeer::Frame(*InfoRequest(flooderId)); // answered after every request before it
    flooder.SendRaw(burst);
    lists = 0;
    ASSERT_TRUE(CountListsUpToReply(flooder, flooderId, otherId, lists));
    EXPECT_EQ(lists, int(Lobby::ListResendsPerPeriod));

    // The last resubscription waits; the lobby's sweep sends its lists once the period is over.
    Advance(server, int64_t(Lobby::ListResendPeriodSec) * 1000 + Lobby::RemoveGamePeriodMsec);
    for (;;) {
        std::shared_ptr<NetPacket> packet = flooder.Receive();
        ASSERT_TRUE(packet) << "the lists of the last resubscription came";
        if (IsListEntryOf(*packet->GetEnvelope(), otherId))
            break;
    }
}

} // namespace

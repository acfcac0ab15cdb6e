#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/monotonicclock.h"
#include "lobbyrequests.h"
#include "lobbytestserver.h"
#include "net/server/serverlobbythread.h"
#include "support/manualclock.h"
#include "support/rawpeer.h"

namespace {

using Lobby = ServerLobbyThread;
using Limits = LobbyLimits;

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

// A table that allows spectators, its creator seated; its id, 0 when it could not be made.
unsigned SpectatedTable(LobbyTestClient &host)
{
    NetGameInfo open = GameInfo("Host table");
    open.set_allowspectators(true);
    return CreateAndJoin(host, open);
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
    const unsigned hostGame = SpectatedTable(host);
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

    // Within the limits a request is acknowledged, past them refused, saying when to try again.
    int createsAcked = 0, joinsAcked = 0, refused = 0, otherRefusals = 0, untimed = 0;
    for (;;) {
        std::shared_ptr<NetPacket> packet = flooder.Receive();
        ASSERT_TRUE(packet);
        const TavolexMessage &m = *packet->GetEnvelope();
        if (m.has_chatmessage() && m.chatmessage().playerid() == flooderId && m.chatmessage().chattext() == "sent")
            break;
        if (m.has_joingameackmessage())
            ++(m.joingameackmessage().gameid() == hostGame ? joinsAcked : createsAcked);
        // Past the lobby's limit, the table's own bound on one player's joins sends him back.
        if (m.has_removedfromgamemessage()
            && m.removedfromgamemessage().removedfromgamereason() == RemovedFromGameMessage::gameIsFull)
            ++joinsAcked;
        if (m.has_joingamefailedmessage()) {
            ++refused;
            const JoinGameFailedMessage &failed = m.joingamefailedmessage();
            otherRefusals += failed.joingamefailurereason() != JoinGameFailedMessage::tooManyRequests ? 1 : 0;
            untimed += failed.retryaftersec() == 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(createsAcked, int(Limits::CreateBurst));
    EXPECT_EQ(joinsAcked, int(Limits::JoinBurst));
    EXPECT_EQ(refused, 3 * Rounds - createsAcked - joinsAcked);
    EXPECT_EQ(otherRefusals, 0);
    EXPECT_EQ(untimed, 0);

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
    EXPECT_LE(total, int(4 * Limits::CreateBurst + 2 * Limits::JoinBurst));
    EXPECT_EQ(seen[TavolexMessage::Type_GameListNewMessage], int(Limits::CreateBurst));
    EXPECT_EQ(seen[TavolexMessage::Type_GameListUpdateMessage], int(Limits::CreateBurst)) << "their removal";

    // The limits are the flooder's own: another player creates at once, and the flooder
    // again once a create is back in his bucket.
    LobbyTestClient other(server.Port());
    ASSERT_NE(PlayerIdOf(other.Login(PlayerInit("Other"))), 0u);
    other.Send(*CreateGame(GameInfo("Other table")));
    EXPECT_EQ(FailureOf(JoinAnswer(other)), 0);
    flooder.Send(*CreateGame(GameInfo("Later")));
    EXPECT_EQ(FailureOf(JoinAnswer(flooder)), JoinGameFailedMessage::tooManyRequests);
    Advance(server, Limits::CreateIntervalMsec);
    flooder.Send(*CreateGame(GameInfo("Later")));
    EXPECT_EQ(FailureOf(JoinAnswer(flooder)), 0);

    // An older program, which could not parse the new reason, is refused with one it reads.
    LobbyTestClient older(server.Port());
    InitMessage init = PlayerInit("Older");
    init.set_buildid(0x01020103);
    ASSERT_NE(PlayerIdOf(older.Login(init)), 0u);
    std::string creates;
    for (unsigned i = 0; i <= Limits::CreateBurst; ++i)
        creates += RawPeer::Frame(*CreateGame(GameInfo("Older " + std::to_string(i)))) + RawPeer::Frame(*LeaveGame());
    older.SendRaw(creates);
    for (unsigned i = 0; i < Limits::CreateBurst; ++i)
        ASSERT_EQ(FailureOf(JoinAnswer(older)), 0) << i;
    std::shared_ptr<NetPacket> refusal = JoinAnswer(older);
    ASSERT_EQ(FailureOf(refusal), JoinGameFailedMessage::invalidGame);
    EXPECT_FALSE(refusal->GetEnvelope()->joingamefailedmessage().has_retryaftersec());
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
    EXPECT_EQ(lists, int(Limits::ResubscribeBurst));

    // The last resubscription waits; the lobby's sweep sends its lists once the bucket lets it.
    Advance(server, Limits::ResubscribeIntervalMsec + Lobby::RemoveGamePeriodMsec);
    for (;;) {
        std::shared_ptr<NetPacket> packet = flooder.Receive();
        ASSERT_TRUE(packet) << "the lists of the last resubscription came";
        if (IsListEntryOf(*packet->GetEnvelope(), otherId))
            break;
    }
}

std::shared_ptr<NetPacket> Invite(unsigned gameId, unsigned playerId)
{
    auto packet = EmptyPacket(TavolexMessage::Type_InvitePlayerToGameMessage);
    packet->GetEnvelope()->mutable_inviteplayertogamemessage()->set_gameid(gameId);
    packet->GetEnvelope()->mutable_inviteplayertogamemessage()->set_playerid(playerId);
    return packet;
}

std::shared_ptr<NetPacket> RejectInvitation(unsigned gameId, RejectGameInvitationMessage::RejectGameInvReason reason)
{
    auto packet = EmptyPacket(TavolexMessage::Type_RejectGameInvitationMessage);
    packet->GetEnvelope()->mutable_rejectgameinvitationmessage()->set_gameid(gameId);
    packet->GetEnvelope()->mutable_rejectgameinvitationmessage()->set_myrejectreason(reason);
    return packet;
}

// Reads up to the answer to an info request about `replyFor`, counting the invitations on the
// way by their table. False when the answer does not come.
bool CountInvitationsUpToReply(LobbyTestClient &client, unsigned replyFor, std::map<unsigned, int> &byGame)
{
    for (;;) {
        std::shared_ptr<NetPacket> packet = client.Receive();
        if (!packet)
            return false;
        const TavolexMessage &m = *packet->GetEnvelope();
        if (m.has_playerinforeplymessage() && m.playerinforeplymessage().playerid() == replyFor)
            return true;
        if (m.has_invitenotifymessage())
            ++byGame[m.invitenotifymessage().gameid()];
    }
}

// A person at his own pace: he creates a game, sees a wrong setting, leaves and creates it
// again every 2.6 s; then he clicks through the tables as a spectator twice a second. He is
// never refused. A script that sends the same requests at once is, and told when to try again.
TEST_F(ServerFanout, HumanPaceIsNeverRefusedAScriptIsToldWhenToTryAgain)
{
    LobbyTestServer server;
    LobbyTestClient host(server.Port());
    ASSERT_NE(PlayerIdOf(host.Login(PlayerInit("Host"))), 0u);
    const unsigned hostGame = SpectatedTable(host);
    ASSERT_NE(hostGame, 0u);
    LobbyTestClient person(server.Port());
    ASSERT_NE(PlayerIdOf(person.Login(PlayerInit("Person"))), 0u);

    for (int i = 0; i < 20; ++i) {
        person.Send(*CreateGame(GameInfo("Try " + std::to_string(i))));
        ASSERT_EQ(FailureOf(JoinAnswer(person)), 0) << "create " << i;
        person.Send(*LeaveGame());
        Advance(server, 2600);
    }
    for (int i = 0; i < 60; ++i) {
        person.Send(*JoinGame(hostGame, "", true));
        ASSERT_EQ(FailureOf(JoinAnswer(person)), 0) << "click " << i;
        person.Send(*LeaveGame());
        Advance(server, 500);
    }

    constexpr int Over = 5;
    std::string burst;
    for (unsigned i = 0; i < Limits::JoinBurst + Over; ++i)
        burst += RawPeer::Frame(*JoinGame(hostGame, "", true)) + RawPeer::Frame(*LeaveGame());
    person.SendRaw(burst);
    int acked = 0;
    std::vector<std::shared_ptr<NetPacket>> refusals;
    for (unsigned i = 0; i < Limits::JoinBurst + Over; ++i) {
        std::shared_ptr<NetPacket> answer = JoinAnswer(person);
        ASSERT_TRUE(answer);
        if (FailureOf(answer) == 0)
            ++acked;
        else
            refusals.push_back(answer);
    }
    EXPECT_EQ(acked, int(Limits::JoinBurst));
    ASSERT_EQ(refusals.size(), size_t(Over));
    for (const auto &refusal : refusals) {
        const JoinGameFailedMessage &failed = refusal->GetEnvelope()->joingamefailedmessage();
        EXPECT_EQ(failed.joingamefailurereason(), JoinGameFailedMessage::tooManyRequests);
        EXPECT_EQ(failed.retryaftersec(), 1u) << "half a second, rounded up";
    }
}

// Two players invite a lobby player from their tables as fast as they can: he gets one
// invitation per table, and his own requests are answered behind them at once. Once he has
// answered one, its table may invite him again.
TEST_F(ServerFanout, AnInvitationFloodReachesTheInviteeOncePerTable)
{
    LobbyTestServer server;
    LobbyTestClient victim(server.Port());
    const unsigned victimId = PlayerIdOf(victim.Login(PlayerInit("Victim")));
    ASSERT_NE(victimId, 0u);
    std::vector<std::unique_ptr<LobbyTestClient>> inviters;
    std::vector<unsigned> games, inviterIds;
    for (int i = 0; i < 2; ++i) {
        inviters.push_back(std::make_unique<LobbyTestClient>(server.Port()));
        inviterIds.push_back(PlayerIdOf(inviters.back()->Login(PlayerInit("Inviter " + std::to_string(i)))));
        ASSERT_NE(inviterIds.back(), 0u);
        const NetGameInfo closed = GameInfo("Closed " + std::to_string(i), NetGameInfo::inviteOnlyGame);
        games.push_back(CreateAndJoin(*inviters.back(), closed));
        ASSERT_NE(games.back(), 0u);
    }

    constexpr int Flood = 500;
    for (size_t i = 0; i < inviters.size(); ++i) {
        std::string burst;
        for (int n = 0; n < Flood; ++n)
            burst += RawPeer::Frame(*Invite(games[i], victimId));
        burst += RawPeer::Frame(*InfoRequest(inviterIds[i])); // answered after every invitation
        inviters[i]->SendRaw(burst);
    }
    for (size_t i = 0; i < inviters.size(); ++i) {
        std::map<unsigned, int> echoed;
        ASSERT_TRUE(CountInvitationsUpToReply(*inviters[i], inviterIds[i], echoed));
        EXPECT_EQ(echoed[games[i]], 1) << "the table is told of the one that went";
    }
    std::map<unsigned, int> received;
    victim.Send(*InfoRequest(victimId));
    ASSERT_TRUE(CountInvitationsUpToReply(victim, victimId, received));
    EXPECT_EQ(received, (std::map<unsigned, int>{{games[0], 1}, {games[1], 1}}));

    // Busy with the first box, he answers the second table; it may invite him again.
    victim.Send(*RejectInvitation(games[1], RejectGameInvitationMessage::rejectReasonBusy));
    victim.Send(*InfoRequest(victimId)); // answered once the answer above is taken
    received.clear();
    ASSERT_TRUE(CountInvitationsUpToReply(victim, victimId, received));
    inviters[1]->SendRaw(RawPeer::Frame(*Invite(games[1], victimId)) + RawPeer::Frame(*Invite(games[1], victimId))
                         + RawPeer::Frame(*Invite(games[0], victimId)));
    std::map<unsigned, int> echoed;
    inviters[1]->Send(*InfoRequest(inviterIds[1]));
    ASSERT_TRUE(CountInvitationsUpToReply(*inviters[1], inviterIds[1], echoed));
    received.clear();
    victim.Send(*InfoRequest(victimId));
    ASSERT_TRUE(CountInvitationsUpToReply(victim, victimId, received));
    EXPECT_EQ(received, (std::map<unsigned, int>{{games[1], 1}})) << "a repeat, and another table's id, go nowhere";
}

// What the lobby tells everyone in one turn goes out coalesced: a login that leaves within the
// turn, and a spectator who comes and goes, reach nobody; what stays reaches every receiver.
TEST_F(ServerFanout, ChangesOfOneTurnReachTheOthersCoalesced)
{
    LobbyTestServer server;
    LobbyTestClient observer(server.Port());
    const unsigned observerId = PlayerIdOf(observer.Login(PlayerInit("Observer")));
    ASSERT_NE(observerId, 0u);
    LobbyTestClient host(server.Port());
    const unsigned hostId = PlayerIdOf(host.Login(PlayerInit("Host")));
    ASSERT_NE(hostId, 0u);
    const unsigned hostGame = SpectatedTable(host);
    ASSERT_NE(hostGame, 0u);
    std::map<int, int> before;
    host.Send(*Chat("ready"));
    ASSERT_TRUE(ReadUpToLine(observer, hostId, "ready", before));

    constexpr unsigned Passers = 50, Stayer = 900;
    server.RunOnLobby([&] {
        for (unsigned id = 800; id < 800 + Passers; ++id) {
            server.Lobby().NotifyPlayerJoinedLobby(id);
            server.Lobby().NotifySpectatorJoinedGame(hostGame, id);
            server.Lobby().NotifySpectatorLeftGame(hostGame, id);
            server.Lobby().NotifyPlayerLeftLobby(id);
        }
        server.Lobby().NotifyPlayerJoinedLobby(Stayer);
    });
    // The flush may wait for the pace of the last one: read until the stayer's arrival, then
    // up to the answer of a request sent after it, so that nothing of that turn is missed.
    int playerList = 0, stayer = 0, gameList = 0;
    bool asked = false;
    for (;;) {
        std::shared_ptr<NetPacket> packet = observer.Receive();
        ASSERT_TRUE(packet);
        const TavolexMessage &m = *packet->GetEnvelope();
        if (m.has_playerinforeplymessage() && m.playerinforeplymessage().playerid() == observerId)
            break;
        playerList += m.has_playerlistmessage() ? 1 : 0;
        stayer += IsListEntryOf(m, Stayer) ? 1 : 0;
        gameList += IsGameListMessage(m) ? 1 : 0;
        if (stayer > 0 && !asked) {
            observer.Send(*InfoRequest(observerId));
            asked = true;
        }
    }
    EXPECT_EQ(playerList, 1);
    EXPECT_EQ(stayer, 1);
    EXPECT_EQ(gameList, 0);
}

} // namespace

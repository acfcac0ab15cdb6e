// What the server tells its clients about a table at the moments when the table's state and
// the clients' requests cross: a start waiting for acknowledgements, a table just emptied, the
// pause after a game's last hand, a start that fails while an acknowledgement is on its way.
// The clock stands still unless a test moves it, so that each of these moments lasts.
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/monotonicclock.h"
#include "lobbyrequests.h"
#include "lobbytestserver.h"
#include "support/manualclock.h"

namespace {

using T = TavolexMessage;
using Predicate = std::function<bool(const TavolexMessage &)>;

NetGameInfo TableInfo(const std::string &name)
{
    NetGameInfo info = GameInfo(name);
    info.set_allowspectators(true);
    return info;
}

// The packet of that type whose game id is `gameId`, for the messages that carry one.
Predicate GameListNewOf(unsigned gameId)
{
    return [gameId](const TavolexMessage &m) { return m.has_gamelistnewmessage() && m.gamelistnewmessage().gameid() == gameId; };
}

Predicate ModeUpdateOf(unsigned gameId, NetGameMode mode)
{
    return [gameId, mode](const TavolexMessage &m) {
        return m.has_gamelistupdatemessage() && m.gamelistupdatemessage().gameid() == gameId
            && m.gamelistupdatemessage().gamemode() == mode;
    };
}

Predicate OfType(T::TavolexMessageType type)
{
    return [type](const TavolexMessage &m) { return m.messagetype() == type; };
}

bool Contains(const google::protobuf::RepeatedField<uint32_t> &ids, unsigned id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

class ServerStateCrossing : public ::testing::Test
{
protected:
    void Advance(LobbyTestServer &server, int64_t milliseconds)
    {
        m_clock.advanceMilliseconds(milliseconds);
        server.WakeTimers();
    }

    // Reads the client's packets up to the first that matches; the clock stands still.
    static std::shared_ptr<NetPacket> ReadUntil(LobbyTestClient &client, const Predicate &match)
    {
        for (;;) {
            std::shared_ptr<NetPacket> packet = client.Receive();
            if (!packet || match(*packet->GetEnvelope()))
                return packet;
        }
    }

    // Reads the client's packets up to the first that matches, moving the clock on in steps
    // whenever the client has nothing to read, for at most `limitMs` of the server's time.
    std::shared_ptr<NetPacket> PumpUntil(LobbyTestServer &server, LobbyTestClient &client, const Predicate &match,
                                         int64_t limitMs)
    {
        for (int64_t moved = 0; moved <= limitMs;) {
            if (!client.WaitReadable(std::chrono::milliseconds(20))) {
                Advance(server, 100);
                moved += 100;
                continue;
            }
            std::shared_ptr<NetPacket> packet = client.Receive();
            if (!packet || match(*packet->GetEnvelope()))
                return packet;
        }
        return nullptr;
    }

    // The entry of the game in the full list of a client that logs in now.
    static GameListNewMessage FreshEntry(LobbyTestServer &server, const std::string &name, unsigned gameId)
    {
        LobbyTestClient client(server.Port());
        EXPECT_NE(PlayerIdOf(client.Login(PlayerInit(name))), 0u);
        std::shared_ptr<NetPacket> entry = ReadUntil(client, GameListNewOf(gameId));
        EXPECT_TRUE(entry) << name << " was not sent the table";
        return entry ? entry->GetEnvelope()->gamelistnewmessage() : GameListNewMessage();
    }

    // What a join as a player gets: 0 for a seat, else the reason of the refusal or removal.
    static int JoinOutcome(LobbyTestClient &client, unsigned gameId)
    {
        client.Send(*JoinGame(gameId, "", false));
        std::shared_ptr<NetPacket> answer = ReadUntil(client, [](const TavolexMessage &m) {
            return m.has_joingameackmessage() || m.has_joingamefailedmessage() || m.has_removedfromgamemessage();
        });
        if (!answer)
            return -1;
        const TavolexMessage &m = *answer->GetEnvelope();
        if (m.has_joingamefailedmessage())
            return 100 + m.joingamefailedmessage().joingamefailurereason();
        if (m.has_joingameackmessage())
            return 0;
        // A seat refused by the table follows no acknowledgement: the client is sent back.
        return 200 + m.removedfromgamemessage().removedfromgamereason();
    }

    static unsigned Login(LobbyTestClient &client, const std::string &name)
    {
        const unsigned id = PlayerIdOf(client.Login(PlayerInit(name)));
        EXPECT_NE(id, 0u) << name;
        return id;
    }

    ManualClock m_clock;
    ScopedMonotonicClock m_installed{m_clock};

protected:
    // A server whose lobby a client watches, and a host who opens a table on it.
    void SetUp() override
    {
        Login(observer, "Observer");
        hostId = Login(host, "Host");
    }
    void OpenTable(const std::string &name)
    {
        gameId = CreateAndJoin(host, TableInfo(name));
        ASSERT_NE(gameId, 0u);
    }

    LobbyTestServer server;
    LobbyTestClient observer{server.Port()};
    LobbyTestClient host{server.Port()};
    unsigned hostId = 0;
    unsigned gameId = 0;
};

constexpr int RefusedAsRunning = 200 + RemovedFromGameMessage::gameIsRunning;

TEST_F(ServerStateCrossing, AStartWaitingForAcknowledgementsIsStartedInEveryList)
{
    ASSERT_NO_FATAL_FAILURE(OpenTable("Slow start"));
    LobbyTestClient slow(server.Port());
    Login(slow, "Slow");
    ASSERT_EQ(JoinOutcome(slow, gameId), 0);

    host.Send(*StartRequest(gameId, false));
    ASSERT_TRUE(host.ReceiveType(T::Type_StartEventMessage));
    host.Send(*StartAck(gameId));
    // The second player is slow to acknowledge: the start waits for him.
    ASSERT_TRUE(slow.ReceiveType(T::Type_StartEventMessage));
    ASSERT_TRUE(ReadUntil(observer, ModeUpdateOf(gameId, netGameStarted)));

    // A client that logs in now, and one that switches its list off and on, are told the same.
    EXPECT_EQ(FreshEntry(server, "Late", gameId).gamemode(), netGameStarted);
    observer.Send(*GameListSubscription(false));
    observer.Send(*GameListSubscription(true));
    std::shared_ptr<NetPacket> relisted = ReadUntil(observer, GameListNewOf(gameId));
    ASSERT_TRUE(relisted);
    EXPECT_EQ(relisted->GetEnvelope()->gamelistnewmessage().gamemode(), netGameStarted);
    // And a join is refused as for a running game.
    LobbyTestClient joiner(server.Port());
    Login(joiner, "Joiner");
    EXPECT_EQ(JoinOutcome(joiner, gameId), RefusedAsRunning);

    // The last acknowledgement starts the game; the lists had it started already.
    slow.Send(*StartAck(gameId));
    ASSERT_TRUE(host.ReceiveType(T::Type_GameStartInitialMessage));
    EXPECT_EQ(FreshEntry(server, "Later", gameId).gamemode(), netGameStarted);
}

TEST_F(ServerStateCrossing, TheFirstToJoinATableItsLastPlayerLeftBecomesItsAdmin)
{
    ASSERT_NO_FATAL_FAILURE(OpenTable("Left at once"));
    host.Send(*LeaveGame());
    ASSERT_TRUE(host.ReceiveType(T::Type_RemovedFromGameMessage));

    // The clock stands still: the lobby's sweep of empty tables has not come yet.
    LobbyTestClient first(server.Port());
    const unsigned firstId = Login(first, "First");
    first.Send(*JoinGame(gameId, "", false));
    std::shared_ptr<NetPacket> ack = JoinAnswer(first);
    ASSERT_TRUE(ack && ack->GetEnvelope()->has_joingameackmessage());
    EXPECT_TRUE(ack->GetEnvelope()->joingameackmessage().areyougameadmin());
    std::shared_ptr<NetPacket> changed = first.ReceiveType(T::Type_GameAdminChangedMessage);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->GetEnvelope()->gameadminchangedmessage().newadminplayerid(), firstId);

    // The lobby's clients are told, and a full list says the same.
    std::shared_ptr<NetPacket> listed = ReadUntil(observer, OfType(T::Type_GameListAdminChangedMessage));
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->GetEnvelope()->gamelistadminchangedmessage().gameid(), gameId);
    EXPECT_EQ(listed->GetEnvelope()->gamelistadminchangedmessage().newadminplayerid(), firstId);
    const GameListNewMessage entry = FreshEntry(server, "Late", gameId);
    EXPECT_EQ(entry.adminplayerid(), firstId);
    EXPECT_FALSE(Contains(entry.playerids(), hostId));

    // The next one to join is not admin, and the admin can start the table.
    LobbyTestClient second(server.Port());
    Login(second, "Second");
    second.Send(*JoinGame(gameId, "", false));
    std::shared_ptr<NetPacket> secondAck = JoinAnswer(second);
    ASSERT_TRUE(secondAck && secondAck->GetEnvelope()->has_joingameackmessage());
    EXPECT_FALSE(secondAck->GetEnvelope()->joingameackmessage().areyougameadmin());
    EXPECT_TRUE(StartWithComputerPlayers(first, gameId, {&second}));
}

// A and B play; B leaves in the first hand, which ends the game when it ends. In the ten
// seconds before the table reopens, a list, a join and a spectator who comes and goes; then
// the spectator sits down for the next game.
TEST_F(ServerStateCrossing, AfterTheLastHandListsAndJoinsAgreeAndALeftSpectatorSitsDownAsAPlayer)
{
    ASSERT_NO_FATAL_FAILURE(OpenTable("Short game"));
    LobbyTestClient quitter(server.Port());
    Login(quitter, "Quitter");
    ASSERT_EQ(JoinOutcome(quitter, gameId), 0);
    ASSERT_TRUE(StartTable(host, gameId, false, {&quitter}));
    ASSERT_TRUE(quitter.ReceiveType(T::Type_HandStartMessage));
    quitter.Send(*LeaveGame());
    ASSERT_TRUE(quitter.ReceiveType(T::Type_RemovedFromGameMessage));
    // The admin's turns time out; the hand ends and the one who left is out of the game.
    ASSERT_TRUE(PumpUntil(server, host, [](const TavolexMessage &m) {
        return m.has_endofhandshowcardsmessage() || m.has_endofhandhidecardsmessage();
    }, 120000));

    ASSERT_TRUE(ReadUntil(observer, ModeUpdateOf(gameId, netGameStarted)));
    EXPECT_EQ(FreshEntry(server, "Late", gameId).gamemode(), netGameStarted);
    LobbyTestClient joiner(server.Port());
    Login(joiner, "Joiner");
    EXPECT_EQ(JoinOutcome(joiner, gameId), RefusedAsRunning);

    LobbyTestClient rail(server.Port());
    const unsigned railId = Login(rail, "Rail");
    rail.Send(*JoinGame(gameId, "", true));
    std::shared_ptr<NetPacket> watching = JoinAnswer(rail);
    ASSERT_TRUE(watching && watching->GetEnvelope()->has_joingameackmessage());
    rail.Send(*LeaveGame());
    ASSERT_TRUE(rail.ReceiveType(T::Type_RemovedFromGameMessage));

    // The end of the game, ten seconds after the last hand, reopens the table everywhere.
    ASSERT_TRUE(PumpUntil(server, host, OfType(T::Type_EndOfGameMessage), 11000));
    ASSERT_TRUE(ReadUntil(observer, ModeUpdateOf(gameId, netGameCreated)));
    EXPECT_EQ(FreshEntry(server, "Later", gameId).gamemode(), netGameCreated);

    // The former spectator takes a seat for the next game, and is dealt in as a player only.
    ASSERT_EQ(JoinOutcome(rail, gameId), 0);
    ASSERT_TRUE(StartWithComputerPlayers(host, gameId, {&rail}));
    std::map<int, int> seen;
    // The clock stands still: what comes is the start of the game, up to the first hand's.
    while (rail.WaitReadable(std::chrono::milliseconds(300))) {
        std::shared_ptr<NetPacket> packet = rail.Receive();
        ASSERT_TRUE(packet);
        ++seen[packet->GetEnvelope()->messagetype()];
    }
    EXPECT_EQ(seen[T::Type_GameStartInitialMessage], 1);
    EXPECT_EQ(seen[T::Type_GameStartRejoinMessage], 0);
    EXPECT_EQ(seen[T::Type_HandStartMessage], 1);
    const GameListNewMessage entry = FreshEntry(server, "Last", gameId);
    EXPECT_TRUE(Contains(entry.playerids(), railId));
    EXPECT_TRUE(Contains(entry.playerids(), hostId));
    EXPECT_FALSE(Contains(entry.spectatorids(), railId));
}

// Requests of a table, as an honest client sends them while it is being moved to the lobby.
std::vector<std::shared_ptr<NetPacket>> TableRequests(unsigned gameId, unsigned otherId)
{
    auto action = EmptyPacket(T::Type_MyActionRequestMessage);
    MyActionRequestMessage *act = action->GetEnvelope()->mutable_myactionrequestmessage();
    act->set_gameid(gameId);
    act->set_handnum(1);
    act->set_gamestate(netStatePreflop);
    act->set_myaction(netActionFold);
    act->set_myrelativebet(0);
    auto show = EmptyPacket(T::Type_ShowMyCardsRequestMessage);
    show->GetEnvelope()->mutable_showmycardsrequestmessage();
    auto kick = EmptyPacket(T::Type_KickPlayerRequestMessage);
    kick->GetEnvelope()->mutable_kickplayerrequestmessage()->set_gameid(gameId);
    kick->GetEnvelope()->mutable_kickplayerrequestmessage()->set_playerid(otherId);
    auto ask = EmptyPacket(T::Type_AskKickPlayerMessage);
    ask->GetEnvelope()->mutable_askkickplayermessage()->set_gameid(gameId);
    ask->GetEnvelope()->mutable_askkickplayermessage()->set_playerid(otherId);
    auto vote = EmptyPacket(T::Type_VoteKickRequestMessage);
    vote->GetEnvelope()->mutable_votekickrequestmessage()->set_gameid(gameId);
    vote->GetEnvelope()->mutable_votekickrequestmessage()->set_petitionid(1);
    vote->GetEnvelope()->mutable_votekickrequestmessage()->set_votekick(true);
    auto invite = EmptyPacket(T::Type_InvitePlayerToGameMessage);
    invite->GetEnvelope()->mutable_inviteplayertogamemessage()->set_gameid(gameId);
    invite->GetEnvelope()->mutable_inviteplayertogamemessage()->set_playerid(otherId);
    auto report = EmptyPacket(T::Type_ReportAvatarMessage);
    report->GetEnvelope()->mutable_reportavatarmessage()->set_reportedplayerid(otherId);
    report->GetEnvelope()->mutable_reportavatarmessage()->set_reportedavatarhash(std::string(16, '\x01'));
    return {StartAck(gameId), StartRequest(gameId, false), action, show, kick, ask, vote, invite, report};
}

// Requests of the lobby, as an honest client sends them just before its join is answered.
std::vector<std::shared_ptr<NetPacket>> LobbyRequests(unsigned gameId)
{
    auto rejoin = EmptyPacket(T::Type_RejoinExistingGameMessage);
    rejoin->GetEnvelope()->mutable_rejoinexistinggamemessage()->set_gameid(gameId);
    auto reject = EmptyPacket(T::Type_RejectGameInvitationMessage);
    reject->GetEnvelope()->mutable_rejectgameinvitationmessage()->set_gameid(gameId);
    reject->GetEnvelope()->mutable_rejectgameinvitationmessage()->set_myrejectreason(
        RejectGameInvitationMessage::rejectReasonNo);
    return {CreateGame(TableInfo("Too late")), rejoin, reject};
}

// The client's session still answers, and nothing on the way was an error.
void ExpectSessionKept(LobbyTestClient &client, unsigned playerId)
{
    client.Send(*InfoRequest(playerId));
    for (;;) {
        std::shared_ptr<NetPacket> packet = client.Receive();
        ASSERT_TRUE(packet) << "the session was closed";
        ASSERT_FALSE(packet->GetEnvelope()->has_errormessage())
            << "error " << packet->GetEnvelope()->errormessage().errorreason();
        if (packet->GetEnvelope()->has_playerinforeplymessage())
            return;
    }
}

TEST_F(ServerStateCrossing, RequestsThatCrossedAStateChangeKeepTheSendersSession)
{
    ASSERT_NO_FATAL_FAILURE(OpenTable("Failing start"));
    LobbyTestClient other(server.Port());
    const unsigned otherId = Login(other, "Other");
    ASSERT_EQ(JoinOutcome(other, gameId), 0);

    // The other player leaves as the start comes; the start is given up and the admin sent
    // back to the lobby, while his acknowledgement (and more) is on its way.
    host.Send(*StartRequest(gameId, false));
    ASSERT_TRUE(host.ReceiveType(T::Type_StartEventMessage));
    ASSERT_TRUE(other.ReceiveType(T::Type_StartEventMessage));
    other.Send(*LeaveGame());
    std::shared_ptr<NetPacket> removed = host.ReceiveType(T::Type_RemovedFromGameMessage);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->GetEnvelope()->removedfromgamemessage().removedfromgamereason(),
              RemovedFromGameMessage::removedStartFailed);
    for (const auto &request : TableRequests(gameId, otherId))
        host.Send(*request);
    ASSERT_NO_FATAL_FAILURE(ExpectSessionKept(host, hostId));

    // At an open table: lobby requests sent before the join was answered, and a game's
    // requests from before the table was open again.
    const unsigned secondId = CreateAndJoin(host, TableInfo("Second table"));
    ASSERT_NE(secondId, 0u);
    for (const auto &request : LobbyRequests(secondId))
        host.Send(*request);
    for (const auto &request : TableRequests(secondId, otherId)) {
        if (request->GetEnvelope()->messagetype() != T::Type_StartEventMessage
            && request->GetEnvelope()->messagetype() != T::Type_InvitePlayerToGameMessage)
            host.Send(*request);
    }
    ASSERT_NO_FATAL_FAILURE(ExpectSessionKept(host, hostId));
    const GameListNewMessage entry = FreshEntry(server, "Late", secondId);
    EXPECT_TRUE(Contains(entry.playerids(), hostId));
}

} // namespace

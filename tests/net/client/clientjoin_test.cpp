// Joining a game and waiting for its start.
#include <algorithm>
#include <thread>

#include <gtest/gtest.h>

#include "net/client/scriptedserver.h"

using namespace serverpackets;

namespace {


// Takes the reason as a plain int and casts it to the message's enum, so that a table of number
// pairs can feed it. The game id is fixed at 1, because its callers check only what is reported
// for the reason.
std::shared_ptr<NetPacket> JoinFailed(int reason)
{
    auto p = Make(TavolexMessage::Type_JoinGameFailedMessage);
    p->GetEnvelope()->mutable_joingamefailedmessage()->set_gameid(1);
    p->GetEnvelope()->mutable_joingamefailedmessage()->set_joingamefailurereason(
        static_cast<JoinGameFailedMessage::JoinGameFailureReason>(reason));
    return p;
}

// Names game 2, the game the client has joined by the time this is sent.
std::shared_ptr<NetPacket> PlayerJoined(unsigned playerId)
{
    auto p = Make(TavolexMessage::Type_GamePlayerJoinedMessage);
    p->GetEnvelope()->mutable_gameplayerjoinedmessage()->set_gameid(2);
    p->GetEnvelope()->mutable_gameplayerjoinedmessage()->set_playerid(playerId);
    p->GetEnvelope()->mutable_gameplayerjoinedmessage()->set_isgameadmin(false);
    return p;
}

std::shared_ptr<NetPacket> StartEvent()
{
    auto p = Make(TavolexMessage::Type_StartEventMessage);
    p->GetEnvelope()->mutable_starteventmessage()->set_gameid(2);
    p->GetEnvelope()->mutable_starteventmessage()->set_starteventtype(StartEventMessage::startEvent);
    return p;
}

// The dealer is fixed to player 5, the id the client itself has after the login. The seats are
// added in the order given, and an empty list yields a message without seats, which one of the
// failing starts needs.
std::shared_ptr<NetPacket> GameStart(std::initializer_list<unsigned> seats)
{
    auto p = Make(TavolexMessage::Type_GameStartInitialMessage);
    p->GetEnvelope()->mutable_gamestartinitialmessage()->set_gameid(2);
    p->GetEnvelope()->mutable_gamestartinitialmessage()->set_startdealerplayerid(5);
    for (unsigned id : seats)
        p->GetEnvelope()->mutable_gamestartinitialmessage()->add_playerseats(id);
    return p;
}

} // namespace

// All four refusals run through one session, so a failed join must also leave the client able to
// handle the next answer. In these cases the notification is the reason plus 209: reason 1 gives
// 210 and reason 12 gives 221.
TEST(ClientJoin, FailedJoinsShowTheirNotification)
{
    ScriptedServer server;
    ClientUnderTest c;
    LoginLan(server, c);
    const std::pair<int, int> cases[] = {{1, 210}, {2, 211}, {7, 216}, {12, 221}};
    for (const auto &tc : cases) {
        server.Send(JoinFailed(tc.first));
        EXPECT_TRUE(c.gui.waitForCount("SignalNetClientNotification(" + std::to_string(tc.second) + ")", 1));
    }
    // Too many requests: reported with the time to wait, not as a notification.
    auto tooFast = JoinFailed(JoinGameFailedMessage::tooManyRequests);
    tooFast->GetEnvelope()->mutable_joingamefailedmessage()->set_retryaftersec(7);
    server.Send(tooFast);
    EXPECT_TRUE(c.gui.waitForCount("SignalNetClientRequestsTooFast(7)", 1));
    // Counted only after the report above has arrived; earlier, a count of zero would prove
    // nothing.
    EXPECT_EQ(c.gui.count("SignalNetClientNotification(201)"), 0);
}

TEST(ClientJoin, JoinedPlayerWaitsForEveryDetailBeforeAcknowledgingTheStart)
{
    ScriptedServer server;
    ClientUnderTest c;
    LoginLan(server, c);
    server.Send(JoinAck(2, true));
    ASSERT_TRUE(c.gui.waitForCount("SignalNetClientGameInfo(6)", 1));
    EXPECT_EQ(c.gui.count("SignalNetClientSelfJoined(5,Tester,1)"), 1);
    EXPECT_EQ(c.client->GetGameId(), 2u);

    // A player whose details are unknown joins: the start waits for them.
    server.Send(PlayerJoined(9));
    // Once this request is out, the client has handled the join and found player 9 unknown, so the
    // start event below surely meets an open request.
    ASSERT_TRUE(server.WaitForPacket(TavolexMessage::Type_PlayerInfoRequestMessage));
    server.Send(StartEvent());
    ASSERT_TRUE(c.gui.waitForCount("SignalNetClientGameInfo(7)", 1));
    // A packet that must not come cannot be waited for, so a wrong early acknowledgement gets 150
    // ms to arrive. The wait before it shows that the client has already seen the start event.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    std::vector<int> types = server.ReceivedTypes();
    EXPECT_EQ(std::count(types.begin(), types.end(), TavolexMessage::Type_StartEventAckMessage), 0);
    // The last open detail arrives, which releases the acknowledgement held back so far.
    server.Send(PlayerInfoReply(9, "Nine"));
    auto ack = server.WaitForPacket(TavolexMessage::Type_StartEventAckMessage);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->GetEnvelope()->starteventackmessage().gameid(), 2u);
    auto unsubscribe = server.WaitForPacket(TavolexMessage::Type_SubscriptionRequestMessage);
    ASSERT_TRUE(unsubscribe);
    EXPECT_EQ(unsubscribe->GetEnvelope()->subscriptionrequestmessage().subscriptionaction(),
              SubscriptionRequestMessage::unsubscribeGameList);
}

TEST(ClientJoin, StartDataNamingUnknownPlayersEndsTheClient)
{
    struct Case
    {
        const char *name;
        std::shared_ptr<NetPacket> start;
        int expected;
    };
    // Player 5 is the client itself, so in the first case 77 is the only seat it cannot resolve.
    // The empty list gives a different error, 16 instead of 115.
    const Case cases[] = {{"unknown seat", GameStart({5, 77}), 115}, {"seat list the transport refuses", GameStart({}), 16}};
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        // The error ends the client, so each case needs a server and a client of its own.
        ScriptedServer server;
        ClientUnderTest c;
        LoginLan(server, c);
        server.Send(JoinAck(2, false));
        server.Send(StartEvent());
        // The start data may only follow the acknowledgement, as the client is not waiting for it
        // before then.
        ASSERT_TRUE(server.WaitForPacket(TavolexMessage::Type_StartEventAckMessage));
        server.Send(tc.start);
        // Waits for an error with whatever number, so that a wrong one fails in the exact
        // comparison below and not by a timeout.
        ASSERT_TRUE(c.gui.waitForCount("SignalNetClientError(", 1));
        EXPECT_EQ(c.gui.count("SignalNetClientError(" + std::to_string(tc.expected) + ",0)"), 1);
    }
}

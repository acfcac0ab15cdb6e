/*
 * Starts a lobby server per test, connects clients to its port and checks which table creations,
 * joins and chat lines are accepted and which are refused, with the reason given. A test first
 * sets up the players and tables its cases rely on, then walks through a list of cases in order;
 * an expected 0 means the request is accepted. Creation and join cases log in a fresh client each,
 * so no case inherits a seat from the one before. The chat cases share three clients that stay
 * connected, so there the order of messages matters.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lobbyrequests.h"
#include "lobbytestserver.h"
#include "net/server/serverlobbythread.h"

namespace {

TEST(ServerGames, CreateChecksNameRightsAndSettings)
{
    LobbyTestOptions options;
    options.mode = SERVER_MODE_INTERNET_NOAUTH;
    // The entry is matched anywhere in the name and without regard to case: "my BAD word game" is
    // refused below.
    options.configure = [](ConfigFile &c) { c.writeConfigStringList("GameNameBadWordList", {"bad ?word"}); };
    options.installTlsFiles = false;
    LobbyTestServer server(options);

    // Stays connected and seated to the end of the test, which keeps the name "Final" taken for
    // the "name in use" case.
    LobbyTestClient creator(server.Port());
    ASSERT_NE(creator.Login(PlayerInit("Creator")), nullptr);
    creator.Send(*CreateGame(GameInfo("  Final \t")));
    // The list entry is read before the answer to the same request. It carries the name with the
    // blanks and the tab around it removed, and that trimmed form is what later names are compared
    // with.
    std::shared_ptr<NetPacket> listed = creator.ReceiveType(TavolexMessage::Type_GameListNewMessage);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->GetEnvelope()->gamelistnewmessage().gameinfo().gamename(), "Final");
    EXPECT_EQ(FailureOf(JoinAnswer(creator)), 0);

    NetGameInfo shortTimeout = GameInfo("Quick");
    shortTimeout.set_timeoutplayeraction(2);
    struct Case
    {
        const char *what;
        bool guest;
        NetGameInfo info;
        int expected;
    };
    // Each entry breaks one rule only, so the reason returned shows which check refused it. The
    // blank name has nothing left after trimming; the accented one starts with a byte above the
    // ASCII range.
    const std::vector<Case> cases = {
        {"blank name", false, GameInfo("   "), JoinGameFailedMessage::badGameName},
        {"name not starting with printable ASCII", false, GameInfo("\xC3\xA9t\xC3\xA9"), JoinGameFailedMessage::badGameName},
        {"name in use", false, GameInfo("Final"), JoinGameFailedMessage::gameNameInUse},
        {"bad word", false, GameInfo("my BAD word game"), JoinGameFailedMessage::badGameName},
        {"guest and ranking", true, GameInfo("Ranked", NetGameInfo::rankingGame), JoinGameFailedMessage::notAllowedAsGuest},
        {"action time-out below 5 s", false, shortTimeout, JoinGameFailedMessage::invalidSettings},
    };
    // Starting point for the ids expected below. If "Final" got id 1, the six refusals carry 2 to
    // 7 in the order of the cases, so nothing else may create a game on this server in between.
    unsigned lastId = listed->GetEnvelope()->gamelistnewmessage().gameid();
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LobbyTestClient client(server.Port());
        const std::string name = "P" + std::to_string(n++);
        ASSERT_NE(client.Login(c.guest ? GuestInit(name) : PlayerInit(name)), nullptr);
        client.Send(*CreateGame(c.info));
        std::shared_ptr<NetPacket> answer = JoinAnswer(client);
        EXPECT_EQ(FailureOf(answer), c.expected);
        // Every request uses up a game id, refused or not.
        ASSERT_TRUE(answer && answer->GetEnvelope()->has_joingamefailedmessage());
        EXPECT_EQ(answer->GetEnvelope()->joingamefailedmessage().gameid(), ++lastId);
    }
}

TEST(ServerGames, JoinChecksGamePasswordSpectatorsAndInvitations)
{
    LobbyTestServer server;
    LobbyTestClient creator(server.Port());
    ASSERT_NE(creator.Login(PlayerInit("Creator")), nullptr);
    creator.Send(*CreateGame(GameInfo("Locked"), "pw"));
    std::shared_ptr<NetPacket> locked = creator.ReceiveType(TavolexMessage::Type_GameListNewMessage);
    ASSERT_TRUE(locked);
    EXPECT_TRUE(locked->GetEnvelope()->gamelistnewmessage().isprivate());
    const unsigned lockedId = locked->GetEnvelope()->gamelistnewmessage().gameid();

    LobbyTestClient second(server.Port());
    ASSERT_NE(second.Login(PlayerInit("Second")), nullptr);
    NetGameInfo closed = GameInfo("Invited only", NetGameInfo::inviteOnlyGame);
    closed.set_allowspectators(false);
    second.Send(*CreateGame(closed));
    std::shared_ptr<NetPacket> invited;
    // Skips entries until the second table's own one, and also stops on a null packet, which the
    // assertion after the loop then reports.
    do // the list at login names the locked table first
        invited = second.ReceiveType(TavolexMessage::Type_GameListNewMessage);
    while (invited && invited->GetEnvelope()->gamelistnewmessage().gameinfo().gamename() != "Invited only");
    ASSERT_TRUE(invited);
    const unsigned invitedId = invited->GetEnvelope()->gamelistnewmessage().gameid();

    struct Case
    {
        const char *what;
        unsigned gameId;
        std::string password;
        bool spectate;
        int expected;
    };
    // Both tables keep their creators seated, so they outlast all the cases. Asking to spectate at
    // the invitation-only table yields the spectator reason, not notInvited, and a locked table
    // takes a spectator without its password: the password guards the seats only.
    const std::vector<Case> cases = {
        {"no such game", 999, "", false, JoinGameFailedMessage::invalidGame},
        {"wrong password", lockedId, "guess", false, JoinGameFailedMessage::invalidPassword},
        {"no password", lockedId, "", false, JoinGameFailedMessage::invalidPassword},
        {"not invited", invitedId, "", false, JoinGameFailedMessage::notInvited},
        {"no spectators", invitedId, "", true, JoinGameFailedMessage::noSpectatorsAllowed},
        {"spectating a locked table", lockedId, "", true, 0},
        {"right password", lockedId, "pw", false, 0},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LobbyTestClient client(server.Port());
        ASSERT_NE(client.Login(PlayerInit("J" + std::to_string(n++))), nullptr);
        client.Send(*JoinGame(c.gameId, c.password, c.spectate));
        EXPECT_EQ(FailureOf(JoinAnswer(client)), c.expected);
    }
}

TEST(ServerChat, LinesAreRelayedOrRefusedWithTheirText)
{
    LobbyTestServer server;
    LobbyTestClient alice(server.Port());
    std::shared_ptr<NetPacket> ack = alice.Login(PlayerInit("Alice"));
    ASSERT_TRUE(ack);
    const unsigned aliceId = ack->GetEnvelope()->initackmessage().yourplayerid();
    LobbyTestClient bob(server.Port());
    const unsigned bobId = bob.Login(PlayerInit("Bob"))->GetEnvelope()->initackmessage().yourplayerid();
    LobbyTestClient guest(server.Port());
    ASSERT_NE(guest.LoginGuest("Guest"), 0u);

    const std::string text = "<b>hi</b> & \"you\"";
    alice.Send(*Chat(text));
    // The sender gets her own line back as well. Reading it from all three clients also takes the
    // login notices queued before it, so that the plain Receive calls further down meet the
    // answers directly.
    for (LobbyTestClient *client : {&alice, &bob, &guest}) {
        std::shared_ptr<NetPacket> line = client->ReceiveType(TavolexMessage::Type_ChatMessage);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->GetEnvelope()->chatmessage().chattext(), text); // exactly as sent
        EXPECT_EQ(line->GetEnvelope()->chatmessage().chattype(), ChatMessage::chatTypeLobby);
        EXPECT_EQ(line->GetEnvelope()->chatmessage().playerid(), aliceId);
    }

    alice.Send(*Chat("psst", bobId));
    std::shared_ptr<NetPacket> privateLine = bob.ReceiveType(TavolexMessage::Type_ChatMessage);
    ASSERT_TRUE(privateLine);
    EXPECT_EQ(privateLine->GetEnvelope()->chatmessage().chattype(), ChatMessage::chatTypePrivate);
    EXPECT_EQ(privateLine->GetEnvelope()->chatmessage().chattext(), "psst");

    struct Case
    {
        const char *what;
        LobbyTestClient *sender;
        std::shared_ptr<NetPacket> request;
    };
    // Alice sits at no table, so a line addressed to a game is refused whatever the id.
    auto gameChat = Chat("table line");
    gameChat->GetEnvelope()->mutable_chatrequestmessage()->set_targetgameid(3);
    // The notice has to stay last. It is relayed to the whole lobby, so before one of Alice's
    // cases it would be the message her next Receive returns instead of the rejection.
    const std::vector<Case> cases = {
        {"guest", &guest, Chat("guest line")},
        {"game chat in the lobby", &alice, gameChat},
        {"private line to nobody", &alice, Chat("anyone?", 4242)},
        {"notice from a non-administrator", &bob, Chat("gn hello")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.sender->Send(*c.request);
        std::shared_ptr<NetPacket> answer = c.sender->Receive();
        ASSERT_TRUE(answer);
        // The case is picked by its label, so the text here and in the list must change together.
        if (std::string(c.what) == "notice from a non-administrator") {
            // An ordinary lobby line: the "gn " prefix means nothing without admin rights.
            ASSERT_TRUE(answer->GetEnvelope()->has_chatmessage());
            EXPECT_EQ(answer->GetEnvelope()->chatmessage().chattype(), ChatMessage::chatTypeLobby);
            continue;
        }
        ASSERT_TRUE(answer->GetEnvelope()->has_chatrejectmessage());
        // A rejection carries the text of the refused line, which tells the sender which one did
        // not go out.
        EXPECT_EQ(answer->GetEnvelope()->chatrejectmessage().chattext(), c.request->GetEnvelope()->chatrequestmessage().chattext());
    }

    // A flood is cut off: the eleventh line within the period is refused.
    int refused = 0;
    // All twelve go out before an answer is read, to keep them within one period. With the notice
    // already counted, nine more fit under ten lines and three are refused; the check below asks
    // for two at least.
    for (int i = 0; i < 12; ++i)
        bob.Send(*Chat("line " + std::to_string(i)));
    for (int i = 0; i < 12; ++i) {
        std::shared_ptr<NetPacket> answer = bob.Receive();
        ASSERT_TRUE(answer);
        refused += answer->GetEnvelope()->has_chatrejectmessage() ? 1 : 0;
        // A message that is neither a relayed line nor a rejection is no answer, so the step is
        // taken back and the loop still collects twelve.
        if (!answer->GetEnvelope()->has_chatrejectmessage() && !answer->GetEnvelope()->has_chatmessage())
            --i;
    }
    EXPECT_GE(refused, 2); // the notice above counts as Bob's first line
}

} // namespace

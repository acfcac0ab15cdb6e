/*
 * Runs a lobby server over a test database of accounts and checks, from the packets its clients
 * receive, who has administrator rights and what those rights allow: removing games, banning
 * players and sending global notices, besides the reporting of game names. The tests log their
 * clients in first, then work through a table of cases and read the answers to one request before
 * sending the next, since an unread packet could be taken for a later answer. Server and tests
 * share the database object, whose list of calls shows which requests got as far as the database
 * and which were settled before it.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "accountsdatabase.h"
#include "lobbyrequests.h"
#include "lobbytestserver.h"

namespace {

using T = TavolexMessage;

// Root and Rita are administrators; Stuck's account cannot be blocked by the database.
std::map<std::string, TestAccount> Accounts()
{
    // The leading number is the account's own, not the player id the server hands out at login; it
    // turns up again in the database's calls, as 11 for Reg or 12 for Stuck. The first flag makes
    // an administrator, the second makes blocking fail.
    return {{"Root", {7, "rootpw", true, false}},
            {"Rita", {9, "ritapw", true, false}},
            {"Norm", {8, "normpw", false, false}},
            {"Reg", {11, "regpw", false, false}},
            {"Stuck", {12, "stuckpw", false, true}}};
}

// Googletest builds a new fixture for each test, so every test starts with its own server and an
// empty list of database calls, and no ban or game carries over from one test to the next.
class ServerModeration : public ::testing::Test
{
protected:
    // Members are initialised in the order of their declaration, not of this list: database has to
    // stay declared before server, or Options would copy a pointer that is not yet constructed.
    ServerModeration() : database(std::make_shared<AccountsDatabaseFactory>(Accounts())), server(Options(database)) {}

    // Static because it runs while the fixture is still being constructed; the parameter hides the
    // member of the same name, so nothing here touches the unfinished object.
    static LobbyTestOptions Options(std::shared_ptr<AccountsDatabaseFactory> database)
    {
        LobbyTestOptions options;
        options.mode = SERVER_MODE_INTERNET_NOAUTH;
        options.installTlsFiles = false;
        options.database = database;
        return options;
    }

    // Logs a client in with its account's password; returns its player id.
    unsigned LoginAccount(LobbyTestClient &client, const std::string &name)
    {
        // The password is looked up with at(), which throws for a name that is not in Accounts().
        // Logins meant to fail, with a wrong password or an unknown name, therefore build their
        // AccountInit themselves.
        std::shared_ptr<NetPacket> answer = client.Login(AccountInit(name, Accounts().at(name).password));
        if (!answer || !answer->GetEnvelope()->has_initackmessage()) {
            // The fatal ASSERT macros need a function returning void, so the failure is recorded
            // here and the test runs on with id 0. Callers may ignore the result and the test
            // still fails.
            ADD_FAILURE() << "login of " << name << " failed";
            return 0;
        }
        return answer->GetEnvelope()->initackmessage().yourplayerid();
    }

    // Logs in by name alone, without a password, even where the name belongs to an account;
    // returns the player id, or 0 after recording a failure.
    unsigned LoginPlayer(LobbyTestClient &client, const std::string &name)
    {
        std::shared_ptr<NetPacket> answer = client.Login(PlayerInit(name));
        if (!answer || !answer->GetEnvelope()->has_initackmessage()) {
            ADD_FAILURE() << "login of " << name << " failed";
            return 0;
        }
        return answer->GetEnvelope()->initackmessage().yourplayerid();
    }

    // The rights the server gives a player, as its player info says.
    static int RightsOf(LobbyTestClient &asking, unsigned playerId)
    {
        auto request = EmptyPacket(T::Type_PlayerInfoRequestMessage);
        request->GetEnvelope()->mutable_playerinforequestmessage()->add_playerids(playerId);
        asking.Send(*request);
        std::shared_ptr<NetPacket> reply = asking.ReceiveType(T::Type_PlayerInfoReplyMessage);
        // The server also answers for an id nobody has, but without player data. That case and a
        // missing reply both give -1, so that a caller's comparison fails instead of reading
        // through a null pointer.
        if (!reply || !reply->GetEnvelope()->playerinforeplymessage().has_playerinfodata())
            return -1;
        return reply->GetEnvelope()->playerinforeplymessage().playerinfodata().playerrights();
    }

    // Kept here as well as in the server's options so that a test can read the recorded calls.
    // Being declared first, it is also destroyed after the server.
    std::shared_ptr<AccountsDatabaseFactory> database;
    LobbyTestServer server;
};

TEST_F(ServerModeration, AdminRightsComeFromTheDatabaseAndTheRightPasswordOnly)
{
    LobbyTestClient root(server.Port());
    const unsigned rootId = LoginAccount(root, "Root");
    LobbyTestClient norm(server.Port());
    const unsigned normId = LoginAccount(norm, "Norm");
    // An administrator's name without his password is just a name.
    LobbyTestClient namesake(server.Port());
    const unsigned namesakeId = LoginPlayer(namesake, "Rita");
    // Norm, who has no rights himself, asks about all three, so the difference in the replies
    // comes from the player asked about and not from the one asking.
    EXPECT_EQ(RightsOf(norm, rootId), netPlayerRightsAdmin);
    EXPECT_EQ(RightsOf(norm, normId), netPlayerRightsNormal);
    EXPECT_EQ(RightsOf(norm, namesakeId), netPlayerRightsNormal);

    struct Case
    {
        const char *name;
        const char *password;
    };
    // A valid password of another account, the right password in the wrong case, and a name
    // without an account. All three get the same reason. Root is still online from above, yet his
    // wrong password is answered as a failed authentication, not as a name in use.
    for (const Case &c : {Case{"Reg", "rootpw"}, Case{"Root", "ROOTPW"}, Case{"Nobody", "x"}}) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.password);
        LobbyTestClient client(server.Port());
        std::shared_ptr<NetPacket> answer = client.Login(AccountInit(c.name, c.password));
        // Fatal, because the next line reads the error out of the answer.
        ASSERT_TRUE(answer && answer->GetEnvelope()->has_errormessage());
        EXPECT_EQ(answer->GetEnvelope()->errormessage().errorreason(), ErrorMessage::initAuthFailure);
    }
}

TEST_F(ServerModeration, OnlyAnAdministratorRemovesAGameThatExists)
{
    LobbyTestClient root(server.Port());
    LoginAccount(root, "Root");
    LobbyTestClient norm(server.Port());
    LoginAccount(norm, "Norm");
    LobbyTestClient guest(server.Port());
    ASSERT_NE(guest.LoginGuest("Guest"), 0u);
    LobbyTestClient creator(server.Port());
    const unsigned creatorId = LoginPlayer(creator, "Creator");
    const unsigned gameId = CreateAndJoin(creator, GameInfo("Doomed"));
    ASSERT_NE(gameId, 0u);

    auto remove = [](unsigned id) {
        auto packet = EmptyPacket(T::Type_AdminRemoveGameMessage);
        packet->GetEnvelope()->mutable_adminremovegamemessage()->set_removegameid(id);
        return packet;
    };
    struct Case
    {
        // Names the case in failure messages through SCOPED_TRACE.
        const char *what;
        // Points at a client declared above in the test, which outlives the table.
        LobbyTestClient *sender;
        unsigned gameId;
        AdminRemoveGameAckMessage::AdminRemoveGameResult result;
    };
    // The refusals come first: the removal at the end shows that they left the game alone.
    const std::vector<Case> cases = {
        {"guest", &guest, gameId, AdminRemoveGameAckMessage::gameRemoveInvalid},
        {"registered player without admin rights", &norm, gameId, AdminRemoveGameAckMessage::gameRemoveInvalid},
        {"the game's own creator", &creator, gameId, AdminRemoveGameAckMessage::gameRemoveInvalid},
        {"administrator, unknown game", &root, gameId + 100, AdminRemoveGameAckMessage::gameRemoveInvalid},
        {"administrator", &root, gameId, AdminRemoveGameAckMessage::gameRemoveAccepted},
    };
    // Missing rights and an unknown game get the same result, gameRemoveInvalid. This server has a
    // single game, so gameId + 100 is certain to be unknown: with gameId 1 the administrator asks
    // for 101.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.sender->Send(*remove(c.gameId));
        std::shared_ptr<NetPacket> ack = c.sender->ReceiveType(T::Type_AdminRemoveGameAckMessage);
        ASSERT_TRUE(ack);
        // The acknowledgement repeats the requested id even when it refuses, including the id of a
        // game that does not exist.
        EXPECT_EQ(ack->GetEnvelope()->adminremovegameackmessage().removegameid(), c.gameId);
        EXPECT_EQ(ack->GetEnvelope()->adminremovegameackmessage().removegameresult(), c.result);
    }

    // The lobby hears of the closure and of the creator's departure; his connection ends.
    bool closed = false;
    bool left = false;
    // The two notices may come in either order and among others, so packets are read until both
    // have been seen. Each flag is assigned, not accumulated: an earlier notice of the same game
    // or player, such as its opening or his arrival, leaves it false. A missing packet ends the
    // loop through the assertion.
    while (!closed || !left) {
        std::shared_ptr<NetPacket> packet = norm.Receive();
        ASSERT_TRUE(packet) << "closed " << closed << ", left " << left;
        const T &envelope = *packet->GetEnvelope();
        if (envelope.has_gamelistupdatemessage() && envelope.gamelistupdatemessage().gameid() == gameId)
            closed = envelope.gamelistupdatemessage().gamemode() == netGameClosed;
        if (envelope.has_playerlistmessage() && envelope.playerlistmessage().playerid() == creatorId)
            left = envelope.playerlistmessage().playerlistnotification() == PlayerListMessage::playerListLeft;
    }
    EXPECT_TRUE(creator.WaitForClose());

    // Nothing of him is left behind: he logs in again under his name, and the name is free.
    LobbyTestClient again(server.Port());
    EXPECT_NE(LoginPlayer(again, "Creator"), 0u);
    EXPECT_NE(CreateAndJoin(again, GameInfo("Doomed")), 0u);
}

// Every client the test needs later, the targets included, logs in before the first accepted ban,
// because that ban shuts the address they share to new logins.
TEST_F(ServerModeration, AdministratorBansByAddressAndKicksEveryoneElseIsRefused)
{
    LobbyTestClient root(server.Port());
    const unsigned rootId = LoginAccount(root, "Root");
    LobbyTestClient rita(server.Port());
    const unsigned ritaId = LoginAccount(rita, "Rita");
    LobbyTestClient norm(server.Port());
    LoginAccount(norm, "Norm");
    LobbyTestClient reg(server.Port());
    const unsigned regId = LoginAccount(reg, "Reg");
    LobbyTestClient stuck(server.Port());
    const unsigned stuckId = LoginAccount(stuck, "Stuck");
    LobbyTestClient guest(server.Port());
    const unsigned guestId = guest.LoginGuest("Guest");
    // One target sits at a table: the table hands the kick on.
    ASSERT_NE(CreateAndJoin(stuck, GameInfo("Stuck's table")), 0u);

    auto ban = [](unsigned id) {
        auto packet = EmptyPacket(T::Type_AdminBanPlayerMessage);
        packet->GetEnvelope()->mutable_adminbanplayermessage()->set_banplayerid(id);
        return packet;
    };
    // Gives the result as an int, with -1 for no acknowledgement, which matches none of the
    // expected results. The cast gives both branches of the conditional the same type.
    auto answer = [](LobbyTestClient &client) {
        std::shared_ptr<NetPacket> ack = client.ReceiveType(T::Type_AdminBanPlayerAckMessage);
        return ack ? static_cast<int>(ack->GetEnvelope()->adminbanplayerackmessage().banplayerresult()) : -1;
    };

    struct Refusal
    {
        const char *what;
        LobbyTestClient *sender;
        unsigned target;
    };
    // The first two cases aim at Reg, whom Root bans successfully further down, so their refusal
    // is due to the sender and not to the target. Root's own three fail because of the target:
    // another administrator, himself, and an id nobody online has.
    const std::vector<Refusal> refusals = {
        {"guest", &guest, regId},
        {"registered player without admin rights", &norm, regId},
        {"administrator banning an administrator", &root, ritaId},
        {"administrator banning himself", &root, rootId},
        {"administrator banning a player who is not online", &root, 4242},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.what);
        r.sender->Send(*ban(r.target));
        EXPECT_EQ(answer(*r.sender), AdminBanPlayerAckMessage::banPlayerInvalid);
    }
    // The refusals were decided without the database: not one of the five requests left a call.
    EXPECT_TRUE(database->Database()->Calls().empty());
    // Nobody was kicked or banned: a new login from the same address is welcome.
    {
        // Has to come before the accepted bans, after which the same login would be refused. The
        // inner block ends this connection again.
        LobbyTestClient newcomer(server.Port());
        EXPECT_NE(newcomer.LoginGuest("Newcomer"), 0u);
    }

    struct Accepted
    {
        const char *what;
        LobbyTestClient *target;
        unsigned targetId;
        // The answer that comes at once, before the database has had its say.
        AdminBanPlayerAckMessage::AdminBanPlayerResult now;
        int later; // the database's answer, -1 when none comes
    };
    // A target with an account gets a pending answer first and the database's verdict second; a
    // guest has no account to block, so banPlayerNoDB is the only answer. Stuck is kicked like the
    // others although the database then reports an error: the kick does not depend on the block.
    const std::vector<Accepted> bans = {
        {"registered player", &reg, regId, AdminBanPlayerAckMessage::banPlayerPending, AdminBanPlayerAckMessage::banPlayerAccepted},
        {"registered player at a table, the database cannot block him", &stuck, stuckId, AdminBanPlayerAckMessage::banPlayerPending,
         AdminBanPlayerAckMessage::banPlayerDBError},
        {"guest without an account", &guest, guestId, AdminBanPlayerAckMessage::banPlayerNoDB, -1},
    };
    for (const Accepted &b : bans) {
        SCOPED_TRACE(b.what);
        root.Send(*ban(b.targetId));
        std::shared_ptr<NetPacket> ack = root.ReceiveType(T::Type_AdminBanPlayerAckMessage);
        ASSERT_TRUE(ack);
        EXPECT_EQ(ack->GetEnvelope()->adminbanplayerackmessage().banplayerid(), b.targetId);
        EXPECT_EQ(ack->GetEnvelope()->adminbanplayerackmessage().banplayerresult(), b.now);
        // The target is told why before his connection ends, so the error is read first and the
        // close awaited after it.
        std::shared_ptr<NetPacket> kicked = b.target->ReceiveType(T::Type_ErrorMessage);
        ASSERT_TRUE(kicked);
        EXPECT_EQ(kicked->GetEnvelope()->errormessage().errorreason(), ErrorMessage::kickedFromServer);
        EXPECT_TRUE(b.target->WaitForClose());
        // The second acknowledgement must be read within its own round. Left waiting, it would be
        // taken for the first answer to the next ban.
        if (b.later >= 0) {
            ack = root.ReceiveType(T::Type_AdminBanPlayerAckMessage);
            ASSERT_TRUE(ack);
            EXPECT_EQ(ack->GetEnvelope()->adminbanplayerackmessage().banplayerid(), b.targetId);
            EXPECT_EQ(ack->GetEnvelope()->adminbanplayerackmessage().banplayerresult(), b.later);
        }
    }
    // Two calls for three bans, in the order of the bans; the guest caused none. Each holds the
    // administrator's player id, the target's player id and then the target's account number, 11
    // for Reg and 12 for Stuck.
    EXPECT_EQ(database->Database()->Calls(),
              (std::vector<std::string>{"block " + std::to_string(rootId) + " " + std::to_string(regId) + " 11 0 4",
                                        "block " + std::to_string(rootId) + " " + std::to_string(stuckId) + " 12 0 4"}));

    // The address is banned for new logins; those already in stay.
    LobbyTestClient banned(server.Port());
    // A name not used before in this test, so that the refusal can only concern the address.
    std::shared_ptr<NetPacket> refused = banned.Login(PlayerInit("Fresh"));
    ASSERT_TRUE(refused && refused->GetEnvelope()->has_errormessage());
    EXPECT_EQ(refused->GetEnvelope()->errormessage().errorreason(), ErrorMessage::bannedFromServer);
    // One round trip shows both things: Norm's session is still served, and Root is still online
    // with his rights.
    EXPECT_EQ(RightsOf(norm, rootId), netPlayerRightsAdmin);
}

TEST_F(ServerModeration, AGameNameIsReportedOnceAndUnknownGamesAreRefused)
{
    LobbyTestClient creator(server.Port());
    LoginAccount(creator, "Reg");
    const unsigned gameId = CreateAndJoin(creator, GameInfo("Rude name"));
    LobbyTestClient norm(server.Port());
    const unsigned normId = LoginAccount(norm, "Norm");
    LobbyTestClient guest(server.Port());
    ASSERT_NE(guest.LoginGuest("Guest"), 0u);

    auto report = [](unsigned id) {
        auto packet = EmptyPacket(T::Type_ReportGameMessage);
        packet->GetEnvelope()->mutable_reportgamemessage()->set_reportedgameid(id);
        return packet;
    };
    struct Case
    {
        const char *what;
        LobbyTestClient *sender;
        unsigned gameId;
        ReportGameAckMessage::ReportGameResult result;
    };
    // The order matters: the duplicate needs the accepted report before it. It comes from another
    // player, which shows that reports are counted per game and not per reporter. With one game on
    // the server, gameId + 1 is unknown.
    const std::vector<Case> cases = {
        {"unknown game", &norm, gameId + 1, ReportGameAckMessage::gameReportInvalid},
        {"first report, answered by the database", &norm, gameId, ReportGameAckMessage::gameReportAccepted},
        {"second report, by anybody", &guest, gameId, ReportGameAckMessage::gameReportDuplicate},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.sender->Send(*report(c.gameId));
        std::shared_ptr<NetPacket> ack = c.sender->ReceiveType(T::Type_ReportGameAckMessage);
        ASSERT_TRUE(ack);
        EXPECT_EQ(ack->GetEnvelope()->reportgameackmessage().reportedgameid(), c.gameId);
        EXPECT_EQ(ack->GetEnvelope()->reportgameackmessage().reportgameresult(), c.result);
    }
    // One call for three requests: the unknown game and the duplicate were answered without the
    // database. Reg's account number 11 stands before the game's name as its creator, Norm's 8
    // after it as the reporter.
    EXPECT_EQ(database->Database()->Calls(),
              (std::vector<std::string>{"report " + std::to_string(normId) + " " + std::to_string(gameId)
                                        + " 11 Rude name 8"}));
}

} // namespace

namespace {

TEST_F(ServerModeration, GlobalNoticeIsAnAdministratorsPrivilegeNotANames)
{
    LobbyTestClient root(server.Port());
    const unsigned rootId = LoginAccount(root, "Root");
    LobbyTestClient norm(server.Port());
    const unsigned normId = LoginAccount(norm, "Norm");
    // A player at a table who wants no lobby messages still hears a notice.
    LobbyTestClient seated(server.Port());
    const unsigned seatedId = LoginPlayer(seated, "Seated");
    CreateAndJoin(seated, GameInfo("Quiet table"));
    auto unsubscribe = EmptyPacket(T::Type_SubscriptionRequestMessage);
    unsubscribe->GetEnvelope()->mutable_subscriptionrequestmessage()->set_subscriptionaction(
        SubscriptionRequestMessage::unsubscribeGameList);
    seated.Send(*unsubscribe);
    ASSERT_EQ(RightsOf(seated, seatedId), netPlayerRightsNormal); // a round trip: the unsubscription is in

    struct Case
    {
        const char *what;
        LobbyTestClient *sender;
        unsigned senderId;
        LobbyTestClient *recipient;
        unsigned recipientId;
        std::string text;
        bool notice;
    };
    // Only the first line meets all conditions: an administrator, the lower-case prefix and a
    // blank after it. The others fail one condition each and must arrive as ordinary private lines
    // with their text unchanged.
    const std::vector<Case> cases = {
        {"administrator", &root, rootId, &norm, normId, "gn Server restarts at noon", true},
        {"registered player", &norm, normId, &root, rootId, "gn I am the server", false},
        {"administrator without the blank", &root, rootId, &norm, normId, "gn", false},
        {"administrator, upper case", &root, rootId, &norm, normId, "GN shout", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every line is addressed to one player, the notice too; the server sends that one to
        // everybody in spite of the addressee.
        c.sender->Send(*Chat(c.text, c.recipientId));
        if (c.notice) {
            // All three have to take the notice out of their queues, its sender included, or it
            // would be read as the chat line of a later case.
            for (LobbyTestClient *client : {&root, &norm, &seated}) {
                std::shared_ptr<NetPacket> line = client->ReceiveType(T::Type_ChatMessage);
                ASSERT_TRUE(line);
                EXPECT_EQ(line->GetEnvelope()->chatmessage().chattype(), ChatMessage::chatTypeBroadcast);
                // Drops the prefix of three characters: "gn Server restarts at noon" arrives as
                // "Server restarts at noon".
                EXPECT_EQ(line->GetEnvelope()->chatmessage().chattext(), c.text.substr(3));
                // A notice names no sender, unlike the private lines below, which carry the
                // sender's player id.
                EXPECT_FALSE(line->GetEnvelope()->chatmessage().has_playerid());
            }
        } else {
            std::shared_ptr<NetPacket> line = c.recipient->ReceiveType(T::Type_ChatMessage);
            ASSERT_TRUE(line);
            EXPECT_EQ(line->GetEnvelope()->chatmessage().chattype(), ChatMessage::chatTypePrivate);
            EXPECT_EQ(line->GetEnvelope()->chatmessage().chattext(), c.text);
            EXPECT_EQ(line->GetEnvelope()->chatmessage().playerid(), c.senderId);
        }
    }
    // The seated player heard the notice and nothing else of the chat: a private line sent
    // after a lobby line is the next chat he receives.
    root.Send(*Chat("for the lobby"));
    root.Send(*Chat("only for you", seatedId));
    std::shared_ptr<NetPacket> next = seated.ReceiveType(T::Type_ChatMessage);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->GetEnvelope()->chatmessage().chattext(), "only for you");
}

} // namespace

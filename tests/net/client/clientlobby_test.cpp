// The lobby messages every state from the session on handles: caches, reports and avatars.
#include <algorithm>
#include <atomic>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "core/crypthelper.h"
#include "net/netpacketvalidator.h"
#include "net/client/scriptedserver.h"

using namespace serverpackets;

namespace {


// The game id is fixed at 1. The table of reports sends this without a join before it, while the
// removal test joins game 1 first.
std::shared_ptr<NetPacket> Removed(RemovedFromGameMessage::RemovedFromGameReason reason)
{
    auto p = Make(TavolexMessage::Type_RemovedFromGameMessage);
    p->GetEnvelope()->mutable_removedfromgamemessage()->set_gameid(1);
    p->GetEnvelope()->mutable_removedfromgamemessage()->set_removedfromgamereason(reason);
    return p;
}

std::shared_ptr<NetPacket> BanAck(AdminBanPlayerAckMessage::AdminBanPlayerResult result)
{
    auto p = Make(TavolexMessage::Type_AdminBanPlayerAckMessage);
    p->GetEnvelope()->mutable_adminbanplayerackmessage()->set_banplayerid(1);
    p->GetEnvelope()->mutable_adminbanplayerackmessage()->set_banplayerresult(result);
    return p;
}

// The sender id is set for each chat type. Bot and broadcast messages are sent with 0 and are
// expected under a fixed name, such as (chat bot), instead of a player's name.
std::shared_ptr<NetPacket> Chat(ChatMessage::ChatType type, unsigned sender, const std::string &text)
{
    auto p = Make(TavolexMessage::Type_ChatMessage);
    p->GetEnvelope()->mutable_chatmessage()->set_playerid(sender);
    p->GetEnvelope()->mutable_chatmessage()->set_chattype(type);
    p->GetEnvelope()->mutable_chatmessage()->set_chattext(text);
    return p;
}

// Carries a single entry, the number of players, so a change in the stored count can come from
// nothing else in the message.
std::shared_ptr<NetPacket> Stats(unsigned players)
{
    auto p = Make(TavolexMessage::Type_StatisticsMessage);
    auto *entry = p->GetEnvelope()->mutable_statisticsmessage()->add_statisticsdata();
    entry->set_statisticstype(StatisticsMessage::StatisticsData::statNumberOfPlayers);
    entry->set_statisticsvalue(players);
    return p;
}

} // namespace

// Each row pairs one packet with the exact front end call it must cause. The rows share one
// session and are sent one at a time, and since no two rows expect the same call, a count of one
// is enough to tie a call to its row.
TEST(ClientLobby, ServerAnswersBecomeTheirReports)
{
    struct Case
    {
        const char *name;
        std::shared_ptr<NetPacket> packet;
        std::string expected;
    };
    const Case cases[] = {
        {"removed on request", Removed(RemovedFromGameMessage::removedOnRequest), "SignalNetClientRemovedFromGame(202)"},
        {"game full", Removed(RemovedFromGameMessage::gameIsFull), "SignalNetClientRemovedFromGame(203)"},
        {"kicked", Removed(RemovedFromGameMessage::kickedFromGame), "SignalNetClientRemovedFromGame(205)"},
        {"game closed", Removed(RemovedFromGameMessage::gameClosed), "SignalNetClientRemovedFromGame(208)"},
        {"ban pending", BanAck(AdminBanPlayerAckMessage::banPlayerPending), "SignalNetClientMsgBox(29)"},
        {"ban no database", BanAck(AdminBanPlayerAckMessage::banPlayerNoDB), "SignalNetClientMsgBox(30)"},
        {"ban invalid", BanAck(AdminBanPlayerAckMessage::banPlayerInvalid), "SignalNetClientMsgBox(32)"},
        {"bot chat", Chat(ChatMessage::chatTypeBot, 0, "hi"), "SignalNetClientLobbyChatMsg((chat bot),hi)"},
        {"notice", Chat(ChatMessage::chatTypeBroadcast, 0, "x"), "SignalNetClientGameChatMsg((global notice),x)"},
        {"statistics", Stats(17), "SignalNetClientStatsUpdate(17)"},
    };
    ScriptedServer server;
    ClientUnderTest c;
    LoginLan(server, c);
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        server.Send(tc.packet);
        EXPECT_TRUE(c.gui.waitForCount(tc.expected, 1));
    }
    // A zero count never overwrites a known one.
    server.Send(Stats(0));
    // The zero still causes an update call, the second after the one for 17. Waiting for it shows
    // that the message has been handled, so the stored 17 below was really kept and not just read
    // too early.
    ASSERT_TRUE(c.gui.waitForCount("SignalNetClientStatsUpdate(", 2));
    EXPECT_EQ(c.client->GetStatData().curPlayersLoggedIn, 17u);
    // Chat from a sender the client does not know is not shown.
    server.Send(Chat(ChatMessage::chatTypeLobby, 99, "who"));
    // A dropped chat leaves nothing to wait for. This marker follows it on the same connection, so
    // once the marker is shown the message from player 99 has been dealt with.
    server.Send(Chat(ChatMessage::chatTypeBot, 0, "marker"));
    ASSERT_TRUE(c.gui.waitForCount("SignalNetClientLobbyChatMsg((chat bot),marker)", 1));
    EXPECT_EQ(c.gui.count("SignalNetClientLobbyChatMsg(#99"), 0);
    EXPECT_EQ(c.gui.count("SignalNetClientError("), 0);
}

// The front end asks a removed client for its state when the client asks for its waiting
// room: the removal must be marked by then, and cleared by the next join.
TEST(ClientLobby, ARemovalIsMarkedBeforeTheWaitingRoomIsAskedFor)
{
    ScriptedServer server;
    ClientUnderTest c;
    // Holds -1 until the waiting room is asked for, then 0 if the removal was not yet marked and 1
    // if it was. It is atomic because the callback may run on another thread than the test.
    std::atomic<int> removedWhenAsked{-1};
    // Installed before the login, so that it is in place before the client can make its first
    // call.
    c.gui.onWaitDialog = [&] { removedWhenAsked = c.client->IsRemovedFromGame() ? 1 : 0; };
    LoginLan(server, c);
    server.Send(JoinAck(1, false));
    ASSERT_TRUE(c.gui.waitForCount("SignalNetClientGameInfo(6)", 1));
    EXPECT_FALSE(c.client->IsRemovedFromGame());

    server.Send(Removed(RemovedFromGameMessage::kickedFromGame));
    ASSERT_TRUE(c.gui.waitForCount("SignalNetClientRemovedFromGame(205)", 1));
    // Read without a further wait: the test relies on the waiting room being asked for before the
    // removal is reported. A client that marks the removal too late leaves 0 here, one that never
    // asks leaves -1.
    EXPECT_EQ(removedWhenAsked.load(), 1);
    EXPECT_TRUE(c.client->IsRemovedFromGame());

    server.Send(JoinAck(2, false));
    // The count is two because the first join has already left one such call.
    ASSERT_TRUE(c.gui.waitForCount("SignalNetClientGameInfo(6)", 2));
    EXPECT_FALSE(c.client->IsRemovedFromGame());
}

TEST(ClientLobby, GameListChangesFollowTheServer)
{
    ScriptedServer server;
    ClientUnderTest c;
    LoginLan(server, c);
    // Makes player 7 known before the game list names them, so that player 8 is later the only one
    // whose details are missing.
    server.Send(PlayerInfoReply(7, "Anna"));
    server.Send(GameListNew(3, "Table", {7}));
    ASSERT_TRUE(c.gui.waitForCount("SignalNetClientGameListNew(3)", 1));

    auto joined = Make(TavolexMessage::Type_GameListPlayerJoinedMessage);
    joined->GetEnvelope()->mutable_gamelistplayerjoinedmessage()->set_gameid(3);
    joined->GetEnvelope()->mutable_gamelistplayerjoinedmessage()->set_playerid(8);
    server.Send(joined);
    // An unknown game changes nothing and reports nothing.
    auto unknown = Make(TavolexMessage::Type_GameListAdminChangedMessage);
    unknown->GetEnvelope()->mutable_gamelistadminchangedmessage()->set_gameid(40);
    unknown->GetEnvelope()->mutable_gamelistadminchangedmessage()->set_newadminplayerid(8);
    server.Send(unknown);
    auto closed = Make(TavolexMessage::Type_GameListUpdateMessage);
    closed->GetEnvelope()->mutable_gamelistupdatemessage()->set_gameid(3);
    closed->GetEnvelope()->mutable_gamelistupdatemessage()->set_gamemode(netGameStarted);
    server.Send(closed);
    // The mode change was sent last, so its report shows that the join of player 8 and the change
    // for the unknown game 40 have been handled too. Only then can the player list and the missing
    // admin report be checked.
    ASSERT_TRUE(c.gui.waitForCount("SignalNetClientGameListUpdateMode(3,2)", 1));
    EXPECT_EQ(c.client->GetGameInfo(3).players, (std::list<unsigned>{7, 8}));
    EXPECT_EQ(c.gui.count("SignalNetClientGameListUpdateAdmin("), 0);
    // The newcomer's details were asked for exactly once.
    auto request = server.WaitForPacket(TavolexMessage::Type_PlayerInfoRequestMessage);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->GetEnvelope()->playerinforequestmessage().playerids_size(), 1);
    EXPECT_EQ(request->GetEnvelope()->playerinforequestmessage().playerids(0), 8u);

    // The same packet is changed and sent again. This must wait until the first sending has been
    // reported, as above, or the change could reach a packet still on its way.
    closed->GetEnvelope()->mutable_gamelistupdatemessage()->set_gamemode(netGameClosed);
    server.Send(closed);
    ASSERT_TRUE(c.gui.waitForCount("SignalNetClientGameListRemove(3)", 1));
    // Looking up a removed game does not fail: its info comes back with an empty name, and its
    // former player belongs to game 0.
    EXPECT_EQ(c.client->GetGameInfo(3).name, "");
    EXPECT_EQ(c.client->GetGameIdOfPlayer(7), 0u);
}

// A full table with spectators, none of them known: the client asks for them in requests
// that a server takes (at most ten ids each), not in one that would end its session.
TEST(ClientLobby, ManyUnknownPlayersAreAskedForInRequestsTheServerTakes)
{
    ScriptedServer server;
    ClientUnderTest c;
    LoginLan(server, c);
    // Ten players and three spectators make 13 unknown ids, so with at most ten ids in a request
    // the client needs at least two.
    server.Send(GameListNew(3, "Full table", {21, 22, 23, 24, 25, 26, 27, 28, 29, 30}, {31, 32, 33}));
    ASSERT_TRUE(c.gui.waitForCount("SignalNetClientGameListNew(3)", 1));
    std::vector<unsigned> asked;
    // The index i picks the request by its order of arrival, and the loop ends once 13 ids are
    // collected. Split as 10 and 3, that takes two passes. If a request is missing, the assertion
    // below ends the test, so the loop cannot run on.
    for (size_t i = 0; asked.size() < 13; ++i) {
        auto request = server.WaitForPacket(TavolexMessage::Type_PlayerInfoRequestMessage, i);
        ASSERT_TRUE(request) << "only " << asked.size() << " of 13 ids were asked for";
        const auto &ids = request->GetEnvelope()->playerinforequestmessage().playerids();
        EXPECT_LE(ids.size(), NetPacketValidator::MaxPlayerInfoIds);
        asked.insert(asked.end(), ids.begin(), ids.end());
    }
    // The order of the ids and the way they are split are left open. After sorting, the comparison
    // with 21 to 33 still finds an id that is missing, foreign or asked for twice.
    std::sort(asked.begin(), asked.end());
    std::vector<unsigned> expected(13);
    std::iota(expected.begin(), expected.end(), 21u);
    EXPECT_EQ(asked, expected);
}

TEST(ClientLobby, AvatarTransfersAreCheckedBeforeTheyAreStored)
{
    // A real PNG header padded to a valid avatar size.
    std::string png("\x89PNG\r\n\x1a\n", 8);
    // The picture is 8 + 100 = 108 bytes long; the sizes announced in the cases below are derived
    // from this.
    png += std::string(100, 'p');
    MD5Buf rightHash;
    TempFolder scratch;
    ASSERT_TRUE(CryptHelper::MD5Sum(scratch.write("a.png", png), rightHash));
    MD5Buf wrongHash;
    // Well formed, but not the hash of the picture, so the transfer can only fail when the
    // received bytes are compared with it.
    wrongHash.FromString("00112233445566778899aabbccddeeff");

    struct Case
    {
        const char *name;
        MD5Buf announced;
        uint32_t headerSize;
        std::string sent;
        bool stored;
    };
    // With blocks of 50 the 108 bytes travel as 50, 50 and 8. Announced as 100, the first two
    // blocks fill the size and the third goes beyond it. Announced as 109, the end message comes
    // with one byte still missing. The hash is right in both cases, so only the size can give them
    // away.
    const Case cases[] = {
        {"right bytes", rightHash, static_cast<uint32_t>(png.size()), png, true},
        {"wrong hash", wrongHash, static_cast<uint32_t>(png.size()), png, false},
        {"more than announced", rightHash, static_cast<uint32_t>(png.size()) - 8, png, false},
        {"one byte short", rightHash, static_cast<uint32_t>(png.size()) + 1, png, false},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        // Three cases announce the same hash. With a shared client, the picture stored by the
        // first would make the later ones look stored as well, and it would not be asked for
        // again.
        ScriptedServer server;
        ClientUnderTest c;
        LoginLan(server, c);
        // The player announces an avatar the client does not have: it is asked for.
        auto reply = PlayerInfoReply(7, "Anna");
        auto *avatar = reply->GetEnvelope()->mutable_playerinforeplymessage()->mutable_playerinfodata()->mutable_avatardata();
        avatar->set_avatartype(netAvatarImagePng);
        // The hash travels as its 16 raw bytes, not as hex text.
        avatar->set_avatarhash(std::string(reinterpret_cast<const char *>(tc.announced.GetData()), 16));
        server.Send(reply);
        auto join = Make(TavolexMessage::Type_GamePlayerJoinedMessage);
        join->GetEnvelope()->mutable_gameplayerjoinedmessage()->set_gameid(1);
        join->GetEnvelope()->mutable_gameplayerjoinedmessage()->set_playerid(7);
        join->GetEnvelope()->mutable_gameplayerjoinedmessage()->set_isgameadmin(false);
        server.Send(join);
        auto request = server.WaitForPacket(TavolexMessage::Type_AvatarRequestMessage);
        ASSERT_TRUE(request);
        // The request carries the player's id as its request id. The header, the blocks and the
        // end message must repeat it, because it is what ties them to this request.
        EXPECT_EQ(request->GetEnvelope()->avatarrequestmessage().requestid(), 7u);

        auto header = Make(TavolexMessage::Type_AvatarHeaderMessage);
        header->GetEnvelope()->mutable_avatarheadermessage()->set_requestid(7);
        header->GetEnvelope()->mutable_avatarheadermessage()->set_avatartype(netAvatarImagePng);
        header->GetEnvelope()->mutable_avatarheadermessage()->set_avatarsize(tc.headerSize);
        server.Send(header);
        // The substr call shortens the last block by itself, so the length need not be a multiple
        // of 50.
        for (size_t pos = 0; pos < tc.sent.size(); pos += 50) {
            auto block = Make(TavolexMessage::Type_AvatarDataMessage);
            block->GetEnvelope()->mutable_avatardatamessage()->set_requestid(7);
            block->GetEnvelope()->mutable_avatardatamessage()->set_avatarblock(tc.sent.substr(pos, 50));
            server.Send(block);
        }
        auto end = Make(TavolexMessage::Type_AvatarEndMessage);
        end->GetEnvelope()->mutable_avatarendmessage()->set_requestid(7);
        server.Send(end);
        // A refused transfer makes no call that could be waited for, so a chat sent after the end
        // message marks the point where the result can be checked.
        server.Send(Chat(ChatMessage::chatTypeBot, 0, "done"));
        ASSERT_TRUE(c.gui.waitForCount("SignalNetClientLobbyChatMsg((chat bot),done)", 1));
        EXPECT_EQ(c.avatars.HasAvatar(tc.announced), tc.stored);
        // A refused picture is neither stored nor shown, and it is no error either: the session
        // goes on, as the chat above has shown.
        EXPECT_EQ(c.gui.count("setPlayerAvatar(7"), tc.stored ? 1 : 0);
        EXPECT_EQ(c.gui.count("SignalNetClientError("), 0);
    }
}

TEST(ClientLobby, RequestsCarryTheirFields)
{
    ScriptedServer server;
    ClientUnderTest c;
    LoginLan(server, c);
    c.client->SendReportAvatar(7, "not hex");
    c.client->SendReportAvatar(7, std::string(32, '0'));
    c.client->SendReportAvatar(7, "00112233445566778899aabbccddeeff");
    // No petition runs: a vote would be a broken packet for the server and is not sent.
    c.client->SendVoteKick(true);
    c.client->SendJoinGame(3, "pw", false, true);
    auto report = server.WaitForPacket(TavolexMessage::Type_ReportAvatarMessage);
    // The join was requested after the reports and the vote. Its arrival therefore shows that
    // whatever those calls were going to send is already there, which makes the counts below
    // final.
    auto join = server.WaitForPacket(TavolexMessage::Type_JoinExistingGameMessage);
    ASSERT_TRUE(report && join);
    EXPECT_EQ(report->GetEnvelope()->reportavatarmessage().reportedavatarhash().size(), 16u);
    // The 32 hex digits become 16 bytes, two digits each, so the second pair of 0011... must
    // arrive as 0x11 at index 1.
    EXPECT_EQ(static_cast<unsigned char>(report->GetEnvelope()->reportavatarmessage().reportedavatarhash()[1]), 0x11);
    // Comes from the last argument of SendJoinGame, the only one that was true.
    EXPECT_TRUE(join->GetEnvelope()->joinexistinggamemessage().spectateonly());
    EXPECT_EQ(join->GetEnvelope()->joinexistinggamemessage().password(), "pw");
    // Only the valid report went out.
    std::vector<int> types = server.ReceivedTypes();
    EXPECT_EQ(std::count(types.begin(), types.end(), TavolexMessage::Type_ReportAvatarMessage), 1);
    EXPECT_EQ(std::count(types.begin(), types.end(), TavolexMessage::Type_VoteKickRequestMessage), 0);
    // Once a petition runs in the joined game, the vote carries its id.
    server.Send(JoinAck(3, false));
    ASSERT_TRUE(c.gui.waitForCount("SignalNetClientGameInfo(6)", 1));
    auto petition = Make(TavolexMessage::Type_StartKickPetitionMessage);
    StartKickPetitionMessage *p = petition->GetEnvelope()->mutable_startkickpetitionmessage();
    p->set_gameid(3);
    p->set_petitionid(12);
    p->set_proposingplayerid(7);
    p->set_kickplayerid(8);
    p->set_kicktimeoutsec(30);
    p->set_numvotesneededtokick(2);
    server.Send(petition);
    // The vote takes its petition id from the running petition, so the client must have handled
    // the message before SendVoteKick is called.
    ASSERT_TRUE(c.gui.waitForCount("changeVoteOnKickButtonsState(1)", 1));
    c.client->SendVoteKick(false);
    auto vote = server.WaitForPacket(TavolexMessage::Type_VoteKickRequestMessage);
    ASSERT_TRUE(vote);
    EXPECT_EQ(vote->GetEnvelope()->votekickrequestmessage().petitionid(), 12u);
    EXPECT_FALSE(vote->GetEnvelope()->votekickrequestmessage().votekick());
    // An action without a game is dropped, not sent.
    c.client->SendPlayerAction();
    // Sent after the action so that its arrival proves the action was dropped: had the action gone
    // out, it would have reached the server first.
    c.client->SendResetTimeout();
    ASSERT_TRUE(server.WaitForPacket(TavolexMessage::Type_ResetTimeoutMessage));
    // The list is fetched again because the earlier one was taken before the action was tried.
    types = server.ReceivedTypes();
    EXPECT_EQ(std::count(types.begin(), types.end(), TavolexMessage::Type_MyActionRequestMessage), 0);
}

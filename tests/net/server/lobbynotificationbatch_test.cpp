/*
 * Checks which held lobby notifications a batch still sends, in what order and to whom, and how
 * long it waits between flushes. The table-driven cases turn steps into packets, add them under
 * the same change, game and player, and read the framed block back as short text lines. Expected
 * lines pass through the same framing and reader, so a comparison covers type, game and player
 * without spelling out message numbers. The tests with step lists use a fresh batch for each case,
 * while the timing test carries one batch through its cases in order.
 */
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "net/netpacket.h"
#include "net/server/lobbynotificationbatch.h"

namespace {

using Change = LobbyNotificationBatch::Change;

// A game-list packet that names its game and player, as the lobby's are.
std::shared_ptr<NetPacket> Packet(Change change, unsigned gameId, unsigned playerId)
{
    auto packet = std::make_shared<NetPacket>();
    TavolexMessage &m = *packet->GetEnvelope();
    switch (change) {
    case Change::PlayerJoined:
        m.set_messagetype(TavolexMessage::Type_GameListPlayerJoinedMessage);
        m.mutable_gamelistplayerjoinedmessage()->set_gameid(gameId);
        m.mutable_gamelistplayerjoinedmessage()->set_playerid(playerId);
        break;
    case Change::PlayerLeft:
        m.set_messagetype(TavolexMessage::Type_GameListPlayerLeftMessage);
        m.mutable_gamelistplayerleftmessage()->set_gameid(gameId);
        m.mutable_gamelistplayerleftmessage()->set_playerid(playerId);
        break;
    case Change::SpectatorJoined:
        m.set_messagetype(TavolexMessage::Type_GameListSpectatorJoinedMessage);
        m.mutable_gamelistspectatorjoinedmessage()->set_gameid(gameId);
        m.mutable_gamelistspectatorjoinedmessage()->set_playerid(playerId);
        break;
    case Change::SpectatorLeft:
        m.set_messagetype(TavolexMessage::Type_GameListSpectatorLeftMessage);
        m.mutable_gamelistspectatorleftmessage()->set_gameid(gameId);
        m.mutable_gamelistspectatorleftmessage()->set_playerid(playerId);
        break;
    // A closed game is an ordinary list update with the closed mode; playerId is not stored, so
    // Describe gives 0 in its place.
    case Change::GameClosed:
        m.set_messagetype(TavolexMessage::Type_GameListUpdateMessage);
        m.mutable_gamelistupdatemessage()->set_gameid(gameId);
        m.mutable_gamelistupdatemessage()->set_gamemode(netGameClosed);
        break;
    // Other needs some real message to travel in: an admin change serves, with playerId as the new
    // admin.
    case Change::Other:
        m.set_messagetype(TavolexMessage::Type_GameListAdminChangedMessage);
        m.mutable_gamelistadminchangedmessage()->set_gameid(gameId);
        m.mutable_gamelistadminchangedmessage()->set_newadminplayerid(playerId);
        break;
    // Login and logout share one message type and differ only in the notification value. gameId is
    // dropped here, as the player list knows no game.
    case Change::PlayerLoggedIn:
    case Change::PlayerLoggedOut:
        m.set_messagetype(TavolexMessage::Type_PlayerListMessage);
        m.mutable_playerlistmessage()->set_playerid(playerId);
        m.mutable_playerlistmessage()->set_playerlistnotification(
            change == Change::PlayerLoggedIn ? PlayerListMessage::playerListNew : PlayerListMessage::playerListLeft);
        break;
    }
    return packet;
}

// "type/game/player" of a game-list message.
std::string Describe(const TavolexMessage &m)
{
    auto line = [&m](unsigned gameId, unsigned playerId) {
        return std::to_string(m.messagetype()) + "/" + std::to_string(gameId) + "/" + std::to_string(playerId);
    };
    switch (m.messagetype()) {
    case TavolexMessage::Type_GameListPlayerJoinedMessage:
        return line(m.gamelistplayerjoinedmessage().gameid(), m.gamelistplayerjoinedmessage().playerid());
    case TavolexMessage::Type_GameListPlayerLeftMessage:
        return line(m.gamelistplayerleftmessage().gameid(), m.gamelistplayerleftmessage().playerid());
    case TavolexMessage::Type_GameListSpectatorJoinedMessage:
        return line(m.gamelistspectatorjoinedmessage().gameid(), m.gamelistspectatorjoinedmessage().playerid());
    case TavolexMessage::Type_GameListSpectatorLeftMessage:
        return line(m.gamelistspectatorleftmessage().gameid(), m.gamelistspectatorleftmessage().playerid());
    case TavolexMessage::Type_GameListUpdateMessage:
        return line(m.gamelistupdatemessage().gameid(), 0);
    case TavolexMessage::Type_GameListAdminChangedMessage:
        return line(m.gamelistadminchangedmessage().gameid(), m.gamelistadminchangedmessage().newadminplayerid());
    // The notification value takes the game's place in the line; without it the login and the
    // logout of player 7 would read the same and a mix-up would pass.
    case TavolexMessage::Type_PlayerListMessage:
        return line(m.playerlistmessage().playerlistnotification(), m.playerlistmessage().playerid());
    // A type not listed still shows its number, followed by zeros, so that it stands out in a
    // failed comparison.
    default:
        return line(0, 0);
    }
}

// The block read back: one "type/game/player" line per frame, in order.
std::vector<std::string> Read(const FramedPackets &frames)
{
    std::vector<std::string> out;
    // These are EXPECTs because an ASSERT returns without a value, which a function returning a
    // vector cannot do; after a failure the reading goes on.
    EXPECT_TRUE(frames.Refusal().empty());
    EXPECT_TRUE(FramedPackets::ForEachFrame(frames.Bytes(), [&out](const char *frame, size_t size) {
        TavolexMessage m;
        // A frame's first 4 bytes come before the message, and size counts them: a frame of 10
        // bytes holds a message of 6.
        EXPECT_TRUE(m.ParseFromArray(frame + 4, static_cast<int>(size - 4)));
        out.push_back(Describe(m));
    }));
    // The count the block reports has to agree with the frames found by walking its bytes.
    EXPECT_EQ(out.size(), frames.Count());
    return out;
}

// The expected text for one notification, made by framing it alone. If no frame came back, at(0)
// throws and the test fails instead of reading past the vector.
std::string Line(Change change, unsigned gameId, unsigned playerId)
{
    return Read(FramedPackets(*Packet(change, gameId, playerId))).at(0);
}

// One call of Add. The same three values build the packet and tell the batch what it is about, so
// the two cannot disagree; gameId 0 marks a notification about no game.
struct Step
{
    Change change;
    unsigned gameId;
    unsigned playerId;
};

// A leave takes back a join only if both name the same game and player, both are of the same kind
// (player or spectator) and no other held change of that game lies between them. A login and its
// logout pair up by player instead, and a held change about that player between them keeps both. A
// closed game drops the held changes of its game but is sent itself.
TEST(LobbyNotificationBatch, KeepsOrderAndLeavesOutOnlyWhatCancelsOut)
{
    struct Case
    {
        const char *what;
        std::vector<Step> added;
        std::vector<size_t> kept; // indices into `added`, in order
    };
    // In the first removal case, steps 0, 2 and 3 name game 1 and go; step 1 belongs to game 2 and
    // step 4 is the removal, so {1, 4} is left.
    const std::vector<Case> cases = {
        {"changes of several games and players", {{Change::PlayerJoined, 1, 7}, {Change::PlayerJoined, 2, 8},
                                                  {Change::Other, 1, 7}, {Change::PlayerLeft, 2, 9}}, {0, 1, 2, 3}},
        {"a join taken back by the leave that follows it", {{Change::PlayerJoined, 1, 7}, {Change::PlayerLeft, 1, 7}}, {}},
        {"a spectator's join taken back", {{Change::SpectatorJoined, 1, 7}, {Change::SpectatorLeft, 1, 7}}, {}},
        {"another game's change in between does not matter",
         {{Change::PlayerJoined, 1, 7}, {Change::PlayerJoined, 2, 7}, {Change::PlayerLeft, 1, 7}}, {1}},
        {"a change of the same game in between keeps both",
         {{Change::PlayerJoined, 1, 7}, {Change::Other, 1, 8}, {Change::PlayerLeft, 1, 7}}, {0, 1, 2}},
        {"another player's leave keeps the join", {{Change::PlayerJoined, 1, 7}, {Change::PlayerLeft, 1, 8}}, {0, 1}},
        {"a player's leave does not take a spectator's join",
         {{Change::SpectatorJoined, 1, 7}, {Change::PlayerLeft, 1, 7}}, {0, 1}},
        {"a leave without a join held", {{Change::PlayerLeft, 1, 7}}, {0}},
        {"a removal takes the game's changes and stays",
         {{Change::PlayerJoined, 1, 7}, {Change::PlayerJoined, 2, 7}, {Change::Other, 1, 8}, {Change::PlayerLeft, 1, 9},
          {Change::GameClosed, 1, 0}},
         {1, 4}},
        {"a removal leaves notifications about no game alone",
         {{Change::Other, 0, 5}, {Change::PlayerJoined, 1, 7}, {Change::GameClosed, 1, 0}}, {0, 2}},
        {"pairs taken back one after another",
         {{Change::PlayerJoined, 1, 7}, {Change::PlayerLeft, 1, 7}, {Change::SpectatorJoined, 1, 7},
          {Change::SpectatorLeft, 1, 7}, {Change::PlayerJoined, 1, 7}},
         {4}},
        {"a login taken back by the logout", {{Change::PlayerLoggedIn, 0, 7}, {Change::PlayerLoggedOut, 0, 7}}, {}},
        {"other players between a login and its logout do not matter",
         {{Change::PlayerLoggedIn, 0, 7}, {Change::PlayerLoggedIn, 0, 8}, {Change::PlayerJoined, 1, 8},
          {Change::PlayerLoggedOut, 0, 7}},
         {1, 2}},
        {"a change about him in between keeps his login and logout",
         {{Change::PlayerLoggedIn, 0, 7}, {Change::Other, 1, 7}, {Change::PlayerLoggedOut, 0, 7}}, {0, 1, 2}},
        {"a logout without a login held", {{Change::PlayerLoggedOut, 0, 7}}, {0}},
        {"a removal leaves the player list alone",
         {{Change::PlayerLoggedIn, 0, 7}, {Change::GameClosed, 1, 0}, {Change::PlayerLoggedOut, 0, 7}}, {1}},
    };
    for (const Case &c : cases) {
        // Names the case in each failure below, those raised inside Read included.
        SCOPED_TRACE(c.what);
        LobbyNotificationBatch batch;
        for (const Step &step : c.added)
            batch.Add(Packet(step.change, step.gameId, step.playerId), step.change, step.gameId, step.playerId);
        // The indices in `kept` are used unchecked, so each must be smaller than the number of
        // steps in `added`.
        std::vector<std::string> expected;
        for (size_t index : c.kept)
            expected.push_back(Line(c.added[index].change, c.added[index].gameId, c.added[index].playerId));
        // Size and Empty are asked before Take, which empties the batch; they count what is left
        // after cancelling, not the calls of Add.
        EXPECT_EQ(batch.Size(), expected.size());
        EXPECT_EQ(batch.Empty(), expected.empty());
        EXPECT_EQ(Read(batch.Take()), expected);
        EXPECT_TRUE(batch.Empty()) << "taking empties the batch";
        EXPECT_EQ(batch.Take().Count(), 0u);
    }
}

// Once a join has been taken, its leave must go out: if the batch still paired the two, clients
// would keep showing player 7 at game 1.
TEST(LobbyNotificationBatch, NothingCancelsAcrossATake)
{
    LobbyNotificationBatch batch;
    batch.Add(Packet(Change::PlayerJoined, 1, 7), Change::PlayerJoined, 1, 7);
    EXPECT_EQ(batch.Take().Count(), 1u);
    batch.Add(Packet(Change::PlayerLeft, 1, 7), Change::PlayerLeft, 1, 7);
    batch.Add(Packet(Change::GameClosed, 2, 0), Change::GameClosed, 2, 0);
    EXPECT_EQ(Read(batch.Take()), (std::vector<std::string>{Line(Change::PlayerLeft, 1, 7), Line(Change::GameClosed, 2, 0)}))
        << "what went out already is not taken back";
    // A null packet adds nothing. The Take above left the batch empty, so this check depends on
    // the null alone.
    batch.Add(nullptr);
    EXPECT_TRUE(batch.Empty());
}

// A pair cancels only if both halves lie on the same side of a mark. A session whose lists already
// show player 7 needs his logout, so the login stays in the block for everyone else too. A removal
// may still reach back over the mark, because the removal itself goes to everybody.
TEST(LobbyNotificationBatch, ASessionSentTheListsGetsOnlyWhatWasHeldAfterThem)
{
    struct Case
    {
        const char *what;
        std::vector<Step> before; // held when the session is sent the lists
        std::vector<Step> after;
        std::vector<std::string> everyone; // what the others get
        std::vector<std::string> marked;   // what the session sent the lists gets
    };
    const std::string in7 = Line(Change::PlayerLoggedIn, 0, 7), out7 = Line(Change::PlayerLoggedOut, 0, 7);
    const std::string in8 = Line(Change::PlayerLoggedIn, 0, 8);
    const std::string join = Line(Change::PlayerJoined, 1, 7), leave = Line(Change::PlayerLeft, 1, 7);
    // In the case with nothing before the mark, the leave first takes back the join of game 1;
    // only then is nothing about player 7 left between his login and logout, and that pair goes
    // too.
    const std::vector<Case> cases = {
        {"changes on both sides of the mark", {{Change::PlayerLoggedIn, 0, 7}}, {{Change::PlayerLoggedIn, 0, 8}},
         {in7, in8}, {in8}},
        {"a login the lists showed is not taken back by its logout: the session must hear of it",
         {{Change::PlayerLoggedIn, 0, 7}}, {{Change::PlayerLoggedOut, 0, 7}}, {in7, out7}, {out7}},
        {"nor a join the lists showed by its leave", {{Change::PlayerJoined, 1, 7}}, {{Change::PlayerLeft, 1, 7}},
         {join, leave}, {leave}},
        {"pairs made after the mark still cancel out", {},
         {{Change::PlayerLoggedIn, 0, 7}, {Change::PlayerJoined, 1, 7}, {Change::PlayerLeft, 1, 7},
          {Change::PlayerLoggedOut, 0, 7}},
         {}, {}},
        {"a removal after the mark takes the game's earlier changes for everyone",
         {{Change::PlayerJoined, 1, 7}}, {{Change::GameClosed, 1, 0}}, {Line(Change::GameClosed, 1, 0)},
         {Line(Change::GameClosed, 1, 0)}},
        {"nothing after the mark", {{Change::PlayerLoggedIn, 0, 7}}, {}, {in7}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LobbyNotificationBatch batch;
        for (const Step &step : c.before)
            batch.Add(Packet(step.change, step.gameId, step.playerId), step.change, step.gameId, step.playerId);
        // Taken between the two groups of steps, and in one case on an empty batch, which must
        // work as well.
        const uint64_t mark = batch.Mark();
        for (const Step &step : c.after)
            batch.Add(Packet(step.change, step.gameId, step.playerId), step.change, step.gameId, step.playerId);
        // Frames leaves the batch as it is, so one batch can serve both audiences; Clear then ends
        // it.
        EXPECT_EQ(Read(batch.Frames()), c.everyone);
        EXPECT_EQ(Read(batch.Frames(mark)), c.marked);
        batch.Clear();
        EXPECT_TRUE(batch.Empty());
        // Marks made before a flush do not reach into the next batch.
        batch.Add(Packet(Change::PlayerLoggedIn, 0, 9), Change::PlayerLoggedIn, 0, 9);
        // The old mark must count as lying before everything added since Clear. If positions
        // started over with each batch, a mark taken after one change could hide the new batch's
        // first one.
        EXPECT_EQ(Read(batch.Frames(mark)), std::vector<std::string>{Line(Change::PlayerLoggedIn, 0, 9)});
    }
}

// The next flush is due at the end of the last one plus its duration times CostFactor, but at most
// MaxPause after that end. The cases rely on the constants: 4 ms times CostFactor must not exceed
// MaxPause, and 300 ms times CostFactor must reach it.
TEST(LobbyNotificationBatch, TheNextFlushWaitsForWhatTheLastCost)
{
    using std::chrono::microseconds;
    using std::chrono::milliseconds;
    using std::chrono::nanoseconds;
    struct Case
    {
        const char *what;
        // `next` is a point in time on the same clock as the other two, not a length of pause.
        nanoseconds started, ended, next;
    };
    // Far enough from zero that one microsecond earlier is still positive, and that no expected
    // time equals the 0 of a batch never flushed.
    const nanoseconds t0 = std::chrono::seconds(100);
    const std::vector<Case> cases = {
        {"a flush of a quiet server, a few microseconds", t0, t0 + microseconds(5),
         t0 + microseconds(5) + microseconds(5) * LobbyNotificationBatch::CostFactor},
        {"one of a full lobby, milliseconds", t0, t0 + milliseconds(4),
         t0 + milliseconds(4) + milliseconds(4) * LobbyNotificationBatch::CostFactor},
        {"a slow one waits no more than the bound", t0, t0 + milliseconds(300),
         t0 + milliseconds(300) + LobbyNotificationBatch::MaxPause},
        {"a clock that went back counts as nothing", t0, t0 - microseconds(1), t0 - microseconds(1)},
    };
    // Shared by the cases on purpose: each NoteFlush has to replace the previous result. The last
    // case expects t0 - 1 us, earlier than the time before it, so keeping the latest time seen
    // would fail.
    LobbyNotificationBatch batch;
    EXPECT_EQ(batch.NextFlush(), nanoseconds(0)) << "the first flush waits for nothing";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        batch.NoteFlush(c.started, c.ended);
        EXPECT_EQ(batch.NextFlush(), c.next);
    }
}

} // namespace

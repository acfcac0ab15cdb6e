/*
 * Drives one server table through its life: joining and leaving while it is open, the start
 * handshake, and a whole game played out. The tests share one pattern: sessions join through a
 * TableRig, earlier packets are drained with Take, one packet is handed to the table, and the
 * answer is read from three places. Those places are the packets recorded per session, the calls
 * noted by the test lobby, and the table's own lists and state. Draining matters, because the
 * expected lists are compared whole and in order.
 */
#include <gtest/gtest.h>

#include "engine/game.h"
#include "net/servergame/servergamestate.h"
#include "scriptedplayers.h"
#include "support/testrandomsource.h"

namespace {

using T = TavolexMessage;

TEST(ServerTableJoin, NewcomerLearnsTheTableAndTheTableLearnsTheNewcomer)
{
    TableRig rig(TableRig::Settings(4));
    rig.JoinNew(1, "ann");
    rig.JoinNew(2, "bob");
    rig.JoinNew(3, "eve", true);
    // Empties the three queues, so that the later lists hold just what the fourth join caused.
    for (unsigned id : {1u, 2u, 3u})
        rig.Take(id);

    rig.JoinNew(4, "dan");
    const auto own = rig.Take(4);
    // The order is part of the check: the acknowledgement first, then the seated players 1 and 2,
    // then spectator 3. The newcomer gets no joined message about himself.
    ASSERT_EQ(TableRig::Types(own), (std::vector<int>{T::Type_JoinGameAckMessage, T::Type_GamePlayerJoinedMessage,
                                                      T::Type_GamePlayerJoinedMessage,
                                                      T::Type_GameSpectatorJoinedMessage}));
    EXPECT_FALSE(own[0]->GetEnvelope()->joingameackmessage().areyougameadmin());
    EXPECT_EQ(own[0]->GetEnvelope()->joingameackmessage().gameinfo().gamename(), "table");
    EXPECT_EQ(own[1]->GetEnvelope()->gameplayerjoinedmessage().playerid(), 1u);
    EXPECT_TRUE(own[1]->GetEnvelope()->gameplayerjoinedmessage().isgameadmin());
    EXPECT_EQ(own[3]->GetEnvelope()->gamespectatorjoinedmessage().playerid(), 3u);
    // The spectator is told of a new player in the same way as the seated players.
    for (unsigned id : {1u, 2u, 3u})
        EXPECT_EQ(rig.TakeTypes(id), (std::vector<int>{T::Type_GamePlayerJoinedMessage})) << id;
    EXPECT_TRUE(rig.lobby->HasNote("playerJoined 1 4"));
    // Spectators are kept in a list of their own, so session 3 takes none of the four seats.
    EXPECT_EQ(rig.game->GetPlayerIdList(), (PlayerIdList{1, 2, 4}));
    EXPECT_EQ(rig.game->GetSpectatorIdList(), (PlayerIdList{3}));
}

TEST(ServerTableJoin, FullTableAndEighthJoinOfOneNameAreRefusedSilently)
{
    TableRig rig(TableRig::Settings(2));
    rig.JoinNew(1, "ann");
    rig.JoinNew(2, "bob");
    rig.Take(1);
    rig.JoinNew(3, "cid");
    // JoinNew marks the session as seated before the table answers, so a refusal shows up as a
    // call to ReAddSession within that same join.
    ASSERT_EQ(rig.lobby->reAdded.size(), 1u);
    EXPECT_EQ(rig.lobby->reAdded[0].sessionId, 3u);
    EXPECT_EQ(rig.lobby->reAdded[0].code, RemovalGameFull);
    EXPECT_TRUE(rig.Take(1).empty());
    // All reads the whole history, so this proves that the table never sent the refused client a
    // packet; the reason travels through the lobby call alone.
    EXPECT_TRUE(rig.All(3).empty());

    // Joining and leaving again: the eighth seat taken by one name is refused.
    TableRig again(TableRig::Settings(3));
    // One seat stays with ann and two are free whenever bob tries, so a lack of seats cannot
    // explain the refusal below, although its code is the same.
    again.JoinNew(1, "ann");
    // Ids 10 to 16 make seven joins, each with its own session, guid and address. Only the name
    // repeats, so the limit must follow the name.
    for (unsigned i = 0; i < 7; ++i) {
        auto session = again.JoinNew(10 + i, "bob");
        again.Send(session, ClientPackets::Leave(1));
    }
    again.JoinNew(20, "bob");
    EXPECT_EQ(again.lobby->reAdded.back().sessionId, 20u);
    EXPECT_EQ(again.lobby->reAdded.back().code, RemovalGameFull);
}

TEST(ServerTableJoin, AdminLeavingPassesTheRoleToTheFirstConnectedPlayer)
{
    TableRig rig(TableRig::Settings(4));
    auto admin = rig.JoinNew(1, "ann");
    // Player 3 joins before player 2 on purpose: the role goes to id 2 below, so the order of
    // joining does not decide it.
    rig.JoinNew(3, "cid");
    rig.JoinNew(2, "bob");
    rig.Take(2);
    rig.Send(admin, ClientPackets::Leave(1));
    const auto seen = rig.Take(2);
    // The new admin is announced before the old one is reported gone, so a client that handles
    // packets in order always knows an admin who is still at the table.
    ASSERT_EQ(TableRig::Types(seen), (std::vector<int>{T::Type_GameAdminChangedMessage, T::Type_GamePlayerLeftMessage}));
    EXPECT_EQ(seen[0]->GetEnvelope()->gameadminchangedmessage().newadminplayerid(), 2u);
    EXPECT_EQ(seen[1]->GetEnvelope()->gameplayerleftmessage().gameplayerleftreason(), GamePlayerLeftMessage::leftOnRequest);
    EXPECT_EQ(rig.game->GetAdminPlayerId(), 2u);
    EXPECT_TRUE(rig.lobby->HasNote("adminChanged 1 2"));
    EXPECT_EQ(rig.lobby->reAdded.back().code, RemovalOnRequest);
}

TEST(ServerTableOpen, UnexpectedPacketEndsOnlyTheSendersSession)
{
    TableRig rig(TableRig::Settings(3));
    auto ann = rig.JoinNew(1, "ann");
    auto bob = rig.JoinNew(2, "bob");
    // What an honest client sends at a table, arriving after the table changed state (an
    // action or an acknowledgement from the last game, a lobby request sent before the join
    // was answered), is dropped.
    auto showCards = ClientPackets::Empty(TavolexMessage::Type_ShowMyCardsRequestMessage);
    // Calling the mutable accessor marks the submessage as present even though no field is set;
    // setting the type alone would leave it absent.
    showCards->GetEnvelope()->mutable_showmycardsrequestmessage();
    for (const auto &crossed : {ClientPackets::Action(1, 1, 0, 3, 0), ClientPackets::StartAck(1), showCards})
        rig.Send(bob, crossed);
    EXPECT_TRUE(rig.lobby->errors.empty());
    EXPECT_EQ(rig.game->GetPlayerIdList(), (PlayerIdList{1, 2}));
    // A message that no client sends ends the session.
    auto serverOnly = ClientPackets::Empty(TavolexMessage::Type_GameListUpdateMessage);
    serverOnly->GetEnvelope()->mutable_gamelistupdatemessage()->set_gameid(1);
    serverOnly->GetEnvelope()->mutable_gamelistupdatemessage()->set_gamemode(netGameCreated);
    rig.Send(bob, serverOnly);
    ASSERT_EQ(rig.lobby->errors.size(), 1u);
    EXPECT_EQ(rig.lobby->errors[0].sessionId, 2u);
    EXPECT_EQ(rig.lobby->errors[0].code, 18);
    // The test lobby only records the error and closes the session, so the shorter list shows that
    // the table itself took the player out.
    EXPECT_EQ(rig.game->GetPlayerIdList(), (PlayerIdList{1}));
    // Each state is a single shared object, so comparing addresses tells which state the table is
    // in.
    EXPECT_EQ(&rig.game->GetState(), &ServerGameStateInit::Instance());
    // A start request from someone who is not the admin sends him back with "start failed".
    auto cid = rig.JoinNew(3, "cid");
    rig.Send(cid, ClientPackets::Start(1, false));
    EXPECT_EQ(rig.lobby->reAdded.back().code, RemovalStartFailed);
    EXPECT_EQ(&rig.game->GetState(), &ServerGameStateInit::Instance());
    (void)ann;
}

TEST(ServerTableStart, FillAddsComputersAndTheGameStartsWhenEverySeatAcknowledged)
{
    TableRig rig(TableRig::Settings(4));
    auto ann = rig.JoinNew(1, "ann");
    auto bob = rig.JoinNew(2, "bob");
    rig.JoinNew(3, "eve", true);
    for (unsigned id : {1u, 2u, 3u})
        rig.Take(id);
    // Four seats less two humans leaves two computers to add; the spectator is not counted as
    // filling a seat.
    rig.Send(ann, ClientPackets::Start(1, true));
    EXPECT_EQ(rig.TakeTypes(2), (std::vector<int>{T::Type_GamePlayerJoinedMessage, T::Type_GamePlayerJoinedMessage,
                                                  T::Type_StartEventMessage}));
    // The spectator sees the computers join but gets no start event, which fits his
    // acknowledgement not being counted.
    EXPECT_EQ(rig.TakeTypes(3), (std::vector<int>{T::Type_GamePlayerJoinedMessage, T::Type_GamePlayerJoinedMessage}));
    EXPECT_EQ(rig.lobby->computers.size(), 2u);
    EXPECT_EQ(&rig.game->GetState(), &ServerGameStateStartGame::Instance());

    rig.Send(ann, ClientPackets::StartAck(1));
    rig.Send(rig.sessions[3], ClientPackets::StartAck(1)); // a spectator's acknowledgement does not count
    EXPECT_FALSE(rig.game->IsRunning());
    rig.Send(bob, ClientPackets::StartAck(1));
    // Two acknowledgements were enough for four seats: the computers are not waited for.
    ASSERT_TRUE(rig.game->IsRunning());
    EXPECT_EQ(&rig.game->GetState(), &ServerGameStateHand::Instance());
    const auto seen = rig.Take(2);
    // Guards the indexing below. More packets may follow the fourth, depending on who acts next,
    // so the exact number is left open.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0]->GetEnvelope()->messagetype(), T::Type_GameStartInitialMessage);
    EXPECT_EQ(seen[0]->GetEnvelope()->gamestartinitialmessage().playerseats_size(), 4);
    EXPECT_EQ(seen[1]->GetEnvelope()->messagetype(), T::Type_HandStartMessage);
    EXPECT_EQ(seen[1]->GetEnvelope()->handstartmessage().seatstates_size(), 4);
    // The blinds reach the clients as finished actions, directly after the start of the hand.
    EXPECT_EQ(seen[2]->GetEnvelope()->playersactiondonemessage().gamestate(), netStatePreflopSmallBlind);
    EXPECT_EQ(seen[3]->GetEnvelope()->playersactiondonemessage().gamestate(), netStatePreflopBigBlind);
    EXPECT_TRUE(rig.lobby->HasNote("starting 1 0"));
}

TEST(ServerTableStart, SilentPlayerIsSeatedAfterTwentySecondsAndLoneStarterGoesBack)
{
    TableRig rig(TableRig::Settings(3));
    auto ann = rig.JoinNew(1, "ann");
    rig.JoinNew(2, "bob");
    rig.JoinNew(3, "cid");
    rig.Send(ann, ClientPackets::Start(1, false));
    rig.Send(ann, ClientPackets::StartAck(1));
    // Steps of 50 ms bring the clock to 19950 ms, just short of the limit; the next 100 ms carry
    // it to 20050 ms, just past it.
    rig.Advance(19950);
    EXPECT_FALSE(rig.game->IsRunning());
    rig.Advance(100);
    ASSERT_TRUE(rig.game->IsRunning());
    // Both silent players keep their seats: three joined and three are in the game.
    EXPECT_EQ(rig.game->GetStartData().numberOfPlayers, 3);

    TableRig lone(TableRig::Settings(3));
    auto solo = lone.JoinNew(1, "ann");
    auto gone = lone.JoinNew(2, "bob");
    lone.Send(solo, ClientPackets::Start(1, true)); // one computer fills the third seat
    lone.Send(solo, ClientPackets::StartAck(1));
    // Bob leaves before acknowledging, so ann and one computer remain. Her own acknowledgement has
    // already arrived, yet the game must not start.
    lone.Send(gone, ClientPackets::Leave(1));
    EXPECT_FALSE(lone.game->IsRunning());
    // The lone player is sent back while the leaver is still being taken out.
    ASSERT_EQ(lone.lobby->reAdded.size(), 2u);
    EXPECT_EQ(lone.lobby->reAdded[0].sessionId, 1u);
    EXPECT_EQ(lone.lobby->reAdded[0].code, RemovalStartFailed);
    EXPECT_EQ(lone.lobby->reAdded[1].sessionId, 2u);
    EXPECT_EQ(lone.lobby->reAdded[1].code, RemovalOnRequest);
}

// A human who calls everything against computer players: every hand conserves the chips and
// the game ends with one winner, after which the table is open again.
TEST(ServerTableGame, WholeGameAgainstComputersConservesChipsAndReopens)
{
    // A fixed seed makes the game repeatable. The source is declared before the scope object that
    // installs it, and both before the rig, so they outlive the table that draws from them.
    SeededRandomSource random(7);
    ScopedRandomSource installed(random);
    // Four seats with 500 chips each put 2000 chips in play, the total checked after the start.
    GameData data = TableRig::Settings(4, 500, 50);
    data.raiseSmallBlindEveryHands = 2;
    TableRig rig(data);
    auto ann = rig.JoinNew(1, "ann");
    rig.Send(ann, ClientPackets::Start(1, true));
    rig.Send(ann, ClientPackets::StartAck(1));
    ASSERT_TRUE(rig.game->IsRunning());

    ScriptedPlayers players(rig);
    players.Add(1);
    // Zero can mean "no winner yet" because no player has that id: the human is 1 and the lobby
    // numbers computers from 1000.
    unsigned winner = 0;
    int hands = 0;
    players.onPacket = [&](unsigned, const NetPacket &packet) {
        const TavolexMessage &m = *packet.GetEnvelope();
        if (m.messagetype() == T::Type_EndOfGameMessage)
            winner = m.endofgamemessage().winnerplayerid();
        if (m.messagetype() == T::Type_HandStartMessage)
            ++hands;
    };
    bool conserved = true;
    // The time limit is 4 * 3600 * 1000 = 14400000 ms, or four hours, so a game that never ends
    // fails the test instead of hanging it.
    ASSERT_TRUE(players.RunUntil([&] { return winner != 0; }, 4LL * 3600 * 1000, [&] {
        // ChipsInPlay reads the engine's game without a null check, so it is asked only while a
        // game is running.
        if (rig.game->IsRunning() && rig.ChipsInPlay() != 2000)
            conserved = false;
    }));
    EXPECT_TRUE(conserved);
    EXPECT_GT(hands, 1);
    EXPECT_EQ(&rig.game->GetState(), &ServerGameStateInit::Instance());
    EXPECT_FALSE(rig.game->IsRunning());
    EXPECT_TRUE(rig.lobby->HasNote("reopening 1 0"));
    // The computers were signed off at the lobby one by one; a table that reopened with them still
    // seated would have no room for new players.
    EXPECT_TRUE(rig.lobby->computers.empty());
    EXPECT_EQ(rig.game->GetPlayerIdList(), (PlayerIdList{1}));
    EXPECT_TRUE(rig.lobby->db->calls.empty()); // only ranking games use the lobby's database
}

} // namespace

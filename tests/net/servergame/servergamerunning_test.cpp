/*
 * Covers what can happen around a game in progress: vote kicks, players who reconnect, spectators
 * who walk in, the showdown and chat. Requests are answered when they are sent, while petitions,
 * rejoins and waiting spectators are settled later by the table's own steps, so the tests advance
 * the clock or play on before they look. A returning player is matched by his old guid and takes
 * his seat at a hand boundary, which is why several tests run until the next hand starts.
 */
#include <gtest/gtest.h>

#include "engine/game.h"
#include "net/servergame/servergamestate.h"
#include "scriptedplayers.h"

namespace {

using T = TavolexMessage;

// The first client in the list sends the start request, so he has to be the admin. Spectators are
// seated separately and send no ack.
void StartWith(TableRig &rig, const std::vector<std::pair<unsigned, std::string>> &clients)
{
    for (const auto &client : clients)
        rig.JoinNew(client.first, client.second);
    rig.Send(rig.sessions[clients[0].first], ClientPackets::Start(1, false));
    for (const auto &client : clients)
        rig.Send(rig.sessions[client.first], ClientPackets::StartAck(1));
}

// Keeps the packets in the order they arrived, and gives an empty list when none has the type.
std::vector<std::shared_ptr<NetPacket>> OfType(const std::vector<std::shared_ptr<NetPacket>> &packets, int type)
{
    std::vector<std::shared_ptr<NetPacket>> found;
    for (const auto &packet : packets)
        if (packet->GetEnvelope()->messagetype() == type)
            found.push_back(packet);
    return found;
}

class VoteKick : public ::testing::Test
{
protected:
    // Five seats for four players and a spectator. Four players matter for the votes: two thirds
    // of 4 is 2.67, rounded up to 3.
    VoteKick() : rig(TableRig::Settings(5, 1000, 10, 0))
    {
        rig.JoinNew(9, "eve", true);
        StartWith(rig, {{1, "ann"}, {2, "bob"}, {3, "cid"}, {4, "dan"}});
        // Clears the traffic of the start, so that what is taken later comes from the petitions.
        for (unsigned id : {1u, 2u, 3u, 4u, 9u})
            rig.Take(id);
    }
    TableRig rig;
};

TEST_F(VoteKick, EnoughVotesKickThePlayerWhoCannotComeBack)
{
    // Asking counts as ann's own vote in favour. That is why her later vote is refused as a second
    // one and two more votes are enough.
    rig.Send(rig.sessions[1], ClientPackets::AskKick(1, 4));
    auto start = OfType(rig.Take(2), T::Type_StartKickPetitionMessage);
    ASSERT_EQ(start.size(), 1u);
    // The reference points into the packet held by start, so start has to stay in scope while the
    // petition is read.
    const StartKickPetitionMessage &petition = start[0]->GetEnvelope()->startkickpetitionmessage();
    EXPECT_EQ(petition.numvotesneededtokick(), 3u); // ceil(2 * 4 / 3)
    EXPECT_EQ(petition.kicktimeoutsec(), 30u);
    EXPECT_TRUE(rig.Take(9).empty()); // spectators are not asked

    // A spectator's vote and a second vote of the asking player are refused.
    rig.Send(rig.sessions[9], ClientPackets::VoteKick(1, petition.petitionid(), true));
    auto spectatorReply = OfType(rig.Take(9), T::Type_VoteKickReplyMessage);
    ASSERT_EQ(spectatorReply.size(), 1u);
    EXPECT_EQ(spectatorReply[0]->GetEnvelope()->votekickreplymessage().votekickreplytype(),
              VoteKickReplyMessage::voteKickDeniedInvalid);
    rig.Send(rig.sessions[1], ClientPackets::VoteKick(1, petition.petitionid(), true));
    EXPECT_EQ(OfType(rig.Take(1), T::Type_VoteKickReplyMessage)[0]->GetEnvelope()->votekickreplymessage().votekickreplytype(),
              VoteKickReplyMessage::voteKickDeniedAlreadyVoted);

    // With ann's request these make the 3 votes needed. The target doesn't have to vote.
    rig.Send(rig.sessions[2], ClientPackets::VoteKick(1, petition.petitionid(), true));
    rig.Send(rig.sessions[3], ClientPackets::VoteKick(1, petition.petitionid(), true));
    // Time is advanced before the result is read, since the petition is closed by a table step.
    rig.Advance(500);
    auto end = OfType(rig.Take(2), T::Type_EndKickPetitionMessage);
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0]->GetEnvelope()->endkickpetitionmessage().resultplayerkicked(), 1u);
    EXPECT_EQ(end[0]->GetEnvelope()->endkickpetitionmessage().petitionendreason(), EndKickPetitionMessage::petitionEndEnoughVotes);
    // The list must not be empty before its last entry is read.
    ASSERT_FALSE(rig.lobby->reAdded.empty());
    EXPECT_EQ(rig.lobby->reAdded.back().sessionId, 4u);
    EXPECT_EQ(rig.lobby->reAdded.back().code, RemovalKicked);

    // The kicked player logs in again and tries his seat, with and without the old session id.
    for (const std::string &oldGuid : {std::string("guid-4"), std::string("")}) {
        // The id is new but the name is the old one, as after a fresh login. A player whose
        // connection broke gets in with his old guid, but after a kick neither the guid nor the
        // name opens the running game.
        auto back = rig.Client(40, "dan");
        back->GetPlayerData()->SetOldGuid(oldGuid);
        rig.Join(back);
        EXPECT_EQ(rig.lobby->reAdded.back().sessionId, 40u);
        EXPECT_EQ(rig.lobby->reAdded.back().code, RemovalGameRunning);
    }
}

TEST_F(VoteKick, RefusalsAndAPetitionThatCanNoLongerSucceed)
{
    struct Ask
    {
        unsigned from, target;
        AskKickDeniedMessage::KickDeniedReason reason;
    };
    rig.Send(rig.sessions[9], ClientPackets::AskKick(1, 4)); // spectators cannot ask
    EXPECT_EQ(OfType(rig.Take(9), T::Type_AskKickDeniedMessage)[0]->GetEnvelope()->askkickdeniedmessage().kickdeniedreason(),
              AskKickDeniedMessage::kickDeniedInvalidGameState);
    // Nobody at the table has the id 77.
    rig.Send(rig.sessions[1], ClientPackets::AskKick(1, 77));
    EXPECT_EQ(OfType(rig.Take(1), T::Type_AskKickDeniedMessage)[0]->GetEnvelope()->askkickdeniedmessage().kickdeniedreason(),
              AskKickDeniedMessage::kickDeniedInvalidPlayerId);

    rig.Send(rig.sessions[1], ClientPackets::AskKick(1, 4));
    // Only one petition can run at a time, even when another player asks about another target.
    rig.Send(rig.sessions[2], ClientPackets::AskKick(1, 3));
    EXPECT_EQ(OfType(rig.Take(2), T::Type_AskKickDeniedMessage)[0]->GetEnvelope()->askkickdeniedmessage().kickdeniedreason(),
              AskKickDeniedMessage::kickDeniedAlreadyInProgress);
    // Two against: 3 needed, 1 in favour, only the target has not voted.
    rig.Send(rig.sessions[2], ClientPackets::VoteKick(1, 1, false));
    rig.Send(rig.sessions[3], ClientPackets::VoteKick(1, 1, false));
    rig.Advance(500);
    auto end = OfType(rig.Take(1), T::Type_EndKickPetitionMessage);
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0]->GetEnvelope()->endkickpetitionmessage().resultplayerkicked(), 0u);
    EXPECT_EQ(end[0]->GetEnvelope()->endkickpetitionmessage().petitionendreason(),
              EndKickPetitionMessage::petitionEndTooFewPlayers);
    // The petition failed, so its target is still a player of this table.
    EXPECT_TRUE(rig.game->IsValidPlayer(4));

    // The next petition gets the next id and times out after 32 s without votes.
    rig.Send(rig.sessions[1], ClientPackets::AskKick(1, 4));
    auto start = OfType(rig.Take(1), T::Type_StartKickPetitionMessage);
    ASSERT_EQ(start.size(), 1u);
    // The refused requests above used up no ids: the first petition was 1 and this one is 2.
    EXPECT_EQ(start[0]->GetEnvelope()->startkickpetitionmessage().petitionid(), 2u);
    // 31.5 s is past the 30 s told to the clients but still inside the table's limit. The next
    // second brings it to 32.5 s and ends the petition.
    rig.Advance(31500, 500);
    EXPECT_TRUE(OfType(rig.Take(1), T::Type_EndKickPetitionMessage).empty());
    rig.Advance(1000, 500);
    end = OfType(rig.Take(1), T::Type_EndKickPetitionMessage);
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0]->GetEnvelope()->endkickpetitionmessage().petitionendreason(), EndKickPetitionMessage::petitionEndTimeout);
}

// A player comes back while the last hand of the game runs: the game ends before it could
// seat him again, he stays at the open table, and the next game deals him in as everyone
// else, without a second set-up of the old game's seat.
TEST(ServerTableRunning, ARejoinThatTheGamesEndOvertookIsForgotten)
{
    TableRig rig(TableRig::Settings(3, 1000, 10, 0));
    StartWith(rig, {{1, "ann"}, {2, "bob"}, {3, "cid"}});
    rig.game->RemoveSession(rig.sessions[3], RemovalSessionError); // the connection broke
    auto back = rig.Client(30, "cid");
    // The guid is the one the lost session 3 had. It ties the new session 30 to the seat that was
    // left.
    back->GetPlayerData()->SetOldGuid("guid-3");
    rig.Join(back);
    // The join is accepted although the game runs, but the seat itself would change hands only at
    // the next hand.
    ASSERT_EQ(rig.TakeTypes(30).back(), T::Type_StartEventMessage);
    // The two others leave: at the hand's end they are out, and his kept seat wins the game.
    rig.Send(rig.sessions[1], ClientPackets::Leave(1));
    rig.Send(rig.sessions[2], ClientPackets::Leave(1));
    // At most 400 steps of 500 ms, or 200 s, so a game that never ends fails the next assertion
    // instead of hanging the test.
    for (int i = 0; i < 400 && &rig.game->GetState() != &ServerGameStateInit::Instance(); ++i)
        rig.Advance(500, 500);
    ASSERT_EQ(&rig.game->GetState(), &ServerGameStateInit::Instance());
    // With the others gone the returning player is the admin, and only so can he start the next
    // game.
    ASSERT_EQ(rig.game->GetAdminPlayerId(), 30u);

    rig.Take(30);
    rig.Send(back, ClientPackets::Start(1, true));
    rig.Send(back, ClientPackets::StartAck(1));
    ASSERT_TRUE(rig.game->IsRunning());
    const auto seen = rig.Take(30);
    // A rejoin still pending from the old game would show up here as a rejoin message. He must get
    // one plain hand start instead.
    EXPECT_TRUE(OfType(seen, T::Type_GameStartRejoinMessage).empty());
    EXPECT_EQ(OfType(seen, T::Type_HandStartMessage).size(), 1u);
}

TEST(ServerTableRunning, RejoinTakesTheSeatBackAtTheNextHand)
{
    TableRig rig(TableRig::Settings(3, 1000, 10, 0));
    StartWith(rig, {{1, "ann"}, {2, "bob"}, {3, "cid"}});
    // The same seat object is checked again after the rejoin, to show that it was taken over and
    // not replaced.
    auto seat = rig.game->GetGame()->getPlayerByUniqueId(3);
    // The dealer is named by player id, so a rejoin has to leave no trace of the old id there.
    const bool wasDealer = rig.game->GetGame()->getDealerPosition() == 3;
    rig.game->RemoveSession(rig.sessions[3], RemovalSessionError); // the connection broke
    // His seat keeps his record for the others to name him.
    std::shared_ptr<PlayerData> gone = rig.game->GetSeatedPlayerData(3);
    // The session has gone, but the seat still holds the player's record until someone takes it
    // over.
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->GetName(), "cid");

    auto back = rig.Client(30, "cid");
    back->GetPlayerData()->SetOldGuid("guid-3");
    rig.Join(back);
    ASSERT_EQ(rig.TakeTypes(30).back(), T::Type_StartEventMessage);
    rig.Take(1);

    ScriptedPlayers players(rig);
    players.Add(1);
    players.Add(2);
    bool rejoined = false;
    // The rejoin data and the hand start have to come in the same step, because both are searched
    // in one batch of packets. The assertion inside returns only from the lambda.
    ASSERT_TRUE(players.RunUntil([&] { return rejoined; }, 300000, [&] {
        auto seen = rig.Take(30);
        auto data = OfType(seen, T::Type_GameStartRejoinMessage);
        if (data.empty())
            return;
        rejoined = true;
        // The rejoin happens after hand 1, and the data lists all three seats, his own included.
        EXPECT_EQ(data[0]->GetEnvelope()->gamestartrejoinmessage().handnum(), 1u);
        EXPECT_EQ(data[0]->GetEnvelope()->gamestartrejoinmessage().rejoinplayerdata_size(), 3);
        auto starts = OfType(seen, T::Type_HandStartMessage);
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_TRUE(starts[0]->GetEnvelope()->handstartmessage().has_plaincards());
    }));
    // The seat now answers to the new id and guid. The old id is unknown to the table, so its
    // place is -1, while 0 means that the player has no final place yet.
    EXPECT_EQ(seat->getMyUniqueID(), 30u);
    EXPECT_EQ(seat->getMyGuid(), "guid-30");
    EXPECT_EQ(rig.game->GetPlayerPlace(30), 0);
    EXPECT_EQ(rig.game->GetPlayerPlace(3), -1);
    EXPECT_EQ(rig.game->GetSeatedPlayerData(30), back->GetPlayerData());
    EXPECT_FALSE(rig.game->GetSeatedPlayerData(3));
    if (wasDealer) {
        // If the lost player was the dealer, the position must not go on naming an id that no seat
        // has any more.
        EXPECT_NE(rig.game->GetGame()->getDealerPosition(), 3u);
    }
    auto changed = OfType(rig.All(1), T::Type_PlayerIdChangedMessage);
    // Ann has to learn the new id exactly once, otherwise she would keep the seat under 3.
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0]->GetEnvelope()->playeridchangedmessage().oldplayerid(), 3u);
    EXPECT_EQ(changed[0]->GetEnvelope()->playeridchangedmessage().newplayerid(), 30u);

    // The new session plays on.
    players.Add(30);
    int hands = 0;
    players.onPacket = [&](unsigned id, const NetPacket &p) {
        // Only packets to session 30 are counted, since every player gets the hand's end and it
        // would otherwise count several times. A hand ends with either of two messages, so both
        // are looked for.
        if (id == 30 && p.GetEnvelope()->messagetype() == T::Type_EndOfHandShowCardsMessage)
            ++hands;
        if (id == 30 && p.GetEnvelope()->messagetype() == T::Type_EndOfHandHideCardsMessage)
            ++hands;
    };
    // Someone may go broke before two more hands are over, so the end of the game is accepted as
    // well.
    EXPECT_TRUE(players.RunUntil([&] { return hands >= 2 || !rig.game->IsRunning(); }, 600000));
}

TEST(ServerTableRunning, SpectatorJoiningMidHandWaitsForTheNextHand)
{
    TableRig rig(TableRig::Settings(2, 1000, 10, 0));
    StartWith(rig, {{1, "ann"}, {2, "bob"}});
    // The first step puts the hand under way before the spectator arrives.
    rig.Advance(50);
    rig.JoinNew(9, "eve", true);
    EXPECT_EQ(rig.sessions[9]->GetState(), SessionData::SessionStateSpectatingWaiting);
    // Taking these packets now leaves only what comes after the join for the check of the order
    // below.
    auto joined = rig.TakeTypes(9);
    ASSERT_FALSE(joined.empty());
    EXPECT_EQ(joined[0], T::Type_JoinGameAckMessage);

    ScriptedPlayers players(rig);
    players.Add(1);
    players.Add(2);
    std::vector<int> seen;
    // The types are gathered over many steps, because the order of the first two is what counts.
    // The run stops with the first hand start.
    players.RunUntil([&] { return std::count(seen.begin(), seen.end(), int(T::Type_HandStartMessage)) > 0; }, 300000,
                     [&] {
                         for (int type : rig.TakeTypes(9))
                             seen.push_back(type);
                     });
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], T::Type_GameStartRejoinMessage); // nothing of the hand he walked into
    EXPECT_EQ(seen[1], T::Type_HandStartMessage);
    EXPECT_EQ(rig.sessions[9]->GetState(), SessionData::SessionStateSpectating);
}

TEST(ServerTableRunning, ShowdownShowsOnlyTheHandsStillInAndFoldedCardsStayPrivate)
{
    TableRig rig(TableRig::Settings(3, 1000, 10, 0));
    StartWith(rig, {{1, "ann"}, {2, "bob"}, {3, "cid"}});
    ScriptedPlayers players(rig);
    // Ann folds at once, the others check and call to the showdown.
    players.Add(1, [](PlayerInterface &, BeRoInterface &) { return ScriptedPlayers::Move{1, 0}; });
    // Without a move of their own these two call or check, so both are still in at the showdown.
    players.Add(2);
    players.Add(3);
    std::shared_ptr<NetPacket> result;
    players.onPacket = [&](unsigned id, const NetPacket &p) {
        const auto type = p.GetEnvelope()->messagetype();
        // Keeps only the first hand's result, as seen by player 2. Later hands are ignored once it
        // is set.
        if (id == 2 && !result && (type == T::Type_EndOfHandShowCardsMessage || type == T::Type_EndOfHandHideCardsMessage))
            result = std::make_shared<NetPacket>(new TavolexMessage(*p.GetEnvelope()));
    };
    ASSERT_TRUE(players.RunUntil([&] { return result != nullptr; }, 300000));
    // Two hands were left at the end, so the cards have to be shown rather than hidden.
    ASSERT_EQ(result->GetEnvelope()->messagetype(), T::Type_EndOfHandShowCardsMessage);
    std::vector<unsigned> shown;
    for (const auto &entry : result->GetEnvelope()->endofhandshowcardsmessage().playerresults())
        shown.push_back(entry.playerid());
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 1u), 0);
    // Exactly the two who stayed in are listed, so ann's folded cards reach nobody.
    EXPECT_EQ(shown.size(), 2u);
}

TEST(ServerTableChat, GuestsAndMutedPlayersAreRefusedAndGameChatReachesEveryone)
{
    TableRig rig(TableRig::Settings(3, 1000, 10, 0));
    rig.JoinNew(1, "ann");
    auto guest = rig.Client(5, "guest", "", playerRightsGuest);
    rig.Join(guest);
    rig.JoinNew(9, "eve", true);
    for (unsigned id : {1u, 5u, 9u})
        rig.Take(id);
    // The second argument chooses the game's chat when true and the lobby's when false. The
    // guest's line is answered to him alone and reaches no one else.
    rig.Send(guest, ClientPackets::Chat("hello", true));
    EXPECT_EQ(rig.TakeTypes(5), (std::vector<int>{T::Type_ChatRejectMessage}));
    EXPECT_TRUE(rig.Take(1).empty());

    // A spectator may talk, and his line also comes back to himself.
    rig.Send(rig.sessions[9], ClientPackets::Chat("from the rail", true));
    for (unsigned id : {1u, 5u, 9u}) {
        auto seen = rig.Take(id);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0]->GetEnvelope()->chatmessage().chattype(), ChatMessage::chatTypeGame);
        EXPECT_EQ(seen[0]->GetEnvelope()->chatmessage().playerid(), 9u);
    }
    rig.Send(rig.sessions[1], ClientPackets::Chat("lobby line", false));
    // Before the game runs, a lobby line is handed on to the lobby.
    EXPECT_TRUE(rig.lobby->HasNote("lobbyChat 0 0"));

    rig.Send(rig.sessions[1], ClientPackets::Start(1, true));
    // The game runs after the acks of the two players; the spectator sends none.
    rig.Send(guest, ClientPackets::StartAck(1));
    rig.Send(rig.sessions[1], ClientPackets::StartAck(1));
    ASSERT_TRUE(rig.game->IsRunning());
    rig.Take(1);
    // The mute is set by player id while the game runs, and ann's next line is answered with a
    // rejection.
    rig.game->MutePlayer(1, true);
    rig.Send(rig.sessions[1], ClientPackets::Chat("muted", true));
    EXPECT_EQ(rig.TakeTypes(1), (std::vector<int>{T::Type_ChatRejectMessage}));
    rig.Send(rig.sessions[1], ClientPackets::Chat("lobby while running", false));
    EXPECT_EQ(rig.TakeTypes(1), (std::vector<int>{T::Type_ChatRejectMessage}));
}

} // namespace

/*
 * Checks what a table does as time passes or players go away: an absent player loses his seat, an
 * idle admin is replaced, and a full table starts by itself. The other tests cover avatar reports,
 * invitations and the check of game settings, which needs no table at all. Long waits are made by
 * moving the rig's clock, and hands are played by scripted players, so the absence rules are
 * reached through real hand ends.
 */
#include <gtest/gtest.h>

#include "core/md5buf.h"
#include "engine/game.h"
#include "net/servergame/servergamestate.h"
#include "scriptedplayers.h"

namespace {

using T = TavolexMessage;

// Seats all clients first, then lets the first one start the game, then has each of them
// acknowledge it.
void StartWith(TableRig &rig, const std::vector<std::pair<unsigned, std::string>> &clients)
{
    for (const auto &client : clients)
        rig.JoinNew(client.first, client.second);
    rig.Send(rig.sessions[clients[0].first], ClientPackets::Start(1, false));
    for (const auto &client : clients)
        rig.Send(rig.sessions[client.first], ClientPackets::StartAck(1));
}

// Plays hands with the given players answering until the predicate holds.
bool PlayUntil(TableRig &rig, const std::vector<unsigned> &ids, const std::function<bool()> &done, int64_t maxMs)
{
    // The scripts live only for this call, so each call has to name again who answers. Without a
    // move of their own the players use the default one.
    ScriptedPlayers players(rig);
    for (unsigned id : ids)
        players.Add(id);
    return players.RunUntil(done, maxMs);
}

TEST(ServerTableAbsence, AbsentPlayerIsDeactivatedThenDroppedAfterFiveMinutes)
{
    // Stacks of 100000 against a small blind of 10 keep anyone from going broke on blinds alone,
    // so an empty stack can only mean that the player was dropped.
    TableRig rig(TableRig::Settings(3, 100000, 10, 0));
    StartWith(rig, {{1, "ann"}, {2, "bob"}, {3, "cid"}});
    rig.game->RemoveSession(rig.sessions[3], RemovalSessionError);
    // The seat object is held across the hands, since the test reads the same seat before and
    // after the drop.
    auto seat = rig.game->GetGame()->getPlayerByUniqueId(3);
    const int cash = seat->getMyCash();

    // The first hand end only deactivates him; his chips and seat stay.
    ASSERT_TRUE(PlayUntil(rig, {1, 2}, [&] { return rig.game->GetGame()->getCurrentHandID() >= 2; }, 600000));
    // Hand 2 can be current only after the end of hand 1 was handled, and that is where an absent
    // player is dealt with.
    EXPECT_FALSE(seat->isSessionActive());
    EXPECT_FALSE(seat->getMyGuid().empty());
    EXPECT_GT(seat->getMyCash(), 0);
    // Blinds may still be taken from him while he is away, so his cash can shrink but not grow.
    EXPECT_LE(seat->getMyCash(), cash);

    // More than 300 s later the next hand end drops him: no chips, no way back, a place.
    const int hand = rig.game->GetGame()->getCurrentHandID();
    // Moving the clock alone drops nobody. The absence is looked at when the hand in progress
    // ends, so one more hand end must follow.
    rig.clock.advanceSeconds(301);
    ASSERT_TRUE(PlayUntil(rig, {1, 2}, [&] { return rig.game->GetGame()->getCurrentHandID() > hand; }, 600000));
    EXPECT_EQ(seat->getMyCash(), 0);
    EXPECT_TRUE(seat->getMyGuid().empty());
    // The first of three players to go out gets the last place, 3.
    EXPECT_EQ(rig.game->GetPlayerPlace(3), 3);
}

TEST(ServerTableAbsence, AbsentPlayerWaitingInTheLobbyIsDroppedAtOnce)
{
    TableRig rig(TableRig::Settings(3, 100000, 10, 0));
    StartWith(rig, {{1, "ann"}, {2, "bob"}, {3, "cid"}});
    rig.game->RemoveSession(rig.sessions[3], RemovalSessionError);
    // This is the only difference from the test above: the player is known to be in the lobby, so
    // one hand end is enough and the clock needs no jump.
    rig.lobby->inLobby.insert(3);
    ASSERT_TRUE(PlayUntil(rig, {1, 2}, [&] { return rig.game->GetGame()->getCurrentHandID() >= 2; }, 600000));
    auto seat = rig.game->GetGame()->getPlayerByUniqueId(3);
    EXPECT_EQ(seat->getMyCash(), 0);
    EXPECT_TRUE(seat->getMyGuid().empty());
}

TEST(ServerTableOpen, InternetAdminIsWarnedThenSentBackAndTheNextAdminGetsTheFullTime)
{
    // Four seats for two players keep the table from filling up, which would start the countdown
    // of a full table.
    TableRig rig(TableRig::Settings(4), SERVER_MODE_INTERNET_NOAUTH);
    auto ann = rig.JoinNew(1, "ann");
    rig.JoinNew(2, "bob");
    rig.Take(1);
    // 1739 s is one second short of the warning at 1740 s. The warning gives 60 s more, so the
    // limit is 1800 s, or 30 minutes.
    rig.Advance(1739000, 1000);
    EXPECT_TRUE(rig.Take(1).empty());
    rig.Advance(1000, 1000);
    auto warning = rig.Take(1);
    ASSERT_EQ(TableRig::Types(warning), (std::vector<int>{T::Type_TimeoutWarningMessage}));
    EXPECT_EQ(warning[0]->GetEnvelope()->timeoutwarningmessage().remainingseconds(), 60u);

    // His answer restarts the full time.
    rig.Send(ann, ClientPackets::Empty(T::Type_ResetTimeoutMessage));
    rig.Advance(1739000, 1000);
    EXPECT_TRUE(rig.Take(1).empty());
    // 1739 and 61 make 1800 s since the answer, which passes both the second warning and the
    // removal.
    rig.Advance(61000, 1000);
    EXPECT_EQ(rig.lobby->reAdded.back().sessionId, 1u);
    EXPECT_EQ(rig.lobby->reAdded.back().code, RemovalTimeout);
    EXPECT_EQ(rig.game->GetAdminPlayerId(), 2u);
    rig.Take(2);
    // Bob has been silent since he joined, far longer than the limit. That he hears nothing for
    // another 1739 s shows that his time began when he became admin.
    rig.Advance(1739000, 1000);
    EXPECT_TRUE(rig.Take(2).empty());
    rig.Advance(1000, 1000);
    EXPECT_EQ(rig.TakeTypes(2), (std::vector<int>{T::Type_TimeoutWarningMessage}));
}

TEST(ServerTableOpen, FullInternetTableStartsBySixSecondsLaterUnlessSomeoneLeaves)
{
    TableRig rig(TableRig::Settings(2), SERVER_MODE_INTERNET_NOAUTH);
    rig.JoinNew(1, "ann");
    auto bob = rig.JoinNew(2, "bob");
    // The table has been full for 3 s when bob leaves. After 5 s more the first countdown would
    // have run out, so staying in the initial state shows that it was cancelled.
    rig.Advance(3000);
    rig.Send(bob, ClientPackets::Leave(1));
    rig.Advance(5000);
    EXPECT_EQ(&rig.game->GetState(), &ServerGameStateInit::Instance());
    rig.JoinNew(3, "cid");
    // Counted from the moment cid fills the table again: 5950 ms is too early, and 6050 ms is past
    // the 6 s.
    rig.Advance(5950);
    EXPECT_EQ(&rig.game->GetState(), &ServerGameStateInit::Instance());
    rig.Advance(100);
    EXPECT_EQ(&rig.game->GetState(), &ServerGameStateStartGame::Instance());
}

TEST(ServerTableReports, AvatarReportsAreCheckedAndRecordedOnce)
{
    TableRig rig(TableRig::Settings(3));
    auto ann = rig.JoinNew(1, "ann");
    auto bob = rig.JoinNew(2, "bob");
    MD5Buf avatar;
    avatar.GetData()[0] = 0xab;
    bob->GetPlayerData()->SetAvatarMD5(avatar);
    bob->GetPlayerData()->SetAvatarFile("face.PNG");
    bob->GetPlayerData()->SetDBId(77);
    rig.Take(1);
    // Sends one report from ann and gives the result code of the reply, or -1 when no reply came.
    auto report = [&](unsigned who, const std::string &hash) {
        auto packet = ClientPackets::Empty(T::Type_ReportAvatarMessage);
        packet->GetEnvelope()->mutable_reportavatarmessage()->set_reportedplayerid(who);
        packet->GetEnvelope()->mutable_reportavatarmessage()->set_reportedavatarhash(hash);
        rig.Send(ann, packet);
        auto seen = rig.Take(1);
        return seen.empty() ? -1 : int(seen[0]->GetEnvelope()->reportavatarackmessage().reportavatarresult());
    };
    // The length is given because the hash is raw bytes. A zero byte among them would otherwise
    // end the string early.
    const std::string right(reinterpret_cast<const char *>(avatar.GetData()), 16);
    EXPECT_EQ(report(2, std::string(16, '\0')), ReportAvatarAckMessage::avatarReportInvalid);
    EXPECT_EQ(report(2, std::string(16, 'x')), ReportAvatarAckMessage::avatarReportInvalid);
    // The hash is right here, but no player 9 sits at the table.
    EXPECT_EQ(report(9, right), ReportAvatarAckMessage::avatarReportInvalid);
    EXPECT_EQ(report(2, right), -1); // accepted: the database answers later
    EXPECT_EQ(report(2, right), ReportAvatarAckMessage::avatarReportDuplicate);
    // Only the accepted report reached the database; the invalid ones and the repeated one left no
    // call.
    ASSERT_EQ(rig.lobby->db->calls.size(), 1u);
    // The extension is stored in lower case and without the dot, so "face.PNG" becomes "png".
    EXPECT_EQ(rig.lobby->db->calls[0], "avatar 1 2 77 " + avatar.ToString() + " png none");
}

TEST(ServerTableOpen, InvitationsReachLobbyPlayersAndUnreachablePlayersAreReportedBusy)
{
    TableRig rig(TableRig::Settings(3));
    auto ann = rig.JoinNew(1, "ann");
    rig.JoinNew(9, "eve", true);
    rig.lobby->inLobby.insert(50);
    rig.Take(1);
    // The sender is a parameter so that the same request can come from a player or from a
    // spectator.
    auto invite = [&](const std::shared_ptr<SessionData> &from, unsigned who) {
        auto packet = ClientPackets::Empty(T::Type_InvitePlayerToGameMessage);
        packet->GetEnvelope()->mutable_inviteplayertogamemessage()->set_gameid(1);
        packet->GetEnvelope()->mutable_inviteplayertogamemessage()->set_playerid(who);
        rig.Send(from, packet);
    };
    invite(ann, 50);
    EXPECT_EQ(rig.lobby->lobbyPackets, (std::vector<unsigned>{50}));
    EXPECT_EQ(rig.TakeTypes(1), (std::vector<int>{T::Type_InviteNotifyMessage}));
    EXPECT_TRUE(rig.game->IsPlayerInvited(50));
    invite(ann, 60);
    // Player 60 isn't in the lobby. The table hears of the invitation first and of its rejection
    // right after, and no invitation is kept.
    EXPECT_EQ(rig.TakeTypes(1), (std::vector<int>{T::Type_InviteNotifyMessage, T::Type_RejectInvNotifyMessage}));
    EXPECT_FALSE(rig.game->IsPlayerInvited(60));
    // A spectator cannot open an invite-only table to anybody.
    invite(rig.sessions[9], 51);
    // The second try is made with player 51 in the lobby, so that being out of reach can't be the
    // reason for the refusal.
    rig.lobby->inLobby.insert(51);
    invite(rig.sessions[9], 51);
    EXPECT_FALSE(rig.game->IsPlayerInvited(51));
}

TEST(ServerTableSettings, RankingGamesNeedTheirFixedSettingsAndInternetTablesAFiveSecondTimeOut)
{
    GameData ranking;
    ranking.gameType = gameTypeRanking;
    ranking.numberOfPlayers = 10;
    ranking.startCash = 10000;
    ranking.firstSmallBlind = 50;
    ranking.raiseSmallBlindEveryHands = 11;
    ranking.timeOutPlayerAction = 5;
    // The spectator flag isn't set above, yet setting it to false below must be refused, so its
    // default has to be true.
    EXPECT_TRUE(ServerGame::CheckSettings(ranking, "", SERVER_MODE_INTERNET_AUTH));
    EXPECT_FALSE(ServerGame::CheckSettings(ranking, "pw", SERVER_MODE_INTERNET_AUTH));
    const std::vector<std::function<void(GameData &)>> changes = {
        [](GameData &d) { d.numberOfPlayers = 9; },          [](GameData &d) { d.startCash = 5000; },
        [](GameData &d) { d.raiseSmallBlindEveryHands = 10; }, [](GameData &d) { d.allowSpectators = false; },
        [](GameData &d) { d.timeOutPlayerAction = 4; },
    };
    // Each change is applied to a new copy of the valid settings, so every refusal comes from one
    // field alone.
    for (const auto &change : changes) {
        GameData changed = ranking;
        change(changed);
        EXPECT_FALSE(ServerGame::CheckSettings(changed, "", SERVER_MODE_INTERNET_AUTH));
    }
    // The same settings with an action time of 0 pass on a local network and fail on an internet
    // table.
    GameData lan = TableRig::Settings(4, 1000, 10, 0);
    EXPECT_TRUE(ServerGame::CheckSettings(lan, "", SERVER_MODE_LAN));
    EXPECT_FALSE(ServerGame::CheckSettings(lan, "", SERVER_MODE_INTERNET_NOAUTH));
}

} // namespace

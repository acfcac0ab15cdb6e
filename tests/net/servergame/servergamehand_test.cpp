/*
 * Plays the opening of a served game through client requests and checks what each session gets
 * back: the hole cards, the answer to an action, and the result of a time-out or a lost
 * connection. The rig holds the table, its sessions and a clock that the tests move by hand.
 * Taking a session's packets also empties its queue, so older traffic has to be taken first before
 * a test can say what one request caused.
 */
#include <gtest/gtest.h>

#include "core/crypthelper.h"
#include "engine/game.h"
#include "net/servergame/servergamestate.h"
#include "scriptedplayers.h"
#include "support/testrandomsource.h"

namespace {

using T = TavolexMessage;

// Seats the named clients (the first is the admin) and starts the game with every ack given.
void StartWith(TableRig &rig, const std::vector<std::pair<unsigned, std::string>> &clients,
               const std::vector<std::string> &passwords = {})
{
    // Passwords are matched to clients by position, and a client past the end of that list gets an
    // empty one. Everyone has to be seated before the start request, because the acks answer that
    // start.
    for (size_t i = 0; i < clients.size(); ++i)
        rig.JoinNew(clients[i].first, clients[i].second, false, i < passwords.size() ? passwords[i] : "");
    rig.Send(rig.sessions[clients[0].first], ClientPackets::Start(1, false));
    for (const auto &client : clients)
        rig.Send(rig.sessions[client.first], ClientPackets::StartAck(1));
}

// Gives an empty pointer when no packet has the type, so callers assert the result before they
// read it. The returned pointer keeps the packet alive after the temporary list from Take is gone.
std::shared_ptr<NetPacket> FirstOfType(const std::vector<std::shared_ptr<NetPacket>> &packets, int type)
{
    for (const auto &packet : packets)
        if (packet->GetEnvelope()->messagetype() == type)
            return packet;
    return {};
}

TEST(ServerTableHand, HoleCardsArePlainOrEncryptedPerSessionAndSpectatorsGetNone)
{
    TableRig rig(TableRig::Settings(3));
    rig.JoinNew(9, "eve", true);
    StartWith(rig, {{1, "ann"}, {2, "bob"}}, {"", "s3cret pass"});
    // The engine's game is fetched only after the start. Its own view of the cards is the expected
    // value for everything the sessions receive below.
    std::shared_ptr<Game> engine = rig.game->GetGame();
    ASSERT_TRUE(engine);

    int annCards[2], bobCards[2];
    engine->getPlayerByUniqueId(1)->getMyCards(annCards);
    engine->getPlayerByUniqueId(2)->getMyCards(bobCards);

    auto annStart = FirstOfType(rig.Take(1), T::Type_HandStartMessage);
    ASSERT_TRUE(annStart);
    const HandStartMessage &plain = annStart->GetEnvelope()->handstartmessage();
    ASSERT_TRUE(plain.has_plaincards());
    EXPECT_FALSE(plain.has_encryptedcards());
    EXPECT_EQ(plain.plaincards().plaincard1(), unsigned(annCards[0]));
    EXPECT_EQ(plain.plaincards().plaincard2(), unsigned(annCards[1]));

    // The client decrypts with its login password, as the protocol has it.
    auto bobStart = FirstOfType(rig.Take(2), T::Type_HandStartMessage);
    ASSERT_TRUE(bobStart);
    const HandStartMessage &hidden = bobStart->GetEnvelope()->handstartmessage();
    EXPECT_FALSE(hidden.has_plaincards());
    ASSERT_TRUE(hidden.has_encryptedcards());
    // This has to equal the password bob was seated with in StartWith, since the table encrypts
    // his cards with that.
    const std::string key = "s3cret pass";
    std::string text;
    ASSERT_TRUE(CryptHelper::AES128Decrypt(reinterpret_cast<const unsigned char *>(key.data()), unsigned(key.size()),
                                           reinterpret_cast<const unsigned char *>(hidden.encryptedcards().data()),
                                           unsigned(hidden.encryptedcards().size()), text));
    // The text is five fields separated by single spaces, the last two being his cards in the
    // engine's order. With cards 12 and 40 it would read "2 1 1 12 40".
    EXPECT_EQ(text, "2 1 1 " + std::to_string(bobCards[0]) + " " + std::to_string(bobCards[1]));

    // The spectator does get the message that a hand starts, but with neither form of the cards in
    // it.
    auto eveStart = FirstOfType(rig.Take(9), T::Type_HandStartMessage);
    ASSERT_TRUE(eveStart);
    EXPECT_FALSE(eveStart->GetEnvelope()->handstartmessage().has_plaincards());
    EXPECT_FALSE(eveStart->GetEnvelope()->handstartmessage().has_encryptedcards());
}

// Three humans and a spectator; the first engine step has announced whose turn it is.
class ActionRequests : public ::testing::Test
{
protected:
    // Three stacks of 1000 make the 3000 chips counted later, the small blind of 10 makes 20 the
    // amount to call, and 5 is the action time in seconds.
    ActionRequests() : rig(TableRig::Settings(3, 1000, 10, 5))
    {
        rig.JoinNew(9, "eve", true);
        StartWith(rig, {{1, "ann"}, {2, "bob"}, {3, "cid"}});
        rig.Advance(50);
        // Drops the traffic of joining, starting and dealing, so that the tests see only what
        // their own requests cause.
        for (unsigned id : {1u, 2u, 3u, 9u})
            rig.Take(id);
        turn = rig.game->GetGame()->getCurrentPlayer()->getMyUniqueID();
        // Picks a seated player who is not to act: 2 when player 1 has the turn, otherwise 1.
        other = turn == 1 ? 2 : 1;
    }

    // Empties all four queues and returns the rejection only if it is the single packet the sender
    // got. A packet for anyone else, or a second one for the sender, is recorded as a failure. If
    // the sender got nothing, the result is null and the caller's assertion fails.
    std::shared_ptr<NetPacket> OnlyRejection(unsigned sender)
    {
        std::shared_ptr<NetPacket> rejection;
        for (unsigned id : {1u, 2u, 3u, 9u}) {
            auto seen = rig.Take(id);
            if (id == sender && seen.size() == 1 && seen[0]->GetEnvelope()->messagetype() == T::Type_YourActionRejectedMessage)
                rejection = seen[0];
            else if (!seen.empty())
                ADD_FAILURE() << "session " << id << " received " << seen.size() << " packets";
        }
        return rejection;
    }

    TableRig rig;
    // Both ids are fixed in the constructor and don't follow the turn when it moves on.
    unsigned turn = 0;
    unsigned other = 0;
};

TEST_F(ActionRequests, RefusedRequestsAreAnsweredToTheSenderAloneAndChangeNothing)
{
    // Each state is a single shared instance, so comparing addresses is enough to tell which state
    // the table is in.
    ASSERT_EQ(&rig.game->GetState(), &ServerGameStateWaitPlayerAction::Instance());
    struct Case
    {
        const char *what;
        bool fromTurn;
        int round, action;
        uint32_t bet;
        int reason, echoedAction;
        uint32_t echoedBet;
    };
    // Columns: label, whether the player to act sends it, round, action, bet, then the expected
    // reason and the echoed action and bet. Reason 2 is for acting out of turn, 1 for the wrong
    // round and 3 for an action or amount that doesn't fit. The call of 7 fails because 20 is
    // owed, and 0xFFFFFFFF must come back unchanged although it doesn't fit a signed int.
    const Case cases[] = {
        {"not his turn", false, 0, 3, 5, 2, 3, 5},
        {"another round", true, 1, 2, 0, 1, 2, 0},
        {"raise below the minimum", true, 0, 5, 1, 3, 5, 1},
        {"call of a wrong amount", true, 0, 3, 7, 3, 3, 7},
        {"amount beyond any int", true, 0, 3, 0xFFFFFFFFu, 3, 3, 0xFFFFFFFFu},
        {"bet while a bet stands", true, 0, 4, 100, 3, 4, 100},
        {"check while a bet stands", true, 0, 2, 0, 3, 2, 0},
        {"no action", true, 0, 0, 0, 3, 0, 0},
    };
    // All rows run against the same table. This works only because a refused request leaves the
    // state and the turn as they were, which is checked after each row.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const unsigned sender = c.fromTurn ? turn : other;
        rig.Send(rig.sessions[sender], ClientPackets::Action(1, 1, c.round, c.action, c.bet));
        auto rejection = OnlyRejection(sender);
        ASSERT_TRUE(rejection);
        const YourActionRejectedMessage &r = rejection->GetEnvelope()->youractionrejectedmessage();
        EXPECT_EQ(int(r.rejectionreason()), c.reason);
        EXPECT_EQ(int(r.youraction()), c.echoedAction);
        EXPECT_EQ(r.yourrelativebet(), c.echoedBet);
        EXPECT_EQ(&rig.game->GetState(), &ServerGameStateWaitPlayerAction::Instance());
        EXPECT_EQ(rig.game->GetGame()->getCurrentPlayer()->getMyUniqueID(), turn);
    }
    // A spectator's request is refused for him alone; it never ends the table.
    rig.Send(rig.sessions[9], ClientPackets::Action(1, 1, 0, 3, 0));
    ASSERT_TRUE(OnlyRejection(9));
    EXPECT_EQ(rig.game->GetSessionManager().GetRawSessionCount(), 4u);
    EXPECT_TRUE(rig.lobby->errors.empty());
    // Three stacks of 1000, with nothing lost or created by the refused requests.
    EXPECT_EQ(rig.ChipsInPlay(), 3000);
}

TEST_F(ActionRequests, CallIsCompletedAppliedAndToldToEveryone)
{
    auto seat = rig.game->GetGame()->getPlayerByUniqueId(turn);
    const int cashBefore = seat->getMyCash();
    // The call is sent with amount 0 and the table fills in the 20 that is owed. The player had
    // nothing in the pot yet, so his total bet is 20 too and his cash falls by the same 20.
    rig.Send(rig.sessions[turn], ClientPackets::Action(1, 1, 0, 3, 0));
    EXPECT_EQ(&rig.game->GetState(), &ServerGameStateHand::Instance());
    for (unsigned id : {1u, 2u, 3u, 9u}) {
        auto seen = rig.Take(id);
        ASSERT_EQ(seen.size(), 1u) << id;
        const PlayersActionDoneMessage &done = seen[0]->GetEnvelope()->playersactiondonemessage();
        EXPECT_EQ(done.playerid(), turn);
        EXPECT_EQ(done.playeraction(), netActionCall);
        EXPECT_EQ(done.totalplayerbet(), 20u);
        EXPECT_EQ(int(done.playermoney()), cashBefore - 20);
        EXPECT_EQ(done.highestset(), 20u);
    }
    // The next player's turn is announced by a later engine step, not together with the action, so
    // the clock has to move first.
    rig.Advance(50);
    EXPECT_EQ(rig.TakeTypes(9), (std::vector<int>{T::Type_PlayersTurnMessage}));
}

TEST_F(ActionRequests, TimeOutFoldsFacingABetAndChecksWhenNothingIsToCall)
{
    // Five seconds plus two of grace.
    rig.Advance(6900);
    EXPECT_EQ(rig.game->GetGame()->getCurrentPlayer()->getMyUniqueID(), turn);
    // 6900 and 150 make 7050 ms, just past the limit of 7000.
    rig.Advance(150);
    auto done = FirstOfType(rig.Take(9), T::Type_PlayersActionDoneMessage);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->GetEnvelope()->playersactiondonemessage().playerid(), turn);
    EXPECT_EQ(done->GetEnvelope()->playersactiondonemessage().playeraction(), netActionFold);

    // The small blind calls; the big blind, with nothing to call, times out into a check.
    ScriptedPlayers players(rig);
    std::shared_ptr<Game> engine = rig.game->GetGame();
    unsigned bigBlind = 0;
    for (const auto &p : *engine->getActivePlayerList())
        if (p->getMyButton() == buttonBigBlind)
            bigBlind = p->getMyUniqueID();
    // The big blind gets no script and so never answers, which is what lets his time run out.
    for (unsigned id : {1u, 2u, 3u})
        if (id != bigBlind)
            players.Add(id);
    bool checked = false;
    players.RunUntil(
        [&] { return checked; }, 20000, [&] {
            for (const auto &p : rig.Take(9)) {
                const TavolexMessage &m = *p->GetEnvelope();
                // A fold by the big blind would set this to false and the run would go on to its
                // limit, so only a real check passes.
                if (m.messagetype() == T::Type_PlayersActionDoneMessage && m.playersactiondonemessage().playerid() == bigBlind)
                    checked = m.playersactiondonemessage().playeraction() == netActionCheck;
            }
        });
    EXPECT_TRUE(checked);
}

TEST_F(ActionRequests, DisconnectedPlayerIsFoldedAtOnceAndTheHandGoesOn)
{
    rig.game->RemoveSession(rig.sessions[other], RemovalSessionError);
    auto left = FirstOfType(rig.Take(9), T::Type_GamePlayerLeftMessage);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->GetEnvelope()->gameplayerleftmessage().gameplayerleftreason(), GamePlayerLeftMessage::leftError);
    // The kept guid is what a returning player is matched by, so losing the connection must not
    // clear it.
    EXPECT_FALSE(rig.game->GetGame()->getPlayerByUniqueId(other)->getMyGuid().empty());

    ScriptedPlayers players(rig);
    for (unsigned id : {1u, 2u, 3u})
        if (id != other)
            players.Add(id);
    bool folded = false, ended = false;
    players.RunUntil(
        [&] { return ended; }, 120000, [&] {
            for (const auto &p : rig.Take(9)) {
                const TavolexMessage &m = *p->GetEnvelope();
                // His fold is made by the table, since no script answers for him.
                if (m.messagetype() == T::Type_PlayersActionDoneMessage && m.playersactiondonemessage().playerid() == other)
                    folded = m.playersactiondonemessage().playeraction() == netActionFold;
                if (m.messagetype() == T::Type_EndOfHandShowCardsMessage || m.messagetype() == T::Type_EndOfHandHideCardsMessage)
                    ended = true;
            }
        });
    EXPECT_TRUE(folded);
    EXPECT_TRUE(ended);
    // Still in his seat, inactive, and still able to come back.
    auto seat = rig.game->GetGame()->getPlayerByUniqueId(other);
    EXPECT_FALSE(seat->isSessionActive());
    EXPECT_FALSE(seat->getMyGuid().empty());
    EXPECT_TRUE(rig.lobby->errors.empty());
}

} // namespace

// Waiting for a human player's action: the request checks, the time-out, and the application
// of every action of a server table to its engine.
#include <chrono>
#include <climits>

#include "core/loghelper.h"
#include "core/tavolexexception.h"
#include "engine/berointerface.h"
#include "engine/boardinterface.h"
#include "engine/game.h"
#include "engine/handinterface.h"
#include "net/netpacket.h"
#include "net/servergame/servergame.h"
#include "net/servergame/servergamestate.h"
#include "net/sessiondata.h"

// One action ends this state, whether it comes from the client or from the time-out. Both paths go
// through PerformPlayerAction and then return to the hand state, which also cancels the timer
// through Exit.
ServerGameStateWaitPlayerAction ServerGameStateWaitPlayerAction::s_state;

namespace {
constexpr int NoPlayerErrorId = 116;
// Added to the time the player is given, so that an action sent in the last moment still arrives.
// With a limit of 10 seconds the server waits 12.
constexpr unsigned TimeoutGraceSec = 2;

// Repeats the round, action and amount along with the reason, so that the client can match the
// refusal to its request. The table is not changed and the player may try again while the timer
// runs.
void SendRejection(ServerGame &game, const SessionPtr &session, NetGameState round, NetPlayerAction action,
                   uint32_t amount, YourActionRejectedMessage::RejectionReason reason)
{
    auto packet = std::make_shared<NetPacket>();
    packet->GetEnvelope()->set_messagetype(TavolexMessage::Type_YourActionRejectedMessage);
    YourActionRejectedMessage *rejected = packet->GetEnvelope()->mutable_youractionrejectedmessage();
    rejected->set_gameid(game.GetId());
    rejected->set_gamestate(round);
    rejected->set_youraction(action);
    rejected->set_yourrelativebet(amount);
    rejected->set_rejectionreason(reason);
    game.SendToSession(session, packet);
}
} // namespace

void ServerGameStateWaitPlayerAction::Enter(ServerGamePtr game)
{
    const int timeout = game->GetGameData().timeOutPlayerAction;
    // A limit below 1 means no limit: no timer is armed and the table waits until the player acts.
    if (timeout < 1)
        return;
    game->GetStateTimer1().Arm(std::chrono::seconds(timeout + TimeoutGraceSec), [this, game] { TimerTimeout(game); });
}

void ServerGameStateWaitPlayerAction::Exit(ServerGamePtr game)
{
    game->GetStateTimer1().Cancel();
}

// Acts for a player who let the time run out, with the mildest action that costs nothing.
void ServerGameStateWaitPlayerAction::TimerTimeout(ServerGamePtr game)
{
    if (&game->GetState() != this)
        return;
    try {
        std::shared_ptr<PlayerInterface> player = game->GetGame()->getCurrentPlayer();
        const int highestSet = game->GetGame()->getCurrentHand()->getCurrentBeRo()->getHighestSet();
        // Checks if the player has already matched the highest set, otherwise folds. With a
        // highest set of 40, a player with 40 in checks and one with 20 in folds.
        PerformPlayerAction(*game, player, highestSet == player->getMySet() ? playerActionCheck : playerActionFold, 0);
        game->SetState(ServerGameStateHand::Instance());
    } catch (const TavolexException &e) {
        internal_log_err("Game " + std::to_string(game->GetId()) + " - Player timer exception: " + e.what()
                         + " - players in game: "
                         + std::to_string(game->GetSessionManager().GetSessionCountWithState(ServerGame::MaskPlayers))
                         + "\n");
        // The table cannot go on after an engine failure, as this state's timer has been used up,
        // so it is closed.
        game->RemoveAllSessions();
    }
}

// Tests a request in stages: seat, round, turn and finally the amount. The first failure decides
// the reason sent back, and nothing in the engine is changed before all of them have passed.
void ServerGameStateWaitPlayerAction::InternalProcessPacket(ServerGamePtr game, SessionPtr session, PacketPtr packet)
{
    AbstractServerGameStateRunning::InternalProcessPacket(game, session, packet);
    if (packet->GetEnvelope()->messagetype() != TavolexMessage::Type_MyActionRequestMessage)
        return;
    const MyActionRequestMessage &request = packet->GetEnvelope()->myactionrequestmessage();
    std::shared_ptr<Game> engine = game->GetGame();
    std::shared_ptr<PlayerData> sender = session->GetPlayerData();
    std::shared_ptr<PlayerInterface> seat = sender && engine ? engine->getPlayerByUniqueId(sender->GetUniqueId()) : nullptr;
    if (!seat) {
        // A spectator or a player not seated (yet) is refused alone; the table goes on.
        SendRejection(*game, session, request.gamestate(), request.myaction(), request.myrelativebet(),
                      YourActionRejectedMessage::rejectedNotYourTurn);
        return;
    }

    std::shared_ptr<HandInterface> hand = engine->getCurrentHand();
    std::shared_ptr<BeRoInterface> round = hand->getCurrentBeRo();
    int reason = YourActionRejectedMessage::rejectedInvalidGameState;
    // The round is compared first, so a request that arrives after the round has changed is
    // reported as such and not as out of turn. A reason of 0 stands for no objection.
    if (static_cast<int>(hand->getCurrentRound()) == static_cast<int>(request.gamestate()))
        reason = engine->getCurrentPlayer()->getMyUniqueID() == sender->GetUniqueId()
                     ? 0
                     : static_cast<int>(YourActionRejectedMessage::rejectedNotYourTurn);

    const int highestSet = round->getHighestSet();
    const int set = seat->getMySet();
    const int cash = seat->getMyCash();
    NetPlayerAction action = request.myaction();
    uint32_t amount = request.myrelativebet();
    // A client may call without naming an amount, and the server works it out. With a highest set
    // of 100 and 20 already in, a player with 500 in cash calls 80; one with 60 cannot reach 100,
    // so the call becomes an all-in of 60. Exactly 80 in cash is an all-in too, because the
    // comparison is strict.
    if (action == netActionCall && amount == 0) {
        if (highestSet < cash + set) {
            amount = static_cast<uint32_t>(std::max(highestSet - set, 0));
        } else {
            action = netActionAllIn;
            amount = static_cast<uint32_t>(std::max(cash, 0));
        }
    } else if (action == netActionAllIn && amount == 0) {
        amount = static_cast<uint32_t>(std::max(cash, 0));
    }

    if (reason == 0) {
        // The amount is checked before it becomes a signed number, so that no wrap-around
        // can make a negative bet out of it.
        if (amount > static_cast<uint32_t>(INT_MAX)
            || seat->checkMyAction(action, static_cast<int>(amount), highestSet, round->getMinimumRaise(),
                                   hand->getSmallBlind()))
            reason = YourActionRejectedMessage::rejectedActionNotAllowed;
    }
    if (reason != 0) {
        // Sends the action and amount as completed above, so a call that was turned into an all-in
        // is reported as an all-in.
        SendRejection(*game, session, request.gamestate(), action, amount,
                      static_cast<YourActionRejectedMessage::RejectionReason>(reason));
        return;
    }
    // A valid action shows that the player is back, so the seat becomes active without a separate
    // reactivation request.
    seat->setIsSessionActive(true);
    seat->markRemoteAction();
    PerformPlayerAction(*game, seat, static_cast<PlayerAction>(action), static_cast<int>(amount));
    game->SetState(ServerGameStateHand::Instance());
}

// Applies an action that has already been checked; the rules are not tested again here. The bet is
// what the player adds now, not his total, and the result is announced to the table at the end.
void ServerGameStateWaitPlayerAction::PerformPlayerAction(ServerGame &server, std::shared_ptr<PlayerInterface> player,
                                                          PlayerAction action, int bet)
{
    if (!player)
        throw ServerException(__FILE__, __LINE__, NoPlayerErrorId, 0);
    std::shared_ptr<HandInterface> hand = server.GetGame()->getCurrentHand();
    std::shared_ptr<BeRoInterface> round = hand->getCurrentBeRo();
    player->setMyAction(action, false);
    // A fold or check moves no money, so the sets, the minimum raise and the board stay as they
    // are.
    if (action != playerActionFold && action != playerActionCheck) {
        // Must be read before the player's own set changes, because the size of a raise is
        // measured against the old highest set.
        const int highestSet = round->getHighestSet();
        player->setMySet(bet);
        // A bet that leaves no cash is an all-in, whatever the client called it.
        if (action != playerActionAllIn && action != playerActionNone && player->getMyCash() == 0) {
            action = playerActionAllIn;
            player->setMyAction(action, false);
        }
        // The total after the bet, read back from the seat. A player with 20 in who adds 80 has
        // 100 here.
        const int set = player->getMySet();
        switch (action) {
        case playerActionAllIn:
            // With a highest set of 100 and a minimum raise of 50, an all-in to 120 adds 20 and
            // sets the rule, while the minimum raise stays 50. An all-in to 180 adds 80, which is
            // a full raise and makes 80 the new minimum. One below 100 changes none of this.
            if (set > highestSet && set - highestSet < round->getMinimumRaise())
                round->setFullBetRule(true); // short of a full raise: no re-raise
            if (round->getMinimumRaise() < set - highestSet)
                round->setMinimumRaise(set - highestSet);
            if (highestSet < set)
                hand->setLastActionPlayerID(player->getMyUniqueID());
            break;
        case playerActionRaise:
            round->setMinimumRaise(set - highestSet);
            hand->setLastActionPlayerID(player->getMyUniqueID());
            break;
        case playerActionBet:
            round->setMinimumRaise(bet);
            hand->setLastActionPlayerID(player->getMyUniqueID());
            break;
        // A call raises nothing, so the minimum raise and the last acting player stay as they
        // were.
        default:
            break;
        }
        if (round->getHighestSet() < set)
            round->setHighestSet(set);
        // Comes after the seat's set has been updated, so that the board counts the new bet.
        hand->getBoard()->collectSets();
    }
    // Sent last, so that the packet carries the new money, highest set and minimum raise.
    SendPlayersActionDone(server, player);
}

// Reports the player's state as the engine has it, not as it was requested, so an all-in that was
// sent as a call appears as an all-in.
void ServerGameStateWaitPlayerAction::SendPlayersActionDone(ServerGame &server, std::shared_ptr<PlayerInterface> player,
                                                            int gameState)
{
    if (!player)
        throw ServerException(__FILE__, __LINE__, NoPlayerErrorId, 0);
    std::shared_ptr<BeRoInterface> round = server.GetGame()->getCurrentHand()->getCurrentBeRo();
    auto packet = std::make_shared<NetPacket>();
    packet->GetEnvelope()->set_messagetype(TavolexMessage::Type_PlayersActionDoneMessage);
    PlayersActionDoneMessage *done = packet->GetEnvelope()->mutable_playersactiondonemessage();
    done->set_gameid(server.GetId());
    done->set_playerid(player->getMyUniqueID());
    // A negative game state stands for the table's current round; other values are sent as given.
    done->set_gamestate(static_cast<NetGameState>(gameState < 0 ? server.GetCurRound() : gameState));
    done->set_playeraction(static_cast<NetPlayerAction>(player->getMyAction()));
    done->set_playermoney(static_cast<uint32_t>(player->getMyCash()));
    done->set_highestset(static_cast<uint32_t>(round->getHighestSet()));
    done->set_minimumraise(static_cast<uint32_t>(round->getMinimumRaise()));
    int set = player->getMySet();
    // The field is unsigned, so a set of -1 would go out as 4294967295. The packet gets 0 instead,
    // while the engine's own value is left as it is.
    if (set < 0) {
        internal_log_err("CRITICAL: Player " + std::to_string(player->getMyUniqueID())
                         + " has negative totalplayerbet: " + std::to_string(set) + " - correcting to 0\n");
        set = 0;
    }
    done->set_totalplayerbet(static_cast<uint32_t>(set));
    server.SendToAllPlayers(packet, ServerGame::MaskPlayersAndSpectators);
}

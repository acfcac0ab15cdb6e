// A running hand of a network game: turns, actions and blinds. The server decides everything;
// this state copies its decisions into the game mirror, the log pane and the game history,
// and lets the table draw each step before the next packet is handled.
#include "engine/berointerface.h"
#include "engine/boardinterface.h"
#include "engine/game.h"
#include "engine/guiinterface.h"
#include "engine/handinterface.h"
#include "engine/log.h"
#include "engine/playerinterface.h"
#include "net/client/clientstate.h"
#include "net/client/clientthread.h"
#include "net/netpacket.h"

using namespace clienthand;

namespace {

// The betting round that an action of the given wire round belongs to (blinds are pre-flop).
GameState RoundOfNetState(int netState)
{
    // Any value from the small blind's upward counts as pre-flop; the lower ones are cast, so the
    // wire and the engine must number their rounds alike.
    return netState >= netStatePreflopSmallBlind ? gameStatePreflop : static_cast<GameState>(netState);
}

} // namespace

// Without a game and a current hand the packet is refused, so the handlers may use both unchecked.
// Cases that break, unknown message types included, reach the wait for the table at the end; cases
// that return skip it.
void ClientStateRunHand::InternalHandlePacket(std::shared_ptr<ClientThread> client, std::shared_ptr<NetPacket> packet)
{
    const TavolexMessage &m = *packet->GetEnvelope();
    std::shared_ptr<Game> game = client->GetGame();
    if (!game || !game->getCurrentHand())
        ThrowClientError(ClientThread::ErrInvalidPacket);
    switch (m.messagetype()) {
    case TavolexMessage::Type_PlayersTurnMessage:
        HandlePlayersTurn(*client, *game, m.playersturnmessage());
        break;
    case TavolexMessage::Type_PlayersActionDoneMessage:
        // False means the action belonged to another round: sets and cash stayed as they were and
        // no table refresh was asked for, so there is no drawing to wait for.
        if (!HandlePlayersActionDone(*client, *game, m.playersactiondonemessage()))
            return;
        break;
    case TavolexMessage::Type_DealFlopCardsMessage: {
        const DealFlopCardsMessage &msg = m.dealflopcardsmessage();
        // The turn and river slots are filled with 0 as placeholders. Since 0 is also a valid card
        // number, the round passed along has to tell how many of the five count.
        const int cards[5] = {CheckedCard(msg.flopcard1()), CheckedCard(msg.flopcard2()),
                              CheckedCard(msg.flopcard3()), 0, 0};
        HandleBoardCards(*client, *game, gameStateFlop, cards);
        return;
    }
    case TavolexMessage::Type_DealTurnCardMessage:
    case TavolexMessage::Type_DealRiverCardMessage: {
        const bool turn = m.messagetype() == TavolexMessage::Type_DealTurnCardMessage;
        int cards[5];
        // The board's present cards are the starting point, so that only index 3 (turn) or index 4
        // (river) changes and the earlier cards are passed on as they are.
        game->getCurrentHand()->getBoard()->getMyCards(cards);
        if (turn)
            cards[3] = CheckedCard(m.dealturncardmessage().turncard());
        else
            cards[4] = CheckedCard(m.dealrivercardmessage().rivercard());
        HandleBoardCards(*client, *game, turn ? gameStateTurn : gameStateRiver, cards);
        return;
    }
    case TavolexMessage::Type_AllInShowCardsMessage:
        HandleAllInShowCards(*client, *game, m.allinshowcardsmessage());
        return;
    case TavolexMessage::Type_EndOfHandShowCardsMessage:
        HandleEndOfHandShowCards(*client, *game, m.endofhandshowcardsmessage());
        return;
    case TavolexMessage::Type_EndOfHandHideCardsMessage:
        HandleEndOfHandHideCards(*client, *game, m.endofhandhidecardsmessage());
        return;
    default:
        break;
    }
    client->WaitForGuiUpdateDone();
}

// Player and round are checked before anything changes. The hand is then moved to the announced
// round if needed, the turn is noted in the engine, and the seat is redrawn with its countdown.
void ClientStateRunHand::HandlePlayersTurn(ClientThread &client, Game &game, const PlayersTurnMessage &msg)
{
    std::shared_ptr<PlayerInterface> player = FindPlayer(client, game, msg.playerid());
    // Blind stages are valid for an action but not for a turn; with them excluded, the plain cast
    // below yields a betting round.
    if (msg.gamestate() > netStateRiver)
        ThrowClientError(ClientThread::ErrInvalidPacket);
    std::shared_ptr<HandInterface> hand = game.getCurrentHand();
    GuiInterface &gui = client.GetGui();
    const GameState round = static_cast<GameState>(msg.gamestate());
    // Only the first turn of a round may start it. BeginRound clears the players' actions, so
    // running it on each turn would wipe what the others have just done.
    if (hand->getCurrentRound() != round)
        BeginRound(client, game, round);
    // The engine keeps every position as a unique id (the seat number is one only locally).
    hand->getCurrentBeRo()->setCurrentPlayersTurnId(player->getMyUniqueID());

    const int seat = player->getMyID();
    // The seat is drawn with 0 when the player is not active, 1 when he has folded and 2 when he
    // is still in the hand; a finished action later sets 3.
    int status = 0;
    if (player->getMyActiveStatus())
        status = player->getMyAction() == playerActionFold ? 1 : 2;
    gui.refreshGroupbox(seat, status);
    gui.refreshAction(seat, playerActionNone);
    gui.startTimeoutAnimation(seat, client.GetGameData().timeOutPlayerAction);
    // Seat 0 is the local one. Its player is not asked to act when he watches or when he is all-in
    // with no cash left, because he has nothing more to decide.
    if (seat == 0 && !client.IsSpectating()
        && !(player->getMyCash() <= 0 && player->getMyAction() == playerActionAllIn))
        gui.meInAction();
}

// All amounts are read and checked first, then the action is logged and stored, and last the chips
// are moved and the table redrawn. Returns false when the action's round is not the hand's current
// one; in that case the chips are left alone.
bool ClientStateRunHand::HandlePlayersActionDone(ClientThread &client, Game &game, const PlayersActionDoneMessage &msg)
{
    std::shared_ptr<PlayerInterface> player = FindPlayer(client, game, msg.playerid());
    std::shared_ptr<HandInterface> hand = game.getCurrentHand();
    std::shared_ptr<BeRoInterface> beRo = hand->getCurrentBeRo();
    // A total of 0 stands for "no new set", as the code below keeps the player's old set then.
    const int total = CheckedAmount(msg.totalplayerbet());
    const int cash = CheckedAmount(msg.playermoney());
    const int highestSet = CheckedAmount(msg.highestset());
    const int minimumRaise = CheckedAmount(msg.minimumraise());
    const PlayerAction action = static_cast<PlayerAction>(msg.playeraction());
    // Taken before the set is overwritten, because both the chip check and the logged amount need
    // the old value.
    const int setBefore = player->getMySet();
    const bool inRound = RoundOfNetState(msg.gamestate()) == hand->getCurrentRound();
    // Chips only move between a player's cash and his set during a betting round: an action
    // that makes chips appear or vanish would show a pot that is not the server's.
    if (inRound) {
        // With cash 950 and a set of 50 the sum is 1000, so a new total of 200 is accepted only
        // with cash 800, and a total of 0 only with cash still 950. The sums are formed in long
        // long because two amounts near INT_MAX would overflow an int.
        const long long before = static_cast<long long>(player->getMyCash()) + setBefore;
        const long long after = static_cast<long long>(cash) + (total != 0 ? total : setBefore);
        if (before != after || (total != 0 && total > highestSet))
            ThrowClientError(ClientThread::ErrInvalidPacket);
    }

    bool isBigBlind = false;
    std::shared_ptr<Log> log = client.GetClientLog();
    switch (msg.gamestate()) {
    case netStatePreflopBigBlind:
        // Blinds skip the action log of the default case. The big blind also sets the flag that
        // writes both blinds in one entry further down, once its own set has been stored.
        beRo->setBigBlindPositionId(player->getMyUniqueID());
        player->setMyButton(buttonBigBlind);
        isBigBlind = true;
        break;
    case netStatePreflopSmallBlind:
        beRo->setSmallBlindPositionId(player->getMyUniqueID());
        player->setMyButton(buttonSmallBlind);
        break;
    default:
        if (action != playerActionNone) {
            // The log shows what the player added, not his whole set: going from 50 to 200 logs
            // 150. A total of 0, which leaves the set unchanged, logs 0 instead of a negative
            // number.
            const int amount = total - setBefore > 0 ? total - setBefore : 0;
            client.GetGui().logPlayerActionMsg(player->getMyName(), action, amount);
            if (log)
                log->logPlayerAction(player->getMyName(), Log::transformPlayerActionLog(action), amount);
            if (player->getMyID() == 0)
                client.EndPing();
        }
        hand->setPreviousPlayerID(player->getMyID());
        break;
    }
    player->setMyAction(action, false);
    if (!inRound)
        return false;

    // Read before the server's new value replaces it, since the all-in test below compares with
    // the old one. With 100 as the highest set, an all-in to 150 makes this player the last one to
    // act, while an all-in to 80 only calls and does not.
    const int highestBefore = beRo->getHighestSet();
    if (total != 0)
        player->setMySetAbsolute(total);
    player->setMyCash(cash);
    beRo->setHighestSet(highestSet);
    beRo->setMinimumRaise(minimumRaise);
    if (action == playerActionBet || action == playerActionRaise
        || (action == playerActionAllIn && player->getMySet() > highestBefore))
        hand->setLastActionPlayerID(player->getMyUniqueID());
    hand->getBoard()->collectSets();
    hand->switchRounds();

    GuiInterface &gui = client.GetGui();
    if (isBigBlind) {
        // The big blind's id was stored above in this same call, but the small blind's comes from
        // an earlier packet, so its player may not be found.
        std::shared_ptr<PlayerInterface> smallBlind = game.getPlayerByUniqueId(beRo->getSmallBlindPositionId());
        std::shared_ptr<PlayerInterface> bigBlind = game.getPlayerByUniqueId(beRo->getBigBlindPositionId());
        std::shared_ptr<PlayerInterface> dealer = game.getPlayerByUniqueId(static_cast<unsigned>(hand->getDealerPosition()));
        // Without a posted small blind (a heads-up hand whose small blind has left) the big
        // blind alone is shown; the hand record needs all three seats.
        const int sbSet = smallBlind ? smallBlind->getMySet() : 0;
        gui.logNewBlindsSetsMsg(sbSet, bigBlind->getMySet(), smallBlind ? smallBlind->getMyName() : std::string(),
                                bigBlind->getMyName());
        gui.flushLogAtHand();
        // The record counts seats from 1, so local seat 0 is written as 1. The big blind's amount
        // is twice the small blind, 20 for a small blind of 10, whatever the player was able to
        // post.
        if (log && smallBlind && dealer)
            log->logNewHandMsg(game.getCurrentHandID(), static_cast<unsigned>(dealer->getMyID() + 1),
                               hand->getSmallBlind(), static_cast<unsigned>(smallBlind->getMyID() + 1),
                               2 * hand->getSmallBlind(), static_cast<unsigned>(bigBlind->getMyID() + 1),
                               game.getSeatsList());
    }

    const int seat = player->getMyID();
    // Ends the countdown that HandlePlayersTurn started for this seat.
    gui.stopTimeoutAnimation(seat);
    gui.refreshGroupbox(seat, 3);
    if (seat == 0)
        gui.disableMyButtons();
    gui.refreshAction(seat, player->getMyAction());
    gui.refreshPot();
    gui.refreshSet();
    gui.refreshCash();
    gui.refreshButton();
    gui.updateMyButtonsState();
    return true;
}

// Clears the actions, then sets the round in the hand and, if there is one, in the log. The
// players' sets are not touched here; that is the separate step ResetPlayerSets.
void ClientStateRunHand::BeginRound(ClientThread &client, Game &game, int round)
{
    ResetPlayerActions(game);
    game.getCurrentHand()->setCurrentRound(static_cast<GameState>(round));
    if (std::shared_ptr<Log> log = client.GetClientLog())
        log->setCurrentRound(static_cast<GameState>(round));
    GuiInterface &gui = client.GetGui();
    gui.refreshSet();
    gui.refreshAction(-1, -1);
}

// A fold has to outlast the round: HandlePlayersTurn reads it from the action to draw the seat as
// folded.
void ClientStateRunHand::ResetPlayerActions(Game &game)
{
    for (const auto &player : *game.getActivePlayerList())
        if (player->getMyAction() != playerActionFold)
            player->setMyAction(playerActionNone, false);
}

// Goes through the seats list and not the active list, so that a player who is no longer active
// does not keep an old set on the table.
void ClientStateRunHand::ResetPlayerSets(Game &game)
{
    for (const auto &player : *game.getSeatsList())
        player->setMySetNull();
}

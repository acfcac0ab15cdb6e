// The computer player's side of LocalPlayer: choosing an engine set, the hand-strength
// estimates of the first set and the glue that feeds both sets and applies their results.
#include "engine/local_engine/localplayer.h"

#include <string>

#include "core/configfile.h"
#include "engine/berointerface.h"
#include "engine/boardinterface.h"
#include "engine/cardsvalue.h"
#include "engine/guiinterface.h"
#include "engine/handinterface.h"
#include "engine/local_engine/chancetables.h"
#include "engine/local_engine/firstengineset.h"
#include "engine/local_engine/thirdengineset.h"
#include "engine/local_engine/winshare.h"
#include "engine/sourcelog.h"

namespace {

// A flop situation without a table row: the exact share against one opponent, and for more
// players the chance of beating each of them as if independently.
double computedFlopChance(const int *hole, const int *board, int players)
{
    // The share is against one opponent, so the loop raises it to the power column(players) + 1:
    // with column 0 the result is the share itself, with column 2 a share of 0.5 becomes 0.125.
    const double share = WinShare::compute(hole, board, 3);
    double chance = 1.0;
    for (int opponent = 0; opponent <= ChanceTables::column(players); ++opponent)
        chance *= share;
    return chance;
}

} // namespace

void LocalPlayer::action()
{
    GuiInterface *gui = currentHand->getGuiInterface();
    const GameState round = currentHand->getCurrentRound();
    if (round <= gameStateRiver) {
        // The setting is read on each move, so the engine set is not fixed for a hand; without a
        // configuration the first set plays.
        const bool third = myConfig && myConfig->readConfigInt("EngineVersion") != 0;
        switch (round) {
        case gameStatePreflop:
            third ? preflopEngine3() : preflopEngine();
            break;
        case gameStateFlop:
            third ? flopEngine3() : flopEngine();
            break;
        case gameStateTurn:
            third ? turnEngine3() : turnEngine();
            break;
        default:
            third ? riverEngine3() : riverEngine();
            break;
        }
        // The engines change this player's set, so the bets are collected and the pot redrawn only
        // after they have run.
        currentHand->getBoard()->collectSets();
        gui->refreshPot();
    }
    myTurn = false;
    // The previous player is kept as a unique id, like every position of the engine.
    currentHand->setPreviousPlayerID(int(myUniqueID));
    gui->logPlayerActionMsg(myName, myAction, myLastRelativeSet);
    gui->nextPlayerAnimation();
}

// Fills myOdds with a percentage: from the tables up to the flop, from the exact share later. It
// stays -1 when the preflop table has no chance for the code, and a round past the river returns
// early with the old value kept.
void LocalPlayer::calcMyOdds()
{
    const GameState round = currentHand->getCurrentRound();
    if (round > gameStateRiver) {
        logErrorAt(__FILE__, __LINE__, "ERROR - wrong init of currentRound");
        return;
    }
    int board[5];
    currentHand->getBoard()->getMyCards(board);
    const int players = int(currentHand->getActivePlayerList()->size());
    // Every decision gets a fresh estimate; one left from an earlier round would mislead.
    myOdds = -1.0;
    switch (round) {
    case gameStatePreflop: {
        const int code = CardsValue::holeCardsToIntCode(myCards);
        const double chance = ChanceTables::preflopChance(code, players);
        if (chance >= 0)
            myOdds = chance * 100;
        else
            logErrorAt(__FILE__, __LINE__, "ERROR myOdds - " + std::to_string(code));
        break;
    }
    case gameStateFlop: {
        int cards[5] = {myCards[0], myCards[1], board[0], board[1], board[2]};
        const int code = flopCardsValue(cards);
        if (code == 80000) {
            myOdds = 100;
            break;
        }
        const double chance = ChanceTables::flopChance(code, players);
        // A negative chance marks a code without a row; the flop can then be computed, whereas the
        // preflop case only logs.
        myOdds = (chance >= 0 ? chance : computedFlopChance(myCards, board, players)) * 100;
        break;
    }
    default:
        // Unlike the table chances, this share is against a single opponent and does not depend on
        // players.
        myOdds = WinShare::compute(myCards, board, round == gameStateTurn ? 4 : 5) * 100.0;
        break;
    }
}

void LocalPlayer::preflopEngine()
{
    firstSetEngine();
}

void LocalPlayer::flopEngine()
{
    firstSetEngine();
}

void LocalPlayer::turnEngine()
{
    firstSetEngine();
}

void LocalPlayer::riverEngine()
{
    firstSetEngine();
}

void LocalPlayer::firstSetEngine()
{
    // Must come first, since in.odds is copied from the myOdds that it sets.
    calcMyOdds();
    FirstEngineSet::Input in;
    in.round = currentHand->getCurrentRound();
    in.odds = myOdds;
    in.cash = myCash;
    in.set = mySet;
    in.button = myButton;
    in.roundStartCash = myRoundStartCash;
    in.dude4 = myDude4;
    in.bluff = sBluff;
    in.bluffing = sBluffStatus;
    const PlayerList active = currentHand->getActivePlayerList();
    in.players = int(active->size());
    // A folded human still counts in in.humans but does not set loneHumanAggression. One human who
    // has folded therefore leaves the field at its default, while two humans, folded or not, force
    // it to -1 below.
    for (const auto &player : *active) {
        if (player->getMyType() != playerTypeHuman)
            continue;
        ++in.humans;
        if (player->getMyAction() != playerActionFold)
            in.loneHumanAggression = player->getMyAggressive();
    }
    if (in.humans != 1)
        in.loneHumanAggression = -1;
    in.smallBlind = currentHand->getSmallBlind();
    in.highestSet = currentHand->getCurrentBeRo()->getHighestSet();
    in.betLevel = myBetLevel;

    const FirstEngineSet::Decision d = FirstEngineSet::decide(in);
    // myBetLevel and sBluffStatus are also inputs of the next decision, so they have to be stored
    // back whatever the action is.
    myCallLevel = d.callLevel;
    myBetLevel = d.betLevel;
    myRaiseLevel = d.raiseLevel;
    sBluffStatus = d.bluffing;
    myAction = d.action;
    evaluation(d.bet, d.raise);
}

void LocalPlayer::preflopEngine3()
{
    thirdSetEngine();
}

void LocalPlayer::flopEngine3()
{
    thirdSetEngine();
}

void LocalPlayer::turnEngine3()
{
    thirdSetEngine();
}

void LocalPlayer::riverEngine3()
{
    thirdSetEngine();
}

void LocalPlayer::thirdSetEngine()
{
    ThirdEngineSet::Input in;
    in.round = currentHand->getCurrentRound();
    if (in.round == gameStatePreflop) {
        in.holeClass = CardsValue::holeCardsClass(myCards[0], myCards[1]);
    } else {
        int board[5];
        currentHand->getBoard()->getMyCards(board);
        // The count must match the cards dealt so far, since it tells compute how much of board to
        // read.
        in.winShare = WinShare::compute(myCards, board, in.round == gameStateFlop ? 3 : in.round == gameStateTurn ? 4 : 5);
    }
    in.dude = myDude;
    in.cash = myCash;
    in.set = mySet;
    const std::shared_ptr<BeRoInterface> round = currentHand->getCurrentBeRo();
    in.highestSet = round->getHighestSet();
    in.smallBlind = currentHand->getSmallBlind();
    in.minimumRaise = round->getMinimumRaise();
    in.fullBetRule = round->getFullBetRule();

    const ThirdEngineSet::Decision d = ThirdEngineSet::decide(in);
    // A fold or check moves nothing. Other moves must be applied before the comparison below,
    // which needs mySet as it is after the move.
    if (d.moved > 0)
        setMySet(d.moved);
    myAction = d.action;
    // The next player's minimum raise and full-bet rule follow from this move, as they do
    // after a human's move.
    if (mySet > in.highestSet) {
        // in.highestSet still holds the value from before the move. With a highest set and a
        // minimum raise of 40 each, going to 100 raises by 60, which becomes the new minimum; an
        // all-in that reaches 60 raises by 20 and sets the full-bet rule instead.
        const int raisedBy = mySet - in.highestSet;
        if (raisedBy >= in.minimumRaise)
            round->setMinimumRaise(raisedBy);
        else
            round->setFullBetRule(true);
    }
    if (d.highestSet != in.highestSet)
        round->setHighestSet(d.highestSet);
}

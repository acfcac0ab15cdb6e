/*
 * Paces the visible course of a hand: dealing cards, betting steps, the showdown, payout blinking
 * and the clean-up before the next hand. A typical step makes one small change on the table and
 * then starts the timer for the step after it, so the event loop stays free between steps. Cards,
 * actions and cash are read from the engine's game and hand objects, while the table keeps only a
 * few flags of its own. holeCardsRevealed, pauseAfterHandRequested, gameFinished and
 * winnerBlinkCount carry state from one step to later ones. nextRoundCleanGui stops the showdown
 * timers and resets the display.
 */
#include "gui/qt/gametable/gametableimpl.h"

#include <QFontMetrics>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "core/configfile.h"
#include "engine/berointerface.h"
#include "engine/boardinterface.h"
#include "engine/cardsvalue.h"
#include "engine/game.h"
#include "engine/guiinterface.h"
#include "engine/handinterface.h"
#include "engine/playerinterface.h"
#include "gui/qt/gamelog/guilog.h"
#include "gui/qt/gametable/gametableimpl_p.h"
#include "gui/qt/shell/session.h"
#include "gui/qt/shell/startwindowimpl.h"
#include "gui/qt/sound/soundevents.h"
#include "gui/qt/styles/gametablestylereader.h"

// ---------------------------------------------------------------------------------------
// Dealing.

void gameTableImpl::dealHoleCards()
{
    // Fades and flips left from the last hand are ended on every seat before any new picture is
    // set, and this happens even when there is no game.
    for (auto &labels : seatCardLabels)
        for (MyCardsPixmapLabel *label : labels) {
            label->setFadingOut(false);
            label->stopFlipCardsAnimation();
        }
    std::shared_ptr<Game> game = currentGame();
    if (!game)
        return;
    // A one-pixel picture serves as "no card" for seats whose player is not active.
    const QPixmap blank = loadPixmap(appDataDir + QStringLiteral("gfx/gui/misc/1px.png"));
    for (const std::shared_ptr<PlayerInterface> &seat : *game->getSeatsList()) {
        int cards[2];
        seat->getMyCards(cards);
        const int n = seat->getMyID();
        for (int j = 0; j < 2; ++j) {
            MyCardsPixmapLabel *label = seatCardLabels[n][j];
            // Three cases: an inactive seat shows nothing, the other players show card backs, and
            // seat 0, the own player, shows its faces or a concealed version of them.
            if (!seat->getMyActiveStatus()) {
                label->setPixmap(blank, false);
            } else if (n != 0) {
                label->setPixmap(flipsidePixmap, true);
                label->setFlipside(flipsidePixmap);
            } else {
                const QPixmap face = cardPixmap(cards[j]);
                // With AntiPeekMode on, the back is used as both the shown picture and the front,
                // and the real face is stored only as the hidden front. mouseOverFlipCards then
                // asks these labels to turn.
                if (myConfig->readConfigInt("AntiPeekMode")) {
                    label->setPixmap(flipsidePixmap, true);
                    label->setFront(flipsidePixmap);
                    label->setHiddenFrontPixmap(face);
                } else {
                    label->setPixmap(face, false);
                    label->setFront(face);
                }
            }
        }
    }
    // Runs after the labels have their new pictures, so the own cards start out in the state for
    // "mouse not over them".
    mouseOverFlipCards(false);
    refreshCardsChance(gameStatePreflop);
}

void gameTableImpl::dealBeRoCards(int myBeRoID)
{
    // Drops any action the player had ticked in advance, so it is not carried into the new round.
    // Unchecking comes before myButtonsCheckable(false) because Qt ignores setChecked on a button
    // that is not checkable.
    for (MyActionButton *button : {ui->pushButton_BetRaise, ui->pushButton_CallCheck, ui->pushButton_Fold, ui->pushButton_AllIn})
        button->setChecked(false);
    myButtonsCheckable(false);
    myButtonsCheckStateMemory = {};
    clearMyButtons();
    ui->horizontalSlider_bet->setEnabled(false);
    ui->spinBox_betValue->setEnabled(false);
    // 1, 2 and 3 lead to flop, turn and river. Another id only prints a message: no timer is
    // started, so no card is dealt.
    switch (myBeRoID) {
    case 1:
        dealFlopCards0();
        break;
    case 2:
        dealTurnCards0();
        break;
    case 3:
        dealRiverCards0();
        break;
    default:
        std::fputs("dealBeRoCards() Error\n", stdout);
        std::fflush(stdout);
    }
}

void gameTableImpl::dealFlopCards0()
{
    startPacing(dealFlopCards1Timer, dealCardsFirstInterval);
}

void gameTableImpl::dealTurnCards0()
{
    startPacing(dealTurnCards1Timer, dealCardsFirstInterval);
}

void gameTableImpl::dealRiverCards0()
{
    startPacing(dealRiverCards1Timer, dealCardsFirstInterval);
}

// Puts one board card on the table, either its back or its face. Index 0 to 2 is the flop, 3 the
// turn and 4 the river. The back needs no engine data, but the face is read from the current hand,
// and without a hand the label stays as it is.
void gameTableImpl::dealBoardCard(int index, bool face)
{
    if (!face) {
        boardCardLabels[index]->setPixmap(flipsidePixmap, true);
        return;
    }
    std::shared_ptr<HandInterface> hand = currentHand();
    if (!hand)
        return;
    int cards[5];
    hand->getBoard()->getMyCards(cards);
    const QPixmap picture = cardPixmap(cards[index]);
    if (myConfig->readConfigInt("ShowFlipCardsAnimation")) {
        // The animation gets both pictures because it turns from back to face. Without it the face
        // is set directly as front and as shown picture.
        boardCardLabels[index]->startFlipCards(guiGameSpeed, picture, flipsidePixmap);
    } else {
        boardCardLabels[index]->setFront(picture);
        boardCardLabels[index]->setPixmap(picture, false);
    }
}

// Common end of the three deals. Without a hand the chain stops here, since the timer for
// switching rounds is not started.
void gameTableImpl::endOfBoardDeal(QTimer *switchRoundsTimer, int round)
{
    std::shared_ptr<HandInterface> hand = currentHand();
    if (!hand)
        return;
    // When the hand is in the all-in condition, the own buttons are left alone and a separate
    // pause is used. Otherwise the buttons are updated before the wait begins.
    if (hand->getAllInCondition()) {
        startPacing(switchRoundsTimer, switchRoundsAfterDealAllInInterval);
    } else {
        updateMyButtonsState(0);
        startPacing(switchRoundsTimer, switchRoundsAfterDealInterval);
    }
    // Comes last, when the round's cards have been turned, so the chance display does not get
    // ahead of the board.
    refreshCardsChance(round);
}

// The flop takes six steps: steps 1 to 3 lay the backs of cards 0, 1 and 2, and steps 4 to 6 turn
// the same cards in the same order. Each step starts the next one's timer, so leaving one out
// would break the chain.
void gameTableImpl::dealFlopCards1()
{
    dealBoardCard(0, false);
    startPacing(dealFlopCards2Timer, dealCardsPauseInterval);
}

void gameTableImpl::dealFlopCards2()
{
    dealBoardCard(1, false);
    startPacing(dealFlopCards3Timer, dealCardsPauseInterval);
}

void gameTableImpl::dealFlopCards3()
{
    dealBoardCard(2, false);
    startPacing(dealFlopCards4Timer, dealCardsPauseInterval);
}

void gameTableImpl::dealFlopCards4()
{
    dealBoardCard(0, true);
    startPacing(dealFlopCards5Timer, dealCardsPauseInterval);
}

void gameTableImpl::dealFlopCards5()
{
    dealBoardCard(1, true);
    startPacing(dealFlopCards6Timer, dealCardsPauseInterval);
}

void gameTableImpl::dealFlopCards6()
{
    dealBoardCard(2, true);
    // Only the last card of a round goes through endOfBoardDeal, which picks the pause by itself.
    // That is why no startPacing call follows here.
    endOfBoardDeal(dealFlopCards7Timer, gameStateFlop);
}

// Turn and river need just two steps each, back then face, because they bring a single card.
void gameTableImpl::dealTurnCards1()
{
    dealBoardCard(3, false);
    startPacing(dealTurnCards2Timer, dealCardsPauseInterval);
}

void gameTableImpl::dealTurnCards2()
{
    dealBoardCard(3, true);
    endOfBoardDeal(dealTurnCards3Timer, gameStateTurn);
}

void gameTableImpl::dealRiverCards1()
{
    dealBoardCard(4, false);
    startPacing(dealRiverCards2Timer, dealCardsPauseInterval);
}

void gameTableImpl::dealRiverCards2()
{
    dealBoardCard(4, true);
    endOfBoardDeal(dealRiverCards3Timer, gameStateRiver);
}

// Asks the two own cards to turn, front being true for the face. It has an effect only with
// AntiPeekMode on and an active own player, so callers may use it without checking either.
void gameTableImpl::mouseOverFlipCards(bool front)
{
    std::shared_ptr<PlayerInterface> own = ownSeat();
    if (!own)
        return;
    if (myConfig->readConfigInt("AntiPeekMode") && own->getMyActiveStatus()) {
        emit ui->pixmapLabel_card0a->signalFastFlipCards(front);
        emit ui->pixmapLabel_card0b->signalFastFlipCards(front);
    }
}

// Recomputes the own player's chances from the hole cards, the board and the given round. Does
// nothing when the monitor is switched off.
void gameTableImpl::refreshCardsChance(int round)
{
    if (!myConfig->readConfigInt("ShowCardsChanceMonitor"))
        return;
    std::shared_ptr<HandInterface> hand = currentHand();
    std::shared_ptr<PlayerInterface> own = ownSeat();
    if (!hand || !own)
        return;
    if (own->getMyActiveStatus()) {
        int holeCards[2];
        int boardCards[5];
        own->getMyCards(holeCards);
        hand->getBoard()->getMyCards(boardCards);
        // A folded player still gets figures, with the second argument telling the label about the
        // fold. Only a player who is not active has the display reset.
        ui->label_chance->refreshChance(
            CardsValue::calcCardsChance(static_cast<GameState>(round), holeCards, boardCards),
            own->getMyAction() == playerActionFold);
    } else {
        ui->label_chance->resetChance();
    }
}

// ---------------------------------------------------------------------------------------
// The steps of a hand. Every slot fetches the current game anew and does nothing without one:
// a queued report can arrive after the session has let its game go.

void gameTableImpl::nextPlayerAnimation()
{
    std::shared_ptr<HandInterface> hand = currentHand();
    if (!hand)
        return;
    refreshSet();
    // -1 means that nobody has acted before, so there is no action to redraw. Otherwise the id is
    // looked up among the seats to get that player's last action.
    const int previous = hand->getPreviousPlayerID();
    if (previous != -1)
        for (const std::shared_ptr<PlayerInterface> &seat : *hand->getSeatsList())
            if (seat->getMyID() == previous)
                refreshAction(previous, seat->getMyAction());
    refreshCash();
    updateMyButtonsState(-1);
    startPacing(nextPlayerAnimationTimer, switchRoundsAfterActionInterval);
}

void gameTableImpl::handSwitchRounds()
{
    if (std::shared_ptr<HandInterface> hand = currentHand())
        hand->switchRounds();
}

// Starts the same timers as the four slots ending in Animation2 below, but picks the one to start
// by the round id. Preflop has an interval of its own, and the later rounds share one.
void gameTableImpl::beRoAnimation2(int myBeRoID)
{
    switch (myBeRoID) {
    case gameStatePreflop:
        startPacing(preflopAnimation2Timer, preflopAnimation2Interval);
        break;
    case gameStateFlop:
        startPacing(flopAnimation2Timer, roundAnimation2Interval);
        break;
    case gameStateTurn:
        startPacing(turnAnimation2Timer, roundAnimation2Interval);
        break;
    case gameStateRiver:
        startPacing(riverAnimation2Timer, roundAnimation2Interval);
        break;
    default:
        std::fputs("beRoAnimation2() Error\n", stdout);
        std::fflush(stdout);
    }
}

// From here on, a slot ending in Animation1 or Animation2 only starts a wait. The engine call sits
// in the slot of the same name with Action added: run() for 1 and nextPlayer() for 2.
void gameTableImpl::preflopAnimation1()
{
    startPacing(preflopAnimation1Timer, roundAnimation1Interval);
}

void gameTableImpl::preflopAnimation2()
{
    startPacing(preflopAnimation2Timer, preflopAnimation2Interval);
}

void gameTableImpl::flopAnimation1()
{
    startPacing(flopAnimation1Timer, roundAnimation1Interval);
}

void gameTableImpl::flopAnimation2()
{
    startPacing(flopAnimation2Timer, roundAnimation2Interval);
}

void gameTableImpl::turnAnimation1()
{
    startPacing(turnAnimation1Timer, roundAnimation1Interval);
}

void gameTableImpl::turnAnimation2()
{
    startPacing(turnAnimation2Timer, roundAnimation2Interval);
}

void gameTableImpl::riverAnimation1()
{
    startPacing(riverAnimation1Timer, roundAnimation1Interval);
}

void gameTableImpl::riverAnimation2()
{
    startPacing(riverAnimation2Timer, roundAnimation2Interval);
}

void gameTableImpl::postRiverAnimation1()
{
    startPacing(postRiverAnimation1Timer, roundAnimation1Interval);
}

// Gives null when there is no hand, so the action slots need only one test before they call the
// engine.
std::shared_ptr<BeRoInterface> gameTableImpl::currentBeRo() const
{
    std::shared_ptr<HandInterface> hand = currentHand();
    return hand ? hand->getCurrentBeRo() : nullptr;
}

void gameTableImpl::preflopAnimation1Action()
{
    if (std::shared_ptr<BeRoInterface> beRo = currentBeRo())
        beRo->run();
}

void gameTableImpl::preflopAnimation2Action()
{
    if (std::shared_ptr<BeRoInterface> beRo = currentBeRo())
        beRo->nextPlayer();
}

// Flop, turn and river can reuse the preflop actions because the betting round object is fetched
// at the moment of the call. The engine's current round decides what runs, not the name of the
// slot.
void gameTableImpl::flopAnimation1Action()
{
    preflopAnimation1Action();
}

void gameTableImpl::flopAnimation2Action()
{
    preflopAnimation2Action();
}

void gameTableImpl::turnAnimation1Action()
{
    preflopAnimation1Action();
}

void gameTableImpl::turnAnimation2Action()
{
    preflopAnimation2Action();
}

void gameTableImpl::riverAnimation1Action()
{
    preflopAnimation1Action();
}

void gameTableImpl::riverAnimation2Action()
{
    preflopAnimation2Action();
}

// Differs from the other Animation1 actions: after the river postRiverRun() is called, not run().
void gameTableImpl::postRiverAnimation1Action()
{
    if (std::shared_ptr<BeRoInterface> beRo = currentBeRo())
        beRo->postRiverRun();
}

// Turns up both hole cards of one player. The player is found by unique id, while getMyID() gives
// the seat index for the labels. An id that is not among the active players changes nothing.
void gameTableImpl::showHoleCards(unsigned playerId, bool allIn)
{
    std::shared_ptr<HandInterface> hand = currentHand();
    if (!hand)
        return;
    const bool flip = myConfig->readConfigInt("ShowFlipCardsAnimation") != 0;
    for (const std::shared_ptr<PlayerInterface> &player : *hand->getActivePlayerList()) {
        if (player->getMyUniqueID() != playerId)
            continue;
        int cards[2];
        player->getMyCards(cards);
        const int n = player->getMyID();
        for (int j = 0; j < 2; ++j) {
            const QPixmap face = cardPixmap(cards[j]);
            if (flip)
                seatCardLabels[n][j]->startFlipCards(guiGameSpeed, face, flipsidePixmap);
            else
                seatCardLabels[n][j]->setPixmap(face, false);
        }
        // The second argument records when the cards were shown: 2 before the river or when allIn
        // is set, 1 otherwise. For example, a call on the turn with allIn false gives 2, and the
        // same call on the river gives 1.
        player->setMyCardsFlip(true, (hand->getCurrentRound() < gameStateRiver || allIn) ? 2 : 1);
        return;
    }
}

// Shows the cards of everyone still in when no more betting is possible. It works up to the turn
// and once per hand: holeCardsRevealed blocks a second pass until nextRoundCleanGui clears it.
void gameTableImpl::flipHolecardsAllIn()
{
    std::shared_ptr<Game> game = currentGame();
    std::shared_ptr<HandInterface> hand = currentHand();
    if (!game || !hand || holeCardsRevealed || hand->getCurrentRound() > gameStateTurn)
        return;
    // The ids are collected first because cards are shown only if at least two players remain, and
    // that is known only after the whole list has been read.
    std::list<unsigned> stillIn;
    for (const std::shared_ptr<PlayerInterface> &player : *game->getActivePlayerList())
        if (player->getMyAction() != playerActionFold)
            stillIn.push_back(player->getMyUniqueID());
    if (stillIn.size() > 1)
        for (unsigned id : stillIn)
            showHoleCards(id, false);
    holeCardsRevealed = true;
}

void gameTableImpl::postRiverRunAnimation1()
{
    startPacing(postRiverRunAnimation2Timer, postRiverRunInterval);
}

// Opens the showdown. It locks the own controls, then either goes straight to the payout when one
// player is left, or names the best hand, shows the cards that must be shown and waits before the
// payout.
void gameTableImpl::postRiverRunAnimation2()
{
    std::shared_ptr<Game> game = currentGame();
    std::shared_ptr<HandInterface> hand = currentHand();
    if (!game || !hand || !hand->getCurrentBeRo())
        return;
    for (MyActionButton *button : {ui->pushButton_BetRaise, ui->pushButton_CallCheck, ui->pushButton_Fold, ui->pushButton_AllIn})
        button->setChecked(false);
    myButtonsCheckable(false);
    clearMyButtons();
    myButtonsCheckStateMemory = {};
    ui->horizontalSlider_bet->setEnabled(false);
    ui->spinBox_betValue->setEnabled(false);

    std::shared_ptr<Session> session = getSession();
    const int gameType = session ? session->getGameType() : Session::GAME_TYPE_NONE;
    const bool network = gameType == Session::GAME_TYPE_NETWORK || gameType == Session::GAME_TYPE_INTERNET;
    PlayerList active = game->getActivePlayerList();
    int notFolded = 0;
    for (const std::shared_ptr<PlayerInterface> &player : *active)
        if (player->getMyAction() != playerActionFold)
            ++notFolded;

    // The first seat in the list is the own player.
    std::shared_ptr<PlayerInterface> own = hand->getSeatsList()->front();
    // Everyone else folded, so no cards have to be shown and no hand is named. In a network game
    // the own player, if the winner, is offered the button to show the cards anyway, and the next
    // step runs at once without a pause.
    if (notFolded == 1) {
        if (network && own->getMyActiveStatus() && own->getMyAction() != playerActionFold) {
            ui->pushButton_showMyCards->show();
            ui->pushButton_showMyCards->raise();
        }
        postRiverRunAnimation3();
        return;
    }

    showWinningCombination(
        fromUtf8(CardsValue::determineHandName(hand->getCurrentBeRo()->getHighestCardsValue(), active)));

    // The cards already lie open from the all-in, so nothing is drawn again. Only the flip state
    // of the remaining players changes to 3.
    if (holeCardsRevealed) {
        for (const std::shared_ptr<PlayerInterface> &player : *active)
            if (player->getMyAction() != playerActionFold)
                player->setMyCardsFlip(true, 3);
    } else {
        for (const std::shared_ptr<PlayerInterface> &player : *active) {
            if (player->getMyAction() == playerActionFold)
                continue;
            // The engine decides who has to show. An own player who need not show gets the button
            // in a network game, while the others simply stay covered.
            if (player->checkIfINeedToShowCards())
                showHoleCards(player->getMyUniqueID(), false);
            else if (network && player->getMyID() == 0) {
                ui->pushButton_showMyCards->show();
                ui->pushButton_showMyCards->raise();
            }
        }
        // Marks the cards as dealt with, so a later flipHolecardsAllIn in this hand does nothing.
        holeCardsRevealed = true;
    }
    startPacing(postRiverRunAnimation3Timer, postRiverRunInterval);
}

void gameTableImpl::showWinningCombination(const QString &handName)
{
    // The label spans the room between the pot and the counters beside the cards; a name too
    // long for one line there is broken onto more or set smaller, never over a counter.
    ui->groupBox_Board->layout()->activate();
    // The layout has been activated just before, so contentsRect() gives the label's up-to-date
    // size. The text is rendered into a picture to fit exactly that space.
    QLabel *label = ui->label_WinningCombination;
    label->setPixmap(myGameTableStyle->renderActionStyleText(handName, label->contentsRect().size()));
}

// Presents the result: marks main pot winners, fades the cards that did not count, writes the
// winners to the log and reports players without cash. It runs either after the pause of the
// showdown or directly when only one player is left.
void gameTableImpl::postRiverRunAnimation3()
{
    std::shared_ptr<Game> game = currentGame();
    std::shared_ptr<HandInterface> hand = currentHand();
    if (!game || !hand || !hand->getCurrentBeRo())
        return;
    refreshCash();
    PlayerList active = hand->getActivePlayerList();
    int notFolded = 0;
    for (const std::shared_ptr<PlayerInterface> &player : *active)
        if (player->getMyAction() != playerActionFold)
            ++notFolded;
    const std::list<unsigned> winners = hand->getBoard()->getWinners();
    const bool allInCondition = hand->getAllInCondition();
    const int highestValue = hand->getCurrentBeRo()->getHighestCardsValue();
    // Being listed as a winner is not enough: the player must also have received money. Both
    // conditions are needed in the counting below and in the main loop.
    auto isMoneyWinner = [&winners](const std::shared_ptr<PlayerInterface> &player) {
        return player->getLastMoneyWon() > 0
               && std::find(winners.begin(), winners.end(), player->getMyUniqueID()) != winners.end();
    };
    // Counted in a pass of its own because the main pot test for each player depends on the total.
    int moneyWinners = 0;
    for (const std::shared_ptr<PlayerInterface> &player : *active)
        if (isMoneyWinner(player))
            ++moneyWinners;
    const bool fade = myConfig->readConfigInt("ShowFadeOutCardsAnimation") != 0;

    for (const std::shared_ptr<PlayerInterface> &player : *active) {
        const int n = player->getMyID();
        const bool folded = player->getMyAction() == playerActionFold;
        const bool moneyWinner = isMoneyWinner(player);
        // Tells main pot winners from side pot winners. A distinction is made only in an all-in
        // with two or more money winners, where the main pot needs the highest card value. If the
        // highest is 500 and the winners hold 500 and 300, the first counts as main pot winner and
        // the second is logged with false.
        const bool mainPotWinner = moneyWinner
                                   && (!allInCondition || moneyWinners < 2
                                       || player->getMyCardsValueInt() >= highestValue);
        const QString name = fromUtf8(player->getMyName());
        if (mainPotWinner && !folded) {
            seatActionLabels[n]->setPixmap(loadPixmap(myGameTableStyle->getActionPic(7)));
            // With only one player left there was no comparison of hands, so no cards are faded.
            if (notFolded != 1 && fade) {
                int best[5];
                player->getMyBestHandPosition(best);
                // Positions 0 and 1 are the hole cards, 2 to 6 the board cards. Those outside the
                // best five fade: with best holding 0, 2, 3, 4 and 6, position 1 fades the second
                // hole card and position 5 fades boardCardLabels[3].
                for (int position = 0; position < 7; ++position) {
                    if (std::find(best, best + 5, position) != best + 5)
                        continue;
                    if (position < 2)
                        seatCardLabels[n][position]->startFadeOut(guiGameSpeed);
                    else
                        boardCardLabels[position - 2]->startFadeOut(guiGameSpeed);
                }
            }
            if (myGuiLog)
                myGuiLog->logPlayerWinsMsg(name, player->getLastMoneyWon(), true);
        } else if (moneyWinner && !folded) {
            if (myGuiLog)
                myGuiLog->logPlayerWinsMsg(name, player->getLastMoneyWon(), false);
        } else if (!folded && active->size() > 1 && fade) {
            // A player who stayed in but won nothing has both hole cards faded. The board is left
            // to the winners' branch.
            seatCardLabels[n][0]->startFadeOut(guiGameSpeed);
            seatCardLabels[n][1]->startFadeOut(guiGameSpeed);
        }
    }
    for (const std::shared_ptr<PlayerInterface> &player : *active)
        if (player->getMyCash() == 0 && hand->getGuiInterface())
            hand->getGuiInterface()->logPlayerSitsOut(player->getMyName());
    // This pause is half of the usual one, so the timer is started directly with a computed time
    // instead of through startPacing.
    postRiverRunAnimation4Timer->start(intervals[postRiverRunInterval] / 2);
}

// The counter must be back at 0 before the blink timer runs, or the blinking of this hand would be
// cut short by the last one.
void gameTableImpl::postRiverRunAnimation4()
{
    winnerBlinkCount = 0;
    startPacing(postRiverRunAnimation5Timer, postRiverRunBlinkInterval);
}

// One frame of the blinking. Counts 0 to 9 give ten frames, hidden on even and visible on odd
// counts, so the last frame leaves names and pot label visible. The call after that stops the
// timer and moves on.
void gameTableImpl::postRiverRunAnimation5()
{
    std::shared_ptr<HandInterface> hand = currentHand();
    if (!hand || winnerBlinkCount > 9) {
        postRiverRunAnimation5Timer->stop();
        startPacing(postRiverRunAnimation6Timer, postRiverRunAnimation6Interval);
        return;
    }
    const std::list<unsigned> winners = hand->getBoard()->getWinners();
    const bool hidden = winnerBlinkCount % 2 == 0;
    // The label's text is emptied rather than the label hidden, so the widget keeps its place.
    ui->label_Pot->setText(hidden ? QString() : pokerWords[wordPot]);
    for (const std::shared_ptr<PlayerInterface> &player : *hand->getActivePlayerList()) {
        const bool winner = player->getLastMoneyWon() > 0
                            && std::find(winners.begin(), winners.end(), player->getMyUniqueID()) != winners.end();
        if (winner && player->getMyAction() != playerActionFold)
            seatNameLabels[player->getMyID()]->setVisible(!hidden);
    }
    ++winnerBlinkCount;
}

// Decides what follows a finished hand: nothing more here for a network client, the end of the
// game when only one player has cash, or a new hand after a pause.
void gameTableImpl::postRiverRunAnimation6()
{
    std::shared_ptr<Game> game = currentGame();
    std::shared_ptr<HandInterface> hand = currentHand();
    if (!game || !hand)
        return;
    refreshCash();
    refreshPot();
    std::shared_ptr<Session> session = getSession();
    if (session->isNetworkClientRunning())
        return;
    // Holds the last player found with cash, so it names the winner of the game only when the
    // count ends at exactly 1.
    std::shared_ptr<PlayerInterface> lastWithCash;
    int withCash = 0;
    for (const std::shared_ptr<PlayerInterface> &player : *hand->getActivePlayerList())
        if (player->getMyCash() > 0) {
            ++withCash;
            lastWithCash = player;
        }
    if (withCash == 1) {
        if (hand->getGuiInterface())
            hand->getGuiInterface()->logPlayerWinGame(lastWithCash->getMyName(), game->getMyGameID());
        if (session->getGameType() == Session::GAME_TYPE_LOCAL) {
            // Tells breakButtonClicked that the next "Start" must open the new-game dialog, not
            // deal another hand. No timer is started on this path, so the table waits for the
            // player.
            gameFinished = true;
            offerStartButton();
        }
        return;
    }
    startPacing(potDistributeTimer, startNewHandInterval);
}

// Turns the break button into a blinking "Start". The minimum width is measured from the
// translated word plus 10 pixels, so it fits in any language.
void gameTableImpl::offerStartButton()
{
    ui->pushButton_break->setEnabled(true);
    ui->pushButton_break->setMinimumSize(QFontMetrics(font()).horizontalAdvance(tr("Start")) + 10, 20);
    ui->pushButton_break->setText(tr("Start"));
    blinkingStartButtonAnimationTimer->start(500);
}

void gameTableImpl::startNewHand()
{
    std::shared_ptr<Session> session = getSession();
    // A pause was asked for during the hand. In a local game the request is used up here, so that
    // the click on "Start", which calls this method again, gets past this test and deals.
    if (pauseAfterHandRequested) {
        if (session && session->getGameType() == Session::GAME_TYPE_LOCAL) {
            offerStartButton();
            pauseAfterHandRequested = false;
        }
        return;
    }
    if (std::shared_ptr<Game> game = currentGame()) {
        game->initHand();
        game->startHand();
    }
}

// Brings the table back to a neutral state between hands. The timers go first, so that no pending
// showdown step can draw onto the cleaned table.
void gameTableImpl::nextRoundCleanGui()
{
    for (QTimer *timer : {postRiverAnimation1Timer, postRiverRunAnimation2Timer, postRiverRunAnimation3Timer,
                          postRiverRunAnimation4Timer, postRiverRunAnimation6Timer, potDistributeTimer,
                          postRiverRunAnimation5Timer})
        timer->stop();
    const QPixmap blank = loadPixmap(appDataDir + QStringLiteral("gfx/gui/misc/1px.png"));
    for (MyCardsPixmapLabel *label : boardCardLabels) {
        label->setPixmap(blank, false);
        label->setFadingOut(false);
        label->stopFlipCardsAnimation();
    }
    for (int i = 0; i < SeatCount; ++i) {
        seatTimeoutLabels[i]->stopTimeOutAnimation();
        for (MyCardsPixmapLabel *label : seatCardLabels[i]) {
            label->setFadingOut(false);
            label->stopFlipCardsAnimation();
        }
        // The blinking may have been stopped on a hidden frame, so every name is shown again and
        // the pot word is put back.
        seatNameLabels[i]->setVisible(true);
    }
    ui->label_Pot->setText(pokerWords[wordPot]);
    std::shared_ptr<PlayerInterface> own = ownSeat();
    if (own && own->getMyActiveStatus())
        disableMyButtons();
    ui->textLabel_handLabel->setText(QString());
    refreshAll();
    // Allows the next hand to reveal hole cards again.
    holeCardsRevealed = false;

    std::shared_ptr<Session> session = getSession();
    const bool local = session && session->getGameType() == Session::GAME_TYPE_LOCAL;
    // With the button reading "Stop", breakButtonClicked turns a click into a pause request and
    // disables the button. Without the setting, the button is enabled and an earlier request is
    // dropped.
    if (local && myConfig->readConfigInt("PauseBetweenHands")) {
        ui->pushButton_break->click();
    } else {
        ui->pushButton_break->setEnabled(true);
        pauseAfterHandRequested = false;
    }
    if (local) {
        // The blink timer stops before the plain style is set, otherwise its next tick could
        // change the style again.
        blinkingStartButtonAnimationTimer->stop();
        myGameTableStyle->setBreakButtonStyle(ui->pushButton_break, 0);
        ui->pushButton_break->setMinimumSize(QFontMetrics(font()).horizontalAdvance(tr("Stop")) + 10, 20);
        ui->pushButton_break->setText(tr("Stop"));
    }

    mouseOverFlipCards(false);
    ui->horizontalSlider_bet->setEnabled(false);
    ui->spinBox_betValue->setEnabled(false);
    for (MyActionButton *button : {ui->pushButton_BetRaise, ui->pushButton_CallCheck, ui->pushButton_Fold, ui->pushButton_AllIn})
        button->setChecked(false);
    myButtonsCheckable(false);
    myButtonsCheckStateMemory = {};
    clearMyButtons();
    ui->pushButton_showMyCards->hide();
    ui->label_WinningCombination->setPixmap(QPixmap());
    ui->label_WinningCombination->clear();
    update();
}

// The button's text is its state: "Stop" asks for a pause after this hand, "Start" goes on,
// "Lobby" leaves the network game. The comparison uses tr(), so the words here must match those
// used where the text is set.
void gameTableImpl::breakButtonClicked()
{
    const QString text = ui->pushButton_break->text();
    if (text == tr("Stop")) {
        // Disabled so that the request is made once. offerStartButton or nextRoundCleanGui enables
        // it again.
        ui->pushButton_break->setDisabled(true);
        pauseAfterHandRequested = true;
    } else if (text == tr("Start")) {
        blinkingStartButtonAnimationTimer->stop();
        myGameTableStyle->setBreakButtonStyle(ui->pushButton_break, 0);
        ui->pushButton_break->setMinimumSize(QFontMetrics(font()).horizontalAdvance(tr("Stop")) + 10, 20);
        ui->pushButton_break->setText(tr("Stop"));
        if (gameFinished) {
            if (mySoundEvents)
                mySoundEvents->newGameStarts();
            gameFinished = false;
            // The new-game dialog belongs to the start window. When the user cancels it, the
            // finished game stays finished and "Start" offers the dialog again.
            std::shared_ptr<Session> session = getSession();
            // A changed counter is the sign that the dialog led to a new game. With 3 before and 3
            // after it was cancelled, with 4 after a game began. Without a session it also counts
            // as cancelled.
            const int gamesBefore = session ? session->getGameCounter() : 0;
            if (myStartWindow)
                myStartWindow->callNewGameDialog();
            if (!session || session->getGameCounter() == gamesBefore) {
                gameFinished = true;
                offerStartButton();
            }
        } else {
            // The game was only paused, so the same game continues with its next hand.
            startNewHand();
        }
    } else if (text == tr("Lobby")) {
        leaveCurrentNetworkGame();
    }
}

void gameTableImpl::blinkingStartButtonAnimationAction()
{
    // The button's style sheet serves as the memory of the blink phase: if it contains the normal
    // colour, style 1 is set, otherwise style 0. The text built here must match the sheet of style
    // 0 literally, or the button would stop alternating.
    const QString normalStart = QStringLiteral("QPushButton:enabled { background-color: #")
                                + myGameTableStyle->getBreakLobbyButtonBgColor();
    myGameTableStyle->setBreakButtonStyle(ui->pushButton_break,
                                          ui->pushButton_break->styleSheet().contains(normalStart) ? 1 : 0);
}

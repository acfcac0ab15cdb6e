/*
 * Offers the human player's fold, check/call, bet/raise and all-in choices and carries them out.
 * provideMyActions derives the four button labels from the betting state, and those labels then
 * serve as state themselves: the bet amount is parsed back from its button, and a button with an
 * empty label does nothing at the turn. A checkable button stores a pre-selection and a
 * non-checkable one acts at once, so meInAction first makes the buttons non-checkable, refreshes
 * the labels and then clicks the remembered choice. Slider, spin box and bet label follow each
 * other, with a one-shot flag stopping the echo. An action that goes through ends in myActionDone,
 * which sends it and clears the controls.
 */
#include "gui/qt/gametable/gametableimpl.h"

#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/configfile.h"
#include "engine/berointerface.h"
#include "engine/boardinterface.h"
#include "engine/handinterface.h"
#include "engine/playerinterface.h"
#include "gui/qt/shell/session.h"
#include "gui/qt/styles/gametablestylereader.h"

// ---------------------------------------------------------------------------------------
// The human's action controls.

namespace {

// The amount on an action button's text: every character that is not a decimal digit drops
// out (the word, "$", group separators), and the rest is read as one number. Digits of any
// script count by their value, so an amount written in the default locale's own digits
// reads back as written. No digits, or a number beyond an int, give 0.
int amountOnButtonText(const QString &buttonText)
{
    const QString text = buttonText.simplified();
    qint64 value = 0;
    bool any = false;
    for (const QChar c : text) {
        if (c.category() != QChar::Number_DecimalDigit)
            continue;
        any = true;
        value = value * 10 + c.digitValue();
        // Testing after each digit keeps value within an int before the next multiplication, so
        // the qint64 cannot overflow however long the text is.
        if (value > std::numeric_limits<int>::max())
            return 0;
    }
    return any ? static_cast<int>(value) : 0;
}

} // namespace

int gameTableImpl::getBetRaisePushButtonValue()
{
    return amountOnButtonText(ui->pushButton_BetRaise->text());
}

// Chips still to be added to match the highest set, capped at the cash. With highest 100 and own
// set 20, a cash of 200 gives 80, while a cash of 50 gives 50, which myCall turns into an all-in.
int gameTableImpl::getMyCallAmount()
{
    std::shared_ptr<HandInterface> hand = currentHand();
    std::shared_ptr<PlayerInterface> own = ownSeat();
    if (!hand || !own || !hand->getCurrentBeRo())
        return 0;
    const int highest = hand->getCurrentBeRo()->getHighestSet();
    if (own->getMyCash() + own->getMySet() > highest)
        return highest - own->getMySet();
    return own->getMyCash();
}

// Keeps the amount already on the bet button as long as it reaches the minimum, so a refresh of
// the labels does not lose the player's choice. With highest 40, own set 10 and minimum raise 20
// the minimum is 50; an empty label reads as 0 and so gives 50, or the whole cash if that is less.
// The result counts chips to add, not the total set.
int gameTableImpl::getMyBetAmount()
{
    std::shared_ptr<HandInterface> hand = currentHand();
    std::shared_ptr<PlayerInterface> own = ownSeat();
    if (!hand || !own || !hand->getCurrentBeRo())
        return 0;
    std::shared_ptr<BeRoInterface> beRo = hand->getCurrentBeRo();
    const int value = getBetRaisePushButtonValue();
    const int minimum = beRo->getHighestSet() - own->getMySet() + beRo->getMinimumRaise();
    if (value < minimum)
        return std::min(own->getMyCash(), minimum);
    return value;
}

// The word must stay first and on a line of its own: other methods recognise the action by the
// start of the label, and spinBoxBetValueChanged replaces just what follows the line break.
QString gameTableImpl::amountText(int word, int amount) const
{
    return pokerWords[word] + QStringLiteral("\n") + moneyText(amount);
}

void gameTableImpl::provideMyActions(int mode)
{
    // No mode has a meaning of its own: the start of a betting round offers what any other
    // moment of the round offers.
    Q_UNUSED(mode);
    std::shared_ptr<Session> session = getSession();
    std::shared_ptr<HandInterface> hand = currentHand();
    std::shared_ptr<PlayerInterface> own = ownSeat();
    if (!session || !hand || !own || !hand->getCurrentBeRo())
        return;
    std::shared_ptr<BeRoInterface> beRo = hand->getCurrentBeRo();

    // Read before the labels are rewritten, because the comparisons further down decide from them
    // whether a pre-selection still holds.
    const QString oldBetRaise = ui->pushButton_BetRaise->text();
    const QString oldCallCheck = ui->pushButton_CallCheck->text();

    const int highest = beRo->getHighestSet();
    const int set = own->getMySet();
    const int cash = own->getMyCash();
    const int action = own->getMyAction();
    const bool fullBetRule = beRo->getFullBetRule();

    // Nothing is left to decide for a seat that is all in, folded, without cash, inactive, or
    // level with the highest set after having acted. The test for playerActionNone keeps the
    // choices open for a seat that is level but has not acted yet, such as the big blind before
    // the flop.
    if (action == playerActionAllIn || action == playerActionFold || cash == 0
        || (set == highest && action != playerActionNone) || !own->isSessionActive()) {
        for (MyActionButton *button : ownActionButtons())
            button->setText(QString());
        ui->horizontalSlider_bet->setEnabled(false);
        ui->spinBox_betValue->setEnabled(false);
        for (QPushButton *button : {ui->pushButton_Pot33, ui->pushButton_Pot50, ui->pushButton_Pot100})
            button->setEnabled(false);
        // Comes after the labels are emptied, since myButtonsCheckable picks the button style by
        // looking at the all-in label.
        myButtonsCheckable(false);
        refreshActionButtonFKeyIndicator(true);
        return;
    }

    ui->horizontalSlider_bet->setEnabled(true);
    ui->spinBox_betValue->setEnabled(true);
    QString betRaise, callCheck, fold, allIn;
    // Matching the highest set must leave chips over. With highest 100, own set 20 and cash 80 the
    // sum is exactly 100, so only a call remains.
    const bool raisePossible = cash + set > highest && !fullBetRule;

    if (hand->getCurrentRound() == gameStatePreflop) {
        // getMyBetAmount reads the button's present text, which is still the old label here; the
        // new texts are set only once all of them are worked out.
        if (raisePossible)
            betRaise = amountText(wordRaise, getMyBetAmount());
        const int callAmount = getMyCallAmount();
        if ((set == highest && own->getMyButton() == buttonBigBlind) || callAmount == 0)
            callCheck = pokerWords[wordCheck];
        else
            callCheck = amountText(wordCall, callAmount);
        fold = pokerWords[wordFold];
    } else {
        // Before the turn the fold button is checkable and doubles as "check if free, else fold".
        // At the turn it is not checkable and gets the plain word, the only label myFold accepts.
        if (highest == 0 && ui->pushButton_Fold->isCheckable())
            fold = pokerWords[wordCheck] + QStringLiteral(" /\n") + pokerWords[wordFold];
        else
            fold = pokerWords[wordFold];
        if (highest == 0) {
            callCheck = pokerWords[wordCheck];
            betRaise = amountText(wordBet, getMyBetAmount());
        } else if (highest > set) {
            const int callAmount = getMyCallAmount();
            callCheck = callAmount == 0 ? pokerWords[wordCheck] : amountText(wordCall, callAmount);
            if (raisePossible)
                betRaise = amountText(wordRaise, getMyBetAmount());
        }
    }
    // While the rule holds, a stack too short to call can still go in through the call button,
    // because myCall makes an all-in of it.
    if (!fullBetRule)
        allIn = pokerWords[wordAllIn];

    // A call pre-selected at 20 must not turn into a call of 60 when someone raises in between.
    if (callCheck != oldCallCheck) {
        if (ui->pushButton_CallCheck->isChecked()) {
            // Both steps are needed: the first changes what the buttons show, the second what
            // meInAction will carry out. Unchecking from code does not emit clicked(), so the
            // memory would otherwise survive.
            uncheckMyButtons();
            resetMyButtonsCheckStateMemory();
        }
        // A changed amount must not be taken by a click meant for the old one.
        if (myConfig->readConfigInt("AccidentallyCallBlocker")) {
            ui->pushButton_CallCheck->setInputBlocked(true);
            // Starting a running timer restarts it, so another change within the second blocks the
            // button for a full second again.
            enableCallCheckPushButtonTimer->start(1000);
        }
    }
    // With no bet or raise on offer there is no amount to enter. The pot buttons follow at the
    // end, from the slider's enabled state.
    if (betRaise.isEmpty()) {
        ui->horizontalSlider_bet->setEnabled(false);
        ui->spinBox_betValue->setEnabled(false);
    }

    // The labels go on before the input is prepared: a changed spin box value rewrites the amount
    // on the bet button and needs the right word to be there already.
    ui->pushButton_Fold->setText(fold);
    ui->pushButton_BetRaise->setText(betRaise);
    ui->pushButton_CallCheck->setText(callCheck);
    ui->pushButton_AllIn->setText(allIn);
    refreshActionButtonFKeyIndicator(false);

    auto prepareBetInput = [this, cash](int minimum) {
        // A stack below the smallest full bet or raise can only go all in: the input then
        // offers the whole cash rather than an amount the seat does not have.
        minimum = std::min(minimum, cash);
        ui->horizontalSlider_bet->setMinimum(minimum);
        ui->horizontalSlider_bet->setMaximum(cash);
        ui->horizontalSlider_bet->setSingleStep(10);
        ui->spinBox_betValue->setMinimum(minimum);
        ui->spinBox_betValue->setMaximum(cash);
        changeSpinBoxBetValue(ui->horizontalSlider_bet->value());
    };
    if (betRaise.startsWith(pokerWords[wordRaise])) {
        // The smallest raise in chips to add: with highest 100, own set 20 and minimum raise 50 it
        // is 130, which brings the set to 150.
        prepareBetInput(highest - set + beRo->getMinimumRaise());
        // Tells mySet later whether the amount is to be announced as a raise or as a bet.
        betInputPreparedForRaise = true;
    } else if (betRaise.startsWith(pokerWords[wordBet])) {
        prepareBetInput(2 * hand->getSmallBlind());
        betInputPreparedForBet = true;
    }

    // A pre-selected raise that no longer reaches the new minimum is dropped instead of being
    // silently increased. If the old label said 40 and the minimum is now 130, the button is
    // unchecked.
    if (amountOnButtonText(oldBetRaise) < ui->horizontalSlider_bet->minimum() && ui->pushButton_BetRaise->isChecked()) {
        uncheckMyButtons();
        resetMyButtonsCheckStateMemory();
    }

    const int gameType = session->getGameType();
    const bool network = gameType == Session::GAME_TYPE_NETWORK || gameType == Session::GAME_TYPE_INTERNET;
    // In a network game the bet input must not take the focus from a player who is writing in the
    // chat, and the setting must allow it. A local game always moves the focus.
    const bool focusBetInput = network ? (!ui->lineEdit_ChatInput->hasFocus()
                                          && myConfig->readConfigInt("EnableBetInputFocusSwitch") != 0)
                                       : gameType == Session::GAME_TYPE_LOCAL;
    if (focusBetInput) {
        ui->spinBox_betValue->setFocus(Qt::OtherFocusReason);
        ui->spinBox_betValue->selectAll();
    }

    const bool potButtons = ui->horizontalSlider_bet->isEnabled();
    for (QPushButton *button : {ui->pushButton_Pot33, ui->pushButton_Pot50, ui->pushButton_Pot100})
        button->setEnabled(potButtons);
}

// The order is a contract: the position here is the index used by actionButtonClicked and by
// myButtonsCheckStateMemory. Reordering the buttons would make clicks run the wrong action.
std::array<MyActionButton *, 4> gameTableImpl::ownActionButtons() const
{
    return {ui->pushButton_BetRaise, ui->pushButton_CallCheck, ui->pushButton_Fold, ui->pushButton_AllIn};
}

void gameTableImpl::refreshActionButtonFKeyIndicator(bool clear)
{
    // This order is that of the function keys and differs from ownActionButtons, so an index from
    // one must not be used with the other.
    MyActionButton *buttons[4] = {ui->pushButton_Fold, ui->pushButton_CallCheck, ui->pushButton_BetRaise, ui->pushButton_AllIn};
    static const char *const keys[4] = {"F1", "F2", "F3", "F4"};
    static const char *const alternateKeys[4] = {"F4", "F3", "F2", "F1"};
    const bool alternate = myConfig->readConfigInt("AlternateFKeysUserActionMode") != 0;
    for (int i = 0; i < 4; ++i) {
        if (clear)
            buttons[i]->setFKeyText(QString());
        else if (!buttons[i]->text().isEmpty())
            buttons[i]->setFKeyText(QString::fromLatin1(alternate ? alternateKeys[i] : keys[i]));
        buttons[i]->update();
    }
}

void gameTableImpl::meInAction()
{
    // Has to come first: a click on a checkable button would merely toggle a pre-selection, and
    // provideMyActions would offer the combined check/fold label. The choice made earlier is still
    // held in myButtonsCheckStateMemory.
    myButtonsCheckable(false);
    ui->horizontalSlider_bet->setEnabled(true);
    ui->spinBox_betValue->setEnabled(true);

    std::shared_ptr<Session> session = getSession();
    if (!session)
        return;
    const int gameType = session->getGameType();
    if ((gameType == Session::GAME_TYPE_NETWORK || gameType == Session::GAME_TYPE_INTERNET)
        && ui->lineEdit_ChatInput->text().isEmpty() && myConfig->readConfigInt("EnableBetInputFocusSwitch")) {
        ui->spinBox_betValue->setFocus(Qt::OtherFocusReason);
        ui->spinBox_betValue->selectAll();
    }

    // Reset before provideMyActions sets the one that applies. If one were left over from before,
    // mySet would announce the action twice.
    betInputPreparedForBet = false;
    betInputPreparedForRaise = false;
    // Saved now because provideMyActions replaces the combined label with the plain fold word, and
    // the text is what shows which of the two was pre-selected.
    const QString preselectedOnFold = ui->pushButton_Fold->text();
    provideMyActions(-1);

    // The pre-selection acts through the buttons, so a blocked call/check button drops it.
    // Once an action has run the buttons are empty and the later steps find nothing to do.
    if (myButtonsCheckStateMemory[0]) {
        // Cleared before the click, so the choice is spent even if the click has no effect.
        myButtonsCheckStateMemory[0] = false;
        ui->pushButton_BetRaise->click();
    }
    if (myButtonsCheckStateMemory[1]) {
        myButtonsCheckStateMemory[1] = false;
        ui->pushButton_CallCheck->click();
    }
    if (myButtonsCheckStateMemory[2]) {
        myButtonsCheckStateMemory[2] = false;
        // The combined choice is settled here: it checks if checking is still free and folds if
        // someone has bet since.
        if (preselectedOnFold == pokerWords[wordCheck] + QStringLiteral(" /\n") + pokerWords[wordFold]) {
            if (ui->pushButton_CallCheck->text() == pokerWords[wordCheck])
                ui->pushButton_CallCheck->click();
            else
                ui->pushButton_Fold->click();
        } else {
            ui->pushButton_Fold->click();
        }
    }
    if (myButtonsCheckStateMemory[3]) {
        myButtonsCheckStateMemory[3] = false;
        ui->pushButton_AllIn->click();
    }

    // The away modes call the actions directly instead of clicking, so a block on the call/check
    // button does not hold them up. If a pre-selection has already acted, the labels are empty and
    // both branches do nothing.
    if (playingMode == 2) {
        if (ui->pushButton_CallCheck->text() == pokerWords[wordCheck])
            myCheck();
        else
            myFold();
    } else if (playingMode == 1) {
        myCallCheck();
    }
}

void gameTableImpl::updateMyButtonsState(int mode)
{
    std::shared_ptr<HandInterface> hand = currentHand();
    std::shared_ptr<PlayerInterface> own = ownSeat();
    if (!hand || !own)
        return;
    // 0 is the own seat, entered by the action methods below when the human has acted. Until
    // someone else acts after that, there is nothing to pre-select.
    if (hand->getPreviousPlayerID() != 0) {
        if (own->getMyAction() != playerActionAllIn) {
            // Must precede provideMyActions, which chooses the fold label by whether the button is
            // checkable.
            myButtonsCheckable(true);
            provideMyActions(mode);
        }
    } else {
        myButtonsCheckable(false);
        clearMyButtons();
    }
}

void gameTableImpl::disableMyButtons()
{
    clearMyButtons();
    // The slider is disabled before the ranges change, because spinBoxBetValueChanged ignores
    // changes while it is disabled. Otherwise the reset to 0 would write an amount onto the
    // emptied bet button.
    ui->horizontalSlider_bet->setEnabled(false);
    ui->spinBox_betValue->setEnabled(false);
    ui->pushButton_Pot33->setEnabled(false);
    ui->pushButton_Pot50->setEnabled(false);
    ui->pushButton_Pot100->setEnabled(false);
    std::shared_ptr<PlayerInterface> own = ownSeat();
    const int cash = own ? own->getMyCash() : 0;
    ui->horizontalSlider_bet->setMinimum(0);
    ui->horizontalSlider_bet->setMaximum(cash);
    ui->spinBox_betValue->setMinimum(0);
    ui->spinBox_betValue->setMaximum(cash);
    ui->spinBox_betValue->clear();
    ui->horizontalSlider_bet->setValue(0);
}

// Emptying the labels also switches the actions off, since myFold, myCallCheck, mySet and myAllIn
// test the text before they act.
void gameTableImpl::clearMyButtons()
{
    refreshActionButtonFKeyIndicator(true);
    for (MyActionButton *button : ownActionButtons())
        button->setText(QString());
}

void gameTableImpl::uncheckMyButtons()
{
    for (MyActionButton *button : ownActionButtons())
        button->setChecked(false);
}

void gameTableImpl::resetMyButtonsCheckStateMemory()
{
    myButtonsCheckStateMemory = {};
}

void gameTableImpl::myButtonsCheckable(bool state)
{
    std::shared_ptr<HandInterface> hand = currentHand();
    if (state) {
        // A raise cannot be pre-selected while an incomplete all-in keeps the betting closed.
        const bool fullBetRule = hand && hand->getCurrentBeRo() && hand->getCurrentBeRo()->getFullBetRule();
        ui->pushButton_BetRaise->setCheckable(!fullBetRule);
        ui->pushButton_CallCheck->setCheckable(true);
        ui->pushButton_Fold->setCheckable(true);
        ui->pushButton_AllIn->setCheckable(true);
    } else {
        for (MyActionButton *button : ownActionButtons())
            button->setCheckable(false);
    }
    // Style mode 2 stands for pre-selection, 0 for the own turn with an all-in on offer, and 1 for
    // no all-in label.
    const int mode = state ? 2 : (ui->pushButton_AllIn->text() == pokerWords[wordAllIn] ? 0 : 1);
    myGameTableStyle->setButtonsStyle(ui->pushButton_BetRaise, ui->pushButton_CallCheck, ui->pushButton_Fold, ui->pushButton_AllIn,
                                      mode);
}

// One entry point for two meanings: a non-checkable button plays its action now, a checkable one
// records or withdraws a pre-selection for meInAction.
void gameTableImpl::actionButtonClicked(int index, bool checked)
{
    MyActionButton *button = ownActionButtons()[index];
    if (!button->isCheckable()) {
        switch (index) {
        case 0:
            mySet();
            break;
        case 1:
            myCallCheck();
            break;
        case 2:
            myFold();
            break;
        default:
            myAllIn();
            break;
        }
        return;
    }
    if (checked) {
        // Keeps at most one button checked. Since setChecked does not emit clicked(), this does
        // not lead back into this method for the other buttons.
        for (MyActionButton *other : ownActionButtons())
            if (other != button)
                other->setChecked(false);
        myButtonsCheckStateMemory = {};
        myButtonsCheckStateMemory[index] = true;
        // Choosing a pre-action ends an away mode: only the chosen action acts at the turn.
        if (!ui->radioButton_manualAction->isChecked())
            ui->radioButton_manualAction->click();
    } else {
        myButtonsCheckStateMemory[index] = false;
    }
}

void gameTableImpl::pushButtonBetRaiseClicked(bool checked)
{
    actionButtonClicked(0, checked);
}

void gameTableImpl::pushButtonCallCheckClicked(bool checked)
{
    actionButtonClicked(1, checked);
}

void gameTableImpl::pushButtonFoldClicked(bool checked)
{
    actionButtonClicked(2, checked);
}

void gameTableImpl::pushButtonAllInClicked(bool checked)
{
    actionButtonClicked(3, checked);
}

void gameTableImpl::myFold()
{
    std::shared_ptr<HandInterface> hand = currentHand();
    std::shared_ptr<PlayerInterface> own = ownSeat();
    if (!hand || !own || ui->pushButton_Fold->text() != pokerWords[wordFold])
        return;
    own->setMyAction(playerActionFold, true);
    own->setMyTurn(false);
    hand->setPreviousPlayerID(0);
    myActionDone();
}

// Does not look at the label itself; its callers in this class make sure first that the button
// says check.
void gameTableImpl::myCheck()
{
    std::shared_ptr<HandInterface> hand = currentHand();
    std::shared_ptr<PlayerInterface> own = ownSeat();
    if (!hand || !own)
        return;
    own->setMyTurn(false);
    own->setMyAction(playerActionCheck, true);
    hand->setPreviousPlayerID(0);
    myActionDone();
}

void gameTableImpl::myCallCheck()
{
    if (ui->pushButton_CallCheck->text().startsWith(pokerWords[wordCall]))
        myCall();
    // Reads the label afresh: a completed myCall has emptied it through myActionDone, so the same
    // click cannot also check.
    if (ui->pushButton_CallCheck->text() == pokerWords[wordCheck])
        myCheck();
}

void gameTableImpl::myCall()
{
    std::shared_ptr<HandInterface> hand = currentHand();
    std::shared_ptr<PlayerInterface> own = ownSeat();
    if (!hand || !own || !hand->getCurrentBeRo())
        return;
    const int highest = hand->getCurrentBeRo()->getHighestSet();
    const int cash = own->getMyCash();
    const int set = own->getMySet();
    // setMySet takes the chips to add, not the new total. With highest 100 and own set 20, a cash
    // of 200 puts in 80 as a call, while a cash of 50 puts in all 50 as an all-in. The highest set
    // stays as it is, because a call cannot exceed it.
    if (cash + set > highest) {
        own->setMySet(highest - set);
        own->setMyAction(playerActionCall, true);
    } else {
        own->setMySet(cash); // the cash: see myAllIn
        own->setMyAction(playerActionAllIn, true);
    }
    own->setMyTurn(false);
    hand->getBoard()->collectSets();
    refreshPot();
    hand->setPreviousPlayerID(0);
    myActionDone();
}

void gameTableImpl::mySet()
{
    std::shared_ptr<HandInterface> hand = currentHand();
    std::shared_ptr<PlayerInterface> own = ownSeat();
    if (!hand || !own || !hand->getCurrentBeRo() || ui->pushButton_BetRaise->text().isEmpty())
        return;
    std::shared_ptr<BeRoInterface> beRo = hand->getCurrentBeRo();
    const int highest = beRo->getHighestSet();
    // The amount comes from the button's text, so what the player saw is what gets played. It may
    // equal or exceed the cash, and then counts as an all-in.
    const int value = getBetRaisePushButtonValue();
    const int cash = own->getMyCash();
    if (value >= cash) {
        own->setMySet(cash); // the cash: see myAllIn
        own->setMyAction(playerActionAllIn, true);
        // getMySet is read after setMySet and so gives the new total. With highest 100 and minimum
        // raise 50, an all-in reaching 130 stays below 150 and closes the betting to further
        // raises. This has to be tested before the minimum raise is changed below.
        if (own->getMySet() < highest + beRo->getMinimumRaise())
            beRo->setFullBetRule(true);
    } else {
        own->setMySet(value);
    }
    if (betInputPreparedForRaise) {
        if (own->getMyAction() != playerActionAllIn)
            own->setMyAction(playerActionRaise, true);
        betInputPreparedForRaise = false;
        // The size of this raise becomes the next minimum: going from 100 to 180 sets it to 80.
        // The local highest still holds the value from before the raise.
        beRo->setMinimumRaise(own->getMySet() - highest);
    }
    if (betInputPreparedForBet) {
        if (own->getMyAction() != playerActionAllIn)
            own->setMyAction(playerActionBet, true);
        betInputPreparedForBet = false;
        beRo->setMinimumRaise(own->getMySet());
    }
    beRo->setHighestSet(own->getMySet());
    own->setMyTurn(false);
    hand->getBoard()->collectSets();
    refreshPot();
    hand->setPreviousPlayerID(0);
    hand->setLastActionPlayerID(own->getMyUniqueID());
    myActionDone();
}

void gameTableImpl::myAllIn()
{
    std::shared_ptr<HandInterface> hand = currentHand();
    std::shared_ptr<PlayerInterface> own = ownSeat();
    if (!hand || !own || !hand->getCurrentBeRo() || ui->pushButton_AllIn->text() != pokerWords[wordAllIn])
        return;
    std::shared_ptr<BeRoInterface> beRo = hand->getCurrentBeRo();
    const int highest = beRo->getHighestSet();
    // Setting takes the chips from the cash at a local table; at a network table the cash
    // changes only when the server confirms the action (zeroing it here would leave the
    // seat's chips short of the server's, and its confirmation would look false).
    own->setMySet(own->getMyCash());
    own->setMyAction(playerActionAllIn, true);
    if (own->getMySet() < highest + beRo->getMinimumRaise())
        beRo->setFullBetRule(true);
    // An all-in that does not exceed the highest set is in effect a call, so the highest set, the
    // minimum raise and the last aggressor's entry stay untouched.
    if (own->getMySet() > highest) {
        beRo->setMinimumRaise(own->getMySet() - highest);
        beRo->setHighestSet(own->getMySet());
        hand->setLastActionPlayerID(own->getMyUniqueID());
    }
    own->setMyTurn(false);
    hand->getBoard()->collectSets();
    refreshPot();
    hand->setPreviousPlayerID(0);
    myActionDone();
}

// Common end of the own actions. The action is sent first, then the controls are cleared so that a
// second click finds empty labels. The game is moved on from here only if no network client is
// running.
void gameTableImpl::myActionDone()
{
    std::shared_ptr<Session> session = getSession();
    if (session)
        session->sendClientPlayerAction();
    disableMyButtons();
    if (!session || !session->isNetworkClientRunning())
        nextPlayerAnimation();
    betInputPreparedForBet = false;
    betInputPreparedForRaise = false;
}

// Carries a slider position to the spin box, rounded down to a step that grows with the maximum.
// With a maximum of 3000 the step is 50, so 1234 becomes 1200, but never less than the slider's
// minimum.
void gameTableImpl::changeSpinBoxBetValue(int value)
{
    // The slider was moved by spinBoxBetValueChanged, whose exact value must stay; the flag is
    // used up by this one report.
    if (betValueFromSpinBox) {
        betValueFromSpinBox = false;
        return;
    }
    const int maximum = ui->horizontalSlider_bet->maximum();
    // The maximum is passed on unrounded, or an all-in with an uneven stack such as 1234 could not
    // be reached with the slider.
    if (value == maximum) {
        ui->spinBox_betValue->setValue(value);
        return;
    }
    const int step = maximum <= 1000 ? 10 : maximum <= 10000 ? 50 : maximum <= 100000 ? 500 : 5000;
    ui->spinBox_betValue->setValue(std::max(value - value % step, ui->horizontalSlider_bet->minimum()));
}

// The opposite direction: a typed amount goes to the button's label and to the slider, limited to
// the slider's range but not rounded. Typing 1234 therefore keeps 1234, where the slider's own
// report would turn it into 1200.
void gameTableImpl::spinBoxBetValueChanged(int value)
{
    if (!ui->horizontalSlider_bet->isEnabled())
        return;
    const int v = std::clamp(value, ui->horizontalSlider_bet->minimum(), ui->horizontalSlider_bet->maximum());
    const QString text = ui->pushButton_BetRaise->text();
    ui->pushButton_BetRaise->setText(text.section(QLatin1Char('\n'), 0, 0) + QStringLiteral("\n") + moneyText(v));
    // Only a real move of the slider reports back; a slider that already holds the value
    // must not leave the one-shot flag set and swallow the user's next move.
    if (ui->horizontalSlider_bet->value() != v) {
        betValueFromSpinBox = true;
        ui->horizontalSlider_bet->setValue(v);
    }
}

void gameTableImpl::pushButtonPot33Clicked()
{
    applyPotFraction(0.3333333333333333);
}

void gameTableImpl::pushButtonPot50Clicked()
{
    applyPotFraction(0.5);
}

void gameTableImpl::pushButtonPot100Clicked()
{
    applyPotFraction(1.0);
}

// Bets a share of the pot including the sets of the current round: a pot of 300 with sets of 150
// makes one third 150. The amount goes to the spin box rather than the slider, which avoids the
// rounding to steps.
void gameTableImpl::applyPotFraction(double fraction)
{
    std::shared_ptr<HandInterface> hand = currentHand();
    if (!hand || !ui->horizontalSlider_bet->isEnabled() || ui->pushButton_BetRaise->text().isEmpty())
        return;
    std::shared_ptr<BoardInterface> board = hand->getBoard();
    const double pot = static_cast<double>(board->getPot()) + board->getSets();
    long amount = std::lround(pot * fraction);
    // Raised to the minimum first and limited to the maximum last, so the upper limit has the
    // final say.
    amount = std::max<long>(amount, ui->horizontalSlider_bet->minimum());
    amount = std::min<long>(amount, ui->horizontalSlider_bet->maximum());
    ui->spinBox_betValue->setValue(static_cast<int>(amount));
}

// 2 checks or folds, 1 checks or calls any amount, and 0 leaves the decision to the player;
// meInAction acts on the value at the next turn.
void gameTableImpl::changePlayingMode()
{
    playingMode = ui->radioButton_autoCheckFold->isChecked() ? 2 : (ui->radioButton_autoCheckCallAny->isChecked() ? 1 : 0);
}

// Lifts the block that provideMyActions puts on the button after its label has changed.
void gameTableImpl::enableCallCheckPushButton()
{
    ui->pushButton_CallCheck->setInputBlocked(false);
}

void gameTableImpl::startTimeoutAnimation(int playerId, int timeoutSec)
{
    // Ids outside the table's seats are ignored, as they would index past the labels. Seat 0, the
    // human's own, is marked by the second argument.
    if (playerId >= 0 && playerId < SeatCount)
        seatTimeoutLabels[playerId]->startTimeOutAnimation(timeoutSec, playerId == 0);
}

void gameTableImpl::stopTimeoutAnimation(int playerId)
{
    if (playerId >= 0 && playerId < SeatCount)
        seatTimeoutLabels[playerId]->stopTimeOutAnimation();
}

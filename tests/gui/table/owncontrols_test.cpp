/*
 * Drives the table's own action controls against hand-written engine numbers and compares what
 * they offer and do. A test normally begins with setSituation, which overwrites the seat and
 * betting round and empties the controls. Then provideMyActions fills the buttons for an own turn,
 * offerPreselection fills them while another player is acting, and meInAction delivers the turn
 * itself, replaying a checked button or an away mode. Results are read back from the button texts,
 * the four-flag check memory and the engine objects own, hand and beRo. A pre-selection has to be
 * clicked after the offer and before meInAction, because the offer decides what the click means.
 */
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "owncontrolsfixture.h"

namespace {

using OwnControlsTest = OwnControlsFixture;

// What the four buttons offer and where the bet input starts, by round and stack.
TEST_F(OwnControlsTest, ButtonsOfferTheLegalActionsWithTheirAmounts)
{
    // One row is a betting state plus the texts and input range it must lead to. An empty text
    // means that the button offers nothing in that state.
    struct Case
    {
        const char *name;
        Situation situation;
        // True fills the buttons as for a player waiting for others, which turns a free "Fold"
        // into "Check /\nFold"; false fills them as for the player's own turn.
        bool preselecting;
        const char *betRaise;
        const char *callCheck;
        const char *fold;
        const char *allIn;
        int sliderMinimum; // -1: the bet input stays disabled
        // Compared only when sliderMinimum is not -1, so the 0 in rows with a disabled input is
        // never checked.
        int sliderMaximum;
    };
    // Amounts count from the chips already set. The small blind row has 10 of 20 in, so a call
    // costs 10 and the smallest raise 20 - 10 + 20 = 30. On the river, 100 + 100 = 200 exceeds the
    // stack of 150, so the raise shrinks to 150 and the range becomes 150 to 150. An opening bet
    // is twice the small blind of 10 that setSituation writes, and it stays on offer under the
    // full-bet rule while nobody has bet.
    const Case cases[] = {
        {"small blind pre-flop", {gameStatePreflop, 20, 10, 990, 20, false, buttonSmallBlind}, false, "Raise\n$30", "Call\n$10",
         "Fold", "All-In", 30, 990},
        {"big blind after calls", {gameStatePreflop, 20, 20, 980, 20, false, buttonBigBlind}, false, "Raise\n$20", "Check",
         "Fold", "All-In", 20, 980},
        {"flop, nobody bet, own turn", {gameStateFlop, 0, 0, 1000, 20}, false, "Bet\n$20", "Check", "Fold", "All-In", 20, 1000},
        {"flop, nobody bet, pre-selecting", {gameStateFlop, 0, 0, 1000, 20}, true, "Bet\n$20", "Check", "Check /\nFold",
         "All-In", 20, 1000},
        {"turn, facing a bet", {gameStateTurn, 60, 0, 1000, 60}, false, "Raise\n$120", "Call\n$60", "Fold", "All-In", 120, 1000},
        {"bet above the stack", {gameStateFlop, 500, 0, 300, 500}, false, "", "Call\n$300", "Fold", "All-In", -1, 0},
        {"stack below a full raise", {gameStateRiver, 100, 0, 150, 100}, false, "Raise\n$150", "Call\n$100", "Fold",
         "All-In", 150, 150},
        {"full-bet rule", {gameStateFlop, 100, 0, 900, 100, true}, false, "", "Call\n$100", "Fold", "", -1, 0},
        {"full-bet rule, nobody bet", {gameStateTurn, 0, 0, 900, 20, true}, false, "Bet\n$20", "Check", "Fold", "", 20, 900},
        {"folded", {gameStateFlop, 40, 0, 900, 40, false, buttonNone, playerActionFold}, true, "", "", "", "", -1, 0},
        {"all in", {gameStateFlop, 40, 40, 0, 40, false, buttonNone, playerActionAllIn}, false, "", "", "", "", -1, 0},
        {"acted and matched", {gameStateFlop, 40, 40, 900, 40, false, buttonNone, playerActionCall}, true, "", "", "", "", -1,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one table and one hand, so this reset is what keeps a row from seeing the
        // texts, ranges or check states of the row before it.
        setSituation(c.situation);
        if (c.preselecting)
            offerPreselection();
        else
            table->provideMyActions();
        EXPECT_EQ(text(table->ui->pushButton_BetRaise), QString::fromUtf8(c.betRaise));
        EXPECT_EQ(text(table->ui->pushButton_CallCheck), QString::fromUtf8(c.callCheck));
        EXPECT_EQ(text(table->ui->pushButton_Fold), QString::fromUtf8(c.fold));
        EXPECT_EQ(text(table->ui->pushButton_AllIn), QString::fromUtf8(c.allIn));
        // The slider, the spin box and the pot buttons are enabled or disabled together with the
        // bet/raise offer; Pot50 stands for its group here.
        const bool input = c.sliderMinimum >= 0;
        EXPECT_EQ(table->ui->horizontalSlider_bet->isEnabled(), input);
        EXPECT_EQ(table->ui->spinBox_betValue->isEnabled(), input);
        EXPECT_EQ(table->ui->pushButton_Pot50->isEnabled(), input);
        if (input) {
            EXPECT_EQ(table->ui->horizontalSlider_bet->minimum(), c.sliderMinimum);
            EXPECT_EQ(table->ui->horizontalSlider_bet->maximum(), c.sliderMaximum);
            EXPECT_EQ(table->ui->spinBox_betValue->minimum(), c.sliderMinimum);
            // The input starts at the smallest legal amount, which is also the amount written on
            // the bet/raise button.
            EXPECT_EQ(table->ui->spinBox_betValue->value(), c.sliderMinimum);
        }
        // Nothing to decide: no key hints either.
        const bool empty = QString::fromUtf8(c.fold).isEmpty();
        // The hint must vanish together with the text: a key hint on an idle button would promise
        // an action that is not on offer.
        EXPECT_EQ(table->ui->pushButton_Fold->getFKeyText().isEmpty(), empty);
    }
}

TEST_F(OwnControlsTest, FKeyHintsFollowTheAlternateLayoutAndStayOnEmptyButtons)
{
    // Under the full-bet rule a bet of 100 can only be called or folded to, which leaves bet/raise
    // and all-in without text and makes the two unhinted buttons testable.
    setSituation({gameStateFlop, 100, 0, 900, 100, true});
    table->provideMyActions();
    EXPECT_EQ(table->ui->pushButton_Fold->getFKeyText(), QStringLiteral("F1"));
    EXPECT_EQ(table->ui->pushButton_CallCheck->getFKeyText(), QStringLiteral("F2"));
    // The empty bet/raise and all-in buttons keep the hint they had: none after the clear.
    EXPECT_TRUE(table->ui->pushButton_BetRaise->getFKeyText().isEmpty());

    // The layout is read from the configuration when the actions are provided, so writing the
    // value and offering again is enough. The alternate layout reverses the order: fold moves from
    // F1 to F4 and call/check from F2 to F3.
    config->writeConfigInt("AlternateFKeysUserActionMode", 1);
    setSituation({gameStateFlop, 0, 0, 900, 20});
    table->provideMyActions();
    EXPECT_EQ(table->ui->pushButton_Fold->getFKeyText(), QStringLiteral("F4"));
    EXPECT_EQ(table->ui->pushButton_CallCheck->getFKeyText(), QStringLiteral("F3"));
    EXPECT_EQ(table->ui->pushButton_BetRaise->getFKeyText(), QStringLiteral("F2"));
    EXPECT_EQ(table->ui->pushButton_AllIn->getFKeyText(), QStringLiteral("F1"));
}

// With the blocker on, a call whose amount changed must be chosen afresh, and for a short time it
// cannot be chosen at all, so that a click already on its way does not accept the new amount.
TEST_F(OwnControlsTest, AChangedCallDropsACheckedCallAndBlocksTheButtonForASecond)
{
    // The fixture switches the blocker off in SetUp, so a test about it has to switch it on before
    // the first offer.
    config->writeConfigInt("AccidentallyCallBlocker", 1);
    setSituation({gameStateFlop, 0, 0, 900, 20});
    offerPreselection();
    table->enableCallCheckPushButton();
    QTest::mouseClick(table->ui->pushButton_CallCheck, Qt::LeftButton);
    ASSERT_TRUE(table->ui->pushButton_CallCheck->isChecked());
    // The flags stand in the order bet/raise, call/check, fold, all-in. They remember the choice
    // apart from the buttons, so both have to be checked.
    EXPECT_EQ(table->getMyButtonsCheckStateMemory(), (std::array<bool, 4>{false, true, false, false}));

    // Another player bets: the check the user chose is not a call of the new amount.
    beRo()->setHighestSet(40);
    // The engine's new number reaches the controls only through a fresh offer, which compares the
    // old call with the new one: a free check has become a call of 40.
    offerPreselection();
    EXPECT_EQ(text(table->ui->pushButton_CallCheck), QStringLiteral("Call\n$40"));
    EXPECT_FALSE(table->ui->pushButton_CallCheck->isChecked());
    EXPECT_EQ(table->getMyButtonsCheckStateMemory(), (std::array<bool, 4>{}));
    EXPECT_TRUE(table->ui->pushButton_CallCheck->isInputBlocked());
    // A click during the block must be swallowed without checking the button, not stored for
    // later.
    QTest::mouseClick(table->ui->pushButton_CallCheck, Qt::LeftButton);
    EXPECT_FALSE(table->ui->pushButton_CallCheck->isChecked());

    // The block ends by itself after one second.
    QTRY_VERIFY_WITH_TIMEOUT(!table->ui->pushButton_CallCheck->isInputBlocked(), 3000);
    QTest::mouseClick(table->ui->pushButton_CallCheck, Qt::LeftButton);
    EXPECT_TRUE(table->ui->pushButton_CallCheck->isChecked());
}

// A call chosen on one amount and carried out at the turn on another only with the blocker off.
TEST_F(OwnControlsTest, APreselectedCallWhoseAmountChangesAtTheTurnWaitsForThePlayerWithTheBlocker)
{
    // The blocker's pass comes first and ends with an unanswered turn; the second pass then starts
    // from a new situation on the same table.
    for (const int blocker : {1, 0}) {
        SCOPED_TRACE(blocker);
        config->writeConfigInt("AccidentallyCallBlocker", blocker);
        setSituation({gameStateFlop, 40, 0, 900, 40});
        offerPreselection();
        table->enableCallCheckPushButton();
        QTest::mouseClick(table->ui->pushButton_CallCheck, Qt::LeftButton);
        // The bet grows from 40 to 80 without a new offer in between, so the checked button still
        // refers to 40 when the turn arrives and meInAction has to notice the difference itself.
        beRo()->setHighestSet(80);
        table->meInAction();
        if (blocker) {
            EXPECT_EQ(own->getMyAction(), playerActionNone);
            EXPECT_EQ(text(table->ui->pushButton_CallCheck), QStringLiteral("Call\n$80"));
        } else {
            // Without the blocker the choice means "call" whatever the amount: the seat pays 80,
            // not the 40 shown when it was clicked, and the controls go idle.
            EXPECT_EQ(own->getMyAction(), playerActionCall);
            EXPECT_EQ(own->getMySet(), 80);
            EXPECT_TRUE(text(table->ui->pushButton_CallCheck).isEmpty());
        }
        // The memory is emptied in both cases, whether the call was carried out or held back.
        // Otherwise the same choice could be replayed at a later turn.
        EXPECT_EQ(table->getMyButtonsCheckStateMemory(), (std::array<bool, 4>{}));
        table->stopTimer();
        // Brings the call/check button back into use after the blocker's pass, so that the click
        // in the next pass is accepted.
        table->enableCallCheckPushButton();
    }
}

// One pre-selection has two outcomes, decided when the turn arrives: a check while it is free, a
// fold once somebody has bet.
TEST_F(OwnControlsTest, FoldChosenOnCheckOrFoldChecksWhenItCanAndFoldsToABet)
{
    for (const bool betCame : {false, true}) {
        SCOPED_TRACE(betCame);
        setSituation({gameStateTurn, 0, 0, 900, 20});
        offerPreselection();
        // The click below only means "check if possible" when the button carries this text, so the
        // test stops if the offer is a plain fold.
        ASSERT_EQ(text(table->ui->pushButton_Fold), QStringLiteral("Check /\nFold"));
        QTest::mouseClick(table->ui->pushButton_Fold, Qt::LeftButton);
        if (betCame)
            beRo()->setHighestSet(60);
        table->meInAction();
        EXPECT_EQ(own->getMyAction(), betCame ? playerActionFold : playerActionCheck);
        // Neither outcome costs chips, so the set stays 0 in both passes.
        EXPECT_EQ(own->getMySet(), 0);
        // Seat 0 is the human's; finding it here shows that the action was handed on to the hand,
        // not just written into the seat.
        EXPECT_EQ(hand->getPreviousPlayerID(), 0);
        table->stopTimer();
    }
}

// The numbers: a bet of 20 is chosen, then another player bets 50 with a minimum raise of 50. The
// smallest raise is now 50 - 0 + 50 = 100, so the choice of 20 has to be dropped and made again.
TEST_F(OwnControlsTest, PreselectedBetBecomesARaiseOfAtLeastTheNewMinimum)
{
    setSituation({gameStateFlop, 0, 0, 900, 20});
    offerPreselection();
    QTest::mouseClick(table->ui->pushButton_BetRaise, Qt::LeftButton);
    ASSERT_TRUE(table->getMyButtonsCheckStateMemory()[0]);
    // Somebody bets 50 before the turn: the bet the user chose (20) is now below the raise.
    beRo()->setHighestSet(50);
    beRo()->setMinimumRaise(50);
    offerPreselection();
    EXPECT_FALSE(table->getMyButtonsCheckStateMemory()[0]) << "a stale amount is dropped";

    // The second click takes the new amount, and since nothing changes after it, meInAction
    // carries it out instead of dropping it.
    QTest::mouseClick(table->ui->pushButton_BetRaise, Qt::LeftButton);
    table->meInAction();
    EXPECT_EQ(own->getMyAction(), playerActionRaise);
    EXPECT_EQ(own->getMySet(), 100);
    EXPECT_EQ(beRo()->getHighestSet(), 100);
    // The new minimum raise is the step above the old highest set, 100 - 50 = 50, not the whole
    // 100.
    EXPECT_EQ(beRo()->getMinimumRaise(), 50);
    EXPECT_EQ(hand->getLastActionPlayerID(), own->getMyUniqueID());
}

// A manual choice outranks an away mode: clicking a pre-action has to move the radio buttons back
// to manual, or the away mode would fold at the turn where the player chose all-in.
TEST_F(OwnControlsTest, ChoosingAPreActionEndsTheAwayMode)
{
    setSituation({gameStateFlop, 40, 0, 900, 40});
    table->ui->radioButton_autoCheckFold->click();
    // Mode 2 is check/fold and mode 0 is manual. This assertion makes sure the later 0 is a real
    // change.
    ASSERT_EQ(table->getPlayingMode(), 2);
    offerPreselection();
    QTest::mouseClick(table->ui->pushButton_AllIn, Qt::LeftButton);
    EXPECT_TRUE(table->ui->radioButton_manualAction->isChecked());
    EXPECT_EQ(table->getPlayingMode(), 0);
    table->meInAction();
    EXPECT_EQ(own->getMyAction(), playerActionAllIn);
    EXPECT_EQ(own->getMyCash(), 0);
}

// An away mode acts inside meInAction with no button pressed. "Call any" still cannot pay more
// than the stack, so a bet of 500 against 300 chips ends as an all-in with a set of 300.
TEST_F(OwnControlsTest, AwayModesCheckOrFoldAndCallAnyAmount)
{
    struct Case
    {
        // The radio button is both the input of the row and, through its object name, part of the
        // trace message.
        QRadioButton *radio;
        int highest;
        int cash;
        PlayerAction expected;
        int set;
    };
    const Case cases[] = {
        {table->ui->radioButton_autoCheckFold, 0, 900, playerActionCheck, 0},
        {table->ui->radioButton_autoCheckFold, 60, 900, playerActionFold, 0},
        {table->ui->radioButton_autoCheckCallAny, 60, 900, playerActionCall, 60},
        {table->ui->radioButton_autoCheckCallAny, 0, 900, playerActionCheck, 0},
        {table->ui->radioButton_autoCheckCallAny, 500, 300, playerActionAllIn, 300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.radio->objectName().toStdString() + " " + std::to_string(c.highest));
        // The minimum raise follows the bet but never drops below 20, the big blind that belongs
        // to the fixture's small blind of 10.
        setSituation({gameStateRiver, c.highest, 0, c.cash, std::max(c.highest, 20)});
        c.radio->click();
        table->meInAction();
        EXPECT_EQ(own->getMyAction(), c.expected);
        EXPECT_EQ(own->getMySet(), c.set);
        table->stopTimer();
    }
}

// A full raise over 100 would go to 200, but the stack is 150. The button still says "Raise", yet
// pressing it spends the last chip, so the action is recorded as all-in and the full-bet rule is
// switched on.
TEST_F(OwnControlsTest, AllInBelowTheMinimumRaiseClosesTheBetting)
{
    setSituation({gameStateFlop, 100, 0, 150, 100});
    table->meInAction();
    ASSERT_EQ(text(table->ui->pushButton_BetRaise), QStringLiteral("Raise\n$150"));
    QTest::mouseClick(table->ui->pushButton_BetRaise, Qt::LeftButton);
    EXPECT_EQ(own->getMyAction(), playerActionAllIn);
    EXPECT_EQ(own->getMyCash(), 0);
    EXPECT_TRUE(beRo()->getFullBetRule());
    EXPECT_EQ(beRo()->getHighestSet(), 150);
    // The step is 150 - 100 = 50, measured from the highest set before the all-in.
    EXPECT_EQ(beRo()->getMinimumRaise(), 50);
    // The controls are idle again.
    EXPECT_TRUE(text(table->ui->pushButton_Fold).isEmpty());
    EXPECT_FALSE(table->ui->horizontalSlider_bet->isEnabled());
}

// The slots go by the button's text: an empty or unknown text means that no action is on offer, so
// nothing may reach the engine.
TEST_F(OwnControlsTest, ButtonsWhoseTextDoesNotFitDoNothing)
{
    setSituation({gameStateFlop, 500, 0, 300, 500});
    table->meInAction();
    ASSERT_TRUE(text(table->ui->pushButton_BetRaise).isEmpty());
    QTest::mouseClick(table->ui->pushButton_BetRaise, Qt::LeftButton);
    // Called directly as well, so that the slot's own check is tested and not just the way a click
    // is delivered.
    table->mySet();
    EXPECT_EQ(own->getMyAction(), playerActionNone);
    // A text that is not one of the offered ones has to stop the slot even though the fold would
    // be legal here.
    table->ui->pushButton_Fold->setText(QStringLiteral("Fold it"));
    table->myFold();
    table->ui->pushButton_AllIn->setText(QStringLiteral("All in"));
    table->myAllIn();
    EXPECT_EQ(own->getMyAction(), playerActionNone);
    EXPECT_EQ(own->getMyCash(), 300);
}

// The step grows with the maximum, and the slider's value is rounded down to it. The top end is
// exempt, so an odd stack such as 1234 can still be bet whole.
TEST_F(OwnControlsTest, SliderStepsFollowTheMaximumAndKeepTheWholeCashReachable)
{
    struct Case
    {
        int minimum;
        int maximum;
        int slider;
        int expected;
    };
    // The results fit a step of 10 up to 1000, 50 up to 10000, 500 up to 100000 and 5000 above:
    // 437 becomes 430 or 400, and 9999 becomes 9950 or 9500. The pairs 1000/1001, 10000/10001 and
    // 100000/100001 sit on both sides of each limit.
    const Case cases[] = {
        {20, 1000, 437, 430},    {20, 1001, 437, 400},     {20, 10000, 9999, 9950}, {20, 10001, 9999, 9500},
        {20, 100000, 1234, 1000}, {20, 100001, 12345, 10000}, {20, 1234, 1234, 1234},   {120, 1000, 125, 120},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.maximum) + " " + std::to_string(c.slider));
        table->ui->horizontalSlider_bet->setEnabled(false);
        table->ui->horizontalSlider_bet->setRange(c.minimum, c.maximum);
        // The spin box gets a minimum of 0, not the row's minimum, so that its own clamping cannot
        // lift a result that was rounded too low and hide the error.
        table->ui->spinBox_betValue->setRange(0, c.maximum);
        table->changeSpinBoxBetValue(c.slider);
        EXPECT_EQ(table->ui->spinBox_betValue->value(), c.expected);
    }
}

TEST_F(OwnControlsTest, SpinBoxWritesTheButtonAndMovesTheSliderWithoutSwallowingTheNextMove)
{
    setSituation({gameStateFlop, 0, 0, 900, 20});
    table->meInAction();
    // 345 is no multiple of the slider's step. It must survive the trip to the slider unrounded;
    // an echo from the slider would turn it into 340.
    table->ui->spinBox_betValue->setValue(345);
    EXPECT_EQ(text(table->ui->pushButton_BetRaise), QStringLiteral("Bet\n$345"));
    EXPECT_EQ(table->ui->horizontalSlider_bet->value(), 345);
    // A slider move to a whole step gives the spin box the value the slider already holds;
    // the slider's next move must still reach the spin box and the button.
    table->ui->horizontalSlider_bet->setValue(430);
    EXPECT_EQ(table->ui->spinBox_betValue->value(), 430);
    // 600 differs from 430 in slider and spin box, so a signal still suppressed from the move
    // before would leave the old amount on the button.
    table->ui->horizontalSlider_bet->setValue(600);
    EXPECT_EQ(table->ui->spinBox_betValue->value(), 600);
    EXPECT_EQ(text(table->ui->pushButton_BetRaise), QStringLiteral("Bet\n$600"));
    EXPECT_EQ(table->getBetRaisePushButtonValue(), 600);
    // Typed amounts stay inside the range.
    table->ui->spinBox_betValue->setValue(5000);
    EXPECT_EQ(table->getBetRaisePushButtonValue(), 900);
}

// The share is taken from pot plus sets, here 150 + 100 = 250: about a third gives 83, a half 125
// and the whole 250. The result is then held within the range of 20 to 900.
TEST_F(OwnControlsTest, PotButtonsBetAShareOfPotAndSetsWithinTheRange)
{
    setSituation({gameStateFlop, 0, 0, 900, 20});
    table->meInAction();
    hand->getBoard()->setPot(150);
    hand->getBoard()->setSets(100);
    const std::pair<QPushButton *, int> cases[] = {
        {table->ui->pushButton_Pot33, 83}, {table->ui->pushButton_Pot50, 125}, {table->ui->pushButton_Pot100, 250}};
    for (const auto &c : cases) {
        QTest::mouseClick(c.first, Qt::LeftButton);
        EXPECT_EQ(table->getBetRaisePushButtonValue(), c.second);
    }
    // The whole of 5000 + 100 is far above the stack, so the upper limit of 900 applies; the empty
    // pot below tests the lower limit.
    hand->getBoard()->setPot(5000);
    QTest::mouseClick(table->ui->pushButton_Pot100, Qt::LeftButton);
    EXPECT_EQ(table->getBetRaisePushButtonValue(), 900);
    hand->getBoard()->setPot(0);
    hand->getBoard()->setSets(0);
    QTest::mouseClick(table->ui->pushButton_Pot33, Qt::LeftButton);
    EXPECT_EQ(table->getBetRaisePushButtonValue(), 20);

    // With the controls idle there is no amount to choose, so applying a share must leave the spin
    // box at 0.
    table->disableMyButtons();
    table->applyPotFraction(1.0);
    EXPECT_EQ(table->ui->spinBox_betValue->value(), 0);
}

// Amounts written with the locale's own digits read back as written, not as 0.
TEST_F(OwnControlsTest, ButtonAmountsReadBackInAnyDigitsAndOverflowGivesZero)
{
    // The amount is read from the button's text, so group separators must be skipped and non-Latin
    // digits understood. A text without digits gives 0, and so does 99999999999, which does not
    // fit into an int.
    const std::pair<const char *, int> cases[] = {
        {"Raise\n$1,234", 1234},
        {"Raise\n$\xd9\xa1\xd9\xac\xd9\xa2\xd9\xa3\xd9\xa4", 1234}, // Arabic-Indic digits and separator
        {"Bet\n$\xe0\xa7\xa7\xe0\xa7\xa6", 10},                     // Bengali digits
        {"Raise", 0},
        {"", 0},
        {"Raise\n$99999999999", 0},
    };
    for (const auto &c : cases) {
        table->ui->pushButton_BetRaise->setText(QString::fromUtf8(c.first));
        EXPECT_EQ(table->getBetRaisePushButtonValue(), c.second) << c.first;
    }
}

TEST_F(OwnControlsTest, TheLocalGameFocusesTheBetInput)
{
    table->show();
    table->activateWindow();
    setSituation({gameStateFlop, 0, 0, 900, 20});
    // The focus is put elsewhere first, so the check below proves that the turn moved it.
    table->ui->lineEdit_ChatInput->setFocus();
    table->meInAction();
    EXPECT_EQ(table->focusWidget(), table->ui->spinBox_betValue);
    // The amount is selected as well, so the first typed digit replaces the 20 instead of being
    // added to it.
    EXPECT_EQ(table->ui->spinBox_betValue->findChild<QLineEdit *>()->selectedText(), QStringLiteral("20"));
    table->hide();
}

} // namespace

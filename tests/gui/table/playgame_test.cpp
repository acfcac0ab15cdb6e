/*
 * Plays local games against computer opponents through real mouse and key events and compares each
 * human turn with rules computed independently of the table. The main loop processes events until
 * the table waits for the human or offers a pre-selection, then calls act or preselect. Both rely
 * on Seat0State: a snapshot is taken before an action, checkOffer compares it with the controls,
 * and checkAction compares it with the seat afterwards. Pre-selections are carried out inside the
 * table's turn handler, so snapshots are hooked in just before and just after it and checkReplay
 * judges the difference. Counters collected on the way show at the end whether the run really
 * covered the ways of acting.
 */
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <vector>

#include "engine/berointerface.h"
#include "engine/game.h"
#include "engine/handinterface.h"
#include "engine/playerinterface.h"
#include "gui/qt/gametable/slider.h"
#include "tablefixture.h"

namespace {

// The human's side of a betting round as the engine holds it.
struct Seat0State
{
    // A plain copy of the numbers. It has to be taken before an action, because the engine objects
    // themselves change with it.
    GameState round = gameStatePreflop;
    int highest = 0;
    int set = 0;
    int cash = 0;
    int minimumRaise = 0;
    int smallBlind = 0;
    bool fullBetRule = false;
    int button = buttonNone;
    int action = playerActionNone;
    int playingMode = 0;
    // The flags for bet/raise, call/check, fold and all-in, in this order; checkReplay turns the
    // position of the set flag into the choice.
    std::array<bool, 4> memory{};
    // Kept because the third flag alone cannot tell "Fold" from "Check /\nFold", which end
    // differently when a check is free.
    QString foldText;

    // The missing part of the highest set, or the whole stack if that is not enough: with 10 set,
    // 990 left and 20 to match it is 10; with nothing set, 300 left and 500 to match it is 300.
    int callAmount() const { return cash + set > highest ? highest - set : cash; }
    bool checkOffered() const
    {
        // Before the flop the blinds count as bets, so the highest set is not 0 and the big blind
        // needs its own case: its set already matches, but it may still act.
        if (round == gameStatePreflop)
            return (set == highest && button == buttonBigBlind) || callAmount() == 0;
        // After the flop no bet means a free check; a call amount of 0 covers a seat that has
        // already matched.
        return highest == 0 || callAmount() == 0;
    }
    bool betOffered() const { return round != gameStatePreflop && highest == 0; }
    bool raiseOffered() const
    {
        // A raise needs chips beyond the highest set. After the flop there must also be a bet
        // above the own set, while before it a big blind with a matched set may raise too. The
        // full-bet rule forbids raising, but not an opening bet, which betOffered handles.
        return !betOffered() && (round == gameStatePreflop || highest > set) && cash + set > highest && !fullBetRule;
    }
    // The smallest amount the bet input offers, counted from the seat's own set.
    int smallestBet() const { return std::min(cash, betOffered() ? 2 * smallBlind : highest - set + minimumRaise); }
};

// A person plays a whole local game at full speed against three computer opponents, with the
// mouse on the buttons, the slider and the pot buttons, with the keyboard on the F-keys and
// the bet input, and with pre-selections while the others act. Every turn is checked against
// what the rules offer, and every action against what the rules allow.
class PlayGameTest : public TableFixture
{
protected:
    // These values differ from what a test of one control needs: the pot buttons must be shown,
    // because act clicks one of them.
    void configure(ConfigFile &c) override
    {
        c.writeConfigString("MyName", "Hero");
        c.writeConfigString("Opponent1Name", "Ada");
        c.writeConfigString("Opponent2Name", "Bo");
        c.writeConfigString("Opponent3Name", "Cy");
        // The blocker is a one-second wait per changed call; its own test covers it.
        c.writeConfigInt("AccidentallyCallBlocker", 0);
        c.writeConfigInt("ShowPotPercentButtons", 1);
    }

    // Looked up on each call instead of being stored, because the game moves on to a new hand
    // while the test runs.
    std::shared_ptr<HandInterface> hand() const { return game->getCurrentHand(); }
    std::shared_ptr<PlayerInterface> own() const { return hand()->getSeatsList()->front(); }

    Seat0State snapshot() const
    {
        Seat0State s;
        std::shared_ptr<BeRoInterface> beRo = hand()->getCurrentBeRo();
        s.round = hand()->getCurrentRound();
        s.highest = beRo->getHighestSet();
        s.set = own()->getMySet();
        s.cash = own()->getMyCash();
        s.minimumRaise = beRo->getMinimumRaise();
        s.smallBlind = hand()->getSmallBlind();
        s.fullBetRule = beRo->getFullBetRule();
        s.button = own()->getMyButton();
        s.action = own()->getMyAction();
        s.playingMode = table->getPlayingMode();
        s.memory = table->getMyButtonsCheckStateMemory();
        s.foldText = table->ui->pushButton_Fold->text();
        return s;
    }

    // The L in %L1 groups digits by the locale, so 1234 is compared as "$1,234" in an English
    // locale, the way the buttons write it.
    static QString money(int amount) { return QStringLiteral("$") + QStringLiteral("%L1").arg(amount); }

    bool humanToAct() const
    {
        // A checkable fold button belongs to a pre-selection, and an empty one to idle controls.
        // Testing the engine's turn alone would be too early while the table has not yet filled
        // its buttons.
        return game && hand() && own()->getMyTurn() && !table->ui->pushButton_Fold->isCheckable()
               && !table->ui->pushButton_Fold->text().isEmpty();
    }

    bool preselectionOffered() const
    {
        // After the last betting round the offer stays on the buttons until the end display.
        return game && hand() && hand()->getCurrentRound() != gameStatePostRiver && !own()->getMyTurn()
               && table->ui->pushButton_Fold->isCheckable()
               && !table->ui->pushButton_Fold->text().isEmpty();
    }

    // What the buttons and the bet input offer at the turn follows from the engine's numbers.
    void checkOffer(const Seat0State &s)
    {
        // At the turn the text is the plain "Fold" even when a check is free; the combined text
        // belongs to pre-selections.
        EXPECT_EQ(table->ui->pushButton_Fold->text(), QStringLiteral("Fold"));
        EXPECT_EQ(table->ui->pushButton_CallCheck->text(),
                  s.checkOffered() ? QStringLiteral("Check") : QStringLiteral("Call\n") + money(s.callAmount()));
        EXPECT_EQ(table->ui->pushButton_AllIn->text(), s.fullBetRule ? QString() : QStringLiteral("All-In"));
        const QString betRaise = table->ui->pushButton_BetRaise->text();
        if (s.betOffered() || s.raiseOffered()) {
            // The two words are not interchangeable: "Bet" opens the betting, "Raise" answers a
            // bet.
            EXPECT_TRUE(betRaise.startsWith(s.betOffered() ? QStringLiteral("Bet\n$") : QStringLiteral("Raise\n$")))
                << betRaise.toStdString();
            const int amount = table->getBetRaisePushButtonValue();
            // Only the limits are checked: the button may carry any amount from the smallest bet
            // up to the stack.
            EXPECT_GE(amount, s.smallestBet());
            EXPECT_LE(amount, s.cash);
            EXPECT_TRUE(table->ui->horizontalSlider_bet->isEnabled());
            EXPECT_EQ(table->ui->horizontalSlider_bet->minimum(), s.smallestBet());
            // The upper end is the cash without the chips already set, since amounts in the bet
            // input count from the own set.
            EXPECT_EQ(table->ui->horizontalSlider_bet->maximum(), s.cash);
            EXPECT_EQ(table->ui->spinBox_betValue->maximum(), s.cash);
            EXPECT_EQ(table->ui->pushButton_Pot50->isEnabled(), true);
        } else {
            EXPECT_TRUE(betRaise.isEmpty()) << betRaise.toStdString();
            EXPECT_FALSE(table->ui->horizontalSlider_bet->isEnabled());
            EXPECT_FALSE(table->ui->pushButton_Pot50->isEnabled());
        }
    }

    // After an action the seat holds what the rules allow for it.
    void checkAction(const Seat0State &before)
    {
        const Seat0State after = snapshot();
        EXPECT_FALSE(own()->getMyTurn());
        // Seat 0 as the previous player means that the hand has taken note of the action and can
        // go on to the next seat.
        EXPECT_EQ(hand()->getPreviousPlayerID(), 0);
        // Chips only move from cash to set here, so their sum has to stay the same whichever
        // action was taken.
        EXPECT_EQ(after.set + after.cash, before.set + before.cash) << "money appeared or vanished";
        switch (after.action) {
        case playerActionFold:
            EXPECT_EQ(after.set, before.set);
            break;
        case playerActionCheck:
            EXPECT_TRUE(before.checkOffered());
            EXPECT_EQ(after.set, before.set);
            break;
        case playerActionCall:
            // A call matches the highest set exactly. A stack too short for that is reported as
            // all-in and handled by its own case.
            EXPECT_EQ(after.set, before.highest);
            break;
        case playerActionBet:
            EXPECT_TRUE(before.betOffered());
            // The smallest opening bet is the big blind, twice the small one. A shorter stack goes
            // all-in instead.
            EXPECT_GE(after.set, 2 * before.smallBlind);
            EXPECT_EQ(hand()->getCurrentBeRo()->getHighestSet(), after.set);
            break;
        case playerActionRaise:
            EXPECT_TRUE(before.raiseOffered());
            // With 100 as highest set and a minimum raise of 100, a raise has to reach 200.
            // Anything less is possible only as an all-in, which is a different action.
            EXPECT_GE(after.set, before.highest + before.minimumRaise);
            EXPECT_EQ(hand()->getCurrentBeRo()->getHighestSet(), after.set);
            break;
        case playerActionAllIn:
            EXPECT_EQ(after.cash, 0);
            EXPECT_EQ(after.set, before.set + before.cash);
            break;
        default:
            ADD_FAILURE() << "the seat acted with " << after.action;
        }
        // Counted only after the rules were checked; the final expectations of the test read these
        // numbers.
        ++actions[after.action];
    }

    // The pre-selection acts at the turn as chosen, or waits for the player when it no longer fits.
    void checkReplay(const Seat0State &before)
    {
        const Seat0State after = snapshot();
        // Gives 0 to 3 for the first flag set and 4 when none is, which leads to the default
        // branch.
        const int chosen = int(std::find(before.memory.begin(), before.memory.end(), true) - before.memory.begin());
        // Left empty, it means that nothing may be carried out; it is then filled with
        // playerActionNone below.
        std::optional<std::vector<int>> expected;
        switch (chosen) {
        case 0:
            // The exact result depends on what happened since the click: a chosen bet may have
            // become a raise, and a short stack turns either into an all-in.
            if (before.betOffered() || before.raiseOffered())
                expected = std::vector<int>{playerActionBet, playerActionRaise, playerActionAllIn};
            break;
        case 1:
            // The check/call choice follows the situation at the turn. With the blocker off, a
            // changed amount does not hold it back.
            expected = before.checkOffered() ? std::vector<int>{playerActionCheck}
                                             : std::vector<int>{playerActionCall, playerActionAllIn};
            break;
        case 2:
            // Only the combined text allows a check. A plain fold folds even if checking would be
            // free.
            if (before.foldText == QStringLiteral("Check /\nFold") && before.checkOffered())
                expected = std::vector<int>{playerActionCheck};
            else
                expected = std::vector<int>{playerActionFold};
            break;
        case 3:
            // Under the full-bet rule the button is not offered, so a remembered all-in has to be
            // dropped and the player asked.
            if (!before.fullBetRule)
                expected = std::vector<int>{playerActionAllIn};
            break;
        default:
            // With no choice and manual play the table has to wait; an action here would be one
            // nobody asked for.
            if (before.playingMode == 0)
                expected = std::vector<int>{playerActionNone};
            break;
        }
        // Still the human's turn: nothing was carried out.
        const bool acted = !own()->getMyTurn();
        // While the turn is still open, the seat's action may be left over from earlier in the
        // betting round, so it counts as none.
        const int result = acted ? after.action : int(playerActionNone);
        if (!expected)
            expected = std::vector<int>{playerActionNone};
        EXPECT_NE(std::find(expected->begin(), expected->end(), result), expected->end())
            << "pre-selection " << chosen << " ended in action " << result;
        // A choice is good for one turn, whether it was carried out or dropped.
        EXPECT_EQ(table->getMyButtonsCheckStateMemory(), (std::array<bool, 4>{}));
        if (acted) {
            ++replays;
            checkAction(before);
        }
    }

    QWidget *focused() const
    {
        QWidget *w = table->focusWidget();
        // Key events need a receiver even when no widget has the focus; the window itself then
        // takes the F-keys.
        return w ? w : table;
    }

    // One turn of the human, by the way the turn number picks.
    void act(int turn)
    {
        // Taken before the first click, since it serves as the reference for both the offer and
        // the result.
        const Seat0State before = snapshot();
        checkOffer(before);
        const bool betPossible = !table->ui->pushButton_BetRaise->text().isEmpty();
        // Mostly stay in the game; now and then push, so that the game ends.
        const int kind = turn % 9;
        if (kind == 0) {
            QTest::mouseClick(table->ui->pushButton_CallCheck, Qt::LeftButton);
        } else if (kind == 1 && betPossible) {
            // A press on the slider's groove moves the handle there; the button takes the amount.
            Slider *slider = table->ui->horizontalSlider_bet;
            // A quarter of the width lies on the groove between small and large amounts. The press
            // has to reach the spin box and the button before the bet is clicked.
            QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() / 4, slider->height() / 2));
            EXPECT_EQ(table->getBetRaisePushButtonValue(), table->ui->spinBox_betValue->value());
            QTest::mouseClick(table->ui->pushButton_BetRaise, Qt::LeftButton);
        } else if (kind == 2) {
            QTest::keyClick(focused(), Qt::Key_F2);
        } else if (kind == 3 && betPossible) {
            QTest::mouseClick(table->ui->pushButton_Pot50, Qt::LeftButton);
            // The pot button only sets the amount; F3 then presses bet/raise in the standard key
            // layout.
            QTest::keyClick(focused(), Qt::Key_F3);
        } else if (kind == 4 && betPossible) {
            // Typed into the focused bet input, then Return.
            EXPECT_EQ(focused(), table->ui->spinBox_betValue);
            // 15 above the minimum gives an amount that is normally no multiple of the slider's
            // step, such as 35 for a minimum of 20. The stack limits it, so a short stack types an
            // all-in.
            const int amount = std::min(before.cash, table->ui->horizontalSlider_bet->minimum() + 15);
            // Without the selection the digits would be added to the amount already in the field.
            table->ui->spinBox_betValue->findChild<QLineEdit *>()->selectAll();
            QTest::keyClicks(table->ui->spinBox_betValue, QString::number(amount));
            QTest::keyClick(table->ui->spinBox_betValue, Qt::Key_Return);
        } else if (kind == 5 && !before.checkOffered()) {
            // Folding is tried only when staying in costs chips; where a check is free, this kind
            // checks instead.
            QTest::keyClick(focused(), Qt::Key_F1);
        } else if (kind == 6) {
            // An empty button does nothing; the turn goes on.
            if (!betPossible) {
                QTest::mouseClick(table->ui->pushButton_BetRaise, Qt::LeftButton);
                // The turn has to stay open after the click on the empty button, so that the call
                // below can still end it.
                EXPECT_TRUE(own()->getMyTurn());
            }
            QTest::mouseClick(table->ui->pushButton_CallCheck, Qt::LeftButton);
        } else if (kind == 7 && !before.fullBetRule) {
            QTest::keyClick(focused(), Qt::Key_F4);
        } else {
            QTest::mouseClick(table->ui->pushButton_CallCheck, Qt::LeftButton);
        }
        // A turn still waiting would make checkAction judge an action that never happened, so act
        // stops here; the main loop then ends on the fatal failure.
        ASSERT_FALSE(humanToAct()) << "the turn " << turn << " (" << kind << ") did not act";
        checkAction(before);
    }

    // The number picks the button: 1 and 5 fold, 2 and 6 bet, 4 and 8 call or check. 3 would be
    // all-in but is turned into call/check, so only 7 out of eight goes all-in and the games do
    // not end too early.
    void preselect(int count)
    {
        MyActionButton *buttons[] = {table->ui->pushButton_CallCheck, table->ui->pushButton_Fold,
                                     table->ui->pushButton_BetRaise, table->ui->pushButton_AllIn};
        MyActionButton *button = buttons[count % 4 == 3 && count % 8 != 7 ? 0 : count % 4];
        // The offer can lack this button, for example bet/raise under the full-bet rule; such a
        // try is skipped and not counted.
        if (button->text().isEmpty() || !button->isCheckable())
            return;
        const bool wasChecked = button->isChecked();
        QTest::mouseClick(button, Qt::LeftButton);
        // The long message tells a button that ignored the click from one that was already
        // checked, hidden or disabled.
        EXPECT_TRUE(button->isChecked()) << button->objectName().toStdString() << " was " << wasChecked << " visible "
                                         << button->isVisible() << " enabled " << button->isEnabled() << " '"
                                         << button->text().toStdString() << "'";
        ++preselections;
    }

    // For a person to look at: with TAVOLEX_SCREENSHOT_DIR set, the window is saved once per name.
    void saveScreenshot(const QString &name, bool when)
    {
        const QString dir = qEnvironmentVariable("TAVOLEX_SCREENSHOT_DIR");
        // The name is tested after the condition, so a call with a false condition does not use up
        // the single picture for that name.
        if (dir.isEmpty() || !when || saved.count(name))
            return;
        saved[name] = true;
        table->grab().save(dir + QStringLiteral("/table-") + name + QStringLiteral(".png"));
    }

    void reportStuck()
    {
        // Collects what decides whether a game can go on: running timers, each seat's chips,
        // action and turn, and the controls. A stuck game without a running timer points to a step
        // that was never scheduled.
        QStringList state;
        for (int i = 0; i < gameTableImpl::PacingTimerCount; ++i)
            if (table->getPacingTimer(i)->isActive())
                state << QStringLiteral("timer %1").arg(i);
        for (const auto &player : *game->getSeatsList())
            state << QStringLiteral("seat %1 cash %2 set %3 action %4 turn %5 active %6")
                         .arg(player->getMyID())
                         .arg(player->getMyCash())
                         .arg(player->getMySet())
                         .arg(player->getMyAction())
                         .arg(player->getMyTurn())
                         .arg(player->getMyActiveStatus());
        state << QStringLiteral("round %1 previous %2 break '%3' fold '%4'")
                     .arg(hand()->getCurrentRound())
                     .arg(hand()->getPreviousPlayerID())
                     .arg(table->ui->pushButton_break->text(), table->ui->pushButton_Fold->text());
        ADD_FAILURE() << "the game did not end in time, at hand " << hand()->getMyID() << "\n"
                      << state.join(QLatin1Char('\n')).toStdString();
    }

    std::map<QString, bool> saved;
    std::shared_ptr<Game> game;
    std::map<int, int> actions;
    // Counts only the pre-selections and away actions that were carried out, whereas preselections
    // counts the clicks.
    int replays = 0;
    int preselections = 0;
};

// Games are played until the human has had enough turns to use every way of acting; each
// game is played to its end.
TEST_F(PlayGameTest, APersonPlaysWholeLocalGamesWithMouseAndKeyboard)
{
    // The window needs a size and a layout before the slider is clicked, because that position is
    // computed from its width and height.
    table->resize(1024, 700);
    table->show();
    table->activateWindow();

    // The replay of a pre-selection happens inside the engine's report of the turn: look at the
    // seat just before and just after the table's own handler.
    std::optional<Seat0State> beforeTurn;
    // Qt calls the slots of a signal in the order of their connection. Removing the table's
    // handler and connecting it again between the two lambdas is what places one snapshot before
    // it and the check after it.
    QObject::disconnect(table, &gameTableImpl::signalMeInAction, table, &gameTableImpl::meInAction);
    QObject::connect(table, &gameTableImpl::signalMeInAction, table, [&] { beforeTurn = snapshot(); });
    QObject::connect(table, &gameTableImpl::signalMeInAction, table, &gameTableImpl::meInAction);
    QObject::connect(table, &gameTableImpl::signalMeInAction, table, [&] { checkReplay(*beforeTurn); });

    GameData gameData;
    gameData.numberOfPlayers = 4;
    gameData.startCash = 1000;
    gameData.firstSmallBlind = 10;
    gameData.raiseIntervalMode = raiseIntervalHands;
    // The blinds double every two hands, 10, 20, 40 and so on, so stacks of 1000 are used up after
    // a limited number of hands and a game ends by itself.
    gameData.raiseSmallBlindEveryHands = 2;
    gameData.raiseMode = raiseModeDoubleBlinds;
    // At speed 11 the pacing intervals are 0, so the game runs as fast as events are processed.
    gameData.gameSpeed = 11;
    StartData startData;
    startData.numberOfPlayers = 4;

    auto gameOver = [this] {
        int withCash = 0;
        for (const auto &player : *game->getSeatsList())
            withCash += player->getMyActiveStatus() && player->getMyCash() > 0 ? 1 : 0;
        // Cash alone is not enough: during an all-in, one seat may hold all remaining cash while
        // the hand is still undecided. The "Start" text shows that the table has finished as well.
        return withCash == 1 && table->ui->pushButton_break->text() == QStringLiteral("Start");
    };

    QElapsedTimer clock;
    clock.start();
    int turns = 0;
    int games = 0;
    // 27 turns are three rounds of the nine kinds in act. The limits on games and time keep a run
    // with an early loser or a hanging game finite.
    while (turns < 27 && games < 20 && clock.elapsed() < 120000 && !HasFailure()) {
        table->localGameModification();
        // The dealer moves on by one seat per game, 0, 1, 2, 3 and then 0 again, so the human
        // starts in different positions.
        startData.startDealerPlayerId = unsigned(games % 4);
        window->getSession()->startLocalGame(gameData, startData);
        game = window->getSession()->getCurrentGame();
        ASSERT_TRUE(game);
        ++games;
        // No hand has the number -1, so the first offer of a game counts as new.
        int lastPreselectionHand = -1;
        GameState lastPreselectionRound = gameStatePostRiver;
        int opportunities = 0;
        while (!gameOver() && clock.elapsed() < 120000 && !HasFatalFailure()) {
            // Timers, computer players and signals only run in here. The checks below poll the
            // state after each pass, so nothing may block inside the loop.
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (humanToAct()) {
                saveScreenshot(QStringLiteral("turn"), turns == 2);
                // The number goes on counting across games, so a short game does not restart the
                // cycle of kinds.
                act(turns++);
            } else if (!table->ui->label_WinningCombination->pixmap().isNull()
                       && table->getPacingTimer(gameTableImpl::PacingTimerCount - 3)->isActive()) {
                // The end display of a showdown, after the winner blink.
                saveScreenshot(QStringLiteral("showdown"), true);
            } else if (preselectionOffered()
                       && (hand()->getMyID() != lastPreselectionHand || hand()->getCurrentRound() != lastPreselectionRound)) {
                // An offer stays up for many passes; remembering hand and round makes it count
                // once per betting round.
                lastPreselectionHand = hand()->getMyID();
                lastPreselectionRound = hand()->getCurrentRound();
                // Now and then, as a person would while the others think.
                if (++opportunities % 3 == 0)
                    preselect(opportunities / 3);
            }
        }
        // The report has to come before the assertion, which leaves the test at once.
        if (!gameOver())
            reportStuck();
        ASSERT_TRUE(gameOver());

        const QString log = table->ui->textBrowser_Log->toPlainText();
        EXPECT_TRUE(log.contains(QStringLiteral(" wins game %1!").arg(game->getMyGameID()))) << log.right(300).toStdString();
        // Game over: no next hand is scheduled, the idle controls offer nothing, "Start" blinks.
        for (int i = 0; i < gameTableImpl::PacingTimerCount; ++i)
            EXPECT_FALSE(table->getPacingTimer(i)->isActive()) << i;
        // The controls must not keep the last offer once the game is decided, or a click could
        // still try to act in a finished hand.
        EXPECT_TRUE(table->ui->pushButton_Fold->text().isEmpty());
        EXPECT_TRUE(table->ui->pushButton_break->isEnabled());
    }
    std::cout << games << " games, " << turns << " turns, " << preselections << " pre-selections, " << replays
              << " carried out, " << clock.elapsed() << " ms\n";
    EXPECT_GE(turns, 27) << "the human had too few turns in " << games << " games";
    // The minimum counts guard against a run that passes without having tried anything, for
    // example because the ways of acting kept falling back to a call.
    EXPECT_GE(actions[playerActionCall] + actions[playerActionCheck], 1);
    EXPECT_GE(actions[playerActionRaise] + actions[playerActionBet], 1);
    EXPECT_GE(actions[playerActionFold], 1);
    EXPECT_GE(preselections, 3);
    // At least one choice must have been carried out; clicking alone would leave checkReplay's
    // main branches unused.
    EXPECT_GE(replays, 1);
    table->hide();
}

} // namespace

/*
 * Checks how the settings of a local game come about, either from the widgets of the new game
 * dialog or straight from the configuration. The dialog fills its widgets from the stored keys
 * when it opens, so a test writes the keys, lets run open the dialog and play the user, and then
 * reads a GameData with readGameData or LocalGameSetup::fromDialog. LocalGameSetup::fromConfig
 * needs no dialog, and its tests expect the same bounds and the same sorted blinds list. The
 * closing test draws start data many times to see that each seat can deal first.
 */
#include "core/configfile.h"
#include "gui/qt/dialogs/changecompleteblindsdialogimpl.h"
#include "gui/qt/dialogs/newgamedialogimpl.h"
#include "gui/qt/shell/localgamesetup.h"
#include "support/guiapplication.h"
#include "support/tempconfighome.h"
#include "ui_changeCompleteBlindsDialog.h"
#include "ui_newGameDialog.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The dialog holds a raw pointer to config, so it is declared after config and destroyed before
// it; home outlives both. One dialog serves a whole test and may be opened several times, as a
// dialog in the program may be.
class NewGameDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guiApplication();
        config = std::make_unique<ConfigFile>("tavolex_gui_tests", false);
        dialog = std::make_unique<newGameDialogImpl>(nullptr, config.get());
    }

    Ui::newGameDialog &ui() { return dialog->form(); }
    // The blinds dialog exists as long as the new game dialog does, opened or not, so a test can
    // set its widgets without running it.
    Ui::changeCompleteBlindsDialog &blinds() { return dialog->getChangeCompleteBlindsDialog()->form(); }

    // Runs the dialog; `user` plays the person on the first modal window (the dialog itself)
    // and must close it. Nested modal windows (the blinds dialog) go to `nested`.
    int run(std::function<void()> user, std::function<void(QWidget *)> nested = {})
    {
        // The answerer can meet the dialog more than once while it stays open, for instance after
        // a nested window has closed. The flag keeps user from being started a second time.
        bool done = false;
        ModalAnswerer answer([&](QWidget *w) {
            // Comparing pointers tells the dialog itself from a window opened on top of it.
            if (w == dialog.get()) {
                if (!done) {
                    done = true;
                    // Later, from an event of its own: the answerer's timer does not fire
                    // again while its own handler runs, and a nested dialog needs it.
                    QTimer::singleShot(0, dialog.get(), user);
                }
            } else if (nested) {
                nested(w);
            } else {
                // A nested window that the test did not plan for is closed, since its exec would
                // otherwise block user and with it this run.
                w->close();
            }
        });
        return dialog->exec();
    }

    // Goes through the real OK button and not through QDialog::accept, so whatever the dialog ties
    // to that button runs too.
    void accept() { ui().buttonBox->button(QDialogButtonBox::Ok)->click(); }

    TempConfigHome home;
    std::unique_ptr<ConfigFile> config;
    std::unique_ptr<newGameDialogImpl> dialog;
};

TEST_F(NewGameDialogTest, StoredValuesOutsideTheRangesShowTheNearestBound)
{
    struct Case {
        int players, cash, speed;
        int shownPlayers, shownCash, shownSpeed;
    };
    // The first row lies below the ranges and the second above: 1 player becomes 2 and 12 become
    // 10, a cash of 500 becomes 1000 and 2000000 becomes 1000000, speed 0 becomes 1 and 15 becomes
    // 11. The third row is inside and stays as it is.
    const Case cases[] = {{1, 500, 0, 2, 1000, 1}, {12, 2000000, 15, 10, 1000000, 11}, {6, 5000, 7, 6, 5000, 7}};
    for (const Case &c : cases) {
        config->writeConfigInt("NumberOfPlayers", c.players);
        config->writeConfigInt("StartCash", c.cash);
        config->writeConfigInt("GameSpeed", c.speed);
        // The same dialog opens again for each row, so the widgets must be filled at every opening
        // and not just when the dialog is made.
        run([&] { accept(); });
        EXPECT_EQ(ui().spinBox_quantityPlayers->value(), c.shownPlayers);
        EXPECT_EQ(ui().spinBox_startCash->value(), c.shownCash);
        EXPECT_EQ(ui().spinBox_gameSpeed->value(), c.shownSpeed);
    }
    EXPECT_EQ(ui().spinBox_startCash->singleStep(), 50);
}

TEST_F(NewGameDialogTest, AcceptedDialogGivesItsGameWithTheSortedManualList)
{
    config->writeConfigInt("NumberOfPlayers", 6);
    config->writeConfigInt("StartCash", 3000);
    config->writeConfigInt("GameSpeed", 9);
    config->writeConfigInt("FirstSmallBlind", 25);
    // Of the two interval keys this one is 0 and the next is 1, which selects the minutes. The 7
    // below is therefore used, while the interval in hands stays at its default.
    config->writeConfigInt("RaiseBlindsAtHands", 0);
    config->writeConfigInt("RaiseBlindsAtMinutes", 1);
    config->writeConfigInt("RaiseSmallBlindEveryMinutes", 7);
    config->writeConfigInt("AlwaysDoubleBlinds", 0);
    config->writeConfigInt("ManualBlindsOrder", 1);
    config->writeConfigIntList("ManualBlindsList", {300, 100, 200});
    config->writeConfigInt("AfterMBAlwaysDoubleBlinds", 0);
    config->writeConfigInt("AfterMBAlwaysRaiseAbout", 1);
    config->writeConfigInt("AfterMBAlwaysRaiseValue", 150);

    // An assertion that stops the test, because the settings of a rejected dialog would say
    // nothing about the checks below.
    ASSERT_EQ(run([&] { accept(); }), QDialog::Accepted);
    const GameData g = LocalGameSetup::fromDialog(*dialog);
    EXPECT_EQ(g.numberOfPlayers, 6);
    EXPECT_EQ(g.startCash, 3000);
    EXPECT_EQ(g.gameSpeed, 9);
    EXPECT_EQ(g.firstSmallBlind, 25);
    EXPECT_EQ(g.raiseIntervalMode, raiseIntervalMinutes);
    EXPECT_EQ(g.raiseSmallBlindEveryMinutes, 7);
    EXPECT_EQ(g.raiseSmallBlindEveryHands, 8); // the other mode keeps its default
    EXPECT_EQ(g.raiseMode, raiseModeManualBlinds);
    EXPECT_EQ(g.manualBlindsList, (std::list<int>{100, 200, 300}));
    EXPECT_EQ(g.afterManualBlindsMode, afterManualBlindsRaiseByValue);
    EXPECT_EQ(g.afterManualBlindsRaiseValue, 150);
    // No key or widget was set for this delay or for the time-out in the next line; both are fixed
    // for a local game.
    EXPECT_EQ(g.delayBetweenHands, 6);
    EXPECT_EQ(g.timeOutPlayerAction, 20);
    EXPECT_EQ(g.gameType, gameTypeNormal);
}

TEST_F(NewGameDialogTest, BlindsWidgetsDecideTheGameData)
{
    struct Case {
        bool hands, doubleBlinds;
        int after; // 1 double, 2 raise by, 3 keep last
        GameData expected;
    };
    // Fills just the seven fields that are compared. Interval 1 means hands and 2 minutes; raise
    // mode 1 is doubling and 2 the manual list; after the list, 1 doubles, 2 raises by the value
    // and 3 stays at the last blind.
    auto data = [](int interval, int hands, int minutes, int raiseMode, std::list<int> list, int after, int value) {
        GameData g;
        g.raiseIntervalMode = interval;
        g.raiseSmallBlindEveryHands = hands;
        g.raiseSmallBlindEveryMinutes = minutes;
        g.raiseMode = raiseMode;
        g.manualBlindsList = list;
        g.afterManualBlindsMode = after;
        g.afterManualBlindsRaiseValue = value;
        return g;
    };
    // The rows are taken as they stand, first to last; the dialog sorts them when it fills them.
    const Case cases[] = {
        {true, true, 2, data(1, 12, 1, 1, {}, 1, 0)},
        {false, true, 1, data(2, 8, 33, 1, {}, 1, 0)},
        {true, false, 1, data(1, 12, 1, 2, {40, 0, 60}, 1, 0)},
        {true, false, 2, data(1, 12, 1, 2, {40, 0, 60}, 2, 75)},
        {false, false, 3, data(2, 8, 33, 2, {40, 0, 60}, 3, 0)},
    };
    // The dialog is not opened here: opening would fill the widgets from the configuration and
    // overwrite the values of the row.
    auto &b = blinds();
    for (const Case &c : cases) {
        // These values are the same for all rows, so a setting that was not chosen must be left
        // out by the reader. With hands chosen, the 33 minutes give way to the default 1; the 75
        // shows up in the fourth row alone, where raising by a value follows a manual list.
        b.spinBox_raiseSmallBlindEveryHands->setValue(12);
        b.spinBox_raiseSmallBlindEveryMinutes->setValue(33);
        b.spinBox_afterThisAlwaysRaiseValue->setValue(75);
        b.listWidget_blinds->clear();
        // Text that is no number counts as 0 and keeps its place, so the list reads 40, 0, 60. In
        // the first two rows, which double, the list is expected to be empty.
        b.listWidget_blinds->addItems({"40", "not a number", "60"});
        (c.hands ? b.radioButton_raiseBlindsAtHands : b.radioButton_raiseBlindsAtMinutes)->setChecked(true);
        (c.doubleBlinds ? b.radioButton_alwaysDoubleBlinds : b.radioButton_manualBlindsOrder)->setChecked(true);
        (c.after == 1   ? b.radioButton_afterThisAlwaysDoubleBlinds
         : c.after == 2 ? b.radioButton_afterThisAlwaysRaiseAbout
                        : b.radioButton_afterThisStayAtLastBlind)
            ->setChecked(true);
        // The first row has raising by 75 checked but also doubling, so the choice for after the
        // list is ignored and gives mode 1 with value 0.
        const GameData g = dialog->readGameData();
        const GameData &e = c.expected;
        SCOPED_TRACE(testing::Message() << "hands " << c.hands << " double " << c.doubleBlinds << " after " << c.after);
        EXPECT_EQ(g.raiseIntervalMode, e.raiseIntervalMode);
        EXPECT_EQ(g.raiseSmallBlindEveryHands, e.raiseSmallBlindEveryHands);
        EXPECT_EQ(g.raiseSmallBlindEveryMinutes, e.raiseSmallBlindEveryMinutes);
        EXPECT_EQ(g.raiseMode, e.raiseMode);
        EXPECT_EQ(g.manualBlindsList, e.manualBlindsList);
        EXPECT_EQ(g.afterManualBlindsMode, e.afterManualBlindsMode);
        EXPECT_EQ(g.afterManualBlindsRaiseValue, e.afterManualBlindsRaiseValue);
    }
}

TEST_F(NewGameDialogTest, RadioKeysThatAreZeroKeepTheCheckedButton)
{
    // Two radio buttons of a group cannot both be checked; with both keys at 1 the minutes button
    // is the one that remains.
    config->writeConfigInt("RaiseBlindsAtHands", 1);
    config->writeConfigInt("RaiseBlindsAtMinutes", 1);
    run([&] { accept(); });
    EXPECT_TRUE(blinds().radioButton_raiseBlindsAtMinutes->isChecked());

    // A key of 0 checks nothing and unchecks nothing. The widgets live on between openings, so the
    // button of the run before is still checked.
    config->writeConfigInt("RaiseBlindsAtHands", 0);
    config->writeConfigInt("RaiseBlindsAtMinutes", 0);
    run([&] { accept(); });
    EXPECT_TRUE(blinds().radioButton_raiseBlindsAtMinutes->isChecked());
}

TEST_F(NewGameDialogTest, CancelledBlindsEditGoesBackToTheSavedBlinds)
{
    config->writeConfigInt("FirstSmallBlind", 20);
    int result = run(
        [&] {
            // The click opens the blinds dialog and returns once that is closed, so the next line
            // already sees the outcome. In between, the answerer passes the blinds window to the
            // second function.
            ui().radioButton_changeBlindsSettings->click();
            EXPECT_TRUE(ui().radioButton_useSavedBlindsSettings->isChecked());
            accept();
        },
        [&](QWidget *blindsWindow) {
            // Edited and then closed without OK: the 400 has to be thrown away, and the game below
            // takes the stored 20.
            blinds().spinBox_firstSmallBlind->setValue(400);
            blindsWindow->close();
        });
    ASSERT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dialog->readGameData().firstSmallBlind, 20);
}

TEST_F(NewGameDialogTest, AcceptedBlindsEditIsUsed)
{
    config->writeConfigInt("FirstSmallBlind", 20);
    run(
        [&] {
            ui().radioButton_changeBlindsSettings->click();
            EXPECT_TRUE(ui().radioButton_changeBlindsSettings->isChecked());
            accept();
        },
        [&](QWidget *) {
            // The same edit as in the cancelled case, this time confirmed with OK, which is what
            // makes it count.
            blinds().spinBox_firstSmallBlind->setValue(400);
            blinds().buttonBox->button(QDialogButtonBox::Ok)->click();
        });
    EXPECT_EQ(dialog->readGameData().firstSmallBlind, 400);

    // The next opening shows the stored values again.
    run([&] { accept(); });
    // The 400 was meant for one game and did not reach the configuration, where FirstSmallBlind is
    // still 20.
    EXPECT_EQ(dialog->readGameData().firstSmallBlind, 20);
}

TEST_F(NewGameDialogTest, EscapeCancelAndCloseReject)
{
    const std::function<void()> ways[] = {
        [&] { QTest::keyClick(dialog.get(), Qt::Key_Escape); },
        [&] { ui().buttonBox->button(QDialogButtonBox::Cancel)->click(); },
        [&] { dialog->close(); },
    };
    // The ways run one after another on the same dialog, so each also shows that it can be opened
    // again after a rejection.
    for (const auto &way : ways)
        EXPECT_EQ(run(way), QDialog::Rejected);
}

TEST(LocalGameSetup, GameFromTheConfiguration)
{
    guiApplication();
    TempConfigHome home;
    ConfigFile config("tavolex_gui_tests", false);
    struct Case {
        int players, atHands, alwaysDouble, afterDouble, afterRaise;
        int expPlayers, expInterval, expRaiseMode, expAfter;
    };
    // Rows hold the five stored keys, then the expected players, interval, raise mode and mode
    // after the list. In {4, 1, 0, 0, 1, 4, 1, 2, 2} the blinds rise by hands (1), follow the
    // manual list (2) and then go up by a value (2). With both after keys at 0 the result is 3,
    // staying at the last blind. The last two rows bound 1 player to 2 and 25 to 10.
    const Case cases[] = {
        {10, 1, 1, 1, 0, 10, 1, 1, 1}, {4, 0, 0, 1, 0, 4, 2, 2, 1}, {4, 1, 0, 0, 1, 4, 1, 2, 2},
        {4, 1, 0, 0, 0, 4, 1, 2, 3},   {1, 1, 1, 1, 0, 2, 1, 1, 1}, {25, 1, 1, 1, 0, 10, 1, 1, 1},
    };
    config.writeConfigInt("StartCash", 4000);
    config.writeConfigInt("FirstSmallBlind", 30);
    config.writeConfigInt("RaiseSmallBlindEveryHands", 5);
    config.writeConfigInt("RaiseSmallBlindEveryMinutes", 9);
    // Stored in descending order on purpose, to show that reading sorts it.
    config.writeConfigIntList("ManualBlindsList", {80, 60});
    config.writeConfigInt("AfterMBAlwaysRaiseValue", 45);
    config.writeConfigInt("GameSpeed", 11);
    for (const Case &c : cases) {
        config.writeConfigInt("NumberOfPlayers", c.players);
        config.writeConfigInt("RaiseBlindsAtHands", c.atHands);
        config.writeConfigInt("AlwaysDoubleBlinds", c.alwaysDouble);
        config.writeConfigInt("AfterMBAlwaysDoubleBlinds", c.afterDouble);
        config.writeConfigInt("AfterMBAlwaysRaiseAbout", c.afterRaise);
        const GameData g = LocalGameSetup::fromConfig(&config);
        SCOPED_TRACE(testing::Message() << "players " << c.players << " hands " << c.atHands << " double "
                                        << c.alwaysDouble << " after " << c.afterDouble << c.afterRaise);
        EXPECT_EQ(g.numberOfPlayers, c.expPlayers);
        EXPECT_EQ(g.startCash, 4000);
        EXPECT_EQ(g.firstSmallBlind, 30);
        EXPECT_EQ(g.raiseIntervalMode, c.expInterval);
        // Just the chosen interval takes its stored number. With hands this gives 5 and the
        // minutes stay at 1; with minutes they are 9 and the hands stay at 8.
        EXPECT_EQ(g.raiseSmallBlindEveryHands, c.expInterval == 1 ? 5 : 8);
        EXPECT_EQ(g.raiseSmallBlindEveryMinutes, c.expInterval == 2 ? 9 : 1);
        EXPECT_EQ(g.raiseMode, c.expRaiseMode);
        // Ascending, as the blinds dialog keeps the list.
        const std::list<int> expectedList = c.expRaiseMode == 2 ? std::list<int>{60, 80} : std::list<int>();
        EXPECT_EQ(g.manualBlindsList, expectedList);
        EXPECT_EQ(g.afterManualBlindsMode, c.expAfter);
        // The stored 45 counts only when raising by a value was chosen; otherwise the field is 0.
        EXPECT_EQ(g.afterManualBlindsRaiseValue, c.expAfter == 2 ? 45 : 0);
        EXPECT_EQ(g.gameSpeed, 11);
        EXPECT_EQ(g.delayBetweenHands, 6);
        EXPECT_EQ(g.timeOutPlayerAction, 20);
    }
}

// A hand-edited configuration cannot start a game that the dialogs could not: a small blind
// of 0 would divide by zero in the computer players, a huge start cash overflow the pot.
TEST(LocalGameSetup, HandEditedSettingsTakeTheDialogsBounds)
{
    guiApplication();
    TempConfigHome home;
    ConfigFile config("tavolex_gui_tests", false);
    // These four keys choose hands, the manual list and raising by a value, so the settings under
    // test are really in use. Otherwise their defaults would appear and hide a missing bound.
    config.writeConfigInt("RaiseBlindsAtHands", 1);
    config.writeConfigInt("AlwaysDoubleBlinds", 0);
    config.writeConfigInt("AfterMBAlwaysDoubleBlinds", 0);
    config.writeConfigInt("AfterMBAlwaysRaiseAbout", 1);
    struct Case {
        int smallBlind, startCash, hands, speed, raiseValue;
        std::list<int> blinds;
        int expSmallBlind, expStartCash, expHands, expSpeed, expRaiseValue;
        std::list<int> expBlinds;
    };
    // Single numbers move to the nearest bound, while list entries outside the range are dropped.
    // An entry has to be above the bounded first small blind and at most 20000. In the second row
    // the small blind -20 becomes 5, so 5 falls away as not higher, 20001 as too high, and 20000
    // stays. In the third the small blind becomes 20000, which leaves no room for an entry. The
    // fourth row is within the bounds and is just sorted.
    const Case cases[] = {
        {0, 300000000, 0, 0, -5, {0, -10, 40, 30}, 5, 1000000, 1, 1, 0, {30, 40}},
        {-20, -1, -3, -7, 25, {5, 20001, 20000}, 5, 1000, 1, 1, 25, {20000}},
        {50000, 999, 100, 12, 30000, {60000, 100}, 20000, 1000, 99, 11, 20000, {}},
        {10, 5000, 12, 6, 100, {40, 20, 30}, 10, 5000, 12, 6, 100, {20, 30, 40}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "small blind " << c.smallBlind << " start cash " << c.startCash);
        config.writeConfigInt("FirstSmallBlind", c.smallBlind);
        config.writeConfigInt("StartCash", c.startCash);
        config.writeConfigInt("RaiseSmallBlindEveryHands", c.hands);
        config.writeConfigInt("GameSpeed", c.speed);
        config.writeConfigInt("AfterMBAlwaysRaiseValue", c.raiseValue);
        config.writeConfigIntList("ManualBlindsList", c.blinds);
        const GameData g = LocalGameSetup::fromConfig(&config);
        EXPECT_EQ(g.firstSmallBlind, c.expSmallBlind);
        EXPECT_EQ(g.startCash, c.expStartCash);
        EXPECT_EQ(g.raiseSmallBlindEveryHands, c.expHands);
        EXPECT_EQ(g.gameSpeed, c.expSpeed);
        EXPECT_EQ(g.afterManualBlindsRaiseValue, c.expRaiseValue);
        EXPECT_EQ(g.manualBlindsList, c.expBlinds);
    }
    // The minutes interval likewise, and no more than 30 manual blinds.
    config.writeConfigInt("RaiseBlindsAtHands", 0);
    config.writeConfigInt("RaiseSmallBlindEveryMinutes", 0);
    config.writeConfigInt("FirstSmallBlind", 10);
    std::list<int> many;
    // Gives the 40 values 11 to 50, each above the small blind of 10, so the range drops none of
    // them. The limit of 30 then keeps 11 to 40.
    for (int b = 1; b <= 40; ++b)
        many.push_back(10 + b);
    config.writeConfigIntList("ManualBlindsList", many);
    const GameData g = LocalGameSetup::fromConfig(&config);
    EXPECT_EQ(g.raiseSmallBlindEveryMinutes, 1);
    // Stops the test on a wrong size, because front() and back() are undefined on an empty list.
    ASSERT_EQ(g.manualBlindsList.size(), 30u);
    EXPECT_EQ(g.manualBlindsList.front(), 11);
    EXPECT_EQ(g.manualBlindsList.back(), 40);
}

// A blinds list that the configuration holds reaches a game through the dialog too, so the
// dialog's settings are bounded the same way.
TEST_F(NewGameDialogTest, BlindsListFromTheConfigurationIsBounded)
{
    config->writeConfigInt("FirstSmallBlind", 10);
    config->writeConfigInt("AlwaysDoubleBlinds", 0);
    config->writeConfigInt("ManualBlindsOrder", 1);
    // With a first small blind of 10 the entries 0 and -4 fall away, and the remaining 50 and 30
    // come out ascending.
    config->writeConfigIntList("ManualBlindsList", {0, 50, -4, 30});
    ASSERT_EQ(run([&] { accept(); }), QDialog::Accepted);
    const GameData g = LocalGameSetup::fromDialog(*dialog);
    EXPECT_EQ(g.raiseMode, raiseModeManualBlinds);
    EXPECT_EQ(g.manualBlindsList, (std::list<int>{30, 50}));
}

TEST(LocalGameSetup, FirstDealerIsAnySeatOfTheGame)
{
    // Two is the smallest and ten the largest number of players that the settings allow.
    for (int players : {2, 3, 10}) {
        GameData g;
        g.numberOfPlayers = players;
        std::vector<int> seen(players, 0);
        // Enough draws to make a missing seat no matter of chance: if ten seats are equally
        // likely, one of them stays out of 400 draws with a probability of 0.9 to the power of
        // 400, far below one in a billion.
        for (int i = 0; i < 400; ++i) {
            const StartData s = LocalGameSetup::startData(g);
            ASSERT_EQ(s.numberOfPlayers, players);
            // Seats count from 0, so the number of players itself is already too high. It has to
            // be an assertion that stops the test, as the id is the index into seen in the next
            // line.
            ASSERT_LT(s.startDealerPlayerId, static_cast<unsigned>(players));
            ++seen[s.startDealerPlayerId];
        }
        for (int seat = 0; seat < players; ++seat)
            EXPECT_GT(seen[seat], 0) << players << " players, seat " << seat;
    }
}

} // namespace

/*
 * Runs the network game dialog modally on a fresh configuration and checks both ends of it: what
 * the form shows for given Net keys, and what game data comes out once it is accepted. The fixture
 * builds the dialog before a test writes its keys, so the values have to be picked up when the
 * dialog runs. Each test therefore writes keys, starts the runner with a callback that plays the
 * user, and looks at the form or the result after the dialog has closed.
 */
#include "core/configfile.h"
#include "gui/dialogs/dialogrunner.h"
#include "gui/qt/dialogs/changecompleteblindsdialogimpl.h"
#include "gui/qt/dialogs/createnetworkgamedialogimpl.h"
#include "support/tempconfighome.h"
#include "ui_changeCompleteBlindsDialog.h"
#include "ui_createNetworkGameDialog.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

class CreateNetworkGameDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application object has to exist before any widget is built, which is why the dialog
        // is made here and held by pointer.
        guiApplication();
        config = std::make_unique<ConfigFile>("tavolex_gui_tests", false);
        dialog = std::make_unique<createNetworkGameDialogImpl>(nullptr, config.get());
    }
    Ui::createNetworkGameDialog &ui() { return dialog->form(); }
    Ui::changeCompleteBlindsDialog &blinds() { return dialog->getChangeCompleteBlindsDialog()->form(); }

    // Members are destroyed from the last to the first, so the dialog goes before the config whose
    // raw pointer it was given.
    TempConfigHome home;
    std::unique_ptr<ConfigFile> config;
    std::unique_ptr<createNetworkGameDialogImpl> dialog;
    DialogRunner runner;
};

TEST_F(CreateNetworkGameDialogTest, FillsFromTheNetworkKeysWithinTheFieldBounds)
{
    struct Case {
        int players, cash, delay, timeout;
        int shownPlayers, shownCash, shownDelay, shownTimeout;
    };
    // The first row lies at or below the lower bounds (1 player shows as 2, 500 cash as 1000), the
    // second above the upper ones (12 players show as 10, a delay of 25 as 20). The third is in
    // range and must come through unchanged.
    const Case cases[] = {{1, 500, 3, 0, 2, 1000, 5, 0},
                          {12, 2000000, 25, 90, 10, 1000000, 20, 60},
                          {6, 1234, 9, 33, 6, 1234, 9, 33}};
    for (const Case &c : cases) {
        config->writeConfigInt("NetNumberOfPlayers", c.players);
        config->writeConfigInt("NetStartCash", c.cash);
        config->writeConfigInt("NetDelayBetweenHands", c.delay);
        config->writeConfigInt("NetTimeOutPlayerAction", c.timeout);
        runner.run(dialog.get(), [&] { ui().pushButton_cancel->click(); });
        SCOPED_TRACE(c.players);
        EXPECT_EQ(ui().spinBox_quantityPlayers->value(), c.shownPlayers);
        EXPECT_EQ(ui().spinBox_startCash->value(), c.shownCash);
        EXPECT_EQ(ui().spinBox_netDelayBetweenHands->value(), c.shownDelay);
        EXPECT_EQ(ui().spinBox_netTimeOutPlayerAction->value(), c.shownTimeout);
    }
    // Every start cash can be stepped, one by one.
    EXPECT_EQ(ui().spinBox_startCash->singleStep(), 1);
}

TEST_F(CreateNetworkGameDialogTest, AcceptedDialogGivesTheNetworkGame)
{
    config->writeConfigInt("NetNumberOfPlayers", 4);
    config->writeConfigInt("NetStartCash", 5000);
    config->writeConfigInt("NetDelayBetweenHands", 11);
    config->writeConfigInt("NetTimeOutPlayerAction", 15);
    config->writeConfigInt("GameSpeed", 8);
    config->writeConfigInt("NetFirstSmallBlind", 40);
    config->writeConfigInt("NetAlwaysDoubleBlinds", 0);
    config->writeConfigInt("NetManualBlindsOrder", 1);
    // Stored out of order on purpose: the game data must hold the list sorted, 80 before 200.
    config->writeConfigIntList("NetManualBlindsList", {200, 80});
    config->writeConfigInt("FirstSmallBlind", 999); // the local key plays no part

    // Escape is ignored; Return creates the game.
    const int result = runner.run(dialog.get(), [&] {
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible());
        QTest::keyClick(dialog.get(), Qt::Key_Return);
    });
    ASSERT_EQ(result, QDialog::Accepted);
    const GameData g = dialog->readGameData();
    EXPECT_EQ(g.numberOfPlayers, 4);
    EXPECT_EQ(g.startCash, 5000);
    EXPECT_EQ(g.delayBetweenHands, 11);
    EXPECT_EQ(g.timeOutPlayerAction, 15);
    EXPECT_EQ(g.gameSpeed, 8);
    EXPECT_EQ(g.firstSmallBlind, 40);
    EXPECT_EQ(g.raiseMode, raiseModeManualBlinds);
    EXPECT_EQ(g.manualBlindsList, (std::list<int>{80, 200}));
    EXPECT_EQ(g.gameType, gameTypeNormal);
}

TEST_F(CreateNetworkGameDialogTest, CancelledBlindsEditIsDropped)
{
    config->writeConfigInt("NetFirstSmallBlind", 30);
    const int result = runner.run(
        dialog.get(),
        [&] {
            ui().radioButton_changeBlindsSettings->click();
            EXPECT_TRUE(ui().radioButton_useSavedBlindsSettings->isChecked());
            ui().pushButton_createGame->click();
        },
        [&](QWidget *blindsWindow) {
            // The 700 is typed into the blinds window, which is then closed without being
            // accepted, so the stored 30 must survive.
            blinds().spinBox_firstSmallBlind->setValue(700);
            blindsWindow->close();
        });
    ASSERT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dialog->readGameData().firstSmallBlind, 30);
    // Closing the window counts as a rejection. The runner's result starts at -2, so Rejected can
    // only come from exec.
    EXPECT_EQ(runner.run(dialog.get(), [&] { dialog->close(); }), QDialog::Rejected);
}

} // namespace

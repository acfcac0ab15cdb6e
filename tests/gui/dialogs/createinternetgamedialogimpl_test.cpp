/*
 * Checks the dialog that creates an internet game: how stored settings fill it, what guests and
 * the game types may change, and how names are cleaned. The fixture writes the settings and builds
 * the dialog, but the values are read when exec starts, so a test can still change the config
 * before it calls run. The user's steps happen while exec blocks. The game data, name and password
 * can be read from the widgets during that time or after closing.
 */
#include "core/configfile.h"
#include "gui/dialogs/dialogrunner.h"
#include "gui/qt/dialogs/changecompleteblindsdialogimpl.h"
#include "gui/qt/dialogs/createinternetgamedialogimpl.h"
#include "support/tempconfighome.h"
#include "ui_changeCompleteBlindsDialog.h"
#include "ui_createInternetGameDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

class CreateInternetGameDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guiApplication();
        config = std::make_unique<ConfigFile>("tavolex_gui_tests", false);
        config->writeConfigInt("NetNumberOfPlayers", 5);
        config->writeConfigInt("NetStartCash", 3000);
        config->writeConfigInt("NetFirstSmallBlind", 25);
        config->writeConfigInt("InternetGameAllowSpectators", 0);
        config->writeConfigInt("UseInternetGamePassword", 1);
        config->writeConfigString("InternetGamePassword", "secret");
        config->writeConfigString("InternetGameName", "  Friday   night  game ");
        // The stored number is a position in the list of game types; 1 is the type for registered
        // players only.
        config->writeConfigInt("InternetGameType", 1);
        dialog = std::make_unique<createInternetGameDialogImpl>(nullptr, config.get());
    }
    Ui::createInternetGameDialog &ui() { return dialog->form(); }
    // The blinds belong to a dialog of their own that the game dialog holds, so their widgets are
    // reached through it.
    Ui::changeCompleteBlindsDialog &blinds() { return dialog->getChangeCompleteBlindsDialog()->form(); }
    // Opens the dialog as a guest or registered player, performs the user's steps and returns the
    // result of exec. The -2 is no dialog result and remains if exec never returned.
    int run(bool guest, const QString &name, std::function<void()> user)
    {
        int result = -2;
        runner.around(dialog.get(), [&] { result = dialog->exec(guest, name); }, user);
        return result;
    }

    TempConfigHome home;
    std::unique_ptr<ConfigFile> config;
    std::unique_ptr<createInternetGameDialogImpl> dialog;
    DialogRunner runner;
};

TEST_F(CreateInternetGameDialogTest, RegisteredPlayerGetsTheStoredGame)
{
    const int result = run(false, "Ann", [&] {
        EXPECT_TRUE(ui().lineEdit_Password->isEnabled());
        EXPECT_EQ(ui().lineEdit_Password->text(), "secret");
        // Escape must not close this dialog. Return does, and accepts it, which the result below
        // confirms.
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible());
        QTest::keyClick(dialog.get(), Qt::Key_Return);
    });
    ASSERT_EQ(result, QDialog::Accepted);
    const GameData g = dialog->readGameData();
    EXPECT_EQ(g.gameType, gameTypeRegisteredOnly);
    EXPECT_EQ(g.numberOfPlayers, 5);
    EXPECT_EQ(g.startCash, 3000);
    EXPECT_EQ(g.firstSmallBlind, 25);
    EXPECT_FALSE(g.allowSpectators);
    // Blanks at both ends are removed and each run of blanks inside becomes a single one.
    EXPECT_EQ(dialog->readGameName(), "Friday night game");
    EXPECT_EQ(dialog->readPassword(), "secret");
}

TEST_F(CreateInternetGameDialogTest, GuestPlaysAStandardGameUnderHisOwnName)
{
    // Stores the ranking type, which a guest may not use: the dialog falls back to the normal type
    // and locks the choice. The stored game name gives way to one made from the guest's name.
    config->writeConfigInt("InternetGameType", 3);
    run(true, "Guest00042", [&] { ui().pushButton_createGame->click(); });
    EXPECT_EQ(ui().lineEdit_gameName->text(), "Guest00042's game");
    EXPECT_FALSE(ui().lineEdit_gameName->isEnabled());
    EXPECT_FALSE(ui().comboBox_gameType->isEnabled());
    EXPECT_EQ(dialog->readGameData().gameType, gameTypeNormal);
}

TEST_F(CreateInternetGameDialogTest, GameTypesSetTheirRules)
{
    run(false, "Ann", [&] {
        // A ranking game has fixed rules. They replace the stored 5 players, cash of 3000 and
        // first blind of 25 with 10, 10000 and 50, and the password is cleared because such a game
        // can't have one.
        ui().comboBox_gameType->setCurrentIndex(3);
        EXPECT_FALSE(ui().checkBox_Password->isChecked());
        EXPECT_FALSE(ui().checkBox_Password->isEnabled());
        EXPECT_TRUE(ui().lineEdit_Password->text().isEmpty());
        EXPECT_TRUE(ui().radioButton_useSavedBlindsSettings->isHidden());
        // The two labels stand in for the blinds options, which are hidden while the rules are
        // fixed.
        EXPECT_FALSE(dialog->rankingBlindLabel()->isHidden());
        EXPECT_EQ(dialog->rankingBlindLabel()->text(), "<i>First small blind: $50</i>");
        EXPECT_EQ(dialog->rankingRaiseLabel()->text(), "<i>Double blinds every 11'th hand</i>");
        const GameData ranking = dialog->readGameData();
        EXPECT_EQ(ranking.gameType, gameTypeRanking);
        EXPECT_EQ(ranking.numberOfPlayers, 10);
        EXPECT_EQ(ranking.startCash, 10000);
        EXPECT_EQ(ranking.firstSmallBlind, 50);
        EXPECT_EQ(ranking.raiseIntervalMode, raiseIntervalHands);
        EXPECT_EQ(ranking.raiseSmallBlindEveryHands, 11);
        EXPECT_EQ(ranking.raiseMode, raiseModeDoubleBlinds);
        EXPECT_TRUE(ranking.allowSpectators);
        EXPECT_FALSE(ui().spinBox_quantityPlayers->isEnabled());

        ui().comboBox_gameType->setCurrentIndex(0);
        EXPECT_FALSE(ui().checkBox_Password->isChecked()); // not restored
        EXPECT_TRUE(ui().checkBox_Password->isEnabled());
        EXPECT_FALSE(ui().radioButton_useSavedBlindsSettings->isHidden());
        EXPECT_TRUE(dialog->rankingBlindLabel()->isHidden());
        // Leaving the ranking type brings back the stored players and blinds, but the password
        // stays off until the user sets it again.
        EXPECT_EQ(ui().spinBox_quantityPlayers->value(), 5);
        EXPECT_EQ(blinds().spinBox_firstSmallBlind->value(), 25);

        // Sets a password again, so that the next change of type has something to clear. Type 2
        // also forbids a password but, unlike ranking, leaves the number of players open.
        ui().checkBox_Password->setChecked(true);
        ui().lineEdit_Password->setText("pw");
        ui().comboBox_gameType->setCurrentIndex(2);
        EXPECT_FALSE(ui().checkBox_Password->isEnabled());
        EXPECT_TRUE(ui().lineEdit_Password->text().isEmpty());
        EXPECT_TRUE(ui().spinBox_quantityPlayers->isEnabled());
        // Ends exec, which would otherwise keep waiting.
        ui().pushButton_cancel->click();
    });
}

TEST_F(CreateInternetGameDialogTest, NamesAndTimeBounds)
{
    // Each of these three values is outside what the dialog accepts: the 60 characters are cut to
    // 48, the time of 0 is raised to 5, and position 7 falls back to the first type.
    config->writeConfigString("InternetGameName", std::string(60, 'x'));
    config->writeConfigInt("NetTimeOutPlayerAction", 0);
    config->writeConfigInt("InternetGameType", 7); // not a position of the list
    const int result = run(false, "Ann", [&] {
        EXPECT_EQ(ui().lineEdit_gameName->text(), QString(48, 'x'));
        EXPECT_EQ(ui().spinBox_netTimeOutPlayerAction->value(), 5);
        EXPECT_EQ(ui().comboBox_gameType->currentIndex(), 0);
        // A name of blanks is refused without a message.
        ui().lineEdit_gameName->setText("   ");
        // The dialog stays open and marks the field with a red border. The next try with a usable
        // name is accepted and removes the border.
        ui().pushButton_createGame->click();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(ui().lineEdit_gameName->styleSheet(), "border: 1px solid red;");
        ui().lineEdit_gameName->setText(" a  b ");
        ui().pushButton_createGame->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    // The refused name was shown by the border alone, and no message box came up during the run.
    EXPECT_TRUE(runner.boxes.empty());
    EXPECT_TRUE(ui().lineEdit_gameName->styleSheet().isEmpty());
    EXPECT_EQ(dialog->readGameName(), "a b");
}

} // namespace

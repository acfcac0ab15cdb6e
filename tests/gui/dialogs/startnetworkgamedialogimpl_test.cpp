/*
 * Drives the network game waiting room without a server: the tests call the methods that report
 * joins, leaves and admin changes, press the buttons, and read back the widgets. What the room
 * sends out, namely start requests, kicks and sounds, is caught by overridden virtual calls and
 * kept as strings in one list, in call order. The fixture builds the configuration, then a session
 * with a fake client, then the dialog on top of both. Steps that need the room open go through the
 * runner, which hands back the dialog result and collects the message boxes raised meanwhile.
 */
#include "core/configfile.h"
#include "gui/dialogs/dialogrunner.h"
#include "gui/qt/chat/chattools.h"
#include "gui/qt/dialogs/startnetworkgamedialogimpl.h"
#include "gui/qt/shell/session.h"
#include "gui/shell/fakesessionclient.h"
#include "support/tempconfighome.h"
#include "ui_startNetworkGameDialog.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The waiting room with what leaves it recorded.
class TestWaitingRoom : public startNetworkGameDialogImpl
{
public:
    using startNetworkGameDialogImpl::startNetworkGameDialogImpl;
    // Starts, kicks and sounds share this list, so a test that compares it whole must keep sounds
    // out, either by leaving the dialog hidden while players join or by switching the notification
    // off.
    std::vector<std::string> sent;

protected:
    void sendStartEvent(bool fill) override { sent.push_back(fill ? "start(fill)" : "start"); }
    void sendKickPlayer(unsigned id) override { sent.push_back("kick(" + std::to_string(id) + ")"); }
    void playNotificationSound(const std::string &name) override { sent.push_back("sound(" + name + ")"); }
};

class WaitingRoomTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is constructed, so this comes
        // before the dialog is made.
        guiApplication();
        config = std::make_unique<ConfigFile>("tavolex_gui_tests", false);
        config->writeConfigString("MyName", "Ann");
        // The helper is a local object; the shared pointers taken from it keep the session and its
        // client alive after SetUp returns.
        SessionWithFakeClient fake(config.get(), Session::GAME_TYPE_NETWORK);
        session = fake.session;
        client = fake.client;
        // The client holds one LAN game with three seats. The seat label after gameCreated and the
        // moment of the "game ready" sound both depend on this 3.
        client->currentGameId = startNetworkGameDialogImpl::LanGameId;
        client->game.data.numberOfPlayers = 3;
        dialog = std::make_unique<TestWaitingRoom>(nullptr, config.get());
        dialog->setSession(session);
    }
    Ui::startNetworkGameDialog &ui() { return dialog->form(); }
    QStringList names() const
    {
        QStringList result;
        for (int i = 0; i < dialog->form().treeWidget->topLevelItemCount(); ++i)
            result << dialog->form().treeWidget->topLevelItem(i)->text(0);
        return result;
    }
    // Picks the sounds out of the mixed list. Searching backwards from position 0 can match only
    // at the start of the string, so this is a prefix test.
    std::vector<std::string> sounds() const
    {
        std::vector<std::string> result;
        for (const std::string &s : dialog->sent)
            if (s.rfind("sound(", 0) == 0)
                result.push_back(s);
        return result;
    }

    // Members are destroyed in reverse order, so the dialog goes before the session and before the
    // configuration it holds a plain pointer to, and the temporary home goes last.
    TempConfigHome home;
    std::unique_ptr<ConfigFile> config;
    std::shared_ptr<Session> session;
    std::shared_ptr<FakeSessionClient> client;
    std::unique_ptr<TestWaitingRoom> dialog;
    DialogRunner runner;
};

TEST_F(WaitingRoomTest, HostSeesTheAdminControlsAndStartsOnceTwoAreListed)
{
    dialog->clearDialog();
    dialog->setMaxPlayerNumber(3);
    EXPECT_EQ(ui().label_maxPlayerNumber->text(), "3");
    dialog->joinedNetworkGame(100, "Ann", true);
    // The dialog has not been shown yet, so isVisible() would be false for every widget.
    // isHidden() tells whether the control itself was hidden, which is what the admin role
    // changes.
    EXPECT_FALSE(ui().pushButton_startGame->isHidden());
    EXPECT_FALSE(ui().pushButton_Kick->isHidden());
    EXPECT_FALSE(ui().checkBox_fillUpWithComputerOpponents->isHidden());
    EXPECT_FALSE(ui().pushButton_startGame->isEnabled());
    dialog->addConnectedPlayer(101, "Bob", false);
    EXPECT_TRUE(ui().pushButton_startGame->isEnabled());
    dialog->removePlayer(101, "Bob");
    EXPECT_FALSE(ui().pushButton_startGame->isEnabled());
    // Brings the list back to two players. A click on a disabled button does nothing, so without
    // Cid the run below would never be accepted.
    dialog->addConnectedPlayer(102, "Cid", false);

    // Start closes the room first, then sends the request with the fill-up choice.
    const int result = runner.run(dialog.get(), [&] {
        ui().checkBox_fillUpWithComputerOpponents->setChecked(true);
        ui().pushButton_startGame->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dialog->sent.back(), "start(fill)");
}

// The admin role follows the player id passed to newGameAdmin: 101 is Bob and leaves Ann's
// controls hidden, 105 is Ann's own id and reveals them.
TEST_F(WaitingRoomTest, JoiningPlayerBecomesAdminOnlyWhenNamed)
{
    dialog->joinedNetworkGame(105, "Ann", false);
    dialog->addConnectedPlayer(101, "Bob", true);
    EXPECT_TRUE(ui().pushButton_startGame->isHidden());
    EXPECT_TRUE(ui().pushButton_Kick->isHidden());
    dialog->newGameAdmin(101, "Bob");
    EXPECT_FALSE(dialog->isAdmin());
    EXPECT_TRUE(ui().pushButton_startGame->isHidden());
    // With Bob gone Ann is alone, so the start button appears with her new role but stays disabled
    // until a second player is listed.
    dialog->removePlayer(101, "Bob");
    dialog->newGameAdmin(105, "Ann");
    EXPECT_TRUE(dialog->isAdmin());
    EXPECT_FALSE(ui().pushButton_startGame->isHidden());
    EXPECT_FALSE(ui().pushButton_startGame->isEnabled());
}

// Ids and names are made to disagree on purpose. The rows go from Ann, Bob, Bob to Ann, Bob, Bea
// by the rename of 102. Removing 101 under the name "Bea" must then drop the remaining Bob; a
// match by name would drop the wrong row. The unknown id 999 changes nothing, even with the name
// of a listed player.
TEST_F(WaitingRoomTest, RowsFollowThePlayerIdsNotTheNames)
{
    dialog->joinedNetworkGame(100, "Ann", true);
    dialog->addConnectedPlayer(101, "Bob", false);
    dialog->addConnectedPlayer(102, "Bob", false);
    dialog->updatePlayer(102, "Bea");
    dialog->updatePlayer(999, "Nobody");
    dialog->removePlayer(101, "Bea");
    dialog->removePlayer(999, "Ann");
    EXPECT_EQ(names(), (QStringList{"Ann", "Bea"}));

    // The id 77 differs from the id of the client's current game, yet the label shows that game's
    // three seats.
    dialog->gameCreated(77);
    EXPECT_EQ(ui().label_maxPlayerNumber->text(), "3"); // the LAN game 1 of the client

    dialog->clearDialog();
    EXPECT_TRUE(names().isEmpty());
    EXPECT_EQ(ui().label_maxPlayerNumber->text(), "0");
    EXPECT_EQ(dialog->getOwnPlayerId(), 0u);
    EXPECT_TRUE(ui().pushButton_startGame->isHidden());
}

TEST_F(WaitingRoomTest, KickRefusesTheOwnNameAndIsDisabledAfterEveryPress)
{
    dialog->joinedNetworkGame(100, "Ann", true);
    dialog->addConnectedPlayer(101, "Bob", false);
    runner.around(dialog.get(), [&] {
        ui().treeWidget->setCurrentItem(ui().treeWidget->topLevelItem(0));
        EXPECT_FALSE(ui().pushButton_Kick->isEnabled()) << "not offered for the own row";
        // Reached without the button all the same, the own row is refused here.
        dialog->kickPlayer();
        EXPECT_FALSE(ui().pushButton_Kick->isEnabled());
        ui().treeWidget->setCurrentItem(ui().treeWidget->topLevelItem(1));
        EXPECT_TRUE(ui().pushButton_Kick->isEnabled());
        // Nothing removes Bob's row here, so the button goes disabled because of the press itself
        // and not because the list changed.
        ui().pushButton_Kick->click();
        EXPECT_FALSE(ui().pushButton_Kick->isEnabled());
    });
    EXPECT_EQ(runner.boxes, std::vector<QString>{"Server Error|You should not kick yourself from this game!"});
    // The refused kick of the own row left no entry; only the press on Bob's row was sent.
    EXPECT_EQ(dialog->sent, std::vector<std::string>{"kick(101)"});
}

// The host kicks Bob: Bob's row goes and the list moves the current row to a neighbour, the
// host's own row when Bob was the only other player. Kick is offered only while the row that
// shows as chosen is another player's, so that a second press never earns "You should not
// kick yourself" and never kicks a player the host does not see chosen.
TEST_F(WaitingRoomTest, KickIsOfferedOnlyWhileAnotherPlayersRowIsChosen)
{
    // Players join while the dialog is open in this test, and their sounds would land among the
    // kicks that are compared exactly below.
    config->writeConfigInt("PlayNetworkGameNotification", 0);
    const std::vector<std::vector<QString>> rooms = {{"Ann", "Bob"}, {"Ann", "Bob", "Cid"}};
    for (const auto &names : rooms) {
        SCOPED_TRACE(names.size());
        // Both rooms use the same dialog, so the rows and the record of the previous pass have to
        // go first.
        dialog->clearDialog();
        dialog->sent.clear();
        std::vector<std::string> expected = {"kick(101)"};
        const int result = runner.run(dialog.get(), [&] {
            QTreeWidget *tree = ui().treeWidget;
            dialog->joinedNetworkGame(100, names[0], true);
            for (size_t i = 1; i < names.size(); ++i)
                dialog->addConnectedPlayer(100 + static_cast<unsigned>(i), names[i], false);
            // At open the list may make the own row current without anybody choosing it.
            tree->setFocus();
            EXPECT_FALSE(ui().pushButton_Kick->isEnabled()) << "at open";

            tree->setCurrentItem(tree->topLevelItem(1));
            EXPECT_TRUE(ui().pushButton_Kick->isEnabled());
            ui().pushButton_Kick->click();
            // The kick is only recorded, so the removal that would answer it is reported by hand.
            dialog->removePlayer(101, "Bob");

            const QList<QTreeWidgetItem *> chosen = tree->selectedItems();
            // Which neighbour becomes current is left to the list, so the expectation is read from
            // the tree: exactly one selected row, the same as the current one, whose stored id is
            // not the host's 100.
            const bool otherPlayerChosen = chosen.size() == 1 && chosen.front() == tree->currentItem() &&
                                           chosen.front()->data(0, Qt::UserRole).toUInt() != 100;
            EXPECT_EQ(ui().pushButton_Kick->isEnabled(), otherPlayerChosen) << "after the removal";
            if (names.size() == 2) {
                EXPECT_FALSE(ui().pushButton_Kick->isEnabled()) << "only the own row is left";
            }
            // Worked out before the press, because the press disables the button. If Cid's row was
            // chosen, the record must be kick(101), kick(102); otherwise the second press falls on
            // a disabled button and adds nothing.
            if (ui().pushButton_Kick->isEnabled())
                expected.push_back("kick(" + std::to_string(chosen.front()->data(0, Qt::UserRole).toUInt()) + ")");
            ui().pushButton_Kick->click();

            // Choosing decides: the own row no, another player's yes, nothing chosen no.
            tree->setCurrentItem(tree->topLevelItem(0));
            EXPECT_FALSE(ui().pushButton_Kick->isEnabled());
            if (tree->topLevelItemCount() > 1) {
                tree->setCurrentItem(tree->topLevelItem(1));
                EXPECT_TRUE(ui().pushButton_Kick->isEnabled());
                // Clearing the selection leaves the current row as it is, so this catches a button
                // that follows the current row alone.
                tree->clearSelection();
                EXPECT_FALSE(ui().pushButton_Kick->isEnabled());
            }
            dialog->reject();
        });
        EXPECT_EQ(result, QDialog::Rejected);
        // The message is evaluated only when the expectation fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(runner.boxes.empty()) << runner.boxes.front().toStdString();
        EXPECT_EQ(dialog->sent, expected);
    }
}

TEST_F(WaitingRoomTest, JoinSoundsPlayWhileShownAndSwitchedOn)
{
    // Hidden: nothing plays.
    dialog->joinedNetworkGame(100, "Ann", true);
    EXPECT_TRUE(sounds().empty());
    dialog->show();
    dialog->addConnectedPlayer(101, "Bob", false);
    dialog->addConnectedPlayer(102, "Cid", false); // the third of three seats
    // With three seats, Bob as the second player gives the plain join sound; Cid fills the table
    // and gives the ready sound in its place, not both.
    EXPECT_EQ(sounds(), (std::vector<std::string>{"sound(playerconnected)", "sound(onlinegameready)"}));
    config->writeConfigInt("PlayNetworkGameNotification", 0);
    dialog->addConnectedPlayer(103, "Dan", false);
    // The count stays at two, which shows that the setting is read at each join and not just when
    // the dialog is built.
    EXPECT_EQ(sounds().size(), 2u);
    dialog->hide();
}

TEST_F(WaitingRoomTest, GameStartReportAcceptsHalfASecondLaterAndEscapeDoesNothing)
{
    const int result = runner.run(dialog.get(), [&] {
        // A plain QDialog rejects itself on Escape, so staying visible has to come from the room's
        // own handling.
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible());
        dialog->refresh(8);
        EXPECT_FALSE(dialog->isStartPending());
        dialog->refresh(9);
        EXPECT_TRUE(dialog->isStartPending());
        EXPECT_TRUE(dialog->isVisible());
    });
    // No step closes the dialog, so the result comes from the start left pending by refresh(9),
    // after the steps have finished.
    EXPECT_EQ(result, QDialog::Accepted);

    // Cancel rejects and withdraws a pending start.
    const int cancelled = runner.run(dialog.get(), [&] {
        dialog->refresh(9);
        ui().pushButton_cancel->click();
    });
    EXPECT_EQ(cancelled, QDialog::Rejected);
    EXPECT_FALSE(dialog->isStartPending());
}

TEST_F(WaitingRoomTest, UpAndDownWalkTheChatHistory)
{
    ChatTools *chat = dialog->getMyChat();
    for (const char *line : {"first", "second"})
        chat->fillChatLinesHistory(line);
    runner.around(dialog.get(), [&] {
        dialog->show();
        dialog->activateWindow();
        // Keyboard focus is given only within an active window, so the focus check below depends
        // on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        ui().lineEdit_ChatInput->setFocus();
        ASSERT_TRUE(ui().lineEdit_ChatInput->hasFocus());
        QTest::keyClick(ui().lineEdit_ChatInput, Qt::Key_Up);
        EXPECT_EQ(ui().lineEdit_ChatInput->text(), "second");
        QTest::keyClick(ui().lineEdit_ChatInput, Qt::Key_Up);
        EXPECT_EQ(ui().lineEdit_ChatInput->text(), "first");
        QTest::keyClick(ui().lineEdit_ChatInput, Qt::Key_Up); // no further than the history
        EXPECT_EQ(ui().lineEdit_ChatInput->text(), "first");
        QTest::keyClick(ui().lineEdit_ChatInput, Qt::Key_Down);
        EXPECT_EQ(ui().lineEdit_ChatInput->text(), "second");
        QTest::keyClick(ui().lineEdit_ChatInput, Qt::Key_Down);
        // One step down past the newest line empties the input.
        EXPECT_TRUE(ui().lineEdit_ChatInput->text().isEmpty());
        // Another key starts again from the newest line.
        QTest::keyClick(ui().lineEdit_ChatInput, Qt::Key_Up);
        QTest::keyClick(ui().lineEdit_ChatInput, Qt::Key_Up);
        // Two steps up have reached "first", where a further Up would stay. The other key resets
        // the position, so the next Up gives "second" again.
        QTest::keyClick(ui().lineEdit_ChatInput, Qt::Key_F5);
        QTest::keyClick(ui().lineEdit_ChatInput, Qt::Key_Up);
        EXPECT_EQ(ui().lineEdit_ChatInput->text(), "second");
        dialog->hide();
    });
}

} // namespace

// Pictures of the network dialogs for a person to look at, made only on request:
//   TAVOLEX_SCREENSHOT_DIR=/tmp/shots xvfb-run -a build/bin/tavolex_gui_tests --gtest_filter='DialogScreenshots.*'
#include "core/configfile.h"
#include "gui/qt/chat/chattools.h"
#include "gui/qt/dialogs/changecontentdialogimpl.h"
#include "gui/qt/dialogs/connecttoserverdialogimpl.h"
#include "gui/qt/dialogs/createinternetgamedialogimpl.h"
#include "gui/qt/dialogs/createnetworkgamedialogimpl.h"
#include "gui/qt/dialogs/internetgamelogindialogimpl.h"
#include "gui/qt/dialogs/joinnetworkgamedialogimpl.h"
#include "gui/qt/dialogs/selectavatardialogimpl.h"
#include "gui/qt/dialogs/serverlistdialogimpl.h"
#include "gui/qt/dialogs/startnetworkgamedialogimpl.h"
#include "gui/qt/dialogs/timeoutmsgboximpl.h"
#include "support/guiapplication.h"
#include "support/tempconfighome.h"
#include "ui_ServerListDialog.h"
#include "ui_createInternetGameDialog.h"
#include "ui_joinNetworkGameDialog.h"
#include "ui_selectAvatarDialog.h"
#include "ui_startNetworkGameDialog.h"

#include <QDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Supplies fixed server data by id, so the list can be drawn although the dialog gets null
// pointers in place of its first two arguments. Id 1 gives the European server, any other id the
// American one.
class ShotServerList : public serverListDialogImpl
{
public:
    using serverListDialogImpl::serverListDialogImpl;

protected:
    ServerInfo serverInfo(unsigned id) const override
    {
        ServerInfo s;
        s.name = id == 1 ? "Tavolex Europe" : "Tavolex Americas";
        s.country = id == 1 ? "Germany" : "Brazil";
        return s;
    }
};

TEST(DialogScreenshots, SaveEachDialog)
{
    // An unset variable and an empty one both read as an empty string, so either skips the test
    // before any window or folder is made.
    const QString folder = qEnvironmentVariable("TAVOLEX_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "set TAVOLEX_SCREENSHOT_DIR to save the pictures";
    guiApplication();
    QDir().mkpath(folder);
    TempConfigHome home;
    ConfigFile config("tavolex_gui_tests", false);
    // The macro must be a string literal, because the slash is joined to it at compile time.
    config.writeConfigString("AppDataDir", TAVOLEX_BUILD_DATA_DIR "/");
    QDir().mkpath(QString::fromStdString(config.readConfigString("UserDataDir")));

    // Shows the window without exec, lets the event loop run for 150 ms so that layout and
    // painting can finish, saves the picture and hides the window again. The same dialog can thus
    // be shot several times in different states.
    auto shoot = [&](QWidget &w, const char *name) {
        w.show();
        QTest::qWait(150);
        EXPECT_TRUE(w.grab().save(folder + "/" + name + ".png")) << name;
        w.hide();
    };

    createNetworkGameDialogImpl createNet(nullptr, &config);
    // The form is filled by hand because shoot only shows the dialog and does not run its exec.
    createNet.fillFormular();
    shoot(createNet, "create-network-game");

    createInternetGameDialogImpl createInternet(nullptr, &config);
    createInternet.fillFormular(false, "Ann");
    shoot(createInternet, "create-internet-game");
    createInternet.form().comboBox_gameType->setCurrentIndex(3);
    shoot(createInternet, "create-internet-game-ranking");

    joinNetworkGameDialogImpl join(nullptr, &config);
    // Fixed answers, IPv6 present and SCTP absent, keep the picture the same on every machine.
    join.setSocketTests([] { return true; }, [] { return false; });
    // The exec below blocks, so the work is queued beforehand and runs inside its event loop. The
    // picture is taken directly rather than with shoot, since hiding a dialog ends its exec. The
    // final reject is what lets the test go on.
    QTimer::singleShot(200, &join, [&] {
        join.form().lineEdit_ipAddress->setText("192.168.1.20");
        join.form().lineEdit_profileName->setText("kitchen");
        join.form().pushButton_save->click();
        join.form().lineEdit_ipAddress->setText("poker.example.org");
        join.form().lineEdit_profileName->setText("club");
        join.form().pushButton_save->click();
        QTest::qWait(100);
        EXPECT_TRUE(join.grab().save(folder + "/join-network-game.png"));
        join.reject();
    });
    join.exec();

    startNetworkGameDialogImpl room(nullptr, &config);
    room.setMaxPlayerNumber(6);
    room.joinedNetworkGame(1, "Ann", true);
    room.addConnectedPlayer(2, "Bob", false);
    room.addConnectedPlayer(3, "Cid", false);
    room.getMyChat()->receiveMessage("Bob", "Ready when you are!");
    shoot(room, "start-network-game");
    // The host chooses Bob and kicks him: the list moves the choice to Cid, whom Kick now
    // offers. Then Cid: the choice falls on the host's own row, which Kick does not offer.
    room.show();
    QTest::qWait(100);
    QTreeWidget *players = room.form().treeWidget;
    // Finds the row by the name in its first column, selects it with a mouse click and presses
    // Kick. The click goes to the viewport because visualItemRect gives viewport coordinates. A
    // failed ASSERT in here leaves only the lambda, not the whole test.
    auto kick = [&](unsigned id, const char *name) {
        QTreeWidgetItem *row = nullptr;
        for (int i = 0; i < players->topLevelItemCount(); ++i)
            if (players->topLevelItem(i)->text(0) == QLatin1String(name))
                row = players->topLevelItem(i);
        ASSERT_NE(row, nullptr) << name;
        QTest::mouseClick(players->viewport(), Qt::LeftButton, {}, players->visualItemRect(row).center());
        EXPECT_TRUE(room.form().pushButton_Kick->isEnabled()) << name;
        room.form().pushButton_Kick->click();
        // The test itself reports the player as gone, so the id and the name must belong to the
        // same player.
        room.removePlayer(id, QLatin1String(name));
    };
    kick(2, "Bob");
    EXPECT_TRUE(room.form().pushButton_Kick->isEnabled());
    shoot(room, "start-network-game-after-kick-next-player");
    // The last shoot hid the room; it must be visible and laid out again before a row can be
    // clicked.
    room.show();
    QTest::qWait(100);
    kick(3, "Cid");
    // With Bob and Cid gone only Ann's row is left, and the host cannot be kicked.
    EXPECT_FALSE(room.form().pushButton_Kick->isEnabled());
    shoot(room, "start-network-game-after-kick");

    connectToServerDialogImpl progress(nullptr);
    progress.refresh(3);
    shoot(progress, "connect-to-server");

    ShotServerList servers(nullptr, nullptr, &config);
    servers.addServerItem(1);
    servers.addServerItem(2);
    shoot(servers, "server-list");

    internetGameLoginDialogImpl login(nullptr, &config);
    // Same pattern as for the join dialog: queued before exec, pictured directly, then rejected to
    // end the loop.
    QTimer::singleShot(200, &login, [&] {
        EXPECT_TRUE(login.grab().save(folder + "/internet-login.png"));
        login.reject();
    });
    login.exec();

    selectAvatarDialogImpl avatars(nullptr, &config);
    // Rows count from zero, so this marks the fifth avatar.
    avatars.form().listWidget->setCurrentRow(4);
    shoot(avatars, "avatar-chooser");
    avatars.form().comboBox_avatarViewCategorie->setCurrentIndex(1);
    shoot(avatars, "avatar-chooser-misc");

    changeContentDialogImpl change(nullptr, &config, changeContentDialogImpl::NET_NICK_IN_USE);
    shoot(change, "change-content");

    timeoutMsgBoxImpl timeout(nullptr);
    timeout.setMsgID(2);
    timeout.setTimeoutDuration(30);
    // The box is already visible when its timeout starts; the show inside shoot then changes
    // nothing.
    timeout.show();
    timeout.startTimeout();
    shoot(timeout, "timeout-box");
}

} // namespace

/*
 * Works the start window through its own buttons and menu actions, covering its fixed look, an
 * outdated configuration, local games with and without the settings dialog, the about box and the
 * log file list. Settings are written before the step that depends on them, be it making the
 * window or clicking a button. A modal dialog holds up the click that opened it, so a
 * ModalAnswerer is created first and stays in scope until the click returns. Results are then read
 * from the session, the game table and the dialogs' widgets.
 */
#include "core/configfile.h"
#include "engine/game.h"
#include "engine/guiinterface.h"
#include "engine/log.h"
#include "gui/qt/dialogs/newgamedialogimpl.h"
#include "gui/qt/gamelog/logfiledialog.h"
#include "gui/qt/gametable/gametableimpl.h"
#include "gui/qt/settings/settingsdialogimpl.h"
#include "gui/qt/shell/session.h"
#include "gui/qt/shell/startwindowimpl.h"
#include "support/guiapplication.h"
#include "support/tempconfighome.h"
#include "startwindowfixture.h"
#include "ui_newGameDialog.h"
#include "ui_startWindow.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

class StartWindowTest : public StartWindowFixture
{
protected:
    // Gives 0 when the session has no game, so a start that failed shows up as a wrong number
    // instead of a null access.
    int playersOfCurrentGame() const
    {
        std::shared_ptr<Game> game = window->getSession()->getCurrentGame();
        return game ? static_cast<int>(game->getActivePlayerList()->size()) : 0;
    }

};

TEST_F(StartWindowTest, FixedWindowWithEveryCommandEnabled)
{
    makeWindow();
    Ui::startWindow &ui = window->form();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Tavolex 2.1.3");
    EXPECT_EQ(window->minimumSize(), QSize(450, 350));
    EXPECT_EQ(window->maximumSize(), QSize(450, 350));
    // Objects passed to deleteLater go away only when their deferred delete event is handled. No
    // event loop runs here, so those events are sent by hand before the search for a status bar.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->findChild<QStatusBar *>(), nullptr);

    EXPECT_TRUE(ui.pushButtonStart_Local_Game->isEnabled());
    EXPECT_TRUE(ui.actionStart_Local_Game->isEnabled());
    EXPECT_TRUE(ui.actionAbout_Tavolex->isEnabled());
    EXPECT_TRUE(ui.actionQuit->isEnabled());
    EXPECT_TRUE(ui.pushButton_Logs->isEnabled());
    EXPECT_TRUE(ui.actionConfigure_Tavolex->isEnabled());
    for (QPushButton *b : {ui.pushButtonInternet_Game, ui.pushButton_Create_Network_Game,
                           ui.pushButton_Join_Network_Game})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    for (QAction *a : {ui.actionInternet_Game, ui.actionCreate_Network_Game, ui.actionJoin_Network_Game})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    // Each network button opens its own dialog.
    const std::pair<QPushButton *, const char *> opens[] = {
        {ui.pushButton_Create_Network_Game, "createNetworkGameDialogImpl"},
        {ui.pushButton_Join_Network_Game, "joinNetworkGameDialogImpl"},
    };
    // `seen` starts empty for each button, so one that opens nothing fails the comparison instead
    // of passing on the name left by the button before.
    for (const auto &[button, dialog] : opens) {
        QString seen;
        ModalAnswerer answer([&](QWidget *w) {
            // The meta-object gives the dialog's real class, so neither dialog's header is needed
            // here.
            seen = QString::fromLatin1(w->metaObject()->className());
            qobject_cast<QDialog *>(w)->reject();
        });
        button->click();
        EXPECT_EQ(seen, QLatin1String(dialog)) << button->objectName().toStdString();
    }

    // The action exists in the form but sits in no menu or other widget.
    EXPECT_TRUE(ui.actionLogs->associatedObjects().isEmpty());
    EXPECT_EQ(ui.actionStart_Local_Game->shortcut(), QKeySequence("Ctrl+N"));
    EXPECT_EQ(ui.menuTavolex->actions().size(), 5);
    EXPECT_EQ(window->checkForFirstStartAfterUpdated(), QString());
}

TEST_F(StartWindowTest, OldConfigurationIsNoticedButNotShown)
{
    const QString path = QString::fromStdString(config->getConfigFileName());
    // Puts the settings on disk so that there is a file to edit.
    config->writeBuffer();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    const QByteArray current = "<ConfigRevision value=\"" + QByteArray::number(ConfigFile::currentRevision) + "\"";
    // replace() does nothing when the text is not found, and the test would then go on with a
    // current configuration. The searched text is built from currentRevision, so it follows that
    // constant.
    ASSERT_TRUE(text.contains(current));
    text.replace(current, "<ConfigRevision value=\"90\"");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    // The edited revision counts only for an object that loads the file afterwards, so the
    // configuration is built anew.
    config = std::make_unique<ConfigFile>("tavolex_gui_tests", false);
    config->writeConfigString("AppDataDir", TAVOLEX_BUILD_DATA_DIR "/");

    makeWindow();
    EXPECT_EQ(window->checkForFirstStartAfterUpdated(), "Update old config to version 2.1");
}

TEST_F(StartWindowTest, WithoutTheDialogALocalGameStartsFromTheConfiguration)
{
    config->writeConfigInt("ShowGameSettingsDialogOnNewGame", 0);
    config->writeConfigInt("NumberOfPlayers", 4);
    makeWindow();
    // No answerer is installed, since with the setting at 0 no dialog should open. The four
    // players then come straight from the configuration.
    window->form().pushButtonStart_Local_Game->click();

    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->getGuiInterface()->getGameTable()->isVisible());
    EXPECT_EQ(window->getSession()->getGameType(), Session::GAME_TYPE_LOCAL);
    EXPECT_EQ(playersOfCurrentGame(), 4);
}

TEST_F(StartWindowTest, AcceptedDialogStartsItsGameAndCancelChangesNothing)
{
    config->writeConfigInt("ShowGameSettingsDialogOnNewGame", 1);
    config->writeConfigInt("NumberOfPlayers", 9);
    makeWindow();
    newGameDialogImpl *dialog = window->getNewGameDialog();

    {
        // The enclosing block ends this answerer before the accepting one is made, so the two
        // never compete for the same dialog.
        ModalAnswerer cancel([&](QWidget *w) { w->close(); });
        window->form().actionStart_Local_Game->trigger();
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->getSession()->getGameType(), Session::GAME_TYPE_NONE);
    EXPECT_EQ(window->getSession()->getCurrentGame(), nullptr);

    {
        bool set = false;
        ModalAnswerer accept([&](QWidget *w) {
            // Skips other modal windows, and acts just once should the same dialog be reported
            // again.
            if (w != dialog || set)
                return;
            set = true;
            // The zero timer fires from the event loop after this handler has returned, so the
            // dialog is filled in and accepted from its own loop and not from inside the answerer.
            QTimer::singleShot(0, dialog, [dialog] {
                dialog->form().spinBox_quantityPlayers->setValue(3);
                dialog->accept();
            });
        });
        window->form().pushButtonStart_Local_Game->click();
    }
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->getSession()->getGameType(), Session::GAME_TYPE_LOCAL);
    // The configuration says 9 and the dialog was set to 3, so 3 shows that the accepted dialog
    // decides.
    EXPECT_EQ(playersOfCurrentGame(), 3);
    EXPECT_TRUE(window->getPlayerNicksList().contains(QString::fromStdString(config->readConfigString("MyName"))));
}

TEST_F(StartWindowTest, LocalGameIsPlayedToItsEndAndStartOpensTheNewGameDialog)
{
    config->writeConfigInt("ShowGameSettingsDialogOnNewGame", 0);
    config->writeConfigInt("PlaySoundEffects", 0);
    config->writeConfigInt("NumberOfPlayers", 2);
    // These values keep the game short: 1000 in cash is only ten times the first small blind of
    // 100, and the blinds are set to rise after every hand.
    config->writeConfigInt("StartCash", 1000);
    config->writeConfigInt("FirstSmallBlind", 100);
    config->writeConfigInt("RaiseBlindsAtHands", 1);
    config->writeConfigInt("RaiseSmallBlindEveryHands", 1);
    config->writeConfigInt("GameSpeed", 11);
    makeWindow();
    gameTableImpl *table = window->getGuiInterface()->getGameTable();
    window->form().pushButtonStart_Local_Game->click();
    ASSERT_EQ(window->getSession()->getGameCounter(), 1);

    // The person lets the table call for them until one player holds every chip.
    table->findChild<QRadioButton *>("radioButton_autoCheckCallAny")->click();
    auto *breakButton = table->findChild<QPushButton *>("pushButton_break");
    ASSERT_NE(breakButton, nullptr);
    // qWaitFor keeps handling events, so the game goes on while the test waits. It returns as soon
    // as the button reads "Start" and gives up after 120000 ms, two minutes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return breakButton->text() == "Start"; }, 120000));

    // Switched on only now, because the first game had to start without the dialog.
    config->writeConfigInt("ShowGameSettingsDialogOnNewGame", 1);
    newGameDialogImpl *dialog = window->getNewGameDialog();
    bool shown = false;
    ModalAnswerer accept([&](QWidget *w) {
        if (w == dialog && !shown) {
            shown = true;
            QTimer::singleShot(0, dialog, [dialog] { dialog->accept(); });
        }
    });
    // The same button now starts a new game, so the counter goes from 1 to 2. The dialog is
    // accepted unchanged, which keeps the two players.
    breakButton->click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(window->getSession()->getGameCounter(), 2);
    EXPECT_EQ(playersOfCurrentGame(), 2);
}

TEST_F(StartWindowTest, AboutBoxOpensFromTheMenu)
{
    makeWindow();
    QString title;
    ModalAnswerer answer([&](QWidget *w) {
        title = w->windowTitle();
        w->close();
    });
    // The title stays empty if no box opens, so the comparison also catches a menu entry that does
    // nothing.
    window->form().actionAbout_Tavolex->trigger();
    EXPECT_EQ(title, "About Tavolex 2.1.3");
}

TEST_F(StartWindowTest, LogsButtonOpensTheLogFilesWithThisRunsMarked)
{
    const std::string logDir = home.base() + "/logs/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(logDir)));
    config->writeConfigInt("LogOnOff", 1);
    config->writeConfigString("LogDir", logDir);
    // The window's session owns the log.
    Log *log = new Log(config.get());
    // Built here without makeWindow because the test needs the Log pointer to ask for the running
    // file's path. The log settings are written before the Log is created.
    window = std::make_unique<startWindowImpl>(config.get(), log);
    const QString running = QString::fromStdString(log->getLogFilePath());
    ASSERT_FALSE(running.isEmpty());

    QStringList listed, marked;
    ModalAnswerer answer([&](QWidget *w) {
        // A window without this tree adds nothing, and the list comparisons below then fail.
        if (auto *files = w->findChild<QTreeWidget *>("treeWidget_logFiles"))
            for (int i = 0; i < files->topLevelItemCount(); ++i) {
                listed << files->topLevelItem(i)->text(0);
                // The mark is not part of the visible text; it is stored in the first column under
                // the role Qt::UserRole + 1.
                marked << files->topLevelItem(i)->data(0, Qt::UserRole + 1).toString();
            }
        w->close();
    });
    window->form().pushButton_Logs->click();
    ASSERT_EQ(answer.answered(), 1);
    EXPECT_EQ(window->getLogFileDialog()->parent(), window.get());
    // Compares the whole list, so the folder must show this run's file and no other.
    EXPECT_EQ(listed, QStringList{QFileInfo(running).fileName()});
    EXPECT_EQ(marked, QStringList{"current"});
    // The settings window gets the same log pane writer.
    ASSERT_NE(window->getGuiInterface()->getGuiLog(), nullptr);
    // Compares pointers, so both must hold the same object. The check for null before it keeps two
    // missing writers from passing as equal.
    EXPECT_EQ(window->getSettingsDialog()->getGuiLog(), window->getGuiInterface()->getGuiLog());
}

} // namespace

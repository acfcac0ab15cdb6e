/*
 * Drives a real start window through its network flows and checks which windows open, in what
 * order, and what becomes of the client, the server and the connection watch. Most tests attach a
 * recording client to the window's session and emit the window's own signals as if the network
 * thread had reported; others connect to a scripted server, to a port without listener or to the
 * program's own server. Modal windows block the call that opens them, so such steps run inside
 * modalsOf(), which notes each window and hands it to the test's answer. The later fixtures add
 * hosting and a clock moved by hand.
 */
#include "core/configfile.h"
#include "engine/guiinterface.h"
#include "gui/qt/dialogs/changecontentdialogimpl.h"
#include "gui/qt/dialogs/connecttoserverdialogimpl.h"
#include "gui/qt/dialogs/createinternetgamedialogimpl.h"
#include "gui/qt/dialogs/createnetworkgamedialogimpl.h"
#include "gui/qt/dialogs/internetgamelogindialogimpl.h"
#include "gui/qt/dialogs/joinnetworkgamedialogimpl.h"
#include "gui/qt/dialogs/mymessagebox.h"
#include "gui/qt/dialogs/serverlistdialogimpl.h"
#include "gui/qt/dialogs/startnetworkgamedialogimpl.h"
#include "gui/qt/dialogs/timeoutmsgboximpl.h"
#include "gui/qt/gametable/gametableimpl.h"
#include "gui/qt/lobby/gamelobbydialogimpl.h"
#include "gui/qt/shell/connectionwatch.h"
#include "gui/qt/shell/serverguiwrapper.h"
#include "gui/qt/shell/session.h"
#include "gui/qt/shell/startwindowimpl.h"
#include "fakesessionclient.h"
#include "net/client/scriptedserver.h"
#include "startwindowfixture.h"
#include "support/manualclock.h"
#include "support/reservedport.h"
#include "ui_startWindow.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QTextBrowser>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <thread>
#include <utility>

namespace {

// A client that also writes down the lobby requests of the flows.
class RecordingClient : public FakeSessionClient
{
public:
    // The second argument is left out of the entry, so a test can count "rejoin(12)" whatever was
    // passed for it.
    void rejoinGame(unsigned gameId, bool) override { calls.push_back("rejoin(" + std::to_string(gameId) + ")"); }
    void setLogin(const std::string &name, const std::string &password, bool guest) override
    {
        // Tests look for the whole entry, so name, password and kind of login are checked
        // together: Bea as a registered user gives "login(Bea,<password>,user)".
        calls.push_back("login(" + name + "," + password + "," + (guest ? "guest" : "user") + ")");
    }
};

// Looks through all text browsers below the window and compares plain text, so markup around a
// chat line does not matter. It tells that the text is shown somewhere in the window, not in which
// pane.
bool showsText(QWidget *window, const QString &text)
{
    for (const QTextBrowser *browser : window->findChildren<QTextBrowser *>())
        if (browser->toPlainText().contains(text))
            return true;
    return false;
}

class StartWindowFlowTest : public StartWindowFixture
{
protected:
    // The base comes first, because the window is built on the configuration made there. The
    // client is made but not attached: tests that bring up a real connection leave it unused.
    void SetUp() override
    {
        StartWindowFixture::SetUp();
        makeWindow();
        client = std::make_shared<RecordingClient>();
    }

    // The test keeps its own share of the client, so the recorded calls can still be read after
    // the session has stopped it.
    void attachClient(int type = Session::GAME_TYPE_INTERNET)
    {
        window->getSession()->attachNetworkClient(client, type);
    }

    // Runs `step`; every modal window that comes up is written down by class (message boxes
    // as "box:<text>") and handed to `answer`, which must close it. A window still up after
    // ten seconds is rejected, so that no test can hang, and written down as "deadline:<class>".
    std::vector<QString> modalsOf(const std::function<void()> &step, const std::function<void(QWidget *)> &answer)
    {
        std::vector<QString> seen;
        QWidget *last = nullptr;
        // Context object for the connections made below. Windows such as the lobby outlive this
        // call; when `scope` goes at the end, their destroyed signals are disconnected and can no
        // longer write to the local `last`. It is declared after `last` so that it is destroyed
        // before it.
        QObject scope;
        // One limit for the whole step, counted from here: a window that opens after nine seconds
        // has one second left, not ten.
        QDeadlineTimer deadline(10000);
        ModalAnswerer answerer([&](QWidget *modal) {
            // The same window is seen again and again while it stays up, and `last` lets it be
            // answered once. Only the directly preceding window is remembered: if a box opens over
            // a progress dialog and the dialog is active again afterwards, the list reads dialog,
            // box, dialog and the dialog is answered twice.
            if (modal == last) {
                if (deadline.hasExpired()) {
                    if (auto *dialog = qobject_cast<QDialog *>(modal)) {
                        seen.push_back(QStringLiteral("deadline:") + modal->metaObject()->className());
                        dialog->reject();
                    }
                }
                return;
            }
            last = modal;
            // A dialog made anew may come up at the address of the one before.
            QObject::connect(modal, &QObject::destroyed, &scope, [&] { last = nullptr; });
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                seen.push_back("box:" + box->text());
            else
                seen.push_back(modal->metaObject()->className());
            answer(modal);
        });
        step();
        return seen;
    }

    // Matches the `answer` parameter of modalsOf(), so it can be passed on directly. A modal
    // widget that is no QDialog is left as it is.
    static void closeBoxes(QWidget *modal)
    {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    }

    // The connection progress is left to the client's reports.
    static void closeAllButProgress(QWidget *modal)
    {
        if (!qobject_cast<connectToServerDialogImpl *>(modal))
            closeBoxes(modal);
    }

    // The table is reached through the window, so this must not be called once `window` has been
    // reset.
    gameTableImpl *table() const { return window->getGuiInterface()->getGameTable(); }

    std::shared_ptr<RecordingClient> client;
    // A port for the own server to host on, or on which nobody listens while it does not:
    // connecting to it fails at once.
    ReservedPort reserved;
};

TEST_F(StartWindowFlowTest, GameInfoReachesWaitingRoomThenLobbyThenTheWatch)
{
    attachClient();
    window->showLobbyDialog();
    gameLobbyDialogImpl *lobby = window->getLobbyDialog();
    ASSERT_TRUE(lobby->isVisible());
    bool roomFirst = false;
    bool watchLater = false;
    int lobbyFinishes = 0;
    // The order can only be seen from inside the lobby's finished signal; after the emit
    // everything has happened. At this moment the room must already have its start pending and the
    // watch must still be idle, which proves the order room, lobby, watch.
    QObject::connect(lobby, &QDialog::finished, [&] {
        roomFirst = window->getStartNetworkGameDialog()->isStartPending();
        watchLater = !window->connectionWatch()->isActive();
        ++lobbyFinishes;
    });

    // No event loop runs between this and the checks, so the whole chain has to be carried out
    // within the emit.
    emit window->signalNetClientGameInfo(9);

    EXPECT_TRUE(roomFirst);
    EXPECT_TRUE(watchLater);
    EXPECT_EQ(lobbyFinishes, 1) << "one report, one start of the table";
    EXPECT_TRUE(window->connectionWatch()->isActive());
    // The lobby finished with a started game: the table takes over from the start window.
    EXPECT_FALSE(lobby->isVisible());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(StartWindowFlowTest, ReportsReachTheirWindows)
{
    attachClient();
    gameLobbyDialogImpl *lobby = window->getLobbyDialog();
    startNetworkGameDialogImpl *room = window->getStartNetworkGameDialog();

    emit window->signalNetClientSelfJoined(5, "Ann", true);
    EXPECT_EQ(room->getOwnPlayerId(), 5u);
    EXPECT_TRUE(room->isAdmin());
    EXPECT_TRUE(lobby->isInGame());

    emit window->signalNetClientLobbyChatMsg("Bob", "hello lobby");
    EXPECT_TRUE(showsText(room, "hello lobby"));
    EXPECT_TRUE(showsText(lobby, "hello lobby"));
    // Lobby chat alone does not set the watch going; the chat line from a game further down does.
    // The two checks together show that the kind of report decides.
    EXPECT_FALSE(window->connectionWatch()->isActive());

    emit window->signalNetClientGameChatMsg("Bob", "hello table");
    EXPECT_TRUE(showsText(table(), "hello table"));
    EXPECT_TRUE(window->connectionWatch()->isActive());

    // Counted before the report, so the test depends on the change by one row and not on what the
    // list held already.
    const int games = lobby->getGameListModel()->rowCount();
    emit window->signalNetClientGameListNew(7);
    EXPECT_EQ(lobby->getGameListModel()->rowCount(), games + 1);
    emit window->signalNetClientGameListRemove(7);
    EXPECT_EQ(lobby->getGameListModel()->rowCount(), games);

    const int nicks = lobby->getNickListModel()->rowCount();
    emit window->signalLobbyPlayerJoined(9, "Cid");
    EXPECT_EQ(lobby->getNickListModel()->rowCount(), nicks + 1);

    auto *servers = window->getServerListDialog()->findChild<QTreeWidget *>();
    ASSERT_NE(servers, nullptr);
    emit window->signalNetClientServerListAdd(1);
    emit window->signalNetClientServerListAdd(2);
    EXPECT_EQ(servers->topLevelItemCount(), 2);
    emit window->signalNetClientServerListClear();
    EXPECT_EQ(servers->topLevelItemCount(), 0);
}

TEST_F(StartWindowFlowTest, AnErrorClosesEveryNetworkWindow)
{
    attachClient();
    window->showLobbyDialog();
    table()->show();
    emit window->signalNetClientShowTimeoutDialog(1, 20);
    // Lobby, table and time-out box are all open before the error. Without that, finding them
    // closed afterwards would prove nothing.
    ASSERT_TRUE(window->getTimeoutMsgBox()->isVisible());

    const auto modals = modalsOf([&] { emit window->signalNetClientError(14, 0); }, closeBoxes);

    ASSERT_EQ(modals.size(), 1u);
    EXPECT_EQ(modals[0], "box:The connection to the server was lost.");
    EXPECT_FALSE(window->getTimeoutMsgBox()->isVisible());
    EXPECT_FALSE(window->getLobbyDialog()->isVisible());
    EXPECT_FALSE(table()->isVisible());
    EXPECT_FALSE(window->getSession()->isNetworkClientRunning());
    // Exactly one stop: closing the lobby and handling the error must not both end the client.
    EXPECT_EQ(client->count("stop"), 1);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(StartWindowFlowTest, RefusedNamesAskForAnotherOne)
{
    struct Case
    {
        bool notification;
        int id;
        changeContentDialogImpl::DialogType type;
    };
    // Refused nicks come in as errors and refused game names as notifications, so the flag picks
    // the signal that is emitted. The ids differ within each pair only in the dialog type they
    // lead to.
    const Case cases[] = {
        {false, 106, changeContentDialogImpl::NET_NICK_IN_USE},
        {false, 107, changeContentDialogImpl::NET_NICK_INVALID},
        {true, 216, changeContentDialogImpl::NET_GAME_NAME_IN_USE},
        {true, 217, changeContentDialogImpl::NET_GAME_NAME_FORBIDDEN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        // A new client for each case keeps the counts apart: 106 ends with one stop, and with a
        // shared client 107 would then count two.
        client = std::make_shared<RecordingClient>();
        attachClient();
        std::vector<int> types;
        const auto modals = modalsOf(
            [&] {
                if (c.notification)
                    emit window->signalNetClientNotification(c.id);
                else
                    emit window->signalNetClientError(c.id, 0);
            },
            [&](QWidget *modal) {
                if (auto *change = qobject_cast<changeContentDialogImpl *>(modal)) {
                    // Taken down while the dialog is still open, because accept() closes it and
                    // the flow may then dispose of it.
                    types.push_back(change->dialogType());
                    change->findChild<QLineEdit *>()->setText("Another Name");
                    change->accept();
                } else {
                    closeBoxes(modal);
                }
            });
        ASSERT_EQ(types.size(), 1u);
        EXPECT_EQ(types[0], c.type);
        // No box for these; a refused game name creates the game again in the lobby, a
        // refused nick ends the connection.
        ASSERT_FALSE(modals.empty());
        EXPECT_EQ(modals[0], "changeContentDialogImpl");
        if (c.notification) {
            // With 216 the name dialog is accepted, the create dialog follows, and closeBoxes
            // rejects that one. The list therefore has two entries and the client stays connected.
            ASSERT_EQ(modals.size(), 2u);
            EXPECT_EQ(modals[1], "createInternetGameDialogImpl");
            EXPECT_EQ(client->count("stop"), 0);
        } else {
            EXPECT_EQ(modals.size(), 1u);
            EXPECT_EQ(client->count("stop"), 1);
        }
    }
}

TEST_F(StartWindowFlowTest, SlowConnectionNoticeEndsTheLobbysWait)
{
    gameLobbyDialogImpl *lobby = window->getLobbyDialog();
    emit window->signalNetClientGameInfo(7);
    ASSERT_TRUE(lobby->getWaitStartGameMsgBoxTimer()->isActive());
    bool timerStoppedBeforeBox = false;
    // Shown by hand instead of waiting for the timer to run out. Both parts of the wait, the
    // running timer and the visible box, thus exist before the notification has to end them.
    lobby->getWaitStartGameMsgBox()->show();
    const auto modals = modalsOf([&] { emit window->signalNetClientNotification(207); },
                                 [&](QWidget *modal) {
                                     // Read while the notice is still open. A timer that was
                                     // stopped only after the notice had been closed could fire
                                     // under it and bring up the waiting box during the game.
                                     timerStoppedBeforeBox = !lobby->getWaitStartGameMsgBoxTimer()->isActive();
                                     qobject_cast<QMessageBox *>(modal)->button(QMessageBox::Close)->click();
                                 });
    ASSERT_EQ(modals.size(), 1u);
    EXPECT_EQ(modals[0], "box:Your connection to the server is very slow, the game had to start without you.");
    EXPECT_TRUE(timerStoppedBeforeBox);
    EXPECT_FALSE(lobby->getWaitStartGameMsgBox()->isVisible());
}

TEST_F(StartWindowFlowTest, TimeOutWarningIsShownOnceAndHiddenByANotification)
{
    attachClient();
    emit window->signalNetClientShowTimeoutDialog(1, 30);
    timeoutMsgBoxImpl *box = window->getTimeoutMsgBox();
    ASSERT_TRUE(box->isVisible());
    const QString first = box->text();
    // The second warning carries 5 seconds instead of 30. The text is compared without running the
    // event loop in between, so a tick of the count-down cannot be what changes or restores it.
    emit window->signalNetClientShowTimeoutDialog(1, 5);
    EXPECT_EQ(box->text(), first) << "a second warning does not restart the count-down";
    EXPECT_TRUE(window->connectionWatch()->isActive());

    // The list is not looked at here; closeBoxes merely ends whatever the notification brings up,
    // so that the emit can return.
    modalsOf([&] { emit window->signalNetClientNotification(210); }, closeBoxes);
    EXPECT_FALSE(box->isVisible());
}

TEST_F(StartWindowFlowTest, LoginShowsAPendingNoticeFirstAndPassesTheAnswerOn)
{
    attachClient();
    config->writeConfigString("MyName", "Ann");
    // Leaves the notice pending. It is expected as the first window of the login below, before the
    // login dialog.
    modalsOf([&] { emit window->signalNetClientNotification(231); }, closeBoxes);

    const auto modals = modalsOf([&] { emit window->signalNetClientLoginShow(); },
                                 [&](QWidget *modal) {
                                     auto *login = qobject_cast<internetGameLoginDialogImpl *>(modal);
                                     if (!login) {
                                         closeBoxes(modal);
                                         return;
                                     }
                                     // Chooses the registered user, which the client has to
                                     // receive as guest = false and records as "user".
                                     login->findChild<QGroupBox *>("groupBox_reguser")->setChecked(true);
                                     login->findChild<QLineEdit *>("lineEdit_username")->setText("Bea");
                                     // The letter outside ASCII checks the conversion on the way
                                     // to the client: one QChar here, the two UTF-8 bytes C3 A9 in
                                     // the std::string that is recorded.
                                     login->findChild<QLineEdit *>("lineEdit_password")->setText("s\u00e9cret");
                                     login->accept();
                                 });
    ASSERT_EQ(modals.size(), 2u);
    EXPECT_TRUE(modals[0].startsWith("box:A new release of Tavolex is available."));
    EXPECT_EQ(modals[1], "internetGameLoginDialogImpl");
    EXPECT_FALSE(window->hasPendingNotice());
    // The literal is split because a hex escape takes in all hex digits that follow. Written in
    // one piece, the "c" of "cret" would become part of the escape after A9.
    EXPECT_EQ(client->count("login(Bea,s\xc3\xa9" "cret,user)"), 1);

    // Declining the login ends the connection and its progress dialog.
    bool progressRejected = false;
    QObject::connect(window->getConnectToServerDialog(), &QDialog::rejected, [&] { progressRejected = true; });
    // The notice was used up by the first login, so the login dialog is what closeBoxes rejects
    // here. The single stop counted below also shows that the accepted login before it did not end
    // the connection.
    modalsOf([&] { emit window->signalNetClientLoginShow(); }, closeBoxes);
    EXPECT_TRUE(progressRejected);
    EXPECT_EQ(client->count("stop"), 1);
}

TEST_F(StartWindowFlowTest, RejoinIsAskedAndOnlyYesRejoins)
{
    attachClient();
    // Both answers go to the same client, with No first. The final count of one can then come only
    // from Yes.
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        const auto modals = modalsOf([&] { emit window->signalNetClientRejoinPossible(12); },
                                     [&](QWidget *modal) {
                                         auto *box = qobject_cast<QMessageBox *>(modal);
                                         // A fatal assertion returns from the answer alone, not
                                         // from the test. The window would stay up and be rejected
                                         // when the limit in modalsOf() has passed.
                                         ASSERT_NE(box, nullptr);
                                         EXPECT_EQ(box->windowTitle(), "Rejoin possible!");
                                         EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
                                         box->button(answer)->click();
                                     });
        EXPECT_EQ(modals.size(), 1u);
    }
    EXPECT_EQ(client->count("rejoin(12)"), 1);
}

TEST_F(StartWindowFlowTest, LeavingTheLobbyStopsTheClientAndTheWatch)
{
    attachClient();
    window->showLobbyDialog();
    // Shown twice on purpose: a handler connected again with each showing would stop the client
    // twice on a single reject.
    window->showLobbyDialog();
    // One report serves two checks: it adds a row to the game list and starts the watch, and
    // leaving the lobby must undo both.
    emit window->signalNetClientGameListNew(3);
    ASSERT_TRUE(window->connectionWatch()->isActive());

    window->getLobbyDialog()->reject();

    EXPECT_EQ(client->count("stop"), 1) << "the handler runs once however often the lobby was shown";
    EXPECT_FALSE(window->connectionWatch()->isActive());
    EXPECT_EQ(window->getLobbyDialog()->getGameListModel()->rowCount(), 0);
}

TEST_F(StartWindowFlowTest, TheDefaultNickMustBeChangedBeforeTheLobby)
{
    config->writeConfigString("MyName", "Human Player");
    // The name dialog is rejected, so the flow must end there. A second entry in the list would
    // mean that it went on towards the server without a new name.
    const auto modals = modalsOf([&] { window->callGameLobbyDialog(); }, closeBoxes);
    ASSERT_EQ(modals.size(), 1u);
    EXPECT_EQ(modals[0], "changeContentDialogImpl");
    EXPECT_FALSE(window->getSession()->isNetworkClientRunning());
}

TEST_F(StartWindowFlowTest, AnInternetServerThatCannotBeReachedShowsNoLobby)
{
    config->writeConfigInt("InternetServerConfigMode", 1);
    config->writeConfigString("InternetServerAddress", "127.0.0.1");
    config->writeConfigInt("InternetServerPort", static_cast<int>(reserved.port()));
    config->writeConfigInt("InternetServerUseTls", 0);

    const auto modals = modalsOf([&] { window->joinGameLobby(); }, closeAllButProgress);

    // The refusal may come before the progress dialog was seen; its box is what counts.
    ASSERT_FALSE(modals.empty());
    // The last entry is checked, not the number: the list holds the box alone when the refusal was
    // quick, or the progress dialog and then the box.
    EXPECT_TRUE(modals.back().startsWith("box:Could not connect to the server."));
    EXPECT_FALSE(window->getLobbyDialog()->isVisible());
    EXPECT_FALSE(window->getSession()->isNetworkClientRunning());
}

TEST_F(StartWindowFlowTest, AFailedJoinOpensTheJoinDialogAgain)
{
    const unsigned port = reserved.port();
    window->form().actionJoin_Network_Game->setEnabled(true);
    int joinDialogs = 0;
    const auto modals = modalsOf(
        [&] {
            window->callJoinNetworkGameDialog();
            // Gives events left queued by the call a turn while the answerer is still in place, so
            // that a dialog opened from them is answered as well.
            QCoreApplication::processEvents();
        },
        [&](QWidget *modal) {
            auto *join = qobject_cast<joinNetworkGameDialogImpl *>(modal);
            if (!join) {
                closeAllButProgress(modal);
                return;
            }
            // The first time the user connects, the second time the user gives up.
            if (++joinDialogs == 1) {
                join->findChild<QLineEdit *>("lineEdit_ipAddress")->setText("127.0.0.1");
                join->findChild<QSpinBox *>("spinBox_port")->setValue(static_cast<int>(port));
                join->accept();
            } else {
                join->reject();
            }
        });
    EXPECT_EQ(joinDialogs, 2);
    // The progress dialog may or may not have been seen. Without it the list is join, box, join;
    // with it join, progress, box, join. In both the box is the last but one, which is why it is
    // counted from the end.
    ASSERT_GE(modals.size(), 3u);
    EXPECT_EQ(modals.front(), "joinNetworkGameDialogImpl");
    EXPECT_TRUE(modals[modals.size() - 2].startsWith("box:Could not connect to the server."));
    EXPECT_EQ(modals.back(), "joinNetworkGameDialogImpl");
    EXPECT_FALSE(window->getSession()->isNetworkClientRunning());
}

// A server answers the join with a failed join, whatever its reason. The player reads why and
// is back in the join dialog, as after a failed connection; no waiting room of a game he is
// not in stays open. The refusal comes while the connection progress is shown (the player may
// read it for longer than the progress dialog's own delay) or once the room is open. The LAN
// server's own refusals (a removal for a full or started game) are played in lanjoin_test.cpp.
TEST_F(StartWindowFlowTest, ARefusedJoinOpensTheJoinDialogAgain)
{
    enum class When { DuringProgress, InRoom };
    struct Case
    {
        JoinGameFailedMessage::JoinGameFailureReason reason;
        When when;
        // How long the player leaves the refusal box open before closing it; 0 closes it on the
        // next turn of the event loop.
        int readBoxMs;
        QString box;
    };
    const QString full = "box:Sorry, this game is already full.";
    const QString started = "box:Unable to join - the server has already started the game.";
    // The extra 300 ms make sure that the progress dialog's delay runs out while the box is still
    // open. The second case uses this to show that no waiting room opens behind the box in that
    // time.
    const int pastProgressDelay = connectToServerDialogImpl::AcceptDelayMs + 300;
    const Case cases[] = {
        {JoinGameFailedMessage::gameIsFull, When::DuringProgress, 0, full},
        {JoinGameFailedMessage::gameIsRunning, When::DuringProgress, pastProgressDelay, started},
        {JoinGameFailedMessage::gameIsRunning, When::InRoom, 0, started},
    };
    window->form().actionJoin_Network_Game->setEnabled(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.box.toStdString() << (c.when == When::InRoom ? " in the room" : "")
                                        << ", read for " << c.readBoxMs << " ms");
        ScriptedServer server;
        // Set by the answer on the test's thread and read by the script's thread, hence atomic.
        std::atomic<bool> roomShown{false};
        // The server's side runs on a thread of its own, because it blocks on packets while the
        // test's thread is inside the modal windows. It uses locals of this round by reference and
        // must be joined before they go. A failed assertion in it ends the script only: the
        // refusal is then never sent, and the limit in modalsOf() closes what is open.
        std::thread script([&] {
            server.Send(serverpackets::Announce(AnnounceMessage::serverTypeLAN));
            ASSERT_TRUE(server.WaitForPacket(TavolexMessage::Type_InitMessage));
            server.Send(serverpackets::InitAck(7));
            ASSERT_TRUE(server.WaitForPacket(TavolexMessage::Type_JoinExistingGameMessage));
            // Holds the refusal back until the answer has seen the room, so that it cannot arrive
            // during the progress. If no room comes within ten seconds the refusal is sent all the
            // same, and the check of `roomSeen` fails.
            if (c.when == When::InRoom) {
                QDeadlineTimer deadline(10000);
                while (!roomShown && !deadline.hasExpired())
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            auto refusal = serverpackets::Make(TavolexMessage::Type_JoinGameFailedMessage);
            refusal->GetEnvelope()->mutable_joingamefailedmessage()->set_gameid(1);
            refusal->GetEnvelope()->mutable_joingamefailedmessage()->set_joingamefailurereason(c.reason);
            server.Send(refusal);
        });
        int joinDialogs = 0;
        bool refusalRead = false;
        const auto modals = modalsOf(
            [&] {
                window->callJoinNetworkGameDialog();
                QCoreApplication::processEvents();
            },
            [&](QWidget *modal) {
                // Pictures of where the refusal leads, for a person to look at, made only on request.
                const QString shots = qEnvironmentVariable("TAVOLEX_SCREENSHOT_DIR");
                // Pictures start once the box has been read, so they show what follows the
                // refusal. The pointer difference is the index of the case: the second case writes
                // refused-join-1-start.png.
                if (refusalRead && !shots.isEmpty()) {
                    window->grab().save(QStringLiteral("%1/refused-join-%2-start.png").arg(shots).arg(&c - cases));
                    modal->grab().save(QStringLiteral("%1/refused-join-%2-%3.png")
                                           .arg(shots)
                                           .arg(&c - cases)
                                           .arg(modal->metaObject()->className()));
                }
                if (auto *join = qobject_cast<joinNetworkGameDialogImpl *>(modal)) {
                    // The first time the user connects, the second time the user gives up.
                    if (++joinDialogs == 1) {
                        join->findChild<QLineEdit *>("lineEdit_ipAddress")->setText("127.0.0.1");
                        join->findChild<QSpinBox *>("spinBox_port")->setValue(server.Port());
                        join->accept();
                    } else {
                        join->reject();
                    }
                } else if (qobject_cast<startNetworkGameDialogImpl *>(modal)) {
                    // Left open: only the refusal may close it.
                    roomShown = true;
                } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                    // Closing by timer lets the answer return at once, so that the event loop goes
                    // on and other timers can run out under the box. The box is the context
                    // object: if it is destroyed earlier, the call is dropped and the dead pointer
                    // is not used.
                    QTimer::singleShot(c.readBoxMs, box, [box, &refusalRead] {
                        refusalRead = true;
                        box->reject();
                    });
                }
                // The progress dialog is left to the client's reports.
            });
        // The thread refers to `server`, `roomShown` and `c`. Destroying a std::thread that has
        // not been joined would also end the program.
        script.join();
        // The progress dialog or the room under the box is active again for a moment once the
        // box is closed, until the refusal closes it too; the answerer's timer may or may not
        // see that moment.
        std::vector<QString> shown;
        // Drops a window that was merely uncovered by the closing box. From join, progress, box,
        // progress, join the second progress is left out: before it stand the box and, two places
        // back, the same class. A progress or room that first appears after the box does not match
        // this, stays in the list and makes the checks below fail.
        for (const QString &modal : modals) {
            const size_t n = shown.size();
            const bool closedByRefusal = modal == "connectToServerDialogImpl" || modal == "startNetworkGameDialogImpl";
            if (!(closedByRefusal && n >= 2 && shown[n - 1].startsWith("box:") && shown[n - 2] == modal))
                shown.push_back(modal);
        }
        const bool roomSeen = std::count(shown.begin(), shown.end(), "startNetworkGameDialogImpl") > 0;
        // Works in both directions: in the first two cases a room that opened at all is a failure,
        // in the third a room that never opened.
        EXPECT_EQ(roomSeen, c.when == When::InRoom);
        EXPECT_EQ(joinDialogs, 2);
        // Nothing was left open for the test's deadline to close.
        const auto byDeadline = [](const QString &modal) { return modal.startsWith("deadline:"); };
        EXPECT_EQ(std::count_if(shown.begin(), shown.end(), byDeadline), 0);
        ASSERT_GE(shown.size(), 3u);
        EXPECT_EQ(shown[shown.size() - 2], c.box);
        EXPECT_EQ(shown.back(), "joinNetworkGameDialogImpl");
        EXPECT_FALSE(window->getStartNetworkGameDialog()->isVisible());
        EXPECT_FALSE(window->getSession()->isNetworkClientRunning());
        EXPECT_TRUE(window->isVisible());
    }
}

TEST_F(StartWindowFlowTest, HostingMakesTheServerFrontEndOnce)
{
    config->writeConfigInt("ServerPort", static_cast<int>(reserved.port()));
    // Accepts the create dialog and rejects everything after it, the waiting room included, so
    // each call hosts once and leaves again.
    auto host = [&] {
        return modalsOf([&] { window->callCreateNetworkGameDialog(); },
                        [&](QWidget *modal) {
                            if (auto *create = qobject_cast<createNetworkGameDialogImpl *>(modal))
                                create->accept();
                            else
                                closeBoxes(modal);
                        });
    };
    host();
    // Held as shared pointers across the second hosting. The old objects stay alive, so an equal
    // pointer later means the same object and not a new one at a reused address.
    const std::shared_ptr<GuiInterface> serverGui = window->getServerGuiInterface();
    ASSERT_NE(serverGui, nullptr);
    const std::shared_ptr<Session> serverSession = serverGui->getSession();
    ASSERT_NE(serverSession, nullptr);
    EXPECT_EQ(serverSession->getAvatarManager(), window->getSession()->getAvatarManager());
    EXPECT_EQ(window->getStartNetworkGameDialog()->windowTitle(), "Start Network Game");

    host();
    EXPECT_EQ(window->getServerGuiInterface(), serverGui);
    EXPECT_EQ(serverGui->getSession(), serverSession);
    EXPECT_FALSE(window->getSession()->isNetworkClientRunning());
}

// Runs the event loop until `done` holds or ten seconds have passed; the result of `done`.
bool waitUntil(const std::function<bool()> &done)
{
    // Can be called from inside an answer, where the modal window's own loop is waiting. `done` is
    // asked many times and once more at the end, so it must be free of side effects; a condition
    // that comes true in the last round still counts. The short sleep keeps the loop from taking a
    // whole processor.
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return done();
}

// Reads the first column of the top-level rows, in the order shown.
QStringList playersIn(const QTreeWidget *tree)
{
    QStringList names;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        names << tree->topLevelItem(i)->text(0);
    return names;
}

// Hosts with the program's real server and lets its own client join, so the tests here see both
// sessions working together instead of a recording client.
class HostingFlowTest : public StartWindowFlowTest
{
protected:
    // Hosts through the create dialog; `inRoom` sees the waiting room once the own player
    // sits in it and must close it. Every other window is rejected.
    std::vector<QString> host(const std::function<void(startNetworkGameDialogImpl *)> &inRoom)
    {
        return modalsOf([&] { window->callCreateNetworkGameDialog(); },
                        [&](QWidget *modal) {
                            if (auto *create = qobject_cast<createNetworkGameDialogImpl *>(modal)) {
                                create->accept();
                            } else if (auto *room = qobject_cast<startNetworkGameDialogImpl *>(modal)) {
                                auto *tree = room->findChild<QTreeWidget *>("treeWidget");
                                // The own player arrives through the network, after the room has
                                // opened. Events run inside the answer meanwhile; the room is
                                // already noted as the last window, so seeing it again does not
                                // call `inRoom` twice. The result is not used: without a player
                                // `inRoom` still runs and closes the room.
                                waitUntil([&] { return tree->topLevelItemCount() > 0; });
                                inRoom(room);
                            } else {
                                closeBoxes(modal);
                            }
                        });
    }

    std::shared_ptr<Session> serverSession() const
    {
        // Null as long as the window has no server front end, so callers assert on it where
        // hosting may not have come that far.
        return window->getServerGuiInterface() ? window->getServerGuiInterface()->getSession() : nullptr;
    }
};

TEST_F(HostingFlowTest, OwnPlayerJoinsTheOwnServerAndLeavingTheRoomStopsBoth)
{
    config->writeConfigInt("ServerPort", static_cast<int>(reserved.port()));
    config->writeConfigString("MyName", "Hosting Hank");
    QStringList seated;
    bool serverRan = false;
    const auto modals = host([&](startNetworkGameDialogImpl *room) {
        // Both values are gathered while the room is open, since leaving it stops the server and
        // the client that they describe.
        seated = playersIn(room->findChild<QTreeWidget *>("treeWidget"));
        serverRan = serverSession()->isNetworkServerRunning() && window->getSession()->isNetworkClientRunning();
        room->reject();
    });
    // The whole list is compared: joining the own server must bring up neither a connection
    // progress nor a message box.
    EXPECT_EQ(modals, (std::vector<QString>{"createNetworkGameDialogImpl", "startNetworkGameDialogImpl"}));
    EXPECT_TRUE(serverRan);
    EXPECT_EQ(seated, QStringList{"Hosting Hank"});
    EXPECT_EQ(window->getSession()->getGameType(), Session::GAME_TYPE_NONE);
    EXPECT_FALSE(window->getSession()->isNetworkClientRunning());
    EXPECT_FALSE(serverSession()->isNetworkServerRunning());
}

TEST_F(HostingFlowTest, PortInUseShowsTheBindErrorAndNoWaitingRoom)
{
    // Listens on a free port chosen by the system and stays in scope to the end of the test, so
    // the port is taken whenever the server tries to bind it.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::AnyIPv4, 0));
    config->writeConfigInt("ServerPort", holder.serverPort());
    // No room is expected. The reject is there so that a room opened by mistake shows up in the
    // list and does not block the test.
    const auto modals = host([](startNetworkGameDialogImpl *room) { room->reject(); });
    EXPECT_EQ(modals, (std::vector<QString>{"createNetworkGameDialogImpl",
                                            "box:Bind failed - please choose a different port."}));
    EXPECT_FALSE(window->getSession()->isNetworkClientRunning());
    // The front end and its session exist although binding failed; what must not be left is a
    // running server.
    ASSERT_NE(serverSession(), nullptr);
    EXPECT_FALSE(serverSession()->isNetworkServerRunning());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(HostingFlowTest, ClosingTheProgramWhileHostingStopsClientAndServer)
{
    const unsigned port = reserved.port();
    config->writeConfigInt("ServerPort", static_cast<int>(port));
    // The game starts: the room closes accepted and the table takes over.
    host([](startNetworkGameDialogImpl *room) { room->QDialog::done(QDialog::Accepted); });
    // Needed for the rest to mean anything: closing the room as accepted must leave the server
    // running.
    ASSERT_TRUE(serverSession()->isNetworkServerRunning());
    // A weak pointer, so that the test itself does not keep the session alive. It expires only if
    // the window's end releases the last owner.
    std::weak_ptr<Session> server = serverSession();

    // Same order as in the fixture's TearDown. The table is fetched before the reset because it is
    // reached through the window, its timer is stopped while everything still exists, and it is
    // deleted last. TearDown then finds no window and returns, so the table is not deleted twice.
    gameTableImpl *gameTable = table();
    gameTable->stopTimer();
    window.reset();
    delete gameTable;

    EXPECT_TRUE(server.expired());
    QTcpSocket probe;
    // Checks from outside as well: the port must no longer accept a connection, whatever the
    // session objects say.
    probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    EXPECT_FALSE(probe.waitForConnected(2000));
}

TEST_F(StartWindowFlowTest, AFinishedNetworkGameReturnsToTheLobby)
{
    attachClient(Session::GAME_TYPE_INTERNET);
    table()->show();
    // Puts the windows in the state of a running game, table open and start window hidden, so that
    // the three checks below each show a change.
    window->hide();
    emit window->signalShowClientDialog();
    EXPECT_FALSE(table()->isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->getLobbyDialog()->isVisible());
}

// Counts the times a widget is shown, however briefly.
class ShowCounter : public QObject
{
public:
    // As a filter on the widget it also counts a showing that is over before the test looks again,
    // which isVisible() would miss.
    explicit ShowCounter(QWidget *widget) { widget->installEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        // The event is only watched; returning true would keep it from the widget.
        return false;
    }
};

TEST_F(StartWindowFlowTest, RemovalFromALanGameEmptiesAndClosesItsWaitingRoom)
{
    // Kicked while waiting: the room is open. Left a running game from the table: the client
    // first marks the removal and asks for its waiting room, then reports the removal; its
    // thread may be held between the two (heldBetween), while the event loop runs on.
    struct Case
    {
        // The expected boxes depend on the id: 202 brings none, 205 and 207 one each. Every case
        // has to end in the same state, with the room empty and closed and the client stopped
        // once.
        int id;
        bool fromTable;
        bool heldBetween;
        std::vector<QString> boxes;
    };
    const Case cases[] = {
        {205, false, false, {"box:You were kicked from the game."}},
        {202, true, false, {}},
        {202, true, true, {}},
        {205, true, true, {"box:You were kicked from the game."}},
        {207, false, false, {"box:Your connection to the server is very slow, the game had to start without you."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << (c.fromTable ? " from the table" : " in the room")
                                        << (c.heldBetween ? ", held between the reports" : ""));
        client = std::make_shared<RecordingClient>();
        attachClient(Session::GAME_TYPE_NETWORK);
        startNetworkGameDialogImpl *room = window->getStartNetworkGameDialog();
        auto *tree = room->findChild<QTreeWidget *>("treeWidget");
        // The window keeps one room for all cases, so it is emptied before the two players are
        // reported. Otherwise the count of 2 could include rows from an earlier case.
        room->clearDialog();
        emit window->signalNetClientSelfJoined(1, "Ann", true);
        emit window->signalNetClientPlayerJoined(2, "Bob", false);
        ASSERT_EQ(tree->topLevelItemCount(), 2);
        if (c.fromTable) {
            window->hide();
            table()->show();
        }
        // Installed after the set-up and counting from this point on. The count is checked for the
        // table cases alone, as in the others the room is meant to be open.
        ShowCounter roomShown(room);
        // The report can be sent from the answer, when a room is up, or from the step, when none
        // came. This flag makes it go out once; `removalHandled` tells that its handlers have run.
        bool removalSent = false;
        bool removalHandled = false;
        auto removal = [&] {
            removalSent = true;
            // Queued, so that the report arrives from the window's event loop as one from another
            // thread would, and not in the middle of the answer. The lambda refers to locals of
            // this round, which are still there because the step does not end before the report
            // was handled.
            QMetaObject::invokeMethod(
                window.get(),
                [&] {
                    emit window->signalNetClientRemovedFromGame(c.id);
                    removalHandled = true;
                },
                Qt::QueuedConnection);
        };
        const auto modals = modalsOf(
            [&] {
                if (c.fromTable) {
                    // Set before the request is queued: when the request is handled, the client
                    // must already say that the player is out of the game, or the room would be
                    // shown.
                    client->removedFromGame = true;
                    QMetaObject::invokeMethod(
                        window.get(), [&] { emit window->signalShowClientDialog(); }, Qt::QueuedConnection);
                    if (c.heldBetween) {
                        // Turns enough for a deferred room to come up.
                        for (int turn = 0; turn < 5; ++turn)
                            QCoreApplication::processEvents();
                    }
                    // If the room did come up during the turns above, the answer has already sent
                    // the report. The case then fails by the count of showings instead of by a
                    // second stop.
                    if (!removalSent)
                        removal();
                    // Waits for both, since the stop need not happen within the emit that sets
                    // `removalHandled`.
                    waitUntil([&] { return removalHandled && client->count("stop") > 0; });
                } else {
                    window->showNetworkStartDialog();
                }
            },
            [&](QWidget *modal) {
                // An open room is left to the removal report; boxes are closed.
                if (qobject_cast<startNetworkGameDialogImpl *>(modal)) {
                    if (!removalSent)
                        removal();
                    return;
                }
                closeBoxes(modal);
            });
        std::vector<QString> boxes;
        // The room's own entry is filtered out. It belongs there when the player was waiting in
        // the room, and for the table cases `roomShown` checks it more strictly.
        std::copy_if(modals.begin(), modals.end(), std::back_inserter(boxes),
                     [](const QString &m) { return m.startsWith("box:"); });
        EXPECT_EQ(boxes, c.boxes);
        if (c.fromTable) {
            EXPECT_EQ(roomShown.shows, 0) << "the room would only come up with the old players and close again";
        }
        EXPECT_FALSE(room->isVisible());
        EXPECT_EQ(tree->topLevelItemCount(), 0);
        EXPECT_FALSE(room->isAdmin());
        EXPECT_EQ(client->count("stop"), 1) << "the connection ends as after Cancel";
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(table()->isVisible());
    }
}

// A LAN joiner's table comes up with the game-start report, while his room closes half a
// second later: the table is set up once, and a chat line and a half-typed line of that half
// second stay.
TEST_F(StartWindowFlowTest, ALanGameStartKeepsTheTablesFirstChatLines)
{
    attachClient(Session::GAME_TYPE_NETWORK);
    startNetworkGameDialogImpl *room = window->getStartNetworkGameDialog();
    room->clearDialog();
    emit window->signalNetClientSelfJoined(1, "Ann", false);
    bool started = false;
    // The call blocks until the room has closed by itself, so everything sent from the answer
    // falls into the time between the start of the game and the end of the room. `started` is set
    // before the report, so the start is reported once; a room seen again after that is closed.
    modalsOf([&] { window->showNetworkStartDialog(); },
             [&](QWidget *modal) {
                 // The room is left to close by itself after the start.
                 if (modal != room || started)
                     return closeBoxes(modal);
                 started = true;
                 emit window->signalNetClientGameInfo(9);
                 EXPECT_TRUE(table()->isVisible());
                 emit window->signalNetClientGameChatMsg("Bob", "good luck");
                 if (auto *input = table()->findChild<QLineEdit *>(QStringLiteral("lineEdit_ChatInput")))
                     input->setText(QStringLiteral("thanks, you t"));
             });
    // If the room never came up, nothing was sent and the checks below would have no meaning.
    ASSERT_TRUE(started);
    EXPECT_FALSE(room->isVisible());
    EXPECT_TRUE(table()->isVisible());
    EXPECT_TRUE(showsText(table(), "good luck"));
    auto *input = table()->findChild<QLineEdit *>(QStringLiteral("lineEdit_ChatInput"));
    ASSERT_TRUE(input);
    EXPECT_EQ(input->text(), QStringLiteral("thanks, you t"));
}

// The table put away at the end of a network game takes its log pane with it: the next game's
// pane starts with that game.
TEST_F(StartWindowFlowTest, AFinishedNetworkGameLeavesNoLogForTheNextOne)
{
    // Both types use the same window and table, so the second round also begins with a pane that
    // the first one had to empty.
    for (int type : {Session::GAME_TYPE_INTERNET, Session::GAME_TYPE_NETWORK}) {
        SCOPED_TRACE(type);
        attachClient(type);
        auto *log = table()->findChild<QTextBrowser *>(QStringLiteral("textBrowser_Log"));
        ASSERT_TRUE(log);
        // Written straight into the pane, in place of a game that has been played. Without text
        // there, an empty pane at the end would prove nothing.
        log->setPlainText(QStringLiteral("## Game: 1 | Hand: 1 ##\nCarol wins game 1!"));
        table()->show();
        window->hide();
        // The waiting room comes up one turn of the event loop after the request.
        const std::vector<QString> shown = modalsOf(
            [&] {
                emit window->signalShowClientDialog();
                QCoreApplication::processEvents();
            },
            closeBoxes);
        EXPECT_FALSE(table()->isVisible());
        EXPECT_TRUE(log->toPlainText().isEmpty()) << log->toPlainText().toStdString();
        // The exact list is checked for the LAN type, where the waiting room is modal and must
        // come up once. For the Internet type the windows are not compared.
        if (type == Session::GAME_TYPE_NETWORK) {
            EXPECT_EQ(shown, std::vector<QString>{QStringLiteral("startNetworkGameDialogImpl")});
        }
        // The lobby may still be open from the Internet round and would carry over into the next
        // one.
        window->getLobbyDialog()->hide();
    }
}

// The watch over a silent server belongs to a connection in use. Each way a LAN game ends
// for a player stops the client, and so the watch: four and a half minutes of silence later
// no "Connection Lost" comes up over the start window or a local game, also when a report
// of the ended connection was still queued. A LAN room still connected stays watched.
class WatchAfterTheGameTest : public StartWindowFlowTest
{
protected:
    // Answers a question with Yes, whether a message box or a dialog with a button box.
    static void answerYes(QWidget *modal)
    {
        // A message box is tried first, as it has its own way to look up a button. For another
        // window the first button box found inside it is used. If there is no Yes, the window is
        // rejected, so a step cannot be left hanging on it.
        QAbstractButton *yes = nullptr;
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            yes = box->button(QMessageBox::Yes);
        else if (auto *buttons = modal->findChild<QDialogButtonBox *>())
            yes = buttons->button(QDialogButtonBox::Yes);
        if (yes)
            yes->click();
        else
            closeBoxes(modal);
    }

    // The client's two reports when the server has taken the player out of his game.
    void reportRemoval(int notificationId)
    {
        // The order matters: the mark must be set before the request for the waiting room is
        // handled, and the report of the removal comes last.
        client->removedFromGame = true;
        emit window->signalShowClientDialog();
        emit window->signalNetClientRemovedFromGame(notificationId);
    }

    // A LAN joiner at a running table, heard from lately.
    void sitAtTheTable()
    {
        // The chat line counts as a sign of life from the server at the present manual time, so
        // the silence is measured from here.
        window->hide();
        table()->show();
        emit window->signalNetClientGameChatMsg("Bob", "nice hand");
    }

    // The boxes that 270 s of heartbeats bring up.
    std::vector<QString> boxesAfterTheSilence()
    {
        return modalsOf(
            [&] {
                // Nine intervals make up the 270 s, so one interval is 30 s. The clock is moved
                // before each check, and the check is called directly, so the test takes none of
                // that time. Boxes that come up are closed, so later checks still run.
                for (int tick = 0; tick < 9; ++tick) {
                    clock.advanceMilliseconds(ConnectionWatch::HeartbeatIntervalMs);
                    window->connectionHeartbeatCheck();
                }
            },
            closeBoxes);
    }

    // The order of these two members matters: the installed clock refers to `clock`, so `clock` is
    // built first and destroyed last. Both exist before SetUp makes the window, so the window
    // lives under the manual time from its start.
    ManualClock clock;
    ScopedMonotonicClock installedClock{clock};
};

TEST_F(WatchAfterTheGameTest, NoConnectionLostAfterALanGameHasEnded)
{
    const QString lost = "box:The connection to the server was lost.\nPlease reconnect to continue.";
    struct Case
    {
        const char *path;
        std::function<void()> run;
        bool stillConnected;
    };
    // Each `run` plays one way out of a game and leaves the rest to the common part below. Four
    // must end with a stopped client; the last stays connected and shows that the silence does
    // raise a box when a connection is still in use.
    const Case cases[] = {
        {"kicked from the waiting room by the host",
         [&] {
             startNetworkGameDialogImpl *room = window->getStartNetworkGameDialog();
             room->clearDialog();
             emit window->signalNetClientSelfJoined(2, "Bob", false);
             emit window->signalNetClientPlayerJoined(1, "Ann", true);
             bool kicked = false;
             modalsOf([&] { window->showNetworkStartDialog(); },
                      [&](QWidget *modal) {
                          if (modal != room)
                              return closeBoxes(modal);
                          // exchange() returns the old value, so the kick is queued the first time
                          // the room is seen and not again. Being queued, it reaches the window
                          // while the room is open and has to close it.
                          if (!std::exchange(kicked, true))
                              QMetaObject::invokeMethod(
                                  window.get(), [&] { emit window->signalNetClientRemovedFromGame(205); },
                                  Qt::QueuedConnection);
                      });
         },
         false},
        {"vote-kicked at a LAN table",
         [&] {
             sitAtTheTable();
             modalsOf(
                 [&] {
                     reportRemoval(205);
                     // The client may be stopped in a later turn of the event loop, so the events
                     // are run until it is recorded. If it never comes, the count after the run
                     // fails.
                     waitUntil([&] { return client->count("stop") > 0; });
                 },
                 closeBoxes);
         },
         false},
        {"the host closes his own table",
         [&] {
             // Builds the front end of a hosting player by hand, with a fake server instead of a
             // listening one. The session is given a plain pointer to the front end, while the
             // front end and the window hold shared ones, so both live on after this lambda
             // returns.
             auto serverGui = std::make_shared<ServerGuiWrapper>(config.get(), window->getGuiInterface(),
                                                                 window->getGuiInterface());
             auto hostSession = std::make_shared<Session>(serverGui.get(), config.get(), nullptr);
             serverGui->setSession(hostSession);
             hostSession->attachNetworkServer(std::make_shared<FakeSessionServer>());
             window->setServerGuiInterface(serverGui);
             sitAtTheTable();
             const auto asked = modalsOf([&] { table()->closeGameTable(); }, answerYes);
             EXPECT_EQ(asked, std::vector<QString>{"box:You are the hosting server. Do you want to close Tavolex anyway?"});
             EXPECT_FALSE(hostSession->isNetworkServerRunning());
         },
         false},
        {"a joiner leaves a running LAN game",
         [&] {
             sitAtTheTable();
             const auto asked = modalsOf([&] { table()->closeGameTable(); }, answerYes);
             EXPECT_EQ(asked.size(), 1u) << "the leave question";
             // Leaving is a request to the server at first. What ends the client is the server's
             // answer, played by the two reports that follow.
             EXPECT_EQ(client->count("sendLeaveCurrentGame"), 1);
             modalsOf(
                 [&] {
                     reportRemoval(202);
                     waitUntil([&] { return client->count("stop") > 0; });
                 },
                 closeBoxes);
         },
         false},
        {"a LAN game goes on at a silent server", [&] { sitAtTheTable(); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        client = std::make_shared<RecordingClient>();
        attachClient(Session::GAME_TYPE_NETWORK);
        // Takes away the front end that the hosting case installed. With it, the next case would
        // be asked the host's question instead of the joiner's.
        window->setServerGuiInterface(nullptr);
        // A report from the server starts the watch. The assertion below makes sure of it, since a
        // watch that never ran would also stay silent.
        emit window->signalNetClientPlayerJoined(3, "Cid", false);
        ASSERT_TRUE(window->connectionWatch()->isActive());

        c.run();
        // A report that the ended connection had queued before its end.
        emit window->signalNetClientPlayerLeft(3, "Cid");

        // Checked after the late report, so it covers both the end of the game and a second stop
        // that this report might have caused.
        EXPECT_EQ(client->count("stop"), c.stillConnected ? 0 : 1);
        const auto boxes = boxesAfterTheSilence();
        if (c.stillConnected) {
            // One box for nine checks: the loss is reported once and not again with each further
            // heartbeat.
            EXPECT_EQ(boxes, std::vector<QString>{lost});
        } else {
            // The message is put together only when the check fails, that is when there is a box,
            // so front() is not called on an empty list.
            EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
            EXPECT_FALSE(window->connectionWatch()->isActive());
        }
        // Brings the windows back to where a case begins, as the same start window and table serve
        // all of them.
        table()->hide();
        window->show();
    }
    window->setServerGuiInterface(nullptr);
}

// A local game started after a LAN game, while the watch was still running, is not told
// minutes later that a server was lost.
TEST_F(WatchAfterTheGameTest, NoConnectionLostOverALocalGame)
{
    attachClient(Session::GAME_TYPE_NETWORK);
    emit window->signalNetClientPlayerJoined(3, "Cid", false);
    // With the settings dialog turned off the new game starts directly, and no modal window has to
    // be answered outside modalsOf().
    config->writeConfigInt("ShowGameSettingsDialogOnNewGame", 0);
    window->callNewGameDialog();
    ASSERT_EQ(window->getSession()->getGameType(), Session::GAME_TYPE_LOCAL);
    // A report of the LAN game that arrives during the local one. It must not start the watch
    // again, which the silence that follows would bring to light.
    emit window->signalNetClientPlayerLeft(3, "Cid");
    EXPECT_TRUE(boxesAfterTheSilence().empty());
    table()->stopTimer();
}

} // namespace

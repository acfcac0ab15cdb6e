// Joining a LAN game through the start window against the LAN server a hosting copy runs, in
// this process: the host and the other players are real network clients without windows, the
// joiner is the start window with its real client thread. What is checked is what the windows
// show: which of them are up, over what, and what the join dialog holds.
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/gamedata.h"
#include "engine/guiinterface.h"
#include "gui/qt/dialogs/connecttoserverdialogimpl.h"
#include "gui/qt/dialogs/joinnetworkgamedialogimpl.h"
#include "gui/qt/dialogs/startnetworkgamedialogimpl.h"
#include "gui/qt/gametable/gametableimpl.h"
#include "gui/qt/shell/session.h"
#include "gui/qt/shell/startwindowimpl.h"
#include "net/avatarmanager.h"
#include "net/client/clientthread.h"
#include "support/inprocessgameserver.h"
#include "startwindowfixture.h"
#include "support/fakeguiinterface.h"
#include "support/guiapplication.h"
#include "support/tempfolder.h"
#include "ui_startWindow.h"

namespace {

// A player at another copy: a network client with a front end that only writes down.
struct RemotePlayer
{
    explicit RemotePlayer(std::string playerName) : name(std::move(playerName)), avatars(false, "", "", "")
    {
        std::filesystem::create_directories(cache.file("avatars"));
        avatars.Init(cache.path() + "/", cache.file("avatars") + "/");
    }
    ~RemotePlayer() { stop(); }

    void connect(unsigned port)
    {
        client = std::make_shared<ClientThread>(front, avatars, nullptr);
        client->Init("127.0.0.1", "", "", false, port, false, false, false, "", name, "", cache.path() + "/");
        client->Run();
    }

    void stop()
    {
        if (!client)
            return;
        client->SignalTermination();
        EXPECT_TRUE(client->Join(10000)) << name;
        client.reset();
    }

    std::string name;
    FakeGuiInterface front;
    TempFolder cache;
    AvatarManager avatars;
    std::shared_ptr<ClientThread> client;
};

// The LAN server of a hosting copy and the host's own client, which has created the game
// (none for 0 seats: the host has not created it yet).
class LanHost
{
public:
    // Every copy here logs in from the loopback address, as no two players of a LAN do; the
    // server has no brute-force protection.
    explicit LanHost(int seats, int actionTimeoutSec = 20)
    {
        host.connect(port());
        if (seats == 0)
            return;
        GameData settings;
        settings.numberOfPlayers = seats;
        settings.startCash = 3000;
        settings.firstSmallBlind = 10;
        settings.timeOutPlayerAction = actionTimeoutSec;
        settings.delayBetweenHands = 5;
        host.client->SendCreateGame(settings, "default", "", false);
        EXPECT_TRUE(host.front.waitForCount("SignalNetClientGameInfo(6)", 1)) << "the host sits at his game";
    }

    ~LanHost()
    {
        for (auto &player : others)
            player->stop();
        host.stop();
        server.Stop();
    }

    unsigned port() const { return server.Port(); }

    // Another player joins the game (the first game of the server, as from the join dialog).
    void seatAnother(const std::string &name)
    {
        others.push_back(std::make_unique<RemotePlayer>(name));
        others.back()->connect(port());
        others.back()->client->SendJoinFirstGame("", false);
        EXPECT_TRUE(others.back()->front.waitForCount("SignalNetClientGameInfo(6)", 1)) << name;
    }

    // The host presses Start; with `fill` the empty seats get computer players.
    void start(bool fill) { host.client->SendStartEvent(fill); }
    // The host, the game's admin, kicks a player from the waiting room.
    void kick(unsigned playerId) { host.client->SendKickPlayer(playerId); }
    bool waitStarted() { return host.front.waitForCount("SignalNetClientGameInfo(9)", 1, std::chrono::seconds(10)); }
    // Other players' arrivals as the host's client reports them.
    bool waitJoined(int n) { return host.front.waitForCount("SignalNetClientPlayerJoined(", n); }

private:
    InProcessGameServer server{SERVER_MODE_LAN, "tavolex_lan_host_tests"};
    RemotePlayer host{"Hosting Hank"};
    std::vector<std::unique_ptr<RemotePlayer>> others;
};

std::string nameOf(QWidget *widget)
{
    if (auto *box = qobject_cast<QMessageBox *>(widget))
        return "box:" + box->text().toStdString();
    return widget->metaObject()->className();
}

// The top-level windows that are up, by class; the main window as "startWindowImpl".
std::vector<std::string> visibleWindows()
{
    std::vector<std::string> names;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            names.push_back(nameOf(widget));
    std::sort(names.begin(), names.end());
    return names;
}

// Runs the event loop for `ms` milliseconds.
void runFor(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

// Waits without running the event loop: what the network reports meanwhile stays queued for
// the windows.
bool waitBlocked(const std::function<bool()> &done, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QThread::msleep(2);
    return done();
}

bool waitUntil(const std::function<bool()> &done, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return done();
}

// Writes down when the waiting room is shown while the table is up.
class RoomOverTable : public QObject
{
public:
    RoomOverTable(QWidget *room, QWidget *table) : myTable(table) { room->installEventFilter(this); }
    int times = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show && myTable->isVisible())
            ++times;
        return false;
    }

private:
    QWidget *myTable;
};

class LanJoinTest : public StartWindowFixture
{
protected:
    void SetUp() override
    {
        StartWindowFixture::SetUp();
        config->writeConfigString("MyName", "Joining Jo");
        makeWindow();
        window->form().actionJoin_Network_Game->setEnabled(true);
    }

    gameTableImpl *table() const { return window->getGuiInterface()->getGameTable(); }

    // Every modal window that comes up while `step` runs goes to `answer`, which must close it
    // or leave it to the program; each is written down once, by class or box text. A window up
    // for twenty seconds (a rejoin waits for the next hand) is rejected and written down as "deadline:<class>".
    std::vector<std::string> modalsOf(const std::function<void()> &step, const std::function<void(QWidget *)> &answer)
    {
        std::vector<std::string> seen;
        QWidget *last = nullptr;
        QObject scope;
        QDeadlineTimer deadline(20000);
        ModalAnswerer answerer([&](QWidget *modal) {
            if (modal == last) {
                if (deadline.hasExpired())
                    if (auto *dialog = qobject_cast<QDialog *>(modal)) {
                        seen.push_back(std::string("deadline:") + modal->metaObject()->className());
                        dialog->reject();
                    }
                return;
            }
            last = modal;
            // A dialog made anew may come up at the address of the one before, and the same
            // dialog may be opened again with nothing seen in between.
            QObject::connect(modal, &QObject::destroyed, &scope, [&] { last = nullptr; });
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                QObject::connect(dialog, &QDialog::finished, &scope, [&, dialog] {
                    if (last == dialog)
                        last = nullptr;
                });
            seen.push_back(nameOf(modal));
            answer(modal);
        });
        step();
        return seen;
    }

    // The join dialog filled in with the host's address and port and accepted.
    static void connectTo(joinNetworkGameDialogImpl *join, unsigned port)
    {
        join->findChild<QLineEdit *>("lineEdit_ipAddress")->setText("127.0.0.1");
        join->findChild<QSpinBox *>("spinBox_port")->setValue(static_cast<int>(port));
        join->findChild<QAbstractButton *>("pushButton_connect")->click();
    }

    // Joins through the join dialog; the first dialog connects, a later one is written down
    // (its address and the windows up with it) and closed. Boxes are read for `readBoxMs`,
    // the progress dialog is left to the client, the room to `inRoom`.
    struct Join
    {
        std::vector<std::string> modals;
        int joinDialogs = 0;
        std::string addressShownAgain;
        std::vector<std::string> windowsWithJoinAgain;
    };
    Join join(unsigned port, int readBoxMs, const std::function<void(startNetworkGameDialogImpl *)> &inRoom)
    {
        Join result;
        // Anything a late timer or a queued call still brings up is answered too (the progress
        // dialog accepts one second after the connection, a join dialog opens again queued).
        const auto joinAndSettle = [&] {
            window->callJoinNetworkGameDialog();
            runFor(connectToServerDialogImpl::AcceptDelayMs + 500);
        };
        result.modals = modalsOf(joinAndSettle,
                                 [&](QWidget *modal) {
                                     if (auto *dialog = qobject_cast<joinNetworkGameDialogImpl *>(modal)) {
                                         if (++result.joinDialogs == 1) {
                                             connectTo(dialog, port);
                                             return;
                                         }
                                         result.addressShownAgain =
                                             dialog->findChild<QLineEdit *>("lineEdit_ipAddress")->text().toStdString();
                                         result.windowsWithJoinAgain = visibleWindows();
                                         dialog->reject();
                                     } else if (auto *room = qobject_cast<startNetworkGameDialogImpl *>(modal)) {
                                         inRoom(room);
                                     } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                                         QTimer::singleShot(readBoxMs, box, [box] { box->reject(); });
                                     }
                                 });
        return result;
    }
};

// The LAN server refuses a join to a full game and to a started one with a removal from the
// game before any seat is given, and one to a game it does not hold (yet) as a failed join,
// which shows nothing. The player reads why and is back in the join dialog with the address
// he typed, over the start window, and nothing of the game he is not in opens after.
TEST_F(LanJoinTest, ARefusalOfTheRealServerLeadsBackToTheJoinDialog)
{
    enum class Game { Full, Started, NotCreated };
    struct Case
    {
        Game game;
        int readBoxMs;
        std::string box;
    };
    const std::string full = "box:Sorry, this game is already full.";
    const std::string started = "box:Unable to join - the server has already started the game.";
    const int pastProgressDelay = connectToServerDialogImpl::AcceptDelayMs + 300;
    const Case cases[] = {
        {Game::Full, 0, full},
        {Game::Full, pastProgressDelay, full},
        {Game::Started, 0, started},
        {Game::Started, pastProgressDelay, started},
        {Game::NotCreated, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.box.empty() ? "no game yet" : c.box) << ", read for " << c.readBoxMs
                                        << " ms");
        LanHost host(c.game == Game::NotCreated ? 0 : 2);
        if (c.game == Game::Full) {
            host.seatAnother("Filling Fay");
        } else if (c.game == Game::Started) {
            host.start(true);
            ASSERT_TRUE(host.waitStarted());
        }
        RoomOverTable roomOverTable(window->getStartNetworkGameDialog(), table());
        int rooms = 0;
        const Join result = join(host.port(), c.readBoxMs, [&](startNetworkGameDialogImpl *room) {
            // The room of a game the player is not in: the user can only cancel it.
            ++rooms;
            room->reject();
        });
        EXPECT_EQ(rooms, 0) << "a waiting room opened after the refusal";
        // The progress dialog may be up too short for the answerer to see it.
        std::vector<std::string> seen = result.modals;
        seen.erase(std::remove(seen.begin(), seen.end(), "connectToServerDialogImpl"), seen.end());
        std::vector<std::string> expected{"joinNetworkGameDialogImpl", c.box, "joinNetworkGameDialogImpl"};
        if (c.box.empty())
            expected.erase(expected.begin() + 1);
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(result.joinDialogs, 2);
        EXPECT_EQ(result.addressShownAgain, "127.0.0.1");
        EXPECT_EQ(result.windowsWithJoinAgain,
                  (std::vector<std::string>{"joinNetworkGameDialogImpl", "startWindowImpl"}));
        EXPECT_EQ(visibleWindows(), std::vector<std::string>{"startWindowImpl"});
        EXPECT_FALSE(window->getSession()->isNetworkClientRunning());
    }
}

// The host starts while the joiner's join is still on its way into the room: the start comes
// before the room is opened, or once it is up. Either way the table shows the game, and no
// room opens over it; a room that was up is closed by the start.
TEST_F(LanJoinTest, TheStartOfTheGameLeavesNoRoomOverTheTable)
{
    enum class Start { BeforeTheRoom, InTheRoom };
    for (const Start when : {Start::BeforeTheRoom, Start::InTheRoom}) {
        SCOPED_TRACE(when == Start::BeforeTheRoom ? "start before the room" : "start in the room");
        LanHost host(2);
        std::thread starter;
        if (when == Start::BeforeTheRoom)
            starter = std::thread([&] {
                // As soon as the joiner's name shows at the host.
                if (host.waitJoined(1))
                    host.start(false);
            });
        RoomOverTable roomOverTable(window->getStartNetworkGameDialog(), table());
        int rooms = 0;
        const Join result = join(host.port(), 0, [&](startNetworkGameDialogImpl *room) {
            ++rooms;
            if (when == Start::InTheRoom && rooms == 1) {
                auto *tree = room->findChild<QTreeWidget *>("treeWidget");
                waitUntil([&] { return tree->topLevelItemCount() == 2; });
                host.start(false);
                return; // left to the start
            }
            // A room over a live table: the user cannot reach the table but through Cancel.
            room->reject();
        });
        if (starter.joinable())
            starter.join();
        ASSERT_TRUE(host.waitStarted());
        EXPECT_EQ(roomOverTable.times, 0) << "the waiting room came up over the table";
        EXPECT_EQ(rooms, when == Start::InTheRoom ? 1 : 0);
        EXPECT_EQ(result.joinDialogs, 1);
        EXPECT_EQ(visibleWindows(), std::vector<std::string>{"gameTableImpl"});
        EXPECT_TRUE(window->getSession()->isNetworkClientRunning());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // The next case starts from the start window again.
        window->getSession()->terminateNetworkClient();
        table()->stopTimer();
        table()->hide();
        window->show();
    }
}

// Runs `act` once, inside the Show event of `dialog`, before its event loop runs.
class OnFirstShow : public QObject
{
public:
    OnFirstShow(QWidget *dialog, std::function<void()> act) : myAct(std::move(act)) { dialog->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show && myAct)
            std::exchange(myAct, nullptr)();
        return false;
    }

private:
    std::function<void()> myAct;
};

// The host kicks the joiner while the join is on its way into the room: before the window has
// seen the server's acknowledgement of the join (the progress dialog has only just come up),
// after it while the progress dialog is still up, or once the room is open. Each ends as a
// kick from the open room does: the player reads that he was kicked and is at the start window,
// with no room, no progress dialog and no join dialog, and no connection left.
TEST_F(LanJoinTest, AKickDuringTheJoinEndsAtTheStartWindow)
{
    enum class Kick { BeforeTheAck, AfterTheAck, InTheRoom };
    struct Case
    {
        Kick when;
        int readBoxMs;
        const char *name;
    };
    // Read past its delay, the progress dialog under the box would have accepted itself.
    const int pastProgressDelay = connectToServerDialogImpl::AcceptDelayMs + 300;
    const Case cases[] = {
        {Kick::BeforeTheAck, 0, "kick before the window sees the join acknowledged"},
        {Kick::BeforeTheAck, pastProgressDelay, "kick before the ack, the box read long"},
        {Kick::AfterTheAck, 0, "kick after the ack, under the progress dialog"},
        {Kick::AfterTheAck, pastProgressDelay, "kick after the ack, the box read long"},
        {Kick::InTheRoom, 0, "kick from the open room"},
    };
    const std::string kicked = "box:You were kicked from the game.";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LanHost host(2);
        auto *roomTree = window->getStartNetworkGameDialog()->findChild<QTreeWidget *>("treeWidget");
        const std::shared_ptr<Session> session = window->getSession();
        // The joiner's seat as the host's kick names it; the kick has reached the joiner's
        // client once it is marked removed.
        const auto kickJoiner = [&] {
            host.kick(session->getClientUniquePlayerId());
            EXPECT_TRUE(waitBlocked([&] { return session->isClientRemovedFromGame(); })) << "no removal came";
        };
        int rowsAtKick = -1;
        bool progressUpAtKick = false;

        // Before the ack: the window is held in the progress dialog's Show, before it has
        // handled any report of the connection, until the kick has reached the client.
        OnFirstShow holdAtProgress(window->getConnectToServerDialog(), [&] {
            if (c.when != Kick::BeforeTheAck)
                return;
            ASSERT_TRUE(host.waitJoined(1)) << "the joiner never sat down";
            rowsAtKick = roomTree->topLevelItemCount();
            kickJoiner();
        });
        int rooms = 0;
        ModalAnswerer afterAck([&](QWidget *modal) {
            auto *progress = qobject_cast<connectToServerDialogImpl *>(modal);
            if (c.when != Kick::AfterTheAck || !progress || rowsAtKick >= 0)
                return;
            // The host's row comes after the ack of the join; the progress dialog is still up.
            waitUntil([&] { return roomTree->topLevelItemCount() == 2; });
            rowsAtKick = roomTree->topLevelItemCount();
            progressUpAtKick = progress->isVisible() && progress->isAcceptPending();
            kickJoiner();
        });
        const Join result = join(host.port(), c.readBoxMs, [&](startNetworkGameDialogImpl *shown) {
            ++rooms;
            if (c.when == Kick::InTheRoom && rooms == 1) {
                waitUntil([&] { return roomTree->topLevelItemCount() == 2; });
                rowsAtKick = roomTree->topLevelItemCount();
                kickJoiner();
                return; // left to the kick
            }
            // A room after the kick belongs to no game: the user can only cancel it.
            shown->reject();
        });

        if (c.when == Kick::BeforeTheAck) {
            EXPECT_EQ(rowsAtKick, 0) << "the window had seen the join before the kick";
        } else {
            EXPECT_EQ(rowsAtKick, 2);
        }
        if (c.when == Kick::AfterTheAck) {
            EXPECT_TRUE(progressUpAtKick) << "the kick came after the progress dialog";
        }
        EXPECT_EQ(rooms, c.when == Kick::InTheRoom ? 1 : 0) << "a waiting room opened after the kick";
        // The progress dialog may be up too short for the answerer to see it.
        std::vector<std::string> seen = result.modals;
        seen.erase(std::remove(seen.begin(), seen.end(), "connectToServerDialogImpl"), seen.end());
        std::vector<std::string> expected{"joinNetworkGameDialogImpl", kicked};
        if (c.when == Kick::InTheRoom)
            expected.insert(expected.begin() + 1, "startNetworkGameDialogImpl");
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(result.joinDialogs, 1) << "the join dialog opened again";
        EXPECT_EQ(visibleWindows(), std::vector<std::string>{"startWindowImpl"});
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_FALSE(session->isNetworkClientRunning());
    }
}

// A player whose copy went away during a game joins it again. The server takes him back at
// the start of the next hand; he answers the question whether to rejoin only once the table
// shows the game (hands are short here). No room opens over the table.
TEST_F(LanJoinTest, ALanRejoinShowsTheTableWithoutARoom)
{
    LanHost host(2, 1);
    join(host.port(), 0, [&](startNetworkGameDialogImpl *room) {
        auto *tree = room->findChild<QTreeWidget *>("treeWidget");
        waitUntil([&] { return tree->topLevelItemCount() == 2; });
        host.start(false);
    });
    ASSERT_TRUE(host.waitStarted());
    ASSERT_TRUE(waitUntil([&] { return table()->isVisible(); }));

    // The program ends (its connection with it) and is started again.
    gameTableImpl *oldTable = table();
    oldTable->stopTimer();
    window.reset();
    delete oldTable;
    makeWindow();
    window->form().actionJoin_Network_Game->setEnabled(true);

    RoomOverTable roomOverTable(window->getStartNetworkGameDialog(), table());
    int rooms = 0;
    const auto answer = [&](QWidget *modal) {
        if (auto *dialog = qobject_cast<joinNetworkGameDialogImpl *>(modal)) {
            connectTo(dialog, host.port());
        } else if (auto *room = qobject_cast<startNetworkGameDialogImpl *>(modal)) {
            ++rooms;
            room->reject();
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            QAbstractButton *yes = box->button(QMessageBox::Yes);
            if (!yes) {
                box->reject();
                return;
            }
            // The question is read until the table shows the game.
            waitUntil([&] { return table()->isVisible(); });
            yes->click();
        }
    };
    const std::vector<std::string> modals = modalsOf(
        [&] {
            window->callJoinNetworkGameDialog();
            runFor(connectToServerDialogImpl::AcceptDelayMs + 500);
        },
        answer);
    EXPECT_EQ(roomOverTable.times, 0) << "the waiting room came up over the table";
    EXPECT_EQ(rooms, 0);
    EXPECT_EQ(modals.front(), "joinNetworkGameDialogImpl");
    EXPECT_NE(std::find(modals.begin(), modals.end(), "box:There is an existing session with a previous game."),
              modals.end())
        << "the server offered no rejoin";
    EXPECT_EQ(visibleWindows(), std::vector<std::string>{"gameTableImpl"});
    EXPECT_TRUE(window->getSession()->isNetworkClientRunning());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace

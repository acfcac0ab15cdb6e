// The start window's handling of network reports: error, notification and server-message
// boxes, and the watch over a silent connection.
#include <QAbstractButton>
#include <QPointer>

#include "engine/guiinterface.h"
#include "gui/qt/chat/chattools.h"
#include "gui/qt/dialogs/changecontentdialogimpl.h"
#include "gui/qt/dialogs/connecttoserverdialogimpl.h"
#include "gui/qt/dialogs/internetgamelogindialogimpl.h"
#include "gui/qt/dialogs/mymessagebox.h"
#include "gui/qt/dialogs/serverlistdialogimpl.h"
#include "gui/qt/dialogs/startnetworkgamedialogimpl.h"
#include "gui/qt/dialogs/timeoutmsgboximpl.h"
#include "gui/qt/lobby/gamelobbydialogimpl.h"
#include "gui/qt/lobby/lobbywiring.h"
#include "gui/qt/gametable/gametableimpl.h"
#include "gui/qt/shell/connectionwatch.h"
#include "gui/qt/shell/networkreporttexts.h"
#include "gui/qt/shell/session.h"
#include "gui/qt/shell/startwindowimpl.h"
#include "net/client/joinfailure.h"

// Where one report has several receivers they run in the order of these connections: the
// waiting room before the lobby, the lobby before the connection watch, except for lobby
// players joining and leaving, which the watch hears first.
void startWindowImpl::wireNetworkReports()
{
    using S = startWindowImpl;
    startNetworkGameDialogImpl *room = myStartNetworkGameDialog;
    connect(this, &S::signalShowClientDialog, this, &S::showClientDialog);
    connect(this, &S::signalNetClientConnect, myConnectToServerDialog, &connectToServerDialogImpl::refresh);
    connect(this, &S::signalNetClientGameInfo, this, &S::followLanJoin);
    connect(this, &S::signalNetClientGameInfo, room, &startNetworkGameDialogImpl::refresh);
    connect(this, &S::signalNetClientServerListShow, myServerListDialog, &serverListDialogImpl::exec);
    connect(this, &S::signalNetClientServerListClear, myServerListDialog, &serverListDialogImpl::clearList);
    connect(this, &S::signalNetClientServerListAdd, myServerListDialog, &serverListDialogImpl::addServerItem);
    connect(this, &S::signalNetClientLoginShow, this, &S::callInternetGameLoginDialog);
    connect(this, &S::signalNetClientRejoinPossible, this, &S::callRejoinPossibleDialog);
    connect(this, &S::signalNetClientSelfJoined, room, &startNetworkGameDialogImpl::joinedNetworkGame);
    connect(this, &S::signalNetClientPlayerJoined, room, &startNetworkGameDialogImpl::addConnectedPlayer);
    connect(this, &S::signalNetClientPlayerChanged, room, &startNetworkGameDialogImpl::updatePlayer);
    connect(this, &S::signalNetClientPlayerLeft, room, &startNetworkGameDialogImpl::removePlayer);
    connect(this, &S::signalNetClientNewGameAdmin, room, &startNetworkGameDialogImpl::newGameAdmin);
    connect(this, &S::signalNetClientGameListNew, room, &startNetworkGameDialogImpl::gameCreated);
    // Before the room and the notice: a room still waiting to be shown is not shown at all.
    connect(this, &S::signalNetClientRemovedFromGame, this, [this] {
        if (myRoomRequest == RoomRequest::Pending)
            myRoomRequest = RoomRequest::Dropped;
        removeFromLanJoin();
    });
    connect(this, &S::signalNetClientRemovedFromGame, room, &startNetworkGameDialogImpl::removedFromGame);
    ChatTools *roomChat = room->getMyChat();
    connect(this, &S::signalNetClientLobbyChatMsg, roomChat,
            [roomChat](const QString &nick, const QString &msg) { roomChat->receiveMessage(nick, msg); });
    connect(this, &S::signalNetClientPrivateChatMsg, roomChat, &ChatTools::privateMessage);
    connect(this, &S::signalLobbyPlayerJoined, this, &S::updateServerActivity);
    connect(this, &S::signalLobbyPlayerLeft, this, &S::updateServerActivity);

    // The lobby's own share: the game list, its game, the lobby players, invitations, chat.
    connectLobbyToStartWindow(this, myGameLobbyDialog);

    connect(this, &S::signalNetClientStatsUpdate, this, &S::handleStatsUpdate);
    // Reports that prove the server is still there. Chat in the lobby or in private, the
    // server list, login and errors do not.
    connect(this, &S::signalNetClientGameListNew, this, &S::updateServerActivity);
    connect(this, &S::signalNetClientGameListRemove, this, &S::updateServerActivity);
    connect(this, &S::signalNetClientGameInfo, this, &S::updateServerActivity);
    connect(this, &S::signalNetClientGameChatMsg, this, &S::updateServerActivity);
    connect(this, &S::signalNetClientGameStart, this, &S::updateServerActivity);
    connect(this, &S::signalNetClientPlayerJoined, this, &S::updateServerActivity);
    connect(this, &S::signalNetClientPlayerLeft, this, &S::updateServerActivity);
    connect(this, &S::signalNetClientShowTimeoutDialog, this, &S::updateServerActivity);
    if (ChatTools *tableChat = table()->getChat())
        connect(this, &S::signalNetClientGameChatMsg, tableChat,
                [tableChat](const QString &nick, const QString &msg) { tableChat->receiveMessage(nick, msg); });
    connect(this, qOverload<QString>(&S::signalNetClientMsgBox), this, qOverload<QString>(&S::networkMessage));
    connect(this, qOverload<unsigned>(&S::signalNetClientMsgBox), this, qOverload<unsigned>(&S::networkMessage));
    connect(this, &S::signalNetClientShowTimeoutDialog, this, &S::showTimeoutDialog);
    connect(this, &S::signalNetClientError, this, &S::networkError);
    connect(this, &S::signalNetClientNotification, this, &S::networkNotification);
    connect(this, &S::signalNetClientRequestsTooFast, this, &S::networkRequestsTooFast);
    connect(this, &S::signalNetServerError, this, &S::networkError);
    connect(this, &S::signalNetClientRemovedFromGame, this, &S::networkNotification);
    connect(this, &S::signalNetClientGameStart, this, &S::networkStart);

    myConnectionWatch = new ConnectionWatch(this);
    connect(myConnectionWatch, &ConnectionWatch::connectionLost, this, &S::showConnectionLostDialog);
    // The watch is for a connection in use, a LAN game's or the internet lobby's. A network
    // game ends on many paths (a removal, leaving, the host closing his table, a local game),
    // and each of them stops the client, so the watch stops there; a report still queued from
    // the ended connection does not wake it again.
    myConnectionWatch->setConnectionInUse([this] {
        const int type = mySession ? mySession->getGameType() : Session::GAME_TYPE_NONE;
        return type == Session::GAME_TYPE_NETWORK || type == Session::GAME_TYPE_INTERNET;
    });
    mySession->setNetworkClientStoppedHandler([watch = QPointer<ConnectionWatch>(myConnectionWatch)] {
        if (watch)
            watch->stop();
    });
}

// After an error nothing of the network game stays open: a flow waiting in one of these
// dialogs goes on with its not-accepted branch.
void startWindowImpl::closeNetworkWindows()
{
    myRoomRequest = RoomRequest::None;
    mySession->terminateNetworkClient();
    table()->stopTimer();
    myGameLobbyDialog->reject();
    myConnectToServerDialog->reject();
    myStartNetworkGameDialog->reject();
    table()->close();
    myInternetGameLoginDialog->reject();
}

bool startWindowImpl::askForOtherContent(int dialogType)
{
    changeContentDialogImpl dialog(this, myConfig, static_cast<changeContentDialogImpl::DialogType>(dialogType));
    return dialog.exec() == QDialog::Accepted;
}

void startWindowImpl::networkError(int errorID, int osErrorID)
{
    if (myConnectionLostDialogOpen)
        return;
    refuseUnseatedJoin();
    stopConnectionMonitoring();
    myTimeoutMsgBox->hide();

    // Removed from the server: the client goes before the user reads why.
    if (errorID >= 118 && errorID <= 121)
        mySession->terminateNetworkClient();

    const QString text = NetworkReportTexts::errorText(errorID, osErrorID);
    if (errorID == 101) {
        MyMessageBox box(QMessageBox::Warning, tr("Network Error"), text, QMessageBox::Close, this);
        box.setTextFormat(Qt::RichText);
        box.exec();
    } else if (errorID == 106 || errorID == 107) {
        // The nick was refused: another one is stored for the next attempt.
        askForOtherContent(errorID == 106 ? changeContentDialogImpl::NET_NICK_IN_USE
                                          : changeContentDialogImpl::NET_NICK_INVALID);
    } else {
        MyMessageBox::warning(this, tr("Network Error"), text, QMessageBox::Close, QMessageBox::NoButton);
    }
    closeNetworkWindows();
}

void startWindowImpl::networkNotification(int notificationId)
{
    if (myConnectionLostDialogOpen)
        return;
    myTimeoutMsgBox->hide();
    const QString text = NetworkReportTexts::notificationText(notificationId);
    if (notificationId == 231 || notificationId == 232) {
        // Shown once, before the next internet login question; a newer notice replaces it.
        if (!myPendingNoticeBox)
            myPendingNoticeBox = new MyMessageBox(this);
        myPendingNoticeBox->setIcon(QMessageBox::Information);
        myPendingNoticeBox->setWindowTitle(tr("Network Notification"));
        myPendingNoticeBox->setText(text);
        myPendingNoticeBox->setTextFormat(Qt::RichText);
        myPendingNoticeBox->setStandardButtons(QMessageBox::Ok);
        myPendingNoticeBox->setDefaultButton(QMessageBox::Ok);
        myPendingNoticeFlag = true;
        return;
    }
    if (notificationId == 216 || notificationId == 217) {
        // The game name was refused: with a new one stored the lobby creates the game again.
        if (askForOtherContent(notificationId == 216 ? changeContentDialogImpl::NET_GAME_NAME_IN_USE
                                                     : changeContentDialogImpl::NET_GAME_NAME_FORBIDDEN))
            if (auto *create = myGameLobbyDialog->findChild<QAbstractButton *>(QStringLiteral("pushButton_CreateGame")))
                create->click();
        return;
    }
    if (!text.isEmpty()) {
        // The game started without this slow player: the lobby stops waiting for it.
        if (notificationId == 207)
            myGameLobbyDialog->stopWaitStartGameMsgBoxTimer();
        const int answer =
            MyMessageBox::warning(this, tr("Network Notification"), text, QMessageBox::Close, QMessageBox::NoButton);
        if (notificationId == 207 && answer == QMessageBox::Close)
            myGameLobbyDialog->hideWaitStartGameMsgBox();
    }
    if (JoinFailure::isJoinFailure(notificationId))
        endRefusedJoin();
    else
        closeRefusedLanJoin();
}

void startWindowImpl::networkRequestsTooFast(unsigned retryAfterSec)
{
    if (myConnectionLostDialogOpen)
        return;
    myTimeoutMsgBox->hide();
    MyMessageBox::warning(this, tr("Network Notification"), NetworkReportTexts::requestsTooFastText(retryAfterSec),
                          QMessageBox::Close, QMessageBox::NoButton);
    endRefusedJoin();
}

void startWindowImpl::endRefusedJoin()
{
    // A LAN join that the server refused ends, once the player has read why, as a failed
    // connection does: the join flow sees the refusal when its progress dialog or room closes.
    refuseUnseatedJoin();
    closeRefusedLanJoin();
}

void startWindowImpl::closeRefusedLanJoin()
{
    if (myLanJoin == LanJoin::Refused) {
        myConnectToServerDialog->reject();
        myStartNetworkGameDialog->reject();
    }
}

void startWindowImpl::refuseUnseatedJoin()
{
    if (myLanJoin == LanJoin::Unseated)
        myLanJoin = LanJoin::Refused;
}

void startWindowImpl::removeFromLanJoin()
{
    if (myLanJoin != LanJoin::Seated) {
        refuseUnseatedJoin();
        return;
    }
    // The room of the game he was removed from is not opened (an open one closes itself), and
    // the progress dialog goes before the player reads why, so that nothing of the join is
    // left under the box or accepts itself behind it.
    myLanJoin = LanJoin::Removed;
    if (myConnectToServerDialog->isVisible())
        myConnectToServerDialog->reject();
}

void startWindowImpl::followLanJoin(int actionID)
{
    // 6: the server has given the player his seat; 9: the game has started, and its table is
    // up (the lobby's and the room's share of the same report).
    if (actionID == 6 && myLanJoin == LanJoin::Unseated)
        myLanJoin = LanJoin::Seated;
    if (actionID != 9)
        return;
    if (myLanJoin == LanJoin::Unseated || myLanJoin == LanJoin::Seated) {
        myLanJoin = LanJoin::Started;
        // The join flow goes on to the table at once, with no progress dialog over it.
        if (myConnectToServerDialog->isVisible())
            myConnectToServerDialog->accept();
    }
    // A room asked for and not shown yet would only come up over the table.
    if (myRoomRequest == RoomRequest::Pending)
        myRoomRequest = RoomRequest::None;
}

void startWindowImpl::networkMessage(QString msg)
{
    // The server's own text, shown as it came.
    MyMessageBox box(QMessageBox::Information, tr("Server Message"), msg, QMessageBox::Close, this);
    box.setTextFormat(Qt::RichText);
    box.exec();
}

void startWindowImpl::networkMessage(unsigned msgId)
{
    const QString text = NetworkReportTexts::serverMessageText(msgId);
    if (text.isEmpty())
        return;
    MyMessageBox box(QMessageBox::Information, tr("Server Message"), text, QMessageBox::Close, this);
    box.exec();
}

void startWindowImpl::updateServerActivity()
{
    myConnectionWatch->serverActivity();
}

void startWindowImpl::handleStatsUpdate(ServerStats stats)
{
    myGameLobbyDialog->updateStats(stats);
    updateServerActivity();
}

void startWindowImpl::connectionHeartbeatCheck()
{
    myConnectionWatch->heartbeatCheck();
}

void startWindowImpl::showConnectionLostDialog()
{
    if (myConnectionLostDialogOpen)
        return;
    myConnectionLostDialogOpen = true;
    stopConnectionMonitoring();
    table()->stopTimer();
    mySession->terminateNetworkClient();
    MyMessageBox::warning(this, tr("Connection Lost"),
                          tr("The connection to the server was lost.\nPlease reconnect to continue."),
                          QMessageBox::Ok, QMessageBox::NoButton);
    myConnectionLostDialogOpen = false;
}

void startWindowImpl::stopConnectionMonitoring()
{
    myConnectionWatch->stop();
}

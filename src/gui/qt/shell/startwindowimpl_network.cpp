// The start window's handling of network reports: error, notification and server-message
// boxes, and the watch over a silent connection.
#include <QAbstractButton>

#include "engine/guiinterface.h"
#include "gui/qt/dialogs/mymessagebox.h"
#include "gui/qt/gametable/gametableimpl.h"
#include "gui/qt/shell/connectionwatch.h"
#include "gui/qt/shell/networkreporttexts.h"
#include "gui/qt/shell/session.h"
#include "gui/qt/shell/startwindowimpl.h"

void startWindowImpl::wireNetworkReports()
{
    myConnectionWatch = new ConnectionWatch(this);
    connect(myConnectionWatch, &ConnectionWatch::connectionLost, this, &startWindowImpl::showConnectionLostDialog);

    connect(this, &startWindowImpl::signalNetClientError, this, &startWindowImpl::networkError);
    connect(this, &startWindowImpl::signalNetServerError, this, &startWindowImpl::networkError);
    connect(this, &startWindowImpl::signalNetClientNotification, this, &startWindowImpl::networkNotification);
    connect(this, &startWindowImpl::signalNetClientRemovedFromGame, this, &startWindowImpl::networkNotification);
    connect(this, qOverload<QString>(&startWindowImpl::signalNetClientMsgBox), this,
            qOverload<QString>(&startWindowImpl::networkMessage));
    connect(this, qOverload<unsigned>(&startWindowImpl::signalNetClientMsgBox), this,
            qOverload<unsigned>(&startWindowImpl::networkMessage));
    connect(this, &startWindowImpl::signalNetClientStatsUpdate, this, &startWindowImpl::handleStatsUpdate);

    // Reports that prove the server is still there. Chat in the lobby or in private, the
    // server list, login and errors do not.
    connect(this, &startWindowImpl::signalNetClientGameListNew, this, &startWindowImpl::updateServerActivity);
    connect(this, &startWindowImpl::signalNetClientGameListRemove, this, &startWindowImpl::updateServerActivity);
    connect(this, &startWindowImpl::signalLobbyPlayerJoined, this, &startWindowImpl::updateServerActivity);
    connect(this, &startWindowImpl::signalLobbyPlayerLeft, this, &startWindowImpl::updateServerActivity);
    connect(this, &startWindowImpl::signalNetClientGameInfo, this, &startWindowImpl::updateServerActivity);
    connect(this, &startWindowImpl::signalNetClientGameChatMsg, this, &startWindowImpl::updateServerActivity);
    connect(this, &startWindowImpl::signalNetClientGameStart, this, &startWindowImpl::updateServerActivity);
    connect(this, &startWindowImpl::signalNetClientPlayerJoined, this, &startWindowImpl::updateServerActivity);
    connect(this, &startWindowImpl::signalNetClientPlayerLeft, this, &startWindowImpl::updateServerActivity);
    connect(this, &startWindowImpl::signalNetClientShowTimeoutDialog, this, &startWindowImpl::updateServerActivity);
}

void startWindowImpl::closeNetworkWindows()
{
    mySession->terminateNetworkClient();
    if (gameTableImpl *table = myGuiInterface->getGameTable()) {
        table->stopTimer();
        table->close();
    }
}

void startWindowImpl::networkError(int errorID, int /*osErrorID*/)
{
    if (myConnectionLostDialogOpen)
        return;
    stopConnectionMonitoring();

    // Removed from the server: the client goes before the user reads why.
    if (errorID >= 118 && errorID <= 121)
        mySession->terminateNetworkClient();

    const QString text = NetworkReportTexts::errorText(errorID);
    if (errorID == 101) {
        MyMessageBox box(QMessageBox::Warning, tr("Network Error"), text, QMessageBox::Close, this);
        box.setTextFormat(Qt::RichText);
        box.exec();
    } else if (errorID != 106 && errorID != 107) {
        // 106 and 107 (nick in use or not valid) ask for another nick in the change-content
        // dialog, which the network dialogs provide; until then nothing is shown for them.
        MyMessageBox::warning(this, tr("Network Error"), text, QMessageBox::Close, QMessageBox::NoButton);
    }
    closeNetworkWindows();
}

void startWindowImpl::networkNotification(int notificationId)
{
    if (myConnectionLostDialogOpen)
        return;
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
    if (!text.isEmpty())
        MyMessageBox::warning(this, tr("Network Notification"), text, QMessageBox::Close, QMessageBox::NoButton);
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

void startWindowImpl::handleStatsUpdate(ServerStats /*stats*/)
{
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
    if (gameTableImpl *table = myGuiInterface->getGameTable())
        table->stopTimer();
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

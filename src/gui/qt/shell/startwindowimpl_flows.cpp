// The start window's network flows: the internet lobby with its login and rejoin questions,
// hosting and joining a LAN game, the return from a finished network game, the time-out
// warning and the start of a network game.
#include <utility>

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QSpinBox>

#include "core/configfile.h"
#include "engine/game.h"
#include "engine/guiinterface.h"
#include "engine/playerinterface.h"
#include "gui/qt/chat/chattools.h"
#include "gui/qt/dialogs/changecontentdialogimpl.h"
#include "gui/qt/dialogs/connecttoserverdialogimpl.h"
#include "gui/qt/dialogs/createinternetgamedialogimpl.h"
#include "gui/qt/dialogs/createnetworkgamedialogimpl.h"
#include "gui/qt/dialogs/internetgamelogindialogimpl.h"
#include "gui/qt/dialogs/joinnetworkgamedialogimpl.h"
#include "gui/qt/dialogs/mymessagebox.h"
#include "gui/qt/dialogs/startnetworkgamedialogimpl.h"
#include "gui/qt/dialogs/timeoutmsgboximpl.h"
#include "gui/qt/gametable/gametableimpl.h"
#include "gui/qt/lobby/gamelobbydialogimpl.h"
#include "gui/qt/shell/serverguiwrapper.h"
#include "gui/qt/shell/session.h"
#include "gui/qt/shell/startwindowimpl.h"
#include "gui/qt/sound/soundevents.h"
#include "ui_startWindow.h"

namespace {

// A widget of a dialog's form, found by its object name (the forms' generated classes
// belong to the dialogs).
template <class W>
W *formWidget(QWidget *dialog, const char *name)
{
    return dialog->findChild<W *>(QLatin1String(name));
}

} // namespace

void startWindowImpl::installCreateGamePrompt()
{
    ConfigFile *config = myConfig;
    myGameLobbyDialog->setCreateGamePrompt(
        [config](QWidget *parent, bool guestMode, const QString &ownName, NewInternetGame &game) {
            createInternetGameDialogImpl dialog(parent, config);
            if (dialog.exec(guestMode, ownName) != QDialog::Accepted)
                return false;
            game.gameData = dialog.readGameData();
            game.name = dialog.readGameName();
            game.password = dialog.readPassword();
            return true;
        });
}

void startWindowImpl::handSessionToNetworkWindows()
{
    myGameLobbyDialog->setSession(mySession);
    myStartNetworkGameDialog->setSession(mySession);
}

void startWindowImpl::callGameLobbyDialog()
{
    // The lobby does not take the default name: the user picks another one first.
    if (myConfig->readConfigString("MyName") == "Human Player") {
        if (!askForOtherContent(changeContentDialogImpl::CONFIG_NICK_IS_DEFAULT))
            return;
    }
    joinGameLobby();
}

void startWindowImpl::joinGameLobby()
{
    table()->stopTimer();
    stopConnectionMonitoring();
    stopNetwork();
    handSessionToNetworkWindows();
    myGameLobbyDialog->clearDialog();
    mySession->startInternetClient();
    // The client's reports accept the progress dialog when the lobby is reached; an error,
    // a refused login or a closed server list rejects it.
    if (myConnectToServerDialog->exec() != QDialog::Accepted) {
        mySession->terminateNetworkClient();
        return;
    }
    showLobbyDialog();
}

void startWindowImpl::showLobbyDialog()
{
    connect(myGameLobbyDialog, &QDialog::finished, this, &startWindowImpl::lobbyFinished, Qt::UniqueConnection);
    myGameLobbyDialog->show();
    myGameLobbyDialog->raise();
    myGameLobbyDialog->activateWindow();
}

void startWindowImpl::lobbyFinished(int result)
{
    // Once per finish, however often the lobby was shown.
    disconnect(myGameLobbyDialog, &QDialog::finished, this, nullptr);
    if (result == QDialog::Accepted) {
        // A game starts: the client keeps running and the table takes over.
        enterNetworkTable();
        return;
    }
    myGameLobbyDialog->clearDialog();
    stopConnectionMonitoring();
    mySession->terminateNetworkClient();
}

void startWindowImpl::callInternetGameLoginDialog()
{
    if (myPendingNoticeFlag) {
        myPendingNoticeFlag = false;
        myPendingNoticeBox->exec();
    }
    if (myInternetGameLoginDialog->exec() != QDialog::Accepted) {
        myConnectToServerDialog->reject();
        mySession->terminateNetworkClient();
        return;
    }
    // The dialog has stored the user name as "MyName".
    const QLineEdit *password = formWidget<QLineEdit>(myInternetGameLoginDialog, "lineEdit_password");
    const QAbstractButton *guest = formWidget<QAbstractButton>(myInternetGameLoginDialog, "checkBox_guest");
    mySession->setLogin(myConfig->readConfigString("MyName"),
                        password ? password->text().toUtf8().toStdString() : std::string(),
                        guest && guest->isChecked());
}

void startWindowImpl::callRejoinPossibleDialog(unsigned gameId)
{
    MyMessageBox box;
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(tr("Rejoin possible!"));
    box.setText(tr("There is an existing session with a previous game."));
    box.setInformativeText(tr("Do you want to rejoin this game?"));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    if (box.exec() == QMessageBox::Yes)
        mySession->clientRejoinGame(gameId);
}

std::shared_ptr<Session> startWindowImpl::serverSession()
{
    if (!myServerGuiInterface) {
        // Made once and kept: later hostings only stop and start the server in it. Both
        // sessions share one avatar store.
        GuiInterface *frontEnd = mySession->getGui();
        auto serverGui = std::make_shared<ServerGuiWrapper>(myConfig, frontEnd, frontEnd);
        auto session = std::make_shared<Session>(serverGui.get(), myConfig, nullptr);
        session->init(mySession->getAvatarManager());
        serverGui->setSession(session);
        myServerGuiInterface = serverGui;
    }
    return myServerGuiInterface->getSession();
}

void startWindowImpl::callCreateNetworkGameDialog()
{
    if (myCreateNetworkGameDialog->exec() != QDialog::Accepted)
        return;
    table()->stopTimer();
    const std::shared_ptr<Session> server = serverSession();
    mySession->terminateNetworkClient();
    server->terminateNetworkServer();
    const GameData gameData = myCreateNetworkGameDialog->readGameData();
    handSessionToNetworkWindows();
    myStartNetworkGameDialog->clearDialog();
    server->startNetworkServer(false);
    // A server that could not listen has shown its error already; without it there is no
    // game to wait for, and the own client must not reach whoever holds the port.
    if (!server->isNetworkServerRunning())
        return;
    // The own client connects to the own server and creates the game there.
    mySession->startNetworkClientForLocalServer(gameData);
    myStartNetworkGameDialog->setMaxPlayerNumber(gameData.numberOfPlayers);
    myStartNetworkGameDialog->setWindowTitle(tr("Start Network Game"));
    showNetworkStartDialog();
}

void startWindowImpl::enterNetworkTable()
{
    hide();
    table()->networkGameModification();
}

void startWindowImpl::showNetworkStartDialog()
{
    if (myStartNetworkGameDialog->exec() == QDialog::Accepted)
        enterNetworkTable();
    else
        stopNetwork();
}

void startWindowImpl::callJoinNetworkGameDialog()
{
    if (myJoinNetworkGameDialog->exec() != QDialog::Accepted)
        return;
    table()->stopTimer();
    stopNetwork();
    handSessionToNetworkWindows();
    myStartNetworkGameDialog->clearDialog();
    const QLineEdit *address = formWidget<QLineEdit>(myJoinNetworkGameDialog, "lineEdit_ipAddress");
    const QSpinBox *port = formWidget<QSpinBox>(myJoinNetworkGameDialog, "spinBox_port");
    myLanJoin = LanJoin::Unseated;
    mySession->startNetworkClient(address ? address->text().toUtf8().toStdString() : std::string(),
                                  port ? static_cast<unsigned>(port->value()) : 0u,
                                  myJoinNetworkGameDialog->useIpv6(), myJoinNetworkGameDialog->useSctp());
    // The refusal of the join may come while the progress dialog is up (it is then closed,
    // perhaps after its own delay had accepted it) or once the room is open (which it closes).
    // The game may also start while the progress dialog is still up: its table is shown then,
    // and the room is not opened over it. A room that is open closes itself at the start. A
    // removal once seated (a kick) closes the progress dialog, and no room is opened after it.
    const bool connected = myConnectToServerDialog->exec() != 0;
    const bool toRoom = connected && (myLanJoin == LanJoin::Unseated || myLanJoin == LanJoin::Seated);
    if (toRoom) {
        myStartNetworkGameDialog->setWindowTitle(tr("Start Network Game"));
        showNetworkStartDialog();
    }
    const LanJoin end = std::exchange(myLanJoin, LanJoin::None);
    if (connected && !toRoom && end == LanJoin::Started) {
        enterNetworkTable();
        return;
    }
    if (end == LanJoin::Removed) {
        // Removed once seated, before or in the room: the start window, as the room's Cancel
        // would have left it.
        mySession->terminateNetworkClient();
        return;
    }
    if (connected && end != LanJoin::Refused)
        return;
    // Cancelled, failed or refused: the join dialog opens again. Queued rather than nested, so
    // that retries do not pile up modal loops on the stack.
    mySession->terminateNetworkClient();
    QMetaObject::invokeMethod(
        this, [this] { ui->actionJoin_Network_Game->activate(QAction::Trigger); }, Qt::QueuedConnection);
}

void startWindowImpl::showClientDialog()
{
    switch (mySession->getGameType()) {
    case Session::GAME_TYPE_NETWORK:
        // The table's own way of being put away: its log pane goes with the game.
        if (table()->isVisible())
            table()->hideTable();
        if (!isVisible())
            show();
        // A client removed from the game asks for its room and reports the removal right
        // after; the room would only come up with the old players and close again. The client
        // marks the removal before it asks, so such a room is never shown: the connection
        // ends as the room's Cancel would end it. Any other room is shown one turn of the
        // event loop later, and not at all if a removal comes in between.
        if (!myStartNetworkGameDialog->isVisible() && myRoomRequest != RoomRequest::Pending) {
            myRoomRequest = mySession->isClientRemovedFromGame() ? RoomRequest::Dropped : RoomRequest::Pending;
            QMetaObject::invokeMethod(this, &startWindowImpl::showRequestedRoom, Qt::QueuedConnection);
        }
        break;
    case Session::GAME_TYPE_INTERNET:
        if (table()->isVisible())
            table()->closeMessageBoxes();
        table()->hideTable();
        if (!isVisible())
            show();
        if (!myGameLobbyDialog->isVisible())
            showLobbyDialog();
        break;
    default:
        break;
    }
}

void startWindowImpl::showRequestedRoom()
{
    const RoomRequest request = std::exchange(myRoomRequest, RoomRequest::None);
    if (request == RoomRequest::Dropped) {
        // What the room's Cancel would have done once the removal closed it.
        stopNetwork();
        return;
    }
    // The connection may have ended in between (an error closes every network window).
    if (request == RoomRequest::Pending && mySession->isNetworkClientRunning()
        && !myStartNetworkGameDialog->isVisible())
        showNetworkStartDialog();
}

void startWindowImpl::showTimeoutDialog(int reason, unsigned remainingSec)
{
    // A second warning neither restarts the count-down nor sounds again.
    if (!myTimeoutMsgBox->isHidden())
        return;
    myTimeoutMsgBox->setMySession(mySession);
    myTimeoutMsgBox->setMsgID(reason);
    myTimeoutMsgBox->setTimeoutDuration(static_cast<int>(remainingSec));
    myTimeoutMsgBox->show();
    myTimeoutMsgBox->raise();
    myTimeoutMsgBox->activateWindow();
    myTimeoutMsgBox->startTimeout();
    if (SoundEvents *sound = table()->getSoundEvents())
        sound->playSound("yourturn", 0);
}

void startWindowImpl::hideTimeoutDialog()
{
    myTimeoutMsgBox->hide();
}

void startWindowImpl::networkStart(std::shared_ptr<Game> game)
{
    mySession->startClientGame(std::move(game));
    // A table that is up already (a LAN host's) shows the new game's seats from now on.
    table()->newGameStarted();
    // Nick completion in the table's chat.
    if (ChatTools *chat = table()->getChat())
        chat->setPlayerNicksList(getPlayerNicksList());
}

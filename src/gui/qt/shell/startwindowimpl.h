#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>

#include "engine/lobbytypes.h"

class ConfigFile;
class ConnectionWatch;
class MyMessageBox;
class Game;
class GuiInterface;
class Log;
class LogFileDialog;
class selectAvatarDialogImpl;
class settingsDialogImpl;
class QRect;
class QScreen;
class Session;
class aboutTavolexImpl;
class changeContentDialogImpl;
class connectToServerDialogImpl;
class createNetworkGameDialogImpl;
class gameLobbyDialogImpl;
class gameTableImpl;
class guiLog;
class internetGameLoginDialogImpl;
class joinNetworkGameDialogImpl;
class newGameDialogImpl;
class serverListDialogImpl;
class startNetworkGameDialogImpl;
class timeoutMsgBoxImpl;
namespace Ui {
class startWindow;
}

// The program's main window and the owner of what the front end keeps for the whole run: the
// GUI wrapper (which makes the table window and the log pane), the front end's Session and
// the dialogs. The GUI wrapper emits the signals below for the network reports, on the
// reporting thread; the window wires them to its dialogs once the network windows exist.
class startWindowImpl : public QMainWindow
{
    Q_OBJECT
public:
    static const char *const Version;

    startWindowImpl(ConfigFile *config, Log *log);
    ~startWindowImpl() override;

    Ui::startWindow &form() const { return *ui; }
    std::shared_ptr<Session> getSession() const { return mySession; }
    GuiInterface *getGuiInterface() const { return myGuiInterface.get(); }
    // The internal server's front end: empty until the user hosts a game for the first time.
    std::shared_ptr<GuiInterface> getServerGuiInterface() const { return myServerGuiInterface; }
    void setServerGuiInterface(std::shared_ptr<GuiInterface> serverGui) { myServerGuiInterface = std::move(serverGui); }
    guiLog *getGuiLog() const { return myGuiLog; }
    void setGuiLog(guiLog *logPane) { myGuiLog = logPane; }
    newGameDialogImpl *getNewGameDialog() const { return myNewGameDialog; }
    aboutTavolexImpl *getAboutDialog() const { return myAboutDialog; }
    LogFileDialog *getLogFileDialog() const { return myLogFileDialog; }
    settingsDialogImpl *getSettingsDialog() const { return mySettingsDialog; }
    joinNetworkGameDialogImpl *getJoinNetworkGameDialog() const { return myJoinNetworkGameDialog; }
    connectToServerDialogImpl *getConnectToServerDialog() const { return myConnectToServerDialog; }
    startNetworkGameDialogImpl *getStartNetworkGameDialog() const { return myStartNetworkGameDialog; }
    createNetworkGameDialogImpl *getCreateNetworkGameDialog() const { return myCreateNetworkGameDialog; }
    gameLobbyDialogImpl *getLobbyDialog() const { return myGameLobbyDialog; }
    timeoutMsgBoxImpl *getTimeoutMsgBox() const { return myTimeoutMsgBox; }
    serverListDialogImpl *getServerListDialog() const { return myServerListDialog; }
    internetGameLoginDialogImpl *getInternetGameLoginDialog() const { return myInternetGameLoginDialog; }

signals:
    void signalShowClientDialog();
    void signalNetClientConnect(int actionID);
    void signalNetClientServerListShow();
    void signalNetClientServerListClear();
    void signalNetClientServerListAdd(unsigned serverId);
    void signalNetClientLoginShow();
    void signalNetClientRejoinPossible(unsigned gameId);
    void signalNetClientGameInfo(int actionID);
    void signalNetClientError(int errorID, int osErrorID);
    void signalNetClientNotification(int notificationId);
    void signalNetClientRequestsTooFast(unsigned retryAfterSec);
    void signalNetClientStatsUpdate(ServerStats stats);
    void signalNetClientShowTimeoutDialog(int reason, unsigned remainingSec);
    void signalNetClientRemovedFromGame(int notificationId);
    void signalNetServerError(int errorID, int osErrorID);
    void signalNetClientSelfJoined(unsigned playerId, QString playerName, bool isGameAdmin);
    void signalNetClientPlayerJoined(unsigned playerId, QString playerName, bool isGameAdmin);
    void signalNetClientPlayerChanged(unsigned playerId, QString newPlayerName);
    void signalNetClientPlayerLeft(unsigned playerId, QString playerName);
    void signalNetClientSpectatorJoined(unsigned playerId, QString playerName);
    void signalNetClientSpectatorLeft(unsigned playerId, QString playerName);
    void signalNetClientNewGameAdmin(unsigned playerId, QString playerName);
    void signalNetClientGameListNew(unsigned gameId);
    void signalNetClientGameListRemove(unsigned gameId);
    void signalNetClientGameListUpdateMode(unsigned gameId, int mode);
    void signalNetClientGameListUpdateAdmin(unsigned gameId, unsigned adminPlayerId);
    void signalNetClientGameListPlayerJoined(unsigned gameId, unsigned playerId);
    void signalNetClientGameListPlayerLeft(unsigned gameId, unsigned playerId);
    void signalNetClientGameListSpectatorJoined(unsigned gameId, unsigned playerId);
    void signalNetClientGameListSpectatorLeft(unsigned gameId, unsigned playerId);
    void signalNetClientGameStart(std::shared_ptr<Game> game);
    void signalNetClientGameChatMsg(QString nickName, QString msg);
    void signalNetClientLobbyChatMsg(QString nickName, QString msg);
    void signalNetClientPrivateChatMsg(QString nickName, QString msg);
    void signalNetClientMsgBox(QString msg);
    void signalNetClientMsgBox(unsigned msgId);
    void signalLobbyPlayerJoined(unsigned playerId, QString nickName);
    void signalLobbyPlayerKicked(QString nickName, QString byWhom, QString reason);
    void signalLobbyPlayerLeft(unsigned playerId);
    void signalSelfGameInvitation(unsigned gameId, unsigned playerIdFrom);
    void signalPlayerGameInvitation(unsigned gameId, unsigned playerIdWho, unsigned playerIdFrom);
    void signalRejectedGameInvitation(unsigned gameId, unsigned playerIdWho, DenyGameInvitationReason reason);

public slots:
    void onScreenChanged(QScreen *screen);
    void onScreenGeometryChanged(const QRect &geometry);
    void onScreenDpiChanged(double dpi);
    void callAboutTavolexDialog();
    void callNewGameDialog();
    void callLogFileDialog();
    // gameIsRunning: opened from the table during a game.
    void callSettingsDialog(bool gameIsRunning);
    void callGameLobbyDialog();
    void callCreateNetworkGameDialog();
    void callJoinNetworkGameDialog();
    void showLobbyDialog();
    void callInternetGameLoginDialog();
    void callRejoinPossibleDialog(unsigned gameId);
    void joinGameLobby();
    void showClientDialog();
    void showNetworkStartDialog();
    // The waiting room that showClientDialog asked for, one turn of the event loop later.
    void showRequestedRoom();
    void startNewLocalGame(newGameDialogImpl *dialog);
    void showTimeoutDialog(int reason, unsigned remainingSec);
    void hideTimeoutDialog();
    void networkStart(std::shared_ptr<Game> game);
    QStringList getPlayerNicksList();
    QString checkForFirstStartAfterUpdated();

    // Numbered reports of the network client and the internal server, shown as boxes.
    void networkError(int errorID, int osErrorID);
    void networkNotification(int notificationId);
    // A create or join refused as one of too many: a box that says when to try again.
    void networkRequestsTooFast(unsigned retryAfterSec);
    void networkMessage(QString msg);
    void networkMessage(unsigned msgId);
    // The connection watch: reports from the server count as activity.
    void updateServerActivity();
    void handleStatsUpdate(ServerStats stats);
    void connectionHeartbeatCheck();
    void showConnectionLostDialog();
    void stopConnectionMonitoring();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void relayout();
    void applyStyleSheets(const QString &dataDir);
    void createDialogs();
    void wireUserCommands();
    void stopNetwork();
    void wireNetworkReports();
    // Gives the lobby and the waiting room the front end's Session.
    void handSessionToNetworkWindows();
    void lobbyFinished(int result);
    // Asks for another nick or game name after the server refused one; true when stored.
    bool askForOtherContent(int dialogType);
    gameTableImpl *table() const;
    // The lobby's Create Game question: the create-internet-game dialog, read when accepted.
    void installCreateGamePrompt();
    // Makes the internal server's front end and Session on the first hosting.
    std::shared_ptr<Session> serverSession();
    // Ends the network client and closes what shows its game after an error.
    void closeNetworkWindows();

    std::unique_ptr<Ui::startWindow> ui;
    ConfigFile *myConfig = nullptr;
    guiLog *myGuiLog = nullptr;
    Log *myLog = nullptr;
    std::shared_ptr<GuiInterface> myGuiInterface;
    std::shared_ptr<Session> mySession;
    std::shared_ptr<GuiInterface> myServerGuiInterface;

    // Children of the window, deleted with it.
    newGameDialogImpl *myNewGameDialog = nullptr;
    aboutTavolexImpl *myAboutDialog = nullptr;
    LogFileDialog *myLogFileDialog = nullptr;
    selectAvatarDialogImpl *mySelectAvatarDialog = nullptr;
    settingsDialogImpl *mySettingsDialog = nullptr;
    joinNetworkGameDialogImpl *myJoinNetworkGameDialog = nullptr;
    connectToServerDialogImpl *myConnectToServerDialog = nullptr;
    startNetworkGameDialogImpl *myStartNetworkGameDialog = nullptr;
    createNetworkGameDialogImpl *myCreateNetworkGameDialog = nullptr;
    gameLobbyDialogImpl *myGameLobbyDialog = nullptr;
    timeoutMsgBoxImpl *myTimeoutMsgBox = nullptr;
    serverListDialogImpl *myServerListDialog = nullptr;
    internetGameLoginDialogImpl *myInternetGameLoginDialog = nullptr;

    // A release notice kept for the next internet login.
    MyMessageBox *myPendingNoticeBox = nullptr;
    bool myPendingNoticeFlag = false;
    ConnectionWatch *myConnectionWatch = nullptr;
    // Guards the one "Connection Lost" box; reports that arrive while it is open are dropped.
    bool myConnectionLostDialogOpen = false;
    // A LAN waiting room asked for and not shown yet; dropped when the client was removed
    // from its game or a removal report comes first (the room is then not shown at all, and
    // the connection ends).
    enum class RoomRequest { None, Pending, Dropped };
    RoomRequest myRoomRequest = RoomRequest::None;
    // A LAN game being joined, from the connection until its waiting room closes. Until the
    // server has given the player a seat, whatever ends the join (the game is full or running,
    // any removal or failed join, an error) is a refusal: the player goes back to the join
    // dialog as after a failed connection, not into the room of a game he is not in. A player
    // removed once seated (the host kicked him, the game closed) ends at the start window as
    // after a removal from the open room, whether or not the room was up yet. A game that
    // starts before the room is opened (a quick host, a rejoin) goes straight to its table,
    // with no room over it.
    enum class LanJoin { None, Unseated, Seated, Refused, Removed, Started };
    LanJoin myLanJoin = LanJoin::None;
    // Follows the join through the client's reports of the seat and of the game's start.
    void followLanJoin(int actionID);
    // A removal, failed join or error: a join still without its seat is refused.
    void refuseUnseatedJoin();
    // A refused create or join: the LAN join flow, if it waits for one, ends.
    void endRefusedJoin();
    void closeRefusedLanJoin();
    // A removal from the game: refuses a join without its seat, ends one with its seat.
    void removeFromLanJoin();
    // The table of a network game that has started takes over from the start window.
    void enterNetworkTable();

public:
    ConnectionWatch *connectionWatch() const { return myConnectionWatch; }
    bool hasPendingNotice() const { return myPendingNoticeFlag; }
};

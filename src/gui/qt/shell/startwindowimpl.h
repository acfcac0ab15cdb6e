#pragma once

#include <QMainWindow>
#include <QString>
#include <memory>

#include "engine/lobbytypes.h"

class ConfigFile;
class Game;
class GuiInterface;
class Log;
class Session;
class guiLog;

// The program's main window. It owns the front end's GUI wrapper and Session; the GUI
// wrapper emits the signals below for the network reports, and the window wires them to its
// dialogs, the lobby and the chat views.
class startWindowImpl : public QMainWindow
{
    Q_OBJECT
public:
    startWindowImpl(ConfigFile *config, Log *log);
    ~startWindowImpl() override;

    std::shared_ptr<Session> getSession() const { return mySession; }
    GuiInterface *getGuiInterface() const { return myGuiInterface.get(); }
    guiLog *getGuiLog() const { return myGuiLog; }
    void setGuiLog(guiLog *logPane) { myGuiLog = logPane; }

signals:
    void signalNetClientConnect(int actionID);
    void signalNetClientGameInfo(int actionID);
    void signalNetClientError(int errorID, int osErrorID);
    void signalNetClientNotification(int notificationId);
    void signalNetClientStatsUpdate(ServerStats stats);
    void signalNetClientShowTimeoutDialog(int reason, unsigned remainingSec);
    void signalNetClientRemovedFromGame(int notificationId);
    void signalNetClientGameListNew(unsigned gameId);
    void signalNetClientGameListRemove(unsigned gameId);
    void signalNetClientGameListUpdateMode(unsigned gameId, int mode);
    void signalNetClientGameListUpdateAdmin(unsigned gameId, unsigned adminPlayerId);
    void signalNetClientGameListPlayerJoined(unsigned gameId, unsigned playerId);
    void signalNetClientGameListPlayerLeft(unsigned gameId, unsigned playerId);
    void signalNetClientGameListSpectatorJoined(unsigned gameId, unsigned playerId);
    void signalNetClientGameListSpectatorLeft(unsigned gameId, unsigned playerId);
    void signalNetClientGameStart(std::shared_ptr<Game> game);
    void signalNetClientSelfJoined(unsigned playerId, QString playerName, bool isGameAdmin);
    void signalNetClientPlayerJoined(unsigned playerId, QString playerName, bool isGameAdmin);
    void signalNetClientPlayerChanged(unsigned playerId, QString newPlayerName);
    void signalNetClientPlayerLeft(unsigned playerId, QString playerName);
    void signalNetClientSpectatorJoined(unsigned playerId, QString playerName);
    void signalNetClientSpectatorLeft(unsigned playerId, QString playerName);
    void signalNetClientNewGameAdmin(unsigned playerId, QString playerName);
    void signalNetClientGameChatMsg(QString nickName, QString msg);
    void signalNetClientLobbyChatMsg(QString nickName, QString msg);
    void signalNetClientPrivateChatMsg(QString nickName, QString msg);
    void signalNetClientMsgBox(QString msg);
    void signalNetClientMsgBox(unsigned msgId);
    void signalShowClientDialog();
    void signalNetClientServerListAdd(unsigned serverId);
    void signalNetClientServerListClear();
    void signalNetClientServerListShow();
    void signalNetClientLoginShow();
    void signalNetClientRejoinPossible(unsigned gameId);
    void signalLobbyPlayerJoined(unsigned playerId, QString nickName);
    void signalLobbyPlayerKicked(QString nickName, QString byWhom, QString reason);
    void signalLobbyPlayerLeft(unsigned playerId);
    void signalSelfGameInvitation(unsigned gameId, unsigned playerIdFrom);
    void signalPlayerGameInvitation(unsigned gameId, unsigned playerIdWho, unsigned playerIdFrom);
    void signalRejectedGameInvitation(unsigned gameId, unsigned playerIdWho, DenyGameInvitationReason reason);
    void signalNetServerError(int errorID, int osErrorID);

private:
    ConfigFile *myConfig = nullptr;
    std::shared_ptr<GuiInterface> myGuiInterface;
    std::shared_ptr<Session> mySession;
    guiLog *myGuiLog = nullptr;
};

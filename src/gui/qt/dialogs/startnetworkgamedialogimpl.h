#pragma once

#include <QDialog>
#include <QTimer>
#include <memory>
#include <string>

class ChatTools;
class ConfigFile;
class QTreeWidgetItem;
class Session;
class gameTableImpl;
class startWindowImpl;
namespace Ui {
class startNetworkGameDialog;
}

// The waiting room of a LAN game: the connected players, a chat, and for the game's
// administrator the buttons to kick a player and to start the game. The start window feeds
// it the client's reports through the slots below and runs it once per game.
class startNetworkGameDialogImpl : public QDialog
{
    Q_OBJECT
public:
    // A server on the local network holds one game.
    static constexpr unsigned LanGameId = 1;
    static constexpr int StartAcceptDelayMs = 500;

    startNetworkGameDialogImpl(startWindowImpl *parent, ConfigFile *config);
    ~startNetworkGameDialogImpl() override;

    Ui::startNetworkGameDialog &form() const { return *ui; }
    void setSession(std::shared_ptr<Session> session);
    bool isAdmin() const { return admin; }
    unsigned getOwnPlayerId() const { return ownPlayerId; }
    bool isStartPending() const { return startTimer.isActive(); }

public slots:
    void setMyW(gameTableImpl *table) { myW = table; }
    ChatTools *getMyChat() const { return myChat.get(); }
    void startGame();
    void cancel() {}
    void refresh(int actionID);
    void accept() override;
    void reject() override;
    void joinedNetworkGame(unsigned playerId, QString playerName, bool admin);
    void addConnectedPlayer(unsigned playerId, QString playerName, bool admin);
    void updatePlayer(unsigned playerId, QString newPlayerName);
    void removePlayer(unsigned playerId, QString playerName);
    void newGameAdmin(unsigned playerId, QString playerName);
    void gameCreated(unsigned gameId);
    void removedFromGame(int notificationId);
    void playerSelected(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void refreshKickButton();
    void kickPlayer();
    void checkPlayerQuantity();
    void clearDialog();
    void setMaxPlayerNumber(int number);
    int getMaxPlayerNumber() const { return maxPlayerNumber; }
    int exec() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    // What leaves the dialog, one virtual each so that a test can watch it.
    virtual void sendStartEvent(bool fillWithComputerPlayers);
    virtual void sendKickPlayer(unsigned playerId);
    virtual void playNotificationSound(const std::string &name);

private:
    QTreeWidgetItem *findPlayer(unsigned playerId) const;

    std::unique_ptr<Ui::startNetworkGameDialog> ui;
    gameTableImpl *myW = nullptr;
    startWindowImpl *myStartWindow;
    int maxPlayerNumber = 0;
    int keyUpDownChatCounter = 0;
    unsigned ownPlayerId = 0;
    bool admin = false;
    // The client has reported the start of the game since the room was opened.
    bool gameStartReported = false;
    ConfigFile *config;
    std::shared_ptr<Session> mySession;
    std::unique_ptr<ChatTools> myChat;
    QTimer startTimer;
};

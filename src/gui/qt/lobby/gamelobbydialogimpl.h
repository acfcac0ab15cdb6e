#pragma once

#include <QColor>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QStandardItem>
#include <QTreeWidgetItem>
#include <QString>
#include <functional>
#include <memory>
#include <set>

#include "engine/gamedata.h"
#include "engine/lobbytypes.h"

class ChatTools;
class ConfigFile;
class LobbyRequests;
class MyGameListSortFilterProxyModel;
class MyMessageBox;
class MyNickListSortFilterProxyModel;
class QAction;
class QItemSelectionModel;
class QLabel;
class QMenu;
class QScreen;
class QStandardItemModel;
class QTimer;
class Session;
class gameTableImpl;
class myMessageDialogImpl;
class startWindowImpl;
namespace Ui {
class gameLobbyDialog;
}

// What the create dialog hands back when the user accepted it: the game's settings as the
// dialog and its blinds editor describe them, its name as typed and its password.
struct NewInternetGame
{
    GameData gameData;
    QString name;
    QString password;
};

// The internet lobby: the server's games with their filters, the players logged in with
// their countries, the pane of the selected or own game, the lobby chat and the counters.
// Created once by the start window; every report of the network client reaches a slot
// that carries ids only and re-reads the game or player from the client's records.
class gameLobbyDialogImpl : public QDialog
{
    Q_OBJECT
public:
    gameLobbyDialogImpl(startWindowImpl *parent, ConfigFile *config);
    ~gameLobbyDialogImpl() override;

    Ui::gameLobbyDialog &form() const { return *ui; }
    QStandardItemModel *getGameListModel() const { return gameListModel; }
    MyGameListSortFilterProxyModel *getGameListProxyModel() const { return gameListProxyModel; }
    QStandardItemModel *getNickListModel() const { return nickListModel; }
    MyNickListSortFilterProxyModel *getNickListProxyModel() const { return nickListProxyModel; }
    ChatTools *getChat() const { return myChat; }
    QLabel *getAutoStartTimerOverlay() const { return autoStartTimerOverlay; }
    MyMessageBox *getWaitStartGameMsgBox() const { return waitStartGameMsgBox; }
    MyMessageBox *getWaitRejoinMsgBox() const { return waitRejoinMsgBox; }
    myMessageDialogImpl *getMessageDialog() const { return myMessageDialog; }
    QTimer *getAutoStartTimer() const { return autoStartTimer; }
    QTimer *getBlinkingStartButtonAnimationTimer() const { return blinkingStartButtonAnimationTimer; }
    QTimer *getWaitStartGameMsgBoxTimer() const { return waitStartGameMsgBoxTimer; }
    QTimer *getShowInfoMsgBoxTimer() const { return showInfoMsgBoxTimer; }
    QMenu *getNickListContextMenu() const { return nickListContextMenu; }
    QMenu *getGameListContextMenu() const { return gameListContextMenu; }
    bool isInGame() const { return inGame; }
    bool isGameAdmin() const { return isAdmin; }
    bool isGuestMode() const { return guestMode; }
    int getAutoStartTimerCounter() const { return autoStartTimerCounter; }

    // Where the requests go; by default to the Session given with setSession.
    void setRequests(std::unique_ptr<LobbyRequests> requests);

    // Runs the create-game dialog with the lobby as parent, the guest mode and the own name;
    // fills `game` and returns true when the user accepted. Set by the owner of that dialog.
    using CreateGamePrompt = std::function<bool(QWidget *parent, bool guestMode, const QString &ownName,
                                                NewInternetGame &game)>;
    void setCreateGamePrompt(CreateGamePrompt prompt) { createGamePrompt = std::move(prompt); }

    // The addresses of the web site's pages (home page and its "/live" path, rankings,
    // player profiles).
    static QString homePageAddress();
    static QString rankingPageAddress();
    static QString playerProfileAddress(const QString &playerName);

    int exec() override;
    void accept() override;
    void reject() override;

public slots:
    // The window as a whole.
    void setMyW(gameTableImpl *w) { myW = w; }
    gameTableImpl *getMyW() const { return myW; }
    void setSession(std::shared_ptr<Session> session);
    void setCurrentGameName(const QString &theValue) { currentGameName = theValue; }
    QString getCurrentGameName() const { return currentGameName; }
    void clearDialog();
    void refresh(int actionID);
    void updateGameListStyleSheet();
    void updateStats(ServerStats stats);
    void closeAllChildDialogs();
    void guestUserMode();
    void registeredUserMode();
    void readDialogSettings();
    void writeDialogSettings(int which);
    void changeGameListSorting();
    void changeNickListFilter(int index);
    void onScreenGeometryChanged(const QRect &geometry);
    void onScreenDpiChanged(qreal dpi);
    void onScreenChanged(QScreen *screen);

    // The game list.
    void addGame(unsigned gameId);
    void removeGame(unsigned gameId);
    void updateGameMode(unsigned gameId, int newMode);
    void updateGameAdmin(unsigned gameId, unsigned adminPlayerId);
    void gameAddPlayer(unsigned gameId, unsigned playerId);
    void gameRemovePlayer(unsigned gameId, unsigned playerId);
    void gameAddSpectator(unsigned gameId, unsigned spectatorId);
    void gameRemoveSpectator(unsigned gameId, unsigned spectatorId);
    void updateGameItem(QList<QStandardItem *> itemList, unsigned gameId);
    void refreshGameStats();
    void refreshPlayerStats();
    void changeGameListFilter(int index);
    void showGameListContextMenu(QPoint pos);

    // The selected or own game.
    void createGame();
    void joinGame();
    void gameSelected(const QModelIndex &index);
    // The pane and Join follow the selected row: filled for it, emptied when none is.
    void gameSelectionChanged();
    void showGameDescription(bool show);
    void updateDialogBlinds(const GameData &gameData);
    void checkPlayerQuantity();
    void joinedNetworkGame(unsigned playerId, QString playerName, bool isGameAdmin);
    void joinedGameDialogUpdate();
    void leftGameDialogUpdate();
    void removedFromGame(int reason);
    void addConnectedPlayer(unsigned playerId, QString playerName, bool isGameAdmin);
    void removePlayer(unsigned playerId, QString playerName);
    void newGameAdmin(unsigned playerId, QString playerName);
    void addConnectedSpectator(unsigned spectatorId, QString spectatorName);
    void removeSpectator(unsigned spectatorId, QString spectatorName);
    void refreshConnectedPlayerAvatars();
    void playerSelected(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void startGame();
    void kickPlayer();
    void leaveGame();
    void showAutoStartTimer();
    void updateAutoStartTimer();
    void blinkingStartButtonAnimation();
    void showWaitStartGameMsgBox();
    void hideWaitStartGameMsgBox();
    void stopWaitStartGameMsgBoxTimer();
    void showConnectedPlayersContextMenu(QPoint pos);
    void showInfoMsgBox();

    // The nick list.
    void playerJoinedLobby(unsigned playerId, QString playerName);
    void playerLeftLobby(unsigned playerId);
    void updatePlayer(unsigned playerId, QString playerName);
    void searchForPlayerRegExpChanged();
    void showNickListContextMenu(QPoint pos);
    void putPlayerOnIgnoreList();
    void removePlayerFromIgnoreList();
    bool playerIsOnIgnoreList(unsigned playerid);
    void openPlayerStats1();
    void openPlayerStats2();
    QString getFullCountryString(QString code);

    // Invitations, reports and administration.
    void invitePlayerToCurrentGame();
    void showInvitationDialog(unsigned gameId, unsigned playerIdFrom);
    void chatInfoPlayerInvitation(unsigned gameId, unsigned playerIdWho, unsigned playerIdFrom);
    void chatInfoPlayerRejectedInvitation(unsigned gameId, unsigned playerIdWho, DenyGameInvitationReason reason);
    void reportBadGameName();
    void adminActionCloseGame();
    void adminActionTotalKickBan();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildContextMenus();
    void connectSignals();
    void setGameListHeader();
    void setNickListHeader();
    void emptyGameAndNickLists();
    void resetInfoPane();
    // The pane of lobby mode with no game selected: empty, and Join disabled.
    void showNoGameSelected();
    // Empties the own-game lists and shows the buttons of lobby mode (Create, a disabled Join).
    void showLobbyModeControls();
    // Asks whether to put the current nick-list player on the ignore list (add) or take him
    // off it; on Yes writes the list and reloads the chat's copy.
    void changeIgnoreList(bool add);
    void fillPaneFromGameData(const GameData &gameData);
    void setGameListStyle(bool framed);
    void relayout();
    void moveChatHistory(int key);
    void setNickFlag(QStandardItem *item, unsigned playerId, bool existingRow);
    void openPlayerStats(unsigned playerId, const QString &name);
    void setCaptionsVisible(bool visible);
    void playSound(const char *name);
    QList<QStandardItem *> findGameRow(unsigned gameId) const;
    QStandardItem *findNickItem(unsigned playerId) const;
    void setNickActivity(unsigned playerId, const char *activity);
    unsigned selectedGameId() const;
    bool nickListCurrentPlayer(unsigned &playerId) const;
    bool askQuestion(const QString &text);

    std::unique_ptr<Ui::gameLobbyDialog> ui;
    gameTableImpl *myW = nullptr;
    startWindowImpl *myStartWindow;
    ConfigFile *myConfig;
    std::shared_ptr<Session> mySession;
    QString currentGameName;
    unsigned myPlayerId = 0;
    bool isAdmin = false;
    bool inGame = false;
    bool guestMode = false;
    QMap<QString, QString> countryStringMap;
    QString myAppDataPath;
    MyMessageBox *waitStartGameMsgBox = nullptr;
    MyMessageBox *waitRejoinMsgBox = nullptr;
    myMessageDialogImpl *myMessageDialog = nullptr;
    QTimer *waitStartGameMsgBoxTimer = nullptr;
    QTimer *blinkingStartButtonAnimationTimer = nullptr;
    QTimer *showInfoMsgBoxTimer = nullptr;
    QTimer *autoStartTimer = nullptr;
    bool blinkingStartButtonAnimationState = true;
    QColor defaultStartButtonColor;
    QColor defaultStartButtonTextColor;
    QColor disabledStartButtonColor;
    QColor disabledStartButtonTextColor;
    ChatTools *myChat = nullptr;
    int keyUpDownChatCounter = 0;
    QStandardItemModel *gameListModel = nullptr;
    QItemSelectionModel *gameListSelectionModel = nullptr;
    MyGameListSortFilterProxyModel *gameListProxyModel = nullptr;
    QMenu *gameListContextMenu = nullptr;
    QAction *gameListReportBadGameNameAction = nullptr;
    QMenu *gameListAdminSubMenu = nullptr;
    QAction *gameListAdminCloseGameAction = nullptr;
    QMenu *nickListContextMenu = nullptr;
    QAction *nickListInviteAction = nullptr;
    QAction *nickListIgnorePlayerAction = nullptr;
    QAction *nickListUnignorePlayerAction = nullptr;
    QMenu *nickListPlayerInfoSubMenu = nullptr;
    QMenu *nickListAdminSubMenu = nullptr;
    QAction *nickListAdminTotalKickBanAction = nullptr;
    QMenu *connectedPlayersContextMenu = nullptr;
    QAction *nickListPlayerInGameInfoAction = nullptr;
    QAction *nickListOpenPlayerStatsAction = nullptr;
    QAction *connectedPlayersOpenPlayerStatsAction = nullptr;
    int infoMsgToShowId = 0;
    bool inviteDialogIsCurrentlyShown = false;
    // Tables whose invitation was answered busy while the box was up: one answer each.
    std::set<unsigned> invitationsAnsweredBusy;
    QStandardItemModel *nickListModel = nullptr;
    QItemSelectionModel *nickListSelectionModel = nullptr;
    MyNickListSortFilterProxyModel *nickListProxyModel = nullptr;
    QLabel *autoStartTimerOverlay = nullptr;
    int autoStartTimerCounter = 0;
    int lastNickListFilterState = 0;

    std::unique_ptr<LobbyRequests> requests;
    CreateGamePrompt createGamePrompt;
    // The three context menus have no Qt parent; they live as long as the window.
    std::unique_ptr<QMenu> ownedGameListMenu, ownedNickListMenu, ownedConnectedPlayersMenu;
};

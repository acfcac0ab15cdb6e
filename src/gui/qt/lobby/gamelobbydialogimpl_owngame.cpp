// The pane of the selected or own game: create and join, the own game's players and
// spectators, start, kick, leave, the countdown and the wait boxes.
#include "gui/qt/lobby/gamelobbydialogimpl.h"

#include <QFileInfo>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPainter>
#include <QStandardItemModel>
#include <QRegularExpression>
#include <QTimer>

#include "core/configfile.h"
#include "gui/qt/dialogs/mymessagebox.h"
#include "gui/qt/dialogs/mymessagedialogimpl.h"
#include "gui/qt/gametable/gametableimpl.h"
#include "gui/qt/lobby/gamelistrow.h"
#include "gui/qt/lobby/lobbyrequests.h"
#include "gui/qt/lobby/lobbyroles.h"
#include "gui/qt/lobby/mygamelistsortfilterproxymodel.h"
#include "gui/qt/shell/session.h"
#include "gui/qt/sound/soundevents.h"
#include "ui_gameLobbyDialog.h"

namespace {

// Fills the info pane, which previews the selected game until joinedNetworkGame sets inGame and
// from then on shows the own game. Creating, joining, starting, kicking and leaving only send
// requests; inGame and isAdmin change when the matching report arrives. Player rows are added and
// removed one at a time, and checkPlayerQuantity then derives the tab title, the administrator's
// buttons and the end of the countdown from the number of rows. State flags therefore have to be
// set before the rows and labels that depend on them are refreshed.
GameInfo gameInfo(const std::shared_ptr<Session> &session, unsigned gameId)
{
    return session ? session->getClientGameInfo(gameId) : GameInfo();
}

GameInfo currentGameInfo(const std::shared_ptr<Session> &session)
{
    return session ? session->getClientGameInfo(session->getClientCurrentGameId()) : GameInfo();
}

QString playerName(const std::shared_ptr<Session> &session, unsigned playerId)
{
    return session ? QString::fromStdString(session->getClientPlayerInfo(playerId).playerName) : QString();
}

// Returns the first row with this id, or null. The row stays owned by the list.
QTreeWidgetItem *findRowOfId(QTreeWidget *list, unsigned id)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->data(0, LobbyRole::Id).toUInt() == id)
            return list->topLevelItem(i);
    return nullptr;
}

} // namespace

void gameLobbyDialogImpl::setCaptionsVisible(bool visible)
{
    for (QLabel *caption : {ui->label_gameType, ui->label_gameDesc2, ui->label_gameDesc3, ui->label_gameDesc4,
                            ui->label_gameDesc5, ui->label_gameDesc6, ui->label_gameDesc7})
        caption->setVisible(visible);
}

void gameLobbyDialogImpl::fillPaneFromGameData(const GameData &gameData)
{
    struct TypeLook { const char *icon, *text; };
    // The table is built once, so QT_TR_NOOP only marks the texts for translation; the tr() call
    // below translates them each time they are shown.
    static const TypeLook types[] = {
        {":/gfx/player_play.png", QT_TR_NOOP("Standard")},
        {":/gfx/registered.png", QT_TR_NOOP("Registered players only")},
        {":/gfx/list_add_user.png", QT_TR_NOOP("Invited players only")},
        {":/gfx/cup.png", QT_TR_NOOP("Ranking game")},
    };
    // Types 1 to 4 are table entries 0 to 3, so type 3 shows "Invited players only". Any other
    // value leaves the previous icon and text in place.
    if (gameData.gameType >= 1 && gameData.gameType <= 4) {
        const TypeLook &look = types[gameData.gameType - 1];
        ui->label_typeIcon->setPixmap(QPixmap(QString::fromLatin1(look.icon)).scaled(
            16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        ui->label_typeText->setText(tr(look.text));
    }
    // Must come before updateDialogBlinds, which hides one of these captions again when the blinds
    // are doubled.
    setCaptionsVisible(true);
    checkPlayerQuantity();
    // %L1 groups digits by the locale: 10000 reads "10,000" in English.
    ui->label_SmallBlind->setText(QStringLiteral("%L1").arg(gameData.firstSmallBlind));
    ui->label_StartCash->setText(QStringLiteral("%L1").arg(gameData.startCash));
    updateDialogBlinds(gameData);
    ui->label_GameTiming->setText(QString::number(gameData.timeOutPlayerAction) + QStringLiteral(" ")
                                  + tr("sec (action)") + QStringLiteral("\n")
                                  + QString::number(gameData.delayBetweenHands) + QStringLiteral(" ")
                                  + tr("sec (hand delay)"));
}

void gameLobbyDialogImpl::gameSelected(const QModelIndex &index)
{
    if (inGame || !index.isValid())
        return;
    ui->pushButton_JoinGame->setEnabled(true);
    // The index belongs to the sorted and filtered proxy. Its source row is needed to reach column
    // 0, which holds the name and the id whichever column was clicked.
    const QModelIndex source = gameListProxyModel->mapToSource(index);
    const QModelIndex first = gameListModel->index(source.row(), 0);
    currentGameName = first.data(Qt::DisplayRole).toString();
    const unsigned gameId = first.data(LobbyRole::Id).toUInt();
    ui->groupBox_GameInfo->setEnabled(true);
    ui->groupBox_GameInfo->setTitle(tr("Game Info") + QStringLiteral(" - ") + currentGameName);

    const GameInfo game = gameInfo(mySession, gameId);
    fillPaneFromGameData(game.data);

    // The rows of the game selected before are dropped first, since the loop only adds.
    ui->treeWidget_connectedPlayers->clear();
    for (unsigned id : game.players)
        addConnectedPlayer(id, playerName(mySession, id), id == game.adminPlayerId);
    ui->treeWidget_connectedSpectators->clear();
    for (unsigned id : game.spectators)
        addConnectedSpectator(id, playerName(mySession, id));

    ui->treeWidget_connectedPlayers->setFocus();
    // The focus ends on the game list, so the keyboard keeps moving through the games.
    ui->treeView_GameList->setFocus();
}

void gameLobbyDialogImpl::createGame()
{
    if (!createGamePrompt)
        return;
    const QString ownName = mySession ? playerName(mySession, mySession->getClientUniquePlayerId()) : QString();
    NewInternetGame game;
    // A false result means that the prompt was not confirmed, and nothing is sent.
    if (!createGamePrompt(this, guestMode, ownName, game))
        return;
    // The speed is not taken from the prompt but from the settings.
    game.gameData.gameSpeed = myConfig->readConfigInt("GameSpeed");
    // Trims the name and reduces inner white space to single blanks, so "  My   table " becomes
    // "My table". The pane and the request use the same form.
    currentGameName = game.name.simplified();
    fillPaneFromGameData(game.gameData);
    requests->createGame(game.gameData, currentGameName.toStdString(), game.password.toStdString());
}

void gameLobbyDialogImpl::joinGame()
{
    if (inGame || !gameListSelectionModel->hasSelection())
        return;
    // Taken before the password box opens, since the selection may change while it is up.
    const unsigned gameId = selectedGameId();
    const GameInfo game = gameInfo(mySession, gameId);
    QString password;
    if (game.isPasswordProtected) {
        bool ok = false;
        password = QInputDialog::getText(this, tr("Joining a private Game"),
                                         tr("You are about to join a private game. Please enter the password!"),
                                         QLineEdit::Password, QString(), &ok);
        // ok is false only on cancel. An empty password confirmed with OK is still sent.
        if (!ok)
            return;
    }
    requests->joinGame(gameId, password.toStdString(), false);
}

// The order matters. inGame comes first so that the own row is treated as part of a joined game,
// joinedGameDialogUpdate empties the player list and so must run before that row is added, and
// isAdmin must be known when addConnectedPlayer has the buttons checked.
void gameLobbyDialogImpl::joinedNetworkGame(unsigned playerId, QString name, bool isGameAdmin)
{
    inGame = true;
    joinedGameDialogUpdate();
    myPlayerId = playerId;
    isAdmin = isGameAdmin;
    addConnectedPlayer(playerId, name, isGameAdmin);
    if (currentGameInfo(mySession).data.gameType == gameTypeInviteOnly) {
        // Tells showInfoMsgBox which text to show; the timer is set to one second.
        infoMsgToShowId = 2;
        showInfoMsgBoxTimer->start(1000);
    }
}

void gameLobbyDialogImpl::joinedGameDialogUpdate()
{
    ui->groupBox_GameInfo->setEnabled(true);
    // Removes the players of the previewed game; the own game's players are added afterwards, one
    // by one.
    ui->treeWidget_connectedPlayers->clear();
    ui->pushButton_CreateGame->hide();
    ui->pushButton_JoinGame->hide();
    ui->pushButton_Leave->show();
    ui->pushButton_Leave->setEnabled(true);
    const GameInfo game = currentGameInfo(mySession);
    ui->groupBox_GameInfo->setTitle(tr("Game Info") + QStringLiteral(" - ") + QString::fromStdString(game.name));
    fillPaneFromGameData(game.data);
}

void gameLobbyDialogImpl::showInfoMsgBox()
{
    // 2 is the only id with a text here; any other shows nothing.
    if (infoMsgToShowId != 2)
        return;
    // Not modal, so the lobby can be used, and players invited, while the hint is open.
    myMessageDialog->setModal(false);
    myMessageDialog->show(2,
                          tr("You have entered a game with type \"invite-only\".\nFeel free to invite other players "
                             "by right-clicking on their nick in the available players list."),
                          tr("Tavolex - Info Message"), QPixmap(QStringLiteral(":/gfx/ktip.png")),
                          QDialogButtonBox::Ok, true);
}

void gameLobbyDialogImpl::leftGameDialogUpdate()
{
    // Drops the selection but, unlike clear(), keeps the current index.
    gameListSelectionModel->clearSelection();
    resetInfoPane();
    showLobbyModeControls();
    ui->lineEdit_ChatInput->setFocus();
}

void gameLobbyDialogImpl::removedFromGame(int)
{
    // Both flags are reset before the pane is, because clearing the selection can lead to
    // gameSelectionChanged, which does nothing while inGame is set.
    isAdmin = false;
    inGame = false;
    leftGameDialogUpdate();
}

void gameLobbyDialogImpl::showGameDescription(bool show)
{
    if (show) {
        setCaptionsVisible(true);
        checkPlayerQuantity();
    } else {
        setCaptionsVisible(false);
        // The titles are set to 0 without looking at the lists, which are not cleared here.
        ui->tabWidget_playerSpectators->setTabText(0, tr("Players (%1)").arg(0));
        ui->tabWidget_playerSpectators->setTabText(1, tr("Spectators (%1)").arg(0));
    }
}

void gameLobbyDialogImpl::updateDialogBlinds(const GameData &gameData)
{
    if (gameData.raiseIntervalMode == raiseIntervalHands)
        ui->label_blindsRaiseIntervall->setText(QString::number(gameData.raiseSmallBlindEveryHands)
                                                + QStringLiteral(" ") + tr("hands"));
    else
        ui->label_blindsRaiseIntervall->setText(QString::number(gameData.raiseSmallBlindEveryMinutes)
                                                + QStringLiteral(" ") + tr("minutes"));
    if (gameData.raiseMode == raiseModeDoubleBlinds) {
        ui->label_blindsRaiseMode->setText(tr("double blinds"));
        ui->label_blindsList->hide();
        // The caption belongs to the list of blinds and is hidden and shown together with it.
        ui->label_gameDesc6->hide();
    } else {
        ui->label_blindsRaiseMode->setText(tr("manual blinds order"));
        ui->label_blindsList->show();
        ui->label_gameDesc6->show();
        QStringList blinds;
        for (int blind : gameData.manualBlindsList)
            blinds << QStringLiteral("%L1").arg(blind);
        ui->label_blindsList->setText(blinds.join(QStringLiteral(", ")));
    }
}

// Call this after each change to the player rows, since the count is taken from the list widget
// and not from the session.
void gameLobbyDialogImpl::checkPlayerQuantity()
{
    const int n = ui->treeWidget_connectedPlayers->topLevelItemCount();
    ui->tabWidget_playerSpectators->setTabText(0, tr("Players (%1)").arg(n));
    const GameInfo game = currentGameInfo(mySession);
    // Ranking games get neither the start nor the kick button, not even for the game's
    // administrator.
    if (isAdmin && game.data.gameType != gameTypeRanking) {
        ui->pushButton_Kick->show();
        ui->pushButton_StartGame->show();
        ui->checkBox_fillUpWithComputerOpponents->show();
        // Blinking signals a full table. With four seats the start button is disabled at one
        // player, enabled at two and three, and blinks at four.
        const bool blink = n >= 2 && n == game.data.numberOfPlayers;
        ui->pushButton_StartGame->setEnabled(n >= 2);
        if (blink) {
            blinkingStartButtonAnimationTimer->start();
        } else {
            blinkingStartButtonAnimationTimer->stop();
            // With the state at false, the next call paints the normal colours, so a button
            // stopped in its red phase does not stay red. These colours depend on isEnabled(),
            // which has been set above.
            blinkingStartButtonAnimationState = false;
            blinkingStartButtonAnimation();
        }
    }
    // A seat has become free or is still open, so a running countdown ends.
    if (n < game.data.numberOfPlayers) {
        autoStartTimerOverlay->hide();
        autoStartTimer->stop();
    }
}

void gameLobbyDialogImpl::playSound(const char *name)
{
    if (myW && myW->getSoundEvents())
        myW->getSoundEvents()->playSound(name, 0);
}

void gameLobbyDialogImpl::addConnectedPlayer(unsigned playerId, QString name, bool isGameAdmin)
{
    const GameInfo game = currentGameInfo(mySession);
    // Passing the list as the parent appends the row and hands it over to the list.
    auto *item = new QTreeWidgetItem(ui->treeWidget_connectedPlayers);
    item->setText(0, name);
    item->setData(0, LobbyRole::Id, playerId);
    if (isGameAdmin)
        item->setBackground(0, lobbyHighlightBrush());
    if (isVisible() && inGame && myConfig->readConfigInt("PlayNetworkGameNotification")) {
        // The new row is already counted. With four seats, the third player gives 3 < 4 and the
        // plain sound; the fourth gives 4 < 4, which is false, so the ready sound and the
        // countdown follow.
        if (ui->treeWidget_connectedPlayers->topLevelItemCount() < game.data.numberOfPlayers) {
            playSound("playerconnected");
        } else {
            playSound("onlinegameready");
            showAutoStartTimer();
        }
    }
    // Comes after the countdown may have started, and leaves it running because a full list does
    // not meet the condition that stops it.
    checkPlayerQuantity();
    if (inGame)
        refreshConnectedPlayerAvatars();
}

void gameLobbyDialogImpl::removePlayer(unsigned playerId, QString)
{
    // Deleting the item also takes it out of the list. If the id is not found this deletes null,
    // which does nothing.
    delete findRowOfId(ui->treeWidget_connectedPlayers, playerId);
    checkPlayerQuantity();
}

void gameLobbyDialogImpl::newGameAdmin(unsigned playerId, QString)
{
    for (int i = 0; i < ui->treeWidget_connectedPlayers->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = ui->treeWidget_connectedPlayers->topLevelItem(i);
        if (item->data(0, LobbyRole::Id).toUInt() == playerId)
            item->setBackground(0, lobbyHighlightBrush());
    }
    // The own player has become administrator: the flag is set first, as checkPlayerQuantity shows
    // the buttons only when isAdmin is true.
    if (inGame && playerId == myPlayerId) {
        isAdmin = true;
        checkPlayerQuantity();
    }
}

void gameLobbyDialogImpl::addConnectedSpectator(unsigned spectatorId, QString name)
{
    auto *item = new QTreeWidgetItem(ui->treeWidget_connectedSpectators);
    item->setText(0, name);
    item->setData(0, LobbyRole::Id, spectatorId);
    ui->tabWidget_playerSpectators->setTabText(
        1, tr("Spectators (%1)").arg(ui->treeWidget_connectedSpectators->topLevelItemCount()));
}

void gameLobbyDialogImpl::removeSpectator(unsigned spectatorId, QString)
{
    // Deleted before the title is set, so the count no longer includes this spectator.
    delete findRowOfId(ui->treeWidget_connectedSpectators, spectatorId);
    ui->tabWidget_playerSpectators->setTabText(
        1, tr("Spectators (%1)").arg(ui->treeWidget_connectedSpectators->topLevelItemCount()));
}

void gameLobbyDialogImpl::refreshConnectedPlayerAvatars()
{
    if (!mySession)
        return;
    for (int i = 0; i < ui->treeWidget_connectedPlayers->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = ui->treeWidget_connectedPlayers->topLevelItem(i);
        const PlayerInfo player = mySession->getClientPlayerInfo(item->data(0, LobbyRole::Id).toUInt());
        std::string path;
        // Without an avatar file on disk the row keeps the icon it has.
        if (!mySession->getAvatarFile(player.avatar, path) || !QFileInfo::exists(QString::fromStdString(path)))
            continue;
        const QPixmap picture = QPixmap(QString::fromStdString(path))
                                    .scaled(25, 25, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The file exists but could not be read as a picture.
        if (picture.isNull())
            continue;
        QPixmap icon(25, 26);
        // A new pixmap has undefined content, so it is cleared before painting. The picture covers
        // the upper 25 of 26 pixel rows, and the last one stays transparent.
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        painter.drawPixmap(QRect(0, 0, 25, 25), picture);
        // Painting has to be finished before the pixmap is copied into the icon.
        painter.end();
        item->setIcon(0, QIcon(icon));
    }
}

void gameLobbyDialogImpl::playerSelected(QTreeWidgetItem *current, QTreeWidgetItem *)
{
    // current is null when the list loses its current row, for example on clear(); the button is
    // then left as it is.
    if (current)
        ui->pushButton_Kick->setEnabled(isAdmin);
}

void gameLobbyDialogImpl::kickPlayer()
{
    if (QTreeWidgetItem *item = ui->treeWidget_connectedPlayers->currentItem()) {
        if (item->text(0) == QString::fromStdString(myConfig->readConfigString("MyName")))
            MyMessageBox::warning(this, tr("Server Error"), tr("You should not kick yourself from this game!"),
                                  QMessageBox::Close, QMessageBox::NoButton);
        else
            requests->kickPlayer(item->data(0, LobbyRole::Id).toUInt());
    }
    // Stays disabled until playerSelected enables it for another row, so a second click does not
    // send the request again.
    ui->pushButton_Kick->setEnabled(false);
}

void gameLobbyDialogImpl::startGame()
{
    requests->sendStartEvent(ui->checkBox_fillUpWithComputerOpponents->isChecked());
}

// Only asks to leave; inGame and the pane are reset by removedFromGame. The countdown and the wait
// boxes end at once, without waiting for that report.
void gameLobbyDialogImpl::leaveGame()
{
    requests->sendLeaveCurrentGame();
    autoStartTimerOverlay->hide();
    autoStartTimer->stop();
    waitStartGameMsgBoxTimer->stop();
    waitStartGameMsgBox->hide();
    waitRejoinMsgBox->hide();
}

namespace {

QString countdownText(int seconds)
{
    return QStringLiteral("<span style='color:#008B00; font-size:10px;'>")
           + gameLobbyDialogImpl::tr("The game will start in<br><b>%1</b> seconds.").arg(seconds)
           + QStringLiteral("</span>");
}

} // namespace

void gameLobbyDialogImpl::showAutoStartTimer()
{
    const QWidget *area = ui->scrollArea_gameInfos;
    // Centres the overlay by the size of the area: 400 by 250 pixels put it at x = (400 - 190) / 2
    // = 105 and y = (250 - 50) / 2 = 100.
    autoStartTimerOverlay->setGeometry((area->width() - 190) / 2, (area->height() - 50) / 2, 190, 50);
    autoStartTimerOverlay->show();
    autoStartTimerOverlay->raise();
    autoStartTimerOverlay->setText(countdownText(6));
    // Must match the number shown above. Starting the timer again while it runs restarts its
    // second, so a new countdown begins in full.
    autoStartTimerCounter = 6;
    autoStartTimer->start(1000);
}

void gameLobbyDialogImpl::updateAutoStartTimer()
{
    // Compares the old value and then lowers it. From 6, five ticks show 5, 4, 3, 2 and 1, and the
    // sixth finds 1 and hides the overlay.
    if (autoStartTimerCounter-- == 1) {
        autoStartTimer->stop();
        autoStartTimerOverlay->hide();
        return;
    }
    autoStartTimerOverlay->setText(countdownText(autoStartTimerCounter));
}

// Each call paints one phase and flips the state, so the timer alternates between red and the
// normal colours.
void gameLobbyDialogImpl::blinkingStartButtonAnimation()
{
    QPalette palette = ui->pushButton_StartGame->palette();
    if (blinkingStartButtonAnimationState) {
        palette.setBrush(QPalette::All, QPalette::Button, QBrush(Qt::red));
        palette.setBrush(QPalette::All, QPalette::ButtonText, QBrush(Qt::white));
        blinkingStartButtonAnimationState = false;
    } else {
        // The normal phase follows the button's current state, since enabled and disabled buttons
        // have different default colours.
        const bool enabled = ui->pushButton_StartGame->isEnabled();
        palette.setBrush(QPalette::All, QPalette::Button,
                         QBrush(enabled ? defaultStartButtonColor : disabledStartButtonColor));
        palette.setBrush(QPalette::All, QPalette::ButtonText,
                         QBrush(enabled ? defaultStartButtonTextColor : disabledStartButtonTextColor));
        blinkingStartButtonAnimationState = true;
    }
    ui->pushButton_StartGame->setPalette(palette);
}

void gameLobbyDialogImpl::showWaitStartGameMsgBox()
{
    if (!isVisible())
        return;
    waitStartGameMsgBox->show();
    waitStartGameMsgBox->raise();
    waitStartGameMsgBox->activateWindow();
    // The game cannot be left by this button while the start is awaited. joinedGameDialogUpdate
    // enables it again for the next game.
    ui->pushButton_Leave->setEnabled(false);
}

void gameLobbyDialogImpl::hideWaitStartGameMsgBox()
{
    waitStartGameMsgBox->hide();
    waitRejoinMsgBox->hide();
}

void gameLobbyDialogImpl::stopWaitStartGameMsgBoxTimer()
{
    waitStartGameMsgBoxTimer->stop();
}

void gameLobbyDialogImpl::showConnectedPlayersContextMenu(QPoint pos)
{
    QTreeWidgetItem *item = ui->treeWidget_connectedPlayers->currentItem();
    // The tests run in this order so that neither a missing row nor a missing session is used.
    // Guests get no menu.
    if (!item || !mySession || mySession->getClientPlayerInfo(item->data(0, LobbyRole::Id).toUInt()).isGuest)
        return;
    connectedPlayersContextMenu->popup(ui->treeWidget_connectedPlayers->mapToGlobal(QPoint(pos.x() + 5, pos.y())));
}

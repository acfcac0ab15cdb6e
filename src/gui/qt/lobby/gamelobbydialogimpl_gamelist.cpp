// The lobby's game list: rows from the client's game reports, filters, counters, menu.
#include "gui/qt/lobby/gamelobbydialogimpl.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QStandardItemModel>

#include "core/configfile.h"
#include "gui/qt/lobby/gamelistrow.h"
#include "gui/qt/lobby/lobbyroles.h"
#include "gui/qt/lobby/mygamelistsortfilterproxymodel.h"
#include "gui/qt/shell/session.h"
#include "ui_gameLobbyDialog.h"

// Keeps the game list in step with the client's game reports. A report finds its row by the id
// stored in column 0, and updateGameItem then rewrites that row from the session's data, marks the
// game's players and spectators active in the nick list, sorts the view again and recounts the
// totals. Rows are found, added and removed in gameListModel, while the selection belongs to the
// proxy on top of it, so positions must be mapped before they are compared. While inGame is set,
// selection changes leave the info pane alone, because it then describes the own game.
QList<QStandardItem *> gameLobbyDialogImpl::findGameRow(unsigned gameId) const
{
    // item() gives null past the last row, which ends the scan. This relies on each row having an
    // item in column 0, as addGame provides.
    for (int row = 0; gameListModel->item(row, 0); ++row) {
        if (gameListModel->item(row, 0)->data(LobbyRole::Id).toUInt() != gameId)
            continue;
        QList<QStandardItem *> items;
        for (int column = 0; column < gameListModel->columnCount(); ++column)
            items << gameListModel->item(row, column);
        return items;
    }
    // An empty list means that the game has no row; callers test for it before they use the
    // result.
    return {};
}

QStandardItem *gameLobbyDialogImpl::findNickItem(unsigned playerId) const
{
    for (int row = 0; nickListModel->item(row, 0); ++row)
        if (nickListModel->item(row, 0)->data(LobbyRole::Id).toUInt() == playerId)
            return nickListModel->item(row, 0);
    return nullptr;
}

// A player without a nick list row is skipped silently.
void gameLobbyDialogImpl::setNickActivity(unsigned playerId, const char *activity)
{
    if (QStandardItem *item = findNickItem(playerId))
        item->setData(QString::fromLatin1(activity), LobbyRole::Activity);
}

// Returns 0 when no row is selected. Callers that must tell this from a real id test
// hasSelection() first.
unsigned gameLobbyDialogImpl::selectedGameId() const
{
    const QModelIndexList rows = gameListSelectionModel->selectedRows(0);
    return rows.isEmpty() ? 0 : rows.first().data(LobbyRole::Id).toUInt();
}

void gameLobbyDialogImpl::gameSelectionChanged()
{
    if (inGame)
        return;
    const QModelIndexList rows = gameListSelectionModel->selectedRows(0);
    if (rows.isEmpty())
        showNoGameSelected();
    else
        gameSelected(rows.first());
}

void gameLobbyDialogImpl::showNoGameSelected()
{
    resetInfoPane();
    ui->treeWidget_connectedPlayers->clear();
    ui->treeWidget_connectedSpectators->clear();
    ui->pushButton_JoinGame->setEnabled(false);
}

void gameLobbyDialogImpl::updateGameItem(QList<QStandardItem *> itemList, unsigned gameId)
{
    // Without a session the row is written from a default GameInfo instead of being skipped.
    const GameInfo game = mySession ? mySession->getClientGameInfo(gameId) : GameInfo();
    writeGameListRow(itemList, gameId, game, myPlayerId);
    for (unsigned id : game.players)
        setNickActivity(id, "active");
    // Sorting comes after the row is written, so the new values decide its place; column and
    // direction are read from the settings each time.
    ui->treeView_GameList->sortByColumn(
        myConfig->readConfigInt("DlgGameLobbyGameListSortingSection"),
        static_cast<Qt::SortOrder>(myConfig->readConfigInt("DlgGameLobbyGameListSortingOrder")));
    refreshGameStats();
    for (unsigned id : game.spectators)
        setNickActivity(id, "active");
}

void gameLobbyDialogImpl::addGame(unsigned gameId)
{
    QList<QStandardItem *> items;
    for (int column = 0; column < 6; ++column)
        items << new QStandardItem();
    // The model takes ownership of the items here, and the pointers stay usable for
    // updateGameItem. The row must be in the model first, or the sort and the recount there would
    // miss it.
    gameListModel->appendRow(items);
    updateGameItem(items, gameId);
}

void gameLobbyDialogImpl::removeGame(unsigned gameId)
{
    const QList<QStandardItem *> items = findGameRow(gameId);
    if (!items.isEmpty()) {
        const int row = items.first()->row();
        const QModelIndex current = gameListSelectionModel->currentIndex();
        // With no current row there is nothing in the pane to clear up, so the row just goes.
        if (!current.isValid()) {
            gameListModel->removeRow(row);
        } else {
            // Mapped before the removal, since that shifts the rows below. With the current game
            // in source row 3 and row 1 removed, 3 and 1 differ and the pane stays; mapped
            // afterwards, the same game would be row 2.
            const int selectedRow = gameListProxyModel->mapToSource(current).row();
            gameListModel->removeRow(row);
            // The view has made a neighbour current and selected it in the previewed row's
            // place; the pane is emptied instead, and nothing stays selected that a click
            // could not select again.
            if (row == selectedRow && !inGame) {
                // clear() drops the current index as well as the selection.
                gameListSelectionModel->clear();
                showNoGameSelected();
            }
        }
    }
    refreshGameStats();
}

// The mode argument is not used; updateGameItem reads the whole game from the session again.
void gameLobbyDialogImpl::updateGameMode(unsigned gameId, int)
{
    const QList<QStandardItem *> items = findGameRow(gameId);
    if (!items.isEmpty())
        updateGameItem(items, gameId);
}

void gameLobbyDialogImpl::updateGameAdmin(unsigned, unsigned adminPlayerId)
{
    newGameAdmin(adminPlayerId, QString());
}

void gameLobbyDialogImpl::gameAddPlayer(unsigned gameId, unsigned playerId)
{
    // The pane previews the selected game only outside a game. The hasSelection() test keeps the 0
    // of an empty selection from being compared with a game id.
    if (!inGame && gameListSelectionModel->hasSelection() && selectedGameId() == gameId) {
        const GameInfo game = mySession ? mySession->getClientGameInfo(gameId) : GameInfo();
        const PlayerInfo player = mySession ? mySession->getClientPlayerInfo(playerId) : PlayerInfo();
        addConnectedPlayer(playerId, QString::fromStdString(player.playerName), playerId == game.adminPlayerId);
    }
    // The row is updated for games that are not selected too, hence outside the condition above.
    const QList<QStandardItem *> items = findGameRow(gameId);
    if (!items.isEmpty())
        updateGameItem(items, gameId);
}

void gameLobbyDialogImpl::gameRemovePlayer(unsigned gameId, unsigned playerId)
{
    if (!inGame && gameListSelectionModel->hasSelection() && selectedGameId() == gameId) {
        const PlayerInfo player = mySession ? mySession->getClientPlayerInfo(playerId) : PlayerInfo();
        removePlayer(playerId, QString::fromStdString(player.playerName));
    }
    const QList<QStandardItem *> items = findGameRow(gameId);
    if (!items.isEmpty())
        updateGameItem(items, gameId);
    // Must follow updateGameItem, which marks each player still listed in the game as active and
    // would otherwise overwrite "idle".
    setNickActivity(playerId, "idle");
}

void gameLobbyDialogImpl::gameAddSpectator(unsigned, unsigned spectatorId)
{
    setNickActivity(spectatorId, "active");
}

void gameLobbyDialogImpl::gameRemoveSpectator(unsigned, unsigned spectatorId)
{
    setNickActivity(spectatorId, "idle");
}

// Counts the rows of the source model, so the chosen filter does not change the totals.
void gameLobbyDialogImpl::refreshGameStats()
{
    int running = 0;
    int open = 0;
    for (int row = 0; row < gameListModel->rowCount(); ++row) {
        const QStandardItem *state = gameListModel->item(row, 2);
        const QString text = state ? state->data(LobbyRole::GameFilterText).toString() : QString();
        // Each comparison adds 0 or 1. Rows reading "open", "running", "open" give open 2 and
        // running 1; any other text counts in neither.
        running += text == QLatin1String("running");
        open += text == QLatin1String("open");
    }
    // The second label of the row shows the open games, the third the running ones.
    ui->label_runningGamesCounter->setText(QStringLiteral(" | ") + tr("open games: %1").arg(open));
    ui->label_openGamesCounter->setText(QStringLiteral(" | ") + tr("running games: %1").arg(running));
}

void gameLobbyDialogImpl::refreshPlayerStats()
{
    ui->label_connectedPlayersCounter->setText(tr("connected players: %1").arg(nickListModel->rowCount()));
}

void gameLobbyDialogImpl::changeGameListFilter(int index)
{
    gameListProxyModel->applyPreset(index);
    gameListProxyModel->setFilterRole(Qt::DisplayRole);
    gameListProxyModel->setFilterKeyColumn(0);
    // Makes the proxy filter and sort its rows again under the new preset.
    gameListProxyModel->invalidate();
    writeDialogSettings(1);
    setGameListStyle(index != 0);
}

void gameLobbyDialogImpl::showGameListContextMenu(QPoint pos)
{
    if (gameListModel->rowCount() == 0 || !gameListSelectionModel->currentIndex().isValid())
        return;
    const unsigned gameId = selectedGameId();
    const unsigned currentGame = mySession ? mySession->getClientCurrentGameId() : 0;
    // Closing is offered for a game other than the own one. With no session and no selection both
    // ids are 0, and the action stays disabled.
    gameListAdminCloseGameAction->setEnabled(gameId != currentGame);
    const PlayerInfo own = mySession ? mySession->getClientPlayerInfo(mySession->getClientUniquePlayerId())
                                     : PlayerInfo();
    gameListAdminSubMenu->menuAction()->setVisible(own.isAdmin);
    gameListContextMenu->popup(ui->treeView_GameList->mapToGlobal(QPoint(pos.x() + 5, pos.y())));
}

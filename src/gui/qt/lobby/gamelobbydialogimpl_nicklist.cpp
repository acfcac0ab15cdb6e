// The lobby's nick list: players and their countries, search, menu, ignore list, profiles.
#include "gui/qt/lobby/gamelobbydialogimpl.h"

#include <QItemSelectionModel>
#include <QMenu>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QUrl>
#include <algorithm>

#include "core/configfile.h"
#include "gui/qt/chat/chattools.h"
#include "gui/qt/dialogs/mymessagedialogimpl.h"
#include "gui/qt/dialogs/weblink.h"
#include "gui/qt/gametable/mynamelabel.h"
#include "gui/qt/lobby/countrynames.h"
#include "gui/qt/lobby/lobbyroles.h"
#include "gui/qt/lobby/mynicklistsortfilterproxymodel.h"
#include "gui/qt/shell/session.h"
#include "ui_gameLobbyDialog.h"

namespace {

// The country text comes from another player; only a plain lower-case word may name a
// flag picture, anything else shows the "undefined" flag.
bool isFlagName(const QString &country)
{
    // Static, so the pattern is built once. "de" matches, while "d", "DE" and "a/b" do not.
    static const QRegularExpression word(QStringLiteral("^[a-z]{2,20}$"));
    return word.match(country).hasMatch();
}

} // namespace

QString gameLobbyDialogImpl::playerProfileAddress(const QString &playerName)
{
    // Percent-encoding keeps the name one query value: "a&b" becomes "a%26b" and cannot begin a
    // second parameter. The encoded form is pure ASCII, so fromLatin1 loses nothing.
    return QString::fromLatin1(MyNameLabel::ProfilePageAddress) + QStringLiteral("?nick=")
           + QString::fromLatin1(QUrl::toPercentEncoding(playerName));
}

QString gameLobbyDialogImpl::getFullCountryString(QString code)
{
    // The table is loaded on first use and kept. An unknown code gives an empty string, which
    // means no tooltip.
    if (countryStringMap.isEmpty())
        countryStringMap = lobbyCountryNames();
    return countryStringMap.value(code);
}

void gameLobbyDialogImpl::setNickFlag(QStandardItem *item, unsigned playerId, bool existingRow)
{
    const PlayerInfo player = mySession ? mySession->getClientPlayerInfo(playerId) : PlayerInfo();
    // The code is needed in two cases: "DE" becomes "de" for the picture's name and goes back to
    // "DE" for the lookup of the country's name.
    const QString country = QString::fromStdString(player.countryCode).toLower();
    // Stored for guests and for empty codes too, although both show the "undefined" flag.
    item->setData(country, LobbyRole::CountryCode);
    if (!player.isGuest && !country.isEmpty()) {
        item->setIcon(isFlagName(country) ? QIcon(QStringLiteral(":/cflags/cflags/%1.png").arg(country))
                                          : QIcon(QStringLiteral(":/cflags/cflags/undefined.png")));
        item->setToolTip(getFullCountryString(country.toUpper()));
    } else {
        item->setIcon(QIcon(QStringLiteral(":/cflags/cflags/undefined.png")));
        // A row that is already listed may carry the tooltip of an earlier country, which must go.
        // A new row has none.
        if (existingRow)
            item->setToolTip(QString());
    }
}

// The name argument is not used; the name comes from the session. A second report for the same
// player refreshes the row instead of adding another.
void gameLobbyDialogImpl::playerJoinedLobby(unsigned playerId, QString)
{
    QStandardItem *item = findNickItem(playerId);
    const QString name = mySession ? QString::fromStdString(mySession->getClientPlayerInfo(playerId).playerName)
                                   : QString();
    if (!item) {
        item = new QStandardItem(name);
        // Id, flag and activity are set before appendRow, so the row is complete when the model
        // announces it. From then on the model owns the item.
        item->setData(playerId, LobbyRole::Id);
        setNickFlag(item, playerId, false);
        item->setData(QStringLiteral("idle"), LobbyRole::Activity);
        nickListModel->appendRow(item);
    } else {
        item->setText(name);
        setNickFlag(item, playerId, true);
    }
    refreshPlayerStats();
}

void gameLobbyDialogImpl::playerLeftLobby(unsigned playerId)
{
    // The row number advances only when nothing was removed, since the next row moves into the
    // gap. With ids 5, 5, 7 and player 5 leaving, row 0 is removed twice and 7 stays.
    for (int row = 0; row < nickListModel->rowCount();) {
        const QStandardItem *item = nickListModel->item(row, 0);
        if (item && item->data(LobbyRole::Id).toUInt() == playerId)
            nickListModel->removeRow(row);
        else
            ++row;
    }
    refreshPlayerStats();
}

// Carries a changed name through the pane's player list, the nick list and, if it is the own one,
// the chat.
void gameLobbyDialogImpl::updatePlayer(unsigned playerId, QString name)
{
    for (int i = 0; i < ui->treeWidget_connectedPlayers->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = ui->treeWidget_connectedPlayers->topLevelItem(i);
        if (row->data(0, LobbyRole::Id).toUInt() == playerId) {
            row->setText(0, name);
            break;
        }
    }
    if (inGame)
        refreshConnectedPlayerAvatars();

    QString oldName;
    if (QStandardItem *item = findNickItem(playerId)) {
        // Read before setText replaces it, because the comparison below recognises the own nick by
        // its old text.
        oldName = item->text();
        item->setText(name);
        setNickFlag(item, playerId, true);
    }
    if (oldName == myChat->getMyNick())
        myChat->setMyNick(name);
}

void gameLobbyDialogImpl::searchForPlayerRegExpChanged()
{
    // The typed text is escaped, so "a.b" finds just these characters and not "axb". An empty
    // field matches each row and shows the full list.
    nickListProxyModel->setFilterRegularExpression(
        QRegularExpression(QRegularExpression::escape(ui->lineEdit_searchForPlayers->text()),
                           QRegularExpression::CaseInsensitiveOption));
}

// Returns false and leaves playerId untouched when there is no current row.
bool gameLobbyDialogImpl::nickListCurrentPlayer(unsigned &playerId) const
{
    const QModelIndex current = ui->treeView_NickList->currentIndex();
    if (!current.isValid())
        return false;
    playerId = current.data(LobbyRole::Id).toUInt();
    return true;
}

// Prepares each entry for the current player before the menu opens. Names appear in the entries
// only where the action can be used.
void gameLobbyDialogImpl::showNickListContextMenu(QPoint pos)
{
    unsigned p = 0;
    if (nickListModel->rowCount() == 0 || !nickListCurrentPlayer(p))
        return;
    const unsigned me = mySession ? mySession->getClientUniquePlayerId() : 0;
    const PlayerInfo player = mySession ? mySession->getClientPlayerInfo(p) : PlayerInfo();
    // A menu text takes "&" as a shortcut mark; names show it as written.
    QString name = QString::fromStdString(player.playerName);
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // The user and guests can be neither invited nor ignored.
    const bool other = p != me && !player.isGuest;

    // An invitation needs an own game of the invite-only type; inGame and the session are tested
    // first, so no game is looked up without them.
    const bool inviteOnlyGame =
        inGame && mySession
        && mySession->getClientGameInfo(mySession->getClientCurrentGameId()).data.gameType == gameTypeInviteOnly;
    nickListInviteAction->setEnabled(inviteOnlyGame && other);
    nickListInviteAction->setText(inviteOnlyGame && other ? tr("Invite %1").arg(name) : tr("Invite player ..."));

    // For another registered player exactly one of the ignore and unignore entries is enabled; for
    // guests and the user both are disabled.
    const bool ignored = playerIsOnIgnoreList(p);
    nickListIgnorePlayerAction->setEnabled(other && !ignored);
    nickListIgnorePlayerAction->setText(other && !ignored ? tr("Ignore %1").arg(name) : tr("Ignore player ..."));
    nickListUnignorePlayerAction->setEnabled(other && ignored);
    nickListUnignorePlayerAction->setText(other && ignored ? tr("Unignore %1").arg(name)
                                                           : tr("Unignore player ..."));

    // 0 stands for no game. A non-zero id can only have come from a session, so mySession may be
    // used in that branch without another test.
    const unsigned gameId = mySession ? mySession->getGameIdOfPlayer(p) : 0;
    if (gameId)
        nickListPlayerInGameInfoAction->setText(
            tr("%1 is playing in \"%2\".")
                .arg(name, QString::fromStdString(mySession->getClientGameInfo(gameId).name)
                               .replace(QLatin1Char('&'), QStringLiteral("&&"))));
    else
        nickListPlayerInGameInfoAction->setText(tr("%1 is not playing at the moment.").arg(name));

    const PlayerInfo own = mySession ? mySession->getClientPlayerInfo(me) : PlayerInfo();
    nickListAdminSubMenu->menuAction()->setVisible(own.isAdmin);
    nickListAdminTotalKickBanAction->setEnabled(p != me);

    nickListContextMenu->popup(ui->treeView_NickList->mapToGlobal(QPoint(pos.x() + 5, pos.y())));
}

// The list holds names, not ids, and the comparison is exact, including case. A player whose name
// changes no longer matches the old entry.
bool gameLobbyDialogImpl::playerIsOnIgnoreList(unsigned playerid)
{
    const std::string name = mySession ? mySession->getClientPlayerInfo(playerid).playerName : std::string();
    const std::list<std::string> list = myConfig->readConfigStringList("PlayerIgnoreList");
    return std::find(list.begin(), list.end(), name) != list.end();
}

void gameLobbyDialogImpl::changeIgnoreList(bool add)
{
    unsigned p = 0;
    // Ends early if the list is already as wanted: adding a listed player compares true with true,
    // removing an unlisted one false with false. This keeps a name from being added twice.
    if (!nickListCurrentPlayer(p) || playerIsOnIgnoreList(p) == add)
        return;
    const std::string name = mySession ? mySession->getClientPlayerInfo(p).playerName : std::string();
    // The question contains markup, so the name is shown escaped. The list itself must store the
    // unescaped name, or later lookups would not find it.
    const QString shown = QString::fromStdString(name).toHtmlEscaped();
    myMessageDialogImpl dialog(myConfig, this);
    const int result =
        add ? dialog.exec(4,
                          tr("You will no longer receive chat messages or game invitations from this user.<br>Do you "
                             "really want to put player <b>%1</b> on your ignore list?")
                              .arg(shown),
                          tr("Tavolex - Question"), QPixmap(QStringLiteral(":/gfx/im-ban-user_64.png")),
                          QDialogButtonBox::Yes | QDialogButtonBox::No, false)
            : dialog.exec(12,
                          tr("You will receive chat messages and game invitations from this user again!<br>Do you "
                             "really want to remove player <b>%1</b> from your ignore list?")
                              .arg(shown),
                          tr("Tavolex - Question"), QPixmap(QStringLiteral(":/gfx/dialog_ok_apply.png")),
                          QDialogButtonBox::Yes | QDialogButtonBox::No, false);
    // Only a result of 1 changes the list; any other leaves it as it is.
    if (result != 1)
        return;
    // Read after the box has closed, so that a change made to the list in the meantime is not
    // overwritten.
    std::list<std::string> list = myConfig->readConfigStringList("PlayerIgnoreList");
    if (add)
        list.push_back(name);
    else
        list.remove(name);
    myConfig->writeConfigStringList("PlayerIgnoreList", list);
    myConfig->writeBuffer();
    // Comes after the new list has been written to the configuration.
    myChat->refreshIgnoreList();
}

void gameLobbyDialogImpl::putPlayerOnIgnoreList()
{
    changeIgnoreList(true);
}

void gameLobbyDialogImpl::removePlayerFromIgnoreList()
{
    changeIgnoreList(false);
}

// Guests get no profile page, and without a session there is no telling who is a guest, so both
// cases open nothing.
void gameLobbyDialogImpl::openPlayerStats(unsigned playerId, const QString &name)
{
    if (!mySession || mySession->getClientPlayerInfo(playerId).isGuest)
        return;
    openWebLink(QUrl(playerProfileAddress(name), QUrl::TolerantMode));
}

void gameLobbyDialogImpl::openPlayerStats1()
{
    const QModelIndex current = ui->treeView_NickList->currentIndex();
    if (current.isValid())
        openPlayerStats(current.data(LobbyRole::Id).toUInt(), current.data(Qt::DisplayRole).toString());
}

void gameLobbyDialogImpl::openPlayerStats2()
{
    // The pane's list keeps the id in the data of column 0 and the name as its text, so this
    // player needs no nick list row.
    if (QTreeWidgetItem *item = ui->treeWidget_connectedPlayers->currentItem())
        openPlayerStats(item->data(0, LobbyRole::Id).toUInt(), item->text(0));
}

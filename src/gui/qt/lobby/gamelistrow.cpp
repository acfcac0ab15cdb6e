/*
 * Fills the six items of a lobby row from one game. Besides its text or icon, a column stores an
 * untranslated word or number under LobbyRole::GameFilterText, which stays the same in every
 * language.
 */
#include "gui/qt/lobby/gamelistrow.h"

#include <QBrush>
#include <QCoreApplication>
#include <QIcon>
#include <QStandardItem>

#include "gui/qt/lobby/lobbyroles.h"
#include "net/gameinfo.h"

namespace {

QString tr(const char *text)
{
    // A free function has no class context of its own, so the context is named; it must match the
    // one in the translation files.
    return QCoreApplication::translate("gameLobbyDialogImpl", text);
}

} // namespace

QBrush lobbyHighlightBrush()
{
    return QBrush(QColor(0, 255, 0, 127));
}

void writeGameListRow(const QList<QStandardItem *> &items, unsigned gameId, const GameInfo &game,
                      unsigned myPlayerId)
{
    // A list that is too short is left untouched, not half written.
    if (items.size() < 6)
        return;
    const GameData &data = game.data;
    items[0]->setData(gameId, LobbyRole::Id);
    items[0]->setText(QString::fromStdString(game.name));

    // Each player before the own one clears the mark, and the own one sets it and ends the loop.
    // With players 7, 3, 9 and own id 3, the 9 is not looked at; without the break it would clear
    // the mark again.
    for (unsigned id : game.players) {
        const bool mine = id == myPlayerId;
        items[0]->setData(mine ? QStringLiteral("MeInThisGame") : QString(), LobbyRole::GameFilterText);
        for (QStandardItem *item : items)
            item->setData(mine ? QVariant(lobbyHighlightBrush()) : QVariant(), Qt::BackgroundRole);
        if (mine)
            break;
    }

    const int players = static_cast<int>(game.players.size());
    items[1]->setText(QStringLiteral("%1/%2").arg(players).arg(data.numberOfPlayers));
    items[1]->setData(players == data.numberOfPlayers ? QStringLiteral("totalfull") : QStringLiteral("nonfull"),
                      LobbyRole::GameFilterText);

    const bool running = game.mode == 2;
    items[2]->setText(running ? tr("running") : tr("open"));
    items[2]->setData(running ? QStringLiteral("running") : QStringLiteral("open"), LobbyRole::GameFilterText);

    struct TypeLook { const char *icon, *text, *filter; };
    // The texts are zero to three spaces: they look empty beside the icon but still differ when
    // compared.
    static const TypeLook types[] = {
        {":/gfx/player_play.png", "", "standard"},
        {":/gfx/registered.png", " ", "registered"},
        {":/gfx/list_add_user.png", "  ", "invited"},
        {":/gfx/cup.png", "   ", "ranking"},
    };
    // Type 1 is entry 0 and type 4 entry 3; another value leaves the column as it was.
    if (data.gameType >= 1 && data.gameType <= 4) {
        const TypeLook &look = types[data.gameType - 1];
        items[3]->setIcon(QIcon(QString::fromLatin1(look.icon)));
        items[3]->setText(QString::fromLatin1(look.text));
        items[3]->setData(QString::fromLatin1(look.filter), LobbyRole::GameFilterText);
    }

    if (game.isPasswordProtected) {
        items[4]->setIcon(QIcon(QStringLiteral(":/gfx/lock.png")));
        items[4]->setText(QStringLiteral(" "));
        items[4]->setData(QStringLiteral("private"), LobbyRole::GameFilterText);
    } else {
        items[4]->setText(QString());
        items[4]->setData(QStringLiteral("nonpriv"), LobbyRole::GameFilterText);
    }

    const int timeout = data.timeOutPlayerAction;
    items[5]->setText(QStringLiteral("%1s/%2s").arg(timeout).arg(data.delayBetweenHands));
    // Padded to two digits so that text order equals number order: "05" comes before "10", while
    // "5" would come after it.
    items[5]->setData((timeout <= 9 ? QStringLiteral("0") : QString()) + QString::number(timeout),
                      LobbyRole::GameFilterText);
}

/*
 * Opens the history databases of a folder in name order, read-only, and folds them into one
 * summary. Game counts add up over the files, while players, hands and winner are replaced by each
 * later file that holds a game, so they describe the highest game id of the last such file.
 */
#include "gamehistory.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Gives the first column of the first row, or an invalid QVariant when the query fails or finds no
// row, which toInt() turns into 0. An invalid `bound` means there is no placeholder to fill.
QVariant single(QSqlDatabase &db, const QString &sql, const QVariant &bound = {})
{
    QSqlQuery query(db);
    query.prepare(sql);
    if (bound.isValid())
        query.addBindValue(bound);
    return query.exec() && query.next() ? query.value(0) : QVariant();
}

} // namespace

RecordedGame readGameHistory(const QString &logDir, QString *error)
{
    RecordedGame result;
    const QStringList files = QDir(logDir).entryList({QStringLiteral("*.tlg")}, QDir::Files, QDir::Name);
    if (files.isEmpty() && error)
        *error = QStringLiteral("no history file in ") + logDir;
    for (const QString &file : files) {
        const QString connection = QStringLiteral("e2e_history_") + logDir + file;
        {
            // The block around `db` ends before removeDatabase(), because Qt wants no database
            // object or query left on a connection that is removed.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            db.setDatabaseName(QDir(logDir).filePath(file));
            if (!db.open()) {
                if (error)
                    *error = file + QStringLiteral(": ") + db.lastError().text();
                continue;
            }
            const int games = single(db, QStringLiteral("SELECT COUNT(*) FROM Game")).toInt();
            result.games += games;
            const QVariant game = single(db, QStringLiteral("SELECT MAX(UniqueGameID) FROM Game"));
            // MAX over an empty table still returns one row, holding NULL, so the count is tested
            // as well.
            if (games > 0 && game.isValid()) {
                result.players.clear();
                QSqlQuery players(db);
                players.prepare(QStringLiteral("SELECT Player FROM Player WHERE UniqueGameID=?"));
                players.addBindValue(game);
                if (players.exec())
                    while (players.next())
                        result.players << players.value(0).toString();
                result.players.sort();
                result.hands =
                    single(db, QStringLiteral("SELECT COUNT(*) FROM Hand WHERE UniqueGameID=?"), game).toInt();
                // The action stores a seat number, which the join turns into a name.
                result.winner = single(db,
                                       QStringLiteral("SELECT p.Player FROM Action a JOIN Player p ON "
                                                      "p.UniqueGameID=a.UniqueGameID AND p.Seat=a.Player "
                                                      "WHERE a.Action='wins game' AND a.UniqueGameID=?"),
                                       game)
                                    .toString();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }
    return result;
}

/*
 * Builds small SQLite history files for the game log tests to read. The constructor opens a
 * connection and creates the tables, exec changes the file through that same connection, and
 * addAliceAndBob fills in one complete hand. The connection is looked up by its unique name each
 * time, and the destructor closes and unregisters it. A failing statement throws, so a test never
 * goes on with a half-built file. End the fixture's lifetime before other code opens the file.
 */
#pragma once

// Small hand-made history files, with the tables and columns the engine's game log writes.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <stdexcept>

class HistoryFixture
{
public:
    // Creates the file with empty tables; `withGameTable` false leaves out the Game table.
    explicit HistoryFixture(const QString &path, bool withGameTable = true)
        : m_name(QStringLiteral("history-fixture-%1").arg(++counter()))
    {
        {
            // This handle ends with the block; from here on the connection is reached through
            // m_name.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
            db.setDatabaseName(path);
            if (!db.open())
                throw std::runtime_error("cannot create fixture");
        }
        exec("CREATE TABLE Session (Tavolex_Version TEXT, Date TEXT, Time TEXT, LogVersion INTEGER)");
        if (withGameTable)
            exec("CREATE TABLE Game (UniqueGameID INTEGER PRIMARY KEY, GameID INTEGER, Startmoney INTEGER, "
                 "StartSb INTEGER, DealerPos INTEGER, Winner_Seat INTEGER)");
        exec("CREATE TABLE Player (UniqueGameID INTEGER, Seat INTEGER, Player TEXT)");
        // HandID has no declared type, so SQLite stores what it is given unconverted, which lets a
        // test put text there. The loops add 10 * 5 seat columns and 5 board columns to these 7,
        // 62 in all.
        QString hand = QStringLiteral("CREATE TABLE Hand (HandID, UniqueGameID INTEGER, Dealer_Seat INTEGER, "
                                      "Sb_Amount INTEGER, Sb_Seat INTEGER, Bb_Amount INTEGER, Bb_Seat INTEGER");
        for (int i = 1; i <= 10; ++i)
            for (const char *ending : {"_Cash INTEGER", "_Card_1 INTEGER", "_Card_2 INTEGER", "_Hand_text TEXT",
                                       "_Hand_int INTEGER"})
                hand += QStringLiteral(",Seat_%1").arg(i) + QLatin1String(ending);
        for (int i = 1; i <= 5; ++i)
            hand += QStringLiteral(",BoardCard_%1 INTEGER").arg(i);
        exec(hand + QLatin1Char(')'));
        exec("CREATE TABLE Action (ActionID INTEGER PRIMARY KEY AUTOINCREMENT, HandID INTEGER, UniqueGameID INTEGER, "
             "BeRo INTEGER, Player INTEGER, Action TEXT, Amount INTEGER)");
    }

    ~HistoryFixture()
    {
        // The temporary handle is gone at the end of this statement. Qt warns that a connection is
        // still in use if a handle to it is alive when removeDatabase is called.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }

    void exec(const QString &sql)
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        if (!query.exec(sql))
            throw std::runtime_error((sql + QStringLiteral(": ") + query.lastError().text()).toStdString());
    }
    void exec(const char *sql) { exec(QString::fromUtf8(sql)); }

    // The worked hand: Alice (dealer, small blind) and Bob, ended on the flop.
    void addAliceAndBob(const QString &aliceName = QStringLiteral("Alice"))
    {
        exec("INSERT INTO Session VALUES ('1.0', '2026-12-01', '10:00:00', 1)");
        exec("INSERT INTO Game VALUES (1, 1, 5000, 10, 1, NULL)");
        // Doubling each single quote keeps the name one SQL string: O'Hara is written as O''Hara.
        exec(QStringLiteral("INSERT INTO Player VALUES (1, 1, '%1')").arg(QString(aliceName).replace('\'', "''")));
        exec("INSERT INTO Player VALUES (1, 2, 'Bob')");
        // The board 38, 24, 39 is the ace of spades, king of hearts and two of clubs. The last two
        // board cards stay NULL because the hand ends on the flop.
        exec("INSERT INTO Hand (HandID, UniqueGameID, Dealer_Seat, Sb_Amount, Sb_Seat, Bb_Amount, Bb_Seat, "
             "Seat_1_Cash, Seat_2_Cash, BoardCard_1, BoardCard_2, BoardCard_3) "
             "VALUES (1, 1, 1, 10, 1, 20, 2, 5000, 5000, 38, 24, 39)");
        // Each entry is BeRo, Player, Action, Amount. Rows with 0 are exported before the flop,
        // those with 1 under it, and the win has 4. The order matters, as ActionID is numbered by
        // insertion.
        const QStringList actions{"0,1,'starts as dealer',NULL", "0,1,'posts small blind',10",
                                  "0,2,'posts big blind',20",    "0,1,'calls',10",
                                  "0,2,'checks',NULL",           "1,2,'bets',20",
                                  "1,1,'folds',NULL",            "4,2,'wins',60"};
        for (const QString &a : actions)
            exec(QStringLiteral("INSERT INTO Action (HandID, UniqueGameID, BeRo, Player, Action, Amount) VALUES "
                                "(1, 1, ")
                 + a + QLatin1Char(')'));
    }

private:
    // Returned by reference so that the constructor can increment it; connection names must differ
    // while fixtures overlap.
    static int &counter()
    {
        static int n = 0;
        return n;
    }
    QString m_name;
};

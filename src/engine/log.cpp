/*
 * Buffers a poker game's events as SQL records and writes them in batches to an SQLite file
 * created for the run. init claims the file and creates the tables; the logging methods then
 * append records, which exec_transaction hands to runBatch. The LogInterval setting decides
 * whether that happens after single records, after a hand or after a game. Current game, hand and
 * round are shared state stamped on later records, so a game must be logged before its hands, and
 * a hand before its actions. Each thread works through a database connection of its own, while one
 * recursive mutex guards the buffer.
 */
#include "engine/log.h"

#include "core/configfile.h"
#include "core/loghelper.h"
#include "engine/cardsvalue.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <iostream>

namespace {

const char *const programVersion = "2.1.3";
const int logFormatVersion = 1;
// A connection that finds the file locked by another one waits up to 5000 ms before its statement
// fails.
const char *const connectOptions = "QSQLITE_BUSY_TIMEOUT=5000";

// Native thread handles are reused once a thread is joined, and a Qt connection may only be
// used by the thread that made it; so each thread gets a token of its own that no later
// thread repeats, and the connections it made go away with it.
std::atomic<unsigned long long> threadTokenCounter{0};
std::atomic<unsigned long long> logCounter{0};

// The inner block destroys the local handle before removeDatabase runs, because Qt expects no
// QSqlDatabase object to refer to a connection being removed. Passing false to database() keeps a
// closed connection from being opened just to be closed again.
void closeAndRemove(const QString &name)
{
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// One instance lives in each thread that uses the log. Its destructor runs at thread exit, so the
// connections listed in names are closed by the thread that made them.
struct ThreadConnections
{
    const unsigned long long token = ++threadTokenCounter;
    std::vector<QString> names;

    ~ThreadConnections()
    {
        for (const QString &name : names)
            closeAndRemove(name);
    }

    // Called before a connection is closed early, so that the thread's exit does not handle the
    // same name a second time. The return right after erase matters, since the iterator is no
    // longer valid.
    void forget(const QString &name)
    {
        for (auto it = names.begin(); it != names.end(); ++it)
            if (*it == name) {
                names.erase(it);
                return;
            }
    }

    bool owns(const QString &name) const
    {
        for (const QString &n : names)
            if (n == name)
                return true;
        return false;
    }
};

ThreadConnections &threadConnections()
{
    // Built on the first call in each thread; that moment draws the thread's token.
    thread_local ThreadConnections connections;
    return connections;
}

std::string threadId()
{
    return std::to_string(threadConnections().token);
}

// Base "tavolex_log_5_1" and token 3 give "tavolex_log_5_1_thread_3". Log's destructor finds these
// connections by the same "_thread_" separator, so both places must change together.
QString threadConnectionName(const QString &base)
{
    return base + "_thread_" + QString::number(threadConnections().token);
}

// A typed null that binds as SQL NULL, which keeps "no value" distinct from an amount or cash of
// 0.
QVariant nullInt()
{
    return QVariant(QMetaType(QMetaType::Int));
}

// withAmount decides whether the Amount column receives the number passed in or NULL.
struct ActionText
{
    const char *text;
    bool withAmount;
};

// Indexed by PlayerActionLog.
const ActionText actionTexts[] = {
    {"", false},
    {"starts as dealer", false},
    {"posts small blind", true},
    {"posts big blind", true},
    {"folds", false},
    {"checks", false},
    {"calls", true},
    {"bets", true},
    {"is all in with", true},
    {"shows", false},
    {"has", false},
    {"wins", true},
    {"wins (side pot)", true},
    {"sits out", false},
    {"wins game", false},
    {"has left the game", false},
    {"was kicked from the game", false},
    {"is game admin now", false},
    {"has joined the game", false},
};
// The table has 19 entries, so actions 1 to 18 can be logged. A new action needs its text at the
// matching index, or logPlayerAction drops it.
const int actionTextCount = sizeof(actionTexts) / sizeof(actionTexts[0]);

QString sessionTableSql()
{
    return "CREATE TABLE Session (Tavolex_Version TEXT NOT NULL,Date TEXT NOT NULL,"
           "Time TEXT NOT NULL,LogVersion INTEGER NOT NULL, PRIMARY KEY(Date,Time));";
}

QString gameTableSql()
{
    return "CREATE TABLE Game (UniqueGameID INTEGER PRIMARY KEY,GameID INTEGER NOT NULL,"
           "Startmoney INTEGER NOT NULL,StartSb INTEGER NOT NULL,DealerPos INTEGER NOT NULL,"
           "Winner_Seat INTEGER);";
}

QString playerTableSql()
{
    return "CREATE TABLE Player (UniqueGameID INTEGER NOT NULL,Seat INTEGER NOT NULL,"
           "Player TEXT NOT NULL,PRIMARY KEY(UniqueGameID,Seat));";
}

// Builds 7 fixed columns, 5 for each of 10 seats and 5 board cards, 62 in all. Seat and board
// columns allow NULL because the row is inserted when the hand starts and filled by later updates.
// The logging methods assemble the same column names from the seat number, so a renamed column
// must be changed there too.
QString handTableSql()
{
    QString sql = "CREATE TABLE Hand (HandID INTEGER NOT NULL,UniqueGameID INTEGER NOT NULL,"
                  "Dealer_Seat INTEGER,Sb_Amount INTEGER NOT NULL,Sb_Seat INTEGER NOT NULL,"
                  "Bb_Amount INTEGER NOT NULL,Bb_Seat INTEGER NOT NULL";
    for (int i = 1; i <= 10; ++i)
        for (const char *ending :
             {"_Cash INTEGER", "_Card_1 INTEGER", "_Card_2 INTEGER", "_Hand_text TEXT", "_Hand_int INTEGER"})
            sql += ",Seat_" + QString::number(i) + ending;
    for (int i = 1; i <= 5; ++i)
        sql += ",BoardCard_" + QString::number(i) + " INTEGER";
    return sql + ",PRIMARY KEY(HandID,UniqueGameID));";
}

// ActionID grows with each insert, so sorting by it gives back the order in which actions were
// logged.
QString actionTableSql()
{
    return "CREATE TABLE Action (ActionID INTEGER PRIMARY KEY AUTOINCREMENT,HandID INTEGER NOT NULL,"
           "UniqueGameID INTEGER NOT NULL,BeRo INTEGER NOT NULL,Player INTEGER NOT NULL,"
           "Action TEXT NOT NULL,Amount INTEGER);";
}

bool execPlain(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    return query.exec(sql);
}

} // namespace

// Opens nothing. Until init has set a connection name, loggingUsable returns false and no records
// are buffered.
Log::Log(ConfigFile *config) : config(config) {}

Log::~Log()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Pending records must go out before the connections below are removed, since writing them
    // needs one.
    if (!sqlBuffer.empty())
        exec_transaction();
    if (connectionName.isEmpty())
        return;
    // The separator is part of the prefix so that a log whose name ends in _1 does not also match
    // the connections of one ending in _10.
    const QString threadPrefix = connectionName + "_thread_";
    ThreadConnections &own = threadConnections();
    for (const QString &name : QSqlDatabase::connectionNames()) {
        if (name != connectionName && !name.startsWith(threadPrefix))
            continue;
        if (own.owns(name)) {
            own.forget(name);
            closeAndRemove(name);
        } else {
            // Made by another thread: Qt lets only that thread touch it, so it is only dropped.
            QSqlDatabase::removeDatabase(name);
        }
    }
}

// With logging switched off or the directory missing it returns before a connection name is set,
// which leaves the whole log inactive.
void Log::init()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (config->readConfigInt("LogOnOff") == 0)
        return;
    QString dir = QString::fromStdString(config->readConfigString("LogDir"));
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return;
    if (!dir.endsWith('/'))
        dir += '/';

    // Every run gets a file of its own. A file of the same second (a second log in this or
    // another process) is never reused: its game numbers would collide with ours.
    QDateTime now = QDateTime::currentDateTime();
    QString path;
    for (int attempt = 0;; ++attempt) {
        path = dir + "tavolex-log-" + now.toString("yyyy-MM-dd_HHmmss") + ".tlg";
        // NewOnly makes the open fail if the file already exists, so creating the empty file
        // reserves the name in one step. SQLite accepts an empty file as a new database. When the
        // open fails and no file exists, the cause is something else and waiting would not help,
        // so the loop ends.
        QFile claim(path);
        if (claim.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !claim.exists() || attempt == 3)
            break;
        // The file name changes only once per second, so the wait runs to the next full second: at
        // 250 ms past, it sleeps 750 ms.
        const qint64 msecToNextSecond = 1000 - now.time().msec();
        QThread::msleep(static_cast<unsigned long>(msecToNextSecond));
        now = QDateTime::currentDateTime();
    }

    logFilePath = path.toStdString();
    databasePath = path;
    // The counter keeps names apart when two logs start within the same millisecond.
    connectionName = QString("tavolex_log_%1_%2")
                         .arg(QDateTime::currentMSecsSinceEpoch())
                         .arg(++logCounter);

    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connectionName);
    threadConnections().names.push_back(connectionName);
    db.setConnectOptions(connectOptions);
    db.setDatabaseName(databasePath);
    if (!db.open()) {
        std::cout << "Failed to open sqlite (Qt)" << std::endl;
        return;
    }
    // Order matters: the Session table must exist before its row is inserted. Each statement is a
    // record of its own because runBatch prepares and executes them one by one.
    std::vector<Statement> schema{
        {sessionTableSql(), {}},
        {"INSERT INTO Session (Tavolex_Version,Date,Time,LogVersion) VALUES (?,?,?,?);",
         {QString(programVersion), now.toString("yyyy-MM-dd"), now.toString("HH:mm:ss"),
          logFormatVersion}},
        {gameTableSql(), {}},
        {playerTableSql(), {}},
        {handTableSql(), {}},
        {actionTableSql(), {}},
    };
    // Runs on the connection just opened; exec_transaction would instead use the thread's separate
    // "_thread_" connection.
    runBatch(db, std::move(schema));
}

std::string Log::getLogFilePath() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return logFilePath;
}

// Returns the calling thread's connection, opening it on first use. The thread that ran init also
// gets a second one here, as the name always carries the thread suffix. It takes no lock itself;
// the methods that reach it already hold the mutex.
QSqlDatabase Log::getDatabase() const
{
    if (connectionName.isEmpty() || databasePath.isEmpty())
        return QSqlDatabase();
    const QString name = threadConnectionName(connectionName);
    if (!QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        threadConnections().names.push_back(name);
        db.setConnectOptions(connectOptions);
        db.setDatabaseName(databasePath);
        return db.open() ? db : QSqlDatabase();
    }
    // A known connection is returned even if reopening it fails, so callers must check isOpen and
    // not just isValid.
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (!db.isOpen())
        db.open();
    return db;
}

// Puts all records in one transaction and each record in its own savepoint, so one bad record does
// not cost the others. If the second of three fails, it is undone alone, and the first and third
// are still committed.
void Log::runBatch(QSqlDatabase &db, std::vector<Statement> records)
{
    const bool inTransaction = db.transaction();
    if (!inTransaction) {
        const std::string error = db.lastError().text().toStdString();
        std::cout << "Failed to begin transaction: " << error << std::endl;
        internal_log_err("Log::exec_transaction: BEGIN failed: " + error + "\n");
    }
    // Without a transaction each savepoint commits on its own, so nothing is lost either way.
    for (const Statement &record : records) {
        const QString sql = record.sql.trimmed();
        if (sql.isEmpty())
            continue;
        const bool savepoint = execPlain(db, "SAVEPOINT log_record");
        QSqlQuery query(db);
        bool ok = query.prepare(sql);
        if (ok) {
            // Values are bound by position, so their order must match the question marks in the
            // statement.
            for (const QVariant &value : record.values)
                query.addBindValue(value);
            ok = query.exec();
        }
        if (ok) {
            if (savepoint)
                execPlain(db, "RELEASE log_record");
            continue;
        }
        std::cout << "Error in statement: " << sql.toStdString() << " ["
                  << query.lastError().text().toStdString() << "]." << std::endl;
        // ROLLBACK TO undoes the record but leaves the savepoint open; RELEASE then closes it, so
        // that savepoints do not pile up over the batch.
        if (savepoint && execPlain(db, "ROLLBACK TO log_record") && execPlain(db, "RELEASE log_record"))
            std::cout << "Record rolled back; the other records are kept." << std::endl;
    }
    if (inTransaction) {
        internal_log_msg("Log::exec_transaction: committing, thread=" + threadId() + "\n");
        if (!db.commit()) {
            const std::string error = db.lastError().text().toStdString();
            std::cout << "Failed to commit transaction: " << error << std::endl;
            internal_log_err("Log::exec_transaction: COMMIT failed: " + error + "\n");
        }
    }
}

void Log::exec_transaction()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    std::vector<Statement> records;
    // The swap empties the buffer before anything can return, so a batch is tried once and is not
    // queued again.
    records.swap(sqlBuffer);
    if (connectionName.isEmpty())
        return;
    QSqlDatabase db = getDatabase();
    if (!db.isValid() || !db.isOpen())
        return;
    internal_log_msg("Log::exec_transaction: begin transaction, thread=" + threadId() + "\n");
    runBatch(db, std::move(records));
}

// Writes whatever is pending regardless of LogInterval.
void Log::flushLog()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (sqlBuffer.empty())
        return;
    size_t bytes = 0;
    for (const Statement &record : sqlBuffer)
        bytes += static_cast<size_t>(record.sql.size());
    internal_log_msg("Log::flushLog: " + std::to_string(bytes) + " bytes pending, thread=" +
                     threadId() + "\n");
    exec_transaction();
    internal_log_msg("Log::flushLog: done, thread=" + threadId() + "\n");
}

void Log::logAfterHand()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (logInterval() == 1)
        exec_transaction();
}

void Log::logAfterGame()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (logInterval() == 2)
        exec_transaction();
}

// The round set here goes into the BeRo column of later actions and selects which board cards and
// hand details are written.
void Log::setCurrentRound(GameState round)
{
    currentRound = round;
}

// Has a side effect: it opens the calling thread's connection if there is none yet. LogOnOff is
// read on each call, so it can stop new records after init.
bool Log::loggingUsable() const
{
    if (config->readConfigInt("LogOnOff") == 0)
        return false;
    QSqlDatabase db = getDatabase();
    return db.isValid() && db.isOpen();
}

// 0 writes after each record, 1 when logAfterHand is called, 2 when logAfterGame is called. New
// games and player names are written at once whatever the value.
int Log::logInterval() const
{
    return config->readConfigInt("LogInterval");
}

void Log::append(QString sql, QVariantList values)
{
    sqlBuffer.push_back(Statement{std::move(sql), std::move(values)});
}

// Joining with "=?," and adding a last "=?" turns columns A and B into "A=?,B=?". The two keys are
// appended after the caller's values because the WHERE clause comes last. The column list must not
// be empty, or the SQL is malformed.
void Log::updateHand(const QStringList &columns, QVariantList values)
{
    values << uniqueGameID << currentHandID;
    append("UPDATE Hand SET " + columns.join("=?,") + "=? WHERE UniqueGameID=? AND HandID=?;",
           std::move(values));
}

void Log::logNewGameMsg(int gameID, int startCash, int startSmallBlind, unsigned dealerPosition,
                        PlayerList seatsList)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Advanced even while logging is unusable, so each game has its own number if logging becomes
    // usable later. Clearing the set lets players be reported as sitting out again in the new
    // game.
    ++uniqueGameID;
    sitOutPlayers.clear();
    if (!loggingUsable())
        return;
    append("INSERT INTO Game (UniqueGameID,GameID,Startmoney,StartSb,DealerPos) VALUES (?,?,?,?,?);",
           {uniqueGameID, gameID, startCash, startSmallBlind, dealerPosition});
    int seat = 1;
    for (const auto &player : *seatsList) {
        if (player->getMyActiveStatus())
            append("INSERT INTO Player (UniqueGameID,Seat,Player) VALUES (?,?,?);",
                   {uniqueGameID, seat, QString::fromStdString(player->getMyName())});
        // Inactive players are counted too, so numbers follow the position in the list: with the
        // second of three inactive, the rows get seats 1 and 3.
        ++seat;
    }
    // Written at once because the overload of logPlayerAction that takes a name reads these rows
    // back from the database.
    exec_transaction();
}

void Log::logNewHandMsg(int handID, unsigned dealerPosition, int smallBlind,
                        unsigned smallBlindPosition, int bigBlind, unsigned bigBlindPosition,
                        PlayerList seatsList)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // These resets come before the usability check, so round, hand number and card flags are right
    // even when nothing is recorded.
    currentRound = gameStatePreflop;
    currentHandID = handID;
    for (const auto &player : *seatsList)
        player->setLogHoleCardsDone(false);
    if (!loggingUsable())
        return;

    QString columns = "HandID,UniqueGameID,Dealer_Seat,Sb_Amount,Sb_Seat,Bb_Amount,Bb_Seat";
    QVariantList values{currentHandID, uniqueGameID, dealerPosition, smallBlind,
                        smallBlindPosition, bigBlind, bigBlindPosition};
    // One cash column per seat; a list of another length fills what it has and leaves the rest NULL.
    auto it = seatsList->begin();
    for (int i = 1; i <= 10; ++i) {
        columns += ",Seat_" + QString::number(i) + "_Cash";
        if (it != seatsList->end()) {
            values << ((*it)->getMyActiveStatus() ? QVariant((*it)->getMyRoundStartCash()) : nullInt());
            ++it;
        } else {
            values << nullInt();
        }
    }
    // 7 fixed values and 10 cash values give 17 question marks. Each column added above must bring
    // exactly one value, or the insert fails.
    append("INSERT INTO Hand (" + columns + ") VALUES (" + QStringList(values.size(), "?").join(',') + ");",
           values);
    if (logInterval() == 0)
        exec_transaction();

    int active = 0;
    bool dealerActive = false;
    for (const auto &player : *seatsList)
        if (player->getMyActiveStatus()) {
            ++active;
            dealerActive = dealerActive || player->getMyButton() == buttonDealer;
        }
    // With two active players the small blind's seat is logged as the dealer. With more, the
    // dealer is logged only if an active player holds the button.
    if (active == 2)
        logPlayerAction(static_cast<int>(smallBlindPosition), logActionDealer);
    else if (dealerActive)
        logPlayerAction(static_cast<int>(dealerPosition), logActionDealer);
    // The amount is what the player actually put in, not the nominal blind, and a player who put
    // in nothing gets no entry. Two separate loops keep the small blind ahead of the big blind
    // whatever the list order.
    for (const auto &player : *seatsList)
        if (player->getMyButton() == buttonSmallBlind && player->getMySet() > 0)
            logPlayerAction(static_cast<int>(smallBlindPosition), logActionSmallBlind, player->getMySet());
    for (const auto &player : *seatsList)
        if (player->getMyButton() == buttonBigBlind && player->getMySet() > 0)
            logPlayerAction(static_cast<int>(bigBlindPosition), logActionBigBlind, player->getMySet());
}

void Log::logPlayerName(int seat, const std::string &playerName)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (!loggingUsable())
        return;
    append("UPDATE Player SET Player = ? WHERE UniqueGameID = ? AND Seat = ?;",
           {QString::fromStdString(playerName), uniqueGameID, seat});
    // Written at once so that a lookup by the new name finds the seat.
    exec_transaction();
}

void Log::logPlayerAction(int seat, PlayerActionLog action, int amount)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // The range check protects the table access below and also discards logActionNone, which
    // transformPlayerActionLog returns for actions it does not map.
    if (action <= logActionNone || action >= actionTextCount || !loggingUsable())
        return;
    const ActionText &text = actionTexts[action];
    append("INSERT INTO Action (HandID,UniqueGameID,BeRo,Player,Action,Amount) VALUES (?,?,?,?,?,?);",
           {currentHandID, uniqueGameID, currentRound, seat, QString(text.text),
            text.withAmount ? QVariant(amount) : nullInt()});
    if (logInterval() == 0)
        exec_transaction();
}

// Finds the seat by name among the current game's Player rows and passes it to the seat overload.
// If two seats share the name, the lowest is used; if none has it, a message is printed and
// nothing is logged.
void Log::logPlayerAction(const std::string &playerName, PlayerActionLog action, int amount)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (config->readConfigInt("LogOnOff") == 0 || connectionName.isEmpty() ||
        !QSqlDatabase::contains(connectionName))
        return;
    QSqlDatabase db = getDatabase();
    if (!db.isOpen())
        return;
    int seat = 0;
    {
        // The Player rows of a game are committed as soon as the game starts, so they are
        // visible here whatever else is still buffered.
        QSqlQuery query(db);
        query.prepare("SELECT Seat FROM Player WHERE UniqueGameID = ? AND Player = ? ORDER BY Seat");
        query.addBindValue(uniqueGameID);
        query.addBindValue(QString::fromStdString(playerName));
        if (!query.exec()) {
            std::cout << "Error in statement: SELECT Seat ... [" << query.lastError().text().toStdString()
                      << "]." << std::endl;
            return;
        }
        if (!query.next()) {
            std::cout << "Implausible information about player " << playerName << " in log-db!"
                      << std::endl;
            return;
        }
        seat = query.value(0).toInt();
    }
    logPlayerAction(seat, action, amount);
}

PlayerActionLog Log::transformPlayerActionLog(PlayerAction action)
{
    switch (action) {
    case playerActionFold:
        return logActionFold;
    case playerActionCheck:
        return logActionCheck;
    case playerActionCall:
        return logActionCall;
    // A raise is logged with the same text as a bet.
    case playerActionBet:
    case playerActionRaise:
        return logActionBet;
    case playerActionAllIn:
        return logActionAllIn;
    default:
        return logActionNone;
    }
}

void Log::logBoardCards(const int boardCards[5])
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (!loggingUsable())
        return;
    // Each round stores only the cards it adds, so the turn writes just index 3 into BoardCard_4.
    // It relies on setCurrentRound having been called first; in other rounds nothing is written.
    switch (currentRound) {
    case gameStateFlop:
        updateHand({"BoardCard_1", "BoardCard_2", "BoardCard_3"},
                   {boardCards[0], boardCards[1], boardCards[2]});
        break;
    case gameStateTurn:
        updateHand({"BoardCard_4"}, {boardCards[3]});
        break;
    case gameStateRiver:
        updateHand({"BoardCard_5"}, {boardCards[4]});
        break;
    default:
        return;
    }
    if (logInterval() == 0)
        exec_transaction();
}

void Log::logHoleCardsHandName(PlayerList activePlayerList)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    for (const auto &player : *activePlayerList) {
        if (player->getMyAction() == playerActionFold)
            continue;
        // After the river the player decides whether the cards must be shown. In earlier rounds,
        // each player who has not folded is recorded once, guarded by the done flag.
        const bool record = currentRound == gameStatePostRiver ? player->checkIfINeedToShowCards()
                                                               : !player->getLogHoleCardsDone();
        if (record)
            logHoleCardsHandName(activePlayerList, player);
    }
}

void Log::logHoleCardsHandName(PlayerList activePlayerList, std::shared_ptr<PlayerInterface> player,
                               bool forceExecLog)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // IDs count from 0 and seat columns from 1, so IDs 0 to 9 are accepted; others would name
    // columns that the Hand table lacks.
    const int seat = player->getMyID() + 1;
    if (seat < 1 || seat > 10 || !loggingUsable())
        return;
    const int value = player->getMyCardsValueInt();
    const bool cardsDone = player->getLogHoleCardsDone();
    const QString prefix = "Seat_" + QString::number(seat);
    QStringList columns;
    QVariantList values;
    // The hand's name and value are stored only after the river and only for a positive value.
    // Earlier calls store just the two cards.
    if (currentRound == gameStatePostRiver && value > 0) {
        columns << prefix + "_Hand_text" << prefix + "_Hand_int";
        values << QString::fromStdString(CardsValue::determineHandName(value, activePlayerList)) << value;
    }
    if (!cardsDone) {
        int cards[2] = {0, 0};
        player->getMyCards(cards);
        columns << prefix + "_Card_1" << prefix + "_Card_2";
        values << cards[0] << cards[1];
    }
    if (!columns.isEmpty()) {
        updateHand(columns, values);
        if (logInterval() == 0 || forceExecLog)
            exec_transaction();
    }
    // Uses the flag as it was on entry: the first call for a hand logs "shows", later ones "has".
    // logNewHandMsg resets the flag.
    logPlayerAction(seat, cardsDone ? logActionHas : logActionShow);
    player->setLogHoleCardsDone(true);
}

void Log::logHandWinner(PlayerList activePlayerList, int highestCardsValue,
                        std::list<unsigned> winners)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Accepts a player who has not folded, won a positive amount and has an ID in winners.
    auto paid = [&](const std::shared_ptr<PlayerInterface> &player) {
        if (player->getMyAction() == playerActionFold || player->getLastMoneyWon() <= 0)
            return false;
        for (unsigned id : winners)
            if (id == player->getMyUniqueID())
                return true;
        return false;
    };
    // Side pot winners are logged first, recognised by a hand below the best one: with a highest
    // value of 500, a paid player holding 300 wins a side pot. A highest value of 0 skips this
    // pass, and every paid player is then logged as a plain winner.
    if (highestCardsValue > 0)
        for (const auto &player : *activePlayerList)
            if (paid(player) && player->getMyCardsValueInt() < highestCardsValue)
                logPlayerAction(player->getMyID() + 1, logActionWinSidePot, player->getLastMoneyWon());
    for (const auto &player : *activePlayerList)
        if (paid(player) && (highestCardsValue == 0 || player->getMyCardsValueInt() >= highestCardsValue))
            logPlayerAction(player->getMyID() + 1, logActionWin, player->getLastMoneyWon());
}

void Log::logGameWinner(PlayerList activePlayerList)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    std::shared_ptr<PlayerInterface> winner;
    int withCash = 0;
    for (const auto &player : *activePlayerList)
        if (player->getMyCash() > 0) {
            ++withCash;
            winner = player;
        }
    // The game is over only when exactly one player has cash. An empty list or several players
    // with cash log nothing.
    if (withCash != 1)
        return;
    logPlayerAction(winner->getMyID() + 1, logActionWinGame);
    // The winner's action is buffered first, so a LogInterval of 2 writes it together with the
    // rest of the game.
    logAfterGame();
}

void Log::logPlayerSitsOut(PlayerList activePlayerList)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    for (const auto &player : *activePlayerList) {
        if (player->getMyCash() != 0)
            continue;
        // insert reports true only for a new pair, so repeated calls log a player without cash
        // once per game. The name is part of the key, so a different player under the same ID is
        // still logged.
        if (sitOutPlayers.insert({player->getMyID(), player->getMyName()}).second)
            logPlayerAction(player->getMyID() + 1, logActionSitOut);
    }
}

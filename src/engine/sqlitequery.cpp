#include "engine/sqlitequery.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QVariant>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#define TAVOLEX_HIDDEN __attribute__((visibility("hidden")))

struct sqlite3
{
    QString connectionName;
};

namespace {

// Two opens by one thread within one millisecond must still get two connections.
std::atomic<unsigned long long> openCounter{0};

char *copyUtf8(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    char *copy = static_cast<char *>(std::malloc(static_cast<size_t>(utf8.size()) + 1));
    if (copy)
        std::memcpy(copy, utf8.constData(), static_cast<size_t>(utf8.size()) + 1);
    return copy;
}

// A crash during a commit leaves a hot rollback journal beside the file, and a read-only
// connection cannot roll it back, so it refuses to read the file at all. One read-write
// connection lets SQLite do its own recovery: the first read rolls the journal back (a
// journal that belongs to a live transaction is not hot and is left alone). Nothing else
// is written, and a file that does not exist is never created.
void recoverHotJournal(const QString &fileName)
{
    const QFileInfo journal(fileName + QStringLiteral("-journal"));
    if (fileName.isEmpty() || !journal.isFile() || journal.size() == 0 || !QFileInfo(fileName).isFile())
        return;
    const QString name = QString("guilog_recover_%1").arg(++openCounter);
    {
        QSqlDatabase conn = QSqlDatabase::addDatabase("QSQLITE", name);
        conn.setDatabaseName(fileName);
        if (conn.open()) {
            QSqlQuery query(conn);
            query.exec("SELECT count(*) FROM sqlite_master");
        }
        conn.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void clearResult(char ***table, int *rows, int *columns)
{
    *table = nullptr;
    *rows = 0;
    *columns = 0;
}

} // namespace

extern "C" {

TAVOLEX_HIDDEN int sqlite3_open(const char *fileName, sqlite3 **db)
{
    if (!db)
        return 1;
    const QString name = QString("guilog_conn_%1_thread_%2_%3")
                             .arg(QDateTime::currentMSecsSinceEpoch())
                             .arg(reinterpret_cast<quintptr>(QThread::currentThreadId()))
                             .arg(++openCounter);
    const QString path = fileName ? QString::fromUtf8(fileName) : QString();
    recoverHotJournal(path);
    bool opened = false;
    {
        QSqlDatabase conn = QSqlDatabase::addDatabase("QSQLITE", name);
        conn.setDatabaseName(path);
        conn.setConnectOptions("QSQLITE_OPEN_READONLY");
        opened = conn.open();
    }
    if (!opened) {
        QSqlDatabase::removeDatabase(name);
        *db = nullptr;
        return 1;
    }
    *db = new sqlite3{name};
    return 0;
}

TAVOLEX_HIDDEN int sqlite3_get_table(sqlite3 *db, const char *sql, char ***table, int *rows,
                                     int *columns, char **errorText)
{
    if (!db || !table || !rows || !columns)
        return 1;
    QSqlQuery query(QSqlDatabase::database(db->connectionName, false));
    query.setForwardOnly(true);
    if (!query.exec(sql ? QString::fromUtf8(sql) : QString(""))) {
        if (errorText)
            *errorText = copyUtf8(query.lastError().text());
        clearResult(table, rows, columns);
        return 1;
    }

    const QSqlRecord record = query.record();
    const int columnCount = record.count();
    // Column names first, then the rows; a null pointer stands for SQL NULL.
    std::vector<QByteArray> texts;
    std::vector<bool> isNull;
    for (int c = 0; c < columnCount; ++c) {
        texts.push_back(record.fieldName(c).toUtf8());
        isNull.push_back(false);
    }
    int rowCount = 0;
    while (columnCount > 0 && query.next()) {
        for (int c = 0; c < columnCount; ++c) {
            const QVariant value = query.value(c);
            texts.push_back(value.isNull() ? QByteArray() : value.toString().toUtf8());
            isNull.push_back(value.isNull());
        }
        ++rowCount;
    }

    // One hidden slot before the table keeps the entry count, so that sqlite3_free_table can
    // release the strings that follow a NULL entry too.
    const size_t entries = texts.size();
    char **block = static_cast<char **>(std::calloc(entries + 2, sizeof(char *)));
    if (!block) {
        clearResult(table, rows, columns);
        return 1;
    }
    block[0] = reinterpret_cast<char *>(static_cast<uintptr_t>(entries));
    char **result = block + 1;
    for (size_t i = 0; i < entries; ++i) {
        if (isNull[i])
            continue;
        const QByteArray &text = texts[i];
        result[i] = static_cast<char *>(std::malloc(static_cast<size_t>(text.size()) + 1));
        if (!result[i]) {
            sqlite3_free_table(result);
            clearResult(table, rows, columns);
            return 1;
        }
        std::memcpy(result[i], text.constData(), static_cast<size_t>(text.size()) + 1);
    }
    result[entries] = nullptr;
    *table = result;
    *rows = rowCount;
    *columns = columnCount;
    return 0;
}

TAVOLEX_HIDDEN void sqlite3_free_table(char **table)
{
    if (!table)
        return;
    char **block = table - 1;
    const size_t entries = static_cast<size_t>(reinterpret_cast<uintptr_t>(block[0]));
    for (size_t i = 0; i < entries; ++i)
        std::free(table[i]);
    std::free(block);
}

TAVOLEX_HIDDEN int sqlite3_close(sqlite3 *db)
{
    if (!db)
        return 1;
    if (QSqlDatabase::contains(db->connectionName)) {
        {
            QSqlDatabase conn = QSqlDatabase::database(db->connectionName, false);
            if (conn.isOpen())
                conn.close();
        }
        QSqlDatabase::removeDatabase(db->connectionName);
    }
    delete db;
    return 0;
}
}

/*
 * Tests a small reading interface that uses the names of SQLite's C functions and returns 0 for
 * success and 1 for failure. The fixture writes a file through a Qt connection of its own and
 * closes it; the tests then open it by path, fetch a result as one flat array of texts, free it
 * and close the handle. They also cover failures, where the output arguments must be reset, and
 * two handles open side by side.
 */
#include "engine/sqlitequery.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A small history-like file written through a separate, writable connection.
class SqliteQuery : public ::testing::Test
{
protected:
    // A failed assertion here keeps the test body from running without a usable folder.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = makeFile("a.tlg", "first");
    }

    // Creates one Player table with three rows. `marker` becomes the name in seat 1 and tells two
    // files apart.
    std::string makeFile(const QString &name, const QString &marker)
    {
        const QString file = dir.filePath(name);
        {
            // Database and query live in an inner block, because Qt requires them to be gone
            // before the connection is removed. Removing it frees the name "writer" for the next
            // call.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "writer");
            db.setDatabaseName(file);
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec("CREATE TABLE Player (Seat INTEGER, Player TEXT, Note TEXT)"));
            q.prepare("INSERT INTO Player VALUES (?, ?, ?)");
            // The rows cover the cases a reader can confuse: a null QString, which is stored as
            // NULL, an empty text, which is not, a negative number, and a name with quotes and a
            // non-ASCII letter.
            for (const QVariantList &row :
                 {QVariantList{1, marker, QVariant(QMetaType(QMetaType::QString))},
                  QVariantList{2, QString::fromUtf8("B\xC3\xA4r \"x\";"), QString("")},
                  QVariantList{-3, QString("c"), QString("after null")}}) {
                // Values are bound by position, and exec() starts the positions again, so the
                // prepared statement serves every row.
                for (const QVariant &v : row)
                    q.addBindValue(v);
                EXPECT_TRUE(q.exec());
            }
            db.close();
        }
        QSqlDatabase::removeDatabase("writer");
        return file.toStdString();
    }

    QTemporaryDir dir;
    std::string path;
};

// The array starts with the column names, hence rows + 1. A NULL entry is a null pointer, from
// which no std::string may be built, so it becomes a visible mark.
std::vector<std::string> cells(char **table, int rows, int columns)
{
    std::vector<std::string> out;
    for (int i = 0; i < (rows + 1) * columns; ++i)
        out.push_back(table[i] ? table[i] : "<NULL>");
    return out;
}

TEST_F(SqliteQuery, SelectGivesNamesThenRowsWithNullEntriesAndDecimalIntegers)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), 0);
    ASSERT_NE(db, nullptr);
    char **table = nullptr;
    // Start values no result can have, so an output left unset is noticed.
    int rows = -1, columns = -1;
    ASSERT_EQ(sqlite3_get_table(db, "SELECT Seat, Player, Note FROM Player ORDER BY rowid", &table,
                                &rows, &columns, nullptr),
              0);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(columns, 3);
    const std::vector<std::string> expected{
        "Seat", "Player", "Note", "1", "first", "<NULL>", "2", "B\xC3\xA4r \"x\";", "", "-3", "c",
        "after null"};
    EXPECT_EQ(cells(table, rows, columns), expected);
    // Three columns and 3 + 1 lines fill the entries 0 to 11; entry 12 is the null pointer that
    // ends the array. Entry 8 is row 2, column 2 (2 * 3 + 2), the empty note.
    EXPECT_EQ(table[12], nullptr);
    ASSERT_NE(table[8], nullptr); // an empty text is not NULL
    sqlite3_free_table(table);
    EXPECT_EQ(sqlite3_close(db), 0);
}

TEST_F(SqliteQuery, EmptyResultAndColumnlessStatement)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), 0);
    char **table = nullptr;
    int rows = -1, columns = -1;
    // Without rows the names are still delivered, and the end mark follows them at index 2.
    ASSERT_EQ(sqlite3_get_table(db, "SELECT Seat, Player FROM Player WHERE Seat > 100", &table,
                                &rows, &columns, nullptr),
              0);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(columns, 2);
    EXPECT_EQ(cells(table, rows, columns), (std::vector<std::string>{"Seat", "Player"}));
    EXPECT_EQ(table[2], nullptr);
    sqlite3_free_table(table);

    // A statement without columns succeeds too. Its table is not null but holds just the end mark,
    // and it is freed like the others.
    ASSERT_EQ(sqlite3_get_table(db, "PRAGMA foreign_keys = ON", &table, &rows, &columns, nullptr), 0);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(columns, 0);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0], nullptr);
    sqlite3_free_table(table);
    sqlite3_close(db);
}

TEST_F(SqliteQuery, FailuresReturnOneWithNullTableAndErrorText)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), 0);
    // Any pointer that is not null will do, as it is never followed: the test shows that a failure
    // overwrites it. The 7s serve the same purpose.
    char **table = reinterpret_cast<char **>(&db);
    int rows = 7, columns = 7;
    char *error = nullptr;
    EXPECT_EQ(sqlite3_get_table(db, "SELECT x FROM nowhere", &table, &rows, &columns, &error), 1);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(columns, 0);
    ASSERT_NE(error, nullptr);
    EXPECT_NE(std::string(error).find("nowhere"), std::string::npos) << error;
    // The error text belongs to the caller and is released with std::free().
    std::free(error);

    // The viewer reads only: a write through its handle fails and changes nothing.
    EXPECT_EQ(sqlite3_get_table(db, "DELETE FROM Player", &table, &rows, &columns, nullptr), 1);
    EXPECT_EQ(table, nullptr);
    ASSERT_EQ(sqlite3_get_table(db, "SELECT count(*) FROM Player", &table, &rows, &columns, nullptr), 0);
    EXPECT_STREQ(table[1], "3");
    sqlite3_free_table(table);

    // A missing handle or output argument is refused with 1; only the error argument may be left
    // out, as the calls above do.
    EXPECT_EQ(sqlite3_get_table(nullptr, "SELECT 1", &table, &rows, &columns, nullptr), 1);
    EXPECT_EQ(sqlite3_get_table(db, "SELECT 1", nullptr, &rows, &columns, nullptr), 1);
    EXPECT_EQ(sqlite3_get_table(db, "SELECT 1", &table, nullptr, &columns, nullptr), 1);
    EXPECT_EQ(sqlite3_get_table(db, "SELECT 1", &table, &rows, nullptr, nullptr), 1);
    sqlite3_free_table(nullptr);
    EXPECT_EQ(sqlite3_close(db), 0);
    // SQLite's own function accepts a null handle and reports success, while this one returns 1.
    EXPECT_EQ(sqlite3_close(nullptr), 1);
}

TEST_F(SqliteQuery, OpeningAMissingFileFailsWithoutCreatingItOrLeavingAConnection)
{
    const QStringList before = QSqlDatabase::connectionNames();
    const std::string missing = dir.filePath("missing.tlg").toStdString();
    // Gives `db` a value that is not null, so the check below proves that a failed open resets it.
    int dummy = 0;
    sqlite3 *db = reinterpret_cast<sqlite3 *>(&dummy);
    EXPECT_EQ(sqlite3_open(missing.c_str(), &db), 1);
    EXPECT_EQ(db, nullptr);
    // Opening a missing file in SQLite's default mode would create it, which must not happen here.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(missing)));
    EXPECT_EQ(QSqlDatabase::connectionNames(), before);
    EXPECT_EQ(sqlite3_open(path.c_str(), nullptr), 1);
}

// Each handle needs its own connection. If the two shared one, the second open would redirect the
// first, or closing `a` would break `b`.
TEST_F(SqliteQuery, HandlesOpenedBackToBackStayApart)
{
    const std::string second = makeFile("b.tlg", "second");
    sqlite3 *a = nullptr;
    sqlite3 *b = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &a), 0);
    ASSERT_EQ(sqlite3_open(second.c_str(), &b), 0);
    auto firstName = [](sqlite3 *db) {
        char **table = nullptr;
        int rows = 0, columns = 0;
        EXPECT_EQ(sqlite3_get_table(db, "SELECT Player FROM Player WHERE Seat = 1", &table, &rows,
                                    &columns, nullptr),
                  0);
        // Entry 0 is the column name, entry 1 the first value. It is copied before the table is
        // freed.
        std::string name = table && rows == 1 ? table[1] : "";
        sqlite3_free_table(table);
        return name;
    };
    EXPECT_EQ(firstName(a), "first");
    EXPECT_EQ(firstName(b), "second");
    EXPECT_EQ(sqlite3_close(a), 0);
    EXPECT_EQ(firstName(b), "second");
    EXPECT_EQ(sqlite3_close(b), 0);
}

} // namespace

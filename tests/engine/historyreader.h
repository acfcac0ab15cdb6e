#pragma once

#include "engine/sqlitequery.h"

#include <string>
#include <vector>

// Reads a game-history file the way the log viewer does: read-only, through the
// SQLite-style functions. NULL values read as "NULL".
class HistoryReader
{
public:
    using Rows = std::vector<std::vector<std::string>>;

    explicit HistoryReader(const std::string &path) { m_ok = sqlite3_open(path.c_str(), &m_db) == 0; }
    ~HistoryReader() { sqlite3_close(m_db); }
    HistoryReader(const HistoryReader &) = delete;
    HistoryReader &operator=(const HistoryReader &) = delete;

    bool ok() const { return m_ok; }

    // The rows of the query without the column names; empty on failure.
    Rows rows(const std::string &sql) const
    {
        Rows out;
        char **table = nullptr;
        int rowCount = 0, columnCount = 0;
        if (!m_ok || sqlite3_get_table(m_db, sql.c_str(), &table, &rowCount, &columnCount, nullptr) != 0)
            return out;
        for (int r = 1; r <= rowCount; ++r) {
            std::vector<std::string> row;
            for (int c = 0; c < columnCount; ++c) {
                const char *cell = table[r * columnCount + c];
                row.push_back(cell ? cell : "NULL");
            }
            out.push_back(row);
        }
        sqlite3_free_table(table);
        return out;
    }

    // The single value of a one-cell query, "" when there is none.
    std::string value(const std::string &sql) const
    {
        const Rows r = rows(sql);
        return r.empty() || r[0].empty() ? "" : r[0][0];
    }

    int count(const std::string &table) const { return std::stoi("0" + value("SELECT count(*) FROM " + table)); }

private:
    sqlite3 *m_db = nullptr;
    bool m_ok = false;
};

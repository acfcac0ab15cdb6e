#pragma once

// Read-back of game-history files for the log viewer, with the names, signatures and 0/1
// results of the SQLite C interface, done over Qt's SQL module (driver "QSQLITE"). No SQLite
// library of our own is linked. The definitions are hidden so that they never interpose on the
// real library that Qt's driver plug-in loads.
//
// Files are read through read-only connections: the viewer never changes or creates a history
// file. The one exception is SQLite's own recovery of a file left with a hot rollback journal
// by a crash during a commit, which needs one read-write connection before the file can be
// read at all (sqlite3_open does it).
// sqlite3_get_table runs whatever text it is given, so callers must never build that text from
// values read out of a file or typed by the user.

extern "C" {

typedef struct sqlite3 sqlite3;

// Opens fileName read-only through a new, uniquely named connection, after rolling back a
// hot journal that a crash left beside it. 0 on success with *db set; 1 on failure with *db
// null (and nothing left registered).
int sqlite3_open(const char *fileName, sqlite3 **db);

// Runs one statement. On success *table holds (*rows + 1) * *columns strings, the column names
// first, then each row; an SQL NULL is a null entry; one null pointer follows the last entry.
// Release the table with sqlite3_free_table. On failure: 1, a null table, zero counts and,
// when errorText is not null, a malloc'ed copy of the error text that the caller frees.
int sqlite3_get_table(sqlite3 *db, const char *sql, char ***table, int *rows, int *columns,
                      char **errorText);

// Releases every string of a table from sqlite3_get_table (NULL entries included) and the
// table itself; null does nothing.
void sqlite3_free_table(char **table);

// Closes the connection and destroys the handle. 1 for a null handle, else 0.
int sqlite3_close(sqlite3 *db);
}

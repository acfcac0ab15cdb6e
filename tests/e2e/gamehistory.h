#pragma once

#include <QString>
#include <QStringList>

// What a copy's game history (the SQLite files in its log folder) holds about its games,
// read without touching the files.
struct RecordedGame
{
    int games = 0;        // games recorded in all files together
    QStringList players;  // of the last game, sorted
    int hands = 0;        // of the last game
    QString winner;       // of the last game, empty while it has none
};

// Reads every game history file in `logDir`; `error` tells why nothing could be read.
RecordedGame readGameHistory(const QString &logDir, QString *error = nullptr);

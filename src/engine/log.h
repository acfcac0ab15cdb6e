#pragma once

#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include "engine/gamedata.h"
#include "engine/playerinterface.h"

class ConfigFile;

// The code of an Action row; its text is fixed by the history file format.
enum PlayerActionLog {
    logActionNone = 0,
    logActionDealer,
    logActionSmallBlind,
    logActionBigBlind,
    logActionFold,
    logActionCheck,
    logActionCall,
    logActionBet,
    logActionAllIn,
    logActionShow,
    logActionHas,
    logActionWin,
    logActionWinSidePot,
    logActionSitOut,
    logActionWinGame,
    logActionLeft,
    logActionKicked,
    logActionAdmin,
    logActionJoined
};

// The game history of one program run, kept in one SQLite file in LogDir. Records are
// collected in memory and written in one transaction per action, hand or game, as LogInterval
// says. Every value reaches SQLite as a bound parameter, so names and texts may hold any
// character. Failures are reported on standard output and never stop a game.
//
// Every writing thread uses its own connection, named uniquely for the life of the process
// and removed when that thread ends or when the log is destroyed.
class Log
{
public:
    explicit Log(ConfigFile *config);
    ~Log();
    Log(const Log &) = delete;
    Log &operator=(const Log &) = delete;

    // Creates this run's file with its tables when LogOnOff is set and LogDir is a folder.
    void init();
    std::string getLogFilePath() const;

    // The calling thread's connection, opened on first use; invalid when there is no file or
    // it cannot be opened. Callers hold the mutex.
    QSqlDatabase getDatabase() const;
    // Writes every buffered record in one transaction; a failing record is rolled back alone.
    void exec_transaction();
    void flushLog();
    void logAfterHand();
    void logAfterGame();
    void setCurrentRound(GameState round);

    void logNewGameMsg(int gameID, int startCash, int startSmallBlind, unsigned dealerPosition,
                       PlayerList seatsList);
    void logNewHandMsg(int handID, unsigned dealerPosition, int smallBlind,
                       unsigned smallBlindPosition, int bigBlind, unsigned bigBlindPosition,
                       PlayerList seatsList);
    // A name that came after the game's players were written (a network player whose name
    // the client had still to ask for): his row of the current game is corrected.
    void logPlayerName(int seat, const std::string &playerName);
    void logPlayerAction(int seat, PlayerActionLog action, int amount = 0);
    // For callers that know only the name: the seat is looked up among the current game's players.
    void logPlayerAction(const std::string &playerName, PlayerActionLog action, int amount = 0);
    static PlayerActionLog transformPlayerActionLog(PlayerAction action);
    void logBoardCards(const int boardCards[5]);
    void logHoleCardsHandName(PlayerList activePlayerList);
    void logHoleCardsHandName(PlayerList activePlayerList, std::shared_ptr<PlayerInterface> player,
                              bool forceExecLog = false);
    void logHandWinner(PlayerList activePlayerList, int highestCardsValue,
                       std::list<unsigned> winners);
    void logGameWinner(PlayerList activePlayerList);
    void logPlayerSitsOut(PlayerList activePlayerList);

private:
    struct Statement
    {
        QString sql;
        QVariantList values;
    };

    bool loggingUsable() const;
    int logInterval() const;
    void append(QString sql, QVariantList values);
    void updateHand(const QStringList &columns, QVariantList values);
    // Runs the records in one transaction, each inside its own savepoint.
    static void runBatch(QSqlDatabase &db, std::vector<Statement> records);

    QString connectionName;
    QString databasePath;
    std::string logFilePath;
    ConfigFile *config;
    int uniqueGameID = 0;
    int currentHandID = 0;
    int currentRound = gameStatePreflop;
    std::vector<Statement> sqlBuffer;
    // A seat together with its name, so that a seat taken over by another player in a network
    // game is recorded again, and two players of the same name are told apart.
    std::set<std::pair<int, std::string>> sitOutPlayers;
    mutable std::recursive_mutex mutex;
};

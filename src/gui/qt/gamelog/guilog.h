#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <string>

class ConfigFile;
class GameTableStyleReader;
class QFile;
class QTextBrowser;
class QTextEdit;
class gameTableImpl;
typedef struct sqlite3 sqlite3;

// The result tables that one read of a game-history file keeps open, by what they hold.
// A slot that is filled again releases its table first; cleanUp releases the rest.
struct result_struct
{
    enum Slot { SessionTable = 0, GameTable, PlayerTable, HandRow, HandIds, LastQuery, SlotCount };
    char **table[SlotCount] = {};
    int rows[SlotCount] = {};
    int columns[SlotCount] = {};
};

// Writes the running game into the table's log pane, one coloured line per game event, and
// removes old game-history databases when it is made. The game events arrive as the signals
// below, emitted by the GUI wrapper on the engine's or the network client's thread; every
// line is written on the GUI thread.
class guiLog : public QObject
{
    Q_OBJECT
public:
    guiLog(gameTableImpl *table, ConfigFile *config);
    ~guiLog() override;

    static QStringList translateCardCode(int cardCode);
    void writeLog(std::string text, int modus);
    void writeLogFileStream(std::string text, QFile *file);

    void setSqliteLogFileName(const std::string &path) { sqliteLogFileName = path; }
    const std::string &getSqliteLogFileName() const { return sqliteLogFileName; }

    // Export targets, owned: a new target frees the one before.
    void setHtmlTarget(QFile *file);
    void setTextTarget(QFile *file);
    void setPreviewTarget(QTextEdit *edit) { previewTarget = edit; }

    // Reading of game-history files. Each read opens its own read-only connection and closes
    // it before it returns; problems are reported on standard output, one line each.
    static int cleanUp(result_struct &tables, sqlite3 *db);
    // modus 2: plain suit letters; any other modus: the HTML suit markup. Empty for a number
    // that is no card.
    static std::string convertCardIntToString(int card, int modus);
    static int convertCardStringToInt(std::string rank, std::string suit);

    // getGameList that also says why a file cannot be read: *problem (when not null) gets the
    // reason, and stays empty when the file was read, with or without games.
    QList<int> readGameList(const QString &fileStringTlg, QString *problem);

    // Results of the file exports.
    enum ExportResult { exportDone = 0, exportStopped = 1, exportFileNotWritten = 2 };

signals:
    void signalLogPlayerActionMsg(QString playerName, int action, int setValue);
    void signalLogNewGameHandMsg(int gameID, int handID);
    void signalLogNewBlindsSetsMsg(int sbSet, int bbSet, QString sbName, QString bbName);
    void signalLogPlayerWinsMsg(QString playerName, int pot, bool main);
    void signalLogPlayerSitsOut(QString playerName);
    void signalLogDealBoardCardsMsg(int roundID, int card1, int card2, int card3, int card4 = -1, int card5 = -1);
    void signalLogFlipHoleCardsMsg(QString playerName, int card1, int card2, int cardsValueInt = -1,
                                   QString showHas = QStringLiteral("shows"));
    void signalLogPlayerLeftMsg(QString playerName, int removeReason);
    void signalLogPlayerJoinedMsg(QString playerName);
    void signalLogSpectatorLeftMsg(QString playerName, int wasKicked);
    void signalLogSpectatorJoinedMsg(QString playerName);
    void signalLogNewGameAdminMsg(QString playerName);
    void signalLogPlayerWinGame(QString playerName, int gameID);
    void signalLogPlayerRenamed(QString standIn, QString playerName);
    void signalFlushLogAtGame(int gameID);
    void signalFlushLogAtHand();

public slots:
    void logPlayerActionMsg(QString playerName, int action, int setValue);
    void logNewGameHandMsg(int gameID, int handID);
    void logNewBlindsSetsMsg(int sbSet, int bbSet, QString sbName, QString bbName);
    void logPlayerWinsMsg(QString playerName, int pot, bool main);
    void logPlayerSitsOut(QString playerName);
    void logDealBoardCardsMsg(int roundID, int card1, int card2, int card3, int card4 = -1, int card5 = -1);
    void logFlipHoleCardsMsg(QString playerName, int card1, int card2, int cardsValueInt = -1,
                             QString showHas = QStringLiteral("shows"));
    void logPlayerLeftMsg(QString playerName, int removeReason);
    void logPlayerJoinedMsg(QString playerName);
    void logSpectatorLeftMsg(QString playerName, int wasKicked);
    void logSpectatorJoinedMsg(QString playerName);
    void logNewGameAdminMsg(QString playerName);
    void logPlayerWinGame(QString playerName, int gameID);
    // Writes the player's name over every whole-word occurrence of the stand-in that the
    // pane shows, in the stand-in's own colour and style.
    void logPlayerRenamed(QString standIn, QString playerName);
    void flushLogAtGame(int gameID);
    void flushLogAtHand();

    // The UniqueGameID of every game in the file; empty when it cannot be read.
    QList<int> getGameList(QString fileStringTlg);
    // Renders the file as a hand history: modus 1 into the HTML target, 2 into the text
    // target, 3 into the preview target. A uniqueGameID of 1 or more renders only that game.
    // 1 when the export stopped early on bad data, else 0.
    int exportLog(QString fileStringTlg, int modus, int uniqueGameID = 0);
    // Write the whole file as an HTML page or as plain text; an ExportResult.
    int exportLogTlgToHtml(QString fileStringTlg, QString exportFileString);
    int exportLogTlgToTxt(QString fileStringTlg, QString exportFileString);
    void showLog(QString fileStringTlg, QTextBrowser *browser, int uniqueGameID = 0);

private:
    void appendLine(const QString &line);
    QString textColour() const;
    QString mainPotColour() const;
    QString sidePotColour() const;
    QString sitsOutColour() const;
    QString adminColour() const;
    QString card(int code) const;
    QString handName(int cardsValueInt) const;
    void removeOldLogFiles();

    gameTableImpl *myW = nullptr;
    ConfigFile *myConfig = nullptr;
    GameTableStyleReader *myStyle = nullptr;
    QFile *htmlTarget = nullptr;
    QFile *textTarget = nullptr;
    QTextEdit *previewTarget = nullptr;
    std::string sqliteLogFileName;
};

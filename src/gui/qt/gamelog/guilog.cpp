/*
 * Writes the events of a running game as HTML lines into the table's log pane, and reads recorded
 * SQLite game histories back to list their games or export them. For the live log, signals of this
 * object are connected to its own slots, which build lines from escaped names and style colours
 * and hand them to appendLine. For recorded games, exportLog walks session, games, hands and
 * betting rounds and passes text blocks to writeLog, which picks the HTML file, the text file or
 * the preview browser by modus. That target must be set before exportLog runs, because writeLog
 * silently drops text that has no target.
 */
#include "gui/qt/gamelog/guilog.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextStream>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/configfile.h"
#include "engine/cardsvalue.h"
#include "engine/game.h"
#include "engine/sqlitequery.h"
#include "gui/qt/gametable/gametableimpl.h"
#include "gui/qt/shell/session.h"
#include "gui/qt/styles/gametablestylereader.h"

namespace {

// The colour is expected as bare hex digits, since the '#' is added here. The body goes in as
// markup, so callers must run foreign text through esc first.
QString span(const QString &colourValue, const QString &body)
{
    return QStringLiteral("<span style=\"color:#") + colourValue + QStringLiteral(";\">") + body
           + QStringLiteral("</span>");
}

// Names come from other players; they are shown as text, never as markup.
QString esc(const QString &name)
{
    return name.toHtmlEscaped();
}

} // namespace

// Both pointers may be null: without a table nothing is printed and the colours are empty, without
// a configuration no old files are removed. There is no QObject parent, so no other QObject
// deletes this one.
guiLog::guiLog(gameTableImpl *table, ConfigFile *config)
    : QObject(nullptr)
    , myW(table)
    , myConfig(config)
{
    if (myW) {
        myW->setGuiLog(this);
        myStyle = myW->getGameTableStyle();
    }

    // These use Qt's automatic connection type: a signal emitted in another thread is queued and
    // its slot runs in the thread this object lives in, while one emitted in the same thread calls
    // the slot directly. Code outside the GUI thread must therefore emit the signals and not call
    // the slots, which touch widgets.
    connect(this, &guiLog::signalLogPlayerActionMsg, this, &guiLog::logPlayerActionMsg);
    connect(this, &guiLog::signalLogNewGameHandMsg, this, &guiLog::logNewGameHandMsg);
    connect(this, &guiLog::signalLogNewBlindsSetsMsg, this, &guiLog::logNewBlindsSetsMsg);
    connect(this, &guiLog::signalLogPlayerWinsMsg, this, &guiLog::logPlayerWinsMsg);
    connect(this, &guiLog::signalLogPlayerSitsOut, this, &guiLog::logPlayerSitsOut);
    connect(this, &guiLog::signalLogDealBoardCardsMsg, this, &guiLog::logDealBoardCardsMsg);
    connect(this, &guiLog::signalLogFlipHoleCardsMsg, this, &guiLog::logFlipHoleCardsMsg);
    connect(this, &guiLog::signalLogPlayerLeftMsg, this, &guiLog::logPlayerLeftMsg);
    connect(this, &guiLog::signalLogPlayerJoinedMsg, this, &guiLog::logPlayerJoinedMsg);
    connect(this, &guiLog::signalLogSpectatorLeftMsg, this, &guiLog::logSpectatorLeftMsg);
    connect(this, &guiLog::signalLogSpectatorJoinedMsg, this, &guiLog::logSpectatorJoinedMsg);
    connect(this, &guiLog::signalLogNewGameAdminMsg, this, &guiLog::logNewGameAdminMsg);
    connect(this, &guiLog::signalLogPlayerWinGame, this, &guiLog::logPlayerWinGame);
    connect(this, &guiLog::signalLogPlayerRenamed, this, &guiLog::logPlayerRenamed);
    connect(this, &guiLog::signalFlushLogAtGame, this, &guiLog::flushLogAtGame);
    connect(this, &guiLog::signalFlushLogAtHand, this, &guiLog::flushLogAtHand);

    // The null test has to come first here, because removeOldLogFiles uses myConfig without
    // testing it again.
    if (myConfig && myConfig->readConfigInt("LogOnOff"))
        removeOldLogFiles();
}

guiLog::~guiLog()
{
    // Only the two file targets are owned. The preview browser belongs to whoever passed it in and
    // is left alone.
    delete htmlTarget;
    delete textTarget;
}

// Deletes game histories older than LogStoreDuration days. The age is taken from the date in the
// file name, not from the file system's time stamps, so copying or touching a file does not make
// it younger.
void guiLog::removeOldLogFiles()
{
    const QString logDir = QString::fromUtf8(myConfig->readConfigString("LogDir").c_str());
    QDir dir(logDir);
    // An empty path needs its own test: QDir takes it as the current directory, which exists, and
    // the clean-up would then search there.
    if (logDir.isEmpty() || !dir.exists()) {
        std::fputs("Log directory doesn't exist. Cannot create log files", stdout);
        std::fflush(stdout);
        return;
    }
    const int storeDays = myConfig->readConfigInt("LogStoreDuration");
    // Only the program's own game-history databases are ever deleted.
    dir.setNameFilters(QStringList() << QStringLiteral("tavolex-log-*.tlg"));
    dir.setFilter(QDir::Files | QDir::CaseSensitive);
    const QDate today = QDate::currentDate();
    // The list of names is complete before the first pass, so deleting files inside the loop does
    // not disturb it.
    for (const QString &name : dir.entryList()) {
        QString dateText = name;
        dateText.remove(QStringLiteral("tavolex-log-"));
        // With the prefix gone, the date is the first ten characters. Up to 14 characters after it
        // are cut off, which covers a time of day and the extension; anything still left over
        // makes the date invalid.
        dateText.remove(10, 14);
        const QDate started = QDate::fromString(dateText, Qt::ISODate);
        // A name without a readable date counts as 0 days old and so stays for any limit of 0 or
        // more. With a limit of 7, a file that is 7 days old stays and one that is 8 days old
        // goes.
        const qint64 days = started.isValid() ? started.daysTo(today) : 0;
        if (days > storeDays) {
            // Its rollback journal goes with it, but never before it: a file that stays
            // would need the journal to be rolled back.
            const QString path = dir.absolutePath() + QLatin1Char('/') + name;
            if (QFile::remove(path))
                QFile::remove(path + QStringLiteral("-journal"));
        }
    }
}

// Takes ownership of the file and deletes the previous one, which also closes it. Passing the
// current file again keeps it, and null just releases the old one.
void guiLog::setHtmlTarget(QFile *file)
{
    if (file != htmlTarget)
        delete htmlTarget;
    htmlTarget = file;
}

// Follows the same ownership rule as setHtmlTarget, so a pointer to the former text file is
// dangling after this call.
void guiLog::setTextTarget(QFile *file)
{
    if (file != textTarget)
        delete textTarget;
    textTarget = file;
}

// The way into the pane for all new lines of the live log. The line is taken as markup and becomes
// a paragraph of its own; without a table it is dropped.
void guiLog::appendLine(const QString &line)
{
    if (myW)
        myW->ui->textBrowser_Log->append(line);
}

// Without a style the result is empty and span writes "color:#;", which names no colour. The other
// colour getters fall back in the same way.
QString guiLog::textColour() const
{
    return myStyle ? QString(myStyle->getChatLogTextColor()) : QString();
}

QString guiLog::mainPotColour() const
{
    return myStyle ? QString(myStyle->getLogWinnerMainPotColor()) : QString();
}

QString guiLog::sidePotColour() const
{
    return myStyle ? QString(myStyle->getLogWinnerSidePotColor()) : QString();
}

// Also colours the board card lines, so a change here shows in both kinds of message.
QString guiLog::sitsOutColour() const
{
    return myStyle ? QString(myStyle->getLogPlayerSitsOutColor()) : QString();
}

QString guiLog::adminColour() const
{
    return myStyle ? QString(myStyle->getLogNewGameAdminColor()) : QString();
}


// Returns exactly two strings, the rank and the suit as markup; convertCardIntToString relies on
// the suit being at index 1.
QStringList guiLog::translateCardCode(int cardCode)
{
    static const char *const ranks[13] = {"2", "3", "4", "5", "6", "7", "8", "9", "T", "J", "Q", "K", "A"};
    static const char *const suits[4] = {"<font size=+1><b>&diams;</b></font>", "<font size=+1><b>&hearts;</b></font>",
                                         "<font size=+1><b>&spades;</b></font>", "<font size=+1><b>&clubs;</b></font>"};
    // Codes run from 0 to 51 in blocks of 13 per suit. Code 27 gives rank index 1 and suit index
    // 2, the three of spades. A code of -1 yields "ERROR" as its rank and 52 yields "ERROR" as its
    // suit, so neither table is read out of bounds.
    const int rank = cardCode % 13;
    const int suit = cardCode / 13;
    QStringList result;
    result << QString::fromLatin1(rank >= 0 ? ranks[rank] : "ERROR");
    result << QString::fromLatin1(suit >= 0 && suit < 4 ? suits[suit] : "ERROR");
    return result;
}

QString guiLog::card(int code) const
{
    return translateCardCode(code).join(QString());
}

// The name depends on the active players of the current game, so it can only be found while a game
// exists. If the table, the session or the game is missing, the result is empty.
QString guiLog::handName(int cardsValueInt) const
{
    std::shared_ptr<Session> session = myW ? myW->getSession() : nullptr;
    std::shared_ptr<Game> game = session ? session->getCurrentGame() : nullptr;
    if (!game)
        return QString();
    return QString::fromUtf8(CardsValue::determineHandName(cardsValueInt, game->getActivePlayerList()).c_str());
}

// Actions 4 and 5 share one wording. Action 3 with a value of 40 ends in "calls $40.", while for
// actions 1 and 2 the value is ignored.
void guiLog::logPlayerActionMsg(QString playerName, int action, int setValue)
{
    QString verb;
    switch (action) {
    case 1:
        verb = QStringLiteral(" folds.");
        break;
    case 2:
        verb = QStringLiteral(" checks.");
        break;
    case 3:
        verb = QStringLiteral(" calls ");
        break;
    case 4:
    case 5:
        verb = QStringLiteral(" bets ");
        break;
    case 6:
        verb = QStringLiteral(" is all in with ");
        break;
    default:
        verb = QStringLiteral("ERROR");
    }
    QString amount;
    // The verbs below 3 already carry their full stop; from 3 on it comes with the amount.
    if (action >= 3)
        amount = QStringLiteral("$") + QString::number(setValue) + QLatin1Char('.');
    appendLine(span(textColour(), esc(playerName) + verb + amount));
}

void guiLog::logNewGameHandMsg(int gameID, int handID)
{
    // Built by hand because span can set only the colour. The line holds nothing but numbers, so
    // there is nothing to escape.
    appendLine(QStringLiteral("<span style=\"color:#") + textColour()
               + QStringLiteral("; font-size:large; font-weight:bold\">## Game: ") + QString::number(gameID)
               + QStringLiteral(" | Hand: ") + QString::number(handID) + QStringLiteral(" ##</span>"));
}

void guiLog::logNewBlindsSetsMsg(int sbSet, int bbSet, QString sbName, QString bbName)
{
    const QString c = textColour();
    appendLine(span(c, esc(sbName) + QStringLiteral(" posts small blind ($") + QString::number(sbSet) + QLatin1Char(')')));
    appendLine(span(c, esc(bbName) + QStringLiteral(" posts big blind ($") + QString::number(bbSet) + QLatin1Char(')')));
}

void guiLog::logPlayerWinsMsg(QString playerName, int pot, bool main)
{
    if (main)
        appendLine(span(mainPotColour(),
                        esc(playerName) + QStringLiteral(" wins $") + QString::number(pot)));
    else
        appendLine(span(sidePotColour(),
                        esc(playerName) + QStringLiteral(" wins $") + QString::number(pot)
                            + QStringLiteral(" (side pot)")));
}

void guiLog::logPlayerSitsOut(QString playerName)
{
    appendLine(QStringLiteral("<i>")
               + span(sitsOutColour(), esc(playerName) + QStringLiteral(" sits out"))
               + QStringLiteral("</i>"));
}

// Callers pass all five cards in every round, but card4 is shown only from round 2 on and card5
// only in round 3. Codes 0, 13, 26 and 39 in round 2 give the four twos in the order diamonds,
// hearts, spades, clubs. A round outside 1 to 3 prints nothing.
void guiLog::logDealBoardCardsMsg(int roundID, int card1, int card2, int card3, int card4, int card5)
{
    QString roundName;
    QString cards = card(card1) + QLatin1Char(',') + card(card2) + QLatin1Char(',') + card(card3);
    switch (roundID) {
    case 1:
        roundName = QStringLiteral("Flop");
        break;
    case 2:
        roundName = QStringLiteral("Turn");
        cards += QLatin1Char(',') + card(card4);
        break;
    case 3:
        roundName = QStringLiteral("River");
        cards += QLatin1Char(',') + card(card4) + QLatin1Char(',') + card(card5);
        break;
    default:
        return;
    }
    appendLine(span(sitsOutColour(),
                    QStringLiteral("--- ") + roundName + QStringLiteral(" --- [") + cards + QLatin1Char(']')));
}

void guiLog::logFlipHoleCardsMsg(QString playerName, int card1, int card2, int cardsValueInt, QString showHas)
{
    // The name and showHas are escaped as plain text, but the result of card is markup already and
    // would show its tags if it were escaped.
    QString body = esc(playerName) + QLatin1Char(' ') + esc(showHas) + QStringLiteral(" [") + card(card1)
                   + QLatin1Char(',') + card(card2) + QLatin1Char(']');
    // A value of -1 means that no hand is to be named, so the line ends after the two cards.
    if (cardsValueInt != -1)
        body += QStringLiteral(" - \"") + esc(handName(cardsValueInt)) + QLatin1Char('"');
    appendLine(span(textColour(), body));
}

// Only 201 and 205 have a wording of their own; any other reason reads as "has left".
void guiLog::logPlayerLeftMsg(QString playerName, int removeReason)
{
    QString reason;
    if (removeReason == 201)
        reason = QStringLiteral("was disconnected from");
    else if (removeReason == 205)
        reason = QStringLiteral("was kicked from");
    else
        reason = QStringLiteral("has left");
    appendLine(span(textColour(),
                    QStringLiteral("<i>") + esc(playerName) + QLatin1Char(' ') + reason
                        + QStringLiteral(" the game!</i>")));
}

void guiLog::logPlayerJoinedMsg(QString playerName)
{
    appendLine(span(textColour(),
                    QStringLiteral("<i>") + esc(playerName) + QStringLiteral(" has joined the game!</i>")));
}

void guiLog::logSpectatorLeftMsg(QString, int) {}

void guiLog::logSpectatorJoinedMsg(QString) {}

void guiLog::logNewGameAdminMsg(QString playerName)
{
    appendLine(QStringLiteral("<i>")
               + span(adminColour(),
                      esc(playerName) + QStringLiteral(" is game admin now!"))
               + QStringLiteral("</i>"));
}

void guiLog::logPlayerWinGame(QString playerName, int gameID)
{
    // No span here, so the line appears in the pane's default colour. The closing break leaves
    // space before the next game's lines.
    appendLine(QStringLiteral("<i><b>") + esc(playerName) + QStringLiteral(" wins game ") + QString::number(gameID)
               + QStringLiteral("!</i></b><br>"));
}

void guiLog::logPlayerRenamed(QString standIn, QString playerName)
{
    if (!myW || standIn.isEmpty() || standIn == playerName)
        return;
    // The pane's plain text is searched, never its markup: a stand-in such as "#102" is also
    // the start of colour values in the lines' styles. Whole words only, so that "#10" leaves
    // "#102" alone.
    QTextDocument *document = myW->ui->textBrowser_Log->document();
    const QTextDocument::FindFlags flags = QTextDocument::FindCaseSensitively | QTextDocument::FindWholeWords;
    for (QTextCursor found = document->find(standIn, 0, flags); !found.isNull();
         found = document->find(standIn, found, flags))
        found.insertText(playerName, found.charFormat());
}

void guiLog::flushLogAtGame(int) {}

void guiLog::flushLogAtHand() {}

// Modus 1 is the HTML file, 2 the text file and 3 the preview; other values are ignored. The files
// get the text with no separator added, while in the preview each call starts a new paragraph.
void guiLog::writeLog(std::string text, int modus)
{
    switch (modus) {
    case 1:
        writeLogFileStream(text, htmlTarget);
        break;
    case 2:
        writeLogFileStream(text, textTarget);
        break;
    case 3:
        if (previewTarget)
            previewTarget->append(QString::fromUtf8(text.c_str()));
        break;
    default:
        break;
    }
}

void guiLog::writeLogFileStream(std::string text, QFile *file)
{
    // A missing or closed file is skipped without a message, so a caller who must know about it
    // has to check the file itself, as exportToFile does.
    if (!file || !file->isOpen())
        return;
    QTextStream stream(file);
    // Reading to the end puts the write position behind what the file already holds, so the text
    // is appended. This is why the file must be open for reading as well as writing.
    stream.readAll();
    stream << QString::fromUtf8(text.c_str());
    stream.flush();
}

// ---- Reading and export of game-history files ----

namespace {

void report(const std::string &line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Runs one statement into a slot of the holder; a failure is reported (and its error text
// kept in *errorText when asked for) and leaves the slot empty.
bool runQuery(sqlite3 *db, const std::string &sql, result_struct &tables, int slot, std::string *errorText = nullptr)
{
    // The slot's former result is freed first, so each pointer that cell returned from this slot
    // is invalid from here on. Freeing a null table does nothing, which makes a first use or a use
    // after a failure work the same way.
    sqlite3_free_table(tables.table[slot]);
    tables.table[slot] = nullptr;
    tables.rows[slot] = tables.columns[slot] = 0;
    char *error = nullptr;
    if (sqlite3_get_table(db, sql.c_str(), &tables.table[slot], &tables.rows[slot], &tables.columns[slot], &error)
        != 0) {
        report("Error in statement: " + sql + "[" + (error ? error : "") + "].");
        if (errorText)
            *errorText = error ? error : "";
        std::free(error);
        tables.table[slot] = nullptr;
        tables.rows[slot] = tables.columns[slot] = 0;
        return false;
    }
    return true;
}

// The cell of a column, found by its name, in data row `row` (from 1). Null when the column
// is missing (*found false) or the value is NULL (*found true).
const char *cell(const result_struct &tables, int slot, int row, const std::string &column, bool *found)
{
    const char *value = nullptr;
    *found = false;
    char **t = tables.table[slot];
    const int columns = tables.columns[slot];
    // An empty or failed slot ends here with *found false, the same answer as for a missing
    // column. Callers can therefore ask for row 1 without checking the row count.
    if (!t || row < 1 || row > tables.rows[slot])
        return nullptr;
    for (int c = 0; c < columns; ++c)
        if (t[c] && column == t[c]) {
            *found = true;
            // The first `columns` entries of the table are the column names and the data rows
            // follow, which is why rows count from 1. With 3 columns, row 2 and c 1 the value is
            // at index 7. If two columns have the same name, the later one wins.
            value = t[row * columns + c];
        }
    return value;
}

// Strict decimal: an optional sign, then digits only, within a signed 32-bit int.
bool toInt(const char *text, int &value)
{
    // On failure value keeps what the caller put in, so callers start it with a default such as
    // -1. A null text, as cell returns for a NULL value, is a failure too.
    if (!text || !*text)
        return false;
    const char *p = text;
    if (*p == '+' || *p == '-')
        ++p;
    if (!*p)
        return false;
    // strtoll alone would skip leading blanks and stop quietly at the first other character. This
    // check refuses " 12" and "12a", while "+7" still gives 7.
    for (const char *q = p; *q; ++q)
        if (*q < '0' || *q > '9')
            return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise be taken for a new one. A number such as 2147483648 fits a long long and is
    // refused by the range test instead.
    errno = 0;
    char *end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = int(v);
    return true;
}

std::string htmlEscaped(const std::string &text)
{
    return QString::fromUtf8(text.c_str()).toHtmlEscaped().toStdString();
}

} // namespace

// Ends the use of a database: each pointer obtained from cell is invalid afterwards. It also
// serves after a failed open, since SQLite's handle must be closed then too and closing a null
// handle does nothing.
int guiLog::cleanUp(result_struct &tables, sqlite3 *db)
{
    for (int i = 0; i < result_struct::SlotCount; ++i) {
        sqlite3_free_table(tables.table[i]);
        tables.table[i] = nullptr;
        tables.rows[i] = tables.columns[i] = 0;
    }
    return sqlite3_close(db);
}

// The rank is always the first character and the rest is the suit, a letter in modus 2 and markup
// otherwise; exportLog splits the string there. Code 51 gives "Ac" in modus 2.
std::string guiLog::convertCardIntToString(int card, int modus)
{
    static const char *const ranks[13] = {"2", "3", "4", "5", "6", "7", "8", "9", "T", "J", "Q", "K", "A"};
    static const char *const letters[4] = {"d", "h", "s", "c"};
    const int rank = card % 13;
    const int suit = card / 13;
    // Unlike translateCardCode, a code outside the deck gives an empty string, which exportLog
    // takes as the sign of implausible data. Both -1 and 52 end here.
    if (rank < 0 || suit < 0 || suit > 3)
        return std::string();
    if (modus == 2)
        return std::string(ranks[rank]) + letters[suit];
    return std::string(ranks[rank]) + translateCardCode(card).at(1).toStdString();
}

// The reverse of the card code. Only the first character of each string counts, and case matters.
// "T" has index 8 and "c" the base 39, so the ten of clubs is 47; an unknown rank or suit gives
// -1.
int guiLog::convertCardStringToInt(std::string rank, std::string suit)
{
    if (rank.empty() || suit.empty())
        return -1;
    int base;
    switch (suit[0]) {
    case 'c': base = 39; break;
    case 'd': base = 0; break;
    case 'h': base = 13; break;
    case 's': base = 26; break;
    default: return -1;
    }
    static const std::string rankLetters = "23456789TJQKA";
    const std::string::size_type r = rankLetters.find(rank[0]);
    if (r == std::string::npos)
        return -1;
    return base + int(r);
}

QList<int> guiLog::getGameList(QString fileStringTlg)
{
    // Without a place for the problem, an unreadable file and a file without games both look like
    // an empty list. Callers who must tell them apart use readGameList.
    return readGameList(fileStringTlg, nullptr);
}

// Sets *problem only when the file cannot be opened or queried and leaves it untouched on success,
// so the caller should pass an empty string.
QList<int> guiLog::readGameList(const QString &fileStringTlg, QString *problem)
{
    QList<int> games;
    result_struct tables;
    sqlite3 *db = nullptr;
    std::string error;
    const bool opened = sqlite3_open(fileStringTlg.toUtf8().constData(), &db) == 0 && db;
    if (!opened)
        error = "the file cannot be opened";
    // SQLite reads the file lazily, so a file that is no database usually passes the open and
    // fails only at this statement, whose error text then becomes the problem.
    if (opened && runQuery(db, "SELECT * FROM Game", tables, result_struct::GameTable, &error)) {
        const int columns = tables.columns[result_struct::GameTable];
        char **t = tables.table[result_struct::GameTable];
        for (int row = 1; row <= tables.rows[result_struct::GameTable]; ++row)
            for (int c = 0; c < columns; ++c) {
                int id = 0;
                // Rows whose ID is NULL or not a plain integer are left out without failing the
                // whole list.
                if (t[c] && std::strcmp(t[c], "UniqueGameID") == 0 && toInt(t[row * columns + c], id))
                    games.append(id);
            }
    } else if (problem) {
        *problem = error.empty() ? QStringLiteral("unknown error") : QString::fromStdString(error);
    }
    cleanUp(tables, db);
    return games;
}

// A uniqueGameID below 1 exports all games. The result is 1 when stop ended the walk and 0
// otherwise. Output is written hand by hand, so whatever was written before a stop remains in the
// target.
int guiLog::exportLog(QString fileStringTlg, int modus, int uniqueGameID)
{
    result_struct r;
    sqlite3 *db = nullptr;
    if (sqlite3_open(fileStringTlg.toUtf8().constData(), &db) != 0 || !db) {
        cleanUp(r, db);
        return 0;
    }
    // Modus 1 and 3 both produce HTML and differ only in their tags, so escaping depends on this
    // flag and not on a single modus.
    const bool markup = modus != 2;
    const std::string brk = modus == 1 ? "</br>" : modus == 2 ? "\n" : "<br />";
    // Texts from the file may come from other players: in HTML they are shown, never run.
    auto text = [markup](const char *value) {
        const std::string raw = value ? value : "";
        return markup ? htmlEscaped(raw) : raw;
    };
    auto bold = [markup](const std::string &s) { return markup ? "<b>" + s + "</b>" : s; };
    // Frees all results and closes the database, so a caller has to return at once and must not
    // touch cell pointers again. An empty message prints nothing, which suits a failed runQuery
    // because that has already reported its error.
    auto stop = [&](const std::string &message) {
        if (!message.empty())
            report(message);
        cleanUp(r, db);
        return 1;
    };
    bool found = false;

    // Session header.
    if (!runQuery(db, "SELECT * FROM Session", r, result_struct::SessionTable))
        return stop(std::string());
    if (r.rows[result_struct::SessionTable] != 1)
        return stop("Number of Sessions implausible!");
    // found separates a missing column from a NULL value: the first ends the export, the second is
    // printed as an empty text.
    const char *version = cell(r, result_struct::SessionTable, 1, "Tavolex_Version", &found);
    if (!found)
        return stop("Missing Tavolex version information!");
    const char *date = cell(r, result_struct::SessionTable, 1, "Date", &found);
    if (!found)
        return stop("Missing date information!");
    const char *time = cell(r, result_struct::SessionTable, 1, "Time", &found);
    if (!found)
        return stop("Missing time information!");
    const std::string header = "Log-File for Tavolex " + text(version) + " Session started on " + text(date) + " at "
                               + text(time);
    // The plain text header has no line end because the block of each hand begins with two.
    writeLog(modus == 1 ? "<h3><b>" + header + "</b></h3>\n" : modus == 2 ? header : "<h4><b>" + header + "</b></h4>",
             modus);

    // Games. Every number that goes into a statement is an int read strictly, never file text.
    const std::string gameSql = uniqueGameID < 1 ? std::string("SELECT * FROM Game")
                                                 : "SELECT * FROM Game WHERE UniqueGameID=" + std::to_string(uniqueGameID);
    if (!runQuery(db, gameSql, r, result_struct::GameTable))
        return stop(std::string());
    // An unknown game ID or a file without games is not treated as an error; the output then
    // consists of the header alone.
    if (r.rows[result_struct::GameTable] == 0) {
        cleanUp(r, db);
        return 0;
    }
    if (r.columns[result_struct::GameTable] == 0)
        return stop(std::string());

    std::string seatNames[10];
    // The Player column of the actions holds a seat number, which is turned into a name here.
    // Seats 1 to 10 map to indexes 0 to 9, and anything else gives an empty name. The names went
    // through text when they were stored and must not be escaped again.
    auto seatName = [&](const char *seatText) {
        int seat = 0;
        return toInt(seatText, seat) && seat >= 1 && seat <= 10 ? seatNames[seat - 1] : std::string();
    };

    // The result slots are nested like the loops: GameTable lasts for all games, PlayerTable and
    // HandIds for one game, HandRow for one hand, and LastQuery is overwritten by each small
    // query. Running an inner query into an outer slot would free the rows that are still being
    // walked.
    for (int gameRow = 1; gameRow <= r.rows[result_struct::GameTable]; ++gameRow) {
        int uniqueGame = 0, gameId = 0;
        const char *uText = cell(r, result_struct::GameTable, gameRow, "UniqueGameID", &found);
        if (!found || !toInt(uText, uniqueGame))
            return stop(std::string());
        const char *gText = cell(r, result_struct::GameTable, gameRow, "GameID", &found);
        if (!found || !toInt(gText, gameId))
            return stop(std::string());
        const std::string U = std::to_string(uniqueGame);
        const std::string G = std::to_string(gameId);

        if (!runQuery(db, "SELECT Player,Seat FROM Player WHERE UniqueGameID=" + U + " ORDER BY Seat;", r,
                      result_struct::PlayerTable))
            return stop(std::string());
        for (int row = 1; row <= r.rows[result_struct::PlayerTable]; ++row) {
            int seat = 0;
            const char *name = cell(r, result_struct::PlayerTable, row, "Player", &found);
            // A row with an unusable seat is passed over and does not end the export.
            if (toInt(cell(r, result_struct::PlayerTable, row, "Seat", &found), seat) && seat >= 1 && seat <= 10)
                seatNames[seat - 1] = text(name);
        }

        if (!runQuery(db, "SELECT HandID FROM Hand WHERE UniqueGameID=" + U, r, result_struct::HandIds))
            return stop(std::string());
        for (int handRow = 1; handRow <= r.rows[result_struct::HandIds]; ++handRow) {
            int handId = 0;
            if (!toInt(cell(r, result_struct::HandIds, handRow, "HandID", &found), handId))
                return stop("Implausible hand number in uniqueGame " + U + "!");
            const std::string H = std::to_string(handId);
            const std::string where = " WHERE UniqueGameID=" + U + " AND HandID=" + H;
            const std::string inGameHand = " in uniqueGame " + U + " hand " + H + "!";

            // Opening of the hand.
            const std::string title = "Game: " + G + " | Hand: " + H;
            std::string block;
            if (modus == 1)
                block = "<table><tr><td width=\"600\" align=\"center\"><hr noshade size=\"3\"><b>" + title
                        + "</b></td><td></td></tr></table>";
            else if (modus == 2)
                block = "\n\n----------- " + title + " -----------\n";
            else
                block = "----------- <b>" + title + "</b> -----------<br />";

            // This one row supplies the blinds, the cash, the board and the hole cards until the
            // hand is finished. If it does not exist, the lookup of the small blind below fails
            // and ends the export.
            if (!runQuery(db, "SELECT * FROM Hand" + where, r, result_struct::HandRow))
                return stop(std::string());
            const char *sb = cell(r, result_struct::HandRow, 1, "Sb_Amount", &found);
            if (!found)
                return stop("Missing small blind information!");
            const char *bb = cell(r, result_struct::HandRow, 1, "Bb_Amount", &found);
            if (!found)
                return stop("Missing big blind information!");
            block += "BLIND LEVEL: $" + text(sb) + " / $" + text(bb) + brk;

            for (int n = 1; n <= 10; ++n) {
                // All ten cash columns must exist, but a NULL in one of them means that the seat
                // takes no part in the hand, so it gets no line.
                const char *cash = cell(r, result_struct::HandRow, 1, "Seat_" + std::to_string(n) + "_Cash", &found);
                if (!found)
                    return stop("Missing seat information in uniqueGame " + U + " and hand " + H + "!");
                if (cash)
                    block += "Seat " + std::to_string(n) + ": " + bold(seatNames[n - 1]) + " ($" + text(cash) + ")"
                             + brk;
            }

            const std::string blindSql = "SELECT Player,Amount FROM Action" + where + " AND BeRo=0 AND Action=";
            block += "BLINDS: ";
            if (!runQuery(db, blindSql + "'posts small blind'", r, result_struct::LastQuery))
                return stop(std::string());
            // Each blind must have been posted exactly once; none at all is as implausible as two.
            if (r.rows[result_struct::LastQuery] != 1)
                return stop("Wrong information about small blind" + inGameHand);
            block += seatName(cell(r, result_struct::LastQuery, 1, "Player", &found)) + " ($"
                     + text(cell(r, result_struct::LastQuery, 1, "Amount", &found)) + "), ";
            if (!runQuery(db, blindSql + "'posts big blind'", r, result_struct::LastQuery))
                return stop(std::string());
            if (r.rows[result_struct::LastQuery] != 1)
                return stop("Wrong information about big blind" + inGameHand);
            block += seatName(cell(r, result_struct::LastQuery, 1, "Player", &found)) + " ($"
                     + text(cell(r, result_struct::LastQuery, 1, "Amount", &found)) + ")";
            if (!runQuery(db, blindSql + "'starts as dealer'", r, result_struct::LastQuery))
                return stop(std::string());
            // A hand may lack a dealer entry, and then the sentence is simply left out. Only two
            // or more entries are refused.
            if (r.rows[result_struct::LastQuery] >= 2)
                return stop("Implausible information about dealer" + inGameHand);
            if (r.rows[result_struct::LastQuery] == 1)
                block += brk + seatName(cell(r, result_struct::LastQuery, 1, "Player", &found)) + " starts as dealer.";
            if (modus == 1)
                block += "</br>";
            // The opening is written before the rounds are read. If a round turns out to be
            // implausible, the output ends with this opening and none of the hand's actions.
            writeLog(block, modus);
            block.clear();

            // Betting rounds.
            static const char *const roundNames[4] = {"PREFLOP", "FLOP", "TURN", "RIVER"};
            // Round 0 has a heading without cards, rounds 1 to 3 have one with the board, and
            // round 4 adds its actions without any heading.
            for (int beRo = 0; beRo <= 4; ++beRo) {
                if (beRo >= 1 && beRo <= 3) {
                    // The number of board cards the round needs: 3, 4 and 5 for rounds 1, 2 and 3.
                    const int m = beRo + 2;
                    std::string board;
                    bool lastPrinted = false;
                    for (int k = 1; k <= m; ++k) {
                        const char *value
                            = cell(r, result_struct::HandRow, 1, "BoardCard_" + std::to_string(k), &found);
                        if (!found || !value)
                            continue;
                        int code = -1;
                        const std::string card = toInt(value, code) ? convertCardIntToString(code, modus) : "";
                        if (card.empty())
                            return stop("Implausible board card" + inGameHand);
                        // The rank is a single character, so only it is set in bold and the suit
                        // follows as it is.
                        board += bold(card.substr(0, 1)) + card.substr(1);
                        if (k != m)
                            board += ",";
                        else
                            lastPrinted = true;
                    }
                    // The round's last card decides whether it was dealt. If card 4 is NULL, for
                    // example, the turn is skipped together with its actions, since this continues
                    // the loop over the rounds and not the one over the cards.
                    if (!lastPrinted)
                        continue;
                    const std::string boardPart = " [board cards " + board + "]";
                    const std::string name = roundNames[beRo];
                    if (modus == 1)
                        block += "</br>\n</br><b>" + name + "</b>" + boardPart;
                    else if (modus == 2)
                        block += "\n\n" + name + boardPart;
                    else
                        block += "<br /><br /><b>" + name + "</b>" + boardPart;
                } else if (beRo == 0) {
                    if (modus == 1)
                        block += "</br><b>PREFLOP</b>";
                    else if (modus == 2)
                        block += "\n\nPREFLOP";
                    else
                        block += "<b>PREFLOP</b>";
                }

                // The blinds and the dealer are also stored as actions of round 0. They are
                // excluded because the opening of the hand has already shown them.
                if (!runQuery(db,
                              "SELECT Player,Action,Amount FROM Action" + where + " AND BeRo=" + std::to_string(beRo)
                                  + " AND Action<>'starts as dealer' AND Action<>'posts big blind' AND "
                                    "Action<>'posts small blind'",
                              r, result_struct::LastQuery))
                    return stop(std::string());
                std::string previous;
                for (int j = 1; j <= r.rows[result_struct::LastQuery]; ++j) {
                    const char *playerText = cell(r, result_struct::LastQuery, j, "Player", &found);
                    const char *actionText = cell(r, result_struct::LastQuery, j, "Action", &found);
                    const char *amount = cell(r, result_struct::LastQuery, j, "Amount", &found);
                    const std::string a = actionText ? actionText : "";
                    const std::string name = seatName(playerText);

                    // In modus 1 a line that follows a win or a player sitting out starts with a
                    // bare newline and no break tag. previous starts empty in each round, so its
                    // first line gets the break.
                    if (modus == 1)
                        block += j > 1 && (previous == "wins" || previous == "sits out" || previous == "wins (side pot)")
                                     ? "\n"
                                     : "</br>\n";
                    else
                        block += modus == 2 ? "\n" : "<br />";
                    previous = a;

                    std::string t;
                    // The stored action has the words "side pot" in it, so the amount cannot just
                    // be put at the end: 40 becomes "wins $40 (side pot)". Other actions are
                    // followed by their amount, unless that is NULL.
                    if (a == "wins (side pot)")
                        t = name + " wins $" + text(amount) + " (side pot)";
                    else
                        t = name + " " + text(actionText) + (amount ? " $" + text(amount) : std::string());

                    if (a == "wins game")
                        t = modus == 1   ? "</br></br><i><b>" + t + " " + G + "!</i></b></br>"
                            : modus == 2 ? t + " " + G + "!"
                                         : "<i><b>" + t + " " + G + "!</b></i>";
                    else if (markup && (a == "wins" || a == "wins (side pot)"))
                        t = (modus == 1 ? "</br><i>" : "<i>") + t + "</i>";
                    else if (markup
                             && (a == "has left the game" || a == "was kicked from the game"
                                 || a == "is game admin now" || a == "has joined the game"))
                        t = "<i>" + t + (modus == 1 ? "!</i>" : "</i>");
                    else if (markup && a == "sits out")
                        t = (modus == 1 ? "</br>" : "") + std::string("<i><span style=\"font-size:smaller;\">") + t
                            + "</span></i>";
                    block += t;

                    if (a == "shows" || a == "has") {
                        int seat = 0;
                        // A failed conversion leaves seat at 0. There is no seat 0 among the ten,
                        // so the lookup of its cards below is expected to find no column and end
                        // the export.
                        toInt(playerText, seat);
                        const std::string prefix = "Seat_" + std::to_string(seat);
                        block += beRo == 4 ? " [ " : " [";
                        for (int c = 1; c <= 2; ++c) {
                            const char *value = cell(r, result_struct::HandRow, 1, prefix + "_Card_" + std::to_string(c),
                                                     &found);
                            if (!found)
                                return stop("Missing hole card information" + inGameHand);
                            int code = -1;
                            const std::string card = toInt(value, code) ? convertCardIntToString(code, modus) : "";
                            // A NULL card ends up here as well, because toInt refuses it: a player
                            // who shows a hand must have both cards on record.
                            if (card.empty())
                                return stop("Hole card information implausible" + inGameHand);
                            block += bold(card.substr(0, 1)) + card.substr(1) + (c == 1 ? "," : "]");
                        }
                        if (beRo == 4) {
                            // The description of the hand is optional. If the column is missing or
                            // NULL, the line ends with the cards.
                            const char *handText = cell(r, result_struct::HandRow, 1, prefix + "_Hand_text", &found);
                            if (handText)
                                block += " - " + text(handText);
                        }
                    }

                    static const char *const withoutStop[]
                        = {"wins",     "shows",           "has",       "sits out", "wins (side pot)", "wins game",
                           "has left the game", "was kicked from the game", "is game admin now", "has joined the game"};
                    // The comparison uses the raw action and not the escaped or decorated text.
                    // Actions outside the list, such as a fold, end with a full stop.
                    if (std::find(std::begin(withoutStop), std::end(withoutStop), a) == std::end(withoutStop))
                        block += ".";
                }
            }
            if (modus == 1)
                block += "\n";
            // All rounds of the hand go out in one piece, so a stop in any of them writes none of
            // them.
            writeLog(block, modus);
        }
    }
    cleanUp(r, db);
    return 0;
}

namespace {

// The file must already be the target that belongs to modus, because exportLog is not given the
// file and reaches it through writeLog. Otherwise the preamble and the log would go to different
// places.
int exportToFile(guiLog &log, QFile *file, const std::string &preamble, const QString &source, int modus)
{
    // ReadWrite is needed because writeLogFileStream reads to the end before it appends. Truncate
    // removes the content of an earlier export.
    const bool opened = file->open(QIODevice::ReadWrite | QIODevice::Truncate);
    if (opened && !preamble.empty())
        log.writeLogFileStream(preamble, file);
    const int stopped = log.exportLog(source, modus, 0);
    // Checked before the close, because QFile ignores errors from the flush that close does
    // itself. A full disk would otherwise go unnoticed.
    const bool written = opened && file->error() == QFileDevice::NoError && file->flush();
    file->close();
    // A failure to write outranks a stopped export, so exportStopped tells the caller that the
    // file does hold the part read up to then.
    if (!written)
        return guiLog::exportFileNotWritten;
    return stopped ? guiLog::exportStopped : guiLog::exportDone;
}

} // namespace

int guiLog::exportLogTlgToHtml(QString fileStringTlg, QString exportFileString)
{
    // The file object stays owned as htmlTarget after the export, closed, until the next export or
    // the destructor deletes it.
    setHtmlTarget(new QFile(exportFileString));
    return exportToFile(*this, htmlTarget, "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf8\"></head>\n<body style=\"font-size:smaller\">\n",
                        fileStringTlg, 1);
}

int guiLog::exportLogTlgToTxt(QString fileStringTlg, QString exportFileString)
{
    setTextTarget(new QFile(exportFileString));
    return exportToFile(*this, textTarget, std::string(), fileStringTlg, 2);
}

void guiLog::showLog(QString fileStringTlg, QTextBrowser *browser, int uniqueGameID)
{
    // The target is set and emptied first, so the preview shows only this export. With a null
    // browser the file is still read, but its text is dropped. The result of exportLog is not
    // passed on: after a stop the browser keeps the part shown so far, and the reason, if one is
    // reported, goes to the standard output.
    setPreviewTarget(browser);
    if (browser)
        browser->clear();
    exportLog(fileStringTlg, 3, uniqueGameID);
}

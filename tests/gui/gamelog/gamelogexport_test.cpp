// Reading game-history files back and rendering them as HTML, plain text and preview.
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "gui/qt/gamelog/guilog.h"
#include "historyfixture.h"
#include "recordedgame.h"
#include "support/guiapplication.h"
#include "support/tempconfighome.h"
#include "support/tempfolder.h"

namespace {

// An unreadable file comes back as the text "<missing>", so expecting an empty string also proves
// that the file was created.
std::string readFile(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll().toStdString();
}

// Splits at each newline without keeping it. A text "a", newline, "b", newline gives "a", "b" and
// "", and an empty text gives one empty string. The result therefore has at least one element, and
// callers may use front() on it.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> result;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find('\n', start);
        result.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return result;
        start = end + 1;
    }
}

// What one text export produced: guiLog's return code, the content of the target file and whatever
// was printed while it ran.
struct Export
{
    int result;
    std::string output;
    std::string stdoutText;
};

// Runs one export through a guiLog of its own, built without a configuration. Nothing is asserted
// here, so callers can use it for exports that are meant to fail as well.
Export exportText(const QString &source, const std::string &target)
{
    guiLog log(nullptr, nullptr);
    // Google Test allows one stdout capture at a time, so this helper must not be called while the
    // caller has a capture of its own open.
    testing::internal::CaptureStdout();
    const int result = log.exportLogTlgToTxt(source, QString::fromStdString(target));
    const std::string out = testing::internal::GetCapturedStdout();
    return {result, readFile(target), out};
}

// The text export of the hand that HistoryFixture::addAliceAndBob writes. The win of $60 is the
// sum of its rows: blinds 10 + 20, Alice's call 10 and Bob's bet 20. The last line has no newline.
// The damaged-file test cuts its expected prefixes out of this text, at the first newline and at
// the blank line before PREFLOP, so a change here changes those too.
const char *const workedHandText = "Log-File for Tavolex 1.0 Session started on 2026-12-01 at 10:00:00\n"
                                   "\n"
                                   "----------- Game: 1 | Hand: 1 -----------\n"
                                   "BLIND LEVEL: $10 / $20\n"
                                   "Seat 1: Alice ($5000)\n"
                                   "Seat 2: Bob ($5000)\n"
                                   "BLINDS: Alice ($10), Bob ($20)\n"
                                   "Alice starts as dealer.\n"
                                   "\n"
                                   "PREFLOP\n"
                                   "Alice calls $10.\n"
                                   "Bob checks.\n"
                                   "\n"
                                   "FLOP [board cards As,Kh,2c]\n"
                                   "Bob bets $20.\n"
                                   "Alice folds.\n"
                                   "Bob wins $60";

TEST(GameLogExport, WorkedHandInAllThreeForms)
{
    guiApplication();
    TempFolder folder;
    const QString db = QString::fromStdString(folder.file("hand.tlg"));
    {
        // The block ends before the first export so that the fixture's connection is closed when
        // guiLog reads the file.
        HistoryFixture fixture(db);
        fixture.addAliceAndBob();
    }
    const Export text = exportText(db, folder.file("hand.txt"));
    EXPECT_EQ(text.result, guiLog::exportDone);
    EXPECT_EQ(text.output, workedHandText);
    EXPECT_EQ(text.stdoutText, "");

    guiLog log(nullptr, nullptr);
    EXPECT_EQ(log.exportLogTlgToHtml(db, QString::fromStdString(folder.file("hand.html"))), guiLog::exportDone);
    EXPECT_EQ(readFile(folder.file("hand.html")),
              "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf8\"></head>\n"
              "<body style=\"font-size:smaller\">\n"
              "<h3><b>Log-File for Tavolex 1.0 Session started on 2026-12-01 at 10:00:00</b></h3>\n"
              "<table><tr><td width=\"600\" align=\"center\"><hr noshade size=\"3\"><b>Game: 1 | Hand: 1</b></td><td>"
              "</td></tr></table>BLIND LEVEL: $10 / $20</br>Seat 1: <b>Alice</b> ($5000)</br>Seat 2: <b>Bob</b> "
              "($5000)</br>BLINDS: Alice ($10), Bob ($20)</br>Alice starts as dealer.</br>"
              "</br><b>PREFLOP</b></br>\nAlice calls $10.</br>\nBob checks."
              "</br>\n</br><b>FLOP</b> [board cards <b>A</b><font size=+1><b>&spades;</b></font>,<b>K</b><font "
              "size=+1><b>&hearts;</b></font>,<b>2</b><font size=+1><b>&clubs;</b></font>]</br>\nBob bets $20.</br>\n"
              "Alice folds.</br>\n</br><i>Bob wins $60</i>\n");

    QTextBrowser browser;
    // Text put in beforehand shows that showLog replaces the browser's content instead of adding
    // to it.
    browser.setPlainText(QStringLiteral("left over"));
    log.showLog(db, &browser, 1);
    EXPECT_EQ(browser.toPlainText().toStdString(),
              "Log-File for Tavolex 1.0 Session started on 2026-12-01 at 10:00:00\n"
              "----------- Game: 1 | Hand: 1 -----------\n"
              "BLIND LEVEL: $10 / $20\nSeat 1: Alice ($5000)\nSeat 2: Bob ($5000)\nBLINDS: Alice ($10), Bob ($20)\n"
              "Alice starts as dealer.\n"
              "PREFLOP\nAlice calls $10.\nBob checks.\n\nFLOP [board cards A\u2660,K\u2665,2\u2663]\nBob bets $20.\n"
              "Alice folds.\nBob wins $60");
    // A game that is not in the file leaves only the session header.
    log.showLog(db, &browser, 5);
    EXPECT_EQ(browser.toPlainText().toStdString(), "Log-File for Tavolex 1.0 Session started on 2026-12-01 at 10:00:00");
}

TEST(GameLogExport, NamesFromTheFileAreTextInHtmlAndPreview)
{
    guiApplication();
    TempFolder folder;
    const QString db = QString::fromStdString(folder.file("hand.tlg"));
    // The name combines an image tag, a link and a bare ampersand, so it would change the
    // structure of the page if a renderer copied it without escaping.
    const QString hostile = QStringLiteral("<img src=x onerror=alert(1)><a href=\"http://evil.example/\">A&lice</a>");
    {
        HistoryFixture fixture(db);
        fixture.addAliceAndBob(hostile);
    }
    guiLog log(nullptr, nullptr);
    log.exportLogTlgToHtml(db, QString::fromStdString(folder.file("hand.html")));
    const std::string html = readFile(folder.file("hand.html"));
    // These absence checks would also pass on a page that lacks the name, which is why its escaped
    // form is looked for as well.
    EXPECT_EQ(html.find("<img"), std::string::npos);
    EXPECT_EQ(html.find("<a "), std::string::npos);
    EXPECT_NE(html.find("Seat 1: <b>&lt;img src=x onerror=alert(1)&gt;&lt;a href=&quot;http://evil.example/&quot;&gt;"
                        "A&amp;lice&lt;/a&gt;</b> ($5000)"),
              std::string::npos);

    QTextBrowser browser;
    // The fixture has no game 0, yet the hand is expected in the preview: unlike the absent game 5
    // in the test above, 0 does not narrow the output to one game.
    log.showLog(db, &browser, 0);
    // Checked from both sides: the visible text has the name character for character, and the
    // document's own HTML has no link target made from it.
    EXPECT_NE(browser.toPlainText().indexOf(QStringLiteral("Seat 1: ") + hostile + QStringLiteral(" ($5000)")), -1);
    EXPECT_EQ(browser.document()->toHtml().indexOf(QStringLiteral("href=\"http://evil")), -1);

    // Plain text keeps the name as it is.
    EXPECT_NE(exportText(db, folder.file("hand.txt")).output.find("Seat 1: " + hostile.toStdString() + " ($5000)"),
              std::string::npos);
}

TEST(GameLogExport, RecordedGameReadsAsItWasPlayed)
{
    guiApplication();
    TempConfigHome home;
    const std::string logDir = home.base() + "/logs/";
    RecordedGame game(logDir);
    ASSERT_GE(game.hands, 3);

    guiLog log(nullptr, nullptr);
    // The list holds the file's unique game ID, here 1, while the titles looked for below carry
    // game number 7. The two must not be mixed up.
    EXPECT_EQ(log.getGameList(game.file()), QList<int>{1});

    const Export text = exportText(game.file(), home.base() + "/game.txt");
    ASSERT_EQ(text.result, guiLog::exportDone) << text.stdoutText;
    EXPECT_EQ(text.stdoutText, "");

    // Every move the engine announced, in order and under its hand's title.
    const std::map<int, std::string> verbs{{1, " folds."},  {2, " checks."}, {3, " calls $"},
                                           {4, " bets $"}, {5, " bets $"},  {6, " is all in with $"}};
    // The expected lines come from the engine's announcements and not from the file, so they do
    // not depend on the reader under test. Action 4 with amount 20 by Bob becomes "Bob bets $20.".
    std::vector<std::string> expected;
    int hand = 0;
    for (const AnnouncedAction &a : game.driver.announced) {
        if (a.hand != hand) {
            hand = a.hand;
            expected.push_back("----------- Game: 7 | Hand: " + std::to_string(hand) + " -----------");
        }
        // at() throws for an action number missing from the table, so an unexpected action fails
        // the test instead of being skipped. The texts for 1 and 2 already end in a full stop;
        // from 3 on the amount and the stop are added.
        std::string line = a.name + verbs.at(a.action);
        if (a.action >= 3)
            line += std::to_string(a.amount) + ".";
        expected.push_back(line);
    }
    // Without this, a game that announced nothing would pass the loop below with nothing compared.
    ASSERT_FALSE(expected.empty());
    const std::vector<std::string> written = lines(text.output);
    auto at = written.begin();
    for (const std::string &line : expected) {
        // Each search starts behind the previous match, which checks order as well as presence.
        // Stepping past the match keeps one written line from satisfying two equal expected lines.
        // Lines that were not announced as moves are simply passed over.
        at = std::find(at, written.end(), line);
        ASSERT_NE(at, written.end()) << "missing or out of order: " << line;
        ++at;
    }
    // The ordered search tolerates extra lines, so titles are counted separately: a hand written
    // twice would pass above and fail here.
    EXPECT_EQ(std::count_if(written.begin(), written.end(),
                            [](const std::string &l) { return l.rfind("----------- Game: 7 | Hand: ", 0) == 0; }),
              game.hands);
    // The ending " wins game 7!" is 13 characters long; asking for more than 13 requires a name in
    // front of it.
    EXPECT_EQ(std::count_if(written.begin(), written.end(),
                            [](const std::string &l) { return l.size() > 13 && l.substr(l.size() - 13) == " wins game 7!"; }),
              1);
    EXPECT_EQ(written.front().rfind("Log-File for Tavolex ", 0), 0u);

    // The HTML page: every name escaped, nothing from a name left as a tag.
    EXPECT_EQ(log.exportLogTlgToHtml(game.file(), QString::fromStdString(home.base() + "/game.html")), guiLog::exportDone);
    const std::string html = readFile(home.base() + "/game.html");
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<a "), std::string::npos);
    // These two checks show that the players' names did reach the page, so the absence checks
    // before them mean something.
    EXPECT_NE(html.find("&lt;script&gt;alert('x')&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(html.find("Bob &amp; &lt;b&gt;Co&lt;/b&gt;"), std::string::npos);
    EXPECT_EQ(html.back(), '\n');
}

TEST(GameLogExport, DamagedFilesStopWithTheirMessage)
{
    guiApplication();
    struct Case
    {
        const char *what;
        std::vector<const char *> sql;
        std::string message;
        enum { nothing, header, opening } written; // what was written before the stop
    };
    // Each case spoils one thing in the intact Alice and Bob hand. Cards run from 0 to 51, so 52
    // is the first value above the range; among the shown cards 12 is valid and -1 is the bad one.
    // Trouble with the hand number, dealer or big blind stops the export with just the session
    // header written, while a bad board or shown card stops it after the hand's opening block.
    const std::vector<Case> cases{
        {"two sessions", {"INSERT INTO Session VALUES ('2.0', '2026-12-02', '11:00:00', 1)"},
         "Number of Sessions implausible!\n", Case::nothing},
        {"board card out of range", {"UPDATE Hand SET BoardCard_3 = 52"},
         "Implausible board card in uniqueGame 1 hand 1!\n", Case::opening},
        {"second dealer", {"INSERT INTO Action (HandID, UniqueGameID, BeRo, Player, Action) VALUES (1,1,0,2,'starts as dealer')"},
         "Implausible information about dealer in uniqueGame 1 hand 1!\n", Case::header},
        {"no big blind", {"DELETE FROM Action WHERE Action = 'posts big blind'"},
         "Wrong information about big blind in uniqueGame 1 hand 1!\n", Case::header},
        {"shown hole card out of range",
         {"INSERT INTO Action (HandID, UniqueGameID, BeRo, Player, Action) VALUES (1,1,4,2,'shows')",
          "UPDATE Hand SET Seat_2_Card_1 = 12, Seat_2_Card_2 = -1"},
         "Hole card information implausible in uniqueGame 1 hand 1!\n", Case::opening},
        // A hand number that is SQL text is never run as SQL.
        {"hand number that is SQL", {"UPDATE Hand SET HandID = '1 OR 1=1'"},
         "Implausible hand number in uniqueGame 1!\n", Case::header},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const QString db = QString::fromStdString(folder.file("bad.tlg"));
        {
            HistoryFixture fixture(db);
            fixture.addAliceAndBob();
            for (const char *sql : c.sql)
                fixture.exec(sql);
        }
        const Export text = exportText(db, folder.file("bad.txt"));
        EXPECT_EQ(text.result, guiLog::exportStopped);
        EXPECT_EQ(text.stdoutText, c.message);
        // Blocks written before the stop stay; the block being built is dropped.
        const std::string worked = workedHandText;
        // Header keeps the first line without its newline, opening keeps everything up to "Alice
        // starts as dealer.". Partial output thus has to be an exact prefix of the complete
        // export.
        const std::string expected = c.written == Case::nothing ? std::string()
                                     : c.written == Case::header ? worked.substr(0, worked.find('\n'))
                                                                 : worked.substr(0, worked.find("\n\nPREFLOP"));
        EXPECT_EQ(text.output, expected);
    }
}

TEST(GameLogExport, GameListAndUnreadableFiles)
{
    guiApplication();
    TempFolder folder;
    const QString three = QString::fromStdString(folder.file("three.tlg"));
    const QString noGames = QString::fromStdString(folder.file("nogames.tlg"));
    {
        HistoryFixture fixture(three);
        // Inserted as 4, 2, 9 and expected back as 2, 4, 9. The GameID values are chosen so that
        // ordering by them would give 4, 2, 9 and fail.
        fixture.exec("INSERT INTO Game (UniqueGameID, GameID) VALUES (4, 1), (2, 2), (9, 3)");
        // Both fixtures may be open together because each has a connection name of its own.
        HistoryFixture other(noGames, false);
    }
    guiLog log(nullptr, nullptr);
    EXPECT_EQ(log.getGameList(three), (QList<int>{2, 4, 9}));

    testing::internal::CaptureStdout();
    EXPECT_TRUE(log.getGameList(noGames).isEmpty());
    const std::string report = testing::internal::GetCapturedStdout();
    // Only the statement at the start and the closing bracket are compared; the error text between
    // them is left open.
    EXPECT_EQ(report.rfind("Error in statement: SELECT * FROM Game[", 0), 0u) << report;
    EXPECT_EQ(report.substr(report.size() - 3), "].\n");

    // A missing file is read as nothing and is not created by reading it.
    const QString missing = QString::fromStdString(folder.file("gone.tlg"));
    EXPECT_TRUE(log.getGameList(missing).isEmpty());
    // A missing source counts as a finished export with an empty target file; had no target been
    // written, readFile would have returned its marker text.
    const Export text = exportText(missing, folder.file("gone.txt"));
    EXPECT_EQ(text.result, guiLog::exportDone);
    EXPECT_EQ(text.output, "");
    EXPECT_EQ(text.stdoutText, "");
    EXPECT_FALSE(QFileInfo::exists(missing));

    // An export file that cannot be written is reported to the caller.
    const Export unwritable = exportText(three, folder.file("no-such-folder/x.txt"));
    // The source is readable here, so the result code can only concern the target, whose folder
    // does not exist.
    EXPECT_EQ(unwritable.result, guiLog::exportFileNotWritten);
}

TEST(GameLogExport, CardTexts)
{
    struct IntCase
    {
        int card, modus;
        std::string text;
    };
    // A card is suit * 13 + rank, with the suits diamonds, hearts, spades, clubs as 0 to 3 and the
    // ranks 2 to ace as 0 to 12. So 21 = 1 * 13 + 8 is the ten of hearts and 38 = 2 * 13 + 12 the
    // ace of spades. Modus 2 gives plain letters, 1 and 3 give HTML. Numbers outside 0 to 51 give
    // an empty text.
    for (const IntCase &c : std::vector<IntCase>{{0, 2, "2d"},
                                                 {51, 2, "Ac"},
                                                 {25, 2, "Ah"},
                                                 {21, 2, "Th"},
                                                 {12, 1, "A<font size=+1><b>&diams;</b></font>"},
                                                 {38, 3, "A<font size=+1><b>&spades;</b></font>"},
                                                 {-1, 2, ""},
                                                 {52, 1, ""},
                                                 {-14, 2, ""}})
        EXPECT_EQ(guiLog::convertCardIntToString(c.card, c.modus), c.text) << c.card << " " << c.modus;

    struct StringCase
    {
        std::string rank, suit;
        int card;
    };
    // The reverse direction uses the same numbering and also takes whole words: "Ace" and "spades"
    // give 38. An unknown rank or suit, or an empty rank, gives -1.
    for (const StringCase &c : std::vector<StringCase>{
             {"A", "c", 51}, {"T", "h", 21}, {"Ace", "spades", 38}, {"2", "d", 0}, {"1", "c", -1}, {"A", "x", -1}, {"", "c", -1}})
        EXPECT_EQ(guiLog::convertCardStringToInt(c.rank, c.suit), c.card) << c.rank << " " << c.suit;
}

} // namespace

/*
 * Writes messages to the table's log pane and reads the resulting text document back, checking
 * wording, colour and the treatment of names. Most tests call the pane directly and look at its
 * last line; the renaming test goes through the front end and compares the whole document. A
 * second fixture prepares a log folder before the table exists and checks which old files are left
 * once it has been set up.
 */
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include "gui/qt/styles/gametablestylereader.h"
#include "tablefixture.h"

namespace {

class GuiLogTest : public TableFixture
{
protected:
    // The newest line is the document's last block. A message that writes two lines leaves its
    // first in the block before.
    QTextBlock lastBlock() const { return table->ui->textBrowser_Log->document()->lastBlock(); }
    QString lastLine() const { return lastBlock().text(); }
    // The colour of the line's first character, as the pane shows it.
    QString lastColour() const
    {
        // The line must not be empty, as an empty block has no fragment to read. name() returns
        // "#rrggbb", and mid(1) cuts the '#' to match the style's values.
        QTextBlock::iterator it = lastBlock().begin();
        return it.fragment().charFormat().foreground().color().name().mid(1);
    }
    // Takes a pointer to one of the style's getters, so a test can name the colour it expects.
    // Lower case is needed because QColor::name() writes its hex digits that way.
    QString style(QString (GameTableStyleReader::*field)() const) const
    {
        return (table->getGameTableStyle()->*field)().toLower();
    }
};

TEST_F(GuiLogTest, ActionLinesNameTheActionAndItsAmount)
{
    // Action code, amount and expected line. Folding and checking ignore the amount, and codes 4
    // and 5 read the same. The last two codes lie outside 1 to 6 and give the error text; 7 still
    // adds its amount while 0 does not.
    const std::tuple<int, int, const char *> cases[] = {
        {1, 10, "Ann folds."},          {2, 0, "Ann checks."},      {3, 30, "Ann calls $30."},
        {4, 40, "Ann bets $40."},       {5, 40, "Ann bets $40."},   {6, 1500, "Ann is all in with $1500."},
        {0, 30, "AnnERROR"},            {7, 30, "AnnERROR$30."}};
    for (const auto &c : cases) {
        logPane->logPlayerActionMsg(QStringLiteral("Ann"), std::get<0>(c), std::get<1>(c));
        EXPECT_EQ(lastLine(), QString::fromLatin1(std::get<2>(c))) << std::get<0>(c);
        EXPECT_EQ(lastColour(), style(&GameTableStyleReader::getChatLogTextColor));
    }
}

TEST_F(GuiLogTest, HandBlindsAndBoardLines)
{
    logPane->logNewGameHandMsg(3, 12);
    EXPECT_EQ(lastLine(), QStringLiteral("## Game: 3 | Hand: 12 ##"));

    logPane->logNewBlindsSetsMsg(10, 20, QStringLiteral("Sam"), QStringLiteral("Bea"));
    QTextDocument *doc = table->ui->textBrowser_Log->document();
    // The blinds message writes two lines. Blocks are numbered from 0, so blockCount() - 1 is the
    // last one and blockCount() - 2 the small blind's.
    EXPECT_EQ(doc->findBlockByNumber(doc->blockCount() - 2).text(), QStringLiteral("Sam posts small blind ($10)"));
    EXPECT_EQ(lastLine(), QStringLiteral("Bea posts big blind ($20)"));

    // The pane is given the suits as HTML entities, but the document holds the decoded characters,
    // so the plain text is compared with those.
    const QString diamonds = QString(QChar(0x2666));
    const QString hearts = QString(QChar(0x2665));
    const QString clubs = QString(QChar(0x2663));
    // A code is suit * 13 + rank, with ranks counted from the two. 0 is the two of diamonds, 13
    // the two of hearts, and 51 = 3 * 13 + 12 the ace of clubs.
    logPane->logDealBoardCardsMsg(1, 0, 13, 51);
    EXPECT_EQ(lastLine(), QStringLiteral("--- Flop --- [2") + diamonds + QStringLiteral(",2") + hearts
                              + QStringLiteral(",A") + clubs + QStringLiteral("]"));
    EXPECT_EQ(lastColour(), style(&GameTableStyleReader::getLogPlayerSitsOutColor));
    // A missing fourth card shows as an error rank with the diamonds mark.
    logPane->logDealBoardCardsMsg(2, 12, 12, 12);
    EXPECT_TRUE(lastLine().endsWith(QStringLiteral(",ERROR") + diamonds + QStringLiteral("]")));
    // Only rounds 1 to 3 deal board cards; 0 and 4 must not add a line.
    const int blocks = doc->blockCount();
    logPane->logDealBoardCardsMsg(0, 1, 2, 3);
    logPane->logDealBoardCardsMsg(4, 1, 2, 3, 4, 5);
    EXPECT_EQ(doc->blockCount(), blocks);
}

TEST_F(GuiLogTest, CardCodesTranslateToRankAndSuit)
{
    // The first element is the rank, the second the suit as markup for the pane.
    EXPECT_EQ(guiLog::translateCardCode(12).at(0), QStringLiteral("A"));
    EXPECT_EQ(guiLog::translateCardCode(12).at(1), QStringLiteral("<font size=+1><b>&diams;</b></font>"));
    EXPECT_EQ(guiLog::translateCardCode(51).at(1), QStringLiteral("<font size=+1><b>&clubs;</b></font>"));
    // 52 is one past the last card: 52 % 13 = 0 still gives a two, but 52 / 13 = 4 is no suit.
    EXPECT_EQ(guiLog::translateCardCode(52).at(0), QStringLiteral("2"));
    EXPECT_EQ(guiLog::translateCardCode(52).at(1), QStringLiteral("ERROR"));
    // -1 % 13 stays -1 in C++, which is no rank, while -1 / 13 is 0, the diamonds. That fits the
    // error rank with a diamonds mark in the board line above.
    EXPECT_EQ(guiLog::translateCardCode(-1).at(0), QStringLiteral("ERROR"));
    // 21 = 13 + 8, and the ninth rank from the two is the ten, written as one letter.
    EXPECT_EQ(guiLog::translateCardCode(21).at(0), QStringLiteral("T"));
}

TEST_F(GuiLogTest, WinsLeavesAndShownCards)
{
    // The last argument tells the main pot from a side pot; it decides both the colour and the
    // "(side pot)" ending.
    logPane->logPlayerWinsMsg(QStringLiteral("Max"), 300, true);
    EXPECT_EQ(lastLine(), QStringLiteral("Max wins $300"));
    EXPECT_EQ(lastColour(), style(&GameTableStyleReader::getLogWinnerMainPotColor));
    logPane->logPlayerWinsMsg(QStringLiteral("Max"), 50, false);
    EXPECT_EQ(lastLine(), QStringLiteral("Max wins $50 (side pot)"));
    EXPECT_EQ(lastColour(), style(&GameTableStyleReader::getLogWinnerSidePotColor));

    logPane->logPlayerSitsOut(QStringLiteral("Lou"));
    EXPECT_EQ(lastLine(), QStringLiteral("Lou sits out"));
    // The reason code picks the wording: 201 reports a lost connection, 202 a player who left.
    logPane->logPlayerLeftMsg(QStringLiteral("Lou"), 201);
    EXPECT_EQ(lastLine(), QStringLiteral("Lou was disconnected from the game!"));
    logPane->logPlayerLeftMsg(QStringLiteral("Lou"), 202);
    EXPECT_EQ(lastLine(), QStringLiteral("Lou has left the game!"));
    logPane->logNewGameAdminMsg(QStringLiteral("Kim"));
    EXPECT_EQ(lastLine(), QStringLiteral("Kim is game admin now!"));
    EXPECT_EQ(lastColour(), style(&GameTableStyleReader::getLogNewGameAdminColor));
    logPane->logPlayerWinGame(QStringLiteral("Kim"), 2);
    // This message ends with a line break, so the last block is empty and lastLine() would find
    // nothing; the end of the whole text is checked instead.
    EXPECT_TRUE(table->ui->textBrowser_Log->toPlainText().endsWith(QStringLiteral("Kim wins game 2!\n")));

    // The verb comes from the caller.
    logPane->logFlipHoleCardsMsg(QStringLiteral("Ann"), 0, 1, -1, QStringLiteral("has"));
    EXPECT_EQ(lastLine(), QStringLiteral("Ann has [2") + QString(QChar(0x2666)) + QStringLiteral(",3")
                              + QString(QChar(0x2666)) + QStringLiteral("]"));
}

TEST_F(GuiLogTest, NamesAreShownAsTextNeverAsMarkup)
{
    // Lines are inserted as markup, so the name has to be escaped first. Otherwise its tags would
    // turn into formatting and vanish from the text.
    logPane->logPlayerActionMsg(QStringLiteral("<b>Eve</b><img src=x>"), 2, 0);
    EXPECT_EQ(lastLine(), QStringLiteral("<b>Eve</b><img src=x> checks."));
}

// A seat drawn under a stand-in gets its player's name late: through the front end, as the
// network client tells it, the pane writes the name over the stand-in in every line it wrote,
// each line keeping its colour and style, and leaves alone a stand-in that only starts like it.
TEST_F(GuiLogTest, ALateNameReplacesTheStandInInEveryLine)
{
    gui->logNewGameHandMsg(1, 102);
    gui->logNewBlindsSetsMsg(10, 20, "Ann", "#102");
    gui->logPlayerActionMsg("#102", 3, 20);
    gui->logPlayerWinsMsg("#1020", 40, true);
    gui->logPlayerSitsOut("#102");
    // The new name contains a tag as well, so the replacement too must go in as text.
    gui->logPlayerRenamed("#102", "Cid <i>");
    // Lets whatever the front end has queued reach the pane before the document is read.
    QCoreApplication::processEvents();

    QTextDocument *document = table->ui->textBrowser_Log->document();
    QStringList lines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines << block.text();
    EXPECT_EQ(lines, QStringList({"## Game: 1 | Hand: 102 ##", "Ann posts small blind ($10)",
                                  "Cid <i> posts big blind ($20)", "Cid <i> calls $20.", "#1020 wins $40",
                                  "Cid <i> sits out"}));
    // The name takes the stand-in's format: the sitting-out line's colour and italics.
    QTextCursor inName(document->findBlockByNumber(5));
    // A cursor reports the format of the character before it, so it moves past the first letter to
    // read the name's own format.
    inName.movePosition(QTextCursor::Right);
    EXPECT_EQ(inName.charFormat().foreground().color().name().mid(1),
              style(&GameTableStyleReader::getLogPlayerSitsOutColor));
    EXPECT_TRUE(inName.charFormat().fontItalic());

}

// The test body triggers nothing itself: the clean-up has run by then, between configure() filling
// the folder and the end of the set-up.
class GuiLogCleanupTest : public TableFixture
{
protected:
    void configure(ConfigFile &c) override
    {
        logDir = QString::fromStdString(home->base()) + QStringLiteral("/logs");
        QDir().mkpath(logDir);
        auto touch = [this](const QString &name) {
            QFile file(logDir + QLatin1Char('/') + name);
            // A failed assertion leaves only this lambda, not configure(). The file stays empty,
            // since only names and presence matter here.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        };
        // Ages are counted back from today, so the test does not depend on the calendar.
        const QDate today = QDate::currentDate();
        // Each database with the rollback journal that a crash during a commit leaves.
        for (const QString &name : {QStringLiteral("tavolex-log-%1_101010.tlg").arg(today.addDays(-1).toString(Qt::ISODate)),
                                    QStringLiteral("tavolex-log-%1_101010.tlg").arg(today.addDays(-2).toString(Qt::ISODate)),
                                    QStringLiteral("tavolex-log-notes.tlg")}) {
            touch(name);
            touch(name + QStringLiteral("-journal"));
        }
        // Far older than the limit, but not a .tlg database, so it has to stay.
        touch(QStringLiteral("tavolex-log-%1_101010.txt").arg(today.addDays(-9).toString(Qt::ISODate)));
        c.writeConfigInt("LogOnOff", 1);
        c.writeConfigString("LogDir", logDir.toStdString());
        // One day of storage: yesterday's database is kept, the one from two days ago goes. The
        // notes database has no date in its name and stays too.
        c.writeConfigInt("LogStoreDuration", 1);
    }
    QString logDir;
};

TEST_F(GuiLogCleanupTest, OldDatabasesGoWithTheirJournalsOnlyTheirOwnFilesAreTouched)
{
    const QStringList left = QDir(logDir).entryList(QDir::Files, QDir::Name);
    const QDate today = QDate::currentDate();
    const QString kept = QStringLiteral("tavolex-log-%1_101010.tlg").arg(today.addDays(-1).toString(Qt::ISODate));
    const QString aged = QStringLiteral("tavolex-log-%1_101010.tlg").arg(today.addDays(-2).toString(Qt::ISODate));
    const QStringList expected{QStringLiteral("tavolex-log-%1_101010.txt").arg(today.addDays(-9).toString(Qt::ISODate)),
                               kept, kept + "-journal", QStringLiteral("tavolex-log-notes.tlg"),
                               QStringLiteral("tavolex-log-notes.tlg-journal")};
    // The directory listing comes ordered by name, so the expected names are sorted before the
    // lists are compared item by item.
    QStringList sortedExpected = expected;
    sortedExpected.sort();
    EXPECT_EQ(left, sortedExpected) << "the aged " << aged.toStdString() << " and its journal go, nothing else";
}

} // namespace

/*
 * Checks the table window as a whole: its fixed form, its pacing intervals and timers, its first
 * set-up for a game and the layout of the board. Most tests use the table as the fixture builds
 * it, while derived fixtures write the config first, to get a table without side panes or in
 * another style. The layout tests show the window, let Qt finish its layout and then compare
 * rectangles, running once for each pair of style and window size.
 */
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <tuple>
#include <QTimer>
#include <algorithm>

#include "gui/qt/gametable/mycardspixmaplabel.h"
#include "gui/qt/styles/carddeckstylereader.h"
#include "gui/qt/styles/gametablestylereader.h"
#include "support/cardnotation.h"
#include "support/handnames.h"
#include "boardgeometry.h"
#include "networktablefixture.h"
#include "tablefixture.h"

namespace {

using TableTest = TableFixture;

TEST_F(TableTest, FormHasTenFixedSeatsAndNamedChildren)
{
    for (int i = 0; i < gameTableImpl::SeatCount; ++i) {
        QGroupBox *box = table->seatGroupBoxes[i];
        ASSERT_NE(box, nullptr) << i;
        // Equal minimum and maximum sizes are what keep a seat box from growing with the window.
        EXPECT_EQ(box->minimumSize(), QSize(190, 142));
        EXPECT_EQ(box->maximumSize(), QSize(190, 142));
        EXPECT_EQ(table->seatCardLabels[i][0]->objectName(), QStringLiteral("pixmapLabel_card%1a").arg(i));
        EXPECT_EQ(table->seatCardLabels[i][1]->objectName(), QStringLiteral("pixmapLabel_card%1b").arg(i));
        // The cash labels of seats 0, 8 and 9 are two pixels lower than the others.
        const int cashHeight = (i == 0 || i == 8 || i == 9) ? 12 : 14;
        EXPECT_EQ(table->seatCashLabels[i]->height(), cashHeight) << i;
        // The first index is the star and the second the seat, and the name counts stars from 1: k
        // = 2 at seat 7 is "label_Star37".
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(table->seatStarLabels[k][i]->objectName(), QStringLiteral("label_Star%1%2").arg(k + 1).arg(i));
    }
    EXPECT_EQ(table->minimumSize(), QSize(1024, 621));
    // Only the human's cards and action label reach back to the table.
    EXPECT_EQ(table->ui->tabWidget_Left->indexOf(table->ui->tab_Kick), -1);
    EXPECT_FALSE(table->ui->pushButton_showMyCards->isVisibleTo(table));
    for (QWidget *control : table->actionControls)
        EXPECT_FALSE(control->isVisibleTo(table));
}

TEST_F(TableTest, TabTitlesArePaddedWithOneBlank)
{
    // The blanks belong to the title, so code that compares tab texts has to include them.
    EXPECT_EQ(table->ui->tabWidget_Right->tabText(0), QStringLiteral(" Log "));
    EXPECT_EQ(table->ui->tabWidget_Left->tabText(0), QStringLiteral(" Hands "));
    EXPECT_EQ(table->ui->tabWidget_Left->currentWidget(), table->ui->tab_editTip);
}

TEST_F(TableTest, IntervalsAreMultiplesOfElevenMinusTheSpeed)
{
    table->setGameSpeed(1);
    // At speed 1 the factor is 11 - 1 = 10, so each entry is ten times its interval's unit: 3500
    // stands for a unit of 350. The order follows the Interval enum, and a new interval needs an
    // entry here.
    const int atSpeed1[] = {100, 500, 1000, 1500, 2000, 1800, 300, 3500, 1000, 400, 700, 1000};
    for (int i = 0; i < gameTableImpl::IntervalCount; ++i)
        EXPECT_EQ(table->getInterval(static_cast<gameTableImpl::Interval>(i)), atSpeed1[i]) << i;
    // At speed 11 the factor is 0, which takes the waiting out of all intervals.
    table->setGameSpeed(11);
    for (int i = 0; i < gameTableImpl::IntervalCount; ++i)
        EXPECT_EQ(table->getInterval(static_cast<gameTableImpl::Interval>(i)), 0) << i;
}

TEST_F(TableTest, StopTimerStopsThePacingTimersOnly)
{
    // A hundred seconds is far longer than the test runs, so a timer found inactive below was
    // stopped and did not simply fire.
    for (int i = 0; i < gameTableImpl::PacingTimerCount; ++i)
        table->getPacingTimer(i)->start(100000);
    QList<QTimer *> others;
    // The table's other timers are found by elimination: direct children that are not among the
    // pacing timers.
    for (QTimer *timer : table->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly)) {
        bool pacing = false;
        for (int i = 0; i < gameTableImpl::PacingTimerCount; ++i)
            pacing = pacing || timer == table->getPacingTimer(i);
        if (!pacing)
            others << timer;
    }
    // A new timer owned directly by the table changes this count. Whoever adds one has to decide
    // whether stopTimer should stop it.
    ASSERT_EQ(others.size(), 3);
    for (QTimer *timer : others)
        timer->start(100000);

    table->stopTimer();
    for (int i = 0; i < gameTableImpl::PacingTimerCount; ++i)
        EXPECT_FALSE(table->getPacingTimer(i)->isActive()) << i;
    for (QTimer *timer : others)
        EXPECT_TRUE(timer->isActive());
    // The winner blink is the one repeating pacing timer, and the last one stopped.
    EXPECT_FALSE(table->getPacingTimer(gameTableImpl::PacingTimerCount - 1)->isSingleShot());
}

TEST_F(TableTest, InitGuiOfALocalGameTakesTheSpeedAndTitle)
{
    config->writeConfigInt("ShowPotPercentButtons", 0);
    // With no client attached the table takes the speed as given.
    table->initGui(7);
    EXPECT_EQ(table->getGameSpeed(), 7);
    // Speed 7 gives the factor 11 - 7 = 4.
    EXPECT_EQ(table->getInterval(gameTableImpl::startNewHandInterval), 4 * 350);
    EXPECT_EQ(table->ui->horizontalSlider_speed->minimum(), 1);
    EXPECT_EQ(table->ui->horizontalSlider_speed->value(), 7);
    EXPECT_TRUE(table->windowTitle().startsWith(QStringLiteral("Tavolex 2.1.3")));
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(table->actionControls[i]->isVisibleTo(table)) << i;
    for (int i = 6; i < 9; ++i)
        EXPECT_FALSE(table->actionControls[i]->isVisibleTo(table)) << i;
    EXPECT_EQ(table->ui->label_Pot->text(), QStringLiteral("Pot"));
    EXPECT_EQ(table->ui->label_handNumber->text(), QStringLiteral("Hand:"));
}

// A table set up for its first game shows the speed beside the slider, also when the speed is
// the slider's minimum: a local game at speed 1, and a LAN or internet joiner whose host plays
// at 11 (its table runs at 12 - 11 = 1, and the slider cannot go below it).
class SpeedLabelTest : public NetworkTableFixture, public ::testing::WithParamInterface<std::tuple<bool, int>>
{
};

TEST_P(SpeedLabelTest, AFreshTableShowsItsSpeed)
{
    // The first value says whether the table belongs to a network joiner, the second is the speed.
    const auto [joined, speed] = GetParam();
    if (joined) {
        session = window->getSession();
        // The client is attached before initGui, so that the table is set up as that of a joined
        // network game.
        client = std::make_shared<FakeSessionClient>();
        session->attachNetworkClient(client, Session::GAME_TYPE_NETWORK);
    }
    table->initGui(speed);
    ASSERT_EQ(table->ui->horizontalSlider_speed->value(), speed);
    EXPECT_EQ(table->ui->label_speedString->text(), QStringLiteral("Speed:"));
    // QSlider signals a value just when it changes. A slider already at its minimum stays silent
    // when set to 1, so a label filled by that signal alone would show nothing at this speed.
    EXPECT_EQ(table->ui->label_speedValue->text(), QString::number(speed));

    // A picture for a person to look at, made only on request.
    const QString shots = qEnvironmentVariable("TAVOLEX_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        // The window is shown and its events are handled first, so that the picture has the final
        // layout.
        table->show();
        QCoreApplication::processEvents();
        const QString kind = joined ? QStringLiteral("joined") : QStringLiteral("local");
        table->grab().save(QStringLiteral("%1/speed-%2-%3.png").arg(shots, kind).arg(speed));
        table->hide();
    }
}

// Two kinds of table and two speeds make four runs.
INSTANTIATE_TEST_SUITE_P(LocalAndJoined, SpeedLabelTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(1, 7)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, int>> &info) {
                             // The names read like "JoinedAtSpeed7"; GoogleTest wants them unique
                             // and made of letters and digits.
                             return std::string(std::get<0>(info.param) ? "Joined" : "Local") + "AtSpeed"
                                    + std::to_string(std::get<1>(info.param));
                         });

TEST_F(TableTest, RoundLabelsNameTheRoundOrAnError)
{
    // Rounds 0 to 3 have names and 4 gives an empty label, while numbers on either side of that
    // range show the error text.
    const std::pair<int, const char *> cases[] = {{0, "Preflop"}, {1, "Flop"},         {2, "Turn"},
                                                  {3, "River"},   {4, ""},             {5, "!!! ERROR !!!"},
                                                  {-1, "!!! ERROR !!!"}};
    for (const auto &c : cases) {
        table->refreshGameLabels(c.first);
        EXPECT_EQ(table->ui->textLabel_handLabel->text(), QString::fromLatin1(c.second)) << c.first;
    }
}

TEST_F(TableTest, ActionLabelsSitWhereTheDeckWantsThemWithoutDrift)
{
    // The card deck decides the height: with big indexes the labels sit 24 pixels lower, 80
    // against 56 at seat 4 and 67 against 43 at seat 0.
    const bool big = table->getCardDeckStyle()->getBigIndexesActionBottom() == QLatin1String("1");
    // The second pass runs after another positioning call. If that call moved a label from where
    // it stands instead of from a fixed place, the label would now be off by the same step again.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(table->seatActionLabels[4]->y(), big ? 80 : 56);
        EXPECT_EQ(table->seatActionLabels[0]->y(), big ? 67 : 43);
        EXPECT_EQ(table->seatActionLabels[4]->x(), 67);
        table->checkActionLabelPosition();
    }
}

class TableWithoutPanesTest : public TableFixture
{
protected:
    // The switches are off before the table exists, so this covers its construction, not a later
    // change of the settings.
    void configure(ConfigFile &c) override
    {
        c.writeConfigInt("ShowCardsChanceMonitor", 0);
        c.writeConfigInt("ShowLeftToolBox", 0);
        c.writeConfigInt("ShowRightToolBox", 0);
    }
};

TEST_F(TableWithoutPanesTest, PaneSwitchesHideToolBoxesAndTheChanceTab)
{
    // Two tabs on the right mean that Chance was left out; Log stays in front.
    EXPECT_EQ(table->ui->tabWidget_Right->count(), 2);
    EXPECT_EQ(table->ui->tabWidget_Right->currentIndex(), 0);
    EXPECT_EQ(table->ui->tabWidget_Right->tabText(1), QStringLiteral(" Away "));
    EXPECT_FALSE(table->ui->groupBox_LeftToolBox->isVisibleTo(table));
    EXPECT_FALSE(table->ui->groupBox_RightToolBox->isVisibleTo(table));
    // The log switch brings back the whole tool box, although the setting for it is still 0.
    table->switchLogWindow();
    EXPECT_TRUE(table->ui->groupBox_RightToolBox->isVisibleTo(table));
}

// The table in a given style and window size.
class BoardLayoutTest : public TableFixture, public ::testing::WithParamInterface<std::tuple<const char *, QSize>>
{
protected:
    void configure(ConfigFile &c) override
    {
        const char *style = std::get<0>(GetParam());
        // An empty style name writes nothing, which leaves the table on its default style. The
        // path is joined from two string literals, so the macro must expand to one.
        if (*style)
            c.writeConfigString("CurrentGameTableStyle", std::string(TAVOLEX_BUILD_DATA_DIR "/") + style);
    }

    // The table of a game under way: the pot, no bets, and the game and hand counters.
    void initBoard(const QString &pot, const QString &game, const QString &hand)
    {
        // The set-up comes first, so that it cannot overwrite the texts that follow.
        table->initGui(5);
        table->ui->textLabel_Pot->setText(pot);
        table->ui->textLabel_Sets->setText(QStringLiteral("$0"));
        table->ui->label_gameNumberValue->setText(game);
        table->ui->label_handNumberValue->setText(hand);
    }
};

// At a showdown the winning hand's name shows on the board, and the pot and the hand counters
// beside the cards stay whole and apart: every label keeps the height its text needs.
TEST_P(BoardLayoutTest, WinningCombinationLeavesPotAndCountersReadable)
{
    initBoard(QStringLiteral("$12,340"), QStringLiteral("2"), QStringLiteral("17"));
    table->ui->textLabel_handLabel->setText(QStringLiteral("River"));
    table->resize(std::get<1>(GetParam()));
    table->show();
    QLabel *combination = table->ui->label_WinningCombination;
    // The name is drawn by the style itself, so the picture has the size that the board must find
    // room for.
    const QPixmap name = table->getGameTableStyle()->renderActionStyleText(QStringLiteral("Full House, Kings full of Tens"));
    // The board is measured without the name first. A failure in that round is then not due to the
    // name, and the trace says which round it was.
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "winning combination shown" : "no winning combination");
        combination->setPixmap(shown ? name : QPixmap());
        // Setting the pixmap merely asks for a new layout. The posted request is delivered, the
        // layout is activated and the remaining events are handled; without these steps the
        // rectangles below could still be the old ones.
        QCoreApplication::sendPostedEvents();
        table->centralWidget()->layout()->activate();
        QCoreApplication::processEvents();
        // Each pair is one column, upper label first, and the check that the two do not run into
        // each other relies on that order.
        const QList<QList<QLabel *>> columns{
            {table->ui->label_Total, table->ui->label_Sets}, {table->ui->textLabel_Pot, table->ui->textLabel_Sets},
            {table->ui->label_gameNumber, table->ui->label_handNumber},
            {table->ui->label_gameNumberValue, table->ui->label_handNumberValue}};
        for (const QList<QLabel *> &column : columns) {
            // A label lower than its size hint would cut off its text.
            for (QLabel *label : column)
                EXPECT_GE(label->height(), label->sizeHint().height()) << label->objectName().toStdString();
            const QRect upper = column[0]->geometry(), lower = column[1]->geometry();
            EXPECT_LE(upper.bottom(), lower.top()) << column[0]->objectName().toStdString();
        }
        if (shown) {
            // A picture for a person to look at, made only on request.
            const QString shots = qEnvironmentVariable("TAVOLEX_SCREENSHOT_DIR");
            if (!shots.isEmpty())
                table->grab().save(QStringLiteral("%1/showdown-%2-%3x%4.png")
                                       .arg(shots, *std::get<0>(GetParam()) ? QStringLiteral("tessel1") : QStringLiteral("default"))
                                       .arg(table->width())
                                       .arg(table->height()));
            EXPECT_TRUE(combination->isVisible());
            EXPECT_GE(combination->height(), name.height());
            EXPECT_GE(combination->width(), name.width());
            // The label's corner is mapped into the board's coordinates, since its own geometry
            // refers to its direct parent, which need not be the board.
            const QRect onBoard = QRect(combination->mapTo(table->ui->groupBox_Board, QPoint(0, 0)), combination->size());
            EXPECT_TRUE(table->ui->groupBox_Board->rect().contains(onBoard));
        }
    }
}

// The width of a name in the font of its picture at the style's size.
qreal handNameWidth(const QString &name)
{
    // Family, size and weight must match the font in which the name is drawn; otherwise another
    // name could be the widest, and the longest case would go unchecked.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(17);
    font.setWeight(QFont::Bold);
    return QFontMetricsF(font).horizontalAdvance(name);
}

// The widest name of each hand class with every tie-break named.
std::vector<QString> widestHandNamesOnTheTable()
{
    std::vector<QString> names;
    // The helper finds the names and leaves the measuring to the callback, so "widest" means
    // pixels in this font and not the number of letters.
    for (const std::string &name :
         widestHandNames([](const std::string &n) { return handNameWidth(QString::fromStdString(n)); }))
        names.push_back(QString::fromStdString(name));
    return names;
}

// At a showdown the whole name of the winning hand shows on the board, however long, and no
// part of it lies over the pot, the round or the counters beside the cards, nor off the board.
TEST_P(BoardLayoutTest, LongestHandNamesLeaveTheCountersClear)
{
    // Long amounts and two-digit counters make the labels beside the cards wide, which leaves the
    // name less room.
    initBoard(QStringLiteral("$1,234,560"), QStringLiteral("12"), QStringLiteral("35"));
    const std::vector<int> board = parseCards("7c 7d 2h 2s 9c");
    // The five cards are set by hand, so the board has its full row of cards without a game being
    // played.
    for (int i = 0; i < 5; ++i)
        table->boardCardLabels[i]->setPixmap(table->cardPixmap(board[size_t(i)]), false);
    table->resize(std::get<1>(GetParam()));
    table->show();
    QLabel *combination = table->ui->label_WinningCombination;

    const std::vector<QString> names = widestHandNamesOnTheTable();
    // There is one name for each hand class. The pictures at the end take names[2] as two pair, so
    // the order matters as well as the count.
    ASSERT_EQ(names.size(), 10u);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        // This takes the table's own way of showing a winner, where the test above sets a picture
        // on the label directly.
        table->showWinningCombination(name);
        QCoreApplication::sendPostedEvents();
        table->centralWidget()->layout()->activate();
        QCoreApplication::processEvents();
        // Without a picture there would be no painted area, and the checks below would say
        // nothing.
        ASSERT_FALSE(combination->pixmap().isNull());
        // The painted area is compared instead of the label, because a label may be larger than
        // its picture and reach over a counter without hiding it.
        const QRect painted = paintedWinningCombination(*table);
        // Both rectangles are in board coordinates, so they can be compared directly.
        EXPECT_TRUE(onBoard(*table, combination).contains(painted)) << "name cut off by its label";
        EXPECT_TRUE(table->ui->groupBox_Board->rect().contains(painted)) << "name cut off by the board";
        for (QLabel *counter : boardCounters(*table))
            EXPECT_FALSE(painted.intersects(onBoard(*table, counter))) << counter->objectName().toStdString();
    }

    // Pictures for a person to look at, made only on request: the widest two pair, the kind of
    // the board, and the widest name of all.
    const QString shots = qEnvironmentVariable("TAVOLEX_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        const QString style = *std::get<0>(GetParam()) ? QStringLiteral("tessel1") : QStringLiteral("default");
        // The widest name is found by measuring again, since the list is ordered by hand class and
        // not by width.
        const QString widest = *std::max_element(names.begin(), names.end(), [](const QString &a, const QString &b) {
            return handNameWidth(a) < handNameWidth(b);
        });
        // The same label is used for both pictures, so each name is shown and its events handled
        // before the window is grabbed.
        for (const auto &[kind, name] : {std::pair{QStringLiteral("twopair"), names[2]}, std::pair{QStringLiteral("widest"), widest}}) {
            table->showWinningCombination(name);
            QCoreApplication::processEvents();
            table->grab().save(QStringLiteral("%1/handname-%2-%3-%4x%5.png")
                                   .arg(shots, kind, style)
                                   .arg(table->width())
                                   .arg(table->height()));
        }
    }
}

// Two styles and five sizes give ten runs of each layout test. The smallest size, 1024 by 621, is
// the table's minimum and so the tightest case; the last two share a width and differ in height.
INSTANTIATE_TEST_SUITE_P(StylesAndSizes, BoardLayoutTest,
                         ::testing::Combine(::testing::Values("", "gfx/gui/table/tessel1/tessel1tablestyle.xml"),
                                            ::testing::Values(QSize(1024, 621), QSize(1400, 860), QSize(1500, 905),
                                                              QSize(1920, 1160), QSize(1920, 1280))));

} // namespace

/*
 * Checks the seat labels on their own, without a table or a game: the time-out bar, the shortened
 * names and the style sheets. Much of the arithmetic sits in static functions that are called with
 * plain numbers. Where the running state matters, the frames are stepped by hand, so no test waits
 * for a real timer.
 */
#include <QTimer>
#include <gtest/gtest.h>

#include "gui/chat/guitestapp.h"
#include "gui/qt/gametable/mynamelabel.h"
#include "gui/qt/gametable/mytimeoutlabel.h"
#include "gui/qt/gametable/seatlabelstyle.h"

namespace {

class SeatLabelsTest : public ::testing::Test
{
protected:
    // Qt needs an application object before the first widget is built, so it is made sure of here.
    void SetUp() override { ensureGuiApplication(); }
};

TEST_F(SeatLabelsTest, TimeoutIntervalFollowsTheTimeout)
{
    // From 9 s on the values equal the time after the first three seconds divided by 52 and cut to
    // whole milliseconds: 10 s gives 7000 / 52 = 134, and 20 s gives 17000 / 52 = 326. The shorter
    // time-outs do not follow that division.
    const std::pair<int, int> cases[] = {{4, 114}, {5, 114}, {6, 119}, {7, 157},  {8, 197},
                                         {9, 115}, {10, 134}, {20, 326}, {60, 1096}};
    for (const auto &c : cases)
        EXPECT_EQ(MyTimeoutLabel::frameIntervalFor(c.first), c.second) << c.first << " s";
}

TEST_F(SeatLabelsTest, TimeoutBelowFourSecondsIsIgnored)
{
    MyTimeoutLabel label;
    label.startTimeOutAnimation(3, true);
    EXPECT_FALSE(label.isRunning());
    EXPECT_FALSE(label.getFrameTimer()->isActive());
}

TEST_F(SeatLabelsTest, TimeoutStartsItsTimerAndShowsTheBarAfterAboutThreeSeconds)
{
    MyTimeoutLabel label;
    label.startTimeOutAnimation(4, false);
    EXPECT_TRUE(label.isRunning());
    EXPECT_EQ(label.getFrameTimer()->interval(), 114);
    // 26 frames of 114 ms last 2964 ms, the most whole frames that fit into three seconds.
    EXPECT_EQ(label.getFramesBeforeBar(), 26);
    EXPECT_EQ(label.getBarWidth(), MyTimeoutLabel::BarWidth);

    // A start while the label is running replaces the old interval; 9 frames of 326 ms last 2934
    // ms.
    label.startTimeOutAnimation(20, false);
    EXPECT_EQ(label.getFrameTimer()->interval(), 326);
    EXPECT_EQ(label.getFramesBeforeBar(), 9);

    label.stopTimeOutAnimation();
    EXPECT_FALSE(label.isRunning());
    EXPECT_FALSE(label.getFrameTimer()->isActive());
}

TEST_F(SeatLabelsTest, BarShrinksWithTheRealTimeLeft)
{
    // Full at three seconds, empty at the time-out, never wider than the bar; an early first
    // measurement keeps the bar instead of ending it.
    EXPECT_EQ(MyTimeoutLabel::barWidthFor(3000, 10), 52);
    // Half of the seven seconds after the third is gone, so half of 52 is left.
    EXPECT_EQ(MyTimeoutLabel::barWidthFor(6500, 10), 26);
    EXPECT_EQ(MyTimeoutLabel::barWidthFor(10000, 10), 0);
    // Past the time-out the result turns negative, which sets it apart from the exact end at 0.
    EXPECT_LT(MyTimeoutLabel::barWidthFor(10200, 10), 0);
    // 1100 ms are left of a span of 1000 ms, which would give 57 without the cap.
    EXPECT_EQ(MyTimeoutLabel::barWidthFor(2900, 4), 52);
    EXPECT_EQ(MyTimeoutLabel::barWidthFor(0, 60), 52);
}

TEST_F(SeatLabelsTest, OnlyTheOwnSeatMarksItsTurnSoundOnce)
{
    for (bool own : {true, false}) {
        MyTimeoutLabel label;
        label.startTimeOutAnimation(4, own);
        // These frames pass before the bar begins, and the sound mark must still be unset after
        // the last of them.
        for (int i = 0; i < label.getFramesBeforeBar(); ++i)
            label.nextTimeOutAnimationFrame();
        EXPECT_FALSE(label.isSoundPlayed());
        label.nextTimeOutAnimationFrame();
        label.nextTimeOutAnimationFrame();
        EXPECT_EQ(label.isSoundPlayed(), own);
        // A new start plays again.
        label.startTimeOutAnimation(4, own);
        EXPECT_FALSE(label.isSoundPlayed());
    }
}

TEST_F(SeatLabelsTest, LongNamesAreCutToTenCharactersAndAnEllipsis)
{
    EXPECT_EQ(MyNameLabel::shortenedName(QStringLiteral("Thirteen_char")), QStringLiteral("Thirteen_char"));
    // The limit is 13 characters: a name of 14 becomes 10 plus three dots, which is 13 again.
    EXPECT_EQ(MyNameLabel::shortenedName(QStringLiteral("Fourteen_chars")), QStringLiteral("Fourteen_c..."));
    // A character outside the basic plane is never split.
    const QString emoji = QString::fromUtf8("123456789\xF0\x9F\x98\x80" "abcdef");
    // The emoji takes two UTF-16 units, the tenth and eleventh, so the cut moves back to nine. Its
    // literal ends before "abcdef", because those letters are hex digits and would be read into
    // the last escape.
    EXPECT_EQ(MyNameLabel::shortenedName(emoji), QStringLiteral("123456789..."));
}

TEST_F(SeatLabelsTest, SeatLabelSheetsUseTheColourOrItsDimmedForm)
{
    const QString font = QStringLiteral("font-family: \"Lucida Grande\";");
    EXPECT_EQ(seatLabelStyleSheet(font, QStringLiteral("11"), QStringLiteral("f0a0b0"), false),
              QStringLiteral("QLabel { font-family: \"Lucida Grande\"; font-size: 11px; font-weight: bold; color: "
                             "#f0a0b0; }"));
    // The dimmed form splits the hex colour into decimals, f0 = 240, a0 = 160 and b0 = 176, and
    // adds the alpha of 80.
    EXPECT_EQ(seatLabelStyleSheet(font, QStringLiteral("10"), QStringLiteral("f0a0b0"), true),
              QStringLiteral("QLabel { font-family: \"Lucida Grande\"; font-size: 10px; font-weight: bold; color: "
                             "rgba(240, 160, 176, 80); }"));
}

TEST_F(SeatLabelsTest, NameLabelWithoutATableShowsThePlainName)
{
    MyNameLabel label;
    label.setText(QStringLiteral("<b>Eve</b>"));
    EXPECT_EQ(label.text(), QStringLiteral("<b>Eve</b>"));
}

} // namespace

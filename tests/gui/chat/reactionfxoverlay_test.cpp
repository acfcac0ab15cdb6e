/*
 * Checks the emoji animation drawn over a table: the motion curves, the particles chosen for an
 * emoji, and the life of a burst. The curves are static functions of the age in milliseconds and
 * are tested without a widget. Each play call adds a burst to the end of activeBursts, with
 * particles spread at random within limits, so the tests check ranges and not exact places. The
 * overlay shows itself for the first burst, drops bursts on its frame ticks once they are too old,
 * and hides when none is left.
 */
#include "gui/qt/chat/reactionfxoverlay.h"

#include "guitestapp.h"
#include "support/manualclock.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cmath>

namespace {

QString e(std::initializer_list<char32_t> points)
{
    return QString::fromUcs4(points.begin(), qsizetype(points.size()));
}

// Gives the direction in degrees from -180 to 180. As y grows downwards on a widget, negative
// angles point up: dx 0 and dy -70 give -90.
double angleOf(const ReactionFxOverlay::Particle &p)
{
    return std::atan2(p.dy, p.dx) * 180.0 / 3.14159265358979323846;
}

} // namespace

TEST(ReactionFxOverlay, EmojiMotionHitsItsKeyFrames)
{
    using O = ReactionFxOverlay;
    struct Frame {
        qint64 t;
        double value;
    };
    const auto check = [](double (*fn)(qint64), std::initializer_list<Frame> frames, const char *what) {
        for (const Frame &f : frames)
            EXPECT_NEAR(fn(f.t), f.value, 1e-9) << what << " at " << f.t;
    };
    // The first rise slows towards its end: at 165 of 330 ms it has already covered 0.75 of the 22
    // pixels. After that 880 lies midway between 330 and 1430, and -66 midway between -22 and
    // -110. Past 2000 ms the offset holds its last value.
    check(O::emojiOffsetY,
          {{0, 0}, {165, -22 * 0.75}, {330, -22}, {880, -66}, {1430, -110}, {2000, -160}, {2400, -160}}, "y");
    // At 1390 ms, midway between 780 and 2000, the scale is midway between 1.05 and 0.9.
    check(O::emojiScale, {{0, 0.2}, {330, 1.45}, {780, 1.05}, {1390, 0.975}, {2000, 0.9}}, "scale");
    check(O::emojiOpacity, {{0, 0}, {125, 0.5}, {250, 1}, {1400, 1}, {1700, 0.5}, {2000, 0}, {2400, 0}}, "opacity");
    // The pop-up overshoots before it settles.
    EXPECT_GT(O::emojiScale(250), 1.45);

    EXPECT_NEAR(O::emojiRotation(O::Sway, 0), -8, 1e-9);
    EXPECT_NEAR(O::emojiRotation(O::Sway, 500), 5, 1e-9);
    EXPECT_NEAR(O::emojiRotation(O::Sway, 1300), -3, 1e-9);
    EXPECT_NEAR(O::emojiRotation(O::Sway, 2000), 8, 1e-9);
    // The wobble swings from one side to the other every 110 ms and ends after six swings, at 660
    // ms, with a jump to 0 and not an easing out.
    EXPECT_NEAR(O::emojiRotation(O::Wobble, 0), 14, 1e-9);
    EXPECT_NEAR(O::emojiRotation(O::Wobble, 110), -14, 1e-9);
    EXPECT_NEAR(O::emojiRotation(O::Wobble, 220), 14, 1e-9);
    EXPECT_NE(O::emojiRotation(O::Wobble, 659), 0);
    EXPECT_EQ(O::emojiRotation(O::Wobble, 660), 0); // stops at once
    // Two full turns in 1800 ms, slowing down: half the time already gives three quarters of the
    // turn, 540 degrees.
    EXPECT_NEAR(O::emojiRotation(O::Spin, 1800), 720, 1e-9);
    EXPECT_NEAR(O::emojiRotation(O::Spin, 900), 720 * 0.75, 1e-9);
}

TEST(ReactionFxOverlay, EmojiChoosesItsPreset)
{
    ensureGuiApplication();
    QWidget table;
    table.resize(640, 400);
    ReactionFxOverlay overlay(&table);
    struct Case {
        QString emoji;
        int count;
        int rotation;
        bool ring;
        int glyphSize;
        double distance, angleFrom, angleTo;
    };
    // The columns are particle count, rotation, ring, glyph size, distance and the range of
    // angles. A range such as -150 to -30 is a fan that opens upwards, and -180 to 180 is a full
    // circle.
    const std::vector<Case> cases{
        {e({0x1F525}), 9, ReactionFxOverlay::Wobble, false, 14, 70, -150, -30},
        {e({0x1F4B0}), 12, ReactionFxOverlay::Sway, false, 16, 72, -170, -10},
        {e({0x1F92F}), 8, ReactionFxOverlay::Sway, true, 15, 70, -180, 180},
        {e({0x1F3B0}), 9, ReactionFxOverlay::Spin, false, 14, 66, -180, 180},
        {e({0x1F602}), 7, ReactionFxOverlay::Wobble, false, 13, 55, -180, 180},
        {e({0x2764, 0xFE0F}), 7, ReactionFxOverlay::Sway, false, 12, 54, -180, 180},
        {e({0x1F60D}), 8, ReactionFxOverlay::Sway, false, 16, 64, -160, -20},
    };
    for (const Case &c : cases) {
        overlay.play(c.emoji, QPoint(100, 200));
        // The newest burst is the last one, so it is looked up again after each play.
        const ReactionFxOverlay::Burst &burst = overlay.activeBursts().last();
        EXPECT_EQ(burst.particles.size(), c.count);
        EXPECT_EQ(burst.rotationStyle, c.rotation);
        EXPECT_EQ(burst.shockwave, c.ring);
        EXPECT_EQ(burst.origin, QPoint(100, 200));
        for (const auto &p : burst.particles) {
            EXPECT_EQ(p.size, c.glyphSize);
            const double d = std::hypot(p.dx, p.dy);
            // A particle flies between 0.55 and 1.15 times the preset distance: for 70 that is
            // 38.5 to 80.5 pixels.
            EXPECT_GE(d, 0.55 * c.distance - 1e-9);
            EXPECT_LE(d, 1.15 * c.distance + 1e-9);
            EXPECT_GE(angleOf(p), c.angleFrom - 1e-6);
            EXPECT_LE(angleOf(p), c.angleTo + 1e-6);
        }
    }
    // Playing another emoji doesn't replace the bursts before it.
    EXPECT_EQ(overlay.activeBursts().size(), qsizetype(cases.size()));
}

TEST(ReactionFxOverlay, PartyEmojiThrowConfetti)
{
    ensureGuiApplication();
    QWidget table;
    ReactionFxOverlay overlay(&table);
    const QList<QColor> colors{QColor("#9b59b6"), QColor("#e84393"), QColor("#27ae60"), QColor("#c0392b"),
                               QColor("#7ec8e3"), QColor("#e67e22"), QColor("#ffffff")};
    for (const QString &party : {e({0x1F389}), e({0x1F973}), e({0x1F38A})}) {
        overlay.play(party, QPoint(50, 50));
        const auto &burst = overlay.activeBursts().last();
        ASSERT_EQ(burst.particles.size(), 24);
        EXPECT_EQ(burst.rotationStyle, ReactionFxOverlay::Sway);
        for (const auto &p : burst.particles) {
            // Confetti carries a colour and its own width and height in place of a glyph pixmap.
            EXPECT_TRUE(p.pixmap.isNull());
            EXPECT_TRUE(colors.contains(p.color));
            EXPECT_GE(p.width, 5);
            EXPECT_LT(p.width, 9);
            EXPECT_GE(p.height, 7);
            EXPECT_LT(p.height, 11);
            EXPECT_GE(p.lifeMs, 1300);
            EXPECT_LT(p.lifeMs, 1700);
            EXPECT_EQ(p.fall, 130);
            const double d = std::hypot(p.dx, p.dy);
            EXPECT_GE(d, 70 - 1e-9);
            EXPECT_LE(d, 130 + 1e-9);
            EXPECT_LE(angleOf(p), -10 + 1e-6);
            EXPECT_GE(angleOf(p), -170 - 1e-6);
        }
    }
}

TEST(ReactionFxOverlay, CoversTheParentWhilePlayingAndIdlesAfterwards)
{
    ensureGuiApplication();
    // The bursts age on a clock the test moves, so a slow machine changes nothing but how
    // long the frame ticks take to arrive.
    ManualClock time;
    // The clock is replaced before the first play, so that both bursts take their start from it.
    // It is declared after the time it uses and therefore goes first.
    ScopedMonotonicClock useTime(time);
    QWidget table;
    table.resize(640, 400);
    table.show();
    ReactionFxOverlay overlay(&table);
    EXPECT_TRUE(overlay.isHidden());
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));

    overlay.play(e({0x1F525}), QPoint(320, 200));
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_EQ(overlay.geometry(), QRect(0, 0, 640, 400));
    // The second burst starts 300 ms after the first, which lets the two expire separately.
    time.advanceMilliseconds(300);
    overlay.play(e({0x1F44D}), QPoint(100, 200));
    EXPECT_EQ(overlay.activeBursts().size(), 2);

    // At 2400 ms the first burst is still playing; it goes once it is older.
    time.advanceMilliseconds(2100);
    // Real time must pass here, since only frame ticks remove bursts. Without the wait the count
    // of 2 would prove nothing. The bursts are now 2400 and 2100 ms old.
    QTest::qWait(100);
    EXPECT_EQ(overlay.activeBursts().size(), 2);
    time.advanceMilliseconds(1);
    // The first burst is now 2401 ms old and goes with the next tick. The 10 seconds are only an
    // upper limit, as the wait ends once the condition holds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay.activeBursts().size() == 1; }, 10000));
    ASSERT_EQ(overlay.activeBursts().size(), 1);
    EXPECT_EQ(overlay.activeBursts().first().emoji, e({0x1F44D}));
    EXPECT_TRUE(overlay.isVisible());

    // The second goes 300 ms later, and the idle overlay hides.
    time.advanceMilliseconds(300);
    // The clock stands at 2701 ms, which makes the second burst 2401 ms old.
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay.activeBursts().isEmpty(); }, 10000));
    EXPECT_TRUE(overlay.isHidden());
}

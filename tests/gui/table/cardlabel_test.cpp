/*
 * Drives a single card label through its fade-out and flip animations and checks frame counts,
 * opacity, flags and the pixels left on show. The tests do not wait for real time: they start an
 * animation, then call the frame method themselves as long as the label's timer reports itself
 * active. Each test gets a fresh label, so state carries over only between the speed cases looped
 * inside one test.
 */
#include <QTimer>
#include <gtest/gtest.h>

#include "gui/chat/guitestapp.h"
#include "gui/qt/gametable/mycardspixmaplabel.h"

namespace {

// A solid picture in the label's own size, so scaling cannot change it and one sampled pixel tells
// which side of the card is on show.
QPixmap filled(Qt::GlobalColor colour)
{
    QPixmap pixmap(48, 76);
    pixmap.fill(colour);
    return pixmap;
}

class CardLabelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt needs the application object before the first widget or pixmap is made, so this call
        // must stay ahead of the label.
        ensureGuiApplication();
        label = std::make_unique<MyCardsPixmapLabel>();
        label->resize(48, 76);
    }

    // Runs the timer's slot by hand until the timer stops; returns the number of ticks.
    template <typename Tick>
    int ticksUntilStopped(QTimer *timer, Tick tick)
    {
        int ticks = 0;
        // The cap of 1000 turns an animation that never stops into a wrong count instead of a
        // hanging test.
        while (timer->isActive() && ticks < 1000) {
            tick();
            ++ticks;
        }
        return ticks;
    }

    std::unique_ptr<MyCardsPixmapLabel> label;
};

// An animation speed with its expected tick count. The fade table leaves out the final stopping
// tick, which its test adds; the flip table holds the whole count.
struct SpeedTicks
{
    int speed;
    int ticks;
};

TEST_F(CardLabelTest, FadeOutTicksEvery40MsAndStopsAtAQuarterOpacity)
{
    // Decrementing ticks by speed, plus the one tick that finds the floor and stops.
    const SpeedTicks cases[] = {{1, 75}, {4, 75}, {5, 38}, {7, 38}, {8, 19}, {10, 19}};
    for (const SpeedTicks &c : cases) {
        // The previous case ends with isFadingOut() still true, so the fade is stopped before the
        // next speed starts.
        label->stopFadeOut();
        label->startFadeOut(c.speed);
        ASSERT_TRUE(label->getFadeTimer()->isActive()) << c.speed;
        EXPECT_EQ(label->getFadeTimer()->interval(), 40);
        const int ticks = ticksUntilStopped(label->getFadeTimer(), [this] { label->nextFadeOutFrame(); });
        EXPECT_EQ(ticks, c.ticks + 1) << "speed " << c.speed;
        // The card stays drawn faintly until the table clears the flag.
        EXPECT_TRUE(label->isFadingOut());
        // Losing 0.75 of opacity in 75, 38 or 19 ticks means steps of about 0.01, 0.02 or 0.04.
        // The larger steps need not land exactly on 0.25, hence the tolerance.
        EXPECT_NEAR(label->getFadeOpacity(), 0.25, 0.03);
    }
}

// Speed 11 lies just above the animated range of 1 to 10. The call must then leave no trace: no
// timer, no flag, full opacity.
TEST_F(CardLabelTest, FadeOutAtSpeed11StartsNothing)
{
    label->startFadeOut(11);
    EXPECT_FALSE(label->getFadeTimer()->isActive());
    EXPECT_FALSE(label->isFadingOut());
    EXPECT_DOUBLE_EQ(label->getFadeOpacity(), 1.0);
}

TEST_F(CardLabelTest, FlipRunsBothPhasesWithTheTickCountOfItsSpeed)
{
    const SpeedTicks cases[] = {{1, 22}, {4, 22}, {5, 12}, {6, 12}, {7, 10}, {8, 10}, {9, 6}, {10, 6}};
    for (const SpeedTicks &c : cases) {
        label->startFlipCards(c.speed, filled(Qt::red), filled(Qt::blue));
        ASSERT_TRUE(label->getFlipTimer()->isActive()) << c.speed;
        EXPECT_EQ(label->getFlipTimer()->interval(), 40);
        EXPECT_TRUE(label->isFlipPhase1());
        // Phase 2 begins and ends inside the loop, so it is noted after each tick; once the timer
        // has stopped both phase flags are false again.
        bool sawPhase2 = false;
        const int ticks = ticksUntilStopped(label->getFlipTimer(), [&] {
            label->nextFlipCardsFrame();
            sawPhase2 = sawPhase2 || label->isFlipPhase2();
        });
        EXPECT_EQ(ticks, c.ticks) << "speed " << c.speed;
        EXPECT_TRUE(sawPhase2);
        EXPECT_FALSE(label->isFlipPhase1());
        EXPECT_FALSE(label->isFlipPhase2());
        // What remains shown is the face.
        EXPECT_EQ(label->pixmap().toImage().pixelColor(5, 5), QColor(Qt::red));
    }
}

TEST_F(CardLabelTest, FlipAtSpeed11ShowsTheFaceWithoutAnimation)
{
    // The label starts out blue, so a red pixel afterwards can only come from startFlipCards,
    // which takes the face first and the back second.
    label->setPixmap(filled(Qt::blue), true);
    label->startFlipCards(11, filled(Qt::red), filled(Qt::blue));
    EXPECT_FALSE(label->getFlipTimer()->isActive());
    EXPECT_FALSE(label->isFlipPhase1());
    EXPECT_FALSE(label->isFlipsideShown());
    EXPECT_EQ(label->pixmap().toImage().pixelColor(5, 5), QColor(Qt::red));
}

TEST_F(CardLabelTest, FlipEndsARunningFadeAndStopRestoresPlain)
{
    label->startFadeOut(1);
    // Thirty ticks at speed 1 take off roughly 0.3, well past the 0.9 checked next. The later 1.0
    // therefore shows that the flip restored the opacity.
    for (int i = 0; i < 30; ++i)
        label->nextFadeOutFrame();
    ASSERT_LT(label->getFadeOpacity(), 0.9);
    label->startFlipCards(1, filled(Qt::red), filled(Qt::blue));
    EXPECT_FALSE(label->getFadeTimer()->isActive());
    EXPECT_FALSE(label->isFadingOut());
    EXPECT_DOUBLE_EQ(label->getFadeOpacity(), 1.0);
    // The flip scales both pictures to the label once, at its start.
    EXPECT_EQ(label->getFront().size(), label->size());

    label->stopFlipCardsAnimation();
    EXPECT_FALSE(label->getFlipTimer()->isActive());
    EXPECT_FALSE(label->isFlipPhase1());
    EXPECT_FALSE(label->isFlipPhase2());
}

TEST_F(CardLabelTest, RevealSignalTogglesTheFrontAndHiddenFrontIsScaled)
{
    // The picture is 2:3, the label 48 by 76. Keeping the proportions would give 48 by 72, so the
    // expected size shows that it is stretched to fill the label.
    label->setHiddenFrontPixmap(QPixmap(100, 150));
    EXPECT_EQ(label->getHiddenFront().size(), QSize(48, 76));
    emit label->signalFastFlipCards(true);
    EXPECT_TRUE(label->isFrontRevealed());
    emit label->signalFastFlipCards(false);
    EXPECT_FALSE(label->isFrontRevealed());
}

TEST_F(CardLabelTest, PaintingInEveryStateRendersWithoutTouchingTheState)
{
    label->setObjectName(QStringLiteral("pixmapLabel_card0a"));
    label->setPixmap(filled(Qt::blue), true);
    label->setHiddenFrontPixmap(filled(Qt::red));
    emit label->signalFastFlipCards(true);
    label->startFadeOut(1);
    label->nextFadeOutFrame();
    // grab() runs the paint code without showing the widget: here during a fade with the front
    // revealed, below in the first flip phase.
    EXPECT_FALSE(label->grab().isNull());
    label->startFlipCards(1, filled(Qt::red), filled(Qt::blue));
    EXPECT_FALSE(label->grab().isNull());
    // Painting must not advance the flip; only nextFlipCardsFrame() does that.
    EXPECT_TRUE(label->isFlipPhase1());
}

} // namespace

/*
 * Checks the inactivity warning box against a clock that moves only when a test moves it. A test
 * opens a warning, advances the clock, calls the box's refresh itself in place of the timer, and
 * reads the texts, the OK button and the timer state. Time left is expected to follow the clock
 * and not the number of refreshes, so late or early ticks must not shift the deadline. One box
 * serves several warnings in a row, and each new warning has to undo what the expiry of the last
 * one changed.
 */
#include "core/configfile.h"
#include "gui/qt/dialogs/timeoutmsgboximpl.h"
#include "gui/qt/shell/session.h"
#include "gui/shell/fakesessionclient.h"
#include "support/guiapplication.h"
#include "support/manualclock.h"
#include "support/tempconfighome.h"

#include <QPushButton>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace {

class TimeoutMsgBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guiApplication();
        config = std::make_unique<ConfigFile>("tavolex_gui_tests", false);
        SessionWithFakeClient fake(config.get(), Session::GAME_TYPE_INTERNET);
        session = fake.session;
        client = fake.client;
        box = std::make_unique<timeoutMsgBoxImpl>(nullptr);
        box->setMySession(session);
    }
    // Destroys the box while the session and the installed clock still exist.
    void TearDown() override { box.reset(); }

    // What the start window does for each warning.
    void warn(int reason, int seconds)
    {
        // The reason and the duration are in place before the countdown starts, since a duration
        // of 0 expires within this sequence, without a refresh.
        box->setMsgID(reason);
        box->setTimeoutDuration(seconds);
        box->show();
        box->startTimeout();
    }

    TempConfigHome home;
    ManualClock clock;
    // Declared after the clock it refers to, so it is set up later and removed earlier than that
    // clock.
    ScopedMonotonicClock useClock{clock};
    std::unique_ptr<ConfigFile> config;
    std::shared_ptr<Session> session;
    std::shared_ptr<FakeSessionClient> client;
    std::unique_ptr<timeoutMsgBoxImpl> box;
};

TEST_F(TimeoutMsgBoxTest, CountsDownTheAnnouncedSecondsOnTheClock)
{
    warn(2, 30);
    EXPECT_EQ(box->text(), "You did not act in the game recently. You will be removed from the game in 30 seconds.");
    EXPECT_EQ(box->informativeText(), "Please click \"OK\" to stop the countdown!");
    EXPECT_TRUE(box->getRefreshTimer()->isActive());
    // A started second counts as a whole one: at 0.7 s, 29.3 s are left and the text still says
    // 30. At 1.0 s it says 29, at 11 s it says 19, and at 30 s the box expires.
    clock.advanceMilliseconds(700);
    box->timerRefresh();
    EXPECT_TRUE(box->text().endsWith(" 30 seconds."));
    clock.advanceMilliseconds(300);
    box->timerRefresh();
    EXPECT_TRUE(box->text().endsWith(" 29 seconds."));
    // A late tick shows the real remainder, not one step less.
    clock.advanceSeconds(10);
    box->timerRefresh();
    EXPECT_TRUE(box->text().endsWith(" 19 seconds."));

    clock.advanceSeconds(19);
    box->timerRefresh();
    EXPECT_TRUE(box->isExpired());
    EXPECT_EQ(box->text(), "Timeout expired. You are being removed from the game.");
    EXPECT_TRUE(box->informativeText().isEmpty());
    EXPECT_FALSE(box->getOkButton()->isEnabled());
    EXPECT_FALSE(box->getRefreshTimer()->isActive());
}

TEST_F(TimeoutMsgBoxTest, StepsOncePerSecondAndExpiresAtTheDeadlineWhateverTheTimerJitter)
{
    // Each tick comes when the box's timer asks for it, moved by what a system timer may do:
    // a coarse one fires up to 5 % early, a busy event loop delivers late.
    for (int jitterMs : {-50, -10, 0, 10, 150}) {
        SCOPED_TRACE(jitterMs);
        warn(0, 30);
        const int64_t start = clock.nowMicroseconds();
        // The first 29 ticks show 29 down to 1 and the thirtieth, after the loop, expires the box.
        for (int shown = 29; shown > 0; --shown) {
            ASSERT_TRUE(box->getRefreshTimer()->isActive());
            // The interval is read anew for each tick, which lets the box correct the error of the
            // previous one. With a fixed second, 150 ms of delay per tick would add up to 4.5 s.
            clock.advanceMilliseconds(box->getRefreshTimer()->interval() + jitterMs);
            box->timerRefresh();
            ASSERT_EQ(box->text(), QString("Your connection is about to time out due to inactivity in %1 seconds.")
                                       .arg(shown));
        }
        ASSERT_TRUE(box->getRefreshTimer()->isActive());
        clock.advanceMilliseconds(box->getRefreshTimer()->interval() + jitterMs);
        box->timerRefresh();
        EXPECT_TRUE(box->isExpired());
        EXPECT_EQ(box->text(), "Timeout expired. You will be disconnected.");
        // Only the jitter of the last tick may remain, plus 1 ms for rounding.
        EXPECT_NEAR((clock.nowMicroseconds() - start) / 1000.0, 30000.0, std::abs(jitterMs) + 1);
        EXPECT_FALSE(box->getRefreshTimer()->isActive());
        box->hide();
    }
}

TEST_F(TimeoutMsgBoxTest, ReasonsHaveTheirTexts)
{
    struct Case {
        int reason;
        const char *counting, *expired;
    };
    // Reason 7 has no text of its own and falls back to that of reason 0. Reason 2 is covered by
    // the countdown test.
    const Case cases[] = {
        {0, "Your connection is about to time out due to inactivity in 5 seconds.", "Timeout expired. You will be disconnected."},
        {1, "You are game-admin of an open game which will time out in 5 seconds.", "Timeout expired. You will be disconnected."},
        {7, "Your connection is about to time out due to inactivity in 5 seconds.", "Timeout expired. You will be disconnected."},
    };
    for (const Case &c : cases) {
        // From the second case on, the box is still open and expired when the next warning
        // arrives.
        warn(c.reason, 5);
        EXPECT_EQ(box->text(), c.counting);
        clock.advanceSeconds(5);
        box->timerRefresh();
        EXPECT_EQ(box->text(), c.expired);
    }
}

TEST_F(TimeoutMsgBoxTest, ZeroSecondsExpireAtOnceAndANewWarningCountsAgain)
{
    warn(1, 0);
    EXPECT_TRUE(box->isExpired());
    EXPECT_FALSE(box->getOkButton()->isEnabled());
    EXPECT_FALSE(box->getRefreshTimer()->isActive());
    box->hide();

    // Expiry disabled the button and cleared the informative text, so both must be restored here.
    warn(0, 12);
    EXPECT_FALSE(box->isExpired());
    EXPECT_TRUE(box->getOkButton()->isEnabled());
    EXPECT_EQ(box->text(), "Your connection is about to time out due to inactivity in 12 seconds.");
    EXPECT_EQ(box->informativeText(), "Please click \"OK\" to stop the countdown!");
}

TEST_F(TimeoutMsgBoxTest, OkTellsTheServerAndCloses)
{
    warn(2, 30);
    box->getOkButton()->click();
    // The click reaches the fake client through the session given to the box, and exactly one
    // reset is sent.
    EXPECT_EQ(client->count("resetNetworkTimeout"), 1);
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(box->getRefreshTimer()->isActive());
}

} // namespace

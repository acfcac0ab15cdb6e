#include "gui/qt/sound/soundevents.h"

#include "audiotestenv.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <thread>
#include <vector>

namespace {

// SoundEvents over the stub "paplay": every sound played is one recorded start.
struct SoundEventsTest : ::testing::Test
{
    SoundEventsTest()
    {
        env.installStub("paplay");
        events = std::make_unique<SoundEvents>(env.config.get());
    }

    // Reports each small blind and returns the sounds started, in order. After a report
    // that should play, the test waits for that start before the next report, so that the
    // detached stubs record in the order of the requests; an unexpected start still shows
    // as an extra entry.
    QStringList blinds(const std::vector<std::pair<int, const char *>> &steps)
    {
        int expected = env.starts().size();
        for (const auto &[smallBlind, sound] : steps) {
            events->blindsWereSet(smallBlind);
            if (*sound)
                env.waitForStarts(++expected);
        }
        QThread::msleep(150);
        QStringList played;
        for (const QString &line : env.starts())
            played << QFileInfo(line.section(' ', -1)).completeBaseName();
        return played;
    }

    ScopedEnv backend{"TAVOLEX_AUDIO_BACKEND", "paplay"};
    AudioTestEnv env;
    std::unique_ptr<SoundEvents> events;
};

} // namespace

TEST_F(SoundEventsTest, BlindRisesOfAGamePlayRisingLevels)
{
    const char *l1 = "blinds_raises_level1";
    const char *l2 = "blinds_raises_level2";
    const char *l3 = "blinds_raises_level3";
    events->newGameStarts();
    // A lower report (a short-stacked small blind) neither counts nor lowers the level.
    EXPECT_EQ(blinds({{10, ""}, {20, l1}, {20, ""}, {40, l1}, {60, l2}, {80, l2}, {100, l3},
                      {50, ""}, {100, ""}, {200, l3}}),
              (QStringList{l1, l1, l2, l2, l3, l3}));

    // A new game starts counting again from its first blinds.
    events->newGameStarts();
    EXPECT_EQ(blinds({{500, ""}, {25, ""}, {600, l1}}), (QStringList{l1, l1, l2, l2, l3, l3, l1}));
}

TEST_F(SoundEventsTest, FirstReportBeforeAnyGameCountsAsARise)
{
    EXPECT_EQ(blinds({{5, "blinds_raises_level1"}}), QStringList{"blinds_raises_level1"});
}

TEST_F(SoundEventsTest, RisesAreCountedWhileTheNotificationIsOff)
{
    events->newGameStarts();
    env.config->writeConfigInt("PlayBlindRaiseNotification", 0);
    EXPECT_EQ(blinds({{10, ""}, {20, ""}, {30, ""}, {40, ""}}), QStringList());
    env.config->writeConfigInt("PlayBlindRaiseNotification", 1);
    EXPECT_EQ(blinds({{50, "blinds_raises_level2"}}), QStringList{"blinds_raises_level2"});
}

TEST_F(SoundEventsTest, GameEventsPlayTheirSoundsTheRightNumberOfTimes)
{
    events->newGameStarts();
    events->blindsWereSet(10);
    for (const char *name : {"fold", "call", "call", "check", "raise", "bet", "allin", "call"})
        events->playSound(name, 3);
    events->playSound("yourturn", 0);
    events->blindsWereSet(20);
    const auto counts = env.soundCounts(env.waitForStarts(10));
    QThread::msleep(200);
    EXPECT_EQ(env.starts().size(), 10);
    EXPECT_EQ(counts, (std::map<QString, int>{{"allin", 1}, {"bet", 1}, {"blinds_raises_level1", 1},
                                               {"call", 3}, {"check", 1}, {"fold", 1}, {"raise", 1},
                                               {"yourturn", 1}}));
}

// The network client reports the blinds on its own thread: the report runs on the GUI
// thread, in order, and plays from there.
TEST_F(SoundEventsTest, ReportsFromAnotherThreadRunOnTheGuiThread)
{
    std::thread client([this]() {
        events->newGameStarts();
        events->blindsWereSet(10);
        events->blindsWereSet(20);
        events->playSound("check", 2);
    });
    client.join();
    EXPECT_TRUE(env.starts().isEmpty()) << "nothing runs before the GUI thread handles the calls";
    const auto counts = env.soundCounts(env.waitForStarts(2));
    EXPECT_EQ(counts, (std::map<QString, int>{{"blinds_raises_level1", 1}, {"check", 1}}));
}

TEST_F(SoundEventsTest, ThePlayerGoesWithTheEventsEvenWithoutAnEventLoop)
{
    QPointer<QtAudioPlayer> player = events->audioPlayer();
    ASSERT_FALSE(player.isNull());
    events.reset();
    EXPECT_TRUE(player.isNull());
}

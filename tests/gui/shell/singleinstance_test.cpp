/*
 * Runs the built client as child processes that share one temporary directory, and judges from the
 * lock file and the process states which of them holds the lock. SetUp prepares one environment
 * for both, start() launches a process with it, and waitForLockOf() tells when that process has
 * become the holder. Both tests begin the second process only after the first was seen in the lock
 * file, so the order of the two is certain.
 */
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

// Starts the built program itself: only one copy may run at a time.
namespace {

class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(xdg.isValid());
        env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TMPDIR", tmp.path());
        env.insert("XDG_CONFIG_HOME", xdg.path());
    }

    void TearDown() override
    {
        // A failed assertion can leave a process running, so both are ended here, before the
        // temporary directories go with the fixture.
        for (QProcess *p : {&first, &second}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        }
    }

    void start(QProcess &p)
    {
        p.setProcessEnvironment(env);
        p.setProgram(TAVOLEX_PROGRAM);
        p.start();
        ASSERT_TRUE(p.waitForStarted(10000));
    }

    QString lockPath() const { return tmp.filePath("tavolex_client.lock"); }

    // Waits until the lock file names the process, that is until it holds the lock.
    bool waitForLockOf(const QProcess &p)
    {
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            // Opened anew each round. A missing file fails to open and an empty line converts to
            // 0, which is no running process's id, so both lead to another try.
            QFile file(lockPath());
            if (file.open(QIODevice::ReadOnly) && file.readLine().trimmed().toLongLong() == p.processId())
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    QTemporaryDir tmp;
    QTemporaryDir xdg;
    QProcessEnvironment env;
    QProcess first;
    QProcess second;
};

TEST_F(SingleInstanceTest, SecondStartEndsAtOnceWithStatusZero)
{
    start(first);
    ASSERT_TRUE(waitForLockOf(first));

    start(second);
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The first copy goes on undisturbed and keeps the lock.
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(waitForLockOf(first));
}

TEST_F(SingleInstanceTest, LockLeftByACopyThatDiedIsTakenOver)
{
    start(first);
    ASSERT_TRUE(waitForLockOf(first));
    first.kill();
    ASSERT_TRUE(first.waitForFinished(10000));
    // Makes sure that the second start really meets a leftover lock file.
    ASSERT_TRUE(QFile::exists(lockPath()));

    start(second);
    EXPECT_TRUE(waitForLockOf(second));
    EXPECT_EQ(second.state(), QProcess::Running);
}

} // namespace

/*
 * Calls the GUI wrapper from a worker thread, as well as from the GUI thread itself, and checks
 * what arrives in the table's widgets. A report made on a worker is queued, so it takes effect
 * when the GUI thread runs its event loop, which the tests do through pumpUntil. The handshake
 * tests cover the opposite direction, where a worker blocks until the table has caught up and the
 * table's permit count shows whether the two sides stay balanced. The log tests call from the GUI
 * thread, so their results can be read straight after the call.
 */
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

#include "tablefixture.h"

namespace {

using GuiWrapperTest = TableFixture;

// Runs the GUI thread's event loop until done() holds or the time runs out.
template <typename Done>
bool pumpUntil(Done done, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asks once more after the loop, so a condition met by the last batch of events counts even if
    // the time has run out.
    return done();
}

TEST_F(GuiWrapperTest, WorkerReportsReachTheirSlotsOnTheGuiThreadInOrder)
{
    struct Delivery
    {
        int round;
        bool onGuiThread;
    };
    std::vector<Delivery> deliveries;
    // With the table as context object, Qt queues the worker's signals to the table's thread. The
    // vector is therefore touched by the GUI thread alone and needs no lock.
    QObject::connect(table, &gameTableImpl::signalRefreshGameLabels, table, [&](int round) {
        deliveries.push_back({round, QThread::currentThread() == table->thread()});
    });

    constexpr int Reports = 200;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        for (int i = 0; i < Reports; ++i) {
            gui->refreshGameLabels(static_cast<GameState>(i % 4));
            gui->logPlayerActionMsg("Player " + std::to_string(i), playerActionCheck, 0);
        }
        gui->refreshGameLabels(gameStatePostRiver);
        finished = true;
    });
    // The worker being finished is not enough, since its reports may still be queued. The sum is
    // 200 from the loop plus the closing post-river report, 201.
    ASSERT_TRUE(pumpUntil([&] { return finished.load() && deliveries.size() == Reports + 1u; }));
    worker.join();

    for (int i = 0; i < Reports; ++i) {
        EXPECT_EQ(deliveries[i].round, i % 4);
        EXPECT_TRUE(deliveries[i].onGuiThread);
    }
    // The table's own slot ran last with the post-river state.
    EXPECT_EQ(table->ui->textLabel_handLabel->text(), QString());
    // The log pane wrote every line, in order.
    QTextDocument *log = table->ui->textBrowser_Log->document();
    // One text block per message, so blocks 0 to 199 hold players 0 to 199.
    ASSERT_EQ(log->blockCount(), Reports);
    EXPECT_EQ(log->findBlockByNumber(0).text(), QStringLiteral("Player 0 checks."));
    EXPECT_EQ(log->findBlockByNumber(Reports - 1).text(), QStringLiteral("Player 199 checks."));
}

TEST_F(GuiWrapperTest, VotesMonitorFromTheWorkerRunsAfterTheVoteStart)
{
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        gui->startVoteOnKick(7, 3, 30, 5);
        gui->refreshVotesMonitor(2, 5);
        finished = true;
    });
    // Joining before any events are pumped shows that these two calls do not wait for the GUI
    // thread; their effects are still queued here.
    worker.join();
    ASSERT_TRUE(pumpUntil([&] { return table->ui->label_votesMonitor->text().contains(QStringLiteral("<b>2</b>")); }))
        << table->ui->label_votesMonitor->text().toStdString();
    // 5 votes needed less the 2 cast leaves 3. Had the start run last, it would have put the
    // display back to its single opening vote.
    EXPECT_TRUE(table->ui->label_votesMonitor->text().contains(QStringLiteral("<b>3</b> vote(s) needed")));
    EXPECT_EQ(table->ui->tabWidget_Left->currentWidget(), table->ui->tab_Kick);
}

TEST_F(GuiWrapperTest, HandshakeOnTheGuiThreadReturnsAtOnce)
{
    // On the GUI thread a real wait would block the very loop that has to answer it, so both calls
    // must return without leaving a permit behind.
    gui->waitForGuiUpdateDone();
    gui->prepareForNewHand();
    EXPECT_EQ(table->getHandshakePermits(), 0);
}

TEST_F(GuiWrapperTest, HandshakeNeitherDeadlocksNorLeaksPermitsOverManyHands)
{
    // At 100 seconds this timer outlasts the 60 second limit below, so finding it inactive at the
    // end means it was stopped, not that it ran out.
    table->getPacingTimer(0)->start(100000);
    constexpr int Hands = 500;
    std::atomic<int> done{0};
    std::thread worker([&] {
        for (int hand = 0; hand < Hands; ++hand) {
            gui->prepareForNewHand();
            gui->refreshPot();
            gui->waitForGuiUpdateDone();
            gui->waitForGuiUpdateDone();
            ++done;
        }
    });
    const bool finished = pumpUntil([&] { return done.load() == Hands; }, 60000);
    // A hand makes four wrapper calls, so 4 * 500 = 2000 releases cover one wait for each of them.
    if (!finished) {
        // Release the worker so that the test fails instead of hanging.
        for (int i = 0; i < 4 * Hands; ++i)
            table->guiUpdateDone();
    }
    worker.join();
    ASSERT_TRUE(finished);
    // A permit left over would let a later wait return before the table had caught up.
    EXPECT_EQ(table->getHandshakePermits(), 0);
    EXPECT_FALSE(table->getPacingTimer(0)->isActive());
}

// The GUI thread is busy (it waits for the network client) while the worker waits for the
// table: the release lets the worker go without the GUI thread running its event loop.
TEST_F(GuiWrapperTest, ReleasedHandshakeLetsTheWaitingWorkerGo)
{
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        gui->waitForGuiUpdateDone();
        returned = true;
    });
    // Nothing orders this call against the worker's wait, so the release has to work whether it
    // comes before or after the wait begins.
    gui->releaseGuiUpdateWait();
    // Without pumping events: only the release can let the worker go.
    for (int i = 0; i < 500 && !returned; ++i)
        QThread::msleep(10);
    // Taken before the fallback below, which would otherwise set the flag too and make a failing
    // run look good.
    const bool released = returned;
    if (!released)
        table->guiUpdateDone(); // so that a failing test ends
    worker.join();
    EXPECT_TRUE(released);
}

TEST_F(GuiWrapperTest, JoinAndLeaveLinesNeedANameAndAShownTable)
{
    gui->SignalNetClientPlayerJoined(4, "Hidden", false);
    EXPECT_TRUE(table->ui->textBrowser_Log->toPlainText().isEmpty());

    table->show();
    // Neither an empty name nor a "#" followed by the player's id counts as a name, so no line is
    // written even though the table is now shown.
    gui->SignalNetClientPlayerJoined(5, "", false);
    gui->SignalNetClientPlayerJoined(6, "#6", false);
    EXPECT_TRUE(table->ui->textBrowser_Log->toPlainText().isEmpty());

    // The explicit length 8 keeps the zero byte and the tail in the string (3 + 1 + 4); the log
    // line must end the name at the zero byte.
    gui->SignalNetClientPlayerJoined(7, std::string("Bob\0tail", 8), false);
    gui->SignalNetClientPlayerLeft(7, "Bob", 205);
    EXPECT_EQ(table->ui->textBrowser_Log->toPlainText(),
              QStringLiteral("Bob has joined the game!\nBob was kicked from the game!"));
    table->hide();
}

} // namespace

namespace {

TEST_F(GuiWrapperTest, MinimisedTableStillCountsAsShownForTheLog)
{
    table->show();
    table->showMinimized();
    QCoreApplication::processEvents();
    EXPECT_TRUE(table->isShownForLog());
    table->hide();
    EXPECT_FALSE(table->isShownForLog());
}

} // namespace

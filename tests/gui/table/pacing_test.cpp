/*
 * Checks the delays between the table's animation steps at several game speeds. One test calls
 * step slots singly and looks at the timer each of them starts; the others let runChain follow a
 * whole chain, from a first step to a named last timer, on a virtual clock instead of waiting.
 * Both rest on the rule that one pacing timer is pending at a time, and both expect intervals of
 * (11 - speed) times a factor. Timers left running would mix with the next measurement, so they
 * are stopped in between.
 */
#include <QTimer>
#include <functional>
#include <map>

#include "owncontrolsfixture.h"

namespace {

// Indexes of the pacing timers, in the order the table stops them.
enum PacingTimer
{
    // The values run from 0 here to 28 for winnerBlink and are passed straight to getPacingTimer.
    // Adding or moving an entry shifts the ones after it, so the order has to change together with
    // the table's.
    dealFlop1,
    dealFlop2,
    dealFlop3,
    dealFlop4,
    dealFlop5,
    dealFlop6,
    switchRoundsAfterFlop,
    dealTurn1,
    dealTurn2,
    switchRoundsAfterTurn,
    dealRiver1,
    dealRiver2,
    switchRoundsAfterRiver,
    switchRoundsAfterAction,
    preflop1,
    preflop2,
    flop1,
    flop2,
    turn1,
    turn2,
    river1,
    river2,
    postRiver1,
    postRiverRun2,
    postRiverRun3,
    postRiverRun4,
    postRiverRun6,
    startNewHand,
    winnerBlink
};

class PacingTest : public OwnControlsFixture, public ::testing::WithParamInterface<int>
{
protected:
    QTimer *timer(PacingTimer which) const { return table->getPacingTimer(which); }

    // Runs a chain of steps on a virtual clock: every timer a step starts is fired at once,
    // and the interval it was started with is added to the time. The chain ends when the
    // timer `last` is started; its own interval is reported apart.
    int runChain(const std::function<void()> &start, PacingTimer last, int *lastInterval)
    {
        // Firing at once means restarting a timer with interval 0, which overwrites the real
        // interval; it is kept here until the timeout adds it to the sum.
        std::map<QTimer *, int> startedWith;
        // The lambdas refer to local variables of this function, so the connections have to be cut
        // before it returns.
        std::vector<QMetaObject::Connection> ticks;
        int elapsed = 0;
        for (int i = 0; i < gameTableImpl::PacingTimerCount; ++i) {
            QTimer *t = table->getPacingTimer(i);
            // If a step starts its own timer again, as a blink may, the sum still takes the old
            // interval, because the map is updated only in the loop below.
            ticks.push_back(QObject::connect(t, &QTimer::timeout, t, [&elapsed, &startedWith, t] { elapsed += startedWith[t]; }));
        }
        start();
        // The limit ends a chain that keeps restarting itself without reaching `last`; the caller
        // then sees its lastInterval unchanged.
        for (int guard = 0; guard < 200; ++guard) {
            QTimer *active = nullptr;
            for (int i = 0; i < gameTableImpl::PacingTimerCount && !active; ++i)
                if (table->getPacingTimer(i)->isActive())
                    active = table->getPacingTimer(i);
            if (!active)
                break;
            // The last timer is read but not fired, so its step, such as starting a new hand, does
            // not run.
            if (active == timer(last)) {
                *lastInterval = active->interval();
                break;
            }
            // A fresh start carries the step's interval; the restart fires it on the next pass.
            if (active->interval() != 0 || !startedWith.count(active))
                startedWith[active] = active->interval();
            // At speed 11 the intervals are 0 from the start, so no restart is needed and 0 is
            // what gets recorded.
            if (active->interval() != 0)
                active->start(0);
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        for (const auto &c : ticks)
            QObject::disconnect(c);
        table->stopTimer();
        return elapsed;
    }
};

// Each step starts its own timer with the interval the game speed gives it.
TEST_P(PacingTest, EveryStepStartsItsTimerWithItsInterval)
{
    const int speed = GetParam();
    // Speeds 1, 4 and 11 give 10, 7 and 0, so a factor of 100 means 1000, 700 and 0 milliseconds.
    const int b = 11 - speed;
    table->setGameSpeed(speed);
    struct Step
    {
        const char *name;
        std::function<void()> slot;
        PacingTimer timer;
        int factor;
    };
    const Step steps[] = {
        {"deal flop", [this] { table->dealBeRoCards(1); }, dealFlop1, 100},
        {"deal turn", [this] { table->dealBeRoCards(2); }, dealTurn1, 100},
        {"deal river", [this] { table->dealRiverCards0(); }, dealRiver1, 100},
        {"flop back", [this] { table->dealFlopCards1(); }, dealFlop2, 50},
        {"flop face", [this] { table->dealFlopCards5(); }, dealFlop6, 50},
        {"turn back", [this] { table->dealTurnCards1(); }, dealTurn2, 50},
        {"flop dealt", [this] { table->dealFlopCards6(); }, switchRoundsAfterFlop, 150},
        {"river dealt", [this] { table->dealRiverCards2(); }, switchRoundsAfterRiver, 150},
        {"flop dealt in an all-in",
         [this] {
             // The all-in flag lengthens the pause after dealing from 150 to 200. It is taken back
             // at once, because the rows share one hand.
             hand->setAllInCondition(true);
             table->dealFlopCards6();
             hand->setAllInCondition(false);
         },
         switchRoundsAfterFlop, 200},
        {"turn dealt in an all-in",
         [this] {
             hand->setAllInCondition(true);
             table->dealTurnCards2();
             hand->setAllInCondition(false);
         },
         switchRoundsAfterTurn, 200},
        {"after an action", [this] { table->nextPlayerAnimation(); }, switchRoundsAfterAction, 100},
        {"pre-flop first step", [this] { table->preflopAnimation1(); }, preflop1, 40},
        {"pre-flop second step", [this] { table->preflopAnimation2(); }, preflop2, 100},
        {"pre-flop computer", [this] { table->beRoAnimation2(0); }, preflop2, 100},
        {"flop first step", [this] { table->flopAnimation1(); }, flop1, 40},
        {"flop computer", [this] { table->beRoAnimation2(1); }, flop2, 70},
        {"turn computer", [this] { table->beRoAnimation2(2); }, turn2, 70},
        {"river second step", [this] { table->riverAnimation2(); }, river2, 70},
        {"post-river first step", [this] { table->postRiverAnimation1(); }, postRiver1, 40},
        {"end of hand", [this] { table->postRiverRunAnimation1(); }, postRiverRun2, 180},
        {"winner blink", [this] { table->postRiverRunAnimation4(); }, winnerBlink, 30},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        table->stopTimer();
        step.slot();
        // A started timer counts as active until the event loop runs, even with interval 0. No
        // events are processed between the slot and these checks, so they also hold at speed 11.
        EXPECT_TRUE(timer(step.timer)->isActive());
        EXPECT_EQ(timer(step.timer)->interval(), b * step.factor);
        int active = 0;
        for (int i = 0; i < gameTableImpl::PacingTimerCount; ++i)
            active += table->getPacingTimer(i)->isActive() ? 1 : 0;
        EXPECT_EQ(active, 1) << "one step pending at a time";
    }
    table->stopTimer();
    // The rows above use the rounds 0, 1 and 2; 7 belongs to no round.
    table->beRoAnimation2(7);
    for (int i = 0; i < gameTableImpl::PacingTimerCount; ++i)
        EXPECT_FALSE(table->getPacingTimer(i)->isActive()) << "an unknown round starts nothing";
}

TEST_P(PacingTest, FlopIsDealtInFiveHalfStepsAfterTheFirstCard)
{
    const int speed = GetParam();
    const int b = 11 - speed;
    table->setGameSpeed(speed);
    int switchRounds = -1;
    // One full step and five half steps: at speed 4 that is 700 + 5 * 350 = 2450 milliseconds,
    // followed by a pause of 1050 before the rounds switch.
    EXPECT_EQ(runChain([this] { table->dealBeRoCards(1); }, switchRoundsAfterFlop, &switchRounds), b * 100 + 5 * b * 50);
    EXPECT_EQ(switchRounds, b * 150);
    hand->setAllInCondition(true);
    // The river is one card: a full step, one half step and then the longer all-in pause.
    EXPECT_EQ(runChain([this] { table->dealBeRoCards(3); }, switchRoundsAfterRiver, &switchRounds), b * 100 + b * 50);
    EXPECT_EQ(switchRounds, b * 200);
}

TEST_P(PacingTest, EndOfHandTakes790StepsAtAShowdownAnd610AfterFolds)
{
    const int speed = GetParam();
    const int b = 11 - speed;
    table->setGameSpeed(speed);
    hand->setCurrentRound(gameStatePostRiver);

    // -1 cannot be a real interval, so a chain that never reaches startNewHand is told apart from
    // the 0 expected at speed 11.
    int nextHand = -1;
    EXPECT_EQ(runChain([this] { table->postRiverRunAnimation1(); }, startNewHand, &nextHand), b * 790);
    EXPECT_EQ(nextHand, b * 350);
    // The names blinked five times and end visible.
    for (int i = 0; i < gameTableImpl::SeatCount; ++i)
        EXPECT_FALSE(table->seatNameLabels[i]->isHidden()) << i;
    EXPECT_EQ(table->ui->label_Pot->text(), QStringLiteral("Pot"));

    auto seats = hand->getSeatsList();
    // The first seat, the human's, stays in while the others fold. With one player left there is
    // no showdown, and the chain is 180 steps shorter, 1800 milliseconds at speed 1.
    for (auto it = std::next(seats->begin()); it != seats->end(); ++it)
        (*it)->setMyAction(playerActionFold, false);
    nextHand = -1;
    EXPECT_EQ(runChain([this] { table->postRiverRunAnimation1(); }, startNewHand, &nextHand), b * 610);
    EXPECT_EQ(nextHand, b * 350);
}

// 11 is the special value, where the factor 11 - speed becomes 0; the other two show that the
// intervals scale with the speed.
INSTANTIATE_TEST_SUITE_P(GameSpeeds, PacingTest, ::testing::Values(1, 4, 11));

} // namespace

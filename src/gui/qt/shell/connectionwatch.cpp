/*
 * Turns long silence from the server into one connectionLost signal, after which only a fresh
 * report starts the watch again.
 */
#include "gui/qt/shell/connectionwatch.h"

#include "core/monotonicclock.h"

ConnectionWatch::ConnectionWatch(QObject *parent) : QObject(parent)
{
    myHeartbeatTimer.setInterval(HeartbeatIntervalMs);
    connect(&myHeartbeatTimer, &QTimer::timeout, this, &ConnectionWatch::heartbeatCheck);
}

void ConnectionWatch::serverActivity()
{
    if (!connectionInUse())
        return;
    myLastServerActivityUs = MonotonicClock::now();
    if (!myConnectionMonitoringActive) {
        myConnectionMonitoringActive = true;
        myHeartbeatTimer.start();
    }
}

void ConnectionWatch::heartbeatCheck()
{
    if (!myConnectionMonitoringActive)
        return;
    if (!connectionInUse()) {
        stop();
        return;
    }
    const int64_t silenceMs = (MonotonicClock::now() - myLastServerActivityUs) / 1000;
    if (silenceMs <= SilenceLimitMs) {
        myMissedHeartbeats = 0;
        return;
    }
    // The old count is compared: misses one and two read 0 and 1, the third reads 2. stop()
    // precedes the emit, so a slot that reports new activity finds the watch idle and can restart
    // it.
    if (myMissedHeartbeats++ >= 2) {
        stop();
        emit connectionLost();
    }
}

void ConnectionWatch::stop()
{
    myConnectionMonitoringActive = false;
    myMissedHeartbeats = 0;
    myHeartbeatTimer.stop();
}

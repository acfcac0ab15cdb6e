#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>

// Watches a connection to the game server for silence. The first report from the server
// starts a 30 s heartbeat; each tick that finds more than 180 s of silence counts a miss, and
// the third miss in a row reports the connection lost (between 240 and 270 s after the last
// report). Any report in between restarts the silence clock. Silence is measured on the
// monotonic clock, so a test can move it by hand and call the tick itself.
class ConnectionWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int HeartbeatIntervalMs = 30000;
    static constexpr int64_t SilenceLimitMs = 180000;

    explicit ConnectionWatch(QObject *parent = nullptr);

    bool isActive() const { return myConnectionMonitoringActive; }
    int missedHeartbeats() const { return myMissedHeartbeats; }
    const QTimer &heartbeatTimer() const { return myHeartbeatTimer; }

public slots:
    // A report from the server: restarts the silence clock and starts watching when idle.
    void serverActivity();
    // One heartbeat tick.
    void heartbeatCheck();
    void stop();

signals:
    void connectionLost();

private:
    QTimer myHeartbeatTimer;
    int64_t myLastServerActivityUs = 0;
    bool myConnectionMonitoringActive = false;
    int myMissedHeartbeats = 0;
};

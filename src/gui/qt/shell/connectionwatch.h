#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <utility>

// Watches a connection to the game server for silence. The first report from the server
// starts a 30 s heartbeat; each tick that finds more than 180 s of silence counts a miss, and
// the third miss in a row reports the connection lost (between 240 and 270 s after the last
// report). Any report in between restarts the silence clock. Silence is measured on the
// monotonic clock, so a test can move it by hand and call the tick itself.
//
// The watch belongs to a connection: it runs only while its owner says a connection is in
// use. A report that comes in after the connection has ended (queued before the end) does not
// start it, and a tick that finds the connection gone stops it without a word, so that no
// ended network game is reported lost minutes later.
class ConnectionWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int HeartbeatIntervalMs = 30000;
    static constexpr int64_t SilenceLimitMs = 180000;

    explicit ConnectionWatch(QObject *parent = nullptr);

    // Asked at every report and tick; without it a connection counts as in use.
    void setConnectionInUse(std::function<bool()> inUse) { myConnectionInUse = std::move(inUse); }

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
    bool connectionInUse() const { return !myConnectionInUse || myConnectionInUse(); }

    std::function<bool()> myConnectionInUse;
    QTimer myHeartbeatTimer;
    int64_t myLastServerActivityUs = 0;
    bool myConnectionMonitoringActive = false;
    int myMissedHeartbeats = 0;
};

#pragma once

#include <QLabel>
#include <cstdint>

#include "core/stopwatch.h"

class QTimer;
class gameTableImpl;

// The bar under a seat that counts down the time a player has left to act. The bar shows
// after about three seconds and shrinks with the real time left; the human's own seat hears
// "yourturn" when it first appears.
class MyTimeoutLabel : public QLabel
{
    Q_OBJECT
public:
    static constexpr int BarWidth = 52;
    static constexpr int MinimumTimeoutSec = 4;

    explicit MyTimeoutLabel(QWidget *parent = nullptr);
    void setMyW(gameTableImpl *w) { myW = w; }

    void startTimeOutAnimation(int timeoutSec, bool ownSeat);
    void stopTimeOutAnimation();

    // Frame interval of a count-down of the given length, in milliseconds.
    static int frameIntervalFor(int timeoutSec);
    // Bar width after elapsedMs of a count-down of timeoutSec: 52 at three seconds, 0 at the
    // end; below three seconds it stays at full width.
    static int barWidthFor(int64_t elapsedMs, int timeoutSec);

    bool isRunning() const { return running; }
    int getBarWidth() const { return barWidth; }
    int getFrameCounter() const { return frameCounter; }
    int getFramesBeforeBar() const { return framesBeforeBar; }
    int getFrameInterval() const { return frameInterval; }
    bool isSoundPlayed() const { return soundPlayed; }
    QTimer *getFrameTimer() const { return frameTimer; }

public slots:
    void startTimeOutAnimationNow();
    void nextTimeOutAnimationFrame();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    gameTableImpl *myW = nullptr;
    QTimer *frameTimer = nullptr;
    Stopwatch stopwatch;
    bool running = false;
    int barWidth = BarWidth;
    int timeoutSec = 0;
    int frameCounter = 0;
    int framesBeforeBar = 0;
    int frameInterval = 0;
    bool ownSeat = false;
    bool soundPlayed = false;
};

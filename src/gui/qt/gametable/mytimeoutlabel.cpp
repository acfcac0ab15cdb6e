/*
 * Runs a count-down bar from a repeating timer and a stopwatch. startTimeOutAnimation resets the
 * state, the ticks first only count frames and then take the width from the elapsed time, and
 * paintEvent shows the bar once the waiting frames are over.
 */
#include "gui/qt/gametable/mytimeoutlabel.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

#include "gui/qt/gametable/gametableimpl.h"

MyTimeoutLabel::MyTimeoutLabel(QWidget *parent)
    : QLabel(parent)
    , frameTimer(new QTimer(this))
{
    connect(frameTimer, &QTimer::timeout, this, &MyTimeoutLabel::nextTimeOutAnimationFrame);
}

int MyTimeoutLabel::frameIntervalFor(int timeoutSec)
{
    // The bar covers the time after the first three seconds, ideally one tick for each pixel. For
    // 13 seconds that is 10000 / 52 = 192 ms; for 8 seconds the base of 96 is too short and grows
    // by 96 + 5 to 197.
    const int span = 1000 * timeoutSec - 3000;
    const int base = span / BarWidth;
    if (span > 5199 || base <= 0)
        return base;
    // Short time-outs would tick too often: step up to at least 100 ms.
    const int extra = (timeoutSec >= 6 && timeoutSec <= 9) ? 5 : 0;
    int interval = base;
    while (interval < 100)
        interval += base + extra;
    return interval;
}

int MyTimeoutLabel::barWidthFor(int64_t elapsedMs, int timeoutSec)
{
    // Signed 64-bit arithmetic: an early first tick must not turn into a huge negative
    // width that ends the bar at once.
    const int64_t span = 1000 * static_cast<int64_t>(timeoutSec) - 3000;
    if (span <= 0)
        return -1;
    // 156000 is 52 times the first 3000 ms. With 10 seconds, 6500 ms give 52 - 182000 / 7000 = 26,
    // half the bar.
    int64_t width = BarWidth - (BarWidth * elapsedMs - 156000) / span;
    if (width > BarWidth)
        width = BarWidth;
    if (width < -1)
        width = -1;
    return static_cast<int>(width);
}

void MyTimeoutLabel::startTimeOutAnimation(int seconds, bool own)
{
    // At 3 seconds the interval would be 0, and the division below needs a positive one.
    if (seconds < MinimumTimeoutSec)
        return;
    soundPlayed = false;
    ownSeat = own;
    timeoutSec = seconds;
    frameCounter = 1;
    barWidth = BarWidth;
    frameInterval = frameIntervalFor(seconds);
    framesBeforeBar = 3000 / frameInterval;
    stopwatch.restart();
    running = true;
    frameTimer->start(frameInterval);
}

void MyTimeoutLabel::startTimeOutAnimationNow()
{
    running = true;
    frameTimer->start(83);
}

void MyTimeoutLabel::stopTimeOutAnimation()
{
    frameTimer->stop();
    running = false;
    update();
}

void MyTimeoutLabel::nextTimeOutAnimationFrame()
{
    // A width of -1 means the time is over; the tick after it ends the animation.
    if (barWidth < 0) {
        frameTimer->stop();
        running = false;
        update();
        return;
    }
    if (frameCounter > framesBeforeBar) {
        if (ownSeat && !soundPlayed) {
            if (myW)
                myW->playSound("yourturn", 0);
            soundPlayed = true;
        }
        barWidth = barWidthFor(stopwatch.elapsed() / 1000, timeoutSec);
    }
    ++frameCounter;
    update();
}

void MyTimeoutLabel::paintEvent(QPaintEvent *event)
{
    if (!running || frameCounter <= framesBeforeBar) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // Fixed to the label, so a shrinking bar loses its green end first and finishes red.
    QLinearGradient gradient(0, 10, 47, 10);
    gradient.setColorAt(0, Qt::red);
    gradient.setColorAt(0.5, Qt::yellow);
    gradient.setColorAt(1, Qt::green);
    painter.setPen(QColor(0, 0, 0));
    painter.setBrush(gradient);
    painter.drawRect(0, 1, barWidth - 1, 8);
}

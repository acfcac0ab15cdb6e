#include "gui/qt/dialogs/timeoutmsgboximpl.h"

#include "gui/qt/shell/session.h"

#include <QPushButton>
#include <cstdint>

namespace {

// NetTimeoutReason values of the server's warning.
constexpr int TimeoutInactiveGame = 1;
constexpr int TimeoutKickAfterAutofold = 2;

constexpr int64_t MicrosecondsPerSecond = 1000000;
// Every tick is aimed at a whole second since the start. A system timer may still deliver
// it a little early (coarse timers by up to 5 %); a tick that comes this much before its
// second counts as that second, so that no number stays for two ticks and the expiry is not
// a whole tick late.
constexpr int64_t EarlyTickToleranceUs = 200000;

} // namespace

timeoutMsgBoxImpl::timeoutMsgBoxImpl(QWidget *parent)
    : QMessageBox(parent)
{
    okButton = addButton(QMessageBox::Ok);
    setWindowTitle(tr("Timeout Warning"));
    setIcon(QMessageBox::Warning);
    setInformativeText(tr("Please click \"OK\" to stop the countdown!"));
    refreshTimer.setSingleShot(true);
    refreshTimer.setTimerType(Qt::PreciseTimer);
    refreshTimer.setInterval(1000);
    connect(&refreshTimer, &QTimer::timeout, this, &timeoutMsgBoxImpl::timerRefresh);
    connect(okButton, &QPushButton::clicked, this, &timeoutMsgBoxImpl::stopTimeout);
}

timeoutMsgBoxImpl::~timeoutMsgBoxImpl() = default;

void timeoutMsgBoxImpl::startTimeout()
{
    okButton->setEnabled(true);
    expired = false;
    setInformativeText(tr("Please click \"OK\" to stop the countdown!"));
    stopwatch.restart();
    timerRefresh();
}

QString timeoutMsgBoxImpl::countdownText(int seconds) const
{
    switch (msgId) {
    case TimeoutKickAfterAutofold:
        return tr("You did not act in the game recently. You will be removed from the game in %1 seconds.").arg(seconds);
    case TimeoutInactiveGame:
        return tr("You are game-admin of an open game which will time out in %1 seconds.").arg(seconds);
    default:
        return tr("Your connection is about to time out due to inactivity in %1 seconds.").arg(seconds);
    }
}

QString timeoutMsgBoxImpl::expiryText() const
{
    if (msgId == TimeoutKickAfterAutofold)
        return tr("Timeout expired. You are being removed from the game.");
    return tr("Timeout expired. You will be disconnected.");
}

void timeoutMsgBoxImpl::timerRefresh()
{
    // Computed from the stopwatch rather than counted down, so that a late or skipped
    // timer tick never shows a wrong number of seconds.
    const int64_t elapsedUs = stopwatch.elapsed();
    const int64_t elapsedSeconds = (elapsedUs + EarlyTickToleranceUs) / MicrosecondsPerSecond;
    const int64_t remaining = timeoutDuration - elapsedSeconds;
    if (remaining > 0 || expired) {
        setText(countdownText(static_cast<int>(remaining > 0 ? remaining : 0)));
        if (!expired) {
            // The next tick falls on the next whole second, however early or late this one
            // came, so that the ticks do not drift away from the seconds.
            const int64_t untilNextUs = (elapsedSeconds + 1) * MicrosecondsPerSecond - elapsedUs;
            refreshTimer.start(static_cast<int>((untilNextUs + 999) / 1000));
        }
        return;
    }
    expired = true;
    refreshTimer.stop();
    okButton->setEnabled(false);
    setText(expiryText());
    setInformativeText(QString());
}

void timeoutMsgBoxImpl::stopTimeout()
{
    refreshTimer.stop();
    if (mySession)
        mySession->resetNetworkTimeout();
}

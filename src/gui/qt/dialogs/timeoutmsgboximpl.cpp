#include "gui/qt/dialogs/timeoutmsgboximpl.h"

#include "gui/qt/shell/session.h"

#include <QPushButton>

namespace {

// NetTimeoutReason values of the server's warning.
constexpr int TimeoutInactiveGame = 1;
constexpr int TimeoutKickAfterAutofold = 2;

} // namespace

timeoutMsgBoxImpl::timeoutMsgBoxImpl(QWidget *parent)
    : QMessageBox(parent)
{
    okButton = addButton(QMessageBox::Ok);
    setWindowTitle(tr("Timeout Warning"));
    setIcon(QMessageBox::Warning);
    setInformativeText(tr("Please click \"OK\" to stop the countdown!"));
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
    if (!expired)
        refreshTimer.start(1000);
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
    const long long elapsedSeconds = stopwatch.elapsed() / 1000000;
    const long long remaining = timeoutDuration - elapsedSeconds;
    if (remaining > 0 || expired) {
        setText(countdownText(static_cast<int>(remaining > 0 ? remaining : 0)));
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

#pragma once

#include <QMessageBox>
#include <QTimer>
#include <memory>

#include "core/stopwatch.h"

class Session;
class QPushButton;

// The warning that the server is about to disconnect or remove the user for inactivity: a
// countdown of the seconds the server announced, on the monotonic clock, and an OK button
// that tells the server the user is back. The start window keeps one for every warning.
// The refresh timer is a precise single shot, armed anew for each whole second.
class timeoutMsgBoxImpl : public QMessageBox
{
    Q_OBJECT
public:
    explicit timeoutMsgBoxImpl(QWidget *parent);
    ~timeoutMsgBoxImpl() override;

    QPushButton *getOkButton() const { return okButton; }
    QTimer *getRefreshTimer() { return &refreshTimer; }
    bool isExpired() const { return expired; }

public slots:
    void startTimeout();
    void timerRefresh();
    void stopTimeout();
    void setMySession(std::shared_ptr<Session> session) { mySession = std::move(session); }
    void setMsgID(int reason) { msgId = reason; }
    void setTimeoutDuration(int seconds) { timeoutDuration = seconds; }

private:
    QString countdownText(int seconds) const;
    QString expiryText() const;

    QTimer refreshTimer;
    QPushButton *okButton = nullptr;
    bool expired = false;
    std::shared_ptr<Session> mySession;
    int msgId = 0;
    int timeoutDuration = 0;
    Stopwatch stopwatch;
};

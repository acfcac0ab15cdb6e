#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A loopback TCP relay in front of a server: a copy that connects here reaches the server,
// and `cut` closes the server's side of every connection made so far, as a lost link would.
class LoopbackRelay : public QObject
{
public:
    explicit LoopbackRelay(unsigned serverPort);
    unsigned port() const { return listener.serverPort(); }
    void cut();

private:
    void accept();

    unsigned target;
    QTcpServer listener;
    QList<QPair<QPointer<QTcpSocket>, QPointer<QTcpSocket>>> links;
};

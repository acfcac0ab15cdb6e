/*
 * Each accepted client is paired with its own outgoing socket to the target port, and signal
 * handlers copy bytes both ways, so forwarding needs a running event loop.
 */
#include "loopbackrelay.h"

LoopbackRelay::LoopbackRelay(unsigned serverPort) : target(serverPort)
{
    // Port 0 lets the system pick a free port, which port() then reports.
    listener.listen(QHostAddress::LocalHost, 0);
    connect(&listener, &QTcpServer::newConnection, this, &LoopbackRelay::accept);
}

void LoopbackRelay::accept()
{
    while (QTcpSocket *client = listener.nextPendingConnection()) {
        auto *server = new QTcpSocket(this);
        client->setParent(this);
        // Bytes that arrive before the server's side is up wait in the socket's buffer.
        connect(server, &QTcpSocket::connected, client, [client, server] { server->write(client->readAll()); });
        connect(client, &QTcpSocket::readyRead, server, [client, server] {
            // readAll empties the client's buffer, so reading before the connection is up would
            // take bytes from the connected handler's flush.
            if (server->state() == QAbstractSocket::ConnectedState)
                server->write(client->readAll());
        });
        connect(server, &QTcpSocket::readyRead, client, [client, server] { client->write(server->readAll()); });
        // disconnectFromHost sends pending writes before closing, whereas the abort in cut drops
        // them.
        connect(client, &QTcpSocket::disconnected, server, &QTcpSocket::disconnectFromHost);
        connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        server->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(target));
        links.append(qMakePair(QPointer<QTcpSocket>(client), QPointer<QTcpSocket>(server)));
    }
}

void LoopbackRelay::cut()
{
    for (auto &link : links) {
        if (link.second)
            link.second->abort();
        if (link.first)
            link.first->abort();
    }
    // The listener stays open, so later clients are still relayed.
    links.clear();
}

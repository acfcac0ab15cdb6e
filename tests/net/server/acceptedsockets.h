#pragma once

#include <cstddef>
#include <vector>

// The server's side of the connections that this process accepted on a port: every open
// descriptor whose own port is the listener's and that has a peer, with its options as the
// kernel reports them.
struct AcceptedSocket
{
    unsigned short peerPort = 0;
    int noDelay = -1;
    int keepAlive = -1;
    int keepIdle = -1;
    int keepInterval = -1;
    int keepCount = -1;
    int userTimeoutMs = -1;
    int sendBuffer = -1;
    int receiveBuffer = -1;

    bool operator==(const AcceptedSocket &other) const
    {
        return noDelay == other.noDelay && keepAlive == other.keepAlive && keepIdle == other.keepIdle
            && keepInterval == other.keepInterval && keepCount == other.keepCount
            && userTimeoutMs == other.userTimeoutMs && sendBuffer == other.sendBuffer
            && receiveBuffer == other.receiveBuffer;
    }
};

std::vector<AcceptedSocket> acceptedSockets(unsigned short port);

// The connections that the kernel still keeps on the port, whether a process holds them or
// not (those closed with unsent data linger there as orphans): every entry of /proc/net/tcp
// and tcp6 whose local port it is. Left out: the listening socket, and the ends that have
// delivered everything, their close included, and only wait for the peer's (FIN-WAIT-2) or
// for late segments (TIME-WAIT): they hold no data and no descriptor, and the kernel ends
// them after its own time-out whatever the peer does.
size_t kernelConnections(unsigned short port);

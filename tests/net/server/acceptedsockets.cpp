/*
 * Finds the TCP connections of a port in two independent ways. One walks this process's open
 * descriptors and asks each for its addresses and socket options; the other parses the kernel's
 * own connection tables, which need no descriptor. The two can therefore differ: a connection the
 * process has closed is gone from the first list but may still be counted by the second. Neither
 * keeps state, so each call is a fresh snapshot.
 */
#include "acceptedsockets.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {
// A refused query gives -1, the same value the fields of AcceptedSocket start with.
int option(int fd, int level, int name)
{
    int value = -1;
    socklen_t size = sizeof(value);
    return getsockopt(fd, level, name, &value, &size) == 0 ? value : -1;
}
} // namespace

std::vector<AcceptedSocket> acceptedSockets(unsigned short port)
{
    std::vector<AcceptedSocket> sockets;
    std::error_code ec;
    // With the error code passed in, a directory that cannot be opened gives an empty walk instead
    // of an exception.
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t localSize = sizeof(local);
        socklen_t peerSize = sizeof(peer);
        // Files and pipes fail getsockname and the listening socket, having no peer, fails
        // getpeername, so both drop out here. The family is tested before the cast to sockaddr_in;
        // sockets of the IPv6 family are passed over.
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localSize) != 0 || local.ss_family != AF_INET
            || ntohs(reinterpret_cast<sockaddr_in *>(&local)->sin_port) != port
            || getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerSize) != 0)
            continue;
        AcceptedSocket socket;
        if (peer.ss_family == AF_INET)
            socket.peerPort = ntohs(reinterpret_cast<sockaddr_in *>(&peer)->sin_port);
        socket.noDelay = option(fd, IPPROTO_TCP, TCP_NODELAY) != 0;
        socket.keepAlive = option(fd, SOL_SOCKET, SO_KEEPALIVE) != 0;
        socket.keepIdle = option(fd, IPPROTO_TCP, TCP_KEEPIDLE);
        socket.keepInterval = option(fd, IPPROTO_TCP, TCP_KEEPINTVL);
        socket.keepCount = option(fd, IPPROTO_TCP, TCP_KEEPCNT);
        socket.userTimeoutMs = option(fd, IPPROTO_TCP, TCP_USER_TIMEOUT);
        socket.sendBuffer = option(fd, SOL_SOCKET, SO_SNDBUF);
        socket.receiveBuffer = option(fd, SOL_SOCKET, SO_RCVBUF);
        sockets.push_back(socket);
    }
    return sockets;
}

size_t kernelConnections(unsigned short port)
{
    size_t count = 0;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line); // the column names
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            const size_t colon = local.rfind(':');
            // 0A: listening; 05: FIN-WAIT-2; 06: TIME-WAIT.
            if (colon == std::string::npos || state == "0A" || state == "05" || state == "06")
                continue;
            // The tables print ports in hexadecimal: a local address of 0100007F:1F90 gives
            // 0x1F90, which is port 8080.
            if (std::stoul(local.substr(colon + 1), nullptr, 16) == port)
                ++count;
        }
    }
    return count;
}

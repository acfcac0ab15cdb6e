/*
 * Answers each question with a direct library or system call and keeps no state: feature checks
 * use a throwaway socket, the hang-up check polls the caller's descriptor.
 */
#include "net/sockethelper.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>

namespace {

constexpr int SctpProtocol = 132;

// Opens a stream socket, lets the probe look at it and always closes it again.
template <class Probe>
bool withSocket(int family, int protocol, Probe probe)
{
    const int fd = ::socket(family, SOCK_STREAM, protocol);
    if (fd < 0)
        return false;
    const bool result = probe(fd);
    ::close(fd);
    return result;
}

} // namespace

bool socket_startup()
{
    return OPENSSL_init_ssl(0, nullptr) == 1;
}

void socket_cleanup()
{
}

bool socket_has_sctp()
{
    // Opening the socket is the whole test, so the probe ignores the descriptor.
    return withSocket(AF_INET, SctpProtocol, [](int) { return true; });
}

bool socket_has_ipv6()
{
    return withSocket(AF_INET6, 0, [](int) { return true; });
}

bool socket_has_dual_stack()
{
    return withSocket(AF_INET6, 0, [](int fd) {
        int off = 0;
        return ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off)) == 0;
    });
}

bool SocketPeerHungUp(int fd)
{
    if (fd < 0)
        return false;
    pollfd entry{fd, POLLRDHUP, 0};
    // A zero timeout never blocks; 0 (no event) and -1 (error) both end here.
    if (::poll(&entry, 1, 0) != 1)
        return false;
    // POLLHUP and POLLERR arrive unrequested; POLLNVAL alone, for a closed descriptor, gives
    // false.
    return (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

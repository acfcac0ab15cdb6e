/*
 * Binds a socket to a port that the kernel picks and reads the number back. The descriptor stays
 * open until the destructor closes it, which is what holds the port.
 */
#include "support/reservedport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

ReservedPort::ReservedPort()
{
    // Close-on-exec: a program copy that the test starts must not hold the port after the test.
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        throw std::system_error(errno, std::generic_category(), "socket for a reserved port");
    const int on = 1;
    // Zeroed, so sin_port is 0 and bind picks a free port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof address;
    if (::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
        || ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        // Saved first because close may change errno; the destructor does not run after a throw
        // here.
        const int error = errno;
        ::close(m_fd);
        throw std::system_error(error, std::generic_category(), "reserving a port");
    }
    m_port = ntohs(address.sin_port);
}

ReservedPort::~ReservedPort()
{
    ::close(m_fd);
}

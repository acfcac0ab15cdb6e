// The tests that host on a port they must know beforehand (a program copy's configuration,
// the start window's hosting) reserve it with support/reservedport.h. That holds only while
// the reservation keeps the port from every other socket, as those that a busy machine binds
// on other loopback addresses, and while the game's listener can still take it.
#include <arpa/inet.h>
#include <cerrno>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "lobbytestserver.h"
#include "net/server/serveraccepthelper.h"
#include "net/server/serverlobbythread.h"
#include "support/fakeguiinterface.h"
#include "support/reservedport.h"

namespace {

sockaddr_in addressOf(const char *address, unsigned short port)
{
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &result.sin_addr);
    return result;
}

// A plain socket, without SO_REUSEADDR, that wants a port: bound to that address and port
// while it lives when it could be.
class OtherSocket
{
public:
    OtherSocket(const char *address, unsigned short port) : m_fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        const sockaddr_in to = addressOf(address, port);
        m_bindError = ::bind(m_fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0 ? 0 : errno;
    }
    ~OtherSocket() { ::close(m_fd); }
    int bindError() const { return m_bindError; }
    int connectError(const char *address, unsigned short port) const
    {
        const sockaddr_in to = addressOf(address, port);
        return ::connect(m_fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0 ? 0 : errno;
    }

private:
    int m_fd;
    int m_bindError = 0;
};

TEST(ReservedPort, NoOtherSocketGetsThePortAndTheGameListenerTakesIt)
{
    ReservedPort reserved;
    const unsigned short port = reserved.port();
    ASSERT_NE(port, 0);
    EXPECT_EQ(OtherSocket("127.0.0.1", 0).connectError("127.0.0.1", port), ECONNREFUSED) << "nothing listens yet";
    for (const char *address : {"127.0.0.1", "0.0.0.0"})
        EXPECT_EQ(OtherSocket(address, port).bindError(), EADDRINUSE) << address;
    // One on another loopback address, as a busy machine's connections bind them, is refused
    // too; while it stays, the game's listener takes the port.
    const OtherSocket elsewhere("127.0.0.2", port);
    EXPECT_EQ(elsewhere.bindError(), EADDRINUSE);

    LobbyTestServer server;
    FakeGuiInterface gui;
    auto listener = std::make_shared<ServerAcceptHelper>(gui, server.Lobby().GetIOServicePtr(), false, ServerTlsFiles());
    unsigned short listening = 0;
    server.RunOnLobby([&] {
        listener->Listen(port, false, std::string(), server.Lobby().shared_from_this());
        listening = listener->GetLocalPort();
    });
    ASSERT_EQ(listening, port) << (gui.calls.empty() ? std::string() : gui.calls.back());
    {
        LobbyTestClient client(port);
        EXPECT_NE(client.LoginGuest("Alice"), 0u);
    }
    server.RunOnLobby([&] { listener->Close(); });
}

} // namespace

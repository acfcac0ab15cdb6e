#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "core/configfile.h"
#include "gui/qt/shell/session.h"
#include "support/fakeguiinterface.h"
#include "support/reservedport.h"
#include "support/tempconfighome.h"

namespace {

// Whether something accepts TCP connections on the IPv4 loopback port.
bool listening(unsigned port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

class HostingSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Unless a test hosts on a port it reserved, the server takes a port that the system
        // chooses, which no other socket holds.
        config.writeConfigInt("ServerPort", 0);
        config.writeConfigString("LogDir", home.base() + "/");
        session = std::make_unique<Session>(&gui, &config, nullptr);
        session->init();
    }

    TempConfigHome home;
    ConfigFile config{"tavolex_gui_tests", false};
    FakeGuiInterface gui;
    std::unique_ptr<Session> session;
};

TEST_F(HostingSessionTest, ServerListensUntilStoppedAndStartsOnlyOnce)
{
    const ReservedPort reserved;
    const unsigned port = reserved.port();
    config.writeConfigInt("ServerPort", static_cast<int>(port));
    session->startNetworkServer(false);
    ASSERT_TRUE(session->isNetworkServerRunning());
    EXPECT_EQ(session->getNetworkServerPort(), port);
    EXPECT_TRUE(listening(port));
    EXPECT_FALSE(session->pollNetworkServerTerminated());

    // Held already: a second start neither opens another listener nor reports anything.
    session->startNetworkServer(false);
    EXPECT_EQ(session->getNetworkServerPort(), port);
    EXPECT_EQ(gui.count("SignalNetServerError("), 0);

    session->terminateNetworkServer();
    EXPECT_FALSE(session->isNetworkServerRunning());
    EXPECT_TRUE(session->pollNetworkServerTerminated());
    EXPECT_FALSE(listening(port));

    // And it can be hosted again on the same port.
    session->startNetworkServer(false);
    EXPECT_EQ(session->getNetworkServerPort(), port);
    EXPECT_TRUE(listening(port));
}

TEST_F(HostingSessionTest, PortInUseReportsTheBindErrorAndHoldsNoServer)
{
    const ReservedPort reserved;
    const unsigned port = reserved.port();
    config.writeConfigInt("ServerPort", static_cast<int>(port));
    // Another listener on the wildcard address holds it (SO_REUSEADDR lets it bind a reserved port).
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ASSERT_EQ(::setsockopt(holder, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on), 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(holder, 1), 0);

    session->startNetworkServer(false);
    EXPECT_EQ(gui.count("SignalNetServerError(8,"), 1);
    EXPECT_FALSE(session->isNetworkServerRunning());
    EXPECT_EQ(session->getNetworkServerPort(), 0u);
    ::close(holder);

    // The port is free again: the next hosting works.
    session->startNetworkServer(false);
    EXPECT_TRUE(session->isNetworkServerRunning());
    EXPECT_EQ(session->getNetworkServerPort(), port);
}

TEST_F(HostingSessionTest, EndOfTheSessionStopsItsServer)
{
    // On port 0: the port the server got is reported.
    session->startNetworkServer(false);
    const unsigned port = session->getNetworkServerPort();
    ASSERT_NE(port, 0u);
    ASSERT_TRUE(listening(port));
    session.reset();
    EXPECT_FALSE(listening(port));
}

} // namespace

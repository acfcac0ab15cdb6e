#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "core/configfile.h"
#include "gui/qt/shell/session.h"
#include "support/fakeguiinterface.h"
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
        // The server takes a port that the system chooses, so that no other socket holds it.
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
    session->startNetworkServer(false);
    ASSERT_TRUE(session->isNetworkServerRunning());
    const unsigned port = session->getNetworkServerPort();
    ASSERT_NE(port, 0u);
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
    config.writeConfigInt("ServerPort", static_cast<int>(port));
    session->startNetworkServer(false);
    EXPECT_EQ(session->getNetworkServerPort(), port);
    EXPECT_TRUE(listening(port));
}

TEST_F(HostingSessionTest, PortInUseReportsTheBindErrorAndHoldsNoServer)
{
    // A listener on the wildcard address holds a port that the system chose.
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr *>(&address), &length), 0);
    const unsigned port = ntohs(address.sin_port);
    config.writeConfigInt("ServerPort", static_cast<int>(port));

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
    session->startNetworkServer(false);
    const unsigned port = session->getNetworkServerPort();
    ASSERT_NE(port, 0u);
    ASSERT_TRUE(listening(port));
    session.reset();
    EXPECT_FALSE(listening(port));
}

} // namespace

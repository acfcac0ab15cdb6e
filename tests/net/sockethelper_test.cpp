/*
 * Checks that the socket probes leave no descriptor open, and that a client exception is caught
 * through its base types with the expected text.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "core/tavolexexception.h"
#include "net/sockethelper.h"

namespace {

// The walk's own descriptor is counted too, so only the difference between two counts means
// anything.
size_t openDescriptors()
{
    size_t count = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd"); it != std::filesystem::directory_iterator();
         ++it)
        ++count;
    return count;
}

TEST(SocketHelper, ProbesAnswerAndLeaveNoSocketOpen)
{
    EXPECT_TRUE(socket_startup());
    const size_t before = openDescriptors();
    const bool ipv6 = socket_has_ipv6();
    const bool dualStack = socket_has_dual_stack();
    // The answer depends on the host, so only the descriptor count is checked.
    socket_has_sctp();
    EXPECT_EQ(openDescriptors(), before);
    // Dual stack needs an IPv6 socket in the first place.
    if (!ipv6) {
        EXPECT_FALSE(dualStack);
    }
    socket_cleanup();
}

TEST(SocketHelper, ClientExceptionIsANetworkError)
{
    try {
        throw ClientException("/src/net/clientthread.cpp", 500, 16, 0);
    } catch (const NetException &e) {
        // The directories are dropped from the path, and system error 0 adds no suffix.
        EXPECT_STREQ(e.what(), "clientthread.cpp (500): Error 16");
        EXPECT_EQ(e.GetErrorId(), 16);
    }
    try {
        throw ClientException("clientthread.cpp", 7, 115, 104);
    } catch (const TavolexException &e) {
        EXPECT_STREQ(e.what(), "clientthread.cpp (7): Error 115 (system error 104)");
    }
}

} // namespace

#include "net/logbudget.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

namespace {

size_t occurrences(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Lines over the bound are counted only, a later window lets lines through again after one
// that says how many were left out, and a line must pass every budget of a chain.
TEST(LogBudget, BoundsTheLinesOfAWindowAndSaysHowManyWereLeftOut)
{
    std::chrono::steady_clock::time_point now{};
    auto clock = [&] { return now; };
    LogBudget session(4, std::chrono::seconds(60), clock);
    LogBudget peers(3, std::chrono::seconds(60), clock);

    testing::internal::CaptureStderr();
    for (int i = 0; i < 10; ++i)
        peers.Error("peer line\n");
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(log, "peer line"), 3u) << log;
    EXPECT_EQ(peers.LeftOut(), 7u);

    now += std::chrono::seconds(59);
    testing::internal::CaptureStderr();
    peers.Error("peer line\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    now += std::chrono::seconds(1);
    testing::internal::CaptureStderr();
    peers.Error("next window\n");
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "(8 more lines of the same kind were left out)\nnext window\n");

    // Two more fit the shared window; the session's own budget of 4 lets 4 through to it.
    testing::internal::CaptureStderr();
    for (int i = 0; i < 6; ++i)
        session.Error("session line\n", &peers);
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(log, "session line"), 2u) << log;
    EXPECT_EQ(session.LeftOut(), 2u);
}

// All sessions of an address, and of an IPv6 /64, draw on one budget, whatever their number;
// another address has its own.
TEST(ClientLogBudgets, TheSessionsOfAnAddressShareItsLines)
{
    std::chrono::steady_clock::time_point now{};
    auto clock = [&] { return now; };
    ClientLogBudgets clients(2, std::chrono::seconds(60), 16, clock);
    LogBudget peers(100, std::chrono::seconds(60), clock);

    testing::internal::CaptureStderr();
    for (int session = 0; session < 5; ++session) {
        clients.Error("192.0.2.1", "v4 line\n", &peers);
        clients.Error("2001:db8::" + std::to_string(session + 1), "v6 line\n", &peers);
        clients.Error("::ffff:192.0.2.1", "mapped line\n", &peers);
    }
    clients.Error("192.0.2.2", "other line\n", &peers);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(log, "v4 line") + occurrences(log, "mapped line"), 2u) << log;
    EXPECT_EQ(occurrences(log, "v6 line"), 2u) << log;
    EXPECT_EQ(occurrences(log, "other line"), 1u) << log;
    EXPECT_EQ(clients.KnownClients(), 3u);

    // The next window tells what the address left out, naming it, and lets it log again.
    now += std::chrono::seconds(60);
    testing::internal::CaptureStdout();
    clients.Message("192.0.2.1", "later\n", &peers);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "(8 more lines about 192.0.2.1 were left out)\nlater\n");
}

// The map of clients stays bounded: clients whose window is over are forgotten, with one line
// for what they left out untold, and while it is full of running windows newcomers share one
// budget.
TEST(ClientLogBudgets, ForgetsQuietClientsAndStaysBounded)
{
    std::chrono::steady_clock::time_point now{};
    auto clock = [&] { return now; };
    ClientLogBudgets clients(1, std::chrono::seconds(60), 4, clock);

    testing::internal::CaptureStderr();
    for (int i = 1; i <= 10; ++i) {
        clients.Error("198.51.100." + std::to_string(i), "first\n", nullptr);
        clients.Error("198.51.100." + std::to_string(i), "second\n", nullptr);
    }
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(clients.KnownClients(), 4u);
    // Four followed addresses, and one line for the six beyond them.
    EXPECT_EQ(occurrences(log, "first"), 5u) << log;
    EXPECT_EQ(occurrences(log, "second"), 0u) << log;

    now += std::chrono::seconds(60);
    testing::internal::CaptureStderr();
    clients.Error("203.0.113.1", "newcomer\n", nullptr);
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "(4 more lines about 4 addresses were left out)\nnewcomer\n");
    EXPECT_EQ(clients.KnownClients(), 1u);

    // Many addresses over many windows: never more known than the bound.
    for (int window = 0; window < 5; ++window) {
        now += std::chrono::seconds(61);
        testing::internal::CaptureStderr();
        for (int i = 0; i < 50; ++i)
            clients.Error("10.0." + std::to_string(window) + "." + std::to_string(i), "x\n", nullptr);
        testing::internal::GetCapturedStderr();
        EXPECT_LE(clients.KnownClients(), 4u);
    }
}

} // namespace

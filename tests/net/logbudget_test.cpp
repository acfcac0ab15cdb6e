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

} // namespace

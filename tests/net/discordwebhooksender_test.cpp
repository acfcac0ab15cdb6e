/*
 * Checks what DiscordWebhookSender posts and logs, using a local HTTP server in place of the real
 * service. The cases cover the exact JSON body, quick successive lines, an empty address, failing
 * posts and a hook that never answers. Posting goes on in the background, so a test waits for
 * requests to reach the server or for WaitForPendingPosts before it judges the outcome. That wait
 * is called on the class and not on one sender, so tests drain their posts to keep them out of the
 * next test.
 */
#include <algorithm>
#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "net/discordwebhooksender.h"
#include "support/coreapplication.h"
#include "support/httptestserver.h"
#include "support/reservedport.h"
#include "support/textcount.h"

using namespace std::chrono_literals;

namespace {

// Linux lists one entry per thread of the process under this path, so counting the entries counts
// the threads.
size_t threadsOfThisProcess()
{
    size_t count = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

} // namespace

TEST(DiscordWebhookSender, PostsExactlyTheJsonBodyWithHostileTextsEscaped)
{
    coreApplication();
    HttpTestServer server;
    server.respondWith({204, "", false, false});
    const struct
    {
        std::string name, text, body;
    } cases[] = {
        {"Alice", "hello", R"({"allowed_mentions":{"parse":[]},"content":"**Alice:** hello"})"},
        {"Bob \"the\" \\ builder", "line one\nline two\ttab\r",
         R"({"allowed_mentions":{"parse":[]},"content":"**Bob \"the\" \\ builder:** line one\nline two\ttab\r"})"},
        {"@everyone", "<@&123> @here **bold** </script>\x01",
         R"({"allowed_mentions":{"parse":[]},"content":"**@everyone:** <@&123> @here **bold** </script>\u0001"})"},
        {"Zoë", "Grüße 漢字 🂡", R"({"allowed_mentions":{"parse":[]},"content":"**Zoë:** Grüße 漢字 🂡"})"},
    };
    DiscordWebhookSender sender(server.url("/api/webhooks/1/token"));
    ASSERT_TRUE(sender.IsEnabled());
    for (const auto &c : cases) {
        // The server keeps the requests of earlier cases, so the wait is for one more than before.
        // The next line is sent only after this one has arrived, which makes back() the request of
        // the current case.
        const size_t before = server.requests().size();
        sender.SendChatMessage(c.name, c.text);
        ASSERT_TRUE(server.waitForRequests(before + 1, 20s)) << c.name;
        const HttpTestRequest request = server.requests().back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/api/webhooks/1/token");
        EXPECT_EQ(request.header("content-type"), "application/json");
        EXPECT_EQ(request.body, c.body) << c.name;
    }
    EXPECT_TRUE(DiscordWebhookSender::WaitForPendingPosts(20s));
}

TEST(DiscordWebhookSender, QuickLinesArriveAsIndependentPosts)
{
    coreApplication();
    HttpTestServer server;
    DiscordWebhookSender sender(server.url("/hook"));
    sender.SendChatMessage("a", "one");
    sender.SendChatMessage("b", "two");
    ASSERT_TRUE(server.waitForRequests(2, 20s));
    std::vector<std::string> bodies;
    for (const HttpTestRequest &request : server.requests())
        bodies.push_back(request.body);
    // Sorting takes the order of arrival out of the comparison; only the two separate bodies
    // count.
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, (std::vector<std::string>{R"({"allowed_mentions":{"parse":[]},"content":"**a:** one"})",
                                                R"({"allowed_mentions":{"parse":[]},"content":"**b:** two"})"}));
    EXPECT_TRUE(DiscordWebhookSender::WaitForPendingPosts(20s));
}

TEST(DiscordWebhookSender, EmptyAddressSendsNothing)
{
    DiscordWebhookSender sender("");
    EXPECT_FALSE(sender.IsEnabled());
    testing::internal::CaptureStderr();
    sender.SendChatMessage("a", "b");
    // A zero wait succeeds only if nothing is pending at this moment, so the line must not have
    // been queued at all.
    EXPECT_TRUE(DiscordWebhookSender::WaitForPendingPosts(0ms));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(DiscordWebhookSender, FailureIsOneLogLineWithoutTheAddress)
{
    coreApplication();
    HttpTestServer server;
    server.respondWith({404, "Unknown Webhook", false, false});
    // Nothing listens on it.
    const ReservedPort closedPort;
    const std::string secret = "SeCrEtToKeN-0123456789";
    const std::string addresses[] = {
        server.url("/api/webhooks/42/" + secret),
        "http://127.0.0.1:" + std::to_string(closedPort.port()) + "/api/webhooks/42/" + secret,
    };
    // Two kinds of failure take the same checks: an HTTP error reply, and a connection that cannot
    // be made.
    for (const std::string &address : addresses) {
        DiscordWebhookSender sender(address);
        testing::internal::CaptureStderr();
        sender.SendChatMessage("a", "first");
        sender.SendChatMessage("a", "second");
        // The result is stored and asserted only after the capture has ended. An ASSERT that
        // returned earlier would leave stderr captured, and Google Test aborts when a second
        // capture is started.
        const bool ended = DiscordWebhookSender::WaitForPendingPosts(20s);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ended);
        // Two lines were sent, so one log line per failed post makes two.
        EXPECT_EQ(occurrences(log, "Discord webhook failed: "), 2u) << log;
        EXPECT_EQ(log.find(secret), std::string::npos) << log;
        EXPECT_EQ(log.find("127.0.0.1"), std::string::npos) << log;
    }
}

TEST(DiscordWebhookSender, FloodTowardsAHookThatNeverAnswersKeepsOneWorkerAndDropsWhatDoesNotFit)
{
    coreApplication();
    // Posts left by earlier tests would take room in the queue and change both the drop count and
    // the thread count.
    ASSERT_TRUE(DiscordWebhookSender::WaitForPendingPosts(20s));
    const int lines = 400;
    size_t dropped = 0;
    {
        HttpTestServer server;
        server.respondWith({200, "", true, false}); // reads the request and never answers
        DiscordWebhookSender sender(server.url("/hook"));
        const size_t threadsBefore = threadsOfThisProcess();
        testing::internal::CaptureStderr();
        for (int i = 0; i < lines; ++i)
            sender.SendChatMessage("flood", std::to_string(i));
        ASSERT_TRUE(server.waitForRequests(1, 20s));
        const std::string log = testing::internal::GetCapturedStderr();
        // One worker (and whatever the network library uses for its one request), not a
        // thread per line.
        EXPECT_LE(threadsOfThisProcess(), threadsBefore + 4);
        dropped = occurrences(log, "Discord webhook: too many lines waiting; this chat line is dropped.\n");
        // The first line is being posted; the queue holds the next 64, or 65 when the worker
        // took the first before the queue filled.
        EXPECT_GE(dropped, size_t(lines - 65)) << log.substr(0, 300);
        EXPECT_LE(dropped, size_t(lines - 64));
        EXPECT_EQ(server.requests().size(), 1u); // strictly one at a time
    }
    // The server is gone: the waiting post fails and the queued ones follow quickly.
    EXPECT_TRUE(DiscordWebhookSender::WaitForPendingPosts(60s));
}

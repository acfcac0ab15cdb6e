/*
 * Tests the background downloader through its queue, and then DownloadHelper on its own. A job
 * carries an id, an address and a scratch file, and a successful one comes back as that id with
 * the bytes read. A failed job gives no result at all, so the tests queue a good job behind the
 * failing ones: jobs run in order, and its arrival shows that the earlier ones have ended. Replies
 * come from local HTTP servers, and the scratch folder is inspected to see that nothing stays
 * behind.
 */
#include <chrono>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "core/tavolexexception.h"
#include "net/downloaderthread.h"
#include "net/downloadhelper.h"
#include "support/coreapplication.h"
#include "support/httptestserver.h"
#include "support/tempfolder.h"
#include "support/testca.h"
#include "support/trustedtestca.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using Result = std::pair<uint32_t, std::vector<unsigned char>>;

std::string text(const std::vector<unsigned char> &bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Serves fixed bodies by path; "/stall" never answers, "/missing" is 404.
HttpTestServer::Handler bodiesByPath(std::map<std::string, HttpTestResponse> responses)
{
    // The map is captured by copy because the handler outlives the call that made it. Paths must
    // match exactly.
    return [responses](const HttpTestRequest &request) {
        const auto it = responses.find(request.path);
        return it == responses.end() ? HttpTestResponse{404, "no such file", false, false} : it->second;
    };
}

// A started downloader, stopped and joined at the end of the test.
struct Downloader
{
    DownloaderThread thread;

    Downloader()
    {
        coreApplication();
        thread.Run();
    }
    // The stop request must come before the join, which has no time limit. Declare a Downloader
    // after the server and scratch folder it uses: locals are destroyed in reverse order, so the
    // thread has ended before those go, even when an ASSERT leaves the test early.
    ~Downloader()
    {
        thread.SignalTermination();
        thread.Join(Thread::WaitForever);
    }

    // Collects results until count have come or the time is up.
    std::vector<Result> results(size_t count, std::chrono::milliseconds timeout = 20s)
    {
        // May return fewer results than asked for when the time runs out, so callers assert the
        // size before they index.
        std::vector<Result> out;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
            Result r;
            // Polls every 10 ms while nothing is ready, and takes results that are already waiting
            // without a pause.
            if (thread.GetDownloadResult(r.first, r.second))
                out.push_back(std::move(r));
            else
                Thread::Msleep(10);
        }
        return out;
    }
};

} // namespace

TEST(DownloaderThread, ResultsComeInQueueOrderWithTheirIds)
{
    HttpTestServer server;
    server.setHandler(bodiesByPath({{"/a.png", {200, "first body", false, false}},
                                    {"/b.png", {200, std::string(20000, 'b'), false, false}},
                                    {"/empty", {200, "", false, false}}}));
    TempFolder scratch;
    Downloader downloader;
    // The ids fall from 11 to 3, so results sorted by id would not pass for results in queue
    // order. The empty file shows that a successful download of zero bytes still gives a result.
    downloader.thread.QueueDownload(11, server.url("/a.png"), scratch.file("11.tmp"));
    downloader.thread.QueueDownload(7, server.url("/b.png"), scratch.file("7.tmp"));
    downloader.thread.QueueDownload(3, server.url("/empty"), scratch.file("3.tmp"));

    const std::vector<Result> results = downloader.results(3);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].first, 11u);
    EXPECT_EQ(text(results[0].second), "first body");
    EXPECT_EQ(results[1].first, 7u);
    EXPECT_EQ(text(results[1].second), std::string(20000, 'b'));
    EXPECT_EQ(results[2].first, 3u);
    EXPECT_TRUE(results[2].second.empty());

    // The scratch files are gone once read back.
    EXPECT_TRUE(fs::is_empty(scratch.path()));
    for (const HttpTestRequest &request : server.requests()) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.header("user-agent"), "Tavolex/2.0 (Qt Network)");
    }
    EXPECT_FALSE(downloader.thread.HasDownloadResult());
}

TEST(DownloaderThread, FailedDownloadsGiveNoResultAndLeaveNothingBehind)
{
    HttpTestServer server;
    // The bodies sit on both sides of the default size limit: 30720 bytes (30 * 1024) must pass
    // and 30721 must fail.
    server.setHandler(bodiesByPath({{"/good", {200, "good", false, false}},
                                    {"/large", {200, std::string(30721, 'x'), false, false}},
                                    {"/large-unannounced", {200, std::string(30721, 'y'), false, true}},
                                    {"/fits", {200, std::string(30720, 'z'), false, true}},
                                    {"/error", {500, "server broke", false, false}}}));
    TempFolder scratch;
    Downloader downloader;
    const std::string unreachable = "http://127.0.0.1:1/closed";
    downloader.thread.QueueDownload(1, server.url("/missing"), scratch.file("1.tmp"));
    downloader.thread.QueueDownload(2, server.url("/large"), scratch.file("2.tmp"));
    downloader.thread.QueueDownload(3, server.url("/large-unannounced"), scratch.file("3.tmp"));
    downloader.thread.QueueDownload(4, server.url("/error"), scratch.file("4.tmp"));
    downloader.thread.QueueDownload(5, unreachable, scratch.file("5.tmp"));
    // The address is good here; the job fails because the folder of its scratch file does not
    // exist.
    downloader.thread.QueueDownload(6, server.url("/good"), scratch.file("no/such/folder/6.tmp"));
    // Differs from job 9 only in the last argument, a limit of 3 bytes, which the 4 bytes of
    // "good" exceed.
    downloader.thread.QueueDownload(7, server.url("/good"), scratch.file("7.tmp"), 3);
    downloader.thread.QueueDownload(8, server.url("/fits"), scratch.file("8.tmp"));
    downloader.thread.QueueDownload(9, server.url("/good"), scratch.file("9.tmp"));

    // Seven jobs fail before job 8, so a result from any of them would come first and show up as a
    // wrong id. Job 9 is the last in the queue, so once it is in, the folder check below covers
    // all nine.
    const std::vector<Result> results = downloader.results(2);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].first, 8u);
    EXPECT_EQ(results[0].second.size(), 30720u);
    EXPECT_EQ(results[1].first, 9u);
    EXPECT_EQ(text(results[1].second), "good");
    EXPECT_TRUE(fs::is_empty(scratch.path()));
}

TEST(DownloaderThread, JobWithoutTargetGivesAnEmptyResult)
{
    HttpTestServer server;
    Downloader downloader;
    // With an empty target no transfer is made: the job passes through the queue and returns its
    // id with no bytes, and the server sees no request.
    downloader.thread.QueueDownload(5, server.url("/x"), "");
    const std::vector<Result> results = downloader.results(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].first, 5u);
    EXPECT_TRUE(results[0].second.empty());
    EXPECT_TRUE(server.requests().empty());

    // The values 99 and {1, 2} are markers: a call that finds no result must return false and
    // leave both outputs as they were.
    uint32_t id = 99;
    std::vector<unsigned char> bytes{1, 2};
    EXPECT_FALSE(downloader.thread.GetDownloadResult(id, bytes));
    EXPECT_EQ(id, 99u);
    EXPECT_EQ(bytes.size(), 2u);
}

TEST(DownloaderThread, HttpsIsVerifiedAndIsTheDefaultScheme)
{
    const TestCa &ca = TestCa::Instance();
    HttpTestServer server(ca.serverCertFile, ca.serverKeyFile);
    server.respondWith({200, "secure avatar", false, false});
    TempFolder scratch;
    {
        // Not trusted: the download fails.
        Downloader downloader;
        downloader.thread.QueueDownload(1, server.url("/a.png"), scratch.file("1.tmp"));
        // The https failure itself gives no result to wait for. The plain http job queued behind
        // it does, and its id arriving first shows that job 1 ended without one.
        HttpTestServer plain;
        plain.respondWith({200, "marker", false, false});
        downloader.thread.QueueDownload(2, plain.url("/marker"), scratch.file("2.tmp"));
        const std::vector<Result> results = downloader.results(1);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].first, 2u);
    }
    TrustedTestCa trust;
    Downloader downloader;
    // Without "://" the address is taken as https.
    downloader.thread.QueueDownload(3, "localhost:" + std::to_string(server.port()) + "/b.png", scratch.file("3.tmp"));
    const std::vector<Result> results = downloader.results(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].first, 3u);
    EXPECT_EQ(text(results[0].second), "secure avatar");
    EXPECT_EQ(server.requests().back().path, "/b.png");
}

TEST(DownloaderThread, StalledServerTimesOutAndTheNextJobRuns)
{
    HttpTestServer server;
    server.setHandler(bodiesByPath({{"/stall", {200, "", true, false}}, {"/good", {200, "after", false, false}}}));
    TempFolder scratch;
    Downloader downloader;
    // Set before the job is queued, so that the stalled transfer starts with the short limit.
    downloader.thread.SetTransferTimeout(1s);
    downloader.thread.QueueDownload(1, server.url("/stall"), scratch.file("1.tmp"));
    // The stalled request has its short time-out; the next one gets a long one, so that a
    // loaded machine cannot make the good transfer time out as well.
    ASSERT_TRUE(server.waitForRequests(1, 20s));
    // Raised only once the server has seen the stalled request. Any earlier, job 1 could start
    // with 20 seconds and use up the whole time that results() waits.
    downloader.thread.SetTransferTimeout(20s);
    downloader.thread.QueueDownload(2, server.url("/good"), scratch.file("2.tmp"));
    const std::vector<Result> results = downloader.results(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].first, 2u);
    EXPECT_EQ(text(results[0].second), "after");
}

TEST(DownloaderThread, TerminationAbandonsARunningTransferAtOnce)
{
    HttpTestServer server;
    server.respondWith({200, "", true, false});
    TempFolder scratch;
    // This test signals and joins the thread itself, so it does without the Downloader helper and
    // has to make the call that its constructor would make.
    coreApplication();
    DownloaderThread thread;
    thread.Run();
    thread.QueueDownload(1, server.url("/stall"), scratch.file("1.tmp"));
    ASSERT_TRUE(server.waitForRequests(1, 20s));

    const auto start = std::chrono::steady_clock::now();
    thread.SignalTermination();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "asking to stop never waits";
    // Far less than the 30-second wait for a reply.
    EXPECT_TRUE(thread.Join(5000));
    EXPECT_FALSE(thread.HasDownloadResult());
    EXPECT_FALSE(fs::exists(scratch.file("1.tmp"))) << "the abandoned scratch file goes too";

    // Asked to stop before it runs: it starts nothing.
    DownloaderThread early;
    // A job is queued so that the thread would have work to do; the stop request made before Run
    // must still hold once the thread starts.
    early.QueueDownload(2, server.url("/stall"), scratch.file("2.tmp"));
    early.SignalTermination();
    early.Run();
    EXPECT_TRUE(early.Join(5000));
    EXPECT_FALSE(fs::exists(scratch.file("2.tmp")));
}

TEST(DownloadHelper, ProcessReportsTheEndAndRaisesOnFailure)
{
    coreApplication();
    HttpTestServer server;
    server.setHandler(bodiesByPath({{"/file", {200, "direct", false, false}}}));
    TempFolder scratch;
    DownloadHelper helper;
    helper.Init(server.url("/file"), scratch.file("list.xml"), "", "", 0, "");
    auto deadline = std::chrono::steady_clock::now() + 20s;
    bool done = false;
    // Process is called repeatedly until it returns true for a finished transfer; the deadline
    // bounds the loop if that never happens.
    while (!done && std::chrono::steady_clock::now() < deadline)
        done = helper.Process();
    ASSERT_TRUE(done);
    // Read while the helper still exists: the file must be complete as soon as Process has
    // returned true.
    std::ifstream in(scratch.file("list.xml"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "direct");

    // The same helper and target are used again, so Init must also work after a finished transfer.
    helper.Init(server.url("/missing"), scratch.file("list.xml"), "", "", 0, "");
    deadline = std::chrono::steady_clock::now() + 20s;
    try {
        while (!helper.Process() && std::chrono::steady_clock::now() < deadline) {
        }
        // Reached both when Process reports success and when the deadline passes, so only an
        // exception lets the test pass.
        ADD_FAILURE() << "a 404 must fail";
    } catch (const NetException &e) {
        EXPECT_EQ(e.GetErrorId(), 28);
        EXPECT_NE(e.GetOsErrorCode(), 0);
    }

    try {
        // The target is opened in Init, so this failure comes before any call to Process and
        // carries a different id, 25, from the 28 of a failed transfer.
        helper.Init(server.url("/file"), scratch.file("no/folder/x"), "", "", 0, "");
        ADD_FAILURE() << "an unwritable target must fail";
    } catch (const NetException &e) {
        EXPECT_EQ(e.GetErrorId(), 25);
    }
}

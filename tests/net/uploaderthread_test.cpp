/*
 * Runs uploads against a local HTTP or HTTPS server and checks them from both ends: the request
 * the server received and the outcome the callback was given. A test queues an upload, the
 * uploader's thread sends the file, and the callback stores the result under a mutex until wait()
 * hands back a copy. The server's requests are read after that, when the outcome shows the
 * transfer is over. Tests that queue several uploads rely on their being handled in queue order.
 * The uploader is started after coreApplication() and told to terminate before it is joined.
 */
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "net/uploadcallback.h"
#include "net/uploaderthread.h"
#include "support/coreapplication.h"
#include "support/httptestserver.h"
#include "support/tempfolder.h"
#include "support/testca.h"
#include "support/trustedtestca.h"

using namespace std::chrono_literals;

namespace {

// One call of the callback: completed tells which of the two methods was called, and text holds
// the server's answer or the error message accordingly.
struct Outcome
{
    bool completed;
    std::string file;
    std::string text;
};

// Keeps outcomes in order of arrival. The mutex lets the uploader call in from its own thread
// while the test waits.
class RecordingUploadCallback : public UploadCallback
{
public:
    void UploadCompleted(const std::string &filePath, const std::string &returnMessage) override
    {
        add({true, filePath, returnMessage});
    }
    void UploadError(const std::string &filePath, const std::string &errorMessage) override
    {
        add({false, filePath, errorMessage});
    }

    // Waits at most timeout until count outcomes have come; returns what came.
    std::vector<Outcome> wait(size_t count, std::chrono::milliseconds timeout = 20s)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate is checked before sleeping, so outcomes that came before the call count
        // too. After a timeout the list may be shorter than count, and it can also be longer,
        // which is why callers assert the exact size before indexing.
        m_cond.wait_for(lock, timeout, [&] { return m_outcomes.size() >= count; });
        return m_outcomes;
    }

private:
    void add(const Outcome &outcome)
    {
        {
            // The inner scope releases the mutex before the notification, so a woken waiter does
            // not run straight into a lock still held here.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_outcomes.push_back(outcome);
        }
        m_cond.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::vector<Outcome> m_outcomes;
};

// A started uploader with a recording callback, stopped and joined at the end.
struct Uploader
{
    // Declared before the thread that takes its address: members are destroyed in reverse order,
    // so the callback outlives the thread.
    RecordingUploadCallback callback;
    UploaderThread thread{&callback};

    Uploader()
    {
        coreApplication();
        thread.Run();
    }
    ~Uploader()
    {
        // The join below has no time limit, so the request to stop must come first or it could
        // wait forever.
        thread.SignalTermination();
        thread.Join(Thread::WaitForever);
    }
};

} // namespace

TEST(UploaderThread, PutSendsTheFileToTheAddressFollowedByItsName)
{
    const TestCa &ca = TestCa::Instance();
    // Without this the upload would fail: the same server certificate is refused further down when
    // the test CA is not trusted.
    TrustedTestCa trust;
    HttpTestServer server(ca.serverCertFile, ca.serverKeyFile);
    server.respondWith({200, "stored 42", false, false});
    TempFolder folder;
    const std::string bytes = "\x89PNG avatar bytes with \0 inside";
    const std::string file = folder.write("cache/0123456789abcdef0123456789abcdef.png", bytes);
    Uploader uploader;
    // The empty last argument selects a PUT. The local folder "cache/" must not show up in the
    // request path, only the file's own name. The password contains a colon on purpose: Basic
    // joins the halves as "user:pa:ss" before encoding, and just the first colon separates them.
    uploader.thread.QueueUpload(server.url("/avatars/"), "user", "pa:ss", file, bytes.size(), "");

    const std::vector<Outcome> outcomes = uploader.callback.wait(1);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].completed);
    EXPECT_EQ(outcomes[0].file, file);
    EXPECT_EQ(outcomes[0].text, "stored 42");

    const std::vector<HttpTestRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "PUT");
    EXPECT_EQ(requests[0].path, "/avatars/0123456789abcdef0123456789abcdef.png");
    EXPECT_EQ(requests[0].body, bytes);
    EXPECT_EQ(requests[0].header("user-agent"), "Tavolex/2.0 (Qt Network)");
    EXPECT_EQ(requests[0].header("authorization"), "Basic dXNlcjpwYTpzcw==");
}

TEST(UploaderThread, AuthorizationIsSentWhenEitherHalfIsSet)
{
    const TestCa &ca = TestCa::Instance();
    TrustedTestCa trust;
    HttpTestServer server(ca.serverCertFile, ca.serverKeyFile);
    // Echoes the received header in the answer, so each outcome's text shows what that upload
    // sent.
    server.setHandler([](const HttpTestRequest &request) {
        return HttpTestResponse{200, "auth=" + request.header("authorization"), false, false};
    });
    TempFolder folder;
    const std::string file = folder.write("f.png", "content");
    // The colon stays even when one half is empty: "alice:" encodes to YWxpY2U6 and ":secret" to
    // OnNlY3JldA==. With both halves empty no authorization is sent, leaving a bare "auth=".
    const struct
    {
        std::string user, password, expected;
    } cases[] = {
        {"", "", "auth="},
        {"alice", "", "auth=Basic YWxpY2U6"},
        {"", "secret", "auth=Basic OnNlY3JldA=="},
    };
    Uploader uploader;
    for (const auto &c : cases)
        uploader.thread.QueueUpload(server.url("/u/"), c.user, c.password, file, 7, "");
    const std::vector<Outcome> outcomes = uploader.callback.wait(3);
    ASSERT_EQ(outcomes.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(outcomes[i].text, cases[i].expected) << i;
}

TEST(UploaderThread, CredentialsNeverTravelOverPlainHttp)
{
    HttpTestServer server;
    server.respondWith({200, "stored", false, false});
    TempFolder folder;
    const std::string file = folder.write("f.png", "content");
    Uploader uploader;
    // Anybody on the path could read a Basic authorization in the clear: such an upload fails
    // before anything is sent. Without credentials plain HTTP goes on working.
    uploader.thread.QueueUpload(server.url("/u/"), "user", "secret", file, 7, "");
    // A password without a user name counts as credentials as well.
    uploader.thread.QueueUpload(server.url("/u/"), "", "secret", file, 7, "");
    uploader.thread.QueueUpload(server.url("/open/"), "", "", file, 7, "");
    const std::vector<Outcome> outcomes = uploader.callback.wait(3);
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_FALSE(outcomes[0].completed);
    EXPECT_FALSE(outcomes[1].completed);
    EXPECT_TRUE(outcomes[2].completed);
    const std::vector<HttpTestRequest> requests = server.requests();
    // A single request for three uploads shows that the first two failed before reaching the
    // server.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/open/f.png");
    EXPECT_EQ(requests[0].header("authorization"), "");
}

TEST(UploaderThread, FormFieldPostsAMultipartFormToTheAddressUnchanged)
{
    HttpTestServer server;
    server.respondWith({200, "ok 12345", false, false});
    TempFolder folder;
    const std::string bytes(5000, 'g');
    const std::string file = folder.write("tavolex-log-2026.tlg", bytes);
    Uploader uploader;
    // A non-empty last argument selects a POST and names the form field. The address is then used
    // as given, without the file name behind it.
    uploader.thread.QueueUpload(server.url("/analyse"), "", "", file, bytes.size(), "log");

    const std::vector<Outcome> outcomes = uploader.callback.wait(1);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].completed);
    EXPECT_EQ(outcomes[0].text, "ok 12345");
    const HttpTestRequest request = server.requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/analyse");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the boundary after it is not fixed.
    EXPECT_EQ(request.header("content-type").rfind("multipart/form-data; boundary=", 0), 0u);
    // The file must follow the blank line of its part headers directly and be closed by a line
    // break, with nothing added or lost in its 5000 bytes.
    EXPECT_NE(request.body.find("Content-Disposition: form-data; name=\"log\"; filename=\"tavolex-log-2026.tlg\"\r\n\r\n"
                                + bytes + "\r\n"),
              std::string::npos);
    EXPECT_TRUE(request.header("authorization").empty());
}

TEST(UploaderThread, FailuresReachTheCallbackAndTheQueueGoesOn)
{
    HttpTestServer server;
    server.setHandler([](const HttpTestRequest &request) {
        if (request.path == "/fail/f.png")
            return HttpTestResponse{500, "broken", false, false};
        if (request.path == "/quiet/f.png")
            return HttpTestResponse{200, "", false, false};
        return HttpTestResponse{200, "fine", false, false};
    });
    TempFolder folder;
    const std::string file = folder.write("f.png", "content");
    const std::string missing = folder.file("gone.png");
    Uploader uploader;
    uploader.thread.QueueUpload(server.url("/fail/"), "", "", file, 7, "");
    // The missing file is tried both as a PUT and as a form, since both ways must report it.
    uploader.thread.QueueUpload(server.url("/fail/"), "", "", missing, 7, "");
    uploader.thread.QueueUpload(server.url("/fail/"), "", "", missing, 7, "field");
    // Dropped without a word: no file, or nothing to send.
    uploader.thread.QueueUpload(server.url("/dropped/"), "", "", "", 7, "");
    uploader.thread.QueueUpload(server.url("/dropped/"), "", "", file, 0, "");
    // An empty answer is no news.
    uploader.thread.QueueUpload(server.url("/quiet/"), "", "", file, 7, "");
    // Marks the end of the queue: once its outcome is in, the silent uploads before it have been
    // dealt with, so waiting for four outcomes out of seven uploads is enough.
    uploader.thread.QueueUpload(server.url("/last/"), "", "", file, 7, "");

    const std::vector<Outcome> outcomes = uploader.callback.wait(4);
    ASSERT_EQ(outcomes.size(), 4u);
    EXPECT_FALSE(outcomes[0].completed);
    EXPECT_EQ(outcomes[0].file, file);
    EXPECT_NE(outcomes[0].text.find("Error 28"), std::string::npos) << outcomes[0].text;
    for (size_t i : {1, 2}) {
        EXPECT_FALSE(outcomes[i].completed);
        EXPECT_EQ(outcomes[i].file, missing);
        EXPECT_NE(outcomes[i].text.find("Error 25"), std::string::npos) << outcomes[i].text;
    }
    EXPECT_TRUE(outcomes[3].completed);
    EXPECT_EQ(outcomes[3].text, "fine");

    std::vector<std::string> paths;
    for (const HttpTestRequest &request : server.requests())
        paths.push_back(request.path);
    // "/fail/" was queued three times but appears once, because a missing file is noticed before
    // any request goes out. "/quiet/" did reach the server although the callback heard nothing of
    // it.
    EXPECT_EQ(paths, (std::vector<std::string>{"/fail/f.png", "/quiet/f.png", "/last/f.png"}));
}

TEST(UploaderThread, TlsPeerIsVerifiedAndHttpsIsTheDefaultScheme)
{
    const TestCa &ca = TestCa::Instance();
    HttpTestServer server(ca.serverCertFile, ca.serverKeyFile);
    server.respondWith({200, "secure", false, false});
    TempFolder folder;
    const std::string file = folder.write("f.png", "content");
    {
        // A server whose certificate nobody vouches for never sees the credentials.
        Uploader uploader;
        uploader.thread.QueueUpload(server.url("/u/"), "user", "secret", file, 7, "");
        const std::vector<Outcome> outcomes = uploader.callback.wait(1);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_FALSE(outcomes[0].completed);
        EXPECT_TRUE(server.requests().empty());
    }
    // Comes after the block above has joined its uploader, so this trust cannot help the upload
    // that has to fail.
    TrustedTestCa trust;
    Uploader uploader;
    // The address has no scheme. The server is set up with a certificate, so success here means
    // https was chosen.
    uploader.thread.QueueUpload("localhost:" + std::to_string(server.port()) + "/u/", "user", "secret", file, 7, "");
    const std::vector<Outcome> outcomes = uploader.callback.wait(1);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].completed);
    EXPECT_EQ(outcomes[0].text, "secure");
    // Still one request in total, so the refused attempt left none behind.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/u/f.png");
}

TEST(UploaderThread, StalledServerTimesOut)
{
    HttpTestServer server;
    server.respondWith({200, "", true, false});
    TempFolder folder;
    const std::string file = folder.write("f.png", "content");
    Uploader uploader;
    // Set before the upload is queued so that it applies to it, and far below the 20 seconds
    // wait() allows, so the error arrives while the test is still waiting.
    uploader.thread.SetTransferTimeout(1s);
    uploader.thread.QueueUpload(server.url("/u/"), "", "", file, 7, "");
    const std::vector<Outcome> outcomes = uploader.callback.wait(1);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].completed);
}

TEST(UploaderThread, TerminationAbandonsARunningUploadAtOnce)
{
    HttpTestServer server;
    server.respondWith({200, "", true, false});
    TempFolder folder;
    const std::string file = folder.write("f.png", "content");
    coreApplication();
    // Used without the Uploader helper because the test times the stop itself and needs a join
    // with a limit. No callback is given, as no outcome is checked.
    UploaderThread thread(nullptr);
    thread.Run();
    thread.QueueUpload(server.url("/u/"), "", "", file, 7, "");
    // Makes sure the upload is under way; otherwise the stop might find the thread idle and prove
    // nothing.
    ASSERT_TRUE(server.waitForRequests(1, 20s));
    const auto start = std::chrono::steady_clock::now();
    thread.SignalTermination();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "asking to stop never waits";
    // Succeeds only if the thread drops the unanswered upload and ends within the limit.
    EXPECT_TRUE(thread.Join(5000));
}

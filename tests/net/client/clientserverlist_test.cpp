// The internet server list: cache, download, compressed form, one or several servers, errors.
#include <filesystem>

#include <gtest/gtest.h>
#include <zlib.h>

#include "net/client/scriptedserver.h"
#include "support/httptestserver.h"

using namespace serverpackets;

namespace {

// The name follows from the id (4 gives S4), so a test can tell which entry was kept. Further
// elements in extra go inside the entry.
std::string ServerEntry(int id, unsigned port, const std::string &extra = std::string())
{
    return "<Server id=\"" + std::to_string(id) + "\"><Name value=\"S" + std::to_string(id) +
           "\"/><IPv4Address value=\"127.0.0.1\"/><IPv6Address value=\"::1\"/><ProtobufPort value=\"" +
           std::to_string(port) + "\"/><TLS value=\"off\"/>" + extra + "</Server>";
}

std::string List(const std::string &entries)
{
    return "<?xml version=\"1.0\"?><ServerList>" + entries + "</ServerList>";
}

std::string Compress(const std::string &text)
{
    // Starts as the largest size the output can need. compress() replaces it with the real length,
    // and the resize then cuts off the unused tail.
    uLongf size = compressBound(text.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef *>(&out[0]), &size, reinterpret_cast<const Bytef *>(text.data()), text.size());
    out.resize(size);
    return out;
}

struct ListClient : ClientUnderTest
{
    void StartWithList(const std::string &url)
    {
        client = std::make_shared<ClientThread>(gui, avatars, nullptr);
        // The direct address cannot resolve, as .invalid is a reserved domain, so a connection can
        // only come from the server list.
        client->Init("unused.invalid", url, "", true, 7234, false, false, false, "", "Tester", "", cache.path());
        client->Run();
    }
};

} // namespace

TEST(ClientServerList, CachedPlainAndCompressedListsWithOneServerConnectAtOnce)
{
    struct Case
    {
        const char *name;
        std::string fileName;
        bool compressed;
    };
    const Case cases[] = {{"plain", "list.xml", false}, {"zlib", "list.xml.z", true}};
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        ScriptedServer server;
        ListClient c;
        const std::string xml = List(ServerEntry(4, server.Port()));
        c.cache.write(tc.fileName, tc.compressed ? Compress(xml) : xml);
        // The file name in the URL is also the name in the cache. The port is not that of a test
        // server, so the client depends on the cached file.
        c.StartWithList("http://127.0.0.1:1/lists/" + tc.fileName);
        server.Send(Announce(AnnounceMessage::serverTypeLAN));
        ASSERT_TRUE(server.WaitForPacket(TavolexMessage::Type_InitMessage));
        EXPECT_EQ(c.gui.count("SignalNetClientConnect(2)"), 1);
        // A single entry needs no choice: the client connects without showing the list.
        EXPECT_EQ(c.gui.count("SignalNetClientServerListShow()"), 0);
        EXPECT_EQ(c.client->GetServerInfo(4).name, "S4");
        EXPECT_FALSE(c.client->GetServerInfo(4).useTls);
    }
}

TEST(ClientServerList, DownloadedListWithSeveralServersWaitsForTheChoice)
{
    ScriptedServer server;
    HttpTestServer http;
    // Entries after the first "Server" are read whatever their name; a repeated id keeps the first.
    const std::string xml =
        List("<Other/>" + ServerEntry(1, 1) + ServerEntry(2, server.Port(), "<SCTP value=\"1\"/>") +
             ServerEntry(2, 3));
    http.respondWith(HttpTestResponse{200, xml, false, false});
    ListClient c;
    c.StartWithList(http.url("/list.xml"));
    ASSERT_TRUE(c.gui.waitForCount("SignalNetClientServerListShow()", 1, std::chrono::milliseconds(10000)));
    // Three for four elements: "Other" stands before the first "Server" and is skipped, while the
    // second entry with id 2 is still announced.
    EXPECT_EQ(c.gui.count("SignalNetClientServerListAdd("), 3);
    EXPECT_TRUE(c.client->GetServerInfo(2).supportsSctp);
    // The repeated id 2 carried port 3; the first entry's port must survive, or the selection
    // below would connect to the wrong place.
    EXPECT_EQ(c.client->GetServerInfo(2).port, server.Port());
    // The download is stored under the file name of its URL.
    EXPECT_TRUE(std::filesystem::exists(c.cache.file("list.xml")));
    c.client->SelectServer(2);
    server.Send(Announce(AnnounceMessage::serverTypeLAN));
    EXPECT_TRUE(server.WaitForPacket(TavolexMessage::Type_InitMessage));
    EXPECT_EQ(c.gui.count("SignalNetClientConnect(2)"), 1);
}

TEST(ClientServerList, BrokenListsEndTheClientAndDropTheCachedFile)
{
    HttpTestServer http;
    http.respondWith(HttpTestResponse{404, "", false, false});
    struct Case
    {
        const char *name;
        std::string url;
        std::string cached; // empty: nothing cached
        int expected;
    };
    const std::string missingPort = "<Server id=\"1\"><Name value=\"a\"/><IPv4Address value=\"x\"/>"
                                    "<IPv6Address value=\"y\"/></Server>";
    // 21 stands for a URL without a file name, 22 for a list that cannot be used and 28 for a
    // failed download. The cached cases point at a port without a test server, so 22 shows that
    // the cached file was read.
    const Case cases[] = {
        {"url without file name", "http://127.0.0.1/", "", 21},
        {"not xml", "http://127.0.0.1:1/list.xml", "garbage <", 22},
        {"no entry", "http://127.0.0.1:1/list.xml", List(""), 22},
        {"entry without port", "http://127.0.0.1:1/list.xml", List(missingPort), 22},
        {"not zlib", "http://127.0.0.1:1/list.xml.z", "plain text", 22},
        {"download fails", http.url("/list.xml"), "", 28},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        ListClient c;
        // Empty for the URL that ends in a slash, in which case there is no cached file to look
        // for.
        const std::string fileName = tc.url.substr(tc.url.rfind('/') + 1);
        if (!tc.cached.empty())
            c.cache.write(fileName, tc.cached);
        c.StartWithList(tc.url);
        ASSERT_TRUE(c.gui.waitForCount("SignalNetClientError(", 1, std::chrono::milliseconds(10000)));
        // The comma closes the number, so a longer code starting with the same digits does not
        // match.
        EXPECT_EQ(c.gui.count("SignalNetClientError(" + std::to_string(tc.expected) + ","), 1);
        // Nobody calls Stop() before this: the error alone must end the thread.
        EXPECT_TRUE(c.client->Join(5000));
        if (!fileName.empty()) {
            // A broken list left in the cache would be read again at the next start.
            EXPECT_FALSE(std::filesystem::exists(c.cache.file(fileName)));
        }
    }
}

TEST(ClientServerList, StaleCacheIsDownloadedAgain)
{
    ScriptedServer server;
    HttpTestServer http;
    http.respondWith(HttpTestResponse{200, List(ServerEntry(9, server.Port())), false, false});
    ListClient c;
    // Leads to port 1 and lacks id 9, so only the downloaded list can satisfy the checks below.
    const std::string path = c.cache.write("list.xml", List(ServerEntry(1, 1)));
    // The age is taken from the file's modification time, so setting it back makes the cached list
    // stale without waiting.
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(25));
    c.StartWithList(http.url("/list.xml"));
    server.Send(Announce(AnnounceMessage::serverTypeLAN));
    ASSERT_TRUE(server.WaitForPacket(TavolexMessage::Type_InitMessage, 0));
    EXPECT_TRUE(http.waitForRequests(1, std::chrono::milliseconds(1000)));
    EXPECT_EQ(c.client->GetServerInfo(9).name, "S9");
}

TEST(ClientServerList, StoppingDuringADownloadReturnsPromptly)
{
    HttpTestServer http;
    http.respondWith(HttpTestResponse{200, "", true, false});
    for (int i = 0; i < 5; ++i) {
        ListClient c;
        c.StartWithList(http.url("/list.xml"));
        // Stopping before the request has arrived would not test a running download. The server
        // outlives the loop and its count keeps growing, hence i + 1.
        ASSERT_TRUE(http.waitForRequests(i + 1, std::chrono::milliseconds(5000)));
        std::weak_ptr<ClientThread> weak = c.client;
        c.Stop();
        // The weak pointer expires only when no owner is left, so a thread still holding the
        // client would show here.
        EXPECT_TRUE(weak.expired());
        // A download cut short by Stop() is not reported as an error.
        EXPECT_EQ(c.gui.count("SignalNetClientError("), 0);
    }
}

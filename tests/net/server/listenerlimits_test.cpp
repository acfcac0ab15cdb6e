// What the listeners give back and how they behave at the edge of the process's resources:
// a connection given up on during any handshake returns its descriptor whatever the peer
// does, and a listener that cannot accept (descriptors exhausted) waits instead of spinning,
// says so a bounded number of times, and accepts again once descriptors are free.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/steady_timer.hpp>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "acceptedsockets.h"
#include "lobbyrequests.h"
#include "lobbytestserver.h"
#include "core/monotonicclock.h"
#include "net/server/serveraccepthelper.h"
#include "net/server/serversockets.h"
#include "support/childexit.h"
#include "support/manualclock.h"
#include "support/rawpeer.h"
#include "support/rawwebsocket.h"
#include "support/testca.h"
#include "support/testpackets.h"
#include "support/websockettestclient.h"

namespace {

LobbyTestOptions serverOptions(bool tls)
{
    LobbyTestOptions options;
    options.mode = SERVER_MODE_INTERNET_NOAUTH;
    options.tls = tls;
    options.webSocket = true;
    options.webSocketTls = tls;
    return options;
}

// The start of a TLS ClientHello: a record header that announces 512 bytes, and a few of them.
const std::string HalfClientHello("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11);

// A peer that stops at one stage of a listener's handshake and then keeps its connection
// open without reading or writing another byte.
struct StalledPeer
{
    std::string name;
    unsigned short port = 0;
    std::unique_ptr<RawPeer> peer;
};

// Every connection the server gives up on during a handshake - TCP under TLS, websocket and
// websocket over TLS, silent, with half a TLS handshake, with TLS done and nothing more, with
// half an HTTP request - is closed by the server, descriptor and all, within its handshake's
// time-out and the library's shutdown time, though the peer keeps the TCP connection.
TEST(ListenerHandshakes, AConnectionGivenUpOnDuringItsHandshakeGivesItsDescriptorBack)
{
    LobbyTestServer secure(serverOptions(true));
    LobbyTestServer plain(serverOptions(false));
    ASSERT_NE(secure.Port(), 0);
    ASSERT_NE(secure.WebSocketPort(), 0);
    ASSERT_NE(plain.WebSocketPort(), 0);
    const std::string halfRequest = RawWebSocket::Handshake(plain.WebSocketPort(), "13").substr(0, 40);
    struct Case
    {
        const char *name;
        unsigned short port;
        bool tls;            // the peer finishes the TLS handshake first
        std::string written; // then writes this and nothing more
    };
    const std::vector<Case> cases = {
        {"tls, silent", secure.Port(), false, ""},
        {"tls, half a TLS handshake", secure.Port(), false, HalfClientHello},
        {"ws, silent", plain.WebSocketPort(), false, ""},
        {"ws, half an HTTP request", plain.WebSocketPort(), false, halfRequest},
        {"wss, silent", secure.WebSocketPort(), false, ""},
        {"wss, half a TLS handshake", secure.WebSocketPort(), false, HalfClientHello},
        {"wss, TLS done, silent", secure.WebSocketPort(), true, ""},
        {"wss, TLS done, half an HTTP request", secure.WebSocketPort(), true, halfRequest},
    };
    std::vector<StalledPeer> peers;
    for (const Case &c : cases) {
        StalledPeer stalled{c.name, c.port, std::make_unique<RawPeer>(c.port, c.tls)};
        if (!c.written.empty())
            stalled.peer->Write(c.written);
        peers.push_back(std::move(stalled));
    }
    auto held = [&](const StalledPeer &stalled) {
        const std::vector<AcceptedSocket> sockets = acceptedSockets(stalled.port);
        return std::any_of(sockets.begin(), sockets.end(), [&](const AcceptedSocket &socket) {
            return socket.peerPort == stalled.peer->LocalPort();
        });
    };
    for (const StalledPeer &stalled : peers)
        EXPECT_TRUE(held(stalled)) << stalled.name << ": the server never held the connection";
    // The longest give-up: the TCP listener's TLS handshake time-out; the websocket listener's
    // is its handshake time-out (5 s) and then its shutdown's (5 s).
    const auto deadline = std::chrono::steady_clock::now()
        + std::chrono::seconds(std::max(ServerAcceptHelper::TlsHandshakeTimeoutSec, 10u) + 10);
    auto anyHeld = [&] { return std::any_of(peers.begin(), peers.end(), held); };
    while (anyHeld() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const StalledPeer &stalled : peers)
        EXPECT_FALSE(held(stalled)) << stalled.name << ": the server still holds the descriptor";
    // Nothing of it stands in the way of the next client on any listener.
    LobbyTestClient tcp(secure.Port(), true);
    EXPECT_NE(tcp.LoginGuest("Next"), 0u);
}

// One number at a time through a pipe, with a bounded wait for it.
bool sendNumber(int fd, long value)
{
    return write(fd, &value, sizeof(value)) == static_cast<ssize_t>(sizeof(value));
}

bool receiveNumber(int fd, long &value, std::chrono::seconds timeout = std::chrono::seconds(30))
{
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(std::chrono::milliseconds(timeout).count())) != 1)
        return false;
    return read(fd, &value, sizeof(value)) == static_cast<ssize_t>(sizeof(value));
}

long cpuMicroseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000L + usage.ru_utime.tv_usec
        + usage.ru_stime.tv_usec;
}

// A line that the undefined-behaviour checker writes at the limit, not the server. It probes
// an object's memory through a pipe before it checks the object's type, so with no
// descriptor free it reports objects whose type it has not checked lately as having an
// invalid one, and cannot show their memory. Those reports go to the same standard error.
bool blindSanitizerLine(const std::string &line)
{
    return line.find("runtime error: ") != std::string::npos || line.find(": note: ") != std::string::npos
        || line == "<memory cannot be printed>";
}

// The server's lines in its log, read through a descriptor opened beforehand: at the limit,
// opening the file would fail.
long serverLineCount(int fd)
{
    std::string log;
    char block[4096];
    off_t offset = 0;
    for (ssize_t n; (n = pread(fd, block, sizeof(block), offset)) > 0; offset += n)
        log.append(block, static_cast<size_t>(n));
    long lines = 0;
    for (size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1)
        lines += blindSanitizerLine(log.substr(start, end - start)) ? 0 : 1;
    return lines;
}

enum class Listener { Tcp, Tls, Ws, Wss };

struct LimitCase
{
    const char *name;
    Listener listener;
};

void PrintTo(const LimitCase &c, std::ostream *os)
{
    *os << c.name;
}

// The server of the test, in a process of its own whose descriptors it may exhaust: it
// starts, tells its ports, and on the parent's word fills its descriptor table up to a
// lowered limit; then it measures what it spends and logs over a while at the limit, and
// frees its descriptors. Its standard error, where the server logs its errors, goes to a file.
[[noreturn]] void runServerAtItsLimit(Listener listener, int toParent, int fromParent, const std::string &logFile)
{
    const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (log < 0 || dup2(log, STDERR_FILENO) < 0)
        _exit(2);
    close(log);
    {
        LobbyTestOptions options = serverOptions(listener == Listener::Tls);
        options.webSocket = listener == Listener::Ws || listener == Listener::Wss;
        options.webSocketTls = listener == Listener::Wss;
        LobbyTestServer server(options);
        const bool web = options.webSocket;
        long command = 0;
        if (!sendNumber(toParent, server.Port()) || !sendNumber(toParent, web ? server.WebSocketPort() : server.Port())
            || !receiveNumber(fromParent, command))
            _exit(3);
        // A limit a little above the descriptors in use, then filled to the last one.
        int highest = 0;
        for (int fd = 0; fd < 4096; ++fd) {
            if (fcntl(fd, F_GETFD) != -1)
                highest = fd;
        }
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        const rlim_t original = limit.rlim_cur;
        limit.rlim_cur = static_cast<rlim_t>(highest + 32);
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            _exit(4);
        const int logReader = open(logFile.c_str(), O_RDONLY);
        std::vector<int> fillers;
        for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;)
            fillers.push_back(fd);
        if (errno != EMFILE)
            _exit(5);
        // The parent now connects to the listener, which cannot accept.
        if (!sendNumber(toParent, static_cast<long>(fillers.size())) || !receiveNumber(fromParent, command))
            _exit(6);
        const long cpuBefore = cpuMicroseconds();
        const long linesBefore = serverLineCount(logReader);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const long cpu = cpuMicroseconds() - cpuBefore;
        const long lines = serverLineCount(logReader) - linesBefore;
        for (int fd : fillers)
            close(fd);
        limit.rlim_cur = original;
        setrlimit(RLIMIT_NOFILE, &limit);
        if (!sendNumber(toParent, cpu) || !sendNumber(toParent, lines) || !receiveNumber(fromParent, command))
            _exit(7);
    }
    _exit(0);
}

class ListenerAtTheDescriptorLimit : public ::testing::TestWithParam<LimitCase>
{
};

// A server out of descriptors keeps serving its sessions; the listener that cannot accept
// neither spins on the failure nor floods the log with it, and accepts again once
// descriptors are free. The server runs in a child process, whose descriptor limit is its own.
TEST_P(ListenerAtTheDescriptorLimit, TheListenerWaitsLogsRarelyAndAcceptsAgainOnceDescriptorsAreFree)
{
    const Listener listener = GetParam().listener;
    const bool tls = listener == Listener::Tls || listener == Listener::Wss;
    const bool web = listener == Listener::Ws || listener == Listener::Wss;
    char logFile[] = "/tmp/tavolex-limit-XXXXXX";
    const int logFd = mkstemp(logFile);
    ASSERT_GE(logFd, 0);
    close(logFd);
    int up[2];
    int down[2];
    TestCa::Instance(); // made here, so that the server's certificate is one the clients trust
    ASSERT_EQ(pipe(up), 0);
    ASSERT_EQ(pipe(down), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(up[0]);
        close(down[1]);
        runServerAtItsLimit(listener, up[1], down[0], logFile);
    }
    close(up[1]);
    close(down[0]);
    auto finish = [&] {
        sendNumber(down[1], 0);
        int status = 0;
        const bool ended = waitForChildExit(pid, status);
        close(up[0]);
        close(down[1]);
        std::remove(logFile);
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    long tcpPort = 0;
    long port = 0;
    long filled = 0;
    long cpuMicros = -1;
    long lines = -1;
    ASSERT_TRUE(receiveNumber(up[0], tcpPort) && receiveNumber(up[0], port)) << (finish(), "the server did not start");
    // A session from before, which the server goes on serving at its limit.
    auto session = std::make_unique<LobbyTestClient>(static_cast<unsigned short>(tcpPort), listener == Listener::Tls);
    ASSERT_NE(session->LoginGuest("Before"), 0u) << (finish(), "");
    ASSERT_TRUE(sendNumber(down[1], 1) && receiveNumber(up[0], filled)) << (finish(), "the server did not fill up");
    EXPECT_GT(filled, 0);
    // Clients whose connections wait in the listener's queue: accepting them fails.
    std::vector<std::unique_ptr<RawPeer>> waiting;
    for (int i = 0; i < 3; ++i)
        waiting.push_back(std::make_unique<RawPeer>(static_cast<unsigned short>(port), false));
    ASSERT_TRUE(sendNumber(down[1], 1)) << (finish(), "");
    session->Send(*Chat("still there?"));
    EXPECT_TRUE(session->Receive()) << "a session went unserved at the limit";
    ASSERT_TRUE(receiveNumber(up[0], cpuMicros) && receiveNumber(up[0], lines)) << (finish(), "no measurement");
    // 3 s at the limit: a listener that tried again at once would have spent about all of it
    // on the lobby's thread, and logged every try.
    EXPECT_LT(cpuMicros, 1000000) << "the server spent " << cpuMicros << " us of CPU in 3 s at the limit";
    EXPECT_LE(lines, 2) << lines << " log lines in 3 s at the limit";
    // Descriptors free again: a new client logs in.
    waiting.clear();
    if (!web) {
        LobbyTestClient next(static_cast<unsigned short>(port), tls);
        EXPECT_NE(next.LoginGuest("After"), 0u);
    } else {
        WebSocketTestClient next(static_cast<unsigned short>(port), tls);
        EXPECT_TRUE(next.WaitForOpen());
        next.SendBinary(MakePacket(GuestInit("After"))->ToString());
        EXPECT_TRUE(next.WaitForMessages(2)) << "no answer to a login";
    }
    session.reset();
    EXPECT_TRUE(finish()) << "the server did not stop cleanly";
}

INSTANTIATE_TEST_SUITE_P(Listeners, ListenerAtTheDescriptorLimit,
                         ::testing::Values(LimitCase{"Tcp", Listener::Tcp}, LimitCase{"Tls", Listener::Tls},
                                           LimitCase{"Ws", Listener::Ws}, LimitCase{"Wss", Listener::Wss}),
                         [](const ::testing::TestParamInfo<LimitCase> &info) { return info.param.name; });

// A peer that frees a descriptor every 100 ms makes accepts fail and work by turns: the log
// still gets the first failure, at most a line a minute after it, and one that tells that
// accepting works again once the minute is over.
TEST(ListenerLog, AcceptsThatFailAndWorkByTurnsAreToldOnceAMinute)
{
    ManualClock clock;
    ScopedMonotonicClock installed(clock);
    boost::asio::io_context io;
    AcceptRetry retry(io, "Test listener");
    // The reactor looks at its timers when its own wake-up is due; a timer of the steady
    // clock due now makes it look at every clock's, the test clock's included.
    auto runDue = [&] {
        boost::asio::steady_timer kick(io, std::chrono::steady_clock::now());
        kick.async_wait([](const boost::system::error_code &) {});
        io.restart();
        io.poll();
    };
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    for (int i = 0; i < 300; ++i) { // 30 s
        retry.Failed("Too many open files", [] {});
        clock.advanceMilliseconds(100);
        runDue();
        retry.Succeeded();
    }
    clock.advanceSeconds(AcceptRetry::LogIntervalSec);
    runDue();
    const std::string log = testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
        if (log.compare(start, 13, "Test listener") == 0)
            lines.push_back(log.substr(start, end - start));
    }
    ASSERT_EQ(lines.size(), 2u) << log;
    EXPECT_NE(lines[0].find("accept failed (Too many open files)"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("accepting again (299 failed accepts since the last line)"), std::string::npos)
        << lines[1];
}


} // namespace

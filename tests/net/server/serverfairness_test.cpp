// How one session's flood shares the lobby thread with the others: look-ups whose cost does
// not follow the number of sessions, bounded turns per session whatever it pipelines, no
// work for a flooder once he is gone, and a lobby thread that sleeps while nothing happens.

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "lobbyrequests.h"
#include "lobbytestserver.h"
#include "net/netpacketvalidator.h"
#include "net/receivebuffer.h"
#include "net/server/serverlobbythread.h"
#include "support/websockettestclient.h"

namespace {

// Ids that no player has: the ones a flooder asks about.
constexpr unsigned UnknownIdBase = 3000000;

std::shared_ptr<NetPacket> PlayerInfoRequest(const std::vector<unsigned> &ids)
{
    auto packet = EmptyPacket(TavolexMessage::Type_PlayerInfoRequestMessage);
    for (unsigned id : ids)
        packet->GetEnvelope()->mutable_playerinforequestmessage()->add_playerids(id);
    return packet;
}

std::shared_ptr<NetPacket> PrivateChat(const std::string &text, unsigned target)
{
    auto packet = EmptyPacket(TavolexMessage::Type_ChatRequestMessage);
    packet->GetEnvelope()->mutable_chatrequestmessage()->set_chattext(text);
    packet->GetEnvelope()->mutable_chatrequestmessage()->set_targetplayerid(target);
    return packet;
}

// Request i asks about one unknown id, so that its answer tells which request it answers.
std::string FloodBytes(unsigned count)
{
    std::string bytes;
    for (unsigned i = 0; i < count; ++i)
        bytes += RawPeer::Frame(*PlayerInfoRequest({UnknownIdBase + i}));
    return bytes;
}

// Holds the lobby thread inside one handler until released, so that a test can put bytes
// into sockets and read the server's counters while nothing moves.
class LobbyHold
{
public:
    explicit LobbyHold(LobbyTestServer &server)
    {
        std::promise<void> held;
        std::future<void> isHeld = held.get_future();
        std::shared_future<void> release = m_release.get_future().share();
        boost::asio::post(server.Lobby().GetIOService(), [held = std::move(held), release]() mutable {
            held.set_value();
            release.wait_for(std::chrono::seconds(20));
        });
        EXPECT_EQ(isHeld.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }
    ~LobbyHold() { Release(); }
    void Release()
    {
        if (!m_released)
            m_release.set_value();
        m_released = true;
    }

private:
    std::promise<void> m_release;
    bool m_released = false;
};

// What the flooder reads: the answers to his requests, in order, until the private line
// arrives; returns how many of his requests were answered before it (counting those read
// already), or -1.
int AnswersBefore(const std::function<std::shared_ptr<NetPacket>()> &receive, const std::string &line, int answered)
{
    for (;;) {
        std::shared_ptr<NetPacket> packet = receive();
        if (!packet)
            return -1;
        const TavolexMessage &envelope = *packet->GetEnvelope();
        if (envelope.has_playerinforeplymessage()) {
            EXPECT_EQ(envelope.playerinforeplymessage().playerid(), UnknownIdBase + answered) << "answers out of order";
            ++answered;
        } else if (envelope.has_chatmessage() && envelope.chatmessage().chattext() == line) {
            return answered;
        }
    }
}

// The flood over TCP or a websocket; the honest player is on TCP.
struct Flooder
{
    virtual ~Flooder() = default;
    virtual unsigned Login(const std::string &name) = 0;
    virtual void Flood(unsigned count) = 0;
    // Reads up to the answer of a request sent now: everything sent to him before.
    bool Drain()
    {
        const unsigned marker = UnknownIdBase - 1;
        SendOne(*PlayerInfoRequest({marker}));
        for (std::shared_ptr<NetPacket> packet; (packet = Receive());) {
            if (packet->GetEnvelope()->has_playerinforeplymessage()
                && packet->GetEnvelope()->playerinforeplymessage().playerid() == marker)
                return true;
        }
        return false;
    }
    virtual void SendOne(const NetPacket &packet) = 0;
    // The next packet, or null when none comes in time.
    virtual std::shared_ptr<NetPacket> Receive(std::chrono::milliseconds timeout) = 0;
    std::shared_ptr<NetPacket> Receive() { return Receive(std::chrono::seconds(5)); }
};

struct TcpFlooder : Flooder
{
    using Flooder::Receive;
    explicit TcpFlooder(LobbyTestServer &server) : client(server.Port()) {}
    unsigned Login(const std::string &name) override { return client.LoginGuest(name); }
    void Flood(unsigned count) override { client.SendRaw(FloodBytes(count)); }
    void SendOne(const NetPacket &packet) override { client.Send(packet); }
    std::shared_ptr<NetPacket> Receive(std::chrono::milliseconds timeout) override { return client.Receive(timeout); }
    LobbyTestClient client;
};

// On the length-prefixed stream, so that one message brings the server many requests, as one
// read of a TCP connection does.
struct WebFlooder : Flooder
{
    using Flooder::Receive;
    explicit WebFlooder(LobbyTestServer &server) : client(server.WebSocketPort(), false, {"tavolex-len-v1"}) {}
    unsigned Login(const std::string &name) override
    {
        if (!client.WaitForOpen())
            return 0;
        Send(*MakePacket(GuestInit(name)));
        for (std::shared_ptr<NetPacket> packet; (packet = Receive());) {
            if (packet->GetEnvelope()->has_initackmessage())
                return packet->GetEnvelope()->initackmessage().yourplayerid();
        }
        return 0;
    }
    // In messages as large as the stream takes.
    void Flood(unsigned count) override
    {
        const std::string bytes = FloodBytes(count);
        for (size_t at = 0; at < bytes.size(); at += 1920)
            client.SendBinary(bytes.substr(at, 1920));
    }
    std::shared_ptr<NetPacket> Receive(std::chrono::milliseconds timeout) override
    {
        if (!client.WaitForMessages(m_read + 1, timeout))
            return nullptr;
        const std::string payload = client.Payload(m_read++);
        if (payload.size() < NetPacket::HeaderSize)
            return nullptr;
        return NetPacket::Create(payload.data() + NetPacket::HeaderSize, payload.size() - NetPacket::HeaderSize);
    }
    void Send(const NetPacket &packet) { client.SendBinary(RawPeer::Frame(packet)); }
    void SendOne(const NetPacket &packet) override { Send(packet); }
    WebSocketTestClient client;
    size_t m_read = 0;
};

LobbyTestOptions WithWebSocket(bool paced = true)
{
    LobbyTestOptions options;
    options.webSocket = true;
    options.pacedRequests = paced;
    return options;
}

class ServerFairness : public ::testing::TestWithParam<bool>
{
protected:
    explicit ServerFairness(bool paced = true) : server(WithWebSocket(paced)) {}

    std::unique_ptr<Flooder> MakeFlooder()
    {
        if (GetParam())
            return std::make_unique<WebFlooder>(server);
        return std::make_unique<TcpFlooder>(server);
    }

    LobbyTestServer server;
};

// The turns alone, without the pacing over time that would hold a flooder back as well.
class ServerTurns : public ServerFairness
{
protected:
    ServerTurns() : ServerFairness(false) {}
};

// A flooder with thousands of requests queued, and an honest player whose line reaches the
// flooder: the flooder's answers before that line on his own wire are his requests handled
// before it. Counted from the moment the line is in the server's socket (the lobby held
// meanwhile), only a few of the flooder's turns may come before it, however much he queued
// and however many of his requests one read brings.
TEST_P(ServerTurns, AnHonestRequestWaitsForAFewTurnsOfAFlooderOnly)
{
    std::unique_ptr<Flooder> flooder = MakeFlooder();
    const unsigned flooderId = flooder->Login("Flooder");
    ASSERT_NE(flooderId, 0u);
    LobbyTestClient honest(server.Port());
    std::shared_ptr<NetPacket> ack = honest.Login(PlayerInit("Honest"));
    ASSERT_TRUE(ack && ack->GetEnvelope()->has_initackmessage());
    // Whatever the logins brought the flooder, before his flood.
    ASSERT_TRUE(flooder->Drain());
    const uint64_t base = server.Lobby().GetDispatchedPacketCount();

    flooder->Flood(3000);
    std::shared_ptr<NetPacket> first = flooder->Receive();
    ASSERT_TRUE(first && first->GetEnvelope()->has_playerinforeplymessage());
    uint64_t handledBefore = 0;
    {
        LobbyHold hold(server);
        honest.Send(*PrivateChat("line", flooderId));
        handledBefore = server.Lobby().GetDispatchedPacketCount() - base;
    }
    // The first answer was read already.
    const int answered = AnswersBefore([&] { return flooder->Receive(); }, "line", 1);
    ASSERT_GE(answered, 0) << "the line never reached the flooder";
    const int between = answered - static_cast<int>(handledBefore);
    EXPECT_LE(between, static_cast<int>(4 * ReceiveBuffer::PacketsPerTurn))
        << between << " of the flooder's requests were handled while the honest line waited";
}

// A flooder who leaves with thousands of requests unread by the server costs it nothing more:
// they are dropped with his session, not handled.
TEST_P(ServerFairness, AFlooderThatLeavesGetsNoneOfHisQueuedRequestsHandled)
{
    std::unique_ptr<Flooder> flooder = MakeFlooder();
    ASSERT_NE(flooder->Login("Flooder"), 0u);
    LobbyTestClient honest(server.Port());
    ASSERT_NE(honest.LoginGuest("Honest"), 0u);
    ASSERT_TRUE(flooder->Drain());

    flooder->Flood(3000);
    std::shared_ptr<NetPacket> first = flooder->Receive();
    ASSERT_TRUE(first && first->GetEnvelope()->has_playerinforeplymessage());
    uint64_t atClose = 0;
    {
        LobbyHold hold(server);
        atClose = server.Lobby().GetDispatchedPacketCount();
        flooder.reset();
    }
    // Round trips of the honest player until the lobby has surely looked at the flooder again.
    for (int i = 0; i < 20; ++i) {
        honest.Send(*PlayerInfoRequest({1}));
        ASSERT_NE(honest.ReceiveType(TavolexMessage::Type_PlayerInfoReplyMessage), nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const uint64_t after = server.Lobby().GetDispatchedPacketCount() - atClose - 20;
    EXPECT_LE(after, 2 * ReceiveBuffer::PacketsPerTurn) << after << " requests handled after the flooder left";
}

INSTANTIATE_TEST_SUITE_P(Transports, ServerFairness, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "WebSocket" : "Tcp"; });
INSTANTIATE_TEST_SUITE_P(Transports, ServerTurns, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "WebSocket" : "Tcp"; });

// A flood of unknown ids costs the look-ups nothing per session: the index names no session
// for them, whether two or sixty are logged in.
TEST(ServerLookUps, UnknownIdsVisitNoSession)
{
    LobbyTestServer server;
    std::vector<std::unique_ptr<LobbyTestClient>> others;
    for (int i = 0; i < 60; ++i) {
        others.push_back(std::make_unique<LobbyTestClient>(server.Port()));
        ASSERT_NE(others.back()->LoginGuest("Idle" + std::to_string(i)), 0u);
    }
    LobbyTestClient asker(server.Port());
    const unsigned askerId = asker.LoginGuest("Asker");
    ASSERT_NE(askerId, 0u);
    auto visits = [&] {
        return server.Lobby().GetLobbySessionManager().LookUpVisits()
            + server.Lobby().GetGameSessionManager().LookUpVisits();
    };
    uint64_t before = 0;
    server.RunOnLobby([&] { before = visits(); });
    std::vector<unsigned> unknown;
    for (unsigned i = 0; i < 10; ++i)
        unknown.push_back(UnknownIdBase + i);
    for (int i = 0; i < 50; ++i)
        asker.Send(*PlayerInfoRequest(unknown));
    // And one known id, found by looking at its one session.
    asker.Send(*PlayerInfoRequest({askerId}));
    for (int n = 0; n < 501; ++n)
        ASSERT_NE(asker.ReceiveType(TavolexMessage::Type_PlayerInfoReplyMessage), nullptr);
    uint64_t after = 0;
    server.RunOnLobby([&] { after = visits(); });
    EXPECT_EQ(after - before, 1u);
}

// The lobby thread's id in the kernel, for its counters in /proc.
pid_t LobbyThreadId(LobbyTestServer &server)
{
    pid_t lobbyThread = 0;
    server.RunOnLobby([&] { lobbyThread = static_cast<pid_t>(::syscall(SYS_gettid)); });
    return lobbyThread;
}

// The processor time that thread has used so far, user and system.
std::chrono::milliseconds ThreadProcessorTime(pid_t thread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The fields after the name (which may hold spaces), from the third: utime is the 14th.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index >= 14)
            ticks += std::stol(field);
    }
    return std::chrono::milliseconds(ticks * 1000 / ::sysconf(_SC_CLK_TCK));
}

// A flooder who pipelines look-ups of as many unknown ids as a request takes and reads every answer, so
// that nothing but the server's own pacing slows him: over two seconds he makes the lobby
// thread work a small share of the time (his credit at the start and his share per second,
// with the answers' writes around it), not all of it; and every request of his is answered in
// the end.
TEST_P(ServerFairness, AFloodersRequestsTakeABoundedShareOfTheLobbyThreadOverTime)
{
    std::unique_ptr<Flooder> flooder = MakeFlooder();
    ASSERT_NE(flooder->Login("Flooder"), 0u);
    ASSERT_TRUE(flooder->Drain());
    const pid_t lobbyThread = LobbyThreadId(server);
    ASSERT_NE(lobbyThread, 0);
    std::vector<unsigned> ids;
    for (int i = 0; i < NetPacketValidator::MaxPlayerInfoIds; ++i)
        ids.push_back(UnknownIdBase + i);
    const std::shared_ptr<NetPacket> request = PlayerInfoRequest(ids);

    constexpr std::chrono::seconds Window{2};
    constexpr unsigned InFlight = 32;
    const std::chrono::milliseconds cpuBefore = ThreadProcessorTime(lobbyThread);
    const auto end = std::chrono::steady_clock::now() + Window;
    unsigned sent = 0;
    uint64_t answers = 0;
    while (std::chrono::steady_clock::now() < end) {
        while (sent < answers / ids.size() + InFlight) {
            flooder->SendOne(*request);
            ++sent;
        }
        std::shared_ptr<NetPacket> packet = flooder->Receive(std::chrono::milliseconds(500));
        if (packet && packet->GetEnvelope()->has_playerinforeplymessage())
            ++answers;
    }
    const std::chrono::milliseconds used = ThreadProcessorTime(lobbyThread) - cpuBefore;
    const uint64_t answeredInWindow = answers;
    // A quarter of the window: several times his credit and share, far from the whole thread
    // that an unpaced flood takes.
    EXPECT_LT(used, std::chrono::milliseconds(Window) / 4) << "the lobby thread worked " << used.count() << " ms of "
                                << std::chrono::milliseconds(Window).count() << " for " << answeredInWindow / ids.size()
                                << " requests of the flooder";
    EXPECT_GT(answeredInWindow, 0u);
    // The rest of his requests are answered, then the marker behind them.
    while (answers < uint64_t(sent) * ids.size()) {
        std::shared_ptr<NetPacket> packet = flooder->Receive(std::chrono::seconds(10));
        ASSERT_NE(packet, nullptr) << answers << " of " << uint64_t(sent) * ids.size() << " answers came";
        if (packet->GetEnvelope()->has_playerinforeplymessage())
            ++answers;
    }
    EXPECT_TRUE(flooder->Drain());
}

// With nobody connected, the lobby thread sleeps until a timer is due: it gives the processor
// up a few times a second, not at every millisecond.
TEST(ServerIdle, TheLobbyThreadWaitsForWork)
{
    LobbyTestServer server;
    const pid_t lobbyThread = LobbyThreadId(server);
    ASSERT_NE(lobbyThread, 0);
    auto switches = [&] {
        std::ifstream status("/proc/self/task/" + std::to_string(lobbyThread) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                return std::stol(line.substr(line.find(':') + 1));
        }
        return -1L;
    };
    const long before = switches();
    ASSERT_GE(before, 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long woken = switches() - before;
    // Its periodic timers wake it three times a second.
    EXPECT_LE(woken, 20) << "the idle lobby thread woke " << woken << " times in a second";
}

} // namespace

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
#include "net/server/serverdbgeneric.h"
#include "net/server/serverlobbythread.h"
#include "net/sessiondata.h"
#include "net/websocketendpointimpl.h"
#include "support/rawpeer.h"
#include "support/rawwebsocket.h"
#include "support/textcount.h"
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
    // Reads up to the answer of a request sent now and, the lobby's notifications being paced,
    // up to the arrival of the player with that id (0: none) in the player list.
    bool Drain(unsigned arrivalOf = 0)
    {
        const unsigned marker = UnknownIdBase - 1;
        SendOne(*PlayerInfoRequest({marker}));
        bool answered = false, arrived = arrivalOf == 0;
        for (std::shared_ptr<NetPacket> packet; !(answered && arrived) && (packet = Receive());) {
            const TavolexMessage &m = *packet->GetEnvelope();
            answered = answered || (m.has_playerinforeplymessage() && m.playerinforeplymessage().playerid() == marker);
            arrived = arrived
                || (m.has_playerlistmessage() && m.playerlistmessage().playerid() == arrivalOf
                    && m.playerlistmessage().playerlistnotification() == PlayerListMessage::playerListNew);
        }
        return answered && arrived;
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
    ASSERT_TRUE(flooder->Drain(ack->GetEnvelope()->initackmessage().yourplayerid()));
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

// A flooder who leaves with thousands of requests unread by the server costs it little more:
// they are dropped with his session, not handled, beyond his bounded last words.
TEST_P(ServerFairness, AFlooderThatLeavesHasAtMostHisLastWordsHandled)
{
    std::unique_ptr<Flooder> flooder = MakeFlooder();
    ASSERT_NE(flooder->Login("Flooder"), 0u);
    LobbyTestClient honest(server.Port());
    const unsigned honestId = honest.LoginGuest("Honest");
    ASSERT_NE(honestId, 0u);
    ASSERT_TRUE(flooder->Drain(honestId));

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
    // Over TCP he leaves with answers unread, which resets the connection: nothing of his is
    // handled. A websocket close makes what was read before it his last words, which are
    // bounded (and no more is read).
    const uint64_t lastWords = GetParam() ? ReceiveBuffer::LastWordsBound : 0;
    EXPECT_LE(after, lastWords + 2 * ReceiveBuffer::PacketsPerTurn) << after << " requests handled after the flooder left";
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

// How often the thread has given the processor up of its own accord so far.
long VoluntarySwitches(pid_t thread)
{
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    }
    return -1L;
}

// A client alone on an idle server, with thousands of look-ups of ten ids in one write, is
// served at full speed: the lobby thread works them off without waiting for anything (a fixed
// allowance would have it sleep on a timer at nearly every turn once the allowance ran out).
// Over TCP, where one write puts them all in the server's socket at once; the share is the
// same for every transport.
TEST(ServerShare, AClientAloneIsServedAtFullSpeed)
{
    LobbyTestServer server;
    LobbyTestClient alone(server.Port());
    ASSERT_NE(alone.LoginGuest("Alone"), 0u);
    const pid_t lobbyThread = LobbyThreadId(server);
    ASSERT_NE(lobbyThread, 0);
    std::vector<unsigned> ids;
    for (int i = 0; i < NetPacketValidator::MaxPlayerInfoIds; ++i)
        ids.push_back(UnknownIdBase + i);
    const std::string request = RawPeer::Frame(*PlayerInfoRequest(ids));
    constexpr unsigned Requests = 2000;
    std::string bytes;
    for (unsigned i = 0; i < Requests; ++i)
        bytes += request;
    const unsigned expected = Requests * ids.size();
    const long before = VoluntarySwitches(lobbyThread);
    alone.SendRaw(bytes);
    for (unsigned answers = 0; answers < expected; ++answers)
        ASSERT_NE(alone.ReceiveType(TavolexMessage::Type_PlayerInfoReplyMessage), nullptr)
            << answers << " of " << expected << " answers came";
    const long slept = VoluntarySwitches(lobbyThread) - before;
    // Waits for the peer's next bytes, and the lobby's own timers, come to a few dozen at most.
    EXPECT_LT(slept, 50) << "the lobby thread slept " << slept << " times while " << Requests
                         << " requests of a lone client waited";
}

// With nobody connected, the lobby thread sleeps until a timer is due: it gives the processor
// up a few times a second, not at every millisecond.
TEST(ServerIdle, TheLobbyThreadWaitsForWork)
{
    LobbyTestServer server;
    const pid_t lobbyThread = LobbyThreadId(server);
    ASSERT_NE(lobbyThread, 0);
    const long before = VoluntarySwitches(lobbyThread);
    ASSERT_GE(before, 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long woken = VoluntarySwitches(lobbyThread) - before;
    // Its periodic timers wake it three times a second.
    EXPECT_LE(woken, 20) << "the idle lobby thread woke " << woken << " times in a second";
}

// The logged-in lobby session count of the server, read on its thread.
size_t LobbySessions(LobbyTestServer &server)
{
    size_t count = 0;
    server.RunOnLobby([&] { count = server.Lobby().GetLobbySessionManager().GetRawSessionCount(); });
    return count;
}

// Many sessions of one address, each with hundreds of look-ups queued, are one client: an
// honest client of another address waits for no more than the flooders' turn under way,
// counted in turns of the lobby's share from the moment his request is in its socket.
TEST(ServerShare, ManySessionsOfOneAddressDoNotHoldAnotherAddress)
{
    LobbyTestServer server;
    constexpr int Sessions = 40;
    std::vector<std::unique_ptr<LobbyTestClient>> flooders;
    for (int i = 0; i < Sessions; ++i) {
        flooders.push_back(std::make_unique<LobbyTestClient>(server.Port()));
        ASSERT_NE(flooders.back()->LoginGuest("Flooder" + std::to_string(i)), 0u);
    }
    LobbyTestClient honest(server.Port(), false, "127.0.0.2");
    const unsigned honestId = honest.LoginGuest("Honest");
    ASSERT_NE(honestId, 0u);
    const std::string flood = FloodBytes(400);
    for (auto &flooder : flooders)
        flooder->SendRaw(flood);
    // Every flooder has been served once, and has the rest of his requests waiting.
    for (auto &flooder : flooders)
        ASSERT_NE(flooder->ReceiveType(TavolexMessage::Type_PlayerInfoReplyMessage), nullptr);
    uint64_t atRequest = 0;
    {
        LobbyHold hold(server);
        ASSERT_TRUE(server.Lobby().GetWorkShare().Busy()) << "the flood was over before the honest request";
        honest.Send(*PlayerInfoRequest({honestId}));
        atRequest = server.Lobby().GetWorkShare().TurnsRun();
    }
    ASSERT_NE(honest.ReceiveType(TavolexMessage::Type_PlayerInfoReplyMessage), nullptr);
    uint64_t honestTurn = 0;
    bool stillFlooding = false;
    server.RunOnLobby([&] {
        honestTurn = server.Lobby().GetWorkShare().Find("127.0.0.2")->LastTurn();
        stillFlooding = server.Lobby().GetWorkShare().Busy();
    });
    EXPECT_TRUE(stillFlooding);
    ASSERT_GT(honestTurn, atRequest);
    const uint64_t before = honestTurn - atRequest - 1;
    EXPECT_LE(before, 2u) << before << " turns of the flooders' went before the honest request";
}

// The (N+1)th session of an address is told the server is full and closed, with one line in
// the log; another address is not held to it, and a place that comes free is taken again.
TEST(ServerShare, TheSessionsOfAnAddressAreBounded)
{
    LobbyTestOptions options;
    options.configure = [](ConfigFile &config) { config.writeConfigInt("ServerMaxSessionsPerAddress", 3); };
    LobbyTestServer server(options);
    std::vector<std::unique_ptr<LobbyTestClient>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<LobbyTestClient>(server.Port()));
        ASSERT_NE(clients.back()->LoginGuest("Member" + std::to_string(i)), 0u);
    }
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 10; ++i) {
        LobbyTestClient refused(server.Port());
        std::shared_ptr<NetPacket> answer = refused.Receive();
        ASSERT_NE(answer, nullptr);
        ASSERT_TRUE(answer->GetEnvelope()->has_errormessage());
        EXPECT_EQ(answer->GetEnvelope()->errormessage().errorreason(), ErrorMessage::initServerFull);
        EXPECT_TRUE(refused.WaitForClose());
    }
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(logged, "Refused"), 1u) << logged;
    EXPECT_NE(logged.find("from 127.0.0.1"), std::string::npos) << logged;
    LobbyTestClient elsewhere(server.Port(), false, "127.0.0.2");
    EXPECT_NE(elsewhere.LoginGuest("Elsewhere"), 0u);

    clients.pop_back();
    for (int i = 0; i < 100 && LobbySessions(server) > 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    LobbyTestClient again(server.Port());
    EXPECT_NE(again.LoginGuest("Again"), 0u);
}

// A session the server closed no longer counts against its address, although its connection
// lingers while its peer reads nothing of what is still on its way to it.
TEST(ServerShare, AClosedSessionNoLongerCountsAgainstItsAddress)
{
    LobbyTestOptions options;
    options.configure = [](ConfigFile &config) { config.writeConfigInt("ServerMaxSessionsPerAddress", 1); };
    LobbyTestServer server(options);
    LobbyTestClient first(server.Port());
    ASSERT_NE(first.LoginGuest("First"), 0u);
    // Far more answers than the kernel holds for a peer that reads none of them.
    std::vector<unsigned> ids;
    for (int i = 0; i < NetPacketValidator::MaxPlayerInfoIds; ++i)
        ids.push_back(UnknownIdBase + i);
    const std::string request = RawPeer::Frame(*PlayerInfoRequest(ids));
    std::string bytes;
    for (int i = 0; i < 1500; ++i)
        bytes += request;
    // Then a frame no packet may have, which ends the session.
    bytes += std::string(4, '\0');
    first.SendRaw(bytes);
    for (int i = 0; i < 500 && LobbySessions(server) > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(LobbySessions(server), 0u);
    LobbyTestClient second(server.Port());
    EXPECT_NE(second.LoginGuest("Second"), 0u);
}

// Over TLS the bound is kept before the handshake: an address at it has its connection
// closed at once, before the server computes anything for it.
TEST(ServerShare, AnAddressAtItsBoundGetsNoTlsHandshake)
{
    LobbyTestOptions options;
    options.tls = true;
    options.configure = [](ConfigFile &config) { config.writeConfigInt("ServerMaxSessionsPerAddress", 1); };
    LobbyTestServer server(options);
    LobbyTestClient first(server.Port(), true);
    ASSERT_NE(first.LoginGuest("First"), 0u);
    EXPECT_ANY_THROW(LobbyTestClient(server.Port(), true));
    LobbyTestClient elsewhere(server.Port(), true, "127.0.0.2");
    EXPECT_NE(elsewhere.LoginGuest("Elsewhere"), 0u);
}

// An address whose session left and that logs in again starts where it stood: its usage
// goes on, not from nothing.
TEST(ServerShare, ANewSessionOfAnAddressKeepsItsStanding)
{
    LobbyTestServer server;
    const std::string address = "127.0.0.3";
    auto usage = [&] {
        double value = -1;
        unsigned sessions = 0;
        server.RunOnLobby([&] {
            WorkShare &share = server.Lobby().GetWorkShare();
            if (const WorkShare::Client *client = share.Find(address)) {
                value = share.Usage(*client);
                sessions = client->Sessions();
            }
        });
        return std::make_pair(value, sessions);
    };
    double used = 0;
    {
        LobbyTestClient first(server.Port(), false, address);
        ASSERT_NE(first.LoginGuest("First"), 0u);
        first.SendRaw(FloodBytes(500));
        for (int i = 0; i < 500; ++i)
            ASSERT_NE(first.ReceiveType(TavolexMessage::Type_PlayerInfoReplyMessage), nullptr);
        used = usage().first;
        ASSERT_GT(used, 0);
    }
    for (int i = 0; i < 100 && usage().second > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(usage().second, 0u);
    LobbyTestClient second(server.Port(), false, address);
    ASSERT_NE(second.LoginGuest("Second"), 0u);
    const auto [now, sessions] = usage();
    EXPECT_EQ(sessions, 1u);
    // A second at most has passed: a quarter of it is left however slow the machine.
    EXPECT_GT(now, used / 4) << "the new session started with a fresh standing";
}

// A database whose post-login bookkeeping takes a known time: the costly part of a login's
// completion, made long enough to be told apart from the rest of the login.
class SlowPostLoginDatabase : public ServerDBGeneric
{
public:
    static constexpr std::chrono::milliseconds Cost{25};
    using ServerDBGeneric::ServerDBGeneric;
    void PlayerPostLogin(unsigned, const std::string &, const std::string &) override
    {
        std::this_thread::sleep_for(Cost);
    }
};

class SlowPostLoginFactory : public ServerDBFactoryGeneric
{
public:
    std::shared_ptr<ServerDBInterface> CreateServerDBObject(ServerDBCallback &callback,
                                                            std::shared_ptr<boost::asio::io_context> io) override
    {
        return std::make_shared<SlowPostLoginDatabase>(callback, std::move(io));
    }
};

// The completion of a login, which the lobby runs from its queue outside the session's own
// turn, is charged to the session's address: logins in a loop are not free.
TEST(ServerShare, ALoginsCompletionIsChargedToItsAddress)
{
    LobbyTestOptions options;
    options.database = std::make_shared<SlowPostLoginFactory>();
    LobbyTestServer server(options);
    const std::string address = "127.0.0.4";
    constexpr int Logins = 4;
    for (int i = 0; i < Logins; ++i) {
        LobbyTestClient client(server.Port(), false, address);
        ASSERT_NE(client.LoginGuest("Looper" + std::to_string(i)), 0u);
    }
    double used = -1;
    server.RunOnLobby([&] {
        WorkShare &share = server.Lobby().GetWorkShare();
        if (const WorkShare::Client *client = share.Find(address))
            used = share.Usage(*client);
    });
    // The logins took well under a second: more than half of their cost is left however
    // slow the machine.
    const double completions = std::chrono::nanoseconds(Logins * SlowPostLoginDatabase::Cost).count();
    EXPECT_GT(used, completions / 2) << "the address was charged " << used / 1e6 << " ms";
}

// Logins of an address that logs in in a loop wait behind the requests of an address that
// used the thread less: each completion is a turn of its address in the share, not a lane of
// its own that takes every other turn of the thread whatever the others need.
TEST(ServerShare, QueuedLoginsOfALoopingAddressWaitBehindAnotherAddresssRequests)
{
    LobbyTestOptions options;
    options.database = std::make_shared<SlowPostLoginFactory>();
    LobbyTestServer server(options);
    LobbyTestClient honest(server.Port(), false, "127.0.0.2");
    const unsigned honestId = honest.LoginGuest("Honest");
    ASSERT_NE(honestId, 0u);
    constexpr int Loopers = 16;
    std::vector<std::unique_ptr<LobbyTestClient>> loopers;
    for (int i = 0; i < Loopers; ++i) {
        loopers.push_back(std::make_unique<LobbyTestClient>(server.Port(), false, "127.0.0.3"));
        ASSERT_NE(loopers.back()->ReceiveType(TavolexMessage::Type_AnnounceMessage), nullptr);
    }
    for (int i = 0; i < Loopers; ++i)
        loopers[i]->Send(*MakePacket(GuestInit("Looper" + std::to_string(i))));
    // One completion is through: the others wait for theirs, SlowPostLoginDatabase::Cost each.
    ASSERT_NE(loopers.front()->ReceiveType(TavolexMessage::Type_InitAckMessage), nullptr);
    auto loggedIn = [&] {
        size_t count = 0;
        server.RunOnLobby([&] {
            count = server.Lobby().GetLobbySessionManager().GetSessionCountWithState(SessionData::SessionStateLobby);
        });
        return count;
    };
    ASSERT_LT(loggedIn(), static_cast<size_t>(Loopers) - 4) << "the logins were through before the requests";
    // Ten turns' worth of requests.
    constexpr int Requests = 10 * static_cast<int>(ReceiveBuffer::PacketsPerTurn);
    std::string requests;
    for (int i = 0; i < Requests; ++i)
        requests += RawPeer::Frame(*PlayerInfoRequest({honestId}));
    {
        // In one read: between two reads the honest address has nothing waiting.
        LobbyHold hold(server);
        honest.SendRaw(requests);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(honest.ReceiveType(TavolexMessage::Type_PlayerInfoReplyMessage), nullptr);
    const size_t atFirstAnswer = loggedIn();
    for (int i = 1; i < Requests; ++i)
        ASSERT_NE(honest.ReceiveType(TavolexMessage::Type_PlayerInfoReplyMessage), nullptr) << "answer " << i;
    const size_t atLastAnswer = loggedIn();
    // Taking turns with the logins, the requests would have let nine of them in. In the share,
    // one login may go between two of them (its cost is known only once it ran, and it puts
    // its address behind), and one more before the count (the share's next turn is posted
    // before the count's handler).
    EXPECT_LE(atLastAnswer - atFirstAnswer, 2u)
        << atLastAnswer - atFirstAnswer << " logins went between the requests' answers";
    for (size_t i = 1; i < loopers.size(); ++i)
        EXPECT_NE(loopers[i]->ReceiveType(TavolexMessage::Type_InitAckMessage), nullptr) << "looper " << i << " never got in";
}

// What a peer sent before closing its sending is handled in order and answered: it still
// reads, and gets every answer before the server closes the connection.
TEST(ServerLastWords, APeerThatClosesItsSendingGetsEveryAnswer)
{
    LobbyTestServer server;
    for (unsigned requests : {1u, 10u, 100u, 1000u}) {
        LobbyTestClient closer(server.Port());
        ASSERT_NE(closer.LoginGuest("Closer" + std::to_string(requests)), 0u);
        {
            // All of it, the close included, is in the server's socket before it reads.
            LobbyHold hold(server);
            closer.SendRaw(FloodBytes(requests));
            closer.ShutdownWrite();
        }
        unsigned answered = 0;
        for (std::shared_ptr<NetPacket> packet; (packet = closer.Receive());) {
            if (packet->GetEnvelope()->has_playerinforeplymessage()) {
                EXPECT_EQ(packet->GetEnvelope()->playerinforeplymessage().playerid(), UnknownIdBase + answered);
                ++answered;
            }
        }
        EXPECT_EQ(answered, requests) << "of " << requests << " requests before the close";
    }
}

// A raw websocket peer, logged in: for peers that write their close frame where no library
// would.
struct RawWebPeer
{
    RawWebPeer(LobbyTestServer &server, const std::string &name, bool tls = false) : peer(server.WebSocketPort(), tls)
    {
        if (!RawWebSocket::Open(peer, server.WebSocketPort()))
            return;
        peer.Write(RawWebSocket::Frame(RawWebSocket::Binary, MakePacket(PlayerInit(name))->ToString()));
        for (int opcode = 0; !loggedIn && Next(opcode);) {
            std::shared_ptr<NetPacket> packet = NetPacket::Create(payload.data(), payload.size());
            loggedIn = opcode == RawWebSocket::Binary && packet && packet->GetEnvelope()->has_initackmessage();
        }
    }
    // The next frame the server sent, its payload in `payload`; false when none comes in time.
    bool Next(int &opcode)
    {
        while (!RawWebSocket::TakeFrame(received, opcode, payload)) {
            std::string chunk;
            if (peer.ReadSome(chunk, 65536, std::chrono::seconds(5)))
                return false;
            received += chunk;
        }
        return true;
    }

    RawPeer peer;
    bool loggedIn = false;
    std::string received;
    std::string payload;
};

const std::string CloseFrame = RawWebSocket::Frame(RawWebSocket::Close, std::string("\x03\xe8", 2));

// A text frame (which the server ignores) of the size that makes the close frame behind the
// requests begin on the last byte of a read, so that the rest of it comes with the next: all
// of it is in the server's socket when the listener reads, so every read but the last takes
// a whole slice.
std::string PaddingBeforeTheLastByteOfARead(size_t requestBytes)
{
    constexpr size_t Read = GatedTransportConnection<websocketpp::config::asio::transport_config>::ReadSliceBytes;
    constexpr size_t Header = 8; // a 16-bit length and the mask
    size_t padding = (2 * Read - 1 - (Header + requestBytes) % Read) % Read;
    if (padding < 126)
        padding += Read;
    return RawWebSocket::Frame(RawWebSocket::Text, std::string(padding, 'x'));
}

// A websocket peer whose close frame comes in the same write as its requests gets every
// answer, in order, and the server's close behind them (the library answers a close as soon
// as it reads it, with the end of the connection); however many requests, and wherever the
// reads cut the close frame; plain, and under TLS.
TEST(ServerLastWords, AWebsocketPeerGetsEveryAnswerBeforeItsCloseIsAnswered)
{
    struct Case
    {
        unsigned requests;
        bool closeAcrossReads;
        bool tls;
    };
    LobbyTestOptions tlsOptions = WithWebSocket();
    tlsOptions.webSocketTls = true;
    LobbyTestServer plainServer{WithWebSocket()};
    LobbyTestServer tlsServer{tlsOptions};
    for (const Case &c : {Case{1, false, false}, Case{10, false, false}, Case{100, false, false},
                          Case{1000, false, false}, Case{100, true, false}, Case{10, false, true},
                          Case{1000, false, true}}) {
        SCOPED_TRACE(std::to_string(c.requests) + (c.closeAcrossReads ? " requests, close across reads" : " requests")
                     + (c.tls ? ", TLS" : ""));
        LobbyTestServer &server = c.tls ? tlsServer : plainServer;
        RawWebPeer closer(server, "Closer" + std::to_string(c.requests), c.tls);
        ASSERT_TRUE(closer.loggedIn);
        std::string requests;
        for (unsigned i = 0; i < c.requests; ++i)
            requests += RawWebSocket::Frame(RawWebSocket::Binary, PlayerInfoRequest({UnknownIdBase + i})->ToString());
        const std::string padding = c.closeAcrossReads ? PaddingBeforeTheLastByteOfARead(requests.size()) : "";
        uint64_t base = 0;
        {
            // All of it is in the server's socket before the listener reads any.
            LobbyHold hold(server);
            base = server.Lobby().GetDispatchedPacketCount();
            closer.peer.Write(padding + requests + CloseFrame);
        }
        unsigned answered = 0;
        bool closeAnswered = false;
        for (int opcode = 0; !closeAnswered && closer.Next(opcode);) {
            closeAnswered = opcode == RawWebSocket::Close;
            std::shared_ptr<NetPacket> packet = opcode == RawWebSocket::Binary
                ? NetPacket::Create(closer.payload.data(), closer.payload.size())
                : nullptr;
            if (packet && packet->GetEnvelope()->has_playerinforeplymessage()) {
                EXPECT_EQ(packet->GetEnvelope()->playerinforeplymessage().playerid(), UnknownIdBase + answered);
                ++answered;
            }
        }
        EXPECT_EQ(answered, c.requests);
        EXPECT_TRUE(closeAnswered);
        EXPECT_TRUE(closer.peer.WaitForClose());
        closer.peer.Close();
        // The session ends with the connection, well before the time-outs of the closing
        // handshake or of a TLS shutdown (5 s each).
        for (int i = 0; i < 200 && LobbySessions(server) > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(LobbySessions(server), 0u);
        uint64_t handled = 0;
        server.RunOnLobby([&] { handled = server.Lobby().GetDispatchedPacketCount() - base; });
        EXPECT_EQ(handled, c.requests);
    }
}

// A flooder that closes with thousands of requests in the server's socket has no more than
// the bound of them handled after its close; then the connection ends (with a reset: the rest
// of his requests are left unread, so he may not read all the answers either). Over a
// websocket his close frame is behind the flood, unread: his end of the TCP connection tells.
TEST(ServerLastWords, AClosedFloodersBacklogIsCutAtTheBound)
{
    LobbyTestServer server{WithWebSocket()};
    constexpr unsigned Requests = 3000;
    for (bool webSocket : {false, true}) {
        SCOPED_TRACE(webSocket ? "websocket" : "TCP");
        std::unique_ptr<LobbyTestClient> tcp;
        std::unique_ptr<RawWebPeer> web;
        if (webSocket) {
            web = std::make_unique<RawWebPeer>(server, "WebFlooder");
            ASSERT_TRUE(web->loggedIn);
        } else {
            tcp = std::make_unique<LobbyTestClient>(server.Port());
            ASSERT_NE(tcp->LoginGuest("Flooder"), 0u);
        }
        uint64_t base = 0;
        {
            LobbyHold hold(server);
            base = server.Lobby().GetDispatchedPacketCount();
            if (webSocket) {
                std::string flood;
                for (unsigned i = 0; i < Requests; ++i)
                    flood += RawWebSocket::Frame(RawWebSocket::Binary, PlayerInfoRequest({UnknownIdBase + i})->ToString());
                web->peer.Write(flood + CloseFrame);
                web->peer.ShutdownWrite();
            } else {
                tcp->SendRaw(FloodBytes(Requests));
                tcp->ShutdownWrite();
            }
        }
        EXPECT_TRUE(webSocket ? web->peer.WaitForClose(std::chrono::seconds(10)) : tcp->WaitForClose());
        // Whatever the server still had in hand when the close came is handled by then.
        uint64_t handled = 0;
        server.RunOnLobby([&] { handled = server.Lobby().GetDispatchedPacketCount() - base; });
        EXPECT_GE(handled, ReceiveBuffer::LastWordsBound);
        EXPECT_LE(handled, ReceiveBuffer::LastWordsBound + 2 * ReceiveBuffer::PacketsPerTurn);
    }
}

// A websocket peer cut at the bound while the listener holds his close frame (it came with the
// last of his requests that were read) has that close read as the answer to the server's own
// close: the connection ends at once, well before the closing handshake's time-out (5 s).
TEST(ServerLastWords, AWebsocketPeerCutWithItsCloseInHandEndsAtOnce)
{
    LobbyTestServer server{WithWebSocket()};
    RawWebPeer flooder(server, "Flooder");
    ASSERT_TRUE(flooder.loggedIn);
    // A few more than are handled: the cut falls within the last read, which brings the close.
    constexpr unsigned Requests = ReceiveBuffer::LastWordsBound + 4 * ReceiveBuffer::PacketsPerTurn;
    std::string flood;
    for (unsigned i = 0; i < Requests; ++i)
        flood += RawWebSocket::Frame(RawWebSocket::Binary, PlayerInfoRequest({UnknownIdBase + i})->ToString());
    uint64_t base = 0;
    std::chrono::steady_clock::time_point released;
    {
        LobbyHold hold(server);
        base = server.Lobby().GetDispatchedPacketCount();
        flooder.peer.Write(flood + CloseFrame);
        flooder.peer.ShutdownWrite();
        released = std::chrono::steady_clock::now();
    }
    EXPECT_TRUE(flooder.peer.WaitForClose(std::chrono::seconds(10)));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - released);
    EXPECT_LT(took.count(), 3000);
    uint64_t handled = 0;
    server.RunOnLobby([&] { handled = server.Lobby().GetDispatchedPacketCount() - base; });
    EXPECT_GE(handled, ReceiveBuffer::LastWordsBound);
    EXPECT_LT(handled, Requests) << "not cut";
}

} // namespace

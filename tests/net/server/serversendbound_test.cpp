// Peers that ask and never read the answers: whatever the answers' size and the transport
// (TCP, websocket with and without the length prefix, websocket over TLS), the server holds
// about the bound of a session's sends for such a peer, and closes it at that bound with a log
// line.

#include <algorithm>
#include <chrono>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "askingpeer.h"
#include "lobbyrequests.h"
#include "lobbytestserver.h"
#include "net/asiosendbuffer.h"
#include "net/avatarmanager.h"
#include "net/logbudget.h"
#include "net/server/serverlobbythread.h"
#include "net/sessionmanager.h"
#include "net/websocketdata.h"
#include "support/heapinuse.h"
#include "support/rawpeer.h"
#include "support/rawwebsocket.h"
#include "support/textcount.h"

namespace {

std::string Md5(const std::string &bytes)
{
    unsigned char digest[16];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
    return std::string(reinterpret_cast<char *>(digest), 16);
}

// Puts a picture of that many bytes into the server's avatar cache; returns its hash.
std::string CachedAvatar(LobbyTestServer &server, size_t size, char fill)
{
    const std::string bytes = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(size - 8, fill);
    const std::string hash = Md5(bytes);
    MD5Buf md5;
    std::copy(hash.begin(), hash.end(), md5.GetData());
    EXPECT_TRUE(server.Avatars().StoreAvatarInCache(md5, AvatarFileTypePng,
                                                    reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                                                    true));
    return hash;
}

struct AnswerKind
{
    const char *name;
    // The request or requests that one answer takes.
    std::vector<std::shared_ptr<NetPacket>> request;
    // Answered a few times per period only (resubscriptions): the peer never gets to the
    // bound, and its session stays open.
    bool rateLimited = false;
};

std::shared_ptr<NetPacket> PlayerInfoRequest(unsigned playerId)
{
    auto packet = EmptyPacket(TavolexMessage::Type_PlayerInfoRequestMessage);
    packet->GetEnvelope()->mutable_playerinforequestmessage()->add_playerids(playerId);
    return packet;
}

std::shared_ptr<NetPacket> AvatarRequest(const std::string &hash)
{
    auto packet = EmptyPacket(TavolexMessage::Type_AvatarRequestMessage);
    packet->GetEnvelope()->mutable_avatarrequestmessage()->set_requestid(7);
    packet->GetEnvelope()->mutable_avatarrequestmessage()->set_avatarhash(hash);
    return packet;
}

std::shared_ptr<NetPacket> Subscription(SubscriptionRequestMessage::SubscriptionAction action)
{
    auto packet = EmptyPacket(TavolexMessage::Type_SubscriptionRequestMessage);
    packet->GetEnvelope()->mutable_subscriptionrequestmessage()->set_subscriptionaction(action);
    return packet;
}

// What the server held at most for the peer while it asked, and how many answers it asked for.
struct Flood
{
    size_t peak = 0;
    size_t asked = 0;
};

Flood AskWithoutReading(AskingPeer &peer, const AnswerKind &kind)
{
    std::string batch;
    size_t perBatch = 0;
    while (batch.size() < 4096) {
        for (const auto &packet : kind.request)
            batch += peer.Wire(*packet);
        ++perBatch;
    }
    peer.LimitSendBuffer();
    Flood flood;
    const size_t before = heapInUse();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    // Far more answers than the bound and the kernel's buffers take, at every size; a closed
    // websocket session's connection goes on reading (and dropping) until its close is over.
    while (flood.asked < 200000 && std::chrono::steady_clock::now() < deadline) {
        if (!peer.Write(batch))
            break;
        flood.asked += perBatch;
        const size_t now = heapInUse();
        flood.peak = std::max(flood.peak, now > before ? now - before : 0);
    }
    return flood;
}

// An internet server listening on the transport.
LobbyTestOptions AskedServer(Transport transport)
{
    LobbyTestOptions options;
    options.mode = SERVER_MODE_INTERNET_NOAUTH;
    options.webSocket = IsWeb(transport);
    options.webSocketTls = transport == Transport::Wss;
    // A paced peer takes minutes to fill what the kernel holds before the bound; what the
    // server holds is the same either way.
    options.pacedRequests = false;
    return options;
}

class ServerSendBound : public ::testing::TestWithParam<Transport>
{
};

// Small player-info replies, avatars of a few bytes and of the largest size, the lists a
// subscription sends: each answer costs the server more than its bytes on some transport.
TEST_P(ServerSendBound, APeerThatAsksAndNeverReadsIsClosedAtTheBoundWhateverTheAnswers)
{
    const Transport transport = GetParam();
    LobbyTestServer server(AskedServer(transport));
    ASSERT_NE(IsWeb(transport) ? server.WebSocketPort() : server.Port(), 0);
    // Two tables for the game list, whose creators read what comes to them.
    std::vector<std::unique_ptr<LobbyTestClient>> creators;
    for (const char *name : {"Table one", "Table two"}) {
        creators.push_back(std::make_unique<LobbyTestClient>(server.Port()));
        ASSERT_NE(creators.back()->LoginGuest(std::string("Creator ") + name), 0u);
        ASSERT_NE(CreateAndJoin(*creators.back(), GameInfo(name)), 0u);
    }
    const std::vector<AnswerKind> kinds = {
        {"player info of an unknown player", {PlayerInfoRequest(999999)}},
        {"a small avatar", {AvatarRequest(CachedAvatar(server, 40, 's'))}},
        {"an avatar of the largest size", {AvatarRequest(CachedAvatar(server, 30720, 'l'))}},
        {"the lists of a subscription",
         {Subscription(SubscriptionRequestMessage::unsubscribeGameList),
          Subscription(SubscriptionRequestMessage::resubscribeGameList)},
         true},
    };
    int guest = 0;
    for (const AnswerKind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        // From an address of its own, whose log budget its line is not denied by the others'.
        AskingPeer peer(server, transport, "127.0.10." + std::to_string(++guest));
        ASSERT_TRUE(peer.Login("Asking" + std::to_string(guest)));
        testing::internal::CaptureStderr();
        const Flood flood = AskWithoutReading(peer, kind);
        const std::string log = testing::internal::GetCapturedStderr();
        // The bound of 1 MiB queued, the write in flight and the buffers around it.
        EXPECT_LT(flood.peak, 4 * AsioSendBuffer::MaxCapacity)
            << "the server held " << flood.peak / 1024 << " KiB after " << flood.asked << " answers asked for";
        if (kind.rateLimited) {
            EXPECT_EQ(occurrences(log, "closing session"), 0u) << log;
            continue;
        }
        // The session was closed at the bound, and said so.
        EXPECT_EQ(occurrences(log, "closing session"), 1u)
            << flood.asked << " answers asked for, the server holding " << flood.peak / 1024 << " KiB:\n" << log;
    }
}

// Whether the server has let go of all its sessions (bounded; a websocket connection ends some
// seconds after its session when its peer does not answer the close).
class ServerSendBoundReconnects : public ::testing::TestWithParam<Transport>
{
};

// The most the kernel lets a socket's send buffer grow to by itself (the third figure of
// tcp_wmem; its usual default where the file cannot be read).
size_t KernelSendBufferMax()
{
    std::ifstream file("/proc/sys/net/ipv4/tcp_wmem");
    size_t least = 0, initial = 0, most = 0;
    if (file >> least >> initial >> most && most > 0)
        return most;
    return 4u << 20;
}

// A peer that asks for the largest avatar more times at once than the bound and the kernel's
// buffers take (a server slowed down, by a sanitizer say, writes its answers as fast as they
// come, and the kernel grows its send buffer for them up to megabytes), and logs in again at
// once when its session is closed: what its sessions make the server log
// (the full send buffer, the writes its leaving breaks, its logins) comes out of its address's
// budget, however many sessions it opens.
TEST_P(ServerSendBoundReconnects, AReconnectingAskerWritesAFewLines)
{
    const Transport transport = GetParam();
    LobbyTestServer server(AskedServer(transport));
    const std::shared_ptr<NetPacket> request = AvatarRequest(CachedAvatar(server, 30720, 'l'));
    // An address of its own for each transport: the budgets are the process's.
    const std::string address = "127.0.9." + std::to_string(static_cast<int>(transport) + 1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    // Each websocket session takes seconds to end: fewer of them show the same.
    const int sessionsOpened = transport == Transport::Tcp ? 30 : 10;
    // The peer reads nothing, so its receive buffer stays at its first size: a few hundred KiB.
    const size_t asked = (AsioSendBuffer::MaxCapacity + KernelSendBufferMax() + (512u << 10)) / 30720 + 1;
    int closed = 0;
    for (int session = 0; session < sessionsOpened; ++session) {
        AskingPeer peer(server, transport, address);
        if (!peer.Login("Reasker" + std::to_string(session)))
            break;
        std::string deep;
        for (size_t i = 0; i < asked; ++i)
            deep += peer.Wire(*request);
        // The server may end the session and reset the connection before it has taken the
        // whole write (it reads a little for the close of a session it ended, no more).
        peer.Write(deep);
        if (!WaitForNoSessions(server))
            break;
        ++closed;
    }
    // The captures end before anything is asserted, so that a failure leaves none open.
    std::string log = testing::internal::GetCapturedStderr();
    log += testing::internal::GetCapturedStdout();
    ASSERT_EQ(closed, sessionsOpened) << "session " << closed << " did not log in, or was not closed\n" << log;
    // Its lines and the one that says how many of its lines were left out, per minute the run
    // took (a slow machine's run may see a second minute); nothing else.
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(std::chrono::steady_clock::now() - start).count() + 1;
    const size_t allowed = static_cast<size_t>(minutes) * (LogBudget::ClientLinesPerMinute + 1);
    EXPECT_LE(occurrences(log, "\n"), allowed) << log;
    EXPECT_LE(occurrences(log, address), allowed) << log;
    EXPECT_NE(log.find(address), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Transports, ServerSendBound,
                         ::testing::Values(Transport::Tcp, Transport::Ws, Transport::WsPrefixed, Transport::Wss),
                         [](const ::testing::TestParamInfo<Transport> &info) { return TransportName(info.param); });

INSTANTIATE_TEST_SUITE_P(Transports, ServerSendBoundReconnects, ::testing::Values(Transport::Tcp, Transport::Ws),
                         [](const ::testing::TestParamInfo<Transport> &info) { return TransportName(info.param); });

} // namespace

// Receive-side throughput (parse plus validation of one framed packet) and round trips of a
// packet between two sessions over loopback TCP.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <benchmark/benchmark.h>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>

#include "net/netpacket.h"
#include "net/netpacketvalidator.h"
#include "net/receivebuffer.h"
#include "net/senderhelper.h"
#include "net/sessiondata.h"
#include "net/sessiondatacallback.h"

namespace {

std::shared_ptr<NetPacket> actionDonePacket()
{
    // The numbers fit together: 400 bet and 9600 left make a stack of 10000, and the player's own
    // bet equals the highest set. In the round trip the packet also has to get through the
    // receiver's validation, as a rejected one would bring no answer to wait for.
    auto packet = std::make_shared<NetPacket>();
    packet->GetEnvelope()->set_messagetype(TavolexMessage::Type_PlayersActionDoneMessage);
    PlayersActionDoneMessage *m = packet->GetEnvelope()->mutable_playersactiondonemessage();
    m->set_gameid(3);
    m->set_playerid(300);
    m->set_gamestate(netStateFlop);
    m->set_playeraction(netActionRaise);
    m->set_totalplayerbet(400);
    m->set_playermoney(9600);
    m->set_highestset(400);
    m->set_minimumraise(200);
    return packet;
}

void BM_ParseAndValidate(benchmark::State &state)
{
    // The validator and the serialised bytes are prepared outside the loop, so only parsing and
    // checking are timed.
    const NetPacketValidator validator;
    const std::string bytes = actionDonePacket()->ToString();
    for (auto _ : state) {
        std::shared_ptr<NetPacket> packet = NetPacket::Create(bytes.data(), bytes.size());
        // DoNotOptimize keeps the compiler from dropping a check whose result nobody uses.
        benchmark::DoNotOptimize(validator.IsValidPacket(*packet));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseAndValidate);

// The server side answers every packet with the same packet; the client side counts answers.
class Owner : public SessionDataCallback
{
public:
    // A non-null echo makes this the answering side, null the counting side. The helper is not
    // owned and must outlive the sessions' traffic.
    explicit Owner(SenderHelper *echo) : m_echo(echo) {}
    void CloseSession(std::shared_ptr<SessionData> session) override
    {
        session->SetState(SessionData::SessionStateClosed);
    }
    void SessionError(std::shared_ptr<SessionData>, int) override {}
    void SessionTimeoutWarning(std::shared_ptr<SessionData>, unsigned) override {}
    void HandlePacket(std::shared_ptr<SessionData> session, std::shared_ptr<NetPacket> packet) override
    {
        // The echoing side returns before the counter, so m_answers grows only on the client's
        // owner.
        if (m_echo) {
            m_echo->Send(session, packet);
            return;
        }
        // Runs on the I/O thread while the benchmark thread waits. Changing the counter under the
        // mutex means that a wake-up cannot slip in between the waiter's test and its sleep.
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_answers;
        m_changed.notify_all();
    }
    // count is a running total, not a number of new answers: the third iteration waits for 3. An
    // answer that came before the call lets it return at once.
    void WaitForAnswers(uint64_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_answers >= count; });
    }

private:
    SenderHelper *m_echo;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_answers = 0;
};

void BM_LoopbackRoundTrip(benchmark::State &state)
{
    auto io = std::make_shared<boost::asio::io_context>();
    SenderHelper sender(io);
    Owner serverOwner(&sender);
    Owner clientOwner(nullptr);

    // Port 0 lets the system pick a free port, which connect then reads from the acceptor.
    // Connecting before accept works on one thread because the listening socket queues the
    // connection.
    boost::asio::ip::tcp::acceptor acceptor(*io, {boost::asio::ip::address_v4::loopback(), 0});
    auto clientSocket = std::make_shared<TcpSocket>(*io);
    clientSocket->connect(acceptor.local_endpoint());
    auto serverSocket = std::make_shared<TcpSocket>(acceptor.accept());
    // Without no_delay, small packets could be held back to be merged, and that delay would be
    // measured instead.
    clientSocket->set_option(boost::asio::ip::tcp::no_delay(true));
    serverSocket->set_option(boost::asio::ip::tcp::no_delay(true));
    auto serverSession = std::make_shared<SessionData>(serverSocket, 1, serverOwner, *io);
    auto clientSession = std::make_shared<SessionData>(clientSocket, SessionData::ClientSessionId, clientOwner, *io);
    // Both reads are started before the I/O thread exists, so nothing else touches the sessions
    // yet.
    serverSession->GetReceiveBuffer()->StartAsyncRead(serverSession);
    clientSession->GetReceiveBuffer()->StartAsyncRead(clientSession);
    std::thread ioThread([io] {
        // The guard keeps run() from returning when no work is pending; stop() ends it.
        auto work = boost::asio::make_work_guard(*io);
        io->run();
    });

    const std::shared_ptr<NetPacket> packet = actionDonePacket();
    uint64_t sent = 0;
    for (auto _ : state) {
        ++sent;
        // Sending is posted so that it happens on the I/O thread, where the sessions' handlers run
        // too. One packet is under way at a time, so this measures latency rather than bulk
        // throughput.
        boost::asio::post(*io, [&] { sender.Send(clientSession, packet); });
        clientOwner.WaitForAnswers(sent);
    }
    state.SetItemsProcessed(state.iterations());

    boost::asio::post(*io, [&] {
        serverSession->SetState(SessionData::SessionStateClosed);
        clientSession->SetState(SessionData::SessionStateClosed);
        serverSession->CloseSocketHandle();
        clientSession->CloseSocketHandle();
    });
    io->stop();
    // The handlers use the sessions, owners and sender on this stack, so the thread must end
    // before they are destroyed.
    ioThread.join();
}
// The benchmark thread mostly sleeps in WaitForAnswers; its CPU time would leave out the trip
// itself.
BENCHMARK(BM_LoopbackRoundTrip)->UseRealTime();

} // namespace

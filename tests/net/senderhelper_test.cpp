// The sender's flushes of what was queued for many sessions, beside and in the thread's share.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "net/senderhelper.h"
#include "net/sessiondata.h"
#include "net/sessionmanager.h"
#include "net/workshare.h"
#include "support/fakewebsocketendpoint.h"
#include "support/recordingsessioncallback.h"
#include "support/testpackets.h"

namespace {

// A share, the sender's flushes in it, and 40 lobby sessions whose writes take long enough
// for a flush to everyone to need many slices.
class SenderHelperFlushes : public ::testing::Test
{
protected:
    static constexpr unsigned Receivers = 40;

    void SetUp() override
    {
        share->SetIoContext(io.get());
        sender.ShareFlushes(share);
        endpoint->sendCost = std::chrono::microseconds(100);
        for (unsigned id = 1; id <= Receivers; ++id) {
            std::shared_ptr<SessionData> session = endpoint->MakeSession(id, callback, sessionIo, false, "10.0.0." + std::to_string(id));
            session->SetState(SessionData::SessionStateLobby);
            lobby.AddSession(session);
        }
    }

    // Queues `turns` turns of `cost` for the client of `address`; each counts itself, and the
    // first to find the flush over notes how many went before it.
    void QueueCheapTurns(const std::string &address, int turns, std::chrono::microseconds cost)
    {
        WorkShare::Membership client = share->Admit(address);
        ASSERT_TRUE(client);
        clients.push_back(client);
        for (int i = 0; i < turns; ++i) {
            share->Queue(*client, [this, client, cost] {
                if (othersBeforeTheFlushEnded < 0 && endpoint->Reached().size() == Receivers)
                    othersBeforeTheFlushEnded = othersTurns;
                ++othersTurns;
                share->Charge(*client, cost);
            });
        }
    }

    // Sends a line to every lobby session and runs the thread until all is done; returns the
    // time the flushes were charged, in nanoseconds.
    double BroadcastAndRun()
    {
        lobby.SendLobbyMsgToAllSessions(sender, chatPacket("to everyone"), SessionData::SessionStateLobby);
        io->run();
        EXPECT_EQ(endpoint->Reached().size(), Receivers);
        EXPECT_GE(othersBeforeTheFlushEnded, 0) << "the flush was not over before the others' last turn";
        const WorkShare::Client *flushes = share->Find(SenderHelper::FlushClient);
        EXPECT_NE(flushes, nullptr) << "the flushes are not a client of the share";
        const double flushed = flushes ? share->Usage(*flushes) : 0;
        EXPECT_GE(flushed, static_cast<double>(std::chrono::nanoseconds(Receivers * endpoint->sendCost).count()) * 0.9)
            << "the flushes were not charged what they took";
        return flushed;
    }

    std::shared_ptr<boost::asio::io_context> io = std::make_shared<boost::asio::io_context>();
    SenderHelper sender{io};
    std::shared_ptr<WorkShare> share = std::make_shared<WorkShare>();
    boost::asio::io_context sessionIo;
    RecordingSessionCallback callback;
    std::shared_ptr<FakeWebSocketEndpoint> endpoint = std::make_shared<FakeWebSocketEndpoint>();
    SessionManager lobby;
    std::vector<WorkShare::Membership> clients;
    int othersTurns = 0;
    int othersBeforeTheFlushEnded = -1;
};

// A broadcast's flushes are also turns of a weighted client of their own in the share, charged
// what they take: they go before a client that keeps turns waiting (a flooder's), by fair
// queuing, not only a slice at every pass of the thread whatever each side used.
TEST_F(SenderHelperFlushes, ABroadcastsFlushGoesBeforeTheCheapTurnsOfAFlooder)
{
    // A client whose turns are cheap (a look-up's), with more of them waiting than the flush
    // takes.
    constexpr auto CheapTurn = std::chrono::microseconds(100);
    QueueCheapTurns("10.9.9.9", 400, CheapTurn);
    const double flushed = BroadcastAndRun();
    // Fair queuing lets the flooder in each time the flushes, weighted, used as much as one of
    // its turns; one more went first, posted before the flush was queued, and the rounding of
    // the crossings may let in one more. Taking every other pass, the flooder would have had
    // one turn per slice of a pass; unweighted, one per 0.1 ms the flushes took.
    const double fairTurns =
        flushed / SenderHelper::FlushWeight / static_cast<double>(std::chrono::nanoseconds(CheapTurn).count()) + 1;
    EXPECT_LE(othersBeforeTheFlushEnded, fairTurns + 2)
        << othersBeforeTheFlushEnded << " flooder's turns; the flushes were charged " << flushed / 1e6 << " ms";
    // And fewer than one per half millisecond of the flush: a line to everyone is not slowed
    // by the number of a flooder's cheap turns.
    EXPECT_LT(othersBeforeTheFlushEnded, flushed / 0.5e6) << othersBeforeTheFlushEnded << " flooder's turns";
}

// However many clients wait in the share (a hundred addresses flooding, each within its
// share), a line to everyone takes a slice at every pass of the thread: in the share alone,
// weighted or not, it would get one turn in as many as there are clients.
TEST_F(SenderHelperFlushes, ABroadcastsFlushIsNotSlowedByTheNumberOfClientsThatWait)
{
    for (int c = 0; c < 60; ++c)
        QueueCheapTurns("10.8.0." + std::to_string(c + 1), 10, std::chrono::microseconds(100));
    const double flushed = BroadcastAndRun();
    // At most one other turn per slice of a pass and the one posted before it; in the share
    // alone, all six hundred would have gone first.
    const double passSlice = static_cast<double>(std::chrono::nanoseconds(SenderHelper::FlushPassSlice(60)).count());
    EXPECT_LE(othersBeforeTheFlushEnded, flushed / passSlice + 2)
        << othersBeforeTheFlushEnded << " turns of others; the flushes were charged " << flushed / 1e6 << " ms";
}

} // namespace

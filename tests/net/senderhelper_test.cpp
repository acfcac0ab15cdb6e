// The sender's flushes of what was queued for many sessions, in the thread's share.

#include <chrono>
#include <memory>
#include <string>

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

// A broadcast's flushes are turns of a weighted client of their own in the share, charged what
// they take: they go before a client that keeps turns waiting (a flooder's), by fair queuing,
// instead of a slice at every pass of the thread whatever each side used.
TEST(SenderHelperFlushes, ABroadcastsFlushGoesBeforeTheCheapTurnsOfAFlooder)
{
    auto io = std::make_shared<boost::asio::io_context>();
    SenderHelper sender{io};
    auto share = std::make_shared<WorkShare>();
    share->SetIoContext(io.get());
    sender.ShareFlushes(share);

    boost::asio::io_context sessionIo;
    RecordingSessionCallback callback;
    auto endpoint = std::make_shared<FakeWebSocketEndpoint>();
    // Writes that take long enough for the flush to need many slices.
    endpoint->sendCost = std::chrono::microseconds(100);
    constexpr unsigned Receivers = 40;
    SessionManager lobby;
    for (unsigned id = 1; id <= Receivers; ++id) {
        std::shared_ptr<SessionData> session = endpoint->MakeSession(id, callback, sessionIo, false, "10.0.0." + std::to_string(id));
        session->SetState(SessionData::SessionStateLobby);
        lobby.AddSession(session);
    }

    // A client whose turns are cheap (a look-up's), with more of them waiting than the flush
    // takes.
    constexpr auto HeavyTurn = std::chrono::microseconds(100);
    WorkShare::Membership heavy = share->Admit("10.9.9.9");
    ASSERT_TRUE(heavy);
    int heavyTurns = 0;
    int heavyBeforeTheFlushEnded = -1;
    for (int i = 0; i < 400; ++i) {
        share->Queue(*heavy, [&] {
            if (heavyBeforeTheFlushEnded < 0 && endpoint->Reached().size() == Receivers)
                heavyBeforeTheFlushEnded = heavyTurns;
            ++heavyTurns;
            share->Charge(*heavy, HeavyTurn);
        });
    }
    lobby.SendLobbyMsgToAllSessions(sender, chatPacket("to everyone"), SessionData::SessionStateLobby);
    io->run();

    ASSERT_EQ(endpoint->Reached().size(), Receivers);
    ASSERT_GE(heavyBeforeTheFlushEnded, 0) << "the flush was not over before the heavy client's last turn";
    const WorkShare::Client *flushes = share->Find(SenderHelper::FlushClient);
    ASSERT_NE(flushes, nullptr) << "the flushes are not a client of the share";
    const double flushed = share->Usage(*flushes);
    EXPECT_GE(flushed, static_cast<double>(std::chrono::nanoseconds(Receivers * endpoint->sendCost).count()) * 0.9)
        << "the flushes were not charged what they took";
    // Fair queuing lets the heavy client in each time the flushes, weighted, used as much as
    // one of its turns; one more went first, posted before the flush was queued, and the
    // rounding of the crossings may let in one more. Taking every other pass, the heavy client
    // would have had one turn per slice of the flush (0.5 ms); unweighted, one per 0.1 ms the
    // flushes took.
    const double fairTurns =
        flushed / SenderHelper::FlushWeight / static_cast<double>(std::chrono::nanoseconds(HeavyTurn).count()) + 1;
    EXPECT_LE(heavyBeforeTheFlushEnded, fairTurns + 2)
        << heavyBeforeTheFlushEnded << " heavy turns; the flushes were charged " << flushed / 1e6 << " ms";
    // And fewer than taking every other pass would have let in: a line to everyone is not
    // slowed by the number of a flooder's cheap turns.
    EXPECT_LT(heavyBeforeTheFlushEnded, flushed / 0.5e6) << heavyBeforeTheFlushEnded << " heavy turns";
}

} // namespace

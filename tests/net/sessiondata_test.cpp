#include <future>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <gtest/gtest.h>

#include "net/sessiondata.h"
#include "support/loopbackserver.h"
#include "support/manualclock.h"
#include "support/rawpeer.h"
#include "support/recordingsessioncallback.h"

namespace {

using Kind = RecordingSessionCallback::Kind;

TEST(SessionData, NewSessionStartsInitialisedAndCountsLoginSteps)
{
    boost::asio::io_context io;
    RecordingSessionCallback callback;
    auto session = std::make_shared<SessionData>(std::make_shared<TcpSocket>(io), SessionData::ClientSessionId,
                                                 callback, io);
    EXPECT_EQ(session->GetId(), 4294967295u);
    EXPECT_EQ(session->GetState(), SessionData::SessionStateInit);
    EXPECT_TRUE(session->WantsLobbyMsg());
    EXPECT_FALSE(session->IsReady());
    EXPECT_FALSE(session->GetPlayerData());
    EXPECT_FALSE(session->IsSsl());
    EXPECT_EQ(session->GetRemoteIPAddressFromSocket(), "");

    EXPECT_TRUE(session->CreateClientAuthSession(nullptr, "user", "pw"));
    EXPECT_EQ(session->AuthGetPassword(), "pw");
    EXPECT_FALSE(session->AuthStep(2, "x"));
    EXPECT_EQ(session->AuthGetCurStepNum(), 0);
    EXPECT_TRUE(session->AuthStep(1, "x"));
    EXPECT_EQ(session->AuthGetCurStepNum(), 1);
    EXPECT_EQ(session->AuthGetNextOutMsg(), "");
    EXPECT_EQ(session->AuthGetUser(), "");

    EXPECT_FALSE(session->GetGame());
}

// Sessions over a real loopback connection whose timers run on a clock the test moves.
class SessionTimers : public ::testing::Test
{
protected:
    SessionTimers()
        : installed(clock), server(callback, false), peer(server.Port(), false), session(server.WaitForSession(0))
    {
    }

    // Moves the clock and lets the session's I/O thread look at its timers again.
    void Advance(int64_t seconds)
    {
        clock.advanceSeconds(seconds);
        std::promise<void> fired;
        server.RunOnIoThread([&] {
            // A timer of another clock is the earliest of its own queue, which makes the
            // reactor recompute its wake-up over every queue, the sessions' included.
            auto kick = std::make_shared<boost::asio::steady_timer>(*server.IoContext());
            kick->expires_at(std::chrono::steady_clock::now());
            kick->async_wait([kick, &fired](const boost::system::error_code &) { fired.set_value(); });
        });
        fired.get_future().wait();
        server.RunOnIoThread([] {}); // handlers that expired with the kick have run by now
    }

    void OnIo(const std::function<void(SessionData &)> &action)
    {
        server.RunOnIoThread([&] { action(*session); });
    }

    size_t Warnings() { return callback.Count(Kind::Warning, 1); }
    size_t Errors() { return callback.Count(Kind::Error, 1); }

    ManualClock clock;
    ScopedMonotonicClock installed;
    RecordingSessionCallback callback;
    LoopbackServer server;
    RawPeer peer;
    std::shared_ptr<SessionData> session;
};

TEST_F(SessionTimers, InitTimeoutClosesTheSocketAndReportsOnceWhenNotLoggedIn)
{
    ASSERT_TRUE(session);
    OnIo([](SessionData &s) { s.StartTimerInitTimeout(60); });
    Advance(59);
    EXPECT_EQ(Errors(), 0u);
    Advance(1);
    EXPECT_EQ(Errors(), 1u);
    EXPECT_EQ(callback.Events().front().value, 121);
    EXPECT_TRUE(peer.WaitForClose());
    Advance(60);
    EXPECT_EQ(Errors(), 1u);
}

TEST_F(SessionTimers, InitTimeoutAfterLoginDoesNothing)
{
    ASSERT_TRUE(session);
    OnIo([](SessionData &s) { s.StartTimerInitTimeout(60); });
    OnIo([](SessionData &s) { s.SetState(SessionData::SessionStateLobby); });
    Advance(61);
    EXPECT_EQ(Errors(), 0u);
    EXPECT_EQ(callback.Count(Kind::Close, 1), 0u);
}

TEST_F(SessionTimers, SilentClientIsWarnedThenTimedOutAndActivityStartsOver)
{
    ASSERT_TRUE(session);
    OnIo([](SessionData &s) { s.StartTimerActivityTimeout(1200, 60); });
    Advance(1139);
    EXPECT_EQ(Warnings(), 0u);
    Advance(1);
    ASSERT_EQ(Warnings(), 1u);
    EXPECT_EQ(callback.Events().back().value, 60);
    // Activity in the final minute starts the whole 1140 seconds again.
    Advance(30);
    OnIo([](SessionData &s) { s.ResetActivityTimer(); });
    Advance(60);
    EXPECT_EQ(Errors(), 0u);
    Advance(1079);
    EXPECT_EQ(Warnings(), 1u);
    Advance(1);
    EXPECT_EQ(Warnings(), 2u);
    Advance(59);
    EXPECT_EQ(Errors(), 0u);
    Advance(1);
    EXPECT_EQ(Errors(), 1u);
    EXPECT_EQ(callback.Events().back().value, 121);
}

TEST_F(SessionTimers, TableTimeoutWarnsAfterTwentyMinutes)
{
    ASSERT_TRUE(session);
    OnIo([](SessionData &s) { s.StartTimerActivityTimeout(1260, 60); });
    Advance(1199);
    EXPECT_EQ(Warnings(), 0u);
    Advance(1);
    EXPECT_EQ(Warnings(), 1u);
}

TEST_F(SessionTimers, GlobalTimeoutRestartsOnlyOnceStarted)
{
    ASSERT_TRUE(session);
    OnIo([](SessionData &s) { s.ResetGlobalTimeout(); });
    Advance(100000);
    EXPECT_EQ(Errors(), 0u);
    OnIo([](SessionData &s) { s.StartTimerGlobalTimeout(604800); });
    Advance(604000);
    OnIo([](SessionData &s) { s.ResetGlobalTimeout(); });
    Advance(604799);
    EXPECT_EQ(Errors(), 0u);
    Advance(1);
    EXPECT_EQ(Errors(), 1u);
}

TEST_F(SessionTimers, ActivityResetBeforeAnyStartFiresAtOnce)
{
    ASSERT_TRUE(session);
    OnIo([](SessionData &s) { s.ResetActivityTimer(); });
    Advance(0);
    Advance(0);
    EXPECT_EQ(Warnings(), 1u);
    EXPECT_EQ(Errors(), 1u);
}

TEST_F(SessionTimers, CancelledTimersStaySilent)
{
    ASSERT_TRUE(session);
    OnIo([](SessionData &s) {
        s.StartTimerInitTimeout(60);
        s.StartTimerGlobalTimeout(600);
        s.StartTimerActivityTimeout(1200, 60);
    });
    Advance(30);
    OnIo([](SessionData &s) { s.CancelTimers(); });
    Advance(2000);
    EXPECT_EQ(Warnings(), 0u);
    EXPECT_EQ(Errors(), 0u);
}

// A closed session is released by its owners while the server drains its queue on the way
// out; handlers still queued may ask for a timer again (a packet read just before the close
// resets the activity timers). No such wait may keep the session: it would hold the session
// in an I/O context that the session's owners hold, and nothing would free either.
TEST(SessionData, AClosedSessionIsFreeOnceReleasedWhateverItsHandlersStillAsk)
{
    boost::asio::io_context io;
    RecordingSessionCallback callback;
    auto session = std::make_shared<SessionData>(std::make_shared<TcpSocket>(io), 1, callback, io);
    session->StartTimerInitTimeout(60);
    session->StartTimerGlobalTimeout(600);
    session->StartTimerActivityTimeout(1200, 60);
    session->SetState(SessionData::SessionStateClosed);
    session->CancelTimers();
    session->ResetGlobalTimeout();
    session->ResetActivityTimer();
    session->StartTimerInitTimeout(60);
    session->StartTimerActivityTimeout(1200, 60);

    const std::weak_ptr<SessionData> left = session;
    session.reset();
    io.poll(); // the cancelled waits end here and let go of the session
    EXPECT_TRUE(left.expired());
    EXPECT_EQ(callback.Count(Kind::Error, 1), 0u);
}

TEST_F(SessionTimers, AddressIsThePeers)
{
    ASSERT_TRUE(session);
    EXPECT_EQ(session->GetRemoteIPAddressFromSocket(), "127.0.0.1");
    EXPECT_EQ(session->GetClientAddr(), "127.0.0.1");
}

} // namespace

// Who pays for work on the I/O thread: a charged scope opened inside another's is paid by its
// own session alone, and a session that has left the share still pays its client for the
// end of the turn that closed it.

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "net/receivebuffer.h"
#include "net/workshare.h"

namespace {

using namespace std::chrono_literals;

// Stubs the virtual functions so that a buffer can exist without a socket. No reading or handling
// happens, so the work charged comes from the scopes the tests open.
class IdleBuffer : public ReceiveBuffer
{
public:
    void StartAsyncRead(std::shared_ptr<SessionData>) override {}
    void HandleRead(std::shared_ptr<SessionData>, const boost::system::error_code &, size_t) override {}
    void HandleMessage(std::shared_ptr<SessionData>, const std::string &) override {}

protected:
    void Drained(const std::shared_ptr<SessionData> &) override {}
};

struct Member
{
    std::shared_ptr<IdleBuffer> buffer;
    std::string address;
};

// Admits the address to the share and ties the buffer to the client this yields. Two members
// joined with one address count as two sessions of the same client.
Member Join(const std::shared_ptr<WorkShare> &share, const std::string &address)
{
    Member member{std::make_shared<IdleBuffer>(), address};
    member.buffer->ShareWork(share, share->Admit(address));
    return member;
}

// An address the share does not know counts as 0, so a forgotten client makes a lower bound fail
// instead of crashing the test.
double UsageOf(const WorkShare &share, const std::string &address)
{
    const WorkShare::Client *client = share.Find(address);
    return client ? share.Usage(*client) : 0;
}

TEST(ChargedWork, AScopeInsideAnotherIsPaidByItsOwnSessionAlone)
{
    auto share = std::make_shared<WorkShare>();
    Member outer = Join(share, "10.0.0.1");
    Member inner = Join(share, "10.0.0.2");
    {
        ReceiveBuffer::ChargedWork turn(*outer.buffer);
        // Both scopes span the sleep, and the inner one is destroyed first. The 40 ms must not be
        // counted twice.
        ReceiveBuffer::ChargedWork login(*inner.buffer);
        std::this_thread::sleep_for(40ms);
    }
    EXPECT_GE(inner.buffer->WorkCharged(), 40ms);
    // The factor of two leaves room for the outer scope's own overhead: against 40 ms it may reach
    // just under 20.
    EXPECT_LT(outer.buffer->WorkCharged() * 2, inner.buffer->WorkCharged())
        << "the outer session paid " << outer.buffer->WorkCharged().count() << " ns of the inner one's work";
    EXPECT_LT(UsageOf(*share, outer.address) * 2, UsageOf(*share, inner.address));
}

TEST(ChargedWork, AnOuterScopeThatEndsFirstLeavesTheInnerOnePaidInFull)
{
    auto share = std::make_shared<WorkShare>();
    Member first = Join(share, "10.0.0.1");
    Member second = Join(share, "10.0.0.2");
    // Held by pointers because block scopes could not end the outer one before the inner.
    auto outer = std::make_unique<ReceiveBuffer::ChargedWork>(*first.buffer);
    auto inner = std::make_unique<ReceiveBuffer::ChargedWork>(*second.buffer);
    outer.reset();
    std::this_thread::sleep_for(20ms);
    inner.reset();
    // A scope opened after both is nobody's inner scope.
    {
        ReceiveBuffer::ChargedWork later(*first.buffer);
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_GE(second.buffer->WorkCharged(), 20ms);
    // The first session slept through no scope of its own but the later one, so these 20 ms show
    // that it is charged normally again.
    EXPECT_GE(first.buffer->WorkCharged(), 20ms);
}

TEST(ChargedWork, WorkAfterTheSessionLeftTheShareGoesToItsClient)
{
    auto share = std::make_shared<WorkShare>();
    Member member = Join(share, "10.0.0.3");
    Member other = Join(share, "10.0.0.3"); // keeps the client known
    member.buffer->LeaveShare();
    {
        ReceiveBuffer::ChargedWork end(*member.buffer);
        std::this_thread::sleep_for(20ms);
    }
    // 10e6 ns is 10 ms, half the time slept, which leaves a margin.
    EXPECT_GE(UsageOf(*share, member.address), 10e6) << "the end of the closing turn went to nobody";
    // Charging the closing turn must not count the departed session in again; only the other
    // member remains.
    EXPECT_EQ(share->Find(member.address)->Sessions(), 1u);
}

} // namespace

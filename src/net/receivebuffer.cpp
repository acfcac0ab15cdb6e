#include "net/receivebuffer.h"

#include <algorithm>
#include <ctime>

#include <boost/asio/post.hpp>

#include "core/loghelper.h"
#include "net/sessiondata.h"

const NetPacketValidator ReceiveBuffer::validator;

namespace {

bool isClosed(const std::shared_ptr<SessionData> &session)
{
    return !session || session->GetState() == SessionData::SessionStateClosed;
}

// The processor time this thread has used: what a session's work costs the I/O thread,
// whether or not the system ran other threads meanwhile.
std::chrono::nanoseconds threadTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

} // namespace

ReceiveBuffer::ChargedWork::ChargedWork(ReceiveBuffer &buffer) : m_buffer(buffer), m_start(threadTime())
{
    ++m_buffer.m_charging;
}

std::chrono::nanoseconds ReceiveBuffer::ChargedWork::Elapsed() const
{
    return threadTime() - m_start;
}

ReceiveBuffer::ChargedWork::~ChargedWork()
{
    const std::chrono::nanoseconds spent = Elapsed();
    --m_buffer.m_charging;
    m_buffer.m_workCharged += spent;
    m_buffer.m_credit -= spent;
}

std::chrono::nanoseconds ReceiveBuffer::Debt()
{
    const auto now = std::chrono::steady_clock::now();
    // An hour repays any debt a turn can leave, and keeps the product below overflow however
    // long the session was quiet.
    const auto waited = std::min<std::chrono::nanoseconds>(now - m_creditAt, std::chrono::hours(1));
    const auto earned = waited * m_workPerSecond.count() / std::chrono::microseconds(std::chrono::seconds(1)).count();
    m_creditAt = now;
    m_credit = std::min<std::chrono::nanoseconds>(m_credit + earned, WorkBurst);
    return m_credit < std::chrono::nanoseconds::zero() ? -m_credit : std::chrono::nanoseconds::zero();
}

void ReceiveBuffer::HandleQueued(const std::shared_ptr<SessionData> &session)
{
    if (m_turnPosted)
        return;
    if (!m_readyPackets.empty() && m_paced && Debt() > std::chrono::nanoseconds::zero())
        ContinueLater(session);
    else
        HandleTurn(session);
}

void ReceiveBuffer::WaitForCredit(const std::shared_ptr<SessionData> &session)
{
    if (m_turnPosted)
        return;
    // The later turn finds nothing to handle and calls Drained.
    if (m_paced && Debt() > std::chrono::nanoseconds::zero())
        ContinueLater(session);
    else
        Drained(session);
}

void ReceiveBuffer::PostQueued(const std::shared_ptr<SessionData> &session)
{
    if (!m_turnPosted && !m_readyPackets.empty())
        ContinueLater(session);
}

void ReceiveBuffer::HandleTurn(const std::shared_ptr<SessionData> &session)
{
    {
        ChargedWork charged(*this);
        for (size_t handled = 0; handled < PacketsPerTurn && !m_readyPackets.empty(); ++handled) {
            // An owner that closed the session while handling a packet gets none of the rest.
            if (isClosed(session))
                break;
            if (m_paced && handled > 0 && charged.Elapsed() >= TurnSlice)
                break;
            std::shared_ptr<NetPacket> packet = std::move(m_readyPackets.front());
            m_readyPackets.pop_front();
            session->ReportPacket(std::move(packet));
        }
    }
    if (isClosed(session)) {
        m_readyPackets.clear();
        return;
    }
    if (m_readyPackets.empty())
        Drained(session);
    else
        ContinueLater(session);
}

void ReceiveBuffer::ContinueLater(const std::shared_ptr<SessionData> &session)
{
    m_turnPosted = true;
    std::shared_ptr<ReceiveBuffer> self = shared_from_this();
    const std::chrono::nanoseconds debt = m_paced ? Debt() : std::chrono::nanoseconds::zero();
    if (debt == std::chrono::nanoseconds::zero()) {
        boost::asio::post(session->GetIoContext(), [self, session] { self->RunLaterTurn(session); });
        return;
    }
    // Repaid at m_workPerSecond per second of waiting.
    const auto wait = debt * std::chrono::microseconds(std::chrono::seconds(1)).count() / m_workPerSecond.count();
    ++m_pacedWaits;
    if (!m_waitTimer)
        m_waitTimer = std::make_unique<boost::asio::steady_timer>(session->GetIoContext());
    m_waitTimer->expires_after(wait);
    m_waitTimer->async_wait([self, session](const boost::system::error_code &) { self->RunLaterTurn(session); });
}

void ReceiveBuffer::RunLaterTurn(const std::shared_ptr<SessionData> &session)
{
    m_turnPosted = false;
    if (isClosed(session)) {
        m_readyPackets.clear();
        return;
    }
    // A peer that has gone while its requests still queued here gets none of them handled:
    // it would read no answer, and a flood would go on long after its sender.
    if (session->PeerHungUp()) {
        internal_log_level("Session " + std::to_string(session->GetId()) + " - peer hung up with "
                               + std::to_string(m_readyPackets.size()) + " requests unhandled\n",
                           2);
        m_readyPackets.clear();
        session->ReportClosed();
        return;
    }
    HandleTurn(session);
}

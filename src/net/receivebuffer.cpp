#include "net/receivebuffer.h"

#include <boost/asio/post.hpp>

#include "core/loghelper.h"
#include "net/sessiondata.h"

const NetPacketValidator ReceiveBuffer::validator;

namespace {

bool isClosed(const std::shared_ptr<SessionData> &session)
{
    return !session || session->GetState() == SessionData::SessionStateClosed;
}

} // namespace

namespace {

// The innermost charged scope open on this thread.
thread_local ReceiveBuffer::ChargedWork *t_chargedScope = nullptr;

} // namespace

ReceiveBuffer::ChargedWork::ChargedWork(ReceiveBuffer &buffer)
    : m_buffer(buffer), m_start(WorkShare::SteadyNow()), m_outer(t_chargedScope)
{
    t_chargedScope = this;
    ++m_buffer.m_charging;
}

std::chrono::nanoseconds ReceiveBuffer::ChargedWork::Elapsed() const
{
    return WorkShare::SteadyNow() - m_start;
}

ReceiveBuffer::ChargedWork::~ChargedWork()
{
    --m_buffer.m_charging;
    const std::chrono::nanoseconds elapsed = Elapsed();
    if (t_chargedScope == this) {
        t_chargedScope = m_outer;
        if (m_outer)
            m_outer->m_inner += elapsed;
    } else {
        // Ended before a scope opened inside it (scopes held as members may): that one now
        // counts as opened inside this one's outer scope.
        for (ChargedWork *scope = t_chargedScope; scope; scope = scope->m_outer)
            if (scope->m_outer == this) {
                scope->m_outer = m_outer;
                break;
            }
    }
    m_buffer.Charge(elapsed - m_inner);
}

void ReceiveBuffer::LeaveShare()
{
    if (m_client)
        m_leftClient = m_client->Key();
    m_client.reset();
}

bool ReceiveBuffer::QueueInShare(WorkShare::Task task)
{
    std::shared_ptr<WorkShare> share = m_client ? m_share.lock() : nullptr;
    if (!share)
        return false;
    share->Queue(*m_client, std::move(task));
    return true;
}

void ReceiveBuffer::Charge(std::chrono::nanoseconds spent)
{
    m_workCharged += spent;
    std::shared_ptr<WorkShare> share = m_share.lock();
    if (!share)
        return;
    if (m_client)
        share->Charge(*m_client, spent);
    else if (!m_leftClient.empty())
        share->Charge(m_leftClient, spent);
}

void ReceiveBuffer::NoteFault()
{
    std::shared_ptr<WorkShare> share = m_share.lock();
    if (!share)
        return;
    if (m_client)
        share->NoteFault(m_client->Key());
    else if (!m_leftClient.empty())
        share->NoteFault(m_leftClient);
}

void ReceiveBuffer::HandleQueued(const std::shared_ptr<SessionData> &session)
{
    if (m_turnPosted || CutLastWords(session))
        return;
    // Others waiting for the thread go first if they used less; a closed peer goes last.
    std::shared_ptr<WorkShare> share = m_client ? m_share.lock() : nullptr;
    if (!m_readyPackets.empty() && share && (m_peerClosed || share->Busy()))
        ContinueLater(session);
    else
        HandleTurn(session);
}

void ReceiveBuffer::WaitForCredit(const std::shared_ptr<SessionData> &session)
{
    if (m_turnPosted)
        return;
    // The later turn finds nothing to handle and calls Drained. Such a read always waits for
    // a turn of its own, even on an idle thread: the library or the kernel did its work inside
    // the read (a thousand tiny messages, a loopback peer's segments), and reads resumed in
    // turns complete one per pass of the event loop, not one per flooder, so whoever comes
    // next waits behind one of them at most.
    std::shared_ptr<WorkShare> share = m_client ? m_share.lock() : nullptr;
    if (share)
        ContinueLater(session);
    else
        Drained(session);
}

void ReceiveBuffer::AfterOthers(const std::shared_ptr<SessionData> &session)
{
    std::shared_ptr<WorkShare> share = m_share.lock();
    const std::string clientKey = m_client ? m_client->Key() : m_leftClient;
    std::shared_ptr<ReceiveBuffer> self = shared_from_this();
    // A client no longer known has no standing left to order it by: its read goes at once.
    if (!share || clientKey.empty() || !share->Queue(clientKey, [self, session] { self->Drained(session); }, true))
        Drained(session);
}

void ReceiveBuffer::PostQueued(const std::shared_ptr<SessionData> &session)
{
    if (!m_turnPosted && !m_readyPackets.empty())
        ContinueLater(session);
}

void ReceiveBuffer::PeerClosed(const std::shared_ptr<SessionData> &session)
{
    if (isClosed(session))
        return;
    m_peerClosed = true;
    m_closeWhenDrained = true;
    if (!m_turnPosted && m_readyPackets.empty()) {
        session->ReportClosed();
        return;
    }
    internal_log_level("Session " + std::to_string(session->GetId()) + " - peer closed with "
                           + std::to_string(m_readyPackets.size()) + " requests still to handle\n",
                       2);
    if (!m_turnPosted)
        ContinueLater(session);
}

bool ReceiveBuffer::KeepsLastWords(const std::shared_ptr<SessionData> &session)
{
    if (m_closeWhenDrained)
        return true;
    if (m_readyPackets.empty() || session->GetPeerEnd() != SessionData::PeerEnd::SendingDone)
        return false;
    m_peerClosed = true;
    return true;
}

bool ReceiveBuffer::SeePeerClosed(const std::shared_ptr<SessionData> &session)
{
    // Looked at once per read: what the peer sent before its close comes first anyway. A
    // peer whose close was reported (PeerClosed) is known to be gone already.
    if (m_lookedSinceRead || m_closeWhenDrained)
        return false;
    m_lookedSinceRead = true;
    switch (session->GetPeerEnd()) {
    case SessionData::PeerEnd::Open:
        return false;
    case SessionData::PeerEnd::SendingDone:
        // It still reads: what it sent before is handled and answered, as its last words.
        if (!m_peerClosed)
            internal_log_level("Session " + std::to_string(session->GetId()) + " - peer closed its sending with "
                                   + std::to_string(m_readyPackets.size()) + " requests still to handle\n",
                               2);
        m_peerClosed = true;
        return false;
    case SessionData::PeerEnd::Gone:
        break;
    }
    // Gone: it would read no answer, and a flood would go on long after its sender.
    internal_log_level("Session " + std::to_string(session->GetId()) + " - peer hung up with "
                           + std::to_string(m_readyPackets.size()) + " requests unhandled\n",
                       2);
    m_readyPackets.clear();
    session->ReportClosed();
    return true;
}

bool ReceiveBuffer::CutLastWords(const std::shared_ptr<SessionData> &session)
{
    if (!m_peerClosed || m_lastWordsLeft > 0 || m_readyPackets.empty())
        return false;
    internal_log_level("Session " + std::to_string(session->GetId()) + " - peer closed, "
                           + std::to_string(m_readyPackets.size()) + " more requests beyond the "
                           + std::to_string(LastWordsBound) + " handled after its close dropped\n",
                       2);
    m_readyPackets.clear();
    session->ReportClosed();
    return true;
}

void ReceiveBuffer::HandleTurn(const std::shared_ptr<SessionData> &session)
{
    if (std::shared_ptr<WorkShare> share = m_client ? m_share.lock() : nullptr)
        share->CountTurn(*m_client);
    {
        ChargedWork charged(*this);
        for (size_t handled = 0; handled < PacketsPerTurn && !m_readyPackets.empty(); ++handled) {
            // An owner that closed the session while handling a packet gets none of the rest.
            if (isClosed(session))
                break;
            if (m_sliced && handled > 0 && charged.Elapsed() >= TurnSlice)
                break;
            if (m_peerClosed) {
                if (m_lastWordsLeft == 0)
                    break;
                --m_lastWordsLeft;
            }
            std::shared_ptr<NetPacket> packet = std::move(m_readyPackets.front());
            m_readyPackets.pop_front();
            session->ReportPacket(std::move(packet));
        }
    }
    if (isClosed(session)) {
        m_readyPackets.clear();
        return;
    }
    if (CutLastWords(session))
        return;
    if (!m_readyPackets.empty()) {
        ContinueLater(session);
        return;
    }
    m_lookedSinceRead = false;
    if (m_closeWhenDrained) {
        session->ReportClosed();
        return;
    }
    // The next read is charged too: it starts with a receive at once when bytes wait, and a
    // receive does the kernel's work of the bytes it takes (and of the peer's, on loopback),
    // often more than handling them.
    ChargedWork charged(*this);
    Drained(session);
}

void ReceiveBuffer::ContinueLater(const std::shared_ptr<SessionData> &session)
{
    m_turnPosted = true;
    std::shared_ptr<ReceiveBuffer> self = shared_from_this();
    auto turn = [self, session] { self->RunLaterTurn(session); };
    if (std::shared_ptr<WorkShare> share = m_client ? m_share.lock() : nullptr)
        share->Queue(*m_client, std::move(turn), m_peerClosed);
    else
        boost::asio::post(session->GetIoContext(), std::move(turn));
}

void ReceiveBuffer::RunLaterTurn(const std::shared_ptr<SessionData> &session)
{
    m_turnPosted = false;
    if (isClosed(session)) {
        m_readyPackets.clear();
        return;
    }
    const bool wasClosed = m_peerClosed;
    if (SeePeerClosed(session) || CutLastWords(session))
        return;
    // From the close on, its turns wait behind everyone else's.
    if (m_peerClosed && !wasClosed && m_client && !m_share.expired()) {
        ContinueLater(session);
        return;
    }
    HandleTurn(session);
}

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

void ReceiveBuffer::HandleQueued(const std::shared_ptr<SessionData> &session)
{
    if (!m_turnPosted)
        HandleTurn(session);
}

void ReceiveBuffer::PostQueued(const std::shared_ptr<SessionData> &session)
{
    if (!m_turnPosted && !m_readyPackets.empty())
        PostTurn(session);
}

void ReceiveBuffer::HandleTurn(const std::shared_ptr<SessionData> &session)
{
    for (size_t handled = 0; handled < PacketsPerTurn && !m_readyPackets.empty(); ++handled) {
        // An owner that closed the session while handling a packet gets none of the rest.
        if (isClosed(session))
            break;
        std::shared_ptr<NetPacket> packet = std::move(m_readyPackets.front());
        m_readyPackets.pop_front();
        session->ReportPacket(std::move(packet));
    }
    if (isClosed(session)) {
        m_readyPackets.clear();
        return;
    }
    if (m_readyPackets.empty())
        Drained(session);
    else
        PostTurn(session);
}

void ReceiveBuffer::PostTurn(const std::shared_ptr<SessionData> &session)
{
    m_turnPosted = true;
    std::shared_ptr<ReceiveBuffer> self = shared_from_this();
    boost::asio::post(session->GetIoContext(), [self, session] {
        self->m_turnPosted = false;
        if (isClosed(session)) {
            self->m_readyPackets.clear();
            return;
        }
        // A peer that has gone while its requests still queued here gets none of them
        // handled: it would read no answer, and a flood would go on long after its sender.
        if (session->PeerHungUp()) {
            internal_log_level("Session " + std::to_string(session->GetId()) + " - peer hung up with "
                                   + std::to_string(self->m_readyPackets.size()) + " requests unhandled\n",
                               2);
            self->m_readyPackets.clear();
            session->ReportClosed();
            return;
        }
        self->HandleTurn(session);
    });
}

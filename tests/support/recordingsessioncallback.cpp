/*
 * Turns each session report into an Event appended to one list under m_mutex, then wakes the
 * waiting tests. The reports may come from session threads while a test thread reads copies or
 * counts through the query methods. WaitFor builds on the same condition variable, and
 * WaitForCount combines it with Count.
 */
#include "support/recordingsessioncallback.h"

#include "net/netpacket.h"
#include "net/sessiondata.h"

void RecordingSessionCallback::Record(Event event)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(std::move(event));
    }
    // Notified after the lock is released, so a woken waiter does not block at once on m_mutex.
    m_changed.notify_all();
}

void RecordingSessionCallback::CloseSession(std::shared_ptr<SessionData> session)
{
    // The session is closed before the event is recorded, so a test that has seen Kind::Close
    // finds the state already changed.
    if (closeLikeServer) {
        session->SetState(SessionData::SessionStateClosed);
        session->CancelTimers();
        session->CloseSocketHandle();
    }
    Record({Kind::Close, session->GetId(), 0, nullptr});
}

void RecordingSessionCallback::SessionError(std::shared_ptr<SessionData> session, int errorId)
{
    Record({Kind::Error, session->GetId(), errorId, nullptr});
}

void RecordingSessionCallback::SessionTimeoutWarning(std::shared_ptr<SessionData> session, unsigned remainingSec)
{
    Record({Kind::Warning, session->GetId(), static_cast<int>(remainingSec), nullptr});
}

void RecordingSessionCallback::HandlePacket(std::shared_ptr<SessionData> session, std::shared_ptr<NetPacket> packet)
{
    // Runs without m_mutex held, so the hook may itself call Events or Count.
    if (onPacket)
        onPacket(session, packet);
    // A missing packet or envelope is recorded as type 0.
    const int type = packet && packet->GetEnvelope() ? packet->GetEnvelope()->messagetype() : 0;
    Record({Kind::Packet, session->GetId(), type, packet});
}

std::vector<RecordingSessionCallback::Event> RecordingSessionCallback::Events() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

size_t RecordingSessionCallback::Count(Kind kind, unsigned sessionId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t count = 0;
    for (const Event &e : m_events)
        count += e.kind == kind && e.sessionId == sessionId ? 1 : 0;
    return count;
}

std::vector<int> RecordingSessionCallback::PacketTypes(unsigned sessionId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<int> types;
    for (const Event &e : m_events) {
        if (e.kind == Kind::Packet && e.sessionId == sessionId)
            types.push_back(e.value);
    }
    return types;
}

bool RecordingSessionCallback::WaitFor(const std::function<bool()> &condition, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        // The condition usually calls Count or PacketTypes, which lock the same non-recursive
        // mutex; holding it here would deadlock.
        lock.unlock();
        const bool met = condition();
        lock.lock();
        if (met)
            return true;
        // A notification sent while the condition ran unlocked is missed, so each wait is capped
        // at 20 ms and the condition is tried again: a 50 ms timeout wakes at about 20, 40 and 50
        // ms.
        if (m_changed.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(20)))
                == std::cv_status::timeout
            && std::chrono::steady_clock::now() >= deadline)
            return false;
    }
}

bool RecordingSessionCallback::WaitForCount(Kind kind, unsigned sessionId, size_t count,
                                            std::chrono::milliseconds timeout) const
{
    return WaitFor([&] { return Count(kind, sessionId) >= count; }, timeout);
}

#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "net/sessiondatacallback.h"

// An owner for sessions under test that records every report. By default it answers
// CloseSession as the server does (state closed, timers cancelled, socket closed).
class RecordingSessionCallback : public SessionDataCallback
{
public:
    enum class Kind { Close, Error, Warning, Packet };
    struct Event
    {
        Kind kind;
        unsigned sessionId;
        int value; // error id, remaining seconds or message type
        std::shared_ptr<NetPacket> packet;
    };

    void CloseSession(std::shared_ptr<SessionData> session) override;
    void SessionError(std::shared_ptr<SessionData> session, int errorId) override;
    void SessionTimeoutWarning(std::shared_ptr<SessionData> session, unsigned remainingSec) override;
    void HandlePacket(std::shared_ptr<SessionData> session, std::shared_ptr<NetPacket> packet) override;

    std::vector<Event> Events() const;
    size_t Count(Kind kind, unsigned sessionId) const;
    // Message types delivered to one session, in order.
    std::vector<int> PacketTypes(unsigned sessionId) const;
    bool WaitFor(const std::function<bool()> &condition,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) const;
    bool WaitForCount(Kind kind, unsigned sessionId, size_t count,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) const;

    // Called inside HandlePacket, on the session's thread, before the packet is recorded.
    std::function<void(std::shared_ptr<SessionData>, std::shared_ptr<NetPacket>)> onPacket;
    bool closeLikeServer = true;

private:
    void Record(Event event);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Event> m_events;
};

#pragma once

#include <memory>

class NetPacket;
class SessionData;

// How a session reports to its owner: the server lobby (one object for all its sessions)
// or the network client (its one session). Reports come on the thread that runs the
// session's I/O context, never while the session holds its own mutex; exceptions thrown by
// an owner are not caught by the session (the client ends its thread that way).
class SessionDataCallback
{
public:
    virtual ~SessionDataCallback() = default;

    // The connection has ended or must be ended.
    virtual void CloseSession(std::shared_ptr<SessionData> session) = 0;
    // A session error with an error id (the time-outs report 121).
    virtual void SessionError(std::shared_ptr<SessionData> session, int errorId) = 0;
    // The session times out after the given seconds unless the client shows activity.
    virtual void SessionTimeoutWarning(std::shared_ptr<SessionData> session, unsigned remainingSec) = 0;
    // One received, parsed and validated packet, in arrival order.
    virtual void HandlePacket(std::shared_ptr<SessionData> session, std::shared_ptr<NetPacket> packet) = 0;
};

#pragma once

#include <list>
#include <memory>

#include <boost/asio/io_context.hpp>

class NetPacket;
class SessionData;

// The one way to send to a session: stores packets in the session's send buffer and starts
// the write, under that buffer's mutex. Never throws; a failure is logged, and a packet that
// cannot be queued closes the session (the send buffer sees to that).
class SenderHelper
{
public:
    explicit SenderHelper(std::shared_ptr<boost::asio::io_context> ioContext);

    void Send(std::shared_ptr<SessionData> session, std::shared_ptr<NetPacket> packet);
    // The packets go out in list order under one lock; empty entries are skipped.
    void Send(std::shared_ptr<SessionData> session, const std::list<std::shared_ptr<NetPacket>> &packets);
    // Closes the connection once everything queued has been written.
    void SetCloseAfterSend(std::shared_ptr<SessionData> session);

private:
    std::shared_ptr<boost::asio::io_context> m_ioContext;
};

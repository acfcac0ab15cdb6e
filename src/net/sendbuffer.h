#pragma once

#include <memory>
#include <mutex>

#include <boost/system/error_code.hpp>

#include "net/asiotypes.h"

class NetPacket;
class SessionData;

// The outgoing side of one session. SenderHelper holds sendMutex around storing a packet and
// starting the next write; the write completions take it themselves.
class SendBuffer : public std::enable_shared_from_this<SendBuffer>
{
public:
    virtual ~SendBuffer() = default;

    virtual void SetCloseAfterSend() = 0;
    virtual void AsyncSendNextPacket(std::shared_ptr<SessionData> session) = 0;
    virtual void InternalStorePacket(std::shared_ptr<SessionData> session, std::shared_ptr<NetPacket> packet) = 0;
    virtual void HandleWrite(std::shared_ptr<TcpSocket> socket, const boost::system::error_code &error) = 0;

    std::mutex &GetSendMutex() { return m_sendMutex; }

protected:
    std::mutex m_sendMutex;
};

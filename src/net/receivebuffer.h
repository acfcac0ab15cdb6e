#pragma once

#include <cstddef>
#include <string>
#include <memory>

#include <boost/system/error_code.hpp>

#include "net/netpacketvalidator.h"

class SessionData;

// The incoming side of one session: cuts packets out of what arrives, parses and validates
// them and hands the valid ones to the session's owner in arrival order.
class ReceiveBuffer : public std::enable_shared_from_this<ReceiveBuffer>
{
public:
    virtual ~ReceiveBuffer() = default;

    virtual void StartAsyncRead(std::shared_ptr<SessionData> session) = 0;
    virtual void HandleRead(std::shared_ptr<SessionData> session, const boost::system::error_code &error,
                            size_t bytesRead) = 0;
    virtual void HandleMessage(std::shared_ptr<SessionData> session, const std::string &message) = 0;

    // The one validator of the process, read-only after start-up and shared without a lock.
    static const NetPacketValidator validator;
};

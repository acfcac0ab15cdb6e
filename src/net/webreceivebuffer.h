#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "net/receivebuffer.h"

// The receive buffer of a websocket session. The listener hands it every binary message of
// the connection; it has no read cycle of its own. Without the length prefix a message is
// one envelope; with "tavolex-len-v1" the messages form one stream of length-prefixed
// packets, which may span messages. A packet that parses but fails validation is logged
// and dropped, and the session goes on; bytes that are not an envelope, a length outside
// 1..384 or a message over the limit end the session. Nothing reaches the owner once the
// session is closed. The packets are handled in posted turns (ReceiveBuffer); while some
// wait, the connection's reading is paused, so that no more than the messages of one read
// of the library wait here.
class WebReceiveBuffer : public ReceiveBuffer
{
public:
    WebReceiveBuffer() = default;

    // Nothing to start: the listener delivers messages by itself.
    void StartAsyncRead(std::shared_ptr<SessionData> session) override;
    void HandleRead(std::shared_ptr<SessionData> session, const boost::system::error_code &error,
                    size_t bytesRead) override;
    void HandleMessage(std::shared_ptr<SessionData> session, const std::string &message) override;

private:
    void Drained(const std::shared_ptr<SessionData> &session) override;
    void ScanPrefixedPackets(const std::shared_ptr<SessionData> &session);
    // False when the packet ended the session.
    bool ProcessPacket(const std::shared_ptr<SessionData> &session, const char *data, size_t size);
    void RefusePeer(const std::shared_ptr<SessionData> &session, const std::string &reason);

    std::string m_prefixedInput;
    bool m_readingPaused = false;
};

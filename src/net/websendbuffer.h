#pragma once

#include <memory>
#include <string>

#include "net/sendbuffer.h"

struct WebSocketData;

// The send buffer of a websocket session: every packet leaves at once as one binary message
// (with the 4-byte length in front when "tavolex-len-v1" was negotiated); the websocket
// library keeps its own queue, so nothing is held here. A packet that cannot be sent (too
// large for the protocol, no endpoint, a refused send) closes the session with a log line,
// and nothing after it is sent, so that the peer never sees a conversation with a hole in it.
class WebSendBuffer : public SendBuffer
{
public:
    // The reason that goes with every close the server starts.
    static constexpr const char *CloseReason = "Tavolex server closed the connection.";

    WebSendBuffer() = default;

    void SetCloseAfterSend() override;
    // Closes the connection once a close was asked for (again on every later call).
    void AsyncSendNextPacket(std::shared_ptr<SessionData> session) override;
    void InternalStorePacket(std::shared_ptr<SessionData> session, std::shared_ptr<NetPacket> packet) override;
    // Each frame leaves at once as a message of its own, as a packet stored alone would.
    void InternalStoreFrames(std::shared_ptr<SessionData> session, const FramedPackets &frames) override;
    // Websocket writes have no completion of their own here.
    void HandleWrite(std::shared_ptr<TcpSocket> socket, const boost::system::error_code &error) override;

private:
    std::shared_ptr<WebSocketData> Endpoint(const std::shared_ptr<SessionData> &session);
    void SendMessage(const std::shared_ptr<SessionData> &session, const WebSocketData &web, const std::string &message,
                     int type);
    void FailSession(const std::shared_ptr<SessionData> &session, const std::string &reason);

    bool m_closeAfterSend = false;
    bool m_failed = false;
};

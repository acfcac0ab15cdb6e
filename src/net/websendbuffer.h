#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <system_error>

#include "net/sendbuffer.h"

struct WebSocketData;

// The send buffer of a websocket session: every packet leaves as one binary message (with
// the 4-byte length in front when "tavolex-len-v1" was negotiated); the websocket library
// keeps its own queue of messages being written.
//
// Packets are stored here, in one block, and leave when AsyncSendNextPacket runs: a direct
// packet (or a request's answers, sent as one list) at once from the handler that sends it,
// the frames that a broadcast serialised once for many sessions from the sender's sliced flush
// handler, or at once ahead of a direct packet or a close that follows them. So a broadcast to
// thousands of sessions hands no message to the library inside the broadcasting handler, the
// messages stored together reach the library as one block (which costs the server one queued
// item however many messages it holds), and a session's messages still leave in the order of
// the calls. AsyncSendNextPacket also starts the library's write at once, so a reply is on the
// wire before its handler returns and a flush's writes are made within the flush handler's
// slice.
//
// A packet that cannot be sent (too large for the protocol, no endpoint, a refused send, more
// than AsioSendBuffer::MaxCapacity bytes stored, or more queued in the library than that bound
// at what the messages cost the server) closes the session with a log line, and nothing after
// it is sent, so that the peer never sees a conversation with a hole in it; what was stored
// before it still leaves. A connection that has ended closes its session with a verbose line
// only.
class WebSendBuffer : public SendBuffer
{
public:
    // The reason that goes with every close the server starts.
    static constexpr const char *CloseReason = "Tavolex server closed the connection.";

    WebSendBuffer() = default;

    void SetCloseAfterSend() override;
    // Sends the stored frames, then closes the connection once a close was asked for (again
    // on every later call).
    void AsyncSendNextPacket(std::shared_ptr<SessionData> session) override;
    // Stored behind the others; leaves with them at the next AsyncSendNextPacket.
    void InternalStorePacket(std::shared_ptr<SessionData> session, std::shared_ptr<NetPacket> packet) override;
    // Stores the frames; each leaves later as a message of its own, as a packet sent alone would.
    void InternalStoreFrames(std::shared_ptr<SessionData> session, const FramedPackets &frames) override;
    bool ClaimFlush() override;
    // Websocket writes have no completion of their own here.
    void HandleWrite(std::shared_ptr<TcpSocket> socket, const boost::system::error_code &error) override;

private:
    std::shared_ptr<WebSocketData> Endpoint(const std::shared_ptr<SessionData> &session);
    void SendFailed(const std::shared_ptr<SessionData> &session, const std::string &what, const std::error_code &ec);
    void SendStored(const std::shared_ptr<SessionData> &session);
    // True when `size` more bytes may be stored; otherwise the session is closed.
    bool MakeRoom(const std::shared_ptr<SessionData> &session, size_t size, int type);
    // Closes the session once, logging the reason as the blame says.
    void FailSession(const std::shared_ptr<SessionData> &session, const std::string &reason,
                     Blame blame = Blame::Server);

    // Frames stored and not yet sent, back to back with their 4-byte lengths, and the type of
    // the first, which names them in a log line.
    std::string m_stored;
    int m_firstStoredType = 0;
    bool m_closeAfterSend = false;
    bool m_failed = false;
};

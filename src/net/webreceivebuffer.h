#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "net/receivebuffer.h"
#include "net/websocketreadgate.h"

// The receive buffer of a websocket session. The listener hands it every binary message of
// the connection; it has no read cycle of its own. Without the length prefix a message is
// one envelope; with "tavolex-len-v1" the messages form one stream of length-prefixed
// packets, which may span messages. Anything a peer can get wrong (bytes that are not an
// envelope, a packet that fails validation, a length outside 1..384, a message over the
// limit) is logged and ends the session, as over TCP. Nothing reaches the owner once the
// session is closed.
//
// Once the listener gates the connection's reads through this buffer (ReadGateOf), every
// read is charged to the session whatever it brought, and the connection is read again only
// once the packets it brought are handled (in turns, ReceiveBuffer) and the session owes no
// work: a peer's bytes cost it the same whether they queue requests or nothing at all (empty
// or text messages, fragments, pongs, pieces of a packet). Without the gate (a buffer fed
// message by message) each message is charged and its packets handled in posted turns with
// the reading paused while they wait.
class WebReceiveBuffer : public ReceiveBuffer, public WebSocketReadGate
{
public:
    WebReceiveBuffer() = default;

    // Reads of a connection whose session is over, while the library waits for the peer's
    // close: an honest peer's close comes behind the few requests it had on their way, but a
    // flooder's backlog could keep the thread reading for as long as it sends. Past these the
    // connection is reset, as the kernel resets a TCP session closed with input unread.
    static constexpr unsigned ReadsAfterEnd = 16;

    // The gate of the session's reads, for the listener to set on its connection; null for a
    // session of another transport.
    static std::shared_ptr<WebSocketReadGate> ReadGateOf(const std::shared_ptr<SessionData> &session);
    void BeforeRead() override;
    void AfterRead() override;
    void BeforeChargedWrite() override { m_writeCharge.emplace(*this); }
    void AfterChargedWrite() override { m_writeCharge.reset(); }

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

    void PauseReading(const std::shared_ptr<SessionData> &session);

    std::string m_prefixedInput;
    bool m_readingPaused = false;
    unsigned m_readsAfterEnd = 0;
    // Set while a gated read is handled: its messages are charged with it.
    bool m_inGatedRead = false;
    std::weak_ptr<SessionData> m_gatedSession;
    std::optional<ChargedWork> m_readCharge;
    std::optional<ChargedWork> m_writeCharge;
};

#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <websocketpp/transport/asio/connection.hpp>
#include <websocketpp/transport/asio/endpoint.hpp>

#include "net/websocketclosescanner.h"

// What every read of an open websocket session goes through: whatever the read brought
// (messages, text, control frames, fragments that complete nothing, bytes the library drops)
// is handled between BeforeRead and AfterRead, so that its cost is charged to the session and
// its reading paced, as a TCP session's is, whatever the peer makes of the bytes it sends.
class WebSocketReadGate
{
public:
    virtual ~WebSocketReadGate() = default;
    // Right before the library handles a read's bytes, on the I/O thread.
    virtual void BeforeRead() = 0;
    // Right after, even when the handling threw.
    virtual void AfterRead() = 0;
    // Around the completion of a write that carried an answer to the session's own request
    // (and the next write that the completion starts), charged to the session as well.
    virtual void BeforeChargedWrite() = 0;
    virtual void AfterChargedWrite() = 0;
};

// The library's transport connection with its reads passed through a gate once one is set
// (the session's, from its opening on; the handshake before it is bounded by the library),
// and with reads that can be held: while paused, a read the library asks for is started only
// at ResumeReads, and a read it does not ask for (after a protocol error, say) is never
// started. The library's connection calls its transport's async_read_at_least by qualified
// name, so this one takes the place of the transport's own. Checked against websocketpp 0.8.2.
// Only on the thread that runs the connection's I/O context.
//
// The library answers a close frame as soon as it parses it, with its close and the end of the
// connection behind the answers queued by then; the requests that came before the close in
// the same read would still be handled, but their answers would find the connection closing.
// So a gated read hands the library only the bytes before the peer's close frame, and holds
// the rest (at most one read, ReadSliceBytes) until the library asks for its next read and
// that read is let go, which the gate's session does once the requests it read are handled
// and answered (ResumeReads): the library then reads the close, and its answer follows
// theirs. The close handshake's own time-out and the bound of the session's sends still hold
// against a peer that reads nothing, and a peer whose broken frames the library refuses is
// ended by it as before. The frames a peer sent along with its opening handshake reach the
// library before the gate: a close among them is answered at once, as without the gate, and
// should they end inside a frame, the worst that follows is a close answered at once or bytes
// held until the requests before them are handled, never bytes lost or reordered. Once the
// library has read the whole close it is asked for no more reads, and only once it has left
// its open state itself, so that a misread never leaves an open connection unread.
template <class TransportConfig>
class GatedTransportConnection : public websocketpp::transport::asio::connection<TransportConfig>
{
    using Base = websocketpp::transport::asio::connection<TransportConfig>;

public:
    using Base::Base;

    // The most bytes one gated read takes. The library handles every message a read brought
    // before it returns, so a read is the unit of a session's turn: a kilobyte of the
    // smallest frames (six bytes each) is some hundred messages, a fraction of a millisecond,
    // while a kilobyte is more than most requests, and a large one simply takes a few reads.
    static constexpr size_t ReadSliceBytes = 1024;

    void SetReadGate(std::weak_ptr<WebSocketReadGate> gate) { m_gate = std::move(gate); }
    // Whether the library's connection is still open (it has not read a close yet, nor sent
    // one); called by this connection only, so it may refer to the connection itself.
    void SetLibraryOpen(std::function<bool()> open) { m_libraryOpen = std::move(open); }

    // The completion of the write under way or the next one is charged through the gate.
    void ChargeWriteCompletion() { m_chargeWrite = true; }

    using Base::async_write;
    // The library writes its frames through this one.
    void async_write(const std::vector<websocketpp::transport::buffer> &bufs, websocketpp::transport::write_handler handler)
    {
        if (m_gate.expired()) {
            Base::async_write(bufs, std::move(handler));
            return;
        }
        m_gatedWriteHandler = std::move(handler);
        // The base's completion holds this connection alive.
        Base::async_write(bufs, [this](const websocketpp::lib::error_code &ec) { GatedWrite(ec); });
    }

    // Whoever pauses keeps the connection alive until it resumes: a held read holds nothing.
    void PauseReads() { m_paused = true; }
    // Whether the peer's close frame has begun among the bytes read through the gate, whether
    // or not the library has read it yet: the peer sends nothing more.
    bool PeerSentClose() const { return m_closeScanner.Found(); }
    // The server closes the connection: a close of the peer's that is held answers that close,
    // and is read now, so that the connection ends at once rather than at the time-out of the
    // closing handshake.
    void ReadHeldClose()
    {
        if (!m_heldBytes.empty())
            ResumeReads();
    }
    void ResumeReads()
    {
        m_paused = false;
        if (!m_held)
            return;
        m_held = false;
        StartRead(m_heldRead.num, m_heldRead.buf, m_heldRead.len, std::move(m_heldRead.handler));
    }

    void async_read_at_least(size_t num_bytes, char *buf, size_t len, websocketpp::transport::read_handler handler)
    {
        if (m_paused) {
            m_heldRead = {num_bytes, buf, len, std::move(handler)};
            m_held = true;
            return;
        }
        StartRead(num_bytes, buf, len, std::move(handler));
    }

private:
    void StartRead(size_t num_bytes, char *buf, size_t len, websocketpp::transport::read_handler handler)
    {
        if (!m_heldBytes.empty()) {
            ReleaseHeldBytes(buf, len, std::move(handler));
            return;
        }
        // The library has read the peer's whole close: it reads nothing after it, and its answer
        // or the time-out of its closing handshake ends the connection. A read left under way
        // would only get in the way of its end (a TLS shutdown waits for the peer's last record).
        if (m_closeScanner.CloseWhole() && m_libraryOpen && !m_libraryOpen())
            return;
        if (m_gate.expired()) {
            Base::async_read_at_least(num_bytes, buf, len, std::move(handler));
            return;
        }
        m_gatedHandler = std::move(handler);
        m_readBuffer = buf;
        len = std::max(num_bytes, std::min(len, ReadSliceBytes));
        // The base's completion holds this connection alive.
        Base::async_read_at_least(num_bytes, buf, len,
                                  [this](const websocketpp::lib::error_code &ec, size_t bytes) { GatedRead(ec, bytes); });
    }

    // The library's next read takes the bytes held from the peer's close on, as a read of its
    // own: completed from the I/O context, never from inside the caller.
    void ReleaseHeldBytes(char *buf, size_t len, websocketpp::transport::read_handler handler)
    {
        const size_t bytes = std::min(len, m_heldBytes.size());
        std::copy_n(m_heldBytes.data(), bytes, buf);
        m_heldBytes.erase(0, bytes);
        m_gatedHandler = std::move(handler);
        auto self = std::static_pointer_cast<GatedTransportConnection>(this->get_shared());
        this->dispatch([self, bytes] { self->GatedRead(websocketpp::lib::error_code(), bytes, false); });
    }

    void GatedRead(const websocketpp::lib::error_code &ec, size_t bytes, bool fromSocket = true)
    {
        // The handler asks for its next read from inside, which stores its handler here.
        websocketpp::transport::read_handler handler = std::move(m_gatedHandler);
        m_gatedHandler = nullptr;
        std::shared_ptr<WebSocketReadGate> gate = m_gate.lock();
        if (!gate || ec) {
            handler(ec, bytes);
            return;
        }
        if (fromSocket && !m_closeScanner.CloseWhole()) {
            const size_t close = m_closeScanner.Scan(reinterpret_cast<const unsigned char *>(m_readBuffer), bytes);
            if (close != WebSocketCloseScanner::NotFound) {
                m_heldBytes.assign(m_readBuffer + close, bytes - close);
                bytes = close;
            }
        }
        struct After
        {
            WebSocketReadGate &gate;
            ~After() { gate.AfterRead(); }
        };
        gate->BeforeRead();
        After after{*gate};
        handler(ec, bytes);
    }

    void GatedWrite(const websocketpp::lib::error_code &ec)
    {
        websocketpp::transport::write_handler handler = std::move(m_gatedWriteHandler);
        m_gatedWriteHandler = nullptr;
        std::shared_ptr<WebSocketReadGate> gate = m_gate.lock();
        if (!gate || !m_chargeWrite) {
            handler(ec);
            return;
        }
        m_chargeWrite = false;
        struct After
        {
            WebSocketReadGate &gate;
            ~After() { gate.AfterChargedWrite(); }
        };
        gate->BeforeChargedWrite();
        After after{*gate};
        handler(ec);
    }

    struct HeldRead
    {
        size_t num = 0;
        char *buf = nullptr;
        size_t len = 0;
        websocketpp::transport::read_handler handler;
    };

    std::weak_ptr<WebSocketReadGate> m_gate;
    websocketpp::transport::read_handler m_gatedHandler;
    char *m_readBuffer = nullptr;
    std::function<bool()> m_libraryOpen;
    WebSocketCloseScanner m_closeScanner;
    // From the peer's close frame on, what the library reads next.
    std::string m_heldBytes;
    websocketpp::transport::write_handler m_gatedWriteHandler;
    bool m_chargeWrite = false;
    bool m_paused = false;
    bool m_held = false;
    HeldRead m_heldRead;
};

template <class TransportConfig>
class GatedTransportEndpoint : public websocketpp::transport::asio::endpoint<TransportConfig>
{
public:
    typedef GatedTransportConnection<TransportConfig> transport_con_type;
};

// A websocketpp configuration with gated reads.
template <class Config>
struct GatedReadsConfig : Config
{
    typedef GatedReadsConfig type;
    typedef GatedTransportEndpoint<typename Config::transport_config> transport_type;
};

#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include <websocketpp/transport/asio/connection.hpp>
#include <websocketpp/transport/asio/endpoint.hpp>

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
        if (m_gate.expired()) {
            Base::async_read_at_least(num_bytes, buf, len, std::move(handler));
            return;
        }
        m_gatedHandler = std::move(handler);
        len = std::max(num_bytes, std::min(len, ReadSliceBytes));
        // The base's completion holds this connection alive.
        Base::async_read_at_least(num_bytes, buf, len,
                                  [this](const websocketpp::lib::error_code &ec, size_t bytes) { GatedRead(ec, bytes); });
    }

    void GatedRead(const websocketpp::lib::error_code &ec, size_t bytes)
    {
        // The handler asks for its next read from inside, which stores its handler here.
        websocketpp::transport::read_handler handler = std::move(m_gatedHandler);
        m_gatedHandler = nullptr;
        std::shared_ptr<WebSocketReadGate> gate = m_gate.lock();
        if (!gate || ec) {
            handler(ec, bytes);
            return;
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

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "net/sendbuffer.h"
#include "net/sendchunks.h"

// The send buffer of a TCP or TLS session: framed packets (4-byte big-endian length and the
// envelope) collect in pending blocks while one write is in flight; the next write takes all
// of them at once, in the order stored. The blocks come from a store that all sessions share
// (SendChunks), so that storing an answer allocates and copies nothing once the store has
// blocks, and an idle session holds none; at most 1 MiB may be pending. A packet that cannot be queued (too large for the protocol, or the block is
// full) is never silently lost: the buffer drops every later packet too and the session is
// closed with a log line, so that the peer never sees a stream with a hole in it.
class AsioSendBuffer : public SendBuffer
{
public:
    static constexpr size_t MaxCapacity = 1048576;

    AsioSendBuffer() = default;

    void SetCloseAfterSend() override;
    void AsyncSendNextPacket(std::shared_ptr<SessionData> session) override;
    void InternalStorePacket(std::shared_ptr<SessionData> session, std::shared_ptr<NetPacket> packet) override;
    void InternalStoreFrames(std::shared_ptr<SessionData> session, const FramedPackets &frames) override;
    bool ClaimFlush() override;
    void HandleWrite(std::shared_ptr<TcpSocket> socket, const boost::system::error_code &error) override;
    virtual void HandleWriteSsl(std::shared_ptr<SslStream> stream, const boost::system::error_code &error);

    // Caller holds the send mutex.
    void AsyncSendNextPacket(std::shared_ptr<TcpSocket> socket);
    void AsyncSendNextPacketSsl(std::shared_ptr<SslStream> stream);

    // How often storage for queued bytes was allocated, in every session of the process.
    static uint64_t StorageAllocations() { return SendChunks::Allocations(); }

    // Appends bytes that are framed already (the chat-cleaner link); 0, or -1 when they do not fit.
    int EncodeToBuf(const void *data, size_t size);

private:
    template <class Stream>
    void StartWrite(const std::shared_ptr<Stream> &stream, TcpSocket::lowest_layer_type *socket);
    template <class Stream>
    void CompleteWrite(const std::shared_ptr<Stream> &stream, TcpSocket::lowest_layer_type *socket,
                       const boost::system::error_code &error, const char *name);
    void WriteDone(const std::shared_ptr<TcpSocket> &socket, const boost::system::error_code &error);
    void WriteDone(const std::shared_ptr<SslStream> &stream, const boost::system::error_code &error);
    bool MakeRoom(size_t size);
    void ClearCounters();
    void FailSession(const std::shared_ptr<SessionData> &session, const std::string &reason,
                     Blame blame = Blame::Server);

    std::weak_ptr<SessionData> m_session;
    SendChunks m_pending;
    SendChunks m_inFlight;
    // The write in flight still holds m_inFlight, whatever was cleared meanwhile.
    bool m_writing = false;
    bool m_closeAfterSend = false;
    bool m_failed = false;
    // The write in flight carries an answer: its completion, and the write it starts, are
    // charged to the session.
    bool m_inFlightAnswer = false;
};

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "net/asiotypes.h"
#include "net/receivebuffer.h"

class NetPacket;

// The receive buffer of a TCP or TLS session. One read is outstanding at a time; what
// arrives is cut into length-prefixed packets, each parsed and validated, and the valid ones
// go to the owner in arrival order, in turns (ReceiveBuffer), before the next read starts. Anything a peer can get
// wrong (a length outside 1..384, bytes that are not an envelope, a packet that fails
// validation) is logged with the peer's address and ends that session, and nothing more of
// it is delivered.
class AsioReceiveBuffer : public ReceiveBuffer
{
public:
    // The largest frame (4 + 384 bytes) always fits behind a partial one.
    static constexpr size_t InputCapacity = 1920;

    AsioReceiveBuffer() = default;

    void StartAsyncRead(std::shared_ptr<SessionData> session) override;
    void HandleRead(std::shared_ptr<SessionData> session, const boost::system::error_code &error,
                    size_t bytesRead) override;
    void HandleMessage(std::shared_ptr<SessionData> session, const std::string &message) override;

    // What a read completion does with n new bytes written behind the held ones (exposed for
    // tests and fuzzing, which feed bytes without a socket): cut, parse, validate, and deliver
    // the first turn; the rest follow from turns posted to the session's I/O context, which
    // start the next read once none is left. Returns whether the session is still open.
    bool ConsumeBytes(const std::shared_ptr<SessionData> &session, size_t bytesRead);
    uint8_t *FreeSpace() { return m_inputBuf + m_inputUsed; }
    size_t FreeSpaceSize() const { return InputCapacity - m_inputUsed; }

private:
    template <class Stream>
    void StartRead(Stream &stream, const std::shared_ptr<SessionData> &session);
    void ScanPackets(const std::shared_ptr<SessionData> &session);
    void Drained(const std::shared_ptr<SessionData> &session) override;
    void RefusePeer(const std::shared_ptr<SessionData> &session, const std::string &reason);
    // A line about what the peer did, within its client's and all peers' log budgets.
    static void PeerLine(const SessionData &session, const std::string &line);

    uint8_t m_inputBuf[InputCapacity];
    size_t m_inputUsed = 0;
};

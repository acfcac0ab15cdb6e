// libFuzzer target: arbitrary bytes through the receive side of the protocol (framing with
// arbitrary read boundaries, parsing, validation, delivery), the chat-cleaner schema and the
// hole-card text check. Built by tools/fuzz.sh with clang and the sanitizers.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include <boost/asio/io_context.hpp>

#include "net/asioreceivebuffer.h"
#include "net/holecardtext.h"
#include "net/netpacket.h"
#include "net/netpacketvalidator.h"
#include "net/protocol/chatcleaner.pb.h"
#include "net/sessiondata.h"
#include "net/sessiondatacallback.h"

namespace {

// Answers as the server does: a session asked to close is closed; packets are read.
class FuzzOwner : public SessionDataCallback
{
public:
    void CloseSession(std::shared_ptr<SessionData> session) override
    {
        session->SetState(SessionData::SessionStateClosed);
    }
    void SessionError(std::shared_ptr<SessionData>, int) override {}
    void SessionTimeoutWarning(std::shared_ptr<SessionData>, unsigned) override {}
    void HandlePacket(std::shared_ptr<SessionData>, std::shared_ptr<NetPacket> packet) override
    {
        // A delivered packet has passed the validator; reading it must be safe.
        delivered += packet->GetEnvelope()->ByteSizeLong() > 0 ? 1 : 0;
    }
    size_t delivered = 0;
};

void feedFraming(const uint8_t *data, size_t size)
{
    static boost::asio::io_context io;
    static FuzzOwner owner;
    auto session = std::make_shared<SessionData>(std::make_shared<TcpSocket>(io), 1, owner, io);
    auto buffer = std::static_pointer_cast<AsioReceiveBuffer>(session->GetReceiveBuffer());
    // The first byte picks how the stream is cut into reads.
    const size_t step = size > 0 ? 1 + data[0] % 97 : 1;
    size_t offset = size > 0 ? 1 : 0;
    while (offset < size) {
        size_t chunk = std::min({step, size - offset, buffer->FreeSpaceSize()});
        std::memcpy(buffer->FreeSpace(), data + offset, chunk);
        offset += chunk;
        const bool open = buffer->ConsumeBytes(session, chunk);
        // The packets beyond the first turn are handled by the turns it posted.
        io.restart();
        io.poll();
        if (!open)
            break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const NetPacketValidator validator;
    if (std::shared_ptr<NetPacket> packet = NetPacket::Create(data, size))
        validator.IsValidPacket(*packet);

    ChatCleanerMessage cleaner;
    if (cleaner.ParsePartialFromArray(data, static_cast<int>(size)))
        cleaner.IsInitialized();

    int cards[2];
    HoleCardText::Parse(std::string(reinterpret_cast<const char *>(data), size), 1, 2, 3, cards);

    feedFraming(data, size);
    return 0;
}

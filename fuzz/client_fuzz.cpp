// libFuzzer target: a fuzzed sequence of packets into the network client's packet handling,
// in each state that reads from the server. The first byte picks the state; then come
// framed packets (4-byte big-endian length, envelope). Packets pass the transport's validator
// first, as they do on a connection; an error the client raises is its normal way to give up.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/tavolexexception.h"
#include "net/avatarmanager.h"
#include "net/client/clientstate.h"
#include "net/client/clientthread.h"
#include "net/netpacket.h"
#include "net/receivebuffer.h"
#include "net/server/headlessservergui.h"

namespace {

ClientState &PickState(uint8_t selector)
{
    switch (selector % 4) {
    case 0: return ClientStateStartSession::Instance();
    case 1: return ClientStateWaitSession::Instance();
    case 2: return ClientStateWaitEnterLogin::Instance();
    default: return ClientStateWaitJoin::Instance();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // A front end that ignores everything.
    static HeadlessServerGui gui;
    static AvatarManager avatars(false, "", "", "");
    auto client = std::make_shared<ClientThread>(gui, avatars, nullptr);
    client->SetState(PickState(data[0]));
    size_t pos = 1;
    while (pos + 4 <= size) {
        const size_t length = (size_t(data[pos]) << 24) | (size_t(data[pos + 1]) << 16) | (size_t(data[pos + 2]) << 8) |
                              size_t(data[pos + 3]);
        pos += 4;
        if (length > size - pos || length > NetPacket::MaxSize)
            break;
        std::shared_ptr<NetPacket> packet = NetPacket::Create(data + pos, length);
        pos += length;
        if (!packet || !ReceiveBuffer::validator.IsValidPacket(*packet))
            continue;
        try {
            client->HandlePacket(nullptr, packet);
        } catch (const TavolexException &) {
            break; // the client ends its connection here
        }
    }
    client->SetState(ClientStateFinal::Instance());
    // Let cancelled waits run out so that nothing queued keeps the client alive.
    client->GetStateTimer().cancel();
    client->GetIoContext().poll();
    return 0;
}

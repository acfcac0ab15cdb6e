#pragma once

#include <memory>

#include "net/netpacket.h"

// A new packet of the given type; the caller fills its payload.
inline std::shared_ptr<NetPacket> NewServerGamePacket(TavolexMessage::TavolexMessageType type)
{
    auto packet = std::make_shared<NetPacket>();
    packet->GetEnvelope()->set_messagetype(type);
    return packet;
}

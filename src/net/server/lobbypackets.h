#pragma once

#include <memory>

#include "net/netpacket.h"

// A new packet of one message type; the payload is filled through the returned envelope.
inline std::shared_ptr<NetPacket> NewLobbyPacket(TavolexMessage::TavolexMessageType type)
{
    auto packet = std::make_shared<NetPacket>();
    packet->GetEnvelope()->set_messagetype(type);
    return packet;
}

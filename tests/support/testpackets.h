/*
 * Builds packets whose message type and filled submessage agree, and reads the chat text back.
 */
#pragma once

#include <memory>
#include <string>

#include "net/netpacket.h"

// Small valid packets for transport tests.
inline std::shared_ptr<NetPacket> chatPacket(const std::string &text, unsigned playerId = 1)
{
    auto packet = std::make_shared<NetPacket>();
    packet->GetEnvelope()->set_messagetype(TavolexMessage::Type_ChatMessage);
    ChatMessage *chat = packet->GetEnvelope()->mutable_chatmessage();
    chat->set_playerid(playerId);
    chat->set_chattype(ChatMessage::chatTypeLobby);
    chat->set_chattext(text);
    return packet;
}

inline std::shared_ptr<NetPacket> resetTimeoutPacket()
{
    auto packet = std::make_shared<NetPacket>();
    packet->GetEnvelope()->set_messagetype(TavolexMessage::Type_ResetTimeoutMessage);
    // The mutable accessor marks the submessage as present, even though no field is set.
    packet->GetEnvelope()->mutable_resettimeoutmessage();
    return packet;
}

// A packet without a chat message gives an empty string, the protobuf default.
inline std::string chatTextOf(const NetPacket &packet)
{
    return packet.GetEnvelope()->chatmessage().chattext();
}

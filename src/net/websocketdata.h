#pragma once

#include <cstddef>
#include <memory>

#include <websocketpp/common/connection_hdl.hpp>

#include "net/netpacket.h"

class WebSocketEndpoint;

// The record of one websocket connection, made by the websocket listener when the connection
// opens and held by its session: how to reach the connection and which framing it speaks.
struct WebSocketData
{
    // The subprotocol under which every packet carries the 4-byte length of the TCP framing;
    // without it every message is exactly one envelope.
    static constexpr const char *LengthPrefixSubprotocol = "tavolex-len-v1";

    // The largest message the listener lets through, set on each connection once its framing
    // is known: one envelope of at most NetPacket::MaxSize without the prefix; with it, as
    // many framed packets as the TCP framing takes in at once (a message may carry several).
    static constexpr size_t MaxMessageSize(bool lengthPrefix)
    {
        return lengthPrefix ? MaxPrefixedMessageSize : NetPacket::MaxSize;
    }
    static constexpr size_t MaxPrefixedMessageSize = 1920;

    std::shared_ptr<WebSocketEndpoint> endpoint; // may be empty
    websocketpp::connection_hdl handle;
    bool lengthPrefix = false; // "tavolex-len-v1" was negotiated
};

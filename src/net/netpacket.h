#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "net/protocol/tavolex.pb.h"

struct GameData;

// One packet of the client/server protocol: it owns exactly one TavolexMessage envelope.
// Senders create an empty packet, set the type and fill the one payload of that type;
// receive buffers make packets from received bytes with Create. Packets are shared, never
// copied, and not changed once they have been handed on.
class NetPacket
{
public:
    // Framing over TCP, TLS and prefixed websockets: a 4-byte big-endian length, then the
    // envelope; receivers accept lengths of 1 to MaxSize only, so senders never exceed it.
    static constexpr size_t HeaderSize = 4;
    static constexpr size_t MaxSize = 384;

    NetPacket();
    explicit NetPacket(TavolexMessage *envelope); // adopts the envelope
    ~NetPacket();
    NetPacket(const NetPacket &) = delete;
    NetPacket &operator=(const NetPacket &) = delete;

    // The envelope for reading and for filling; null only in a packet made from a null envelope.
    TavolexMessage *GetEnvelope() const { return m_envelope.get(); }

    // Parses one complete envelope; an empty pointer for no bytes, malformed bytes, a type
    // outside 1..81 or any missing required field. Writes no log line.
    static std::shared_ptr<NetPacket> Create(const void *data, size_t size);

    // The serialised envelope (binary), "NULL" without an envelope.
    std::string ToString() const;

    // Whether the message counts as the user's own activity for the session time-outs.
    bool IsClientActivity() const;
    // Whether the message is one that a logged-in client sends, in the lobby or at a table.
    // Sent where it no longer applies (the table changed, or the sender was moved between the
    // lobby and a table, while it was on the wire), it is dropped: an honest client sends it.
    bool IsPlayerRequest() const;

    static void SetGameData(const GameData &gameData, NetGameInfo *netGameInfo);
    static void GetGameData(const NetGameInfo &netGameInfo, GameData &gameData);

    // ErrorMessage reasons and the program's error ids: an unknown reason gives 1, an
    // unknown id gives 0 (custReserved).
    static int NetErrorToGameError(int reason);
    static int GameErrorToNetError(int errorId);

private:
    std::unique_ptr<TavolexMessage> m_envelope;
};

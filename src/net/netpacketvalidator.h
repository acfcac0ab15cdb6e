#pragma once

#include <map>

#include "net/protocol/tavolexmessagetypes.h"

class NetPacket;
class NetGameInfo;

// The receiver-side rules of the protocol that the schema cannot state: the payload of the
// announced type is present, and ids, lengths, counts, cards and ranges lie within the bounds
// that the program relies on. Every received packet passes here before it reaches the
// program; the validator only answers true or false and writes nothing.
class NetPacketValidator
{
public:
    using CheckFunction = bool (*)(const NetPacket &packet);

    NetPacketValidator();

    // The most ids that one player-info request may ask for.
    static constexpr int MaxPlayerInfoIds = 10;

    bool IsValidPacket(const NetPacket &packet) const;

    static bool ValidateGameInfo(const NetGameInfo &gameInfo);

#define TAVOLEX_DECLARE_CHECK(number, name, accessor) static bool Validate##name(const NetPacket &packet);
    TAVOLEX_MESSAGE_TYPES(TAVOLEX_DECLARE_CHECK)
#undef TAVOLEX_DECLARE_CHECK

private:
    std::map<int, CheckFunction> m_checks;
};

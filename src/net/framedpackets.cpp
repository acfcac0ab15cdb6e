#include "net/framedpackets.h"

#include "net/netpacket.h"

static_assert(NetPacket::HeaderSize == 4, "frames carry a 4-byte length");

FramedPackets::FramedPackets(const NetPacket &packet)
{
    if (packet.GetEnvelope())
        Append(*packet.GetEnvelope());
}

void FramedPackets::WriteFrame(const TavolexMessage &envelope, size_t size, unsigned char *out)
{
    out[0] = static_cast<unsigned char>(size >> 24);
    out[1] = static_cast<unsigned char>(size >> 16);
    out[2] = static_cast<unsigned char>(size >> 8);
    out[3] = static_cast<unsigned char>(size);
    envelope.SerializeWithCachedSizesToArray(out + HeaderBytes);
}

std::string FramedPackets::RefusalText(int type, size_t size)
{
    return "Refusing to send packet of type " + std::to_string(type) + " with " + std::to_string(size)
        + " bytes (max: " + std::to_string(NetPacket::MaxSize) + ")";
}

void FramedPackets::Append(const TavolexMessage &envelope)
{
    if (!m_refusal.empty())
        return;
    const size_t size = envelope.ByteSizeLong();
    const int type = envelope.messagetype();
    // A peer drops the connection on a frame over the limit, so it is never framed.
    if (size > NetPacket::MaxSize) {
        m_refusal = RefusalText(type, size);
        return;
    }
    const size_t start = m_bytes.size();
    m_bytes.resize(start + HeaderBytes + size);
    WriteFrame(envelope, size, reinterpret_cast<unsigned char *>(&m_bytes[start]));
    if (m_count++ == 0)
        m_firstType = type;
}

#pragma once

#include <cstddef>
#include <string>

class NetPacket;
class TavolexMessage;

// Packets serialised once and framed as they travel over TCP and TLS (a 4-byte big-endian
// length, then the envelope), so that a broadcast or a long list costs one serialisation
// however many sessions get it. The block is built once and then only read, so it is
// shared between send buffers without a lock.
//
// An envelope over NetPacket::MaxSize is never framed: it ends the block, every later
// envelope is refused with it, and a session handed the block is closed with the reason
// once the frames before it are queued, as for a single packet that is too large.
class FramedPackets
{
public:
    FramedPackets() = default;
    // The one packet (nothing for a packet without an envelope).
    explicit FramedPackets(const NetPacket &packet);

    // Frames one more envelope behind the others.
    void Append(const TavolexMessage &envelope);

    // The frames, back to back.
    const std::string &Bytes() const { return m_bytes; }
    size_t Count() const { return m_count; }
    // The message type of the first frame, for log lines; 0 while empty.
    int FirstType() const { return m_firstType; }
    // Why the rest of the block was refused; empty when every envelope was framed.
    const std::string &Refusal() const { return m_refusal; }

    // Writes the 4-byte big-endian size and the envelope serialised with its cached size
    // (ByteSizeLong, which gave `size`) to `out`, which has room for both.
    static void WriteFrame(const TavolexMessage &envelope, size_t size, unsigned char *out);
    // The log text for an envelope of that type and size that is over the frame limit.
    static std::string RefusalText(int type, size_t size);

    // Walks frames that lie back to back (Bytes() or a copy of such blocks) in order:
    // function(frame start, frame size including the length). Stops at a frame whose length
    // runs past the end of the block, and at a cut-off length; true when every byte was walked.
    template <class Function>
    static bool ForEachFrame(const std::string &bytes, Function function)
    {
        size_t pos = 0;
        while (bytes.size() - pos >= HeaderBytes) {
            const auto *p = reinterpret_cast<const unsigned char *>(bytes.data() + pos);
            const size_t size = HeaderBytes + ((size_t(p[0]) << 24) | (size_t(p[1]) << 16) | (size_t(p[2]) << 8) | p[3]);
            if (size > bytes.size() - pos)
                return false;
            function(bytes.data() + pos, size);
            pos += size;
        }
        return pos == bytes.size();
    }

private:
    static constexpr size_t HeaderBytes = 4;

    std::string m_bytes;
    size_t m_count = 0;
    int m_firstType = 0;
    std::string m_refusal;
};

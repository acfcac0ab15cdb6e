/*
 * Walks a client's byte stream frame by frame to find its first close frame. Each header is
 * gathered byte by byte and its payload skipped by count, with the position kept in members, so a
 * call can stop anywhere and the next one resumes there.
 */
#include "net/websocketclosescanner.h"

#include <algorithm>

namespace {

constexpr unsigned char OpcodeMask = 0x0f;
constexpr unsigned char CloseOpcode = 0x8;
constexpr unsigned char MaskBit = 0x80;
constexpr unsigned char LengthMask = 0x7f;
constexpr unsigned char Length16 = 126;
constexpr unsigned char Length64 = 127;

} // namespace

size_t WebSocketCloseScanner::Scan(const unsigned char *data, size_t size)
{
    size_t found = NotFound;
    size_t at = 0;
    while (at < size && !m_closeWhole) {
        if (m_payloadLeft > 0) {
            const size_t skip = static_cast<size_t>(std::min<uint64_t>(m_payloadLeft, size - at));
            at += skip;
            m_payloadLeft -= skip;
            // Once found, the frame followed is the close.
            m_closeWhole = m_found && m_payloadLeft == 0;
            continue;
        }
        // The opcode is in a frame's first byte.
        if (m_headerHave == 0 && (data[at] & OpcodeMask) == CloseOpcode) {
            m_found = true;
            found = at;
        }
        // At most 2 + 8 + 4 = 14 bytes are gathered before the count is reset, which is what
        // m_header holds.
        m_header[m_headerHave++] = data[at++];
        if (m_headerHave < 2)
            continue;
        const unsigned char length7 = m_header[1] & LengthMask;
        // A second byte of 0xFE means masked with length code 126: the header is 2 + 2 + 4 = 8
        // bytes, and length bytes 01 00 give 256.
        const size_t lengthBytes = length7 == Length16 ? 2 : length7 == Length64 ? 8 : 0;
        const size_t headerSize = 2 + lengthBytes + ((m_header[1] & MaskBit) ? 4 : 0);
        if (m_headerHave < headerSize)
            continue;
        uint64_t length = lengthBytes == 0 ? length7 : 0;
        for (size_t i = 0; i < lengthBytes; ++i)
            length = (length << 8) | m_header[2 + i];
        m_payloadLeft = length;
        m_headerHave = 0;
        // A close without payload ends with its header, so the skipping branch would never mark it
        // whole.
        m_closeWhole = m_found && m_payloadLeft == 0;
    }
    return found;
}

#pragma once

#include <cstddef>
#include <cstdint>

// Follows the frames a websocket client sends, header by header, to find where its close
// frame begins, so that what came before the close can be handled (and answered) before the
// library reads the close and answers it with the end of the connection. Fed the bytes of the
// connection in order, in pieces of any size; frames split anywhere are followed across
// pieces. It only measures frames (opcode, mask bit, 7/16/64-bit length): whether a frame is
// valid is the library's to judge, and a peer whose frames are broken is ended by it before
// anything found here matters.
class WebSocketCloseScanner
{
public:
    static constexpr size_t NotFound = static_cast<size_t>(-1);

    // The offset in these bytes at which the first close frame begins, or NotFound (also when
    // it began in earlier bytes). The close frame is followed to its end; nothing after it is
    // scanned: the library reads nothing after a close.
    size_t Scan(const unsigned char *data, size_t size);
    bool Found() const { return m_found; }
    // The close frame has been scanned to its end.
    bool CloseWhole() const { return m_closeWhole; }

private:
    // The most bytes of a client frame's header: 2, an extended length of 8, a mask of 4.
    static constexpr size_t MaxHeader = 14;

    unsigned char m_header[MaxHeader] = {};
    size_t m_headerHave = 0;
    uint64_t m_payloadLeft = 0;
    bool m_found = false;
    bool m_closeWhole = false;
};

/*
 * Builds and parses websocket bytes without keeping any state. Opening a connection writes the
 * handshake through a RawPeer and checks the head of the answer. After that a test writes the
 * frames built here and collects the replies in a buffer of its own, from which whole frames are
 * taken one by one.
 */
#include "support/rawwebsocket.h"

#include "support/rawpeer.h"

namespace RawWebSocket {

std::string Handshake(unsigned short port, const std::string &version, const std::string &subprotocol)
{
    std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
        + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n";
    // The draft form ignores the subprotocol argument.
    if (version.empty()) {
        request += "Sec-WebSocket-Key1: 4 @1  46546xW%0l 1 5\r\nSec-WebSocket-Key2: 12998 5 Y3 1  .P00\r\n"
                   "Origin: http://127.0.0.1\r\n\r\n^n:ds[4U";
    } else {
        if (!subprotocol.empty())
            request += "Sec-WebSocket-Protocol: " + subprotocol + "\r\n";
        request += "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: " + version + "\r\n\r\n";
    }
    return request;
}

std::string Frame(int opcode, const std::string &payload, bool fin)
{
    // Clients must mask their frames; a fixed mask makes the same call give the same bytes.
    const unsigned char mask[4] = {0x12, 0x34, 0x56, 0x78};
    std::string frame;
    frame += static_cast<char>((fin ? 0x80 : 0) | opcode);
    const size_t n = payload.size();
    // The length takes the shortest of three forms, with 0x80 marking the frame as masked. A
    // payload of 5 gives 85, one of 300 gives FE 01 2C, and one of 70000 gives FF and then 00 00
    // 00 00 00 01 11 70.
    if (n < 126) {
        frame += static_cast<char>(0x80 | n);
    } else if (n < 65536) {
        frame += static_cast<char>(0x80 | 126);
        frame += static_cast<char>(n >> 8);
        frame += static_cast<char>(n & 0xFF);
    } else {
        frame += static_cast<char>(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8)
            frame += static_cast<char>((n >> shift) & 0xFF);
    }
    frame.append(reinterpret_cast<const char *>(mask), 4);
    for (size_t i = 0; i < n; ++i)
        frame += static_cast<char>(payload[i] ^ mask[i % 4]);
    return frame;
}

// The arguments stay unchanged until a whole frame is there, so the caller can append more bytes
// and try again. The FIN bit isn't reported.
bool TakeFrame(std::string &bytes, int &opcode, std::string &payload)
{
    if (bytes.size() < 2)
        return false;
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    size_t length = byte(1) & 0x7F;
    size_t header = 2;
    if (length == 126 || length == 127) {
        const size_t extra = length == 126 ? 2 : 8;
        if (bytes.size() < 2 + extra)
            return false;
        length = 0;
        // Builds the big-endian length: 7E 01 2C gives 300, with a header of 4 bytes.
        for (size_t i = 0; i < extra; ++i)
            length = (length << 8) | byte(2 + i);
        header += extra;
    }
    if (bytes.size() < header + length)
        return false;
    opcode = byte(0) & 0x0F;
    payload = bytes.substr(header, length);
    bytes.erase(0, header + length);
    return true;
}

// Reads a byte at a time so that frames sent right behind the head stay unread. The time-out
// covers the whole head, as each read gets just what is left of it.
bool ReadHead(RawPeer &peer, std::string &head, std::chrono::milliseconds timeout)
{
    head.clear();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string byte;
    while (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !peer.Read(1, byte, left))
            return false;
        head += byte;
    }
    return true;
}

bool Open(RawPeer &peer, unsigned short port, const std::string &subprotocol)
{
    peer.Write(Handshake(port, "13", subprotocol));
    std::string head;
    if (!ReadHead(peer, head) || head.rfind("HTTP/1.1 101", 0) != 0)
        return false;
    // The header must match exactly, including its letter case.
    return subprotocol.empty() || head.find("Sec-WebSocket-Protocol: " + subprotocol + "\r\n") != std::string::npos;
}

} // namespace RawWebSocket

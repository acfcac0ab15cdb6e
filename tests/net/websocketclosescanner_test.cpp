// Finding where a websocket client's close frame begins, in its stream of frames cut into
// pieces anywhere.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/websocketclosescanner.h"
#include "support/rawwebsocket.h"

namespace {

// A client stream of every shape of frame ahead of the close, and what follows it.
struct Stream
{
    std::string bytes;
    size_t close = WebSocketCloseScanner::NotFound;
    size_t closeEnd = WebSocketCloseScanner::NotFound;
};

// An unmasked frame (the library refuses one from a client; it is measured all the same)
// whose payload is all close opcodes.
std::string UnmaskedFrameOfCloseBytes(size_t length)
{
    std::string frame("\x82", 1);
    frame += static_cast<char>(length);
    return frame + std::string(length, '\x88');
}

Stream FramesThenClose(bool withClose)
{
    using namespace RawWebSocket;
    Stream stream;
    stream.bytes += Frame(Binary, "short");
    stream.bytes += Frame(Binary, std::string(300, '\x88'));    // 16-bit length
    stream.bytes += Frame(Binary, std::string(70000, '\x08'));  // 64-bit length
    stream.bytes += Frame(Text, "frag", false);
    stream.bytes += Frame(Ping, std::string(125, '\x88'));
    stream.bytes += Frame(Continuation, "ment");
    stream.bytes += Frame(Binary, "");
    stream.bytes += UnmaskedFrameOfCloseBytes(100);
    if (!withClose)
        return stream;
    stream.close = stream.bytes.size();
    stream.bytes += Frame(Close, std::string("\x03\xe8", 2));
    stream.closeEnd = stream.bytes.size();
    stream.bytes += Frame(Binary, "after the close");
    return stream;
}

const unsigned char *Bytes(const std::string &text, size_t at = 0)
{
    return reinterpret_cast<const unsigned char *>(text.data()) + at;
}

// Fed in two pieces cut at every place (and in pieces of one byte), the close is found where
// it begins, in the piece it begins in, and followed to its end, and nothing after it is
// scanned.
TEST(WebSocketCloseScanner, FindsTheCloseWhereverThePiecesAreCut)
{
    for (bool withClose : {true, false}) {
        const Stream stream = FramesThenClose(withClose);
        const size_t size = stream.bytes.size();
        for (size_t cut = 0; cut <= size; ++cut) {
            WebSocketCloseScanner scanner;
            const size_t first = scanner.Scan(Bytes(stream.bytes), cut);
            EXPECT_EQ(scanner.CloseWhole(), withClose && cut >= stream.closeEnd) << "cut at " << cut;
            const size_t second = scanner.Scan(Bytes(stream.bytes, cut), size - cut);
            const size_t found = first != WebSocketCloseScanner::NotFound ? first
                : second != WebSocketCloseScanner::NotFound                ? cut + second
                                                                           : WebSocketCloseScanner::NotFound;
            ASSERT_EQ(found, stream.close) << "cut at " << cut;
            if (first != WebSocketCloseScanner::NotFound)
                EXPECT_EQ(second, WebSocketCloseScanner::NotFound) << "scanned after the close, cut at " << cut;
            EXPECT_EQ(scanner.Found(), withClose);
            EXPECT_EQ(scanner.CloseWhole(), withClose);
        }
        WebSocketCloseScanner byteByByte;
        size_t found = WebSocketCloseScanner::NotFound;
        for (size_t at = 0; at < size && found == WebSocketCloseScanner::NotFound; ++at) {
            if (byteByByte.Scan(Bytes(stream.bytes, at), 1) == 0)
                found = at;
        }
        EXPECT_EQ(found, stream.close);
    }
}

// A close at the very start of the stream, and one at the start of a later piece, are found
// too, and an empty close is whole with its header.
TEST(WebSocketCloseScanner, FindsACloseAtTheStartOfAPiece)
{
    const std::string close = RawWebSocket::Frame(RawWebSocket::Close, "");
    WebSocketCloseScanner atStart;
    EXPECT_EQ(atStart.Scan(Bytes(close), close.size()), 0u);
    EXPECT_TRUE(atStart.CloseWhole());

    const std::string ping = RawWebSocket::Frame(RawWebSocket::Ping, "p");
    WebSocketCloseScanner afterAPiece;
    EXPECT_EQ(afterAPiece.Scan(Bytes(ping), ping.size()), WebSocketCloseScanner::NotFound);
    EXPECT_FALSE(afterAPiece.Found());
    EXPECT_EQ(afterAPiece.Scan(Bytes(close), close.size() - 1), 0u);
    EXPECT_TRUE(afterAPiece.Found());
    EXPECT_FALSE(afterAPiece.CloseWhole());
    EXPECT_EQ(afterAPiece.Scan(Bytes(close, close.size() - 1), 1), WebSocketCloseScanner::NotFound);
    EXPECT_TRUE(afterAPiece.CloseWhole());
}

} // namespace

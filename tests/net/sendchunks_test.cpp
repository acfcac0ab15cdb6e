#include "net/sendchunks.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::string Joined(SendChunks &chunks)
{
    std::string bytes;
    for (const boost::asio::const_buffer &buffer : chunks.Buffers())
        bytes.append(static_cast<const char *>(buffer.data()), buffer.size());
    return bytes;
}

std::string Pattern(size_t size, char first)
{
    std::string text(size, ' ');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>(first + i % 23);
    return text;
}

} // namespace

// Whatever the sizes and however the pieces fall across the small first block and the large
// ones behind it, the bytes come out as they went in.
TEST(SendChunks, KeepsTheBytesInOrderAcrossBlocksOfBothSizes)
{
    const std::vector<std::vector<size_t>> cases = {
        {1},
        {SendChunks::SmallChunkSize},
        {SendChunks::SmallChunkSize + 1},
        {100, 900, 24, 1},                        // the small block filled to the byte, then one more
        {600, 600},                               // the second does not fit the small block's rest
        {SendChunks::ChunkSize, 10},              // a large first piece, then a small one
        {300, SendChunks::ChunkSize - 1, 5000},   // one piece in each kind of block
        {40000},                                  // copied across several large blocks
    };
    for (const std::vector<size_t> &sizes : cases) {
        SendChunks chunks;
        std::string expected;
        char first = 'a';
        for (size_t size : sizes) {
            const std::string piece = Pattern(size, first++);
            expected += piece;
            chunks.Append(piece.data(), piece.size());
        }
        EXPECT_EQ(chunks.Size(), expected.size());
        EXPECT_EQ(Joined(chunks), expected) << "pieces: " << sizes.size() << ", first " << sizes.front();
        // The piece-wise form: room handed out in one piece, written by the caller.
        SendChunks direct;
        std::string directExpected;
        for (size_t size : sizes) {
            if (size > SendChunks::ChunkSize)
                continue;
            const std::string piece = Pattern(size, first++);
            std::memcpy(direct.Append(size), piece.data(), size);
            directExpected += piece;
        }
        EXPECT_EQ(Joined(direct), directExpected);
    }
}

// A short line stored for many sessions, as a line to everyone is: each buffer takes a small
// block, not a large one, and once they are given back the next line to as many takes no new
// storage at all.
TEST(SendChunks, AShortLineForManyBuffersTakesSmallBlocksThatAreReused)
{
    constexpr size_t Buffers = 2000;
    const std::string line = Pattern(120, 'k');
    auto round = [&] {
        std::vector<std::unique_ptr<SendChunks>> buffers;
        for (size_t i = 0; i < Buffers; ++i) {
            buffers.push_back(std::make_unique<SendChunks>());
            buffers.back()->Append(line.data(), line.size());
        }
        for (auto &buffer : buffers) {
            EXPECT_EQ(Joined(*buffer), line);
            buffer->Clear();
        }
    };
    const uint64_t bytesBefore = SendChunks::AllocatedBytes();
    round();
    EXPECT_LE(SendChunks::AllocatedBytes() - bytesBefore, Buffers * SendChunks::SmallChunkSize)
        << "a short line took more than a small block per buffer";
    const uint64_t allocationsAfterFirst = SendChunks::Allocations();
    round();
    EXPECT_EQ(SendChunks::Allocations(), allocationsAfterFirst) << "the second line to everyone allocated again";
}

#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/asio/buffer.hpp>

// Bytes queued for a socket, in fixed blocks that every session of the process takes from and
// gives back to one shared store: a session's answers, however large and however many
// sessions ask, are stored without allocating or copying once the first blocks exist, and an
// idle session holds none. A buffer's first block is a small one when what comes first fits
// it: a line to everyone then touches a kilobyte per session, not sixteen (a lobby chat line to
// 2,000 sessions took 28 MB of fresh blocks, and the lobby thread 5 ms for it, when the store
// kept far fewer than that). Not thread-safe itself (its owner's lock guards it); the store is.
class SendChunks
{
public:
    static constexpr size_t ChunkSize = 16384;
    static constexpr size_t SmallChunkSize = 1024;
    // The free blocks of each size kept for reuse (4 MiB each); more are let go of.
    static constexpr size_t KeptFree = 256;
    static constexpr size_t KeptFreeSmall = 4096;

    SendChunks() = default;
    ~SendChunks() { Clear(); }
    SendChunks(const SendChunks &) = delete;
    SendChunks &operator=(const SendChunks &) = delete;

    size_t Size() const { return m_size; }
    // Room for `size` bytes (at most ChunkSize) in one piece behind the others; the caller
    // writes them there (the block's bytes are not cleared first).
    uint8_t *Append(size_t size);
    void Append(const void *data, size_t size);
    // The blocks as the buffers of one write, in order; valid until they change.
    const std::vector<boost::asio::const_buffer> &Buffers();
    // Gives every block back to the store.
    void Clear();
    void Swap(SendChunks &other);

    // How many blocks, and how many bytes of them, the process has allocated so far, for
    // every session together.
    static uint64_t Allocations();
    static uint64_t AllocatedBytes();

private:
    struct Chunk
    {
        std::unique_ptr<uint8_t[]> data;
        size_t capacity = 0;
        size_t used = 0;
    };
    // A block behind the others with room for `size` bytes: a small one to start with, when
    // they fit it.
    void AddChunk(size_t size);

    std::vector<Chunk> m_chunks;
    std::vector<boost::asio::const_buffer> m_buffers;
    size_t m_size = 0;
};

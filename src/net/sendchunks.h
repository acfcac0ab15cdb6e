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
// idle session holds none. Not thread-safe itself (its owner's lock guards it); the store is.
class SendChunks
{
public:
    static constexpr size_t ChunkSize = 16384;
    // The free blocks kept for reuse; more are let go of.
    static constexpr size_t KeptFree = 256;

    SendChunks() = default;
    ~SendChunks() { Clear(); }
    SendChunks(const SendChunks &) = delete;
    SendChunks &operator=(const SendChunks &) = delete;

    size_t Size() const { return m_size; }
    // Room for `size` bytes (at most ChunkSize) in one piece behind the others; the caller
    // writes them there.
    uint8_t *Append(size_t size);
    void Append(const void *data, size_t size);
    // The blocks as the buffers of one write, in order; valid until they change.
    const std::vector<boost::asio::const_buffer> &Buffers();
    // Gives every block back to the store.
    void Clear();
    void Swap(SendChunks &other);

    // How many blocks the process has allocated so far, for every session together.
    static uint64_t Allocations();

private:
    struct Chunk
    {
        std::unique_ptr<uint8_t[]> data;
        size_t used = 0;
    };
    void AddChunk();

    std::vector<Chunk> m_chunks;
    std::vector<boost::asio::const_buffer> m_buffers;
    size_t m_size = 0;
};

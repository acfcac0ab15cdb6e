/*
 * Holds a session's outgoing bytes in blocks drawn from two process-wide free lists. Both Append
 * forms fill the last block and get another through AddChunk; Buffers lists the filled parts for a
 * write, and Clear hands the blocks back. The mutex guards just the free lists, since the totals
 * are atomic.
 */
#include "net/sendchunks.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

struct Store
{
    std::mutex mutex;
    std::vector<std::unique_ptr<uint8_t[]>> free;
    std::vector<std::unique_ptr<uint8_t[]>> freeSmall;
    std::atomic<uint64_t> allocations{0};
    std::atomic<uint64_t> allocatedBytes{0};
};

Store &store()
{
    static Store instance;
    return instance;
}

} // namespace

uint64_t SendChunks::Allocations()
{
    return store().allocations.load();
}

uint64_t SendChunks::AllocatedBytes()
{
    return store().allocatedBytes.load();
}

void SendChunks::AddChunk(size_t size)
{
    Store &shared = store();
    Chunk chunk;
    // Only a first block can be small: a first request of 1024 bytes gets one, while 1025 bytes or
    // any later block takes 16384.
    chunk.capacity = m_chunks.empty() && size <= SmallChunkSize ? SmallChunkSize : ChunkSize;
    std::vector<std::unique_ptr<uint8_t[]>> &free = chunk.capacity == SmallChunkSize ? shared.freeSmall : shared.free;
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        if (!free.empty()) {
            chunk.data = std::move(free.back());
            free.pop_back();
        }
    }
    if (!chunk.data) {
        // Not cleared: every byte written is written by Append's caller before it is sent.
        chunk.data.reset(new uint8_t[chunk.capacity]);
        ++shared.allocations;
        shared.allocatedBytes += chunk.capacity;
    }
    m_chunks.push_back(std::move(chunk));
}

uint8_t *SendChunks::Append(size_t size)
{
    // A piece is never split, so with 1000 of 1024 bytes used, a request for 100 leaves 24 unused
    // and opens a new block.
    if (m_chunks.empty() || m_chunks.back().capacity - m_chunks.back().used < size)
        AddChunk(size);
    Chunk &last = m_chunks.back();
    uint8_t *at = last.data.get() + last.used;
    last.used += size;
    m_size += size;
    return at;
}

void SendChunks::Append(const void *data, size_t size)
{
    const auto *bytes = static_cast<const uint8_t *>(data);
    while (size > 0) {
        // Here data may be split: 2000 bytes behind 1000 in a small block go as 24 and 1976.
        if (m_chunks.empty() || m_chunks.back().used == m_chunks.back().capacity)
            AddChunk(size);
        const size_t piece = std::min(size, m_chunks.back().capacity - m_chunks.back().used);
        std::memcpy(Append(piece), bytes, piece);
        bytes += piece;
        size -= piece;
    }
}

const std::vector<boost::asio::const_buffer> &SendChunks::Buffers()
{
    m_buffers.clear();
    for (const Chunk &chunk : m_chunks)
        m_buffers.emplace_back(chunk.data.get(), chunk.used);
    return m_buffers;
}

void SendChunks::Clear()
{
    m_buffers.clear();
    m_size = 0;
    if (m_chunks.empty())
        return;
    Store &shared = store();
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        for (Chunk &chunk : m_chunks) {
            const bool small = chunk.capacity == SmallChunkSize;
            std::vector<std::unique_ptr<uint8_t[]>> &free = small ? shared.freeSmall : shared.free;
            // A block beyond the kept count stays in its chunk and is freed by the clear below,
            // after the mutex is released.
            if (free.size() < (small ? KeptFreeSmall : KeptFree))
                free.push_back(std::move(chunk.data));
        }
    }
    m_chunks.clear();
}

void SendChunks::Swap(SendChunks &other)
{
    // Swapping moves no bytes, so a buffer list still points at the blocks it travels with.
    m_chunks.swap(other.m_chunks);
    m_buffers.swap(other.m_buffers);
    std::swap(m_size, other.m_size);
}

#include "net/sendchunks.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

struct Store
{
    std::mutex mutex;
    std::vector<std::unique_ptr<uint8_t[]>> free;
    std::atomic<uint64_t> allocations{0};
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

void SendChunks::AddChunk()
{
    Store &shared = store();
    Chunk chunk;
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        if (!shared.free.empty()) {
            chunk.data = std::move(shared.free.back());
            shared.free.pop_back();
        }
    }
    if (!chunk.data) {
        chunk.data = std::make_unique<uint8_t[]>(ChunkSize);
        ++shared.allocations;
    }
    m_chunks.push_back(std::move(chunk));
}

uint8_t *SendChunks::Append(size_t size)
{
    if (m_chunks.empty() || ChunkSize - m_chunks.back().used < size)
        AddChunk();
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
        if (m_chunks.empty() || m_chunks.back().used == ChunkSize)
            AddChunk();
        const size_t piece = std::min(size, ChunkSize - m_chunks.back().used);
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
            if (shared.free.size() >= KeptFree)
                break;
            shared.free.push_back(std::move(chunk.data));
        }
    }
    m_chunks.clear();
}

void SendChunks::Swap(SendChunks &other)
{
    m_chunks.swap(other.m_chunks);
    m_buffers.swap(other.m_buffers);
    std::swap(m_size, other.m_size);
}

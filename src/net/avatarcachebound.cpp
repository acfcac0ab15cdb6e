/*
 * Keeps the books of an avatar cache: each file's size, last use and a running number of that use,
 * plus the byte total, which storing and forgetting keep equal to the sum of the entries.
 * TakeVictims chooses from these what must go and forgets it at once, leaving the files themselves
 * for the caller to delete.
 */
#include "net/avatarcachebound.h"

#include <algorithm>

void AvatarCacheBound::Note(const MD5Buf &hash, uint64_t bytes, std::time_t used)
{
    auto inserted = m_uses.emplace(hash, Use{bytes, used, ++m_useCount});
    if (inserted.second) {
        m_bytes += bytes;
    } else {
        // A clock set back must not make a file look older than its last known use.
        inserted.first->second.lastUse = std::max(inserted.first->second.lastUse, used);
        inserted.first->second.order = m_useCount;
    }
}

void AvatarCacheBound::Touch(const MD5Buf &hash, std::time_t used)
{
    auto it = m_uses.find(hash);
    if (it != m_uses.end()) {
        it->second.lastUse = std::max(it->second.lastUse, used);
        it->second.order = ++m_useCount;
    }
}

void AvatarCacheBound::Forget(const MD5Buf &hash)
{
    auto it = m_uses.find(hash);
    if (it == m_uses.end())
        return;
    m_bytes -= it->second.bytes;
    m_uses.erase(it);
}

std::vector<MD5Buf> AvatarCacheBound::TakeVictims(std::time_t now, const MD5Buf &keep)
{
    std::vector<MD5Buf> victims;
    if (m_maxAgeSec != 0 && now - m_lastAgeSweep >= 60) {
        m_lastAgeSweep = now;
        for (const auto &entry : m_uses) {
            if (entry.first != keep && now - entry.second.lastUse > static_cast<std::time_t>(m_maxAgeSec))
                victims.push_back(entry.first);
        }
        // Forgotten after the loop, since erasing inside it would invalidate its iterator.
        for (const MD5Buf &hash : victims)
            Forget(hash);
    }
    if (m_maxBytes != 0 && m_bytes > m_maxBytes) {
        std::vector<std::pair<uint64_t, MD5Buf>> byUse;
        byUse.reserve(m_uses.size());
        for (const auto &entry : m_uses) {
            if (entry.first != keep)
                byUse.emplace_back(entry.second.order, entry.first);
        }
        std::sort(byUse.begin(), byUse.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        // With a limit of 1000 bytes, removal starts at 1001 and stops at 900 or less.
        const uint64_t target = m_maxBytes - m_maxBytes / 10;
        for (const auto &entry : byUse) {
            if (m_bytes <= target)
                break;
            Forget(entry.second);
            victims.push_back(entry.second);
        }
    }
    return victims;
}

#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <vector>

#include "core/md5buf.h"

// The bound of a long-running avatar cache: how many bytes its files may take and how long a
// file may go unused (neither stored nor looked up). Knows each file's size and last use, and
// picks the files that must go, the least recently used first. Not thread-safe: the owner
// guards it with its cache's lock.
class AvatarCacheBound
{
public:
    // 0 for either leaves that bound off; both off (the default) keeps everything.
    void SetLimits(uint64_t maxBytes, unsigned maxAgeSec)
    {
        m_maxBytes = maxBytes;
        m_maxAgeSec = maxAgeSec;
    }
    bool IsBounded() const { return m_maxBytes != 0 || m_maxAgeSec != 0; }

    // A file in the cache, used at that time (a file already known keeps its size).
    void Note(const MD5Buf &hash, uint64_t bytes, std::time_t used);
    void Touch(const MD5Buf &hash, std::time_t used);
    void Forget(const MD5Buf &hash);
    uint64_t Bytes() const { return m_bytes; }

    // The files that must go now, never `keep`: those unused for longer than the age (looked
    // for once a minute), then the least recently used while the total is over the size, down
    // to nine tenths of it so that the next few stores need not look again. They are forgotten.
    std::vector<MD5Buf> TakeVictims(std::time_t now, const MD5Buf &keep);

private:
    struct Use
    {
        uint64_t bytes;
        std::time_t lastUse;
        uint64_t order; // of the last use among all, finer than the clock's seconds
    };
    uint64_t m_maxBytes = 0;
    unsigned m_maxAgeSec = 0;
    std::map<MD5Buf, Use> m_uses;
    uint64_t m_bytes = 0;
    std::time_t m_lastAgeSweep = 0;
    uint64_t m_useCount = 0;
};

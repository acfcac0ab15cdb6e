#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/md5buf.h"
#include "net/avatarcachebound.h"

class NetPacket;
class UploaderThread;
struct AvatarFileState;

// The numbers are those of the protocol's NetAvatarType, so they pass unchanged on the wire.
enum AvatarFileType {
    AvatarFileTypeUnknown = 0,
    AvatarFileTypePng = 1,
    AvatarFileTypeJpg = 2,
    AvatarFileTypeGif = 3
};

// The process-wide store of avatar pictures, each named by the MD5 of its bytes: the built-in
// ones of the data folder (plus the user's own file) and the ones received from other
// players, which live in the cache folder as "<md5 hex>.<ext>". Every operation may be called
// from any thread once Init has run; the store guards its own maps.
class AvatarManager
{
public:
    static constexpr uint32_t MinAvatarFileSize = 32;
    static constexpr uint32_t MaxAvatarFileSize = 30720;
    static constexpr uint32_t AvatarBlockSize = 256;
    // The game server's cache bound, kept while it runs: every login may upload a new avatar.
    // 64 MiB holds more avatars of the largest size than the server has sessions, so only a
    // churn of thousands of fresh uploads pushes out the least recently used; a file neither
    // uploaded nor asked for in 30 days goes as well.
    static constexpr uint64_t ServerCacheMaxBytes = 64ull * 1024 * 1024;
    static constexpr unsigned ServerCacheMaxAgeSec = 30u * 24 * 3600;

    // Newly cached avatars that a caller marks for upload are PUT to uploadAddress + file name
    // when useUpload is set. The uploader is made here and starts with Init.
    AvatarManager(bool useUpload, const std::string &uploadAddress, const std::string &uploadUser,
                  const std::string &uploadPassword);
    ~AvatarManager();
    AvatarManager(const AvatarManager &) = delete;
    AvatarManager &operator=(const AvatarManager &) = delete;

    // Scans dataDir/gfx/avatars/default/{people,misc}/ and the cache folder; true when every
    // scan succeeded. An empty cacheDir turns the cache off.
    bool Init(const std::string &dataDir, const std::string &cacheDir);
    // Bounds the cache folder while the store runs (0: no bound of that kind): every store
    // past them deletes the files unused for longest. Any thread.
    void SetCacheBounds(uint64_t maxBytes, unsigned maxAgeSec);
    // Adds a valid avatar file from anywhere (the user's own) under the MD5 of its bytes.
    bool AddSingleAvatar(const std::string &fileName);

    // Appends the header, the 256-byte blocks and the end of the file to packets. Returns 0,
    // or 124 when the file is no readable avatar, or 128 when its length changed meanwhile.
    static int AvatarFileToNetPackets(const std::string &fileName, uint32_t requestId,
                                      std::list<std::shared_ptr<NetPacket>> &packets);

    // The type by the file name's extension (case-insensitive).
    static AvatarFileType GetAvatarFileType(const std::string &fileName);
    // ".png", ".jpg", ".gif"; empty for any other type.
    static std::string GetAvatarFileExtension(AvatarFileType fileType);
    // Whether the data begins with the magic bytes of the type.
    static bool IsValidAvatarFileType(AvatarFileType fileType, const unsigned char *data, size_t size);

    // Opens a file whose size and magic make it an avatar; empty otherwise. outSize is the
    // measured size also when the file is refused.
    static std::shared_ptr<AvatarFileState> OpenAvatarFileForChunkRead(const std::string &fileName,
                                                                      uint32_t &outSize,
                                                                      AvatarFileType &outType);
    // The number of bytes read into buffer, 0 at the end or on an error.
    static uint32_t ChunkReadAvatarFile(std::shared_ptr<AvatarFileState> state, unsigned char *buffer,
                                        uint32_t count);

    // The MD5 under which the store knows the file (by exact path), else that of its bytes.
    bool GetHashForAvatar(const std::string &fileName, MD5Buf &hash) const;
    bool GetAvatarFileName(const MD5Buf &hash, std::string &fileName) const;
    bool HasAvatar(const MD5Buf &hash) const;

    // Stores received avatar bytes in the cache. Refused (false, nothing written) unless the
    // size is within the avatar bounds, the data carries the type's magic and its MD5 is the
    // given one. The file is replaced whole or not at all.
    bool StoreAvatarInCache(const MD5Buf &hash, AvatarFileType fileType, const unsigned char *data, size_t size,
                            bool upload);

    // Once per run, before other threads use the store: forgets entries whose files are gone
    // or lie outside the cache folder, cuts the cache to half its limit when it holds more
    // than the limit, and deletes files older than the maximum age, oldest first.
    void RemoveOldAvatarCacheEntries();

protected:
    using AvatarMap = std::map<MD5Buf, std::string>;

    // Adds every file of dir whose stem is MD5 text to map; the caller holds the map's mutex.
    static bool InternalReadDirectory(const std::string &dir, AvatarMap &avatars);

private:
    mutable std::mutex m_builtinMutex;
    AvatarMap m_builtinAvatars;
    mutable std::mutex m_cacheMutex;
    AvatarMap m_cachedAvatars;
    mutable AvatarCacheBound m_cacheBound; // under m_cacheMutex
    mutable std::mutex m_cacheDirMutex;
    std::string m_cacheDir;

    const bool m_useUpload;
    const std::string m_uploadAddress;
    const std::string m_uploadUser;
    const std::string m_uploadPassword;
    std::shared_ptr<UploaderThread> m_uploader;
};

/*
 * Finds, checks, stores and expires avatar image files, which are known by the MD5 digest of their
 * content. Init fills one map from digest to path with the built-in avatars and another with the
 * cached ones, and starts the uploader thread that the destructor stops. Storing adds to the cache
 * map after checking type, size and digest; for sending, a file is cut into header, data and end
 * packets. Each map has its own mutex, and the cache's mutex also guards m_cacheBound, which picks
 * the files to evict after a store.
 */
#include "net/avatarmanager.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include <QCryptographicHash>
#include <QSaveFile>
#include <QString>

#include "core/crypthelper.h"
#include "core/loghelper.h"
#include "core/nethelper.h"
#include "net/avatarfilestate.h"
#include "net/pathtext.h"
#include "net/netpacket.h"
#include "net/uploaderthread.h"

namespace fs = std::filesystem;

namespace {

const unsigned char kPngMagic[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
// Just the start-of-image marker, since the bytes after it differ between kinds of JPEG file.
const unsigned char kJpgMagic[] = {0xFF, 0xD8};
const unsigned char kGif87Magic[] = {'G', 'I', 'F', '8', '7', 'a'};
const unsigned char kGif89Magic[] = {'G', 'I', 'F', '8', '9', 'a'};
// The length of the longest signature, PNG's, so one read of this size is enough to check each of
// the types.
constexpr size_t kMagicBytes = 8;

// Data shorter than the signature does not match, and the size test keeps memcmp from reading past
// its end.
bool startsWith(const unsigned char *data, size_t size, const unsigned char *magic, size_t magicSize)
{
    return size >= magicSize && std::memcmp(data, magic, magicSize) == 0;
}



// The part of the last path element from its last "." on; "." and ".." have none.
std::string extensionOf(const std::string &path)
{
    const std::string name = PathLastElement(path);
    if (name == "." || name == "..")
        return std::string();
    // "face.old.PNG" gives ".PNG" and a name without a dot gives an empty string; the case is left
    // to the caller.
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string stemOf(const std::string &name)
{
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Demands exactly two characters for each digest byte, 32 in all, so that other files in an avatar
// directory are passed over.
bool parseMd5(const std::string &text, MD5Buf &hash)
{
    return text.size() == 2 * MD5Buf::Size && hash.FromString(text);
}

void md5OfData(const unsigned char *data, size_t size, MD5Buf &hash)
{
    // The view lets Qt hash the caller's bytes without copying them first.
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)),
        QCryptographicHash::Md5);
    std::memcpy(hash.GetData(), digest.constData(), MD5Buf::Size);
}

std::shared_ptr<NetPacket> avatarPacket(TavolexMessage::TavolexMessageType type)
{
    auto packet = std::make_shared<NetPacket>();
    packet->GetEnvelope()->set_messagetype(type);
    return packet;
}

// Copies the path out under the lock, so that the caller holds no reference into a map that
// another thread may change. On a miss fileName is left as it was.
bool lookUp(std::mutex &mutex, const std::map<MD5Buf, std::string> &avatars, const MD5Buf &hash,
            std::string &fileName)
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = avatars.find(hash);
    if (it == avatars.end())
        return false;
    fileName = it->second;
    return true;
}

// The map is ordered by digest, so a search by path has to walk it. The path must match character
// for character; another spelling of the same file is not found.
bool findByPath(std::mutex &mutex, const std::map<MD5Buf, std::string> &avatars, const std::string &fileName,
                MD5Buf &hash)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto &entry : avatars) {
        if (entry.second == fileName) {
            hash = entry.first;
            return true;
        }
    }
    return false;
}

// Modification time in whole seconds; a failure is a file-system error of the clean-up.
time_t modificationTime(const std::string &fileName)
{
    struct stat st;
    // The exception is caught in RemoveOldAvatarCacheEntries, where it ends that clean-up.
    if (::stat(fileName.c_str(), &st) != 0)
        throw fs::filesystem_error("stat", fileName, std::error_code(errno, std::generic_category()));
    return st.st_mtim.tv_sec;
}

} // namespace

AvatarManager::AvatarManager(bool useUpload, const std::string &uploadAddress, const std::string &uploadUser,
                             const std::string &uploadPassword)
    : m_useUpload(useUpload), m_uploadAddress(uploadAddress), m_uploadUser(uploadUser),
      m_uploadPassword(uploadPassword), m_uploader(std::make_shared<UploaderThread>(nullptr))
{
}

// The signal must come before Join, which waits without a time limit.
AvatarManager::~AvatarManager()
{
    m_uploader->SignalTermination();
    m_uploader->Join(Thread::WaitForever);
}

// Returns false if a directory could not be read, but carries on: the avatars found so far stay
// usable and the uploader still starts. An empty cacheDir is logged and does not change the
// result.
bool AvatarManager::Init(const std::string &dataDir, const std::string &cacheDir)
{
    {
        std::lock_guard<std::mutex> lock(m_cacheDirMutex);
        m_cacheDir = cacheDir;
    }
    bool ok;
    {
        std::lock_guard<std::mutex> lock(m_builtinMutex);
        // Both directories are read before the results are combined, so a failure in the first
        // does not keep the second from loading.
        const bool people = InternalReadDirectory(PathJoin(dataDir, "gfx/avatars/default/people/"), m_builtinAvatars);
        const bool misc = InternalReadDirectory(PathJoin(dataDir, "gfx/avatars/default/misc/"), m_builtinAvatars);
        ok = people && misc;
    }
    if (!cacheDir.empty()) {
        std::lock_guard<std::mutex> lock(m_cacheMutex);
        // The call stands left of the && so that the cache is read even when a built-in directory
        // failed.
        ok = InternalReadDirectory(cacheDir, m_cachedAvatars) && ok;
        // A file's last use before this run is its last write; the oldest are noted first.
        std::multimap<time_t, std::pair<MD5Buf, uint64_t>> byTime;
        for (const auto &entry : m_cachedAvatars) {
            struct stat st;
            if (::stat(entry.second.c_str(), &st) == 0)
                byTime.emplace(st.st_mtime, std::make_pair(entry.first, static_cast<uint64_t>(st.st_size)));
        }
        // Note gives out rising use numbers in call order and the size bound evicts by them, so
        // files of earlier runs leave in the order they were written.
        for (const auto &entry : byTime)
            m_cacheBound.Note(entry.second.first, entry.second.second, entry.first);
    } else {
        internal_log_err("Cache directory was not set!\n");
    }
    m_uploader->Run();
    return ok;
}

// Takes the digest from the file name without reading the content, and does not descend into
// subdirectories. If a digest occurs twice, say as .png and as .gif, emplace keeps the path listed
// first. The caller holds the mutex of the map.
bool AvatarManager::InternalReadDirectory(const std::string &dir, AvatarMap &avatars)
{
    try {
        if (!fs::is_directory(dir)) {
            internal_log_err("Avatar directory does not exist.\n");
            return false;
        }
        for (const auto &entry : fs::directory_iterator(dir)) {
            if (!entry.is_regular_file())
                continue;
            MD5Buf hash;
            if (parseMd5(stemOf(entry.path().filename().string()), hash))
                avatars.emplace(hash, entry.path().string());
        }
        return true;
    } catch (...) {
        internal_log_err("Exception caught when trying to scan avatar directory.\n");
        return false;
    }
}

bool AvatarManager::AddSingleAvatar(const std::string &fileName)
{
    if (fileName.empty())
        return false;
    uint32_t size = 0;
    AvatarFileType type = AvatarFileTypeUnknown;
    // Opened only for its checks of type, size and signature; the file closes again as soon as the
    // returned state is dropped.
    if (!OpenAvatarFileForChunkRead(fileName, size, type))
        return false;
    MD5Buf hash;
    // The digest comes from the content here, so the file may have any name, unlike those that
    // Init reads.
    if (!CryptHelper::MD5Sum(fileName, hash))
        return false;
    std::lock_guard<std::mutex> lock(m_builtinMutex);
    m_builtinAvatars.emplace(hash, fileName);
    return true;
}

// Returns 0 on success, 124 if the file does not open as a valid avatar, and 128 if the bytes read
// do not add up to the measured size. After 128 the list already holds the header and data packets
// but no end packet, so the caller must go by the result and not by the list.
int AvatarManager::AvatarFileToNetPackets(const std::string &fileName, uint32_t requestId,
                                          std::list<std::shared_ptr<NetPacket>> &packets)
{
    uint32_t size = 0;
    AvatarFileType type = AvatarFileTypeUnknown;
    std::shared_ptr<AvatarFileState> state = OpenAvatarFileForChunkRead(fileName, size, type);
    if (!state || size == 0 || type == AvatarFileTypeUnknown)
        return 124;

    auto header = avatarPacket(TavolexMessage::Type_AvatarHeaderMessage);
    AvatarHeaderMessage *headerMessage = header->GetEnvelope()->mutable_avatarheadermessage();
    headerMessage->set_requestid(requestId);
    headerMessage->set_avatartype(static_cast<NetAvatarType>(type));
    headerMessage->set_avatarsize(size);
    packets.push_back(header);

    uint32_t total = 0;
    unsigned char block[AvatarBlockSize];
    // The loop also ends on a file that grew: the total then exceeds the measured size.
    while (total <= size) {
        // Were AvatarBlockSize 256, a file of 600 bytes would give blocks of 256, 256 and 88; the
        // total then equals the size, and one more read returns 0 and ends the loop.
        const uint32_t count = ChunkReadAvatarFile(state, block, AvatarBlockSize);
        if (count == 0)
            break;
        auto data = avatarPacket(TavolexMessage::Type_AvatarDataMessage);
        AvatarDataMessage *dataMessage = data->GetEnvelope()->mutable_avatardatamessage();
        dataMessage->set_requestid(requestId);
        dataMessage->set_avatarblock(reinterpret_cast<const char *>(block), count);
        packets.push_back(data);
        total += count;
    }
    // The header already announces the measured size, so a file that shrank or grew since then
    // cannot be finished with an end packet.
    if (total != size)
        return 128;

    auto end = avatarPacket(TavolexMessage::Type_AvatarEndMessage);
    end->GetEnvelope()->mutable_avatarendmessage()->set_requestid(requestId);
    packets.push_back(end);
    return 0;
}

AvatarFileType AvatarManager::GetAvatarFileType(const std::string &fileName)
{
    std::string ext = extensionOf(fileName);
    // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
    // char above 127 may be.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".png")
        return AvatarFileTypePng;
    if (ext == ".jpg" || ext == ".jpeg")
        return AvatarFileTypeJpg;
    if (ext == ".gif")
        return AvatarFileTypeGif;
    return AvatarFileTypeUnknown;
}

// JPEG files get ".jpg" whatever their source was called. The empty string for an unknown type
// makes StoreAvatarInCache refuse the data.
std::string AvatarManager::GetAvatarFileExtension(AvatarFileType fileType)
{
    switch (fileType) {
    case AvatarFileTypePng:
        return ".png";
    case AvatarFileTypeJpg:
        return ".jpg";
    case AvatarFileTypeGif:
        return ".gif";
    default:
        return std::string();
    }
}

// Compares the leading bytes alone; whether the rest of the image can be decoded is not checked.
bool AvatarManager::IsValidAvatarFileType(AvatarFileType fileType, const unsigned char *data, size_t size)
{
    if (!data)
        return false;
    switch (fileType) {
    case AvatarFileTypePng:
        return startsWith(data, size, kPngMagic, sizeof(kPngMagic));
    case AvatarFileTypeJpg:
        return startsWith(data, size, kJpgMagic, sizeof(kJpgMagic));
    case AvatarFileTypeGif:
        return startsWith(data, size, kGif87Magic, sizeof(kGif87Magic))
            || startsWith(data, size, kGif89Magic, sizeof(kGif89Magic));
    default:
        return false;
    }
}

// Null unless extension, size and signature all fit. The size and type may be set even then, so
// success is judged by the pointer.
std::shared_ptr<AvatarFileState> AvatarManager::OpenAvatarFileForChunkRead(const std::string &fileName,
                                                                          uint32_t &outSize,
                                                                          AvatarFileType &outType)
{
    outSize = 0;
    outType = GetAvatarFileType(fileName);
    try {
        auto state = std::make_shared<AvatarFileState>();
        std::ifstream &in = state->inputStream;
        in.open(fileName, std::ios::in | std::ios::binary);
        if (!in.is_open())
            return nullptr;
        const std::streampos start = in.tellg();
        in.seekg(0, std::ios::end);
        const std::streamoff length = in.tellg() - start;
        in.seekg(start);
        if (!in || length < 0)
            return nullptr;
        outSize = static_cast<uint32_t>(length);
        // Tested on the 64-bit length, because outSize wraps above 4 GiB: a file of 4294967396
        // bytes would pass for one of 100.
        if (static_cast<uint64_t>(length) < MinAvatarFileSize || static_cast<uint64_t>(length) > MaxAvatarFileSize)
            return nullptr;
        unsigned char magic[kMagicBytes] = {};
        in.read(reinterpret_cast<char *>(magic), kMagicBytes);
        const size_t got = static_cast<size_t>(in.gcount());
        // A read that met the end of the file leaves the stream in a failed state in which seekg
        // does nothing. Going back to the start makes the first chunk include the signature.
        in.clear();
        in.seekg(start);
        if (!in || !IsValidAvatarFileType(outType, magic, got))
            return nullptr;
        return state;
    } catch (...) {
        internal_log_err("Exception caught when trying to open avatar.\n");
        return nullptr;
    }
}

// The state holds the position, so successive calls return successive chunks, the last one often
// shorter than count. 0 stands for the end of the file and for an error alike.
uint32_t AvatarManager::ChunkReadAvatarFile(std::shared_ptr<AvatarFileState> state, unsigned char *buffer,
                                            uint32_t count)
{
    try {
        if (!state || !buffer || count == 0)
            return 0;
        std::ifstream &in = state->inputStream;
        // A short read sets the end-of-file flag, so the call after the last chunk stops here.
        if (!in.good())
            return 0;
        in.read(reinterpret_cast<char *>(buffer), count);
        return static_cast<uint32_t>(in.gcount());
    } catch (...) {
        internal_log_err("Exception caught when trying to read avatar.\n");
        return 0;
    }
}

bool AvatarManager::GetHashForAvatar(const std::string &fileName, MD5Buf &hash) const
{
    // The error code keeps exists from throwing; a path that cannot be examined counts as missing.
    std::error_code ec;
    if (!fs::exists(fileName, ec) || ec)
        return false;
    if (findByPath(m_builtinMutex, m_builtinAvatars, fileName, hash))
        return true;
    if (findByPath(m_cacheMutex, m_cachedAvatars, fileName, hash))
        return true;
    // Only a file in neither map has to be read and hashed.
    return CryptHelper::MD5Sum(fileName, hash);
}

// Deletes nothing by itself: the new limits are applied by the next successful store, which asks
// for victims.
void AvatarManager::SetCacheBounds(uint64_t maxBytes, unsigned maxAgeSec)
{
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    m_cacheBound.SetLimits(maxBytes, maxAgeSec);
}

bool AvatarManager::GetAvatarFileName(const MD5Buf &hash, std::string &fileName) const
{
    if (lookUp(m_builtinMutex, m_builtinAvatars, hash, fileName))
        return true;
    // Not done through lookUp, because the use must be noted under the same lock as the search.
    // Built-in avatars need no such note, since they are never evicted.
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    const auto it = m_cachedAvatars.find(hash);
    if (it == m_cachedAvatars.end())
        return false;
    fileName = it->second;
    m_cacheBound.Touch(hash, std::time(nullptr));
    return true;
}

// A hit in the cache counts as a use here too and so puts off the eviction of that file.
bool AvatarManager::HasAvatar(const MD5Buf &hash) const
{
    std::string unused;
    return GetAvatarFileName(hash, unused);
}

bool AvatarManager::StoreAvatarInCache(const MD5Buf &hash, AvatarFileType fileType, const unsigned char *data,
                                       size_t size, bool upload)
{
    try {
        std::string cacheDir;
        {
            // Copied so that the mutex is not held while the file is written.
            std::lock_guard<std::mutex> lock(m_cacheDirMutex);
            cacheDir = m_cacheDir;
        }
        const std::string ext = GetAvatarFileExtension(fileType);
        if (ext.empty() || cacheDir.empty() || !IsValidAvatarFileType(fileType, data, size))
            return false;
        // The bytes come from another player or an outside server: they must be what the
        // announced digest names, or anybody could replace somebody else's avatar.
        if (size < MinAvatarFileSize || size > MaxAvatarFileSize)
            return false;
        // Hashing comes after the cheap tests of type and size, so oversized data is turned away
        // without being hashed.
        MD5Buf actual;
        md5OfData(data, size, actual);
        if (actual != hash)
            return false;

        // The digest as the file's stem is what InternalReadDirectory parses on the next start and
        // what the clean-up requires before it deletes a file.
        const std::string fileName = PathJoin(cacheDir, hash.ToString() + ext);
        // Written beside the target and renamed over it, so that no reader ever sees half a
        // file and a failed write leaves the old one (or none) in place.
        QSaveFile file(QString::fromStdString(fileName));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        if (file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size)) != static_cast<qint64>(size)
            || !file.commit()) {
            file.cancelWriting();
            internal_log_err("Exception caught when trying to store avatar.\n");
            return false;
        }

        // Queued only after the commit, so that the uploader is given the path of a complete file.
        if (upload && m_useUpload)
            m_uploader->QueueUpload(m_uploadAddress, m_uploadUser, m_uploadPassword, fileName, size, std::string());

        // Taken only now, so that look-ups do not wait for the hashing and writing above.
        std::lock_guard<std::mutex> lock(m_cacheMutex);
        m_cachedAvatars.emplace(hash, fileName);
        const std::time_t now = std::time(nullptr);
        m_cacheBound.Note(hash, size, now);
        // The new digest is passed as the one to keep, so a file larger than the whole limit still
        // survives its own store. The victims are already forgotten by the bound; what remains is
        // to remove the file and the map entry, and the entry goes even if the file cannot be
        // deleted.
        for (const MD5Buf &victim : m_cacheBound.TakeVictims(now, hash)) {
            const auto it = m_cachedAvatars.find(victim);
            if (it == m_cachedAvatars.end())
                continue;
            std::error_code ec;
            fs::remove(it->second, ec);
            m_cachedAvatars.erase(it);
        }
        return true;
    } catch (...) {
        internal_log_err("Exception caught when trying to store avatar.\n");
        return false;
    }
}

// Works in three steps under the cache lock: it drops entries that do not belong to a proper cache
// file, then reduces the number of files, then removes old ones. An exception ends the whole
// clean-up, and what was removed by then stays removed.
void AvatarManager::RemoveOldAvatarCacheEntries()
{
    std::string cacheDir;
    {
        std::lock_guard<std::mutex> lock(m_cacheDirMutex);
        cacheDir = m_cacheDir;
    }
    if (cacheDir.empty())
        return;

    std::lock_guard<std::mutex> lock(m_cacheMutex);
    try {
        // Every file takes part, also several written in the same second.
        std::multimap<time_t, MD5Buf> byTime;
        std::vector<MD5Buf> stale;
        for (const auto &entry : m_cachedAvatars) {
            const std::string &path = entry.second;
            MD5Buf parsed;
            // Only a file below the cache directory that is named after a digest may be deleted
            // later on. Other entries merely leave the map, and their files are not touched.
            if (path.size() > cacheDir.size() && path.compare(0, cacheDir.size(), cacheDir) == 0 && fs::exists(path)
                && parseMd5(stemOf(PathLastElement(path)), parsed)) {
                byTime.emplace(modificationTime(path), entry.first);
            } else {
                stale.push_back(entry.first);
            }
        }
        // Collected first and erased here, because erasing in the loop above would invalidate its
        // iterator.
        for (const MD5Buf &hash : stale) {
            m_cachedAvatars.erase(hash);
            m_cacheBound.Forget(hash);
        }

        // Needs a non-empty byTime, which both loops below check. If remove throws, the entry
        // stays in the map and the clean-up ends. The byTime entry goes last, since oldest points
        // into it.
        const auto removeOldest = [this, &byTime] {
            const auto oldest = byTime.begin();
            const auto it = m_cachedAvatars.find(oldest->second);
            if (it != m_cachedAvatars.end()) {
                fs::remove(it->second);
                m_cachedAvatars.erase(it);
                m_cacheBound.Forget(oldest->second);
            }
            byTime.erase(oldest);
        };

        const size_t maxFiles = NetHelper::GetMaxNumberOfAvatarFiles();
        // Cuts to half the limit so that the next few files do not trigger it again: with a limit
        // of 1000, 1000 files stay and 1001 are reduced to 500.
        if (m_cachedAvatars.size() > maxFiles) {
            while (!byTime.empty() && m_cachedAvatars.size() > maxFiles / 2)
                removeOldest();
        }

        const time_t now = std::time(nullptr);
        while (!byTime.empty() && !m_cachedAvatars.empty()) {
            // The oldest file comes first, so the first one young enough ends the search. Age
            // counts from the last write, not the last use: with a limit of 3600 seconds, a file
            // aged 3599 stays and one aged 3600 goes.
            if (now - byTime.begin()->first < static_cast<time_t>(NetHelper::GetMaxAvatarCacheAgeSec()))
                break;
            removeOldest();
        }
    } catch (...) {
        internal_log_err("Exception caught while cleaning up cache.\n");
    }
}

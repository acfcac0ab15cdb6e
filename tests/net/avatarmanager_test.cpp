#include <sys/time.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include "net/avatarfilestate.h"
#include "net/avatarmanager.h"
#include "net/netpacket.h"
#include "support/coreapplication.h"
#include "support/httptestserver.h"
#include "support/tempfolder.h"
#include "support/testca.h"
#include "support/trustedtestca.h"

namespace fs = std::filesystem;

namespace {

const std::string kPngMagic("\x89PNG\r\n\x1A\n", 8);

// size bytes that begin with the type's magic; seed varies the rest.
std::string avatarBytes(AvatarFileType type, size_t size, int seed = 0)
{
    std::string magic;
    switch (type) {
    case AvatarFileTypePng:
        magic = kPngMagic;
        break;
    case AvatarFileTypeJpg:
        magic = "\xFF\xD8";
        break;
    case AvatarFileTypeGif:
        magic = "GIF89a";
        break;
    default:
        magic = "BM";
    }
    std::string bytes = magic.substr(0, std::min(size, magic.size()));
    for (size_t i = bytes.size(); i < size; ++i)
        bytes += static_cast<char>((i * 31 + static_cast<size_t>(seed) * 7) & 0xFF);
    return bytes;
}

MD5Buf md5Of(const std::string &bytes)
{
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Md5);
    MD5Buf hash;
    std::copy(digest.begin(), digest.end(), hash.GetData());
    return hash;
}

MD5Buf md5FromText(const std::string &text)
{
    MD5Buf hash;
    EXPECT_TRUE(hash.FromString(text));
    return hash;
}

// A 32-digit hexadecimal name made from a number.
std::string md5Name(unsigned number)
{
    char text[33];
    std::snprintf(text, sizeof(text), "%032x", number);
    return text;
}

const unsigned char *bytesOf(const std::string &bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.data());
}

void setModificationTime(const std::string &fileName, time_t when)
{
    struct timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimes(fileName.c_str(), times), 0) << fileName;
}

size_t filesIn(const std::string &folder)
{
    size_t count = 0;
    for (const auto &entry : fs::directory_iterator(folder)) {
        (void)entry;
        ++count;
    }
    return count;
}

std::string readAll(const std::string &fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A store on a data folder with both built-in folders and an empty cache folder.
struct AvatarStoreFixture : ::testing::Test
{
    TempFolder data;
    TempFolder cache;
    std::string people = data.file("gfx/avatars/default/people/");
    std::string misc = data.file("gfx/avatars/default/misc/");

    AvatarStoreFixture()
    {
        coreApplication();
        fs::create_directories(people);
        fs::create_directories(misc);
    }
};

} // namespace

TEST(AvatarFileTypes, TypeComesFromTheLastExtension)
{
    const std::pair<std::string, AvatarFileType> cases[] = {
        {"me.png", AvatarFileTypePng},       {"ME.PNG", AvatarFileTypePng},  {"x/a.JPEG", AvatarFileTypeJpg},
        {"a.jpg", AvatarFileTypeJpg},        {"a.Gif", AvatarFileTypeGif},   {"a.png.gif", AvatarFileTypeGif},
        {"a.bmp", AvatarFileTypeUnknown},    {"noext", AvatarFileTypeUnknown}, {"dir.png/file", AvatarFileTypeUnknown},
        {"dir/..", AvatarFileTypeUnknown},   {"", AvatarFileTypeUnknown},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AvatarManager::GetAvatarFileType(c.first), c.second) << c.first;

    EXPECT_EQ(AvatarManager::GetAvatarFileExtension(AvatarFileTypePng), ".png");
    EXPECT_EQ(AvatarManager::GetAvatarFileExtension(AvatarFileTypeJpg), ".jpg");
    EXPECT_EQ(AvatarManager::GetAvatarFileExtension(AvatarFileTypeGif), ".gif");
    EXPECT_EQ(AvatarManager::GetAvatarFileExtension(AvatarFileTypeUnknown), "");
    EXPECT_EQ(AvatarManager::GetAvatarFileExtension(static_cast<AvatarFileType>(7)), "");
}

TEST(AvatarFileTypes, MagicTestNeedsTheWholeSignature)
{
    const struct
    {
        AvatarFileType type;
        std::string data;
        bool valid;
    } cases[] = {
        {AvatarFileTypeJpg, "\xFF\xD8", true},
        {AvatarFileTypeJpg, "\xFF", false},
        {AvatarFileTypePng, kPngMagic, true},
        {AvatarFileTypePng, kPngMagic.substr(0, 7), false},
        {AvatarFileTypeGif, "GIF87a", true},
        {AvatarFileTypeGif, "GIF89a", true},
        {AvatarFileTypeGif, "GIF88a", false},
        {AvatarFileTypePng, "\xFF\xD8\xFF\xE0\x00\x10JF", false},
        {AvatarFileTypeUnknown, kPngMagic, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AvatarManager::IsValidAvatarFileType(c.type, bytesOf(c.data), c.data.size()), c.valid)
            << c.type << " " << c.data.size();
}

TEST(AvatarFileTypes, ReadingKeepsToTheSizeBoundsAndTheMagicOfTheExtension)
{
    TempFolder folder;
    const struct
    {
        std::string name;
        std::string bytes;
        bool accepted;
    } cases[] = {
        {"31.png", avatarBytes(AvatarFileTypePng, 31), false},
        {"32.png", avatarBytes(AvatarFileTypePng, 32), true},
        {"30720.png", avatarBytes(AvatarFileTypePng, 30720), true},
        {"30721.png", avatarBytes(AvatarFileTypePng, 30721), false},
        {"jpegdata.png", avatarBytes(AvatarFileTypeJpg, 100), false},
        {"ok.jpeg", avatarBytes(AvatarFileTypeJpg, 100), true},
        {"bitmap.bmp", avatarBytes(AvatarFileTypeUnknown, 100), false},
    };
    for (const auto &c : cases) {
        const std::string path = folder.write(c.name, c.bytes);
        uint32_t size = 0;
        AvatarFileType type = AvatarFileTypeUnknown;
        std::shared_ptr<AvatarFileState> state = AvatarManager::OpenAvatarFileForChunkRead(path, size, type);
        EXPECT_EQ(static_cast<bool>(state), c.accepted) << c.name;
        EXPECT_EQ(size, c.bytes.size()) << c.name;
        EXPECT_EQ(type, AvatarManager::GetAvatarFileType(c.name)) << c.name;
        if (state) {
            // Positioned at the first byte: the chunks give the whole file back.
            std::string read;
            unsigned char buffer[1000];
            while (uint32_t n = AvatarManager::ChunkReadAvatarFile(state, buffer, sizeof(buffer)))
                read.append(reinterpret_cast<char *>(buffer), n);
            EXPECT_EQ(read, c.bytes) << c.name;
        }
    }
    uint32_t size = 99;
    AvatarFileType type = AvatarFileTypeUnknown;
    EXPECT_FALSE(AvatarManager::OpenAvatarFileForChunkRead(folder.file("missing.png"), size, type));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(AvatarManager::ChunkReadAvatarFile(nullptr, nullptr, 10), 0u);
}

TEST(AvatarPackets, FileIsCutIntoHeaderBlocksAndEnd)
{
    TempFolder folder;
    for (size_t size : {size_t(512), size_t(513), size_t(300)}) {
        const std::string bytes = avatarBytes(AvatarFileTypeGif, size);
        const std::string path = folder.write("a.gif", bytes);
        std::list<std::shared_ptr<NetPacket>> packets;
        ASSERT_EQ(AvatarManager::AvatarFileToNetPackets(path, 4711, packets), 0);

        const size_t blocks = (size + 255) / 256;
        ASSERT_EQ(packets.size(), blocks + 2) << size;
        const TavolexMessage &header = *packets.front()->GetEnvelope();
        ASSERT_EQ(header.messagetype(), TavolexMessage::Type_AvatarHeaderMessage);
        EXPECT_EQ(header.avatarheadermessage().requestid(), 4711u);
        EXPECT_EQ(header.avatarheadermessage().avatartype(), netAvatarImageGif);
        EXPECT_EQ(header.avatarheadermessage().avatarsize(), size);

        std::string joined;
        std::vector<size_t> blockSizes;
        for (auto it = std::next(packets.begin()); it != std::prev(packets.end()); ++it) {
            const TavolexMessage &m = *(*it)->GetEnvelope();
            ASSERT_EQ(m.messagetype(), TavolexMessage::Type_AvatarDataMessage);
            EXPECT_EQ(m.avatardatamessage().requestid(), 4711u);
            joined += m.avatardatamessage().avatarblock();
            blockSizes.push_back(m.avatardatamessage().avatarblock().size());
        }
        EXPECT_EQ(joined, bytes);
        EXPECT_EQ(blockSizes.back(), size % 256 == 0 ? 256 : size % 256) << size;
        const TavolexMessage &end = *packets.back()->GetEnvelope();
        ASSERT_EQ(end.messagetype(), TavolexMessage::Type_AvatarEndMessage);
        EXPECT_EQ(end.avatarendmessage().requestid(), 4711u);

        // Every packet survives its own serialisation, as the receiver parses it.
        for (const auto &packet : packets) {
            const std::string wire = packet->ToString();
            EXPECT_TRUE(NetPacket::Create(wire.data(), wire.size()));
        }
    }
}

TEST(AvatarPackets, UnreadableFileGives124AndNoPackets)
{
    TempFolder folder;
    const std::string paths[] = {
        folder.file("missing.png"),
        folder.write("small.png", avatarBytes(AvatarFileTypePng, 20)),
        folder.write("wrong.gif", avatarBytes(AvatarFileTypePng, 100)),
        folder.write("unknown.txt", avatarBytes(AvatarFileTypePng, 100)),
    };
    for (const std::string &path : paths) {
        std::list<std::shared_ptr<NetPacket>> packets;
        EXPECT_EQ(AvatarManager::AvatarFileToNetPackets(path, 1, packets), 124) << path;
        EXPECT_TRUE(packets.empty()) << path;
    }
}

TEST_F(AvatarStoreFixture, ScanFindsMd5NamedFilesAndThePeopleFolderWins)
{
    const std::string upper = "0123456789ABCDEF0123456789ABCDEF";
    const std::string shared = md5Name(7);
    const std::string upperPath = data.write("gfx/avatars/default/people/" + upper + ".png", "not hashed");
    const std::string peoplePath = data.write("gfx/avatars/default/people/" + shared + ".png", "people");
    data.write("gfx/avatars/default/misc/" + shared + ".gif", "misc");
    data.write("gfx/avatars/default/misc/readme.png", "not an md5 name");
    data.write("gfx/avatars/default/misc/" + md5Name(8) + "0.png", "33 digits");
    fs::create_directories(misc + md5Name(9) + ".png");

    AvatarManager store(false, "", "", "");
    EXPECT_TRUE(store.Init(data.path(), cache.path()));
    std::string path;
    ASSERT_TRUE(store.GetAvatarFileName(md5FromText(upper), path));
    EXPECT_EQ(path, upperPath);
    ASSERT_TRUE(store.GetAvatarFileName(md5FromText(shared), path));
    EXPECT_EQ(path, peoplePath);
    EXPECT_FALSE(store.HasAvatar(md5FromText(md5Name(8))));
    EXPECT_FALSE(store.HasAvatar(md5FromText(md5Name(9))));

    // A built-in file is known by its name, whatever its bytes.
    MD5Buf hash;
    ASSERT_TRUE(store.GetHashForAvatar(upperPath, hash));
    EXPECT_EQ(hash, md5FromText(upper));
}

TEST_F(AvatarStoreFixture, InitReportsMissingFolders)
{
    {
        AvatarManager store(false, "", "", "");
        EXPECT_FALSE(store.Init(data.path(), cache.file("missing")));
    }
    {
        AvatarManager store(false, "", "", "");
        EXPECT_TRUE(store.Init(data.path(), ""));
        const std::string bytes = avatarBytes(AvatarFileTypePng, 64);
        // Without a cache folder nothing is stored and the clean-up has nothing to do.
        EXPECT_FALSE(store.StoreAvatarInCache(md5Of(bytes), AvatarFileTypePng, bytesOf(bytes), bytes.size(), false));
        store.RemoveOldAvatarCacheEntries();
    }
    fs::remove_all(misc);
    AvatarManager store(false, "", "", "");
    EXPECT_FALSE(store.Init(data.path(), cache.path()));
}

TEST_F(AvatarStoreFixture, OwnAvatarAndHashesOfUnknownFiles)
{
    const std::string bytes = avatarBytes(AvatarFileTypeJpg, 500);
    const std::string own = data.write("elsewhere/me.jpg", bytes);
    const std::string other = data.write("elsewhere/other.jpg", avatarBytes(AvatarFileTypeJpg, 400, 3));

    AvatarManager store(false, "", "", "");
    ASSERT_TRUE(store.Init(data.path(), cache.path()));
    EXPECT_FALSE(store.AddSingleAvatar(""));
    EXPECT_FALSE(store.AddSingleAvatar(data.write("elsewhere/bad.jpg", avatarBytes(AvatarFileTypePng, 500))));
    ASSERT_TRUE(store.AddSingleAvatar(own));
    std::string path;
    ASSERT_TRUE(store.GetAvatarFileName(md5Of(bytes), path));
    EXPECT_EQ(path, own);

    MD5Buf hash;
    ASSERT_TRUE(store.GetHashForAvatar(other, hash));
    EXPECT_EQ(hash, md5Of(avatarBytes(AvatarFileTypeJpg, 400, 3)));
    EXPECT_FALSE(store.HasAvatar(hash)) << "a hashed file is not added";
    EXPECT_FALSE(store.GetHashForAvatar(data.file("elsewhere/missing.jpg"), hash));
}

TEST_F(AvatarStoreFixture, StoredAvatarIsFoundUnderItsDigest)
{
    AvatarManager store(false, "", "", "");
    ASSERT_TRUE(store.Init(data.path(), cache.path()));
    const std::string bytes = avatarBytes(AvatarFileTypePng, 1000);
    const MD5Buf hash = md5Of(bytes);
    ASSERT_TRUE(store.StoreAvatarInCache(hash, AvatarFileTypePng, bytesOf(bytes), bytes.size(), false));

    const std::string expected = cache.file(hash.ToString() + ".png");
    std::string path;
    ASSERT_TRUE(store.GetAvatarFileName(hash, path));
    EXPECT_EQ(path, expected);
    EXPECT_EQ(readAll(expected), bytes);
    EXPECT_EQ(filesIn(cache.path()), 1u);
    MD5Buf known;
    ASSERT_TRUE(store.GetHashForAvatar(expected, known));
    EXPECT_EQ(known, hash);

    // Storing again rewrites the same file.
    ASSERT_TRUE(store.StoreAvatarInCache(hash, AvatarFileTypePng, bytesOf(bytes), bytes.size(), false));
    EXPECT_EQ(readAll(expected), bytes);
    EXPECT_EQ(filesIn(cache.path()), 1u);

    // A later store finds the file at start.
    AvatarManager later(false, "", "", "");
    ASSERT_TRUE(later.Init(data.path(), cache.path()));
    EXPECT_TRUE(later.HasAvatar(hash));
}

TEST_F(AvatarStoreFixture, RefusedAvatarsLeaveNothingInTheCache)
{
    AvatarManager store(false, "", "", "");
    ASSERT_TRUE(store.Init(data.path(), cache.path()));
    const std::string good = avatarBytes(AvatarFileTypeJpg, 2000);
    const std::string oversized = avatarBytes(AvatarFileTypeJpg, 30721);
    const std::string tiny = "\xFF\xD8";
    const struct
    {
        const char *what;
        MD5Buf hash;
        AvatarFileType type;
        std::string bytes;
    } cases[] = {
        {"digest of other bytes", md5Of(avatarBytes(AvatarFileTypeJpg, 2000, 1)), AvatarFileTypeJpg, good},
        {"zero digest", MD5Buf(), AvatarFileTypeJpg, good},
        {"one byte too many", md5Of(oversized), AvatarFileTypeJpg, oversized},
        {"below the least size", md5Of(tiny), AvatarFileTypeJpg, tiny},
        {"magic of another type", md5Of(good), AvatarFileTypePng, good},
        {"unknown type", md5Of(good), AvatarFileTypeUnknown, good},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(store.StoreAvatarInCache(c.hash, c.type, bytesOf(c.bytes), c.bytes.size(), false)) << c.what;
        EXPECT_FALSE(store.HasAvatar(c.hash)) << c.what;
        EXPECT_EQ(filesIn(cache.path()), 0u) << c.what;
    }
    EXPECT_FALSE(store.StoreAvatarInCache(md5Of(good), AvatarFileTypeJpg, nullptr, 0, false));

    // A cache folder that cannot take the file: refused, nothing known.
    fs::remove_all(cache.path());
    EXPECT_FALSE(store.StoreAvatarInCache(md5Of(good), AvatarFileTypeJpg, bytesOf(good), good.size(), false));
    EXPECT_FALSE(store.HasAvatar(md5Of(good)));
}

TEST_F(AvatarStoreFixture, StoredAvatarIsUploadedWhenAskedAndEnabled)
{
    // The upload carries credentials, so it goes to a verified TLS server only.
    const TestCa &ca = TestCa::Instance();
    TrustedTestCa trust;
    HttpTestServer server(ca.serverCertFile, ca.serverKeyFile);
    server.respondWith({201, "", false, false});
    const std::string first = avatarBytes(AvatarFileTypeGif, 700, 1);
    const std::string second = avatarBytes(AvatarFileTypeGif, 800, 2);
    {
        AvatarManager store(true, server.url("/avatars/"), "avatar-user", "s3cret");
        ASSERT_TRUE(store.Init(data.path(), cache.path()));
        ASSERT_TRUE(store.StoreAvatarInCache(md5Of(first), AvatarFileTypeGif, bytesOf(first), first.size(), false));
        ASSERT_TRUE(store.StoreAvatarInCache(md5Of(second), AvatarFileTypeGif, bytesOf(second), second.size(), true));
        ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(20)));
    }
    const std::vector<HttpTestRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u) << "only the avatar marked for upload goes out";
    EXPECT_EQ(requests[0].method, "PUT");
    EXPECT_EQ(requests[0].path, "/avatars/" + md5Of(second).ToString() + ".gif");
    EXPECT_EQ(requests[0].body, second);
    EXPECT_EQ(requests[0].header("authorization"), "Basic YXZhdGFyLXVzZXI6czNjcmV0");

    // With uploads off, nothing goes out even when the caller asks.
    HttpTestServer quiet;
    {
        AvatarManager store(false, quiet.url("/avatars/"), "", "");
        ASSERT_TRUE(store.Init(data.path(), cache.path()));
        const std::string third = avatarBytes(AvatarFileTypeGif, 900, 3);
        ASSERT_TRUE(store.StoreAvatarInCache(md5Of(third), AvatarFileTypeGif, bytesOf(third), third.size(), true));
        EXPECT_FALSE(quiet.waitForRequests(1, std::chrono::milliseconds(500)));
    }
}

namespace {

// Fills the cache with count files named by MD5 text, with the given modification times.
std::vector<std::string> fillCache(const TempFolder &cache, unsigned count, const std::function<time_t(unsigned)> &when)
{
    std::vector<std::string> paths;
    for (unsigned i = 0; i < count; ++i) {
        const std::string path = cache.write(md5Name(i + 1) + ".png", "cached");
        setModificationTime(path, when(i));
        paths.push_back(path);
    }
    return paths;
}

} // namespace

TEST_F(AvatarStoreFixture, CacheTrimKeepsTheNewestHalfOfTheLimit)
{
    const time_t now = std::time(nullptr);
    // Times run against the names, so that digest order and age order differ.
    const std::vector<std::string> paths = fillCache(cache, 300, [now](unsigned i) { return now - 1000 - i * 10; });
    AvatarManager store(false, "", "", "");
    ASSERT_TRUE(store.Init(data.path(), cache.path()));
    store.RemoveOldAvatarCacheEntries();
    EXPECT_EQ(filesIn(cache.path()), 128u);
    for (unsigned i = 0; i < 300; ++i) {
        const bool kept = i < 128;
        EXPECT_EQ(fs::exists(paths[i]), kept) << i;
        EXPECT_EQ(store.HasAvatar(md5FromText(md5Name(i + 1))), kept) << i;
    }
}

TEST_F(AvatarStoreFixture, CacheTrimCountsFilesWithEqualTimes)
{
    const time_t now = std::time(nullptr);
    fillCache(cache, 300, [now](unsigned i) { return now - 100 - (i / 100); });
    AvatarManager store(false, "", "", "");
    ASSERT_TRUE(store.Init(data.path(), cache.path()));
    store.RemoveOldAvatarCacheEntries();
    EXPECT_EQ(filesIn(cache.path()), 128u);
}

TEST_F(AvatarStoreFixture, CacheTrimDeletesOldFilesOnly)
{
    const time_t now = std::time(nullptr);
    static constexpr time_t maxAge = 604800;
    // 256 files are within the count limit. Ten are a week old or more, four of them
    // written in the same second; the rest are younger.
    const std::vector<std::string> paths = fillCache(cache, 256, [now](unsigned i) {
        if (i < 4)
            return now - maxAge - 5000;
        if (i < 10)
            return now - maxAge - static_cast<time_t>(i);
        return now - maxAge + 3600 + static_cast<time_t>(i);
    });
    AvatarManager store(false, "", "", "");
    ASSERT_TRUE(store.Init(data.path(), cache.path()));
    store.RemoveOldAvatarCacheEntries();
    EXPECT_EQ(filesIn(cache.path()), 246u);
    for (unsigned i = 0; i < 256; ++i)
        EXPECT_EQ(fs::exists(paths[i]), i >= 10) << i;
}

TEST_F(AvatarStoreFixture, CacheTrimForgetsVanishedFiles)
{
    const std::string bytes = avatarBytes(AvatarFileTypePng, 100);
    AvatarManager store(false, "", "", "");
    ASSERT_TRUE(store.Init(data.path(), cache.path()));
    ASSERT_TRUE(store.StoreAvatarInCache(md5Of(bytes), AvatarFileTypePng, bytesOf(bytes), bytes.size(), false));
    const std::string kept = avatarBytes(AvatarFileTypePng, 120);
    ASSERT_TRUE(store.StoreAvatarInCache(md5Of(kept), AvatarFileTypePng, bytesOf(kept), kept.size(), false));
    fs::remove(cache.file(md5Of(bytes).ToString() + ".png"));
    store.RemoveOldAvatarCacheEntries();
    EXPECT_FALSE(store.HasAvatar(md5Of(bytes)));
    EXPECT_TRUE(store.HasAvatar(md5Of(kept)));
    EXPECT_EQ(filesIn(cache.path()), 1u);
}

namespace {

uint64_t bytesIn(const std::string &dir)
{
    uint64_t total = 0;
    for (const auto &entry : fs::directory_iterator(dir))
        total += entry.file_size();
    return total;
}

} // namespace

// A bounded store keeps its folder within the size while fresh avatars keep coming: the least
// recently used go first, and one asked for lately stays.
TEST_F(AvatarStoreFixture, BoundedCacheStaysWithinItsSizeUnderFreshUploads)
{
    constexpr uint64_t MaxBytes = 20000;
    constexpr size_t Size = 1000;
    AvatarManager store(false, "", "", "");
    ASSERT_TRUE(store.Init(data.path(), cache.path()));
    store.SetCacheBounds(MaxBytes, 0);
    const std::string first = avatarBytes(AvatarFileTypePng, Size, 0);
    ASSERT_TRUE(store.StoreAvatarInCache(md5Of(first), AvatarFileTypePng, bytesOf(first), first.size(), false));
    const std::string second = avatarBytes(AvatarFileTypePng, Size, 1);
    ASSERT_TRUE(store.StoreAvatarInCache(md5Of(second), AvatarFileTypePng, bytesOf(second), second.size(), false));
    std::string last;
    for (int seed = 2; seed < 300; ++seed) {
        // The order of use decides, also within a second: the first is asked for now and then.
        std::string unused;
        if (seed % 10 == 0) {
            ASSERT_TRUE(store.GetAvatarFileName(md5Of(first), unused));
        }
        last = avatarBytes(AvatarFileTypePng, Size, seed);
        ASSERT_TRUE(store.StoreAvatarInCache(md5Of(last), AvatarFileTypePng, bytesOf(last), last.size(), false));
        ASSERT_LE(bytesIn(cache.path()), MaxBytes) << seed;
    }
    EXPECT_TRUE(store.HasAvatar(md5Of(last)));
    EXPECT_TRUE(store.HasAvatar(md5Of(first)));
    EXPECT_GE(bytesIn(cache.path()), MaxBytes / 2) << "it keeps what fits";
    EXPECT_FALSE(store.HasAvatar(md5Of(second)));
    EXPECT_FALSE(fs::exists(cache.file(md5Of(second).ToString() + ".png")));
}

// A file unused for longer than the age goes with the next store, also one that was there
// before the store started; a younger one stays.
TEST_F(AvatarStoreFixture, BoundedCacheDropsFilesUnusedPastTheAge)
{
    const time_t now = std::time(nullptr);
    constexpr unsigned MaxAge = 3600;
    const std::vector<std::string> paths =
        fillCache(cache, 4, [now](unsigned i) { return i < 2 ? now - MaxAge - 100 : now - MaxAge + 600; });
    AvatarManager store(false, "", "", "");
    ASSERT_TRUE(store.Init(data.path(), cache.path()));
    store.SetCacheBounds(0, MaxAge);
    const std::string fresh = avatarBytes(AvatarFileTypeGif, 500);
    ASSERT_TRUE(store.StoreAvatarInCache(md5Of(fresh), AvatarFileTypeGif, bytesOf(fresh), fresh.size(), false));
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(fs::exists(paths[i]), i >= 2) << i;
        EXPECT_EQ(store.HasAvatar(md5FromText(md5Name(i + 1))), i >= 2) << i;
    }
    EXPECT_TRUE(store.HasAvatar(md5Of(fresh)));
}

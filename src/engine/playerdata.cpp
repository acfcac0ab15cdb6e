/*
 * Keeps one participant's record usable from several threads: each accessor here takes the
 * record's mutex for a single read or write and hands out a copy, so no caller keeps a reference
 * into guarded data. The mutex is not recursive, so code that already holds it works on the fields
 * directly instead of calling an accessor. Most accessors come from two macros that differ in how
 * the setter takes its value. The stored game start times feed the join limit, which counts the
 * recent ones and drops the rest under that same lock.
 */
#include "engine/playerdata.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "core/loghelper.h"

namespace {
template <typename T> T readLocked(std::mutex &mutex, const T &field)
{
    // The result is copied before the guard releases the mutex, so the caller gets a complete
    // value even while another thread is setting the field.
    std::lock_guard<std::mutex> lock(mutex);
    return field;
}
} // namespace

// The unique id is const and fixed here for the record's life. Fields that are not passed in keep
// the defaults of the class, such as 0 for m_dbId and -1 for m_startCash.
PlayerData::PlayerData(unsigned uniqueId, int number, PlayerType type, PlayerRights rights, bool isGameAdmin)
    : m_uniqueId(uniqueId), m_number(number), m_type(type), m_rights(rights), m_isGameAdmin(isGameAdmin)
{
}

// Each field is read under the source's lock taken for that field alone, so a copy never
// holds the source's mutex while another thread waits on it for long.
PlayerData::PlayerData(const PlayerData &other)
    : m_uniqueId(other.m_uniqueId),
      m_dbId(readLocked(other.m_dataMutex, other.m_dbId)),
      m_number(readLocked(other.m_dataMutex, other.m_number)),
      m_startCash(readLocked(other.m_dataMutex, other.m_startCash)),
      m_guid(readLocked(other.m_dataMutex, other.m_guid)),
      m_oldGuid(readLocked(other.m_dataMutex, other.m_oldGuid)),
      m_name(readLocked(other.m_dataMutex, other.m_name)),
      m_country(readLocked(other.m_dataMutex, other.m_country)),
      m_avatarFile(readLocked(other.m_dataMutex, other.m_avatarFile)),
      m_avatarMD5(readLocked(other.m_dataMutex, other.m_avatarMD5)),
      m_type(readLocked(other.m_dataMutex, other.m_type)),
      m_rights(readLocked(other.m_dataMutex, other.m_rights)),
      m_isGameAdmin(readLocked(other.m_dataMutex, other.m_isGameAdmin))
{
}

// Defines a getter and setter pair that passes the value by copy, for numbers, enums and flags.
// The names and types must match the declarations in the class exactly, or the definitions do not
// compile.
#define PLAYERDATA_ACCESSORS(Type, Get, Set, field)                                                          \
    Type PlayerData::Get() const                                                                             \
    {                                                                                                        \
        std::lock_guard<std::mutex> lock(m_dataMutex);                                                       \
        return field;                                                                                        \
    }                                                                                                        \
    void PlayerData::Set(Type value)                                                                         \
    {                                                                                                        \
        std::lock_guard<std::mutex> lock(m_dataMutex);                                                       \
        field = value;                                                                                       \
    }

// The same pair for texts, with the setter taking a const reference as the class declares it. The
// getter still returns a copy, because a reference would be read after the lock is gone.
#define PLAYERDATA_TEXT_ACCESSORS(Get, Set, field)                                                           \
    std::string PlayerData::Get() const                                                                      \
    {                                                                                                        \
        std::lock_guard<std::mutex> lock(m_dataMutex);                                                       \
        return field;                                                                                        \
    }                                                                                                        \
    void PlayerData::Set(const std::string &value)                                                           \
    {                                                                                                        \
        std::lock_guard<std::mutex> lock(m_dataMutex);                                                       \
        field = value;                                                                                       \
    }

PLAYERDATA_ACCESSORS(unsigned, GetDBId, SetDBId, m_dbId)
PLAYERDATA_ACCESSORS(int, GetNumber, SetNumber, m_number)
PLAYERDATA_ACCESSORS(int, GetStartCash, SetStartCash, m_startCash)
PLAYERDATA_ACCESSORS(PlayerType, GetType, SetType, m_type)
PLAYERDATA_ACCESSORS(PlayerRights, GetRights, SetRights, m_rights)
PLAYERDATA_ACCESSORS(bool, IsGameAdmin, SetGameAdmin, m_isGameAdmin)

MD5Buf PlayerData::GetAvatarMD5() const
{
    // Written out by hand because the setter takes a const reference, while the first macro would
    // define one that takes its value by copy.
    std::lock_guard<std::mutex> lock(m_dataMutex);
    return m_avatarMD5;
}

void PlayerData::SetAvatarMD5(const MD5Buf &md5)
{
    std::lock_guard<std::mutex> lock(m_dataMutex);
    m_avatarMD5 = md5;
}
PLAYERDATA_TEXT_ACCESSORS(GetGuid, SetGuid, m_guid)
PLAYERDATA_TEXT_ACCESSORS(GetOldGuid, SetOldGuid, m_oldGuid)
PLAYERDATA_TEXT_ACCESSORS(GetName, SetName, m_name)
PLAYERDATA_TEXT_ACCESSORS(GetCountry, SetCountry, m_country)
PLAYERDATA_TEXT_ACCESSORS(GetAvatarFile, SetAvatarFile, m_avatarFile)

std::vector<int64_t> PlayerData::GetPlayerLastGames() const
{
    // The caller gets a snapshot; editing it changes nothing in the record until it is passed to
    // SetPlayerLastGames.
    std::lock_guard<std::mutex> lock(m_dataMutex);
    return m_lastGames;
}

void PlayerData::SetPlayerLastGames(const std::vector<int64_t> &games)
{
    std::lock_guard<std::mutex> lock(m_dataMutex);
    m_lastGames = games;
}

// Start times are seconds since the epoch, since the limit check compares them with std::time.
// They are appended without sorting or merging, so the same time added twice counts as two games.
void PlayerData::AddPlayerLastGame(int64_t startTime)
{
    std::lock_guard<std::mutex> lock(m_dataMutex);
    m_lastGames.push_back(startTime);
}

namespace {
// The limits come from the server's configuration; a text that is not a whole number
// must not throw on the lobby thread, so it counts as the key's default.
int64_t parseLimit(const std::string &text, int64_t fallback)
{
    if (text.empty())
        return fallback;
    // strtoll reports trouble in three ways, and each leads to the fallback: errno for a number
    // out of range, end still at the start when there are no digits, and leftover characters after
    // the number. So "12" gives 12, while "12x" gives the fallback. A negative number is accepted
    // as it stands.
    char *end = nullptr;
    // strtoll sets errno only on failure, so an older error would otherwise look like one of its
    // own.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0')
        return fallback;
    return value;
}

std::string calendarText(int64_t t)
{
    const std::time_t time = std::time_t(t);
    char buffer[64];
    // ctime_r ends its text with a line break and returns null when the time cannot be shown as a
    // date. The plain number therefore gets its own line break, so the log lines end alike either
    // way.
    if (const char *text = ctime_r(&time, buffer))
        return text;
    return std::to_string(t) + "\n";
}
} // namespace

bool PlayerData::IsPlayerAllowedToJoinCreateLimitRank(const std::string &num, const std::string &period)
{
    internal_log_level("checking IsPlayerAllowedToJoinCreateLimitRank() \n", 2);
    internal_log_level("num = " + num + " period " + period + "\n", 2);
    const int64_t maxGames = parseLimit(num, 4);
    const int64_t periodMinutes = parseLimit(period, 60);

    // Held for the whole pass, so no start time can be added or replaced between counting and
    // erasing.
    std::lock_guard<std::mutex> lock(m_dataMutex);
    // 64-bit, so a long period cannot overflow into the future.
    const int64_t limit = int64_t(std::time(nullptr)) - periodMinutes * 60;
    int64_t count = 0;
    for (auto it = m_lastGames.begin(); it != m_lastGames.end();) {
        const int64_t t = *it;
        internal_log_level("timeStamp " + std::to_string(t) + "\n", 2);
        internal_log_level("comparing ts  " + std::to_string(t) + " with " + std::to_string(limit) + "\n", 2);
        // The comparison is strict, so an entry exactly one period old is dropped. With a period
        // of 60 and a current time of 10000, the limit is 6400: 6401 counts and 6400 is erased.
        if (t > limit) {
            internal_log_level("counting timeStamp in time  " + calendarText(t), 2);
            ++count;
            ++it;
        } else {
            internal_log_level("erasing overdued timestamp " + calendarText(t), 2);
            // erase returns the position after the removed entry, so the iterator must not be
            // advanced again here.
            it = m_lastGames.erase(it);
        }
    }
    // With a maximum of 4, three recent games allow another and four do not; a maximum of 0
    // refuses everyone. The new game is not recorded here.
    return count < maxGames;
}

// Reads each number under its own record's lock, one after the other, so two threads
// comparing the same two records in opposite order cannot block each other.
bool PlayerData::operator<(const PlayerData &other) const
{
    const int mine = GetNumber();
    // The first lock is already released at this point, so comparing a record with itself does not
    // deadlock either.
    return mine < other.GetNumber();
}

#include "engine/playerdata.h"

namespace {
template <typename T> T readLocked(std::mutex &mutex, const T &field)
{
    std::lock_guard<std::mutex> lock(mutex);
    return field;
}
} // namespace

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
      m_type(readLocked(other.m_dataMutex, other.m_type)),
      m_rights(readLocked(other.m_dataMutex, other.m_rights)),
      m_isGameAdmin(readLocked(other.m_dataMutex, other.m_isGameAdmin))
{
}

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
PLAYERDATA_TEXT_ACCESSORS(GetGuid, SetGuid, m_guid)
PLAYERDATA_TEXT_ACCESSORS(GetOldGuid, SetOldGuid, m_oldGuid)
PLAYERDATA_TEXT_ACCESSORS(GetName, SetName, m_name)
PLAYERDATA_TEXT_ACCESSORS(GetCountry, SetCountry, m_country)
PLAYERDATA_TEXT_ACCESSORS(GetAvatarFile, SetAvatarFile, m_avatarFile)

std::vector<int64_t> PlayerData::GetPlayerLastGames() const
{
    std::lock_guard<std::mutex> lock(m_dataMutex);
    return m_lastGames;
}

void PlayerData::SetPlayerLastGames(const std::vector<int64_t> &games)
{
    std::lock_guard<std::mutex> lock(m_dataMutex);
    m_lastGames = games;
}

void PlayerData::AddPlayerLastGame(int64_t startTime)
{
    std::lock_guard<std::mutex> lock(m_dataMutex);
    m_lastGames.push_back(startTime);
}

// Reads each number under its own record's lock, one after the other, so two threads
// comparing the same two records in opposite order cannot block each other.
bool PlayerData::operator<(const PlayerData &other) const
{
    const int mine = GetNumber();
    return mine < other.GetNumber();
}

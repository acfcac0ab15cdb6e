#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/md5buf.h"
#include "engine/gamedata.h"

class AvatarFile;

// The record of one participant as the session layers know him. Records are shared between
// threads, so every field but the unique id and the network avatar is guarded by the
// record's own mutex; no operation holds it while calling another locked operation.
class PlayerData
{
public:
    PlayerData(unsigned uniqueId, int number, PlayerType type, PlayerRights rights, bool isGameAdmin);
    PlayerData(const PlayerData &other);
    PlayerData &operator=(const PlayerData &) = delete;

    unsigned GetUniqueId() const { return m_uniqueId; }
    unsigned GetDBId() const;
    void SetDBId(unsigned id);
    int GetNumber() const;
    void SetNumber(int number);
    int GetStartCash() const;
    void SetStartCash(int cash);
    std::string GetGuid() const;
    void SetGuid(const std::string &guid);
    std::string GetOldGuid() const;
    void SetOldGuid(const std::string &guid);
    std::string GetName() const;
    void SetName(const std::string &name);
    std::string GetCountry() const;
    void SetCountry(const std::string &country);
    std::string GetAvatarFile() const;
    void SetAvatarFile(const std::string &file);
    MD5Buf GetAvatarMD5() const;
    void SetAvatarMD5(const MD5Buf &md5);
    PlayerType GetType() const;
    void SetType(PlayerType type);
    PlayerRights GetRights() const;
    void SetRights(PlayerRights rights);
    bool IsGameAdmin() const;
    void SetGameAdmin(bool admin);

    // Only the server lobby's avatar transfer uses these, all on the lobby thread.
    std::shared_ptr<AvatarFile> GetNetAvatarFile() const { return m_netAvatarFile; }
    void SetNetAvatarFile(std::shared_ptr<AvatarFile> file) { m_netAvatarFile = file; }

    std::vector<int64_t> GetPlayerLastGames() const;
    void SetPlayerLastGames(const std::vector<int64_t> &games);
    void AddPlayerLastGame(int64_t startTime);

    // Whether the player may take part in one more ranking game: fewer than num of his
    // ranking games started within the last period minutes. Entries older than the period
    // are dropped. Texts that are not numbers count as the defaults 4 and 60.
    bool IsPlayerAllowedToJoinCreateLimitRank(const std::string &num, const std::string &period);

    // Orders records by seat number.
    bool operator<(const PlayerData &other) const;

private:
    const unsigned m_uniqueId;
    unsigned m_dbId = 0;
    int m_number;
    int m_startCash = -1;
    std::string m_guid;
    std::string m_oldGuid;
    std::string m_name;
    std::string m_country;
    std::string m_avatarFile;
    MD5Buf m_avatarMD5;
    PlayerType m_type;
    PlayerRights m_rights;
    bool m_isGameAdmin;
    std::shared_ptr<AvatarFile> m_netAvatarFile;
    std::vector<int64_t> m_lastGames;
    mutable std::mutex m_dataMutex;
};

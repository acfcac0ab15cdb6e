#pragma once

#include <string>

#include "core/md5buf.h"
#include "engine/gamedata.h"

// The client's record of a player.
struct PlayerInfo
{
    std::string playerName;
    int ptype = playerTypeHuman;
    bool isGuest = false;
    bool isAdmin = false;
    std::string countryCode;
    bool hasAvatar = false;
    MD5Buf avatar;
    int avatarType = 0; // 0 none, 1 png, 2 jpg, 3 gif
};

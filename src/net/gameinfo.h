#pragma once

#include <list>
#include <string>

#include "engine/gamedata.h"

// The client's record of a lobby game.
struct GameInfo
{
    std::string name;
    GameData data;
    int mode = 1; // GameMode: 1 created, 2 started, 3 closed
    unsigned adminPlayerId = 0;
    std::list<unsigned> players;
    std::list<unsigned> spectators;
    std::list<unsigned> spectatorsDuringGame;
    bool isPasswordProtected = false;
};

#pragma once

#include "engine/gamedata.h"

class ConfigFile;
class newGameDialogImpl;

// The settings of a local game, as the start window puts them together: from the accepted
// "Start Local Game" dialog or, when that dialog is switched off, from the configuration.
class LocalGameSetup
{
public:
    static constexpr int MinPlayers = 2;
    static constexpr int MaxPlayers = 10;

    LocalGameSetup() = delete;

    static GameData fromDialog(const newGameDialogImpl &dialog);
    // A hand-edited player count outside 2..10 is taken to the nearest bound.
    static GameData fromConfig(ConfigFile *config);
    // Seats 0 to n - 1 with a first dealer drawn uniformly among them.
    static StartData startData(const GameData &gameData);
};

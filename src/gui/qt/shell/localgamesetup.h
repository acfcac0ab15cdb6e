#pragma once

#include "engine/gamedata.h"
#include "gui/qt/dialogs/gamesettingsbounds.h"

class ConfigFile;
class newGameDialogImpl;

// The settings of a local game, as the start window puts them together: from the accepted
// "Start Local Game" dialog or, when that dialog is switched off, from the configuration.
class LocalGameSetup
{
public:
    static constexpr int MinPlayers = GameSettingsBounds::MinPlayers;
    static constexpr int MaxPlayers = GameSettingsBounds::MaxPlayers;

    LocalGameSetup() = delete;

    static GameData fromDialog(const newGameDialogImpl &dialog);
    // Hand-edited values outside the dialogs' ranges are taken to the nearest bound
    // (GameSettingsBounds).
    static GameData fromConfig(ConfigFile *config);
    // Seats 0 to n - 1 with a first dealer drawn uniformly among them.
    static StartData startData(const GameData &gameData);
};

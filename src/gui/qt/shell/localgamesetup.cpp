/*
 * Gathers what a local game needs before it starts: its settings, and the seat count with a first
 * dealer. The settings come from the dialog or from the saved configuration, and both ways end in
 * the same bounding step. The result can then go to startData, which draws a new dealer on each
 * call.
 */
#include "gui/qt/shell/localgamesetup.h"

#include <algorithm>

#include "core/configfile.h"
#include "core/tools.h"
#include "gui/qt/dialogs/gamesettingsbounds.h"
#include "gui/qt/dialogs/newgamedialogimpl.h"

GameData LocalGameSetup::fromDialog(const newGameDialogImpl &dialog)
{
    // The dialog's spin boxes keep their own ranges, but its blinds list comes from the
    // configuration as it stands.
    return GameSettingsBounds::bounded(dialog.readGameData());
}

GameData LocalGameSetup::fromConfig(ConfigFile *config)
{
    GameData gameData;
    gameData.numberOfPlayers = config->readConfigInt("NumberOfPlayers");
    gameData.startCash = config->readConfigInt("StartCash");
    gameData.firstSmallBlind = config->readConfigInt("FirstSmallBlind");
    // The flag picks which interval is read; the other interval field keeps what GameData's
    // construction gave it.
    if (config->readConfigInt("RaiseBlindsAtHands") != 0) {
        gameData.raiseIntervalMode = raiseIntervalHands;
        gameData.raiseSmallBlindEveryHands = config->readConfigInt("RaiseSmallBlindEveryHands");
    } else {
        gameData.raiseIntervalMode = raiseIntervalMinutes;
        gameData.raiseSmallBlindEveryMinutes = config->readConfigInt("RaiseSmallBlindEveryMinutes");
    }
    if (config->readConfigInt("AlwaysDoubleBlinds") != 0) {
        gameData.raiseMode = raiseModeDoubleBlinds;
    } else {
        gameData.raiseMode = raiseModeManualBlinds;
        gameData.manualBlindsList = config->readConfigIntList("ManualBlindsList");
        // Doubling wins if both flags are set. The raise value is read only when raising by a
        // value is chosen, and with neither flag the last blind stays.
        if (config->readConfigInt("AfterMBAlwaysDoubleBlinds") != 0) {
            gameData.afterManualBlindsMode = afterManualBlindsDouble;
        } else if (config->readConfigInt("AfterMBAlwaysRaiseAbout") != 0) {
            gameData.afterManualBlindsMode = afterManualBlindsRaiseByValue;
            gameData.afterManualBlindsRaiseValue = config->readConfigInt("AfterMBAlwaysRaiseValue");
        } else {
            gameData.afterManualBlindsMode = afterManualBlindsKeepLast;
        }
    }
    gameData.gameSpeed = config->readConfigInt("GameSpeed");
    return GameSettingsBounds::bounded(gameData);
}

StartData LocalGameSetup::startData(const GameData &gameData)
{
    StartData startData;
    // Clamped here as well, since a caller may pass settings that never went through the bounding.
    // The draw below relies on at least one seat: 5 players give dealers 0 to 4.
    startData.numberOfPlayers = std::clamp(gameData.numberOfPlayers, MinPlayers, MaxPlayers);
    int dealer = 0;
    Tools::GetRand(0, startData.numberOfPlayers - 1, 1, &dealer);
    startData.startDealerPlayerId = static_cast<unsigned>(dealer);
    return startData;
}

#include "gui/qt/dialogs/networkgamesettings.h"

#include "core/configfile.h"
#include "gui/qt/dialogs/changecompleteblindsdialogimpl.h"

#include <QSpinBox>

GameData readNetworkGameSettings(const QSpinBox &players, const QSpinBox &startCash,
                                 const changeCompleteBlindsDialogImpl &blinds, const QSpinBox &delayBetweenHands,
                                 const QSpinBox &timeOutPlayerAction, const ConfigFile &config)
{
    GameData gameData;
    gameData.numberOfPlayers = players.value();
    gameData.startCash = startCash.value();
    blinds.readInto(gameData);
    gameData.gameSpeed = config.readConfigInt("GameSpeed");
    gameData.delayBetweenHands = delayBetweenHands.value();
    gameData.timeOutPlayerAction = timeOutPlayerAction.value();
    return gameData;
}

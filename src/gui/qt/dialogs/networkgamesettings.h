#pragma once

#include "engine/gamedata.h"

class ConfigFile;
class QSpinBox;
class changeCompleteBlindsDialogImpl;

// What the LAN and the internet create dialogs share: players, start cash, the blinds of
// their editor and the two times; the speed comes from "GameSpeed", which neither shows.
GameData readNetworkGameSettings(const QSpinBox &players, const QSpinBox &startCash,
                                 const changeCompleteBlindsDialogImpl &blinds, const QSpinBox &delayBetweenHands,
                                 const QSpinBox &timeOutPlayerAction, const ConfigFile &config);

#pragma once

#include <list>

#include "engine/gamedata.h"

// The ranges within which the game-settings dialogs let a user choose. Settings that reach a
// game by another road (a hand-edited configuration file) are taken into the same ranges, so
// no game starts with settings the dialogs could not make: a small blind of 0 divides by
// zero in the computer players, and a start cash beyond the dialog's overflows the pot.
namespace GameSettingsBounds {

constexpr int MinPlayers = 2;
constexpr int MaxPlayers = 10;
constexpr int MinStartCash = 1000;
constexpr int MaxStartCash = 1000000;
constexpr int MinSmallBlind = 5;
constexpr int MaxSmallBlind = 20000;
constexpr int MinRaiseInterval = 1; // hands or minutes
constexpr int MaxRaiseInterval = 99;
constexpr int MinGameSpeed = 1;
constexpr int MaxGameSpeed = 11;
constexpr int MaxBlindsRaiseValue = 20000;
constexpr int MaxManualBlinds = 30;

// The manual blinds as the blinds dialog holds them: only values above the first small blind
// and at most MaxSmallBlind, in ascending order, at most MaxManualBlinds of them.
std::list<int> manualBlinds(const std::list<int> &values, int firstSmallBlind);

// Every value of the game's settings taken to the nearest bound; the manual blinds as above.
GameData bounded(GameData gameData);

} // namespace GameSettingsBounds

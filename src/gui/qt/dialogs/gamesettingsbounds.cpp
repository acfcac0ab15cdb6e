/*
 * Brings game settings into the ranges of the header: scalar values move to the nearest bound,
 * manual blinds outside their range are dropped.
 */
#include "gui/qt/dialogs/gamesettingsbounds.h"

#include <algorithm>

namespace GameSettingsBounds {

std::list<int> manualBlinds(const std::list<int> &values, int firstSmallBlind)
{
    std::list<int> result;
    // Dropped, not clamped: with a first small blind of 50, the values 50 and 25 go and 100 stays.
    // Duplicates are kept.
    for (int value : values)
        if (value > firstSmallBlind && value <= MaxSmallBlind)
            result.push_back(value);
    result.sort();
    // The list is sorted by now, so the largest values are the ones cut.
    while (int(result.size()) > MaxManualBlinds)
        result.pop_back();
    return result;
}

GameData bounded(GameData g)
{
    g.numberOfPlayers = std::clamp(g.numberOfPlayers, MinPlayers, MaxPlayers);
    g.startCash = std::clamp(g.startCash, MinStartCash, MaxStartCash);
    g.firstSmallBlind = std::clamp(g.firstSmallBlind, MinSmallBlind, MaxSmallBlind);
    g.raiseSmallBlindEveryHands = std::clamp(g.raiseSmallBlindEveryHands, MinRaiseInterval, MaxRaiseInterval);
    g.raiseSmallBlindEveryMinutes = std::clamp(g.raiseSmallBlindEveryMinutes, MinRaiseInterval, MaxRaiseInterval);
    g.gameSpeed = std::clamp(g.gameSpeed, MinGameSpeed, MaxGameSpeed);
    g.afterManualBlindsRaiseValue = std::clamp(g.afterManualBlindsRaiseValue, 0, MaxBlindsRaiseValue);
    // Must follow the clamping of firstSmallBlind, which is the lower limit here.
    g.manualBlindsList = manualBlinds(g.manualBlindsList, g.firstSmallBlind);
    return g;
}

} // namespace GameSettingsBounds

#pragma once

#include <list>

// The engine's vocabulary. Every enumeration is a plain int whose numbers are shared with
// the wire protocol and the game history, so the values must never be renumbered.

enum GameState {
    gameStatePreflop = 0,
    gameStateFlop,
    gameStateTurn,
    gameStateRiver,
    gameStatePostRiver
};

enum PlayerAction {
    playerActionNone = 0,
    playerActionFold,
    playerActionCheck,
    playerActionCall,
    playerActionBet,
    playerActionRaise,
    playerActionAllIn
};

enum PlayerType {
    playerTypeComputer = 0,
    playerTypeHuman
};

enum PlayerRights {
    playerRightsGuest = 1,
    playerRightsNormal,
    playerRightsAdmin
};

enum PlayerButton {
    buttonNone = 0,
    buttonDealer,
    buttonSmallBlind,
    buttonBigBlind
};

enum GameType {
    gameTypeNormal = 1,
    gameTypeRegisteredOnly,
    gameTypeInviteOnly,
    gameTypeRanking
};

enum RaiseIntervalMode {
    raiseIntervalHands = 1,
    raiseIntervalMinutes
};

enum RaiseMode {
    raiseModeDoubleBlinds = 1,
    raiseModeManualBlinds
};

enum AfterManualBlindsMode {
    afterManualBlindsDouble = 1,
    afterManualBlindsRaiseByValue,
    afterManualBlindsKeepLast
};

// The settings of one game; the engine copies it once, when the game is built.
struct GameData
{
    int gameType = gameTypeNormal;
    bool allowSpectators = true;
    int numberOfPlayers = 0;
    int startCash = 0;
    int firstSmallBlind = 0;
    int raiseIntervalMode = raiseIntervalHands;
    int raiseSmallBlindEveryHands = 8;
    int raiseSmallBlindEveryMinutes = 1;
    int raiseMode = raiseModeDoubleBlinds;
    std::list<int> manualBlindsList;
    int afterManualBlindsMode = afterManualBlindsDouble;
    int afterManualBlindsRaiseValue = 0;
    int gameSpeed = 4;
    int delayBetweenHands = 6;    // seconds
    int timeOutPlayerAction = 20; // seconds, 0 for no limit
};

// How a game starts: who deals first, and how many players take seats 0 to n - 1.
struct StartData
{
    unsigned startDealerPlayerId = 0;
    int numberOfPlayers = 0;
};

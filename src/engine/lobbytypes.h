#pragma once

// Values that the network client and the internal server report to a front end. Each
// carries the protocol's number unchanged.

enum GameMode {
    gameModeCreated = 1,
    gameModeStarted,
    gameModeClosed
};

enum NetTimeoutReason {
    netTimeoutNoDataReceived = 0,
    netTimeoutInactiveGame,
    netTimeoutKickAfterAutofold
};

enum DenyGameInvitationReason {
    denyGameInvitationNo = 0,
    denyGameInvitationBusy
};

// The server's six counters.
struct ServerStats
{
    unsigned curPlayersLoggedIn = 0;
    unsigned curGamesOpen = 0;
    unsigned totalNumPlayersLoggedIn = 0;
    unsigned totalNumGamesCreated = 0;
    unsigned maxGamesOpen = 0;
    unsigned maxPlayersLoggedIn = 0;
};

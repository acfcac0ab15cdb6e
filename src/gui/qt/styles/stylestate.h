#pragma once

// The outcome of reading a game-table or card-deck style, shared by both readers and by
// the windows that show it.
enum StyleState {
    styleStateOk = 0,
    styleStateOutdated = 1,
    styleStateFieldsMissing = 2,
    styleStatePicturesMissing = 3,
    styleStateNotRead = 4,
};

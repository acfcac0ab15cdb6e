#pragma once

#include "core/tavolexexception.h"

// Engine error ids; each is raised only at the places its comment names.
enum {
    ERR_SEAT_NOT_FOUND = 10001,           // dealer's or a pot winner's seat missing
    ERR_ACTIVE_PLAYER_NOT_FOUND = 10002,  // a blind's player not in the active list
    ERR_RUNNING_PLAYER_NOT_FOUND = 10003, // the player to act not in the running list
    ERR_DEALER_NOT_FOUND = 10004,         // start dealer is none of the game's players
    ERR_CURRENT_PLAYER_NOT_FOUND = 10005, // no seat has the id of the player to act
    ERR_NEXT_DEALER_NOT_FOUND = 10010,    // no active seat to take the next dealer button
    ERR_NEXT_ACTIVE_PLAYER_NOT_FOUND = 10011, // no active seat after the dealer for the blinds
    ERR_NO_RUNNING_PLAYER = 10012         // no running player to open a post-flop round
};

// The engine's error: a source position and one of the ids above, never a system code.
class LocalException : public TavolexException
{
public:
    LocalException(const char *sourceFile, int sourceLine, int errorId)
        : TavolexException(sourceFile, sourceLine, errorId, 0) {}
};

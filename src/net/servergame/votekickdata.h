#pragma once

#include <cstdint>
#include <list>

#include "core/stopwatch.h"

// The running vote to kick of a table.
struct VoteKickData
{
    unsigned petitionId = 0;
    unsigned kickPlayerId = 0;
    int numVotesNeededToKick = 0;
    int numVotesInFavourOfKicking = 1;
    int numVotesAgainstKicking = 0;
    int timeLimitSec = 0;
    Stopwatch votingTimer;
    std::list<unsigned> votedPlayerIds;
};

#pragma once

#include "engine/local_engine/localbero.h"

// The pre-flop round: the big blind is the bet to call and has the option to raise.
class LocalBeRoPreflop : public LocalBeRo
{
public:
    LocalBeRoPreflop(HandInterface *hand, unsigned dealerPosition, int smallBlind);

    void run() override;
};

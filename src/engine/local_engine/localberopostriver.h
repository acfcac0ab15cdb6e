#pragma once

#include "engine/local_engine/localbero.h"

// The showdown: who must show, the pot distribution and the hand's records.
class LocalBeRoPostRiver : public LocalBeRo
{
public:
    LocalBeRoPostRiver(HandInterface *hand, unsigned dealerPosition, int smallBlind);

    void setHighestCardsValue(int value) override { highestCardsValue = value; }
    int getHighestCardsValue() const override { return highestCardsValue; }
    void run() override {}
    void postRiverRun() override;

private:
    int highestCardsValue = 0;
};

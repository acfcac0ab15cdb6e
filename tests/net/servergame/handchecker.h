#pragma once

#include <map>
#include <set>
#include <vector>

#include "net/netpacket.h"

class TableRig;

// Follows one seated client's view of a table and checks every hand's result against
// ReferencePayout: the cards come from the engine as the table dealt them, the contributions
// from the chips the players were reported to have left, and the result must match both what
// the clients were sent and the stacks the table keeps.
class HandChecker
{
public:
    HandChecker(TableRig &rig, unsigned observerId, int startCash)
        : m_rig(rig), m_observer(observerId), m_startCash(startCash)
    {
    }

    // Every packet the observing client received, in order.
    void OnPacket(const NetPacket &packet);

    int handsChecked = 0;
    int showdowns = 0;       // results with at least two hands shown
    int sidePots = 0;        // showdowns whose unfolded players had different amounts in
    int splitPots = 0;       // showdowns where the best hands tied
    int refunds = 0;         // hands that gave a folded player chips back

private:
    void StartHand(const HandStartMessage &start);
    void EndHand(const TavolexMessage &message);
    int ValueOf(unsigned id) const;

    TableRig &m_rig;
    unsigned m_observer;
    int m_startCash;
    std::vector<unsigned> m_seats;       // unique ids in seat order
    std::map<unsigned, int> m_cash;      // stacks after the last hand, as the clients saw them
    std::map<unsigned, int> m_money;     // chips left during this hand
    std::set<unsigned> m_folded;
    std::map<unsigned, std::vector<int>> m_holeCards;
    int m_board[5] = {-1, -1, -1, -1, -1};
    unsigned m_dealer = 0;
    bool m_inHand = false;
};

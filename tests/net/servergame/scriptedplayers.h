#pragma once

#include <functional>
#include <map>
#include <memory>

#include "engine/berointerface.h"
#include "engine/game.h"
#include "engine/handinterface.h"
#include "tablerig.h"

// Human clients that answer their turns as a real client would: a PlayersTurnMessage naming
// them is answered with MyActionRequestMessage for that round. The policy sees the engine,
// as a client sees its mirror of it.
class ScriptedPlayers
{
public:
    struct Move
    {
        int action = 0;
        uint32_t bet = 0;
    };
    using Policy = std::function<Move(PlayerInterface &seat, BeRoInterface &round)>;

    explicit ScriptedPlayers(TableRig &rig) : m_rig(rig) {}

    // Calls (the server completes the amount), or checks when nothing is to call.
    static Move CallOrCheck(PlayerInterface &seat, BeRoInterface &round)
    {
        return seat.getMySet() == round.getHighestSet() ? Move{2, 0} : Move{3, 0};
    }

    void Add(unsigned id, Policy policy = CallOrCheck) { m_players[id] = std::move(policy); }
    void Remove(unsigned id) { m_players.erase(id); }

    // Answers every turn announced so far; afterwards calls onPacket for every packet seen.
    void Answer()
    {
        for (auto &entry : m_players) {
            for (const auto &packet : m_rig.Take(entry.first)) {
                if (onPacket)
                    onPacket(entry.first, *packet);
                const TavolexMessage &message = *packet->GetEnvelope();
                if (message.messagetype() != TavolexMessage::Type_PlayersTurnMessage
                    || message.playersturnmessage().playerid() != entry.first)
                    continue;
                std::shared_ptr<Game> engine = m_rig.game->GetGame();
                auto seat = engine->getPlayerByUniqueId(entry.first);
                auto round = engine->getCurrentHand()->getCurrentBeRo();
                const Move move = entry.second(*seat, *round);
                m_rig.Send(m_rig.sessions[entry.first],
                           ClientPackets::Action(1, engine->getCurrentHandID(), message.playersturnmessage().gamestate(),
                                                 move.action, move.bet));
            }
        }
    }

    // Moves the clock in 50 ms steps, answering turns, until done() or the time is up.
    bool RunUntil(const std::function<bool()> &done, int64_t maxMs, const std::function<void()> &afterStep = {})
    {
        for (int64_t t = 0; t < maxMs; t += 50) {
            Answer();
            if (afterStep)
                afterStep();
            if (done())
                return true;
            m_rig.Advance(50);
        }
        Answer();
        return done();
    }

    std::function<void(unsigned id, const NetPacket &packet)> onPacket;

private:
    TableRig &m_rig;
    std::map<unsigned, Policy> m_players;
};

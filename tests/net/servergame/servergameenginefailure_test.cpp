#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/game.h"
#include "engine/handinterface.h"
#include "engine/local_engine/localenginefactory.h"
#include "engine/local_engine/localhand.h"
#include "net/servergame/servergamestate.h"
#include "scriptedplayers.h"
#include "support/testrandomsource.h"

namespace {

using T = TavolexMessage;

// What the hand does wrong at its next change of rounds.
enum class Fault { None, RoundStaysInAllIn, RoundGoesBack };

// The local hand, except that once a fault is armed its next change of rounds misbehaves the
// way a broken engine would: the round stands still although the hand is all in, or it goes
// back. Everything else is the real engine.
class FaultyHand : public LocalHand
{
public:
    FaultyHand(std::shared_ptr<Fault> fault, std::shared_ptr<EngineFactory> factory, GuiInterface *gui,
               std::shared_ptr<BoardInterface> board, Log *log, PlayerList seats, PlayerList active,
               PlayerList running, int id, int startQuantity, unsigned dealer, int smallBlind, int startCash)
        : LocalHand(factory, gui, board, log, seats, active, running, id, startQuantity, dealer, smallBlind, startCash),
          m_fault(std::move(fault))
    {
    }

    void switchRounds() override
    {
        const Fault fault = *m_fault;
        *m_fault = Fault::None;
        if (fault == Fault::None) {
            LocalHand::switchRounds();
            return;
        }
        // Claims the all-in condition, so that the table does not run the betting round.
        m_faked = true;
        if (fault == Fault::RoundGoesBack)
            setCurrentRound(GameState(getCurrentRound() - 1));
    }
    bool getAllInCondition() const override { return m_faked || LocalHand::getAllInCondition(); }

private:
    std::shared_ptr<Fault> m_fault;
    bool m_faked = false;
};

class FaultyEngineFactory : public LocalEngineFactory
{
public:
    FaultyEngineFactory(ConfigFile *config, std::shared_ptr<Fault> fault)
        : LocalEngineFactory(config), m_fault(std::move(fault))
    {
    }

    std::shared_ptr<HandInterface> createHand(std::shared_ptr<EngineFactory> factory, GuiInterface *gui,
                                              std::shared_ptr<BoardInterface> board, Log *log, PlayerList seats,
                                              PlayerList active, PlayerList running, int id, int startQuantity,
                                              unsigned dealer, int smallBlind, int startCash) override
    {
        return std::make_shared<FaultyHand>(m_fault, factory, gui, board, log, seats, active, running, id,
                                            startQuantity, dealer, smallBlind, startCash);
    }

private:
    std::shared_ptr<Fault> m_fault;
};

// Three humans and a spectator at a table whose engine can be made to fail; the first turn
// has been announced and its player is waiting.
class EngineFailure : public ::testing::Test
{
protected:
    EngineFailure() : rig(TableRig::Settings(3, 1000, 10, 5))
    {
        rig.game->SetEngineFactory(std::make_shared<FaultyEngineFactory>(&rig.config, fault));
        rig.JoinNew(9, "eve", true);
        for (unsigned id : {1u, 2u, 3u})
            rig.JoinNew(id, "p" + std::to_string(id));
        rig.Send(rig.sessions[1], ClientPackets::Start(1, false));
        for (unsigned id : {1u, 2u, 3u})
            rig.Send(rig.sessions[id], ClientPackets::StartAck(1));
        rig.Advance(50);
        turn = rig.game->GetGame()->getCurrentPlayer()->getMyUniqueID();
    }

    // The waiting player acts (the server completes the amount of a call); the next engine
    // step runs 50 ms later. Returns what the server logged meanwhile.
    std::string ActAndStep(int action, int round)
    {
        EXPECT_EQ(&rig.game->GetState(), &ServerGameStateWaitPlayerAction::Instance());
        testing::internal::CaptureStderr();
        rig.Send(rig.sessions[turn], ClientPackets::Action(1, 1, round, action, 0));
        rig.Advance(100);
        return testing::internal::GetCapturedStderr();
    }

    bool PlayUntilFlopTurn()
    {
        for (int step = 0; step < 2000; ++step) {
            std::shared_ptr<Game> engine = rig.game->GetGame();
            std::shared_ptr<HandInterface> hand = engine->getCurrentHand();
            if (&rig.game->GetState() == &ServerGameStateWaitPlayerAction::Instance()) {
                auto player = engine->getCurrentPlayer();
                turn = player->getMyUniqueID();
                if (hand->getCurrentRound() == gameStateFlop)
                    return true;
                const auto move = ScriptedPlayers::CallOrCheck(*player, *hand->getCurrentBeRo());
                rig.Send(rig.sessions[turn],
                         ClientPackets::Action(1, 1, hand->getCurrentRound(), move.action, move.bet));
            }
            rig.Advance(50);
        }
        return false;
    }

    // One log line names the table, the engine step and the error; then every session is gone.
    void ExpectTableEnded(const std::string &log, int errorId)
    {
        const std::string line = "Game 1 - Engine exception in TimerLoop: ";
        const size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos) << log;
        const std::string rest = log.substr(at, log.find('\n', at) - at);
        EXPECT_NE(rest.find("Error " + std::to_string(errorId)), std::string::npos) << rest;
        EXPECT_NE(rest.find(" - players in game: 3"), std::string::npos) << rest;
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "logged twice: " << log;
        EXPECT_EQ(&rig.game->GetState(), &ServerGameStateFinal::Instance());
        EXPECT_EQ(rig.game->GetSessionManager().GetAllSessions().size(), 0u);
        for (unsigned id : {1u, 2u, 3u, 9u})
            EXPECT_EQ(rig.sessions[id]->GetState(), SessionData::SessionStateClosed) << "session " << id;
        // Nothing is armed any more: time passes without a message to anyone.
        for (unsigned id : {1u, 2u, 3u, 9u})
            rig.Take(id);
        rig.Advance(30000, 1000);
        for (unsigned id : {1u, 2u, 3u, 9u})
            EXPECT_TRUE(rig.Take(id).empty()) << "session " << id;
    }

    SeededRandomSource source{77};
    ScopedRandomSource installed{source};
    std::shared_ptr<Fault> fault = std::make_shared<Fault>(Fault::None);
    TableRig rig;
    unsigned turn = 0;
};

TEST_F(EngineFailure, RoundThatGoesOnInAllInEndsTheTable)
{
    *fault = Fault::RoundStaysInAllIn;
    ExpectTableEnded(ActAndStep(3, gameStatePreflop), 131);
}

TEST_F(EngineFailure, RoundThatGoesBackEndsTheTable)
{
    // Everyone calls or checks until the first turn of the flop; then the round goes back.
    ASSERT_TRUE(PlayUntilFlopTurn());
    *fault = Fault::RoundGoesBack;
    ExpectTableEnded(ActAndStep(2, gameStateFlop), 111);
}

TEST_F(EngineFailure, TurnOfAPlayerWhoIsNoLongerActiveEndsTheTable)
{
    // The real engine, with the seat after the waiting player marked inactive behind its back:
    // the next step hands the turn to him.
    std::shared_ptr<HandInterface> hand = rig.game->GetGame()->getCurrentHand();
    PlayerList running = hand->getRunningPlayerList();
    auto it = hand->getRunningPlayerIt(turn);
    ASSERT_NE(it, running->end());
    if (++it == running->end())
        it = running->begin();
    (*it)->setMyActiveStatus(false);
    ExpectTableEnded(ActAndStep(3, gameStatePreflop), 117);
}

} // namespace

#pragma once

#include <memory>

#include "engine/berointerface.h"
#include "engine/boardinterface.h"
#include "engine/game.h"
#include "engine/handinterface.h"
#include "engine/playerinterface.h"
#include "tablefixture.h"

// A local game of three seats whose first hand has just been dealt, with every pacing timer
// stopped: a test sets the engine's numbers for the human's seat and the betting round and
// then drives the table's own action controls.
class OwnControlsFixture : public TableFixture
{
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        config->writeConfigString("MyName", "Hero");
        config->writeConfigInt("AccidentallyCallBlocker", 0);
        table->localGameModification();
        GameData gameData;
        gameData.numberOfPlayers = 3;
        gameData.startCash = 1000;
        gameData.firstSmallBlind = 10;
        gameData.gameSpeed = 11;
        StartData startData;
        startData.numberOfPlayers = 3;
        startData.startDealerPlayerId = 0;
        window->getSession()->startLocalGame(gameData, startData);
        table->stopTimer();
        game = window->getSession()->getCurrentGame();
        hand = game->getCurrentHand();
        own = hand->getSeatsList()->front();
    }

    void TearDown() override
    {
        table->stopTimer();
        hand.reset();
        own.reset();
        game.reset();
        TableFixture::TearDown();
    }

    struct Situation
    {
        GameState round = gameStateFlop;
        int highest = 0;
        int set = 0;
        int cash = 1000;
        int minimumRaise = 20;
        bool fullBetRule = false;
        int button = buttonNone;
        PlayerAction action = playerActionNone;
    };

    std::shared_ptr<BeRoInterface> beRo() const { return hand->getCurrentBeRo(); }

    // Puts the human's seat and the betting round into the situation, with empty controls.
    void setSituation(const Situation &s)
    {
        hand->setCurrentRound(s.round);
        hand->setSmallBlind(10);
        own->setMySetNull();
        own->setMyCash(s.cash + s.set);
        own->setMySet(s.set);
        own->setMyButton(s.button);
        own->setMyAction(s.action, false);
        beRo()->setHighestSet(s.highest);
        beRo()->setMinimumRaise(s.minimumRaise);
        beRo()->setFullBetRule(s.fullBetRule);
        table->uncheckMyButtons();
        table->resetMyButtonsCheckStateMemory();
        table->myButtonsCheckable(false);
        table->disableMyButtons();
    }

    // Another player acted last: the human may pre-select.
    void offerPreselection(int mode = -1)
    {
        hand->setPreviousPlayerID(1);
        table->updateMyButtonsState(mode);
    }

    QString text(MyActionButton *button) const { return button->text(); }

    std::shared_ptr<Game> game;
    std::shared_ptr<HandInterface> hand;
    std::shared_ptr<PlayerInterface> own;
};

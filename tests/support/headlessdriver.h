#pragma once

#include <deque>
#include <functional>
#include <memory>

#include "engine/game.h"
#include "support/fakeguiinterface.h"

// Plays the front end's part for a Game with no window: it answers every animation callback
// with the engine step that the table window's timer (or the server's hand loop) would make,
// and plays the players' turns. A test builds a Game with the driver as its GuiInterface and
// calls playHand or playGame; every call stays recorded as in FakeGuiInterface.
//
//   HeadlessDriver driver;
//   Game game(&driver, factory, players, gameData, startData, 1, nullptr);
//   driver.setGame(&game);
//   driver.decide = [](PlayerInterface &p, HeadlessDriver::Decision &d) { ... return true; };
//   driver.playHand();
class HeadlessDriver : public FakeGuiInterface
{
public:
    struct Decision
    {
        PlayerAction action = playerActionNone;
        int bet = 0; // chips the player adds with this action (the relative bet)
    };

    // Chooses the move of the player whose turn it is. Returning false leaves the move to
    // the engine's own decision (the round's nextPlayer and the seat's action).
    std::function<bool(PlayerInterface &player, Decision &decision)> decide;
    // Called after every engine step the driver makes, so a test can check the state.
    std::function<void()> afterStep;

    void setGame(Game *game) { m_game = game; }
    // initHand, startHand, then engine steps until the hand's showdown has been shown.
    // Throws std::runtime_error when the hand does not end within maxSteps steps.
    void playHand(int maxSteps = 100000);
    // Plays hands until at most one active player has chips or maxHands hands were played;
    // afterHand runs after each. Returns the number of hands played.
    int playGame(int maxHands, const std::function<void()> &afterHand = {});
    bool handEnded() const { return m_handEnded; }

    // What the table window or the server does with a player's move: moves the chips, keeps
    // the round's highest set, minimum raise and full-bet rule, then lets the hand go on.
    // Throws std::logic_error when the seat's checkMyAction refuses the move.
    void applyAction(PlayerInterface &player, const Decision &decision);

    void dealBeRoCards(int myBeRoID) override;
    void nextPlayerAnimation() override;
    void beRoAnimation2(int myBeRoID) override;
    void preflopAnimation1() override;
    void flopAnimation1() override;
    void turnAnimation1() override;
    void riverAnimation1() override;
    void postRiverAnimation1() override;
    void postRiverRunAnimation1() override;
    void meInAction() override;

private:
    void queue(std::function<void()> step) { m_steps.push_back(std::move(step)); }
    void queueRoundRun();
    void playersTurn();

    Game *m_game = nullptr;
    std::deque<std::function<void()>> m_steps;
    bool m_handEnded = false;
};

/*
 * Runs a hand as a queue of engine steps. Each animation callback first passes the call on to
 * FakeGuiInterface and then, except for the last one, queues the next engine call instead of
 * making it, so the engine's current call can return first. playHand takes the steps off the
 * front, and a step may cause callbacks that queue more. The hand is complete when the queue is
 * empty and postRiverRunAnimation1 has set m_handEnded. setGame must come before playHand, since
 * m_game starts out null.
 */
#include "support/headlessdriver.h"

#include <stdexcept>
#include <string>

#include "engine/berointerface.h"
#include "engine/boardinterface.h"
#include "engine/handinterface.h"

void HeadlessDriver::playHand(int maxSteps)
{
    // Steps are left over here when an exception cut the previous hand short.
    m_steps.clear();
    m_handEnded = false;
    m_game->initHand();
    m_game->startHand();
    for (int step = 0; !m_steps.empty(); ++step) {
        // With maxSteps 3, three steps run, and the throw comes only if a fourth is waiting.
        if (step >= maxSteps)
            throw std::runtime_error("hand " + std::to_string(m_game->getCurrentHandID()) + " did not end");
        // The step leaves the queue before it runs, because it may push further steps itself.
        std::function<void()> next = std::move(m_steps.front());
        m_steps.pop_front();
        next();
        if (afterStep)
            afterStep();
    }
    if (!m_handEnded)
        throw std::runtime_error("hand " + std::to_string(m_game->getCurrentHandID()) + " stopped before its end");
}

int HeadlessDriver::playGame(int maxHands, const std::function<void()> &afterHand)
{
    int hands = 0;
    auto playersWithChips = [this] {
        int n = 0;
        for (const auto &player : *m_game->getActivePlayerList())
            if (player->getMyCash() > 0)
                ++n;
        return n;
    };
    // Chips are counted before each hand, so a game with fewer than two players holding chips
    // returns 0 without a hand.
    while (hands < maxHands && playersWithChips() > 1) {
        playHand();
        ++hands;
        if (afterHand)
            afterHand();
    }
    return hands;
}

void HeadlessDriver::applyAction(PlayerInterface &player, const Decision &decision)
{
    const std::shared_ptr<HandInterface> hand = m_game->getCurrentHand();
    const std::shared_ptr<BeRoInterface> round = hand->getCurrentBeRo();
    // A nonzero result is a refusal. The test comes before any change, so the throw leaves chips
    // and round as they were.
    if (player.checkMyAction(decision.action, decision.bet, round->getHighestSet(), round->getMinimumRaise(),
                             hand->getSmallBlind()))
        throw std::logic_error("refused action " + std::to_string(decision.action) + " of " +
                               std::to_string(decision.bet) + " by " + player.getMyName());

    PlayerAction action = decision.action;
    int bet = decision.bet;
    if (action == playerActionFold || action == playerActionCheck)
        bet = 0;
    player.setMySet(bet);
    // setMySet has already taken the chips, so no cash left means the bet was the whole stack.
    if (bet > 0 && player.getMyCash() == 0)
        action = playerActionAllIn;

    const int highestSet = round->getHighestSet();
    // With a highest set of 40 and a minimum raise of 20, a set of 100 raises by 60, which becomes
    // the new minimum; a set of 50 raises by 10 and keeps the minimum at 20. A set of 40 or less
    // skips the block.
    if (player.getMySet() > highestSet) {
        const int raisedBy = player.getMySet() - highestSet;
        if (raisedBy >= round->getMinimumRaise())
            round->setMinimumRaise(raisedBy);
        else
            round->setFullBetRule(true); // an all-in short of a full raise
        round->setHighestSet(player.getMySet());
        hand->setLastActionPlayerID(player.getMyUniqueID());
    }
    player.setMyAction(action, true);
    player.setMyTurn(false);
    hand->setPreviousPlayerID(int(player.getMyUniqueID()));
    hand->getBoard()->collectSets();
    refreshPot();
    queue([hand] { hand->switchRounds(); });
}

void HeadlessDriver::queueRoundRun()
{
    queue([this] { m_game->getCurrentHand()->getCurrentBeRo()->run(); });
}

void HeadlessDriver::playersTurn()
{
    // The player is looked up when the step runs, not when it is queued.
    queue([this] {
        const std::shared_ptr<PlayerInterface> player = m_game->getCurrentPlayer();
        Decision decision;
        if (decide && decide(*player, decision))
            applyAction(*player, decision);
        else
            m_game->getCurrentHand()->getCurrentBeRo()->nextPlayer();
    });
}

void HeadlessDriver::dealBeRoCards(int myBeRoID)
{
    FakeGuiInterface::dealBeRoCards(myBeRoID);
    queue([this] { m_game->getCurrentHand()->switchRounds(); });
}

void HeadlessDriver::nextPlayerAnimation()
{
    FakeGuiInterface::nextPlayerAnimation();
    queue([this] { m_game->getCurrentHand()->switchRounds(); });
}

void HeadlessDriver::beRoAnimation2(int myBeRoID)
{
    FakeGuiInterface::beRoAnimation2(myBeRoID);
    playersTurn();
}

void HeadlessDriver::meInAction()
{
    FakeGuiInterface::meInAction();
    playersTurn();
}

void HeadlessDriver::preflopAnimation1()
{
    FakeGuiInterface::preflopAnimation1();
    queueRoundRun();
}

void HeadlessDriver::flopAnimation1()
{
    FakeGuiInterface::flopAnimation1();
    queueRoundRun();
}

void HeadlessDriver::turnAnimation1()
{
    FakeGuiInterface::turnAnimation1();
    queueRoundRun();
}

void HeadlessDriver::riverAnimation1()
{
    FakeGuiInterface::riverAnimation1();
    queueRoundRun();
}

void HeadlessDriver::postRiverAnimation1()
{
    FakeGuiInterface::postRiverAnimation1();
    queue([this] { m_game->getCurrentHand()->getCurrentBeRo()->postRiverRun(); });
}

void HeadlessDriver::postRiverRunAnimation1()
{
    FakeGuiInterface::postRiverRunAnimation1();
    m_handEnded = true;
}

/*
 * Plays and tallies games between computer seats. The constructor builds the seats, picks the
 * engine factory and ties a Game to the driver. With the third set, ThirdSetFactory creates
 * ThirdSetPlayer seats, whose moves go through judged and leave a line in m_refusedMoves when
 * checkMyAction refuses them. Action messages meanwhile add up in the driver, and countHand,
 * called once after each hand, moves those numbers into the totals.
 */
#include "support/computergame.h"

#include <string>

#include "engine/berointerface.h"
#include "engine/boardinterface.h"
#include "engine/handinterface.h"
#include "engine/local_engine/localenginefactory.h"
#include "engine/local_engine/localplayer.h"

namespace {

// A seat whose round engines are the third set's, as EngineVersion other than 0 chooses.
// Every move is also put to checkMyAction as a remote player's request made in the same
// state would be; a refused move is described in `refused`.
class ThirdSetPlayer : public LocalPlayer
{
public:
    ThirdSetPlayer(std::vector<std::string> *refused, int seat, unsigned uniqueId, PlayerType type,
                   const std::string &name, const std::string &avatarFile, int startCash, bool active,
                   bool stayOnTable, int button)
        : LocalPlayer(nullptr, seat, uniqueId, type, name, avatarFile, startCash, active, stayOnTable, button),
          m_refused(refused)
    {
    }
    // Keeps the hand for judged, which uses it unchecked, so a hand must be set before a round
    // engine runs.
    void setHand(HandInterface *hand) override
    {
        m_hand = hand;
        LocalPlayer::setHand(hand);
    }
    void preflopEngine() override { judged(&LocalPlayer::preflopEngine3); }
    void flopEngine() override { judged(&LocalPlayer::flopEngine3); }
    void turnEngine() override { judged(&LocalPlayer::turnEngine3); }
    void riverEngine() override { judged(&LocalPlayer::riverEngine3); }

private:
    // Lets the engine move, puts the seat and round back to their earlier state for the check,
    // then restores the result, so that the game goes on with the engine's move. A set going from
    // 20 to 60 is judged as a bet of 40.
    void judged(void (LocalPlayer::*engine)())
    {
        const std::shared_ptr<BeRoInterface> round = m_hand->getCurrentBeRo();
        // Read before the engine runs, since its move may change them.
        const int cash = getMyCash(), set = getMySet(), highest = round->getHighestSet();
        const int minimumRaise = round->getMinimumRaise();
        const bool fullBetRule = round->getFullBetRule();
        (this->*engine)();

        const int cashAfter = getMyCash(), setAfter = getMySet();
        const bool fullBetRuleAfter = round->getFullBetRule();
        const PlayerAction action = getMyAction();
        const int bet = setAfter - set;
        // checkMyAction reads the seat and the round as they were before the move.
        setMyCash(cash);
        setMySetAbsolute(set);
        round->setFullBetRule(fullBetRule);
        const bool refusedMove = checkMyAction(action, bet, highest, minimumRaise, m_hand->getSmallBlind());
        // The move must be back in place before the game continues, or the bet would be undone.
        setMyCash(cashAfter);
        setMySetAbsolute(setAfter);
        round->setFullBetRule(fullBetRuleAfter);
        if (refusedMove)
            m_refused->push_back("action " + std::to_string(action) + " adding " + std::to_string(bet) +
                                 " with cash " + std::to_string(cash) + ", set " + std::to_string(set) +
                                 ", highest set " + std::to_string(highest) + ", minimum raise " +
                                 std::to_string(minimumRaise) + (fullBetRule ? ", full-bet rule" : "") +
                                 ", small blind " + std::to_string(m_hand->getSmallBlind()) + " in round " +
                                 std::to_string(round->getMyBeRoID()));
    }

    // Not owned: points to the ComputerGame's m_refusedMoves.
    std::vector<std::string> *m_refused;
    HandInterface *m_hand = nullptr;
};

class ThirdSetFactory : public LocalEngineFactory
{
public:
    explicit ThirdSetFactory(std::vector<std::string> *refused) : LocalEngineFactory(nullptr), m_refused(refused) {}
    std::shared_ptr<PlayerInterface> createPlayer(int seat, unsigned uniqueId, PlayerType type, const std::string &name,
                                                  const std::string &avatarFile, int startCash, bool active,
                                                  bool stayOnTable, int button) override
    {
        return std::make_shared<ThirdSetPlayer>(m_refused, seat, uniqueId, type, name, avatarFile, startCash, active,
                                                stayOnTable, button);
    }

private:
    std::vector<std::string> *m_refused;
};

} // namespace

// The random source is already installed here, as m_scope is initialised before the body, so
// creating the Game can draw from it.
ComputerGame::ComputerGame(uint32_t seed, int players, bool thirdSet, const GameData &data) : m_source(seed)
{
    PlayerDataList list;
    for (int seat = 0; seat < players; ++seat) {
        auto player = std::make_shared<PlayerData>(unsigned(100 + seat), seat, playerTypeComputer,
                                                   playerRightsNormal, false);
        player->SetName("Computer " + std::to_string(seat));
        player->SetStartCash(-1);
        list.push_back(player);
    }
    StartData start;
    start.numberOfPlayers = players;
    // Taken modulo the seats while unsigned, so a large seed cannot go negative: seed 42 with 10
    // players gives dealer id 102. players must not be zero.
    start.startDealerPlayerId = unsigned(100 + int(seed % unsigned(players)));
    std::shared_ptr<EngineFactory> factory;
    if (thirdSet)
        factory = std::make_shared<ThirdSetFactory>(&m_refusedMoves);
    else
        factory = std::make_shared<LocalEngineFactory>(nullptr);
    game = std::make_unique<Game>(&driver, factory, list, data, start, 1, nullptr);
    // The Game needs the driver's address and the driver needs the finished Game, so this link
    // comes last.
    driver.setGame(game.get());
}

GameData ComputerGame::fastGameData()
{
    GameData data;
    data.startCash = 1000;
    data.firstSmallBlind = 10;
    data.raiseSmallBlindEveryHands = 4;
    data.raiseMode = raiseModeDoubleBlinds;
    return data;
}

// Sets are added because chips bet in the current round are not yet in the pot.
int ComputerGame::chipsInPlay() const
{
    int chips = game->getCurrentBoard()->getPot();
    for (const auto &seat : *game->getSeatsList())
        chips += seat->getMyCash() + seat->getMySet();
    return chips;
}

// A seat with its whole stack in its set has no cash and is left out, so ask between hands.
int ComputerGame::seatsWithChips() const
{
    int n = 0;
    for (const auto &seat : *game->getSeatsList())
        if (seat->getMyActiveStatus() && seat->getMyCash() > 0)
            ++n;
    return n;
}

void ComputerGame::countHand()
{
    ++m_counts.hands;
    int stillIn = 0;
    for (const auto &player : *game->getCurrentHand()->getActivePlayerList())
        if (player->getMyAction() != playerActionFold)
            ++stillIn;
    if (stillIn >= 2)
        ++m_counts.showdowns;
    // Moved rather than copied: zeroing the driver's numbers keeps the next hand from counting
    // these moves again.
    for (int a = 0; a < 7; ++a) {
        m_counts.actions[a] += driver.actions[a];
        driver.actions[a] = 0;
    }
    driver.clear();
}

void ComputerGame::Driver::logPlayerActionMsg(std::string playerName, int action, int setValue)
{
    // An action outside the array is not counted but is still passed on.
    if (action >= 0 && action < 7)
        ++actions[action];
    HeadlessDriver::logPlayerActionMsg(std::move(playerName), action, setValue);
}

#include "support/computergame.h"

#include <string>

#include "engine/boardinterface.h"
#include "engine/handinterface.h"
#include "engine/local_engine/localenginefactory.h"
#include "engine/local_engine/localplayer.h"

namespace {

// A seat whose round engines are the third set's, as EngineVersion other than 0 chooses.
class ThirdSetPlayer : public LocalPlayer
{
public:
    using LocalPlayer::LocalPlayer;
    void preflopEngine() override { preflopEngine3(); }
    void flopEngine() override { flopEngine3(); }
    void turnEngine() override { turnEngine3(); }
    void riverEngine() override { riverEngine3(); }
};

class ThirdSetFactory : public LocalEngineFactory
{
public:
    ThirdSetFactory() : LocalEngineFactory(nullptr) {}
    std::shared_ptr<PlayerInterface> createPlayer(int seat, unsigned uniqueId, PlayerType type, const std::string &name,
                                                  const std::string &avatarFile, int startCash, bool active,
                                                  bool stayOnTable, int button) override
    {
        return std::make_shared<ThirdSetPlayer>(nullptr, seat, uniqueId, type, name, avatarFile, startCash, active,
                                                stayOnTable, button);
    }
};

} // namespace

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
    start.startDealerPlayerId = unsigned(100 + int(seed % unsigned(players)));
    std::shared_ptr<EngineFactory> factory;
    if (thirdSet)
        factory = std::make_shared<ThirdSetFactory>();
    else
        factory = std::make_shared<LocalEngineFactory>(nullptr);
    game = std::make_unique<Game>(&driver, factory, list, data, start, 1, nullptr);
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

int ComputerGame::chipsInPlay() const
{
    int chips = game->getCurrentBoard()->getPot();
    for (const auto &seat : *game->getSeatsList())
        chips += seat->getMyCash() + seat->getMySet();
    return chips;
}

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
    for (int a = 0; a < 7; ++a) {
        m_counts.actions[a] += driver.actions[a];
        driver.actions[a] = 0;
    }
    driver.clear();
}

void ComputerGame::Driver::logPlayerActionMsg(std::string playerName, int action, int setValue)
{
    if (action >= 0 && action < 7)
        ++actions[action];
    HeadlessDriver::logPlayerActionMsg(std::move(playerName), action, setValue);
}

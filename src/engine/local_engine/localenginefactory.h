/*
 * Declares the local implementation of EngineFactory, which supplies matching hands, boards,
 * players and betting rounds. Its one piece of state is the configuration pointer given at
 * construction and forwarded to players.
 */
#pragma once

#include "engine/enginefactory.h"

class ConfigFile;

// The factory of the local engine, used by local games and by every table of the internal
// server.
class LocalEngineFactory : public EngineFactory
{
public:
    explicit LocalEngineFactory(ConfigFile *config);
    ~LocalEngineFactory() override;

    std::shared_ptr<HandInterface> createHand(std::shared_ptr<EngineFactory> factory, GuiInterface *gui,
                                              std::shared_ptr<BoardInterface> board, Log *log, PlayerList seats,
                                              PlayerList activePlayers, PlayerList runningPlayers, int handId,
                                              int startQuantityPlayers, unsigned dealerPosition, int smallBlind,
                                              int startCash) override;
    std::shared_ptr<BoardInterface> createBoard() override;
    std::shared_ptr<PlayerInterface> createPlayer(int seat, unsigned uniqueId, PlayerType type,
                                                  const std::string &name, const std::string &avatarFile,
                                                  int startCash, bool active, bool stayOnTable, int button) override;
    // Returns one object per GameState value, in that order. LocalHand calls it while still under
    // construction and passes itself as hand.
    std::vector<std::shared_ptr<BeRoInterface>> createBeRo(HandInterface *hand, unsigned dealerPosition,
                                                           int smallBlind) override;

private:
    // Borrowed, not owned: the defaulted destructor leaves it alone, so the caller must keep the
    // configuration alive.
    ConfigFile *myConfig;
};

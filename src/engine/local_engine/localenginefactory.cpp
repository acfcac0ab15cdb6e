/*
 * Creates the concrete objects of the local engine and hands them out as pointers to the engine's
 * interfaces, so callers never name the local classes. Players receive the stored configuration
 * pointer, while boards and hands are built without it. A new hand calls back into createBeRo from
 * its own constructor, through the factory pointer passed to createHand.
 */
#include "engine/local_engine/localenginefactory.h"

#include "engine/local_engine/localberopostriver.h"
#include "engine/local_engine/localberopreflop.h"
#include "engine/local_engine/localboard.h"
#include "engine/local_engine/localhand.h"
#include "engine/local_engine/localplayer.h"

LocalEngineFactory::LocalEngineFactory(ConfigFile *config) : myConfig(config) {}

LocalEngineFactory::~LocalEngineFactory() = default;

// The hand keeps its own shared pointer to the factory, which is why one comes in as an argument:
// a plain this could not share ownership.
std::shared_ptr<HandInterface> LocalEngineFactory::createHand(std::shared_ptr<EngineFactory> factory, GuiInterface *gui,
                                                              std::shared_ptr<BoardInterface> board, Log *log,
                                                              PlayerList seats, PlayerList activePlayers,
                                                              PlayerList runningPlayers, int handId,
                                                              int startQuantityPlayers, unsigned dealerPosition,
                                                              int smallBlind, int startCash)
{
    return std::make_shared<LocalHand>(factory, gui, board, log, seats, activePlayers, runningPlayers, handId,
                                       startQuantityPlayers, dealerPosition, smallBlind, startCash);
}

std::shared_ptr<BoardInterface> LocalEngineFactory::createBoard()
{
    return std::make_shared<LocalBoard>();
}

std::shared_ptr<PlayerInterface> LocalEngineFactory::createPlayer(int seat, unsigned uniqueId, PlayerType type,
                                                                  const std::string &name,
                                                                  const std::string &avatarFile, int startCash,
                                                                  bool active, bool stayOnTable, int button)
{
    // The player stores this same configuration pointer, so the configuration has to outlive the
    // players as well as the factory.
    return std::make_shared<LocalPlayer>(myConfig, seat, uniqueId, type, name, avatarFile, startCash, active,
                                         stayOnTable, button);
}

std::vector<std::shared_ptr<BeRoInterface>> LocalEngineFactory::createBeRo(HandInterface *hand,
                                                                           unsigned dealerPosition, int smallBlind)
{
    // The order is a contract: LocalHand indexes this vector with GameState, from pre-flop at the
    // front to post-river at the end. Moving an entry would make getCurrentBeRo return the rules
    // of another round.
    return {std::make_shared<LocalBeRoPreflop>(hand, dealerPosition, smallBlind),
            std::make_shared<LocalBeRoFlop>(hand, dealerPosition, smallBlind),
            std::make_shared<LocalBeRoTurn>(hand, dealerPosition, smallBlind),
            std::make_shared<LocalBeRoRiver>(hand, dealerPosition, smallBlind),
            std::make_shared<LocalBeRoPostRiver>(hand, dealerPosition, smallBlind)};
}

/*
 * Creates the hand, board, players and betting rounds of a network game and gives them all one
 * mutex. The hand calls back into a factory for its rounds while it is being constructed, so
 * createBeRo runs inside createHand when the caller passes this same factory.
 */
#include "net/client/clientenginefactory.h"

#include "net/client/clientbero.h"
#include "net/client/clientboard.h"
#include "net/client/clienthand.h"
#include "net/client/clientplayer.h"

// Made once, before any object exists. Every object shares its ownership, so the mutex lives on
// even if the factory goes first.
ClientEngineFactory::ClientEngineFactory() : m_mirrorMutex(std::make_shared<MirrorMutex>()) {}

ClientEngineFactory::~ClientEngineFactory() = default;

// The factory parameter is the one the new hand keeps and asks for its betting rounds; the mutex
// comes from this object.
std::shared_ptr<HandInterface> ClientEngineFactory::createHand(std::shared_ptr<EngineFactory> factory,
                                                               GuiInterface *gui, std::shared_ptr<BoardInterface> board,
                                                               Log *log, PlayerList seats, PlayerList activePlayers,
                                                               PlayerList runningPlayers, int handId,
                                                               int startQuantityPlayers, unsigned dealerPosition,
                                                               int smallBlind, int startCash)
{
    return std::make_shared<ClientHand>(m_mirrorMutex, factory, gui, board, log, seats, activePlayers,
                                        runningPlayers, handId, startQuantityPlayers, dealerPosition, smallBlind,
                                        startCash);
}

std::shared_ptr<BoardInterface> ClientEngineFactory::createBoard()
{
    return std::make_shared<ClientBoard>(m_mirrorMutex);
}

std::shared_ptr<PlayerInterface> ClientEngineFactory::createPlayer(int seat, unsigned uniqueId, PlayerType type,
                                                                   const std::string &name,
                                                                   const std::string &avatarFile, int startCash,
                                                                   bool active, bool stayOnTable, int button)
{
    return std::make_shared<ClientPlayer>(m_mirrorMutex, nullptr, seat, uniqueId, type, name, avatarFile, startCash,
                                          active, stayOnTable, button);
}

// The dealer position is not needed here, as the rounds only store values. Each round starts with
// a minimum raise of twice smallBlind.
std::vector<std::shared_ptr<BeRoInterface>> ClientEngineFactory::createBeRo(HandInterface *hand, unsigned,
                                                                            int smallBlind)
{
    std::vector<std::shared_ptr<BeRoInterface>> rounds;
    // ClientHand indexes the result by GameState, so the rounds must be pushed in enum order
    // without gaps. The upper bound is inclusive: the post-river round gets an object too.
    for (int round = gameStatePreflop; round <= gameStatePostRiver; ++round)
        rounds.push_back(
            std::make_shared<ClientBeRo>(m_mirrorMutex, static_cast<GameState>(round), hand, smallBlind));
    return rounds;
}

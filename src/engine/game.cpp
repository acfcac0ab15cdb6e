/*
 * Carries a game's state from hand to hand. The constructor seats the players and shares its three
 * lists with the board; after that each hand takes initHand, which settles blinds, players and
 * dealer and creates the hand, and then startHand, which sets it going. The lists are edited in
 * place and not replaced, because the board and the hands are given pointers to the same lists.
 * Setup errors that leave no usable dealer are thrown as LocalException.
 */
#include "engine/game.h"

#include <algorithm>

#include "engine/boardinterface.h"
#include "engine/berointerface.h"
#include "engine/enginefactory.h"
#include "engine/guiinterface.h"
#include "engine/handinterface.h"
#include "engine/localexception.h"
#include "engine/log.h"

Game::Game(GuiInterface *gui, std::shared_ptr<EngineFactory> factory, const PlayerDataList &playerDataList,
           const GameData &gameData, const StartData &startData, int gameId, Log *log)
    : myFactory(factory), myGui(gui), myLog(log), startQuantityPlayers(startData.numberOfPlayers),
      startCash(gameData.startCash), startSmallBlind(gameData.firstSmallBlind), myGameID(gameId),
      currentSmallBlind(gameData.firstSmallBlind), dealerPosition(startData.startDealerPlayerId),
      myGameData(gameData), blindsList(gameData.manualBlindsList)
{
    // Checked before anything is built, so a start record naming an unknown dealer ends
    // construction early.
    const bool dealerKnown = std::any_of(playerDataList.begin(), playerDataList.end(),
                                         [this](const std::shared_ptr<PlayerData> &data) {
                                             return data->GetUniqueId() == dealerPosition;
                                         });
    if (!dealerKnown)
        throw LocalException(__FILE__, __LINE__, ERR_DEALER_NOT_FOUND);

    currentBoard = myFactory->createBoard();
    seatsList = std::make_shared<std::list<std::shared_ptr<PlayerInterface>>>();
    activePlayerList = std::make_shared<std::list<std::shared_ptr<PlayerInterface>>>();
    runningPlayerList = std::make_shared<std::list<std::shared_ptr<PlayerInterface>>>();

    auto record = playerDataList.begin();
    // Ten seats are made however many players there are. Records fill them in order, and a seat
    // without one becomes a nameless computer player with id 0. Only seats below
    // startQuantityPlayers are active.
    for (int i = 0; i < 10; ++i) {
        unsigned uniqueId = 0;
        PlayerType type = playerTypeComputer;
        std::string name, avatar, guid;
        int cash = startCash;
        if (record != playerDataList.end()) {
            const PlayerData &data = **record;
            uniqueId = data.GetUniqueId();
            type = data.GetType();
            name = data.GetName();
            avatar = data.GetAvatarFile();
            guid = data.GetGuid();
            // A negative value means that the player has no cash of his own and gets the game's
            // start cash; 0 is taken as it is.
            if (data.GetStartCash() >= 0)
                cash = data.GetStartCash();
            ++record;
        }
        const bool active = i < startQuantityPlayers;
        std::shared_ptr<PlayerInterface> seat =
            myFactory->createPlayer(i, uniqueId, type, name, avatar, cash, active, type == playerTypeHuman, buttonNone);
        seat->setIsSessionActive(true);
        seat->setMyGuid(guid);
        seatsList->push_back(seat);
        if (active)
            activePlayerList->push_back(seat);
    }
    *runningPlayerList = *activePlayerList;
    currentBoard->setPlayerLists(seatsList, activePlayerList, runningPlayerList);

    // game history: the new game is recorded here (Log::logNewGameMsg with the game id, the
    // start cash, the first small blind, the dealer's seat number + 1 and the seats).
    if (myLog) {
        const std::shared_ptr<PlayerInterface> dealer = getPlayerByUniqueId(dealerPosition);
        // The log gets seat numbers counted from 1, which leaves 0 to mean that no dealer was
        // found.
        myLog->logNewGameMsg(myGameID, startCash, startSmallBlind, dealer ? unsigned(dealer->getMyID() + 1) : 0u,
                             seatsList);
    }

    // Started last, so the minutes for the blind raises count from the end of the setup.
    blindsTimer.reset();
    blindsTimer.start();
}

Game::~Game() = default;

void Game::initHand()
{
    ++currentHandID;
    // Must follow the new hand number, which the hand-based interval compares, and precede
    // createHand, which receives the resulting blind.
    raiseBlinds();

    for (const auto &seat : *seatsList)
        seat->setMyAction(playerActionNone, false);

    // A player without chips leaves the active list but keeps his seat in seatsList. Erasing
    // returns the next iterator, so the loop advances by hand in the other branch only.
    for (auto it = activePlayerList->begin(); it != activePlayerList->end();) {
        if ((*it)->getMyCash() == 0) {
            (*it)->setMyActiveStatus(false);
            it = activePlayerList->erase(it);
        } else {
            ++it;
        }
    }
    runningPlayerList->clear();
    runningPlayerList->insert(runningPlayerList->end(), activePlayerList->begin(), activePlayerList->end());

    // The hand gets the dealer chosen at the end of the previous call, or the starting dealer for
    // the first hand; the move below only affects the next hand.
    currentHand = myFactory->createHand(myFactory, myGui, currentBoard, myLog, seatsList, activePlayerList,
                                        runningPlayerList, currentHandID, startQuantityPlayers, dealerPosition,
                                        currentSmallBlind, startCash);

    // The search walks the seats and not the active list, because the present dealer may just have
    // been dropped from the latter.
    PlayerListIterator it = currentHand->getSeatIt(dealerPosition);
    if (it == seatsList->end())
        throw LocalException(__FILE__, __LINE__, ERR_SEAT_NOT_FOUND);
    // As many steps as there are seats bring the walk back to the dealer himself, so a sole active
    // player is still found. Falling out of the loop means that nobody is active.
    for (size_t step = 0; step < seatsList->size(); ++step) {
        if (++it == seatsList->end())
            it = seatsList->begin();
        if (currentHand->getActivePlayerIt((*it)->getMyUniqueID()) != activePlayerList->end()) {
            dealerPosition = (*it)->getMyUniqueID();
            return;
        }
    }
    throw LocalException(__FILE__, __LINE__, ERR_NEXT_DEALER_NOT_FOUND);
}

// Needs initHand first, since there is no current hand before it. The table is cleared and the new
// hand announced before play starts.
void Game::startHand()
{
    myGui->nextRoundCleanGui();
    myGui->logNewGameHandMsg(myGameID, currentHandID);
    myGui->flushLogAtGame(myGameID);
    currentHand->start();
}

void Game::raiseBlinds()
{
    if (myGameData.raiseIntervalMode == raiseIntervalHands) {
        // The last raise starts out as hand 1, so an interval of 5 raises at hand 6 and then at
        // hand 11, giving five full hands at each level.
        if (currentHandID < myGameData.raiseSmallBlindEveryHands + lastHandBlindsRaised)
            return;
        lastHandBlindsRaised = currentHandID;
    } else {
        // The stopwatch value is divided as microseconds, and whole minutes are kept.
        const int minutes = int(blindsTimer.elapsed() / 60000000);
        if (minutes < myGameData.raiseSmallBlindEveryMinutes + lastTimeBlindsRaised)
            return;
        // Stores the actual minute and not the planned one. With a 10-minute interval, a hand that
        // begins at minute 13 raises the blind, and the next raise is due from minute 23. However
        // long a hand took, one call raises by one level.
        lastTimeBlindsRaised = minutes;
    }

    if (myGameData.raiseMode == raiseModeDoubleBlinds) {
        currentSmallBlind *= 2;
    } else if (!blindsList.empty()) {
        // The manual levels are used up from the front; once the list is empty, the mode for
        // afterwards decides, and a mode other than the two below keeps the blind as it is.
        currentSmallBlind = blindsList.front();
        blindsList.pop_front();
    } else if (myGameData.afterManualBlindsMode == afterManualBlindsRaiseByValue) {
        currentSmallBlind += myGameData.afterManualBlindsRaiseValue;
    } else if (myGameData.afterManualBlindsMode == afterManualBlindsDouble) {
        currentSmallBlind *= 2;
    }

    // 64-bit so that a large start cash cannot wrap the cap into a negative blind.
    const long long cap = (static_cast<long long>(startCash) * startQuantityPlayers) / 2;
    // Ten players with 1000 each give a cap of 5000; a blind that reaches it stays there on later
    // raises.
    currentSmallBlind = int(std::min<long long>(currentSmallBlind, cap));
}

// Searches all seats, including inactive ones, and returns the first match or null. Seats built
// without a player record share id 0, so that id does not single out a player.
std::shared_ptr<PlayerInterface> Game::getPlayerByUniqueId(unsigned id) const
{
    for (const auto &seat : *seatsList)
        if (seat->getMyUniqueID() == id)
            return seat;
    return nullptr;
}

std::shared_ptr<PlayerInterface> Game::getPlayerByNumber(int number) const
{
    for (const auto &seat : *seatsList)
        if (seat->getMyID() == number)
            return seat;
    return nullptr;
}

std::shared_ptr<PlayerInterface> Game::getPlayerByName(const std::string &name) const
{
    for (const auto &seat : *seatsList)
        if (seat->getMyName() == name)
            return seat;
    return nullptr;
}

// Requires a current hand. Unlike the lookups above it throws instead of returning null, so
// callers can use the result directly.
std::shared_ptr<PlayerInterface> Game::getCurrentPlayer() const
{
    const std::shared_ptr<PlayerInterface> player =
        getPlayerByUniqueId(currentHand->getCurrentBeRo()->getCurrentPlayersTurnId());
    if (!player)
        throw LocalException(__FILE__, __LINE__, ERR_CURRENT_PLAYER_NOT_FOUND);
    return player;
}

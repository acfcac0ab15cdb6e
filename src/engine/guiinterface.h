#pragma once

#include <memory>
#include <string>

#include "engine/clientcallback.h"
#include "engine/gamedata.h"
#include "engine/servercallback.h"

class Session;
class gameTableImpl;
class guiLog;

// The one front end of the engine, the network client and the internal server. Callers
// never read a result from it, except the start window and table from the three getters;
// the engine calls it on its own thread and never owns it.
class GuiInterface : public ClientCallback, public ServerCallback
{
public:
    ~GuiInterface() override {}

    virtual void initGui(int speed) = 0;
    virtual std::shared_ptr<Session> getSession() = 0;
    virtual void setSession(std::shared_ptr<Session> session) = 0;
    virtual gameTableImpl *getGameTable() const = 0;
    virtual guiLog *getGuiLog() const = 0;

    virtual void refreshSet() const = 0;
    virtual void refreshCash() const = 0;
    // -1 in either argument redraws every seat from the players' own actions.
    virtual void refreshAction(int seat, int action) const = 0;
    virtual void refreshChangePlayer() const = 0;
    virtual void refreshPot() const = 0;
    virtual void refreshGroupbox(int seat, int status) const = 0;
    virtual void refreshAll() const = 0;
    virtual void refreshPlayerName() const = 0;
    virtual void refreshButton() const = 0;
    virtual void refreshGameLabels(GameState state) const = 0;
    virtual void setPlayerAvatar(int myUniqueID, const std::string &myAvatar) const = 0;
    // Returns once every update requested earlier by the calling thread has been carried out.
    virtual void waitForGuiUpdateDone() const = 0;

    virtual void dealBeRoCards(int myBeRoID) = 0;
    virtual void dealHoleCards() = 0;
    virtual void dealFlopCards() = 0;
    virtual void dealTurnCard() = 0;
    virtual void dealRiverCard() = 0;

    virtual void nextPlayerAnimation() = 0;
    virtual void beRoAnimation2(int myBeRoID) = 0;
    virtual void preflopAnimation1() = 0;
    virtual void preflopAnimation2() = 0;
    virtual void flopAnimation1() = 0;
    virtual void flopAnimation2() = 0;
    virtual void turnAnimation1() = 0;
    virtual void turnAnimation2() = 0;
    virtual void riverAnimation1() = 0;
    virtual void riverAnimation2() = 0;
    virtual void postRiverAnimation1() = 0;
    virtual void postRiverRunAnimation1() = 0;
    virtual void flipHolecardsAllIn() = 0;
    virtual void nextRoundCleanGui() = 0;
    // Stops the front end's pacing of the hand before it returns; a front end without pacing
    // has nothing to do.
    virtual void prepareForNewHand() {}
    // From any thread, when a network client stops while its thread waits in
    // waitForGuiUpdateDone or prepareForNewHand: that wait returns. A front end whose waits
    // return at once has nothing to do.
    virtual void releaseGuiUpdateWait() {}

    virtual void meInAction() = 0;
    virtual void updateMyButtonsState() = 0;
    virtual void disableMyButtons() = 0;
    virtual void startTimeoutAnimation(int playerId, int timeoutSec) = 0;
    virtual void stopTimeoutAnimation(int playerId) = 0;

    virtual void startVoteOnKick(unsigned playerId, unsigned petitionStarterId, int timeoutSec,
                                 int numVotesNeededToKick) = 0;
    virtual void changeVoteOnKickButtonsState(bool showHide) = 0;
    virtual void refreshVotesMonitor(int currentVotes, int numVotesNeededToKick) = 0;
    virtual void endVoteOnKick() = 0;

    virtual void logPlayerActionMsg(std::string playerName, int action, int setValue) = 0;
    virtual void logNewGameHandMsg(int gameID, int handID) = 0;
    virtual void logPlayerWinsMsg(std::string playerName, int pot, bool main) = 0;
    virtual void logPlayerSitsOut(std::string playerName) = 0;
    virtual void logNewBlindsSetsMsg(int sbSet, int bbSet, std::string sbName, std::string bbName) = 0;
    virtual void logDealBoardCardsMsg(int roundID, int card1, int card2, int card3, int card4,
                                      int card5) = 0;
    virtual void logFlipHoleCardsMsg(std::string playerName, int card1, int card2, int cardsValueInt,
                                     std::string showHas) = 0;
    virtual void logPlayerWinGame(std::string playerName, int gameID) = 0;
    // A seat drawn under a stand-in (its player's name had not come yet) got its player's
    // name: the log pane writes the name wherever it wrote the stand-in.
    virtual void logPlayerRenamed(std::string standIn, std::string playerName) = 0;
    virtual void flushLogAtGame(int gameID) = 0;
    virtual void flushLogAtHand() = 0;

    // The internal server's reports, declared again after the front end's own operations.
    void SignalNetServerSuccess(int actionID) override = 0;
    void SignalNetServerError(int errorID, int osErrorID) override = 0;
};

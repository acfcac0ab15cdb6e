/*
 * Stands in for a real front end in tests: callbacks from the engine and the network client become
 * text entries in one shared list, which a test then counts, copies or waits on. Calls may arrive
 * on a client's thread as well as the test's own, so the list has a mutex and a condition
 * variable. A second pair serves the stall switch, which makes the engine's wait for the table
 * block until it is released. Set the hooks, the session and the stall switch before starting the
 * thread that will meet them.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include <string>
#include <vector>

#include "engine/guiinterface.h"

// A front end that does nothing but write down every call it receives, one text per call
// ("refreshAction(3,0)"), so that tests can check what the engine or the network layers
// reported, and in which order.
class FakeGuiInterface : public GuiInterface
{
public:
    // Mutable because the const overrides, such as the refresh calls, have to append to it.
    // Reading it directly takes no lock, so do that only while no other thread can be recording;
    // otherwise use snapshot.
    mutable std::vector<std::string> calls;
    // Runs on the caller's thread when the waiting dialog is asked for, before the call is
    // written down: what the caller has done by then.
    std::function<void()> onWaitDialog;
    // Runs on the caller's thread when a game is handed over, before the call is written
    // down: the game as the front end first sees it.
    std::function<void(const std::shared_ptr<Game> &)> onGameStart;

    // Number of recorded calls whose text starts with the given prefix ("dealBeRoCards(").
    int count(const std::string &prefix) const;
    // Empties the call list only: the session, the hooks, the stall flag and the release count
    // stay as they are. It takes callsMutex, which is not recursive, so code that already holds
    // that lock must not call it.
    void clear()
    {
        std::lock_guard<std::mutex> lock(callsMutex);
        calls.clear();
    }
    // For callers on other threads (a network client): a copy taken under the lock, and a
    // bounded wait until at least n calls start with the prefix.
    std::vector<std::string> snapshot() const;
    // The number n is a total since the last clear, not a number of new calls: with two matches
    // already listed, waiting for 2 is met at once, and waiting for one more means passing 3. End
    // the prefix at a delimiter where numbers matter, since "refreshAction(3" also matches
    // "refreshAction(30,0)" while "refreshAction(3," does not. The wait is bounded, so check the
    // result before relying on the calls being there.
    bool waitForCount(const std::string &prefix, int n,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) const;

    // The override keyword on these declarations turns a changed signature in the interface into a
    // compile error; without it the fake would quietly gain an unrelated function and the call
    // would go unrecorded.
    void SignalNetClientConnect(int actionID) override;
    void SignalNetClientGameInfo(int actionID) override;
    void SignalNetClientError(int errorID, int osErrorID) override;
    void SignalNetClientNotification(int notificationId) override;
    void SignalNetClientRequestsTooFast(unsigned retryAfterSec) override;
    void SignalNetClientStatsUpdate(const ServerStats &stats) override;
    void SignalNetClientPingUpdate(unsigned minPing, unsigned avgPing, unsigned maxPing) override;
    void SignalNetClientShowTimeoutDialog(NetTimeoutReason reason, unsigned remainingSec) override;
    void SignalNetClientRemovedFromGame(int notificationId) override;
    void SignalNetClientGameListNew(unsigned gameId) override;
    void SignalNetClientGameListRemove(unsigned gameId) override;
    void SignalNetClientGameListUpdateMode(unsigned gameId, GameMode mode) override;
    void SignalNetClientGameListUpdateAdmin(unsigned gameId, unsigned adminPlayerId) override;
    void SignalNetClientGameListPlayerJoined(unsigned gameId, unsigned playerId) override;
    void SignalNetClientGameListPlayerLeft(unsigned gameId, unsigned playerId) override;
    void SignalNetClientGameListSpectatorJoined(unsigned gameId, unsigned playerId) override;
    void SignalNetClientGameListSpectatorLeft(unsigned gameId, unsigned playerId) override;
    // The hook onGameStart receives the pointer by const reference, so a test that wants the game
    // after the hook returns must copy the shared_ptr.
    void SignalNetClientGameStart(std::shared_ptr<Game> game) override;
    void SignalNetClientSelfJoined(unsigned playerId, const std::string &playerName, bool isGameAdmin) override;
    void SignalNetClientPlayerJoined(unsigned playerId, const std::string &playerName, bool isGameAdmin) override;
    void SignalNetClientPlayerChanged(unsigned playerId, const std::string &newPlayerName) override;
    void SignalNetClientPlayerLeft(unsigned playerId, const std::string &playerName, int removeReason) override;
    void SignalNetClientSpectatorJoined(unsigned playerId, const std::string &playerName) override;
    void SignalNetClientSpectatorLeft(unsigned playerId, const std::string &playerName, int removeReason) override;
    void SignalNetClientNewGameAdmin(unsigned playerId, const std::string &playerName) override;
    void SignalNetClientGameChatMsg(const std::string &playerName, const std::string &msg) override;
    void SignalNetClientLobbyChatMsg(const std::string &playerName, const std::string &msg) override;
    void SignalNetClientPrivateChatMsg(const std::string &playerName, const std::string &msg) override;
    // Both overloads are overridden together, because overriding just one would hide the other
    // from calls made through this class.
    void SignalNetClientMsgBox(const std::string &msg) override;
    void SignalNetClientMsgBox(unsigned msgId) override;
    // A test's onWaitDialog hook runs inside this call, so the calling thread gets no further
    // until the hook returns.
    void SignalNetClientWaitDialog() override;
    void SignalNetClientServerListAdd(unsigned serverId) override;
    void SignalNetClientServerListClear() override;
    void SignalNetClientServerListShow() override;
    void SignalNetClientLoginShow() override;
    void SignalNetClientRejoinPossible(unsigned gameId) override;
    void SignalNetClientPostRiverShowCards(unsigned playerId) override;
    void SignalLobbyPlayerJoined(unsigned playerId, const std::string &nickName) override;
    void SignalLobbyPlayerKicked(const std::string &nickName, const std::string &byWhom,
                                 const std::string &reason) override;
    void SignalLobbyPlayerLeft(unsigned playerId) override;
    void SignalSelfGameInvitation(unsigned gameId, unsigned playerIdFrom) override;
    void SignalPlayerGameInvitation(unsigned gameId, unsigned playerIdWho, unsigned playerIdFrom) override;
    void SignalRejectedGameInvitation(unsigned gameId, unsigned playerIdWho,
                                      DenyGameInvitationReason reason) override;

    void initGui(int speed) override;
    // Hands out shared ownership and takes no lock, so the session has to be set before another
    // thread can ask for it.
    std::shared_ptr<Session> getSession() override { return session; }
    // Keeps the session alive until another one, or null, replaces it or this object is destroyed.
    // If the session in turn owns this front end through a shared_ptr, pass null at the end to
    // break the cycle.
    void setSession(std::shared_ptr<Session> s) override { session = s; }
    // There is no table or log widget behind this fake, so code under test must cope with null
    // from both getters.
    gameTableImpl *getGameTable() const override { return nullptr; }
    guiLog *getGuiLog() const override { return nullptr; }

    void refreshSet() const override;
    void refreshCash() const override;
    void refreshAction(int seat, int action) const override;
    void refreshChangePlayer() const override;
    void refreshPot() const override;
    void refreshGroupbox(int seat, int status) const override;
    void refreshAll() const override;
    void refreshPlayerName() const override;
    void refreshButton() const override;
    void refreshGameLabels(GameState state) const override;
    void setPlayerAvatar(int myUniqueID, const std::string &myAvatar) const override;
    // Const in the interface, which is why the stall mutex, its condition variable and the release
    // count are mutable.
    void waitForGuiUpdateDone() const override;
    void releaseGuiUpdateWait() override;
    // When set, waitForGuiUpdateDone blocks like a table that does not answer, until
    // releaseGuiUpdateWait lets it go.
    void setStallGuiWaits(bool stall)
    {
        // Changes the flag under the lock but notifies nobody, so passing false is not the way to
        // wake a thread that is already blocked. Call releaseGuiUpdateWait for that, and do so
        // before joining the thread, or the join waits on a thread that cannot finish.
        std::lock_guard<std::mutex> lock(stallMutex);
        stallGuiWaits = stall;
    }

    void dealBeRoCards(int myBeRoID) override;
    void dealHoleCards() override;
    void dealFlopCards() override;
    void dealTurnCard() override;
    void dealRiverCard() override;

    void nextPlayerAnimation() override;
    void beRoAnimation2(int myBeRoID) override;
    void preflopAnimation1() override;
    void preflopAnimation2() override;
    void flopAnimation1() override;
    void flopAnimation2() override;
    void turnAnimation1() override;
    void turnAnimation2() override;
    void riverAnimation1() override;
    void riverAnimation2() override;
    void postRiverAnimation1() override;
    void postRiverRunAnimation1() override;
    void flipHolecardsAllIn() override;
    void nextRoundCleanGui() override;
    void prepareForNewHand() override;

    void meInAction() override;
    void updateMyButtonsState() override;
    void disableMyButtons() override;
    void startTimeoutAnimation(int playerId, int timeoutSec) override;
    void stopTimeoutAnimation(int playerId) override;

    void startVoteOnKick(unsigned playerId, unsigned petitionStarterId, int timeoutSec,
                         int numVotesNeededToKick) override;
    void changeVoteOnKickButtonsState(bool showHide) override;
    void refreshVotesMonitor(int currentVotes, int numVotesNeededToKick) override;
    void endVoteOnKick() override;

    void logPlayerActionMsg(std::string playerName, int action, int setValue) override;
    void logNewGameHandMsg(int gameID, int handID) override;
    void logPlayerWinsMsg(std::string playerName, int pot, bool main) override;
    void logPlayerSitsOut(std::string playerName) override;
    void logNewBlindsSetsMsg(int sbSet, int bbSet, std::string sbName, std::string bbName) override;
    void logDealBoardCardsMsg(int roundID, int card1, int card2, int card3, int card4, int card5) override;
    void logFlipHoleCardsMsg(std::string playerName, int card1, int card2, int cardsValueInt,
                             std::string showHas) override;
    void logPlayerWinGame(std::string playerName, int gameID) override;
    void logPlayerRenamed(std::string standIn, std::string playerName) override;
    void flushLogAtGame(int gameID) override;
    void flushLogAtHand() override;

    void SignalNetServerSuccess(int actionID) override;
    void SignalNetServerError(int errorID, int osErrorID) override;

protected:
    // Writes "name(a,b,...)" to the call list; const so the const refreshes can record too.
    template <typename... Args> void record(const char *name, const Args &...args) const;

private:
    int countLocked(const std::string &prefix) const;

    std::shared_ptr<Session> session;
    // Guards calls. Mutable so that const members can lock it.
    mutable std::mutex callsMutex;
    // Mutable because waiting and notifying are non-const operations, while waitForCount and
    // record are const.
    mutable std::condition_variable callsChanged;
    // Separate from callsMutex, so flipping the stall switch does not compete with threads that
    // are recording.
    mutable std::mutex stallMutex;
    mutable std::condition_variable stallReleased;
    bool stallGuiWaits = false;
    // Mutable, unlike the flag above, so that a const member can change the count too.
    mutable int stallReleases = 0;
};

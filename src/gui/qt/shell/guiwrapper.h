/*
 * Declares the single object through which non-GUI code reaches the table, the log pane and the
 * start window. Construction creates the first two, so their accessors work from then on, while
 * the start window comes from outside and may be absent. Most methods only hand a report over and
 * return, without waiting for it to be shown. The class keeps no game state of its own, just four
 * pointers that are set during construction and not changed afterwards.
 */
#pragma once

#include <memory>
#include <string>

#include "engine/guiinterface.h"

// Forward declarations are enough because only pointers appear here; code that calls into these
// classes must include their own headers.
class ConfigFile;
class gameTableImpl;
class guiLog;
class startWindowImpl;

// The front end's GuiInterface: every report of the engine, the network client and the
// internal server becomes a signal of the table window, the log pane or the start window.
// Signals emitted on a worker thread are queued to the GUI thread in the order of emission;
// the two waiting operations block the network client until the GUI thread has caught up.
class GuiWrapper : public GuiInterface
{
public:
    // The window may be null, but if given it must outlive the wrapper's use, since the bare
    // pointer is kept and a destroyed window would not be noticed. The configuration is handed to
    // both the table and the log pane.
    GuiWrapper(ConfigFile *config, startWindowImpl *window);
    // Defined in the source file because it deletes the log pane, which needs the complete guiLog
    // type; with only the forward declaration its destructor might not run.
    ~GuiWrapper() override;
    // A copy would hold the same log pane pointer, and both destructors would delete it.
    GuiWrapper(const GuiWrapper &) = delete;
    GuiWrapper &operator=(const GuiWrapper &) = delete;

    // ClientCallback
    void SignalNetClientConnect(int actionID) override;
    void SignalNetClientGameInfo(int actionID) override;
    void SignalNetClientError(int errorID, int osErrorID) override;
    void SignalNetClientNotification(int notificationId) override;
    void SignalNetClientRequestsTooFast(unsigned retryAfterSec) override;
    void SignalNetClientStatsUpdate(const ServerStats &stats) override;
    // One of the few client reports meant for the table, so it works without a start window.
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
    // Taken by value: the wrapper gets its own share of the game, which is passed along until the
    // GUI thread has taken it over.
    void SignalNetClientGameStart(std::shared_ptr<Game> game) override;
    void SignalNetClientSelfJoined(unsigned playerId, const std::string &playerName, bool isGameAdmin) override;
    void SignalNetClientPlayerJoined(unsigned playerId, const std::string &playerName, bool isGameAdmin) override;
    void SignalNetClientPlayerChanged(unsigned playerId, const std::string &newPlayerName) override;
    void SignalNetClientPlayerLeft(unsigned playerId, const std::string &playerName, int removeReason) override;
    void SignalNetClientSpectatorJoined(unsigned playerId, const std::string &playerName) override;
    // The reason reaches the log pane only as 1 or 0, unlike the player version, which keeps the
    // full value.
    void SignalNetClientSpectatorLeft(unsigned playerId, const std::string &playerName, int removeReason) override;
    void SignalNetClientNewGameAdmin(unsigned playerId, const std::string &playerName) override;
    void SignalNetClientGameChatMsg(const std::string &playerName, const std::string &msg) override;
    void SignalNetClientLobbyChatMsg(const std::string &playerName, const std::string &msg) override;
    void SignalNetClientPrivateChatMsg(const std::string &playerName, const std::string &msg) override;
    // Two overloads, one for a finished text and one for a message id.
    void SignalNetClientMsgBox(const std::string &msg) override;
    void SignalNetClientMsgBox(unsigned msgId) override;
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
    void SignalRejectedGameInvitation(unsigned gameId, unsigned playerIdWho, DenyGameInvitationReason reason) override;

    // GuiInterface
    void initGui(int speed) override;
    // Null without a start window. What setSession() is given has no influence on this result.
    std::shared_ptr<Session> getSession() override;
    void setSession(std::shared_ptr<Session> session) override;
    // This and the next accessor lend out a bare pointer. Calls made through it run directly on
    // the caller's thread, without the queueing that the signals provide, so worker threads should
    // prefer the methods below.
    gameTableImpl *getGameTable() const override { return tableWindow; }
    guiLog *getGuiLog() const override { return logPane; }

    void refreshSet() const override;
    void refreshCash() const override;
    void refreshAction(int playerID, int playerAction) const override;
    void refreshChangePlayer() const override;
    void refreshPot() const override;
    void refreshGroupbox(int playerID, int status) const override;
    void refreshAll() const override;
    void refreshPlayerName() const override;
    void refreshButton() const override;
    void refreshGameLabels(GameState state) const override;
    void setPlayerAvatar(int myUniqueID, const std::string &myAvatar) const override;
    // Blocks its caller, unlike the refresh methods above, which return once their signal is
    // emitted.
    void waitForGuiUpdateDone() const override;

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
    // The other blocking call. It shares the table's wait with waitForGuiUpdateDone(), and
    // releaseGuiUpdateWait() below addresses that same wait.
    void prepareForNewHand() override;
    void releaseGuiUpdateWait() override;
    void meInAction() override;
    void updateMyButtonsState() override;
    void disableMyButtons() override;
    void startTimeoutAnimation(int playerId, int timeoutSec) override;
    void stopTimeoutAnimation(int playerId) override;
    void startVoteOnKick(unsigned playerId, unsigned voteStarterPlayerId, int timeoutSec,
                         int numVotesNeededToKick) override;
    void changeVoteOnKickButtonsState(bool showHide) override;
    // The only vote method without a matching signal; the call itself is run on the table's
    // thread.
    void refreshVotesMonitor(int currentVotes, int numVotesNeededToKick) override;
    void endVoteOnKick() override;

    void logPlayerActionMsg(std::string playerName, int action, int setValue) override;
    void logNewGameHandMsg(int gameID, int handID) override;
    void logPlayerWinsMsg(std::string playerName, int pot, bool main) override;
    void logPlayerSitsOut(std::string playerName) override;
    // Also sets off the table's blinds sound, so it is more than a log line.
    void logNewBlindsSetsMsg(int sbSet, int bbSet, std::string sbName, std::string bbName) override;
    void logDealBoardCardsMsg(int roundID, int card1, int card2, int card3, int card4, int card5) override;
    void logFlipHoleCardsMsg(std::string playerName, int card1, int card2, int cardsValueInt,
                             std::string showHas) override;
    void logPlayerWinGame(std::string playerName, int gameID) override;
    void logPlayerRenamed(std::string standIn, std::string playerName) override;
    void flushLogAtGame(int gameID) override;
    void flushLogAtHand() override;

    // ServerCallback
    void SignalNetServerSuccess(int actionID) override;
    void SignalNetServerError(int errorID, int osErrorID) override;

private:
    // Whether a join, leave or admin line goes to the log pane.
    bool passesLogFilter(const std::string &name) const;

    // Owned: created in the constructor and deleted in the destructor.
    guiLog *logPane = nullptr;
    // Set once in the constructor and used everywhere without a null check, so it must not be
    // cleared while the wrapper is in use.
    gameTableImpl *tableWindow = nullptr;
    // Borrowed, not deleted here; needed for creating the table and the log pane.
    ConfigFile *config = nullptr;
    // Borrowed and possibly null. A new method that uses it has to test it first, as the existing
    // ones do.
    startWindowImpl *ownerWindow = nullptr;
};

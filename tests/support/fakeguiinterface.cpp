/*
 * Stands in for a user interface by turning each callback into one line of text, such as
 * "refreshAction(2,3)", and appending it to a shared list. Callbacks may come from other threads
 * while a test reads, so callsMutex guards the list and callsChanged wakes a test blocked in
 * waitForCount. Two callbacks first run an optional hook. waitForGuiUpdateDone can also hold its
 * caller until releaseGuiUpdateWait is called; that state has its own mutex, so recording goes on
 * while a caller is held.
 */
#include "support/fakeguiinterface.h"

#include <sstream>

namespace {
// Ends the recursion of the template below. It must be declared first, since argument-dependent
// lookup on a std stream would not find it in this namespace.
void appendArgs(std::ostringstream &) {}
// Writes one value and recurses on the rest, with a comma only while values remain: 3, "x", 5
// becomes 3,x,5. Text is neither quoted nor escaped, so a comma inside a name looks like a
// separator.
template <typename T, typename... Rest> void appendArgs(std::ostringstream &out, const T &first, const Rest &...rest)
{
    out << first;
    if (sizeof...(rest) > 0)
        out << ',';
    appendArgs(out, rest...);
}
} // namespace

// Formats the call and appends it to the list. It is const because const callbacks such as
// refreshPot use it too, so the list, its mutex and the condition variable have to be mutable. A
// bool is written as 1 or 0, and a call without arguments as the name followed by "()".
template <typename... Args> void FakeGuiInterface::record(const char *name, const Args &...args) const
{
    std::ostringstream out;
    out << name << '(';
    appendArgs(out, args...);
    out << ')';
    {
        // The text is built before the lock is taken and the waiters are notified after it is
        // released, so the mutex is held just for the append and a woken thread need not block on
        // it again.
        std::lock_guard<std::mutex> lock(callsMutex);
        calls.push_back(out.str());
    }
    // Wakes all waiters, as each may be waiting for a different prefix.
    callsChanged.notify_all();
}

// Matches from the start of the recorded text, so the prefix may include arguments.
// "SignalNetClientGameListNew(1" also matches game 12, while "SignalNetClientGameListNew(1)"
// matches game 1 alone.
int FakeGuiInterface::count(const std::string &prefix) const
{
    std::lock_guard<std::mutex> lock(callsMutex);
    return countLocked(prefix);
}

// Returns a copy made under the lock, so the caller can walk through it while other threads go on
// recording.
std::vector<std::string> FakeGuiInterface::snapshot() const
{
    std::lock_guard<std::mutex> lock(callsMutex);
    return calls;
}

// Waits until at least n recorded calls match, and returns false if the time-out passes first.
// Calls made before the wait count as well, so a signal that came early is not missed; to wait for
// a further one, pass the present count plus one.
bool FakeGuiInterface::waitForCount(const std::string &prefix, int n, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(callsMutex);
    // The predicate runs with callsMutex held, so it has to use countLocked: count would lock the
    // same non-recursive mutex again.
    return callsChanged.wait_for(lock, timeout, [&] { return countLocked(prefix) >= n; });
}

// The caller must hold callsMutex.
int FakeGuiInterface::countLocked(const std::string &prefix) const
{
    int n = 0;
    // A call shorter than the prefix compares unequal, so no length check is needed.
    for (const std::string &call : calls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            ++n;
    return n;
}

void FakeGuiInterface::SignalNetClientConnect(int actionID)
{
    record("SignalNetClientConnect", actionID);
}

void FakeGuiInterface::SignalNetClientGameInfo(int actionID)
{
    record("SignalNetClientGameInfo", actionID);
}

void FakeGuiInterface::SignalNetClientError(int errorID, int osErrorID)
{
    record("SignalNetClientError", errorID, osErrorID);
}

void FakeGuiInterface::SignalNetClientNotification(int notificationId)
{
    record("SignalNetClientNotification", notificationId);
}

void FakeGuiInterface::SignalNetClientRequestsTooFast(unsigned retryAfterSec)
{
    record("SignalNetClientRequestsTooFast", retryAfterSec);
}

// Of the statistics, just the number of logged-in players is kept, so a change in another field
// cannot be seen in the record.
void FakeGuiInterface::SignalNetClientStatsUpdate(const ServerStats &stats)
{
    record("SignalNetClientStatsUpdate", stats.curPlayersLoggedIn);
}

void FakeGuiInterface::SignalNetClientPingUpdate(unsigned minPing, unsigned avgPing, unsigned maxPing)
{
    record("SignalNetClientPingUpdate", minPing, avgPing, maxPing);
}

void FakeGuiInterface::SignalNetClientShowTimeoutDialog(NetTimeoutReason reason, unsigned remainingSec)
{
    record("SignalNetClientShowTimeoutDialog", reason, remainingSec);
}

void FakeGuiInterface::SignalNetClientRemovedFromGame(int notificationId)
{
    record("SignalNetClientRemovedFromGame", notificationId);
}

void FakeGuiInterface::SignalNetClientGameListNew(unsigned gameId)
{
    record("SignalNetClientGameListNew", gameId);
}

void FakeGuiInterface::SignalNetClientGameListRemove(unsigned gameId)
{
    record("SignalNetClientGameListRemove", gameId);
}

void FakeGuiInterface::SignalNetClientGameListUpdateMode(unsigned gameId, GameMode mode)
{
    record("SignalNetClientGameListUpdateMode", gameId, mode);
}

void FakeGuiInterface::SignalNetClientGameListUpdateAdmin(unsigned gameId, unsigned adminPlayerId)
{
    record("SignalNetClientGameListUpdateAdmin", gameId, adminPlayerId);
}

void FakeGuiInterface::SignalNetClientGameListPlayerJoined(unsigned gameId, unsigned playerId)
{
    record("SignalNetClientGameListPlayerJoined", gameId, playerId);
}

void FakeGuiInterface::SignalNetClientGameListPlayerLeft(unsigned gameId, unsigned playerId)
{
    record("SignalNetClientGameListPlayerLeft", gameId, playerId);
}

void FakeGuiInterface::SignalNetClientGameListSpectatorJoined(unsigned gameId, unsigned playerId)
{
    record("SignalNetClientGameListSpectatorJoined", gameId, playerId);
}

void FakeGuiInterface::SignalNetClientGameListSpectatorLeft(unsigned gameId, unsigned playerId)
{
    record("SignalNetClientGameListSpectatorLeft", gameId, playerId);
}

// The record tells whether a game was passed, not which one; a test that needs the object takes it
// from the hook.
void FakeGuiInterface::SignalNetClientGameStart(std::shared_ptr<Game> game)
{
    // The hook runs before the call is recorded, so once waitForCount sees this signal, whatever
    // the hook stored is complete. It runs on the calling thread with no lock held, which lets it
    // use count or snapshot; waiting there for this same signal would last until the time-out. It
    // is given a null game too.
    if (onGameStart)
        onGameStart(game);
    record("SignalNetClientGameStart", (game ? "game" : "null"));
}

// For id 7, the name "Player 1" and an admin, the record is "SignalNetClientSelfJoined(7,Player
// 1,1)".
void FakeGuiInterface::SignalNetClientSelfJoined(unsigned playerId, const std::string &playerName, bool isGameAdmin)
{
    record("SignalNetClientSelfJoined", playerId, playerName, isGameAdmin);
}

void FakeGuiInterface::SignalNetClientPlayerJoined(unsigned playerId, const std::string &playerName, bool isGameAdmin)
{
    record("SignalNetClientPlayerJoined", playerId, playerName, isGameAdmin);
}

void FakeGuiInterface::SignalNetClientPlayerChanged(unsigned playerId, const std::string &newPlayerName)
{
    record("SignalNetClientPlayerChanged", playerId, newPlayerName);
}

void FakeGuiInterface::SignalNetClientPlayerLeft(unsigned playerId, const std::string &playerName, int removeReason)
{
    record("SignalNetClientPlayerLeft", playerId, playerName, removeReason);
}

void FakeGuiInterface::SignalNetClientSpectatorJoined(unsigned playerId, const std::string &playerName)
{
    record("SignalNetClientSpectatorJoined", playerId, playerName);
}

void FakeGuiInterface::SignalNetClientSpectatorLeft(unsigned playerId, const std::string &playerName, int removeReason)
{
    record("SignalNetClientSpectatorLeft", playerId, playerName, removeReason);
}

void FakeGuiInterface::SignalNetClientNewGameAdmin(unsigned playerId, const std::string &playerName)
{
    record("SignalNetClientNewGameAdmin", playerId, playerName);
}

// Chat text is recorded as it came, after the sender's name, so a test can match the whole line or
// stop at the comma to accept any message from that sender.
void FakeGuiInterface::SignalNetClientGameChatMsg(const std::string &playerName, const std::string &msg)
{
    record("SignalNetClientGameChatMsg", playerName, msg);
}

void FakeGuiInterface::SignalNetClientLobbyChatMsg(const std::string &playerName, const std::string &msg)
{
    record("SignalNetClientLobbyChatMsg", playerName, msg);
}

void FakeGuiInterface::SignalNetClientPrivateChatMsg(const std::string &playerName, const std::string &msg)
{
    record("SignalNetClientPrivateChatMsg", playerName, msg);
}

void FakeGuiInterface::SignalNetClientMsgBox(const std::string &msg)
{
    record("SignalNetClientMsgBox", msg);
}

// Recorded under the same name as the text overload, so the number 5 and the text "5" give the
// same line.
void FakeGuiInterface::SignalNetClientMsgBox(unsigned msgId)
{
    record("SignalNetClientMsgBox", msgId);
}

void FakeGuiInterface::SignalNetClientWaitDialog()
{
    // Like onGameStart, the hook finishes before the record appears, so a test woken by this call
    // can rely on the hook's effects.
    if (onWaitDialog)
        onWaitDialog();
    record("SignalNetClientWaitDialog");
}

void FakeGuiInterface::SignalNetClientServerListAdd(unsigned serverId)
{
    record("SignalNetClientServerListAdd", serverId);
}

void FakeGuiInterface::SignalNetClientServerListClear()
{
    record("SignalNetClientServerListClear");
}

void FakeGuiInterface::SignalNetClientServerListShow()
{
    record("SignalNetClientServerListShow");
}

void FakeGuiInterface::SignalNetClientLoginShow()
{
    record("SignalNetClientLoginShow");
}

void FakeGuiInterface::SignalNetClientRejoinPossible(unsigned gameId)
{
    record("SignalNetClientRejoinPossible", gameId);
}

void FakeGuiInterface::SignalNetClientPostRiverShowCards(unsigned playerId)
{
    record("SignalNetClientPostRiverShowCards", playerId);
}

void FakeGuiInterface::SignalLobbyPlayerJoined(unsigned playerId, const std::string &nickName)
{
    record("SignalLobbyPlayerJoined", playerId, nickName);
}

void FakeGuiInterface::SignalLobbyPlayerKicked(const std::string &nickName, const std::string &byWhom, const std::string &reason)
{
    record("SignalLobbyPlayerKicked", nickName, byWhom, reason);
}

void FakeGuiInterface::SignalLobbyPlayerLeft(unsigned playerId)
{
    record("SignalLobbyPlayerLeft", playerId);
}

void FakeGuiInterface::SignalSelfGameInvitation(unsigned gameId, unsigned playerIdFrom)
{
    record("SignalSelfGameInvitation", gameId, playerIdFrom);
}

// The invited player comes before the inviting one, so a prefix that ends after the second
// argument finds an invitation whoever sent it.
void FakeGuiInterface::SignalPlayerGameInvitation(unsigned gameId, unsigned playerIdWho, unsigned playerIdFrom)
{
    record("SignalPlayerGameInvitation", gameId, playerIdWho, playerIdFrom);
}

void FakeGuiInterface::SignalRejectedGameInvitation(unsigned gameId, unsigned playerIdWho, DenyGameInvitationReason reason)
{
    record("SignalRejectedGameInvitation", gameId, playerIdWho, reason);
}

void FakeGuiInterface::initGui(int speed)
{
    record("initGui", speed);
}

// The refresh calls without parameters record the request alone; the sets, cash or pot to be shown
// must be read from the game itself.
void FakeGuiInterface::refreshSet() const
{
    record("refreshSet");
}

void FakeGuiInterface::refreshCash() const
{
    record("refreshCash");
}

void FakeGuiInterface::refreshAction(int seat, int action) const
{
    record("refreshAction", seat, action);
}

void FakeGuiInterface::refreshChangePlayer() const
{
    record("refreshChangePlayer");
}

void FakeGuiInterface::refreshPot() const
{
    record("refreshPot");
}

void FakeGuiInterface::refreshGroupbox(int seat, int status) const
{
    record("refreshGroupbox", seat, status);
}

void FakeGuiInterface::refreshAll() const
{
    record("refreshAll");
}

void FakeGuiInterface::refreshPlayerName() const
{
    record("refreshPlayerName");
}

void FakeGuiInterface::refreshButton() const
{
    record("refreshButton");
}

void FakeGuiInterface::refreshGameLabels(GameState state) const
{
    record("refreshGameLabels", state);
}

void FakeGuiInterface::setPlayerAvatar(int myUniqueID, const std::string &myAvatar) const
{
    record("setPlayerAvatar", myUniqueID, myAvatar);
}

// Returns at once unless stallGuiWaits is set; then it blocks until a release is available or 30
// seconds pass. The setting is read once, on entry, so clearing it later does not free a caller
// already blocked.
void FakeGuiInterface::waitForGuiUpdateDone() const
{
    // Recorded before blocking, so that a test can use waitForCount to learn that the caller has
    // arrived, and then release it.
    record("waitForGuiUpdateDone");
    std::unique_lock<std::mutex> lock(stallMutex);
    if (!stallGuiWaits)
        return;
    // A table that never answers; bounded so that a failing test ends.
    stallReleased.wait_for(lock, std::chrono::seconds(30), [this] { return stallReleases > 0; });
    // Each wait uses up one release: after two releases, two waits pass and a third blocks. When
    // the time-out ended the wait there is nothing to take, and the check keeps the count from
    // going below zero.
    if (stallReleases > 0)
        --stallReleases;
}

// Adds one release, which is kept if nobody is waiting yet, so a release that comes before its
// wait is not lost. Releases also pile up while stalling is off and would let later stalled waits
// through.
void FakeGuiInterface::releaseGuiUpdateWait()
{
    // Done before stallMutex is taken, as in waitForGuiUpdateDone, so the two mutexes are not held
    // together and cannot deadlock.
    record("releaseGuiUpdateWait");
    std::lock_guard<std::mutex> lock(stallMutex);
    ++stallReleases;
    // All waiters wake, but each checks the count again under the lock, so one release lets one of
    // them through.
    stallReleased.notify_all();
}

void FakeGuiInterface::dealBeRoCards(int myBeRoID)
{
    record("dealBeRoCards", myBeRoID);
}

void FakeGuiInterface::dealHoleCards()
{
    record("dealHoleCards");
}

void FakeGuiInterface::dealFlopCards()
{
    record("dealFlopCards");
}

void FakeGuiInterface::dealTurnCard()
{
    record("dealTurnCard");
}

void FakeGuiInterface::dealRiverCard()
{
    record("dealRiverCard");
}

void FakeGuiInterface::nextPlayerAnimation()
{
    record("nextPlayerAnimation");
}

// The animation callbacks record and return at once, with no timer and no call back into the game,
// so a test must itself start whatever should follow an animation.
void FakeGuiInterface::beRoAnimation2(int myBeRoID)
{
    record("beRoAnimation2", myBeRoID);
}

void FakeGuiInterface::preflopAnimation1()
{
    record("preflopAnimation1");
}

void FakeGuiInterface::preflopAnimation2()
{
    record("preflopAnimation2");
}

void FakeGuiInterface::flopAnimation1()
{
    record("flopAnimation1");
}

void FakeGuiInterface::flopAnimation2()
{
    record("flopAnimation2");
}

void FakeGuiInterface::turnAnimation1()
{
    record("turnAnimation1");
}

void FakeGuiInterface::turnAnimation2()
{
    record("turnAnimation2");
}

void FakeGuiInterface::riverAnimation1()
{
    record("riverAnimation1");
}

void FakeGuiInterface::riverAnimation2()
{
    record("riverAnimation2");
}

void FakeGuiInterface::postRiverAnimation1()
{
    record("postRiverAnimation1");
}

void FakeGuiInterface::postRiverRunAnimation1()
{
    record("postRiverRunAnimation1");
}

void FakeGuiInterface::flipHolecardsAllIn()
{
    record("flipHolecardsAllIn");
}

void FakeGuiInterface::nextRoundCleanGui()
{
    record("nextRoundCleanGui");
}

void FakeGuiInterface::prepareForNewHand()
{
    record("prepareForNewHand");
}

// Records that it is the local player's turn but makes no move; the test has to supply one.
void FakeGuiInterface::meInAction()
{
    record("meInAction");
}

void FakeGuiInterface::updateMyButtonsState()
{
    record("updateMyButtonsState");
}

void FakeGuiInterface::disableMyButtons()
{
    record("disableMyButtons");
}

void FakeGuiInterface::startTimeoutAnimation(int playerId, int timeoutSec)
{
    record("startTimeoutAnimation", playerId, timeoutSec);
}

void FakeGuiInterface::stopTimeoutAnimation(int playerId)
{
    record("stopTimeoutAnimation", playerId);
}

// The player voted on comes first, so the prefix "startVoteOnKick(5," finds a vote on player 5
// whoever started it.
void FakeGuiInterface::startVoteOnKick(unsigned playerId, unsigned petitionStarterId, int timeoutSec, int numVotesNeededToKick)
{
    record("startVoteOnKick", playerId, petitionStarterId, timeoutSec, numVotesNeededToKick);
}

void FakeGuiInterface::changeVoteOnKickButtonsState(bool showHide)
{
    record("changeVoteOnKickButtonsState", showHide);
}

void FakeGuiInterface::refreshVotesMonitor(int currentVotes, int numVotesNeededToKick)
{
    record("refreshVotesMonitor", currentVotes, numVotesNeededToKick);
}

void FakeGuiInterface::endVoteOnKick()
{
    record("endVoteOnKick");
}

// The log callbacks write to the same list as the signals and refreshes, so a snapshot also shows
// their order among each other.
void FakeGuiInterface::logPlayerActionMsg(std::string playerName, int action, int setValue)
{
    record("logPlayerActionMsg", playerName, action, setValue);
}

void FakeGuiInterface::logNewGameHandMsg(int gameID, int handID)
{
    record("logNewGameHandMsg", gameID, handID);
}

// The last argument appears as 1 or 0, so a win of 300 with main set ends in ",300,1)".
void FakeGuiInterface::logPlayerWinsMsg(std::string playerName, int pot, bool main)
{
    record("logPlayerWinsMsg", playerName, pot, main);
}

void FakeGuiInterface::logPlayerSitsOut(std::string playerName)
{
    record("logPlayerSitsOut", playerName);
}

void FakeGuiInterface::logNewBlindsSetsMsg(int sbSet, int bbSet, std::string sbName, std::string bbName)
{
    record("logNewBlindsSetsMsg", sbSet, bbSet, sbName, bbName);
}

// All five card values are recorded as passed, whatever the round, so an expected line must also
// contain those that the round does not use.
void FakeGuiInterface::logDealBoardCardsMsg(int roundID, int card1, int card2, int card3, int card4, int card5)
{
    record("logDealBoardCardsMsg", roundID, card1, card2, card3, card4, card5);
}

void FakeGuiInterface::logFlipHoleCardsMsg(std::string playerName, int card1, int card2, int cardsValueInt, std::string showHas)
{
    record("logFlipHoleCardsMsg", playerName, card1, card2, cardsValueInt, showHas);
}

void FakeGuiInterface::logPlayerWinGame(std::string playerName, int gameID)
{
    record("logPlayerWinGame", playerName, gameID);
}

void FakeGuiInterface::logPlayerRenamed(std::string standIn, std::string playerName)
{
    record("logPlayerRenamed", standIn, playerName);
}

void FakeGuiInterface::flushLogAtGame(int gameID)
{
    record("flushLogAtGame", gameID);
}

void FakeGuiInterface::flushLogAtHand()
{
    record("flushLogAtHand");
}

// Server callbacks share the list with the client ones; when one object serves both sides, their
// order can be compared.
void FakeGuiInterface::SignalNetServerSuccess(int actionID)
{
    record("SignalNetServerSuccess", actionID);
}

void FakeGuiInterface::SignalNetServerError(int errorID, int osErrorID)
{
    record("SignalNetServerError", errorID, osErrorID);
}

/*
 * Passes reports and requests on to three GUI objects, mostly by emitting one of their signals.
 * The table window and the log pane are created in the constructor and used without a check, while
 * the start window may be null and is tested before each emit. Texts become QStrings first, so a
 * queued signal does not depend on the caller's buffers. A few calls bypass signals: they run a
 * lambda on the receiver's thread, or call the receiver directly when an answer or a wait is
 * needed.
 */
#include "gui/qt/shell/guiwrapper.h"

#include <QString>

#include "core/threadhandoff.h"

#include "gui/qt/gamelog/guilog.h"
#include "gui/qt/gametable/gametableimpl.h"
#include "gui/qt/shell/startwindowimpl.h"

namespace {

// Engine and network texts are UTF-8 C strings: a NUL ends them.
QString qs(const std::string &s)
{
    // Passing c_str() rather than the whole string makes the conversion stop at the first NUL: the
    // five bytes "ab\0cd" give "ab". Bytes that are not valid UTF-8 become replacement characters
    // instead of failing.
    return QString::fromUtf8(s.c_str());
}

} // namespace

// Run this on the GUI thread: Qt objects belong to the thread that creates them, and that is where
// queued signals for the table and the log pane are delivered.
GuiWrapper::GuiWrapper(ConfigFile *c, startWindowImpl *window)
    : config(c)
    , ownerWindow(window)
{
    // The table comes first because the log pane takes a pointer to it. The start window is given
    // the pane before the table is given the start window.
    tableWindow = new gameTableImpl(config, nullptr);
    logPane = new guiLog(tableWindow, config);
    if (ownerWindow)
        ownerWindow->setGuiLog(logPane);
    tableWindow->setStartWindow(ownerWindow);
}

GuiWrapper::~GuiWrapper()
{
    // Pointers handed out earlier through getGuiLog() are invalid from here on.
    delete logPane;
}

// Rejects empty names, names that begin with '#', and everything while the table says it is not
// shown for the log. So "#7" is dropped at any time, and "Anna" passes only with the table shown.
// The table is asked directly on the calling thread, not through a queued signal, so
// isShownForLog() must remain callable from whichever thread reports.
bool GuiWrapper::passesLogFilter(const std::string &name) const
{
    return !name.empty() && name[0] != '#' && tableWindow->isShownForLog();
}

void GuiWrapper::SignalNetClientConnect(int actionID)
{
    // Without a start window the report is dropped silently. The same holds for the other reports
    // that go to the start window.
    if (ownerWindow)
        emit ownerWindow->signalNetClientConnect(actionID);
}

void GuiWrapper::SignalNetClientGameInfo(int actionID)
{
    if (ownerWindow)
        emit ownerWindow->signalNetClientGameInfo(actionID);
}

void GuiWrapper::SignalNetClientError(int errorID, int osErrorID)
{
    if (ownerWindow)
        emit ownerWindow->signalNetClientError(errorID, osErrorID);
}

void GuiWrapper::SignalNetClientNotification(int notificationId)
{
    if (ownerWindow)
        emit ownerWindow->signalNetClientNotification(notificationId);
}

void GuiWrapper::SignalNetClientRequestsTooFast(unsigned retryAfterSec)
{
    if (ownerWindow)
        emit ownerWindow->signalNetClientRequestsTooFast(retryAfterSec);
}

void GuiWrapper::SignalNetClientStatsUpdate(const ServerStats &stats)
{
    // Passed as its own type, not as a plain number: a queued connection can carry it only if Qt's
    // meta-type system knows the type.
    if (ownerWindow)
        emit ownerWindow->signalNetClientStatsUpdate(stats);
}

void GuiWrapper::SignalNetClientPingUpdate(unsigned minPing, unsigned avgPing, unsigned maxPing)
{
    // Ping values go to the table, not the start window, so they get through even when there is no
    // start window.
    emit tableWindow->signalNetClientPingUpdate(minPing, avgPing, maxPing);
}

void GuiWrapper::SignalNetClientShowTimeoutDialog(NetTimeoutReason reason, unsigned remainingSec)
{
    // The enum travels as an int, so the signal's signature does not depend on the enum type.
    // Receivers must interpret the number by the same enum.
    if (ownerWindow)
        emit ownerWindow->signalNetClientShowTimeoutDialog(static_cast<int>(reason), remainingSec);
}

void GuiWrapper::SignalNetClientRemovedFromGame(int notificationId)
{
    if (ownerWindow)
        emit ownerWindow->signalNetClientRemovedFromGame(notificationId);
}

void GuiWrapper::SignalNetClientGameListNew(unsigned gameId)
{
    if (ownerWindow)
        emit ownerWindow->signalNetClientGameListNew(gameId);
}

void GuiWrapper::SignalNetClientGameListRemove(unsigned gameId)
{
    if (ownerWindow)
        emit ownerWindow->signalNetClientGameListRemove(gameId);
}

void GuiWrapper::SignalNetClientGameListUpdateMode(unsigned gameId, GameMode mode)
{
    if (ownerWindow)
        emit ownerWindow->signalNetClientGameListUpdateMode(gameId, static_cast<int>(mode));
}

void GuiWrapper::SignalNetClientGameListUpdateAdmin(unsigned gameId, unsigned adminPlayerId)
{
    if (ownerWindow)
        emit ownerWindow->signalNetClientGameListUpdateAdmin(gameId, adminPlayerId);
}

void GuiWrapper::SignalNetClientGameListPlayerJoined(unsigned gameId, unsigned playerId)
{
    if (ownerWindow)
        emit ownerWindow->signalNetClientGameListPlayerJoined(gameId, playerId);
}

void GuiWrapper::SignalNetClientGameListPlayerLeft(unsigned gameId, unsigned playerId)
{
    if (ownerWindow)
        emit ownerWindow->signalNetClientGameListPlayerLeft(gameId, playerId);
}

void GuiWrapper::SignalNetClientGameListSpectatorJoined(unsigned gameId, unsigned playerId)
{
    if (ownerWindow)
        emit ownerWindow->signalNetClientGameListSpectatorJoined(gameId, playerId);
}

void GuiWrapper::SignalNetClientGameListSpectatorLeft(unsigned gameId, unsigned playerId)
{
    if (ownerWindow)
        emit ownerWindow->signalNetClientGameListSpectatorLeft(gameId, playerId);
}

// The lambda holds its own shared_ptr copy, so the game stays alive at least until the signal has
// been emitted. It captures the window pointer rather than this, so running it later does not
// touch the wrapper.
void GuiWrapper::SignalNetClientGameStart(std::shared_ptr<Game> game)
{
    // Emitted on the window's thread, so that the game is handed over with an ordering the
    // race detector sees rather than copied through Qt's queue.
    if (startWindowImpl *window = ownerWindow)
        runOnThreadOf(window, [window, game] { emit window->signalNetClientGameStart(game); });
}

void GuiWrapper::SignalNetClientSelfJoined(unsigned playerId, const std::string &playerName, bool isGameAdmin)
{
    // The player's own join is not written to the log pane, unlike the joins of others below.
    if (ownerWindow)
        emit ownerWindow->signalNetClientSelfJoined(playerId, qs(playerName), isGameAdmin);
}

void GuiWrapper::SignalNetClientPlayerJoined(unsigned playerId, const std::string &playerName, bool isGameAdmin)
{
    if (ownerWindow)
        emit ownerWindow->signalNetClientPlayerJoined(playerId, qs(playerName), isGameAdmin);
    // The log line is a second, independent step: it depends on the name and the table's state,
    // not on whether a start window exists.
    if (passesLogFilter(playerName))
        emit logPane->signalLogPlayerJoinedMsg(qs(playerName));
}

void GuiWrapper::SignalNetClientPlayerChanged(unsigned playerId, const std::string &newPlayerName)
{
    if (ownerWindow)
        emit ownerWindow->signalNetClientPlayerChanged(playerId, qs(newPlayerName));
    // The table is told to refresh without being given the id or the name. No log line is written
    // here; logPlayerRenamed() is the separate call for that.
    emit tableWindow->signalRefreshSpectatorsDisplay();
}

// Three receivers get different parts: the start window the id and name, the table only the id,
// and the log pane the name with the reason. Only the log step is filtered, so the table hears of
// the departure even for a name such as "#7".
void GuiWrapper::SignalNetClientPlayerLeft(unsigned playerId, const std::string &playerName, int removeReason)
{
    if (ownerWindow)
        emit ownerWindow->signalNetClientPlayerLeft(playerId, qs(playerName));
    emit tableWindow->signalNetClientPlayerLeft(playerId);
    if (passesLogFilter(playerName))
        emit logPane->signalLogPlayerLeftMsg(qs(playerName), removeReason);
}

void GuiWrapper::SignalNetClientSpectatorJoined(unsigned playerId, const std::string &playerName)
{
    if (ownerWindow)
        emit ownerWindow->signalNetClientSpectatorJoined(playerId, qs(playerName));
    emit tableWindow->signalNetClientSpectatorJoined(playerId);
    if (passesLogFilter(playerName))
        emit logPane->signalLogSpectatorJoinedMsg(qs(playerName));
}

void GuiWrapper::SignalNetClientSpectatorLeft(unsigned playerId, const std::string &playerName, int removeReason)
{
    if (ownerWindow)
        emit ownerWindow->signalNetClientSpectatorLeft(playerId, qs(playerName));
    emit tableWindow->signalNetClientSpectatorLeft(playerId);
    // The reason is reduced to a flag: 205 gives 1 and any other value gives 0. The player version
    // above passes its reason on unchanged, so the two log signals must not be read alike.
    if (passesLogFilter(playerName))
        emit logPane->signalLogSpectatorLeftMsg(qs(playerName), removeReason == 205 ? 1 : 0);
}

void GuiWrapper::SignalNetClientNewGameAdmin(unsigned playerId, const std::string &playerName)
{
    if (ownerWindow)
        emit ownerWindow->signalNetClientNewGameAdmin(playerId, qs(playerName));
    if (passesLogFilter(playerName))
        emit logPane->signalLogNewGameAdminMsg(qs(playerName));
}

void GuiWrapper::SignalNetClientGameChatMsg(const std::string &playerName, const std::string &msg)
{
    // Chat texts go to the start window alone; neither the table nor the log pane hears of them
    // from here.
    if (ownerWindow)
        emit ownerWindow->signalNetClientGameChatMsg(qs(playerName), qs(msg));
}

void GuiWrapper::SignalNetClientLobbyChatMsg(const std::string &playerName, const std::string &msg)
{
    if (ownerWindow)
        emit ownerWindow->signalNetClientLobbyChatMsg(qs(playerName), qs(msg));
}

void GuiWrapper::SignalNetClientPrivateChatMsg(const std::string &playerName, const std::string &msg)
{
    if (ownerWindow)
        emit ownerWindow->signalNetClientPrivateChatMsg(qs(playerName), qs(msg));
}

void GuiWrapper::SignalNetClientMsgBox(const std::string &msg)
{
    if (ownerWindow)
        emit ownerWindow->signalNetClientMsgBox(qs(msg));
}

void GuiWrapper::SignalNetClientMsgBox(unsigned msgId)
{
    // Shares its signal name with the text version above; the argument type selects the overload,
    // so an id must stay unsigned and not be turned into a string.
    if (ownerWindow)
        emit ownerWindow->signalNetClientMsgBox(msgId);
}

void GuiWrapper::SignalNetClientWaitDialog()
{
    // The signal's name differs from the method's here, so a search for one does not find the
    // other.
    if (ownerWindow)
        emit ownerWindow->signalShowClientDialog();
}

void GuiWrapper::SignalNetClientServerListAdd(unsigned serverId)
{
    if (ownerWindow)
        emit ownerWindow->signalNetClientServerListAdd(serverId);
}

void GuiWrapper::SignalNetClientServerListClear()
{
    if (ownerWindow)
        emit ownerWindow->signalNetClientServerListClear();
}

void GuiWrapper::SignalNetClientServerListShow()
{
    if (ownerWindow)
        emit ownerWindow->signalNetClientServerListShow();
}

void GuiWrapper::SignalNetClientLoginShow()
{
    if (ownerWindow)
        emit ownerWindow->signalNetClientLoginShow();
}

void GuiWrapper::SignalNetClientRejoinPossible(unsigned gameId)
{
    if (ownerWindow)
        emit ownerWindow->signalNetClientRejoinPossible(gameId);
}

void GuiWrapper::SignalNetClientPostRiverShowCards(unsigned playerId)
{
    // Addressed to the table, so it needs no start window.
    emit tableWindow->signalPostRiverShowCards(playerId);
}

void GuiWrapper::SignalLobbyPlayerJoined(unsigned playerId, const std::string &nickName)
{
    if (ownerWindow)
        emit ownerWindow->signalLobbyPlayerJoined(playerId, qs(nickName));
}

void GuiWrapper::SignalLobbyPlayerKicked(const std::string &nickName, const std::string &byWhom,
                                         const std::string &reason)
{
    if (ownerWindow)
        emit ownerWindow->signalLobbyPlayerKicked(qs(nickName), qs(byWhom), qs(reason));
}

void GuiWrapper::SignalLobbyPlayerLeft(unsigned playerId)
{
    if (ownerWindow)
        emit ownerWindow->signalLobbyPlayerLeft(playerId);
}

void GuiWrapper::SignalSelfGameInvitation(unsigned gameId, unsigned playerIdFrom)
{
    if (ownerWindow)
        emit ownerWindow->signalSelfGameInvitation(gameId, playerIdFrom);
}

void GuiWrapper::SignalPlayerGameInvitation(unsigned gameId, unsigned playerIdWho, unsigned playerIdFrom)
{
    if (ownerWindow)
        emit ownerWindow->signalPlayerGameInvitation(gameId, playerIdWho, playerIdFrom);
}

void GuiWrapper::SignalRejectedGameInvitation(unsigned gameId, unsigned playerIdWho, DenyGameInvitationReason reason)
{
    // The enum keeps its own type here, unlike the timeout reason and game mode, which are cast to
    // int. A queued connection therefore needs the type to be known to Qt.
    if (ownerWindow)
        emit ownerWindow->signalRejectedGameInvitation(gameId, playerIdWho, reason);
}

void GuiWrapper::initGui(int speed)
{
    emit tableWindow->signalInitGui(speed);
}

std::shared_ptr<Session> GuiWrapper::getSession()
{
    // Needs an answer, so it is a direct call on the calling thread. The result is null when there
    // is no start window, and callers have to allow for that.
    return ownerWindow ? ownerWindow->getSession() : nullptr;
}

// Deliberately empty in effect: the session is read from the start window on each request, so the
// argument is dropped and getSession() does not change.
void GuiWrapper::setSession(std::shared_ptr<Session>) {}

void GuiWrapper::refreshSet() const
{
    // The method can be const because only the wrapper's pointer is constant, not the table it
    // points to.
    emit tableWindow->signalRefreshSet();
}

void GuiWrapper::refreshCash() const
{
    emit tableWindow->signalRefreshCash();
}

void GuiWrapper::refreshAction(int playerID, int playerAction) const
{
    emit tableWindow->signalRefreshAction(playerID, playerAction);
}

void GuiWrapper::refreshChangePlayer() const
{
    emit tableWindow->signalRefreshChangePlayer();
}

void GuiWrapper::refreshPot() const
{
    emit tableWindow->signalRefreshPot();
}

void GuiWrapper::refreshGroupbox(int playerID, int status) const
{
    emit tableWindow->signalRefreshGroupbox(playerID, status);
}

void GuiWrapper::refreshAll() const
{
    emit tableWindow->signalRefreshAll();
}

void GuiWrapper::refreshPlayerName() const
{
    emit tableWindow->signalRefreshPlayerName();
}

void GuiWrapper::refreshButton() const
{
    emit tableWindow->signalRefreshButton();
}

void GuiWrapper::refreshGameLabels(GameState state) const
{
    // Cast to int like the game mode, so the receiver has to map the number back to the same enum.
    emit tableWindow->signalRefreshGameLabels(static_cast<int>(state));
}

void GuiWrapper::setPlayerAvatar(int myUniqueID, const std::string &myAvatar) const
{
    emit tableWindow->signalSetPlayerAvatar(myUniqueID, qs(myAvatar));
}

void GuiWrapper::waitForGuiUpdateDone() const
{
    // The signal must go out before the wait. From a worker thread it queues behind the table
    // signals that thread emitted earlier, so by the time it is delivered those have been handled.
    // Waiting first would block the caller with its request still unsent.
    emit tableWindow->signalGuiUpdateDone();
    tableWindow->waitForGuiUpdateDone();
}

void GuiWrapper::dealBeRoCards(int myBeRoID)
{
    emit tableWindow->signalDealBeRoCards(myBeRoID);
}

void GuiWrapper::dealHoleCards()
{
    emit tableWindow->signalDealHoleCards();
}

void GuiWrapper::dealFlopCards()
{
    // The flop, turn and river signals end in a 0 that the method names lack.
    emit tableWindow->signalDealFlopCards0();
}

void GuiWrapper::dealTurnCard()
{
    emit tableWindow->signalDealTurnCards0();
}

void GuiWrapper::dealRiverCard()
{
    emit tableWindow->signalDealRiverCards0();
}

void GuiWrapper::nextPlayerAnimation()
{
    emit tableWindow->signalNextPlayerAnimation();
}

void GuiWrapper::beRoAnimation2(int myBeRoID)
{
    emit tableWindow->signalBeRoAnimation2(myBeRoID);
}

void GuiWrapper::preflopAnimation1()
{
    emit tableWindow->signalPreflopAnimation1();
}

void GuiWrapper::preflopAnimation2()
{
    emit tableWindow->signalPreflopAnimation2();
}

void GuiWrapper::flopAnimation1()
{
    emit tableWindow->signalFlopAnimation1();
}

void GuiWrapper::flopAnimation2()
{
    emit tableWindow->signalFlopAnimation2();
}

void GuiWrapper::turnAnimation1()
{
    emit tableWindow->signalTurnAnimation1();
}

void GuiWrapper::turnAnimation2()
{
    emit tableWindow->signalTurnAnimation2();
}

void GuiWrapper::riverAnimation1()
{
    emit tableWindow->signalRiverAnimation1();
}

void GuiWrapper::riverAnimation2()
{
    emit tableWindow->signalRiverAnimation2();
}

void GuiWrapper::postRiverAnimation1()
{
    emit tableWindow->signalPostRiverAnimation1();
}

void GuiWrapper::postRiverRunAnimation1()
{
    emit tableWindow->signalPostRiverRunAnimation1();
}

void GuiWrapper::flipHolecardsAllIn()
{
    emit tableWindow->signalFlipHolecardsAllIn();
}

void GuiWrapper::nextRoundCleanGui()
{
    emit tableWindow->signalNextRoundCleanGui();
}

void GuiWrapper::prepareForNewHand()
{
    // Uses the same wait as waitForGuiUpdateDone() but announces it with a different signal. The
    // order matters for the same reason: the request has to be on its way before the caller
    // blocks.
    emit tableWindow->signalPrepareForNewHand();
    tableWindow->waitForGuiUpdateDone();
}

void GuiWrapper::releaseGuiUpdateWait()
{
    // A direct call, not a signal, so it takes effect on the calling thread without first passing
    // through the GUI thread's event queue.
    tableWindow->releaseGuiUpdateWait();
}

void GuiWrapper::meInAction()
{
    emit tableWindow->signalMeInAction();
}

void GuiWrapper::updateMyButtonsState()
{
    emit tableWindow->signalUpdateMyButtonsState();
}

void GuiWrapper::disableMyButtons()
{
    emit tableWindow->signalDisableMyButtons();
}

void GuiWrapper::startTimeoutAnimation(int playerId, int timeoutSec)
{
    emit tableWindow->signalStartTimeoutAnimation(playerId, timeoutSec);
}

void GuiWrapper::stopTimeoutAnimation(int playerId)
{
    emit tableWindow->signalStopTimeoutAnimation(playerId);
}

void GuiWrapper::startVoteOnKick(unsigned playerId, unsigned voteStarterPlayerId, int timeoutSec,
                                 int numVotesNeededToKick)
{
    emit tableWindow->signalStartVoteOnKick(playerId, voteStarterPlayerId, timeoutSec, numVotesNeededToKick);
}

void GuiWrapper::changeVoteOnKickButtonsState(bool showHide)
{
    emit tableWindow->signalChangeVoteOnKickButtonsState(showHide);
}

void GuiWrapper::refreshVotesMonitor(int currentVotes, int numVotesNeededToKick)
{
    // No signal of its own: posted to the table's thread behind every signal emitted before,
    // or run at once on the GUI thread.
    gameTableImpl *table = tableWindow;
    // Everything is captured by value and this is left out, since the caller may have returned
    // long before the lambda runs.
    runOnThreadOf(table,
                  [table, currentVotes, numVotesNeededToKick] { table->refreshVotesMonitor(currentVotes, numVotesNeededToKick); });
}

void GuiWrapper::endVoteOnKick()
{
    emit tableWindow->signalEndVoteOnKick();
}

void GuiWrapper::logPlayerActionMsg(std::string playerName, int action, int setValue)
{
    // Lines about the play itself do not pass through passesLogFilter(), so an empty name or one
    // that begins with '#' still reaches the log pane here.
    emit logPane->signalLogPlayerActionMsg(qs(playerName), action, setValue);
}

void GuiWrapper::logNewGameHandMsg(int gameID, int handID)
{
    emit logPane->signalLogNewGameHandMsg(gameID, handID);
}

void GuiWrapper::logPlayerWinsMsg(std::string playerName, int pot, bool main)
{
    emit logPane->signalLogPlayerWinsMsg(qs(playerName), pot, main);
}

void GuiWrapper::logPlayerSitsOut(std::string playerName)
{
    emit logPane->signalLogPlayerSitsOut(qs(playerName));
}

void GuiWrapper::logNewBlindsSetsMsg(int sbSet, int bbSet, std::string sbName, std::string bbName)
{
    gameTableImpl *table = tableWindow;
    // The blinds report has two effects. The table's sound event is handed over first, with only
    // the small blind's value, and then the log pane gets both amounts and both names.
    runOnThreadOf(table, [table, sbSet] { table->soundEvent_blindsWereSet(sbSet); });
    emit logPane->signalLogNewBlindsSetsMsg(sbSet, bbSet, qs(sbName), qs(bbName));
}

void GuiWrapper::logDealBoardCardsMsg(int roundID, int card1, int card2, int card3, int card4, int card5)
{
    // All five card values are forwarded for every round; nothing here checks or trims them by
    // roundID.
    emit logPane->signalLogDealBoardCardsMsg(roundID, card1, card2, card3, card4, card5);
}

void GuiWrapper::logFlipHoleCardsMsg(std::string playerName, int card1, int card2, int cardsValueInt,
                                     std::string showHas)
{
    emit logPane->signalLogFlipHoleCardsMsg(qs(playerName), card1, card2, cardsValueInt, qs(showHas));
}

void GuiWrapper::logPlayerWinGame(std::string playerName, int gameID)
{
    emit logPane->signalLogPlayerWinGame(qs(playerName), gameID);
}

void GuiWrapper::logPlayerRenamed(std::string standIn, std::string playerName)
{
    emit logPane->signalLogPlayerRenamed(qs(standIn), qs(playerName));
}

void GuiWrapper::flushLogAtGame(int gameID)
{
    // Being a signal to the same pane, the flush keeps its place behind log lines emitted earlier
    // from the same thread, so those lines arrive before it.
    emit logPane->signalFlushLogAtGame(gameID);
}

void GuiWrapper::flushLogAtHand()
{
    emit logPane->signalFlushLogAtHand();
}

// A server success is ignored; only the error below is passed on to the start window.
void GuiWrapper::SignalNetServerSuccess(int) {}

void GuiWrapper::SignalNetServerError(int errorID, int osErrorID)
{
    if (ownerWindow)
        emit ownerWindow->signalNetServerError(errorID, osErrorID);
}

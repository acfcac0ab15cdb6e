#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPixmap>
#include <QPoint>
#include <QSemaphore>
#include <QString>
#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "core/stopwatch.h"
#include "ui_gameTable.h"

class ChatTools;
class ConfigFile;
class CardDeckStyleReader;
class EmojiPicker;
class GameTableStyleReader;
class PlayerInterface;
class QAction;
class QLabel;
class QScreen;
class QTimer;
class ReactionFxOverlay;
class Session;
class SoundEvents;
class guiLog;
class myMessageDialogImpl;
class settingsDialogImpl;
class startWindowImpl;

// The game table window: ten seats round the board, the pot, the human's action controls and
// the side panes. Every engine or network update arrives as one of its own signals, which the
// constructor connects to the slot of the same name (direct on the GUI thread, queued from a
// worker thread). A local game is paced by the table's single-shot timers.
class gameTableImpl : public QMainWindow
{
    Q_OBJECT
public:
    enum SeatState
    {
        seatStateActive = 1,
        seatStateDisconnected = 2,
        seatStateStayOnTable = 3,
        seatStateEmpty = 4
    };
    Q_ENUM(SeatState)

    // The twelve pacing intervals, in the order setSpeeds fills them.
    enum Interval
    {
        postRiverRunAnimation6Interval,
        dealCardsPauseInterval,
        dealCardsFirstInterval,
        switchRoundsAfterDealInterval,
        switchRoundsAfterDealAllInInterval,
        postRiverRunInterval,
        postRiverRunBlinkInterval,
        startNewHandInterval,
        switchRoundsAfterActionInterval,
        roundAnimation1Interval,
        roundAnimation2Interval,
        preflopAnimation2Interval,
        IntervalCount
    };

    // Indexes of the fifteen display words.
    enum PokerWord
    {
        wordAllIn,
        wordRaise,
        wordBet,
        wordCall,
        wordCheck,
        wordFold,
        wordPot,
        wordTotal,
        wordBets,
        wordGame,
        wordHand,
        wordPreflop,
        wordFlop,
        wordTurn,
        wordRiver,
        PokerWordCount
    };

    static constexpr int SeatCount = 10;
    static constexpr int PacingTimerCount = 29;

    explicit gameTableImpl(ConfigFile *config, QMainWindow *parent = nullptr);
    ~gameTableImpl() override;

    // Set once by the GUI wrapper; the table reaches the Session through the start window.
    void setStartWindow(startWindowImpl *window) { myStartWindow = window; }
    startWindowImpl *getStartWindow() const { return myStartWindow; }
    void setGuiLog(guiLog *logPane) { myGuiLog = logPane; }
    guiLog *getGuiLog() const { return myGuiLog; }
    std::shared_ptr<Session> getSession() const;

    GameTableStyleReader *getGameTableStyle() const { return myGameTableStyle; }
    CardDeckStyleReader *getCardDeckStyle() const { return myCardDeckStyle; }
    SoundEvents *getSoundEvents() const { return mySoundEvents; }
    ChatTools *getChat() const { return myChat; }
    ConfigFile *getConfig() const { return myConfig; }
    // Plays a named sound through the table's sound events (the seat is not used).
    void playSound(const std::string &name, int seat);

    int getGameSpeed() const { return guiGameSpeed; }
    int getInterval(Interval which) const { return intervals[which]; }
    const QString &getPokerWord(int index) const { return pokerWords[index]; }
    QTimer *getPacingTimer(int index) const { return pacingTimers[index]; }
    const QPixmap &getFlipsidePixmap() const { return flipsidePixmap; }

    int getHandshakePermits() const { return updateHandshakeSemaphore.available(); }

    // The remembered pre-selection: bet/raise, call/check, fold, all-in.
    const std::array<bool, 4> &getMyButtonsCheckStateMemory() const { return myButtonsCheckStateMemory; }

    // Read by the GUI wrapper on the network client's thread for its log filter.
    bool isShownForLog() const { return shownForLog.load(); }

    // The pictures of the data folder and the card deck.
    QPixmap loadPixmap(const QString &path) const;
    QPixmap cardPixmap(int card) const;

    void updateReactionControlsVisibility();
    void setSpeeds();

    // The form's widgets, by their object names.
    std::unique_ptr<Ui::gameTable> ui;

    // Seat widget arrays, indexed by seat number.
    std::array<QGroupBox *, SeatCount> seatGroupBoxes{};
    std::array<QLabel *, SeatCount> seatButtonLabels{};
    std::array<MyCashLabel *, SeatCount> seatCashLabels{};
    std::array<MySetLabel *, SeatCount> seatBetLabels{};
    std::array<MyStatusLabel *, SeatCount> seatActionLabels{};
    std::array<MyNameLabel *, SeatCount> seatNameLabels{};
    std::array<MyAvatarLabel *, SeatCount> seatAvatarLabels{};
    std::array<MyTimeoutLabel *, SeatCount> seatTimeoutLabels{};
    std::array<std::array<QLabel *, SeatCount>, 5> seatStarLabels{};
    std::array<std::array<MyCardsPixmapLabel *, 2>, SeatCount> seatCardLabels{};
    std::array<QLabel *, SeatCount> seatTipLabels{};
    std::array<MyCardsPixmapLabel *, 5> boardCardLabels{};
    std::array<QWidget *, 9> actionControls{};

signals:
    void signalInitGui(int speed);
    void signalRefreshSet();
    void signalRefreshCash();
    void signalRefreshAction(int playerID = -1, int playerAction = -1);
    void signalRefreshChangePlayer();
    void signalRefreshPot();
    void signalRefreshGroupbox(int playerID = -1, int status = -1);
    void signalRefreshAll();
    void signalRefreshPlayerName();
    void signalRefreshButton();
    void signalRefreshGameLabels(int round);
    void signalRefreshSpectatorsDisplay();
    void signalSetPlayerAvatar(int myUniqueID, QString myAvatar);
    void signalGuiUpdateDone();
    void signalMeInAction();
    void signalUpdateMyButtonsState();
    void signalDisableMyButtons();
    void signalStartTimeoutAnimation(int playerId, int timeoutSec);
    void signalStopTimeoutAnimation(int playerId);
    void signalDealBeRoCards(int myBeRoID);
    void signalDealHoleCards();
    void signalDealFlopCards0();
    void signalDealTurnCards0();
    void signalDealRiverCards0();
    void signalNextPlayerAnimation();
    void signalBeRoAnimation2(int myBeRoID);
    void signalPreflopAnimation1();
    void signalPreflopAnimation2();
    void signalFlopAnimation1();
    void signalFlopAnimation2();
    void signalTurnAnimation1();
    void signalTurnAnimation2();
    void signalRiverAnimation1();
    void signalRiverAnimation2();
    void signalPostRiverAnimation1();
    void signalPostRiverRunAnimation1();
    void signalPostRiverShowCards(unsigned playerId);
    void signalFlipHolecardsAllIn();
    void signalNextRoundCleanGui();
    void signalPrepareForNewHand();
    void signalStartVoteOnKick(unsigned playerId, unsigned voteStarterPlayerId, int timeoutSec,
                               int numVotesNeededToKick);
    void signalChangeVoteOnKickButtonsState(bool showHide);
    void signalEndVoteOnKick();
    void signalNetClientPlayerLeft(unsigned playerId);
    void signalNetClientSpectatorLeft(unsigned playerId);
    void signalNetClientSpectatorJoined(unsigned playerId);
    void signalNetClientPingUpdate(unsigned minPing, unsigned avgPing, unsigned maxPing);

public slots:
    // Style and settings.
    void checkActionLabelPosition();
    void refreshGameTableStyle();
    void callSettingsDialog();
    void applySettings(settingsDialogImpl *dialog);

    // Pacing and the update handshake.
    void initGui(int speed);
    void guiUpdateDone();
    void waitForGuiUpdateDone();
    // Any thread: lets a waiting worker go without leaving a permit behind for the next wait.
    void releaseGuiUpdateWait();
    void setGameSpeed(int speed);
    void stopTimer();

    // Seats.
    void refreshSet();
    void refreshCash();
    void refreshAction(int playerID = -1, int playerAction = -1);
    void refreshGroupbox(int playerID = -1, int status = -1);
    void refreshPlayerName();
    void refreshButton();
    void refreshPlayerAvatar();
    void setPlayerAvatar(int myUniqueID, QString myAvatar);
    gameTableImpl::SeatState getCurrentSeatState(std::shared_ptr<PlayerInterface> player);

    // Board and round.
    void refreshChangePlayer();
    void refreshPot();
    void refreshAll();
    void refreshGameLabels(int round);

    // Own action controls.
    void provideMyActions(int mode = -1);
    void refreshActionButtonFKeyIndicator(bool clear = false);
    void meInAction();
    void updateMyButtonsState(int mode = -1);
    void disableMyButtons();
    void clearMyButtons();
    void uncheckMyButtons();
    void resetMyButtonsCheckStateMemory();
    void myButtonsCheckable(bool state);
    void pushButtonBetRaiseClicked(bool checked);
    void pushButtonCallCheckClicked(bool checked);
    void pushButtonFoldClicked(bool checked);
    void pushButtonAllInClicked(bool checked);
    void myFold();
    void myCheck();
    void myCallCheck();
    void myCall();
    void mySet();
    void myAllIn();
    void myActionDone();
    int getMyCallAmount();
    int getMyBetAmount();
    int getBetRaisePushButtonValue();
    void pushButtonPot33Clicked();
    void pushButtonPot50Clicked();
    void pushButtonPot100Clicked();
    void applyPotFraction(double fraction);
    void changeSpinBoxBetValue(int value);
    void spinBoxBetValueChanged(int value);
    void changePlayingMode();
    void enableCallCheckPushButton();
    void startTimeoutAnimation(int playerId, int timeoutSec);
    void stopTimeoutAnimation(int playerId);

    // Dealing and the hand's steps.
    void dealHoleCards();
    void dealBeRoCards(int myBeRoID);
    void dealFlopCards0();
    void dealFlopCards1();
    void dealFlopCards2();
    void dealFlopCards3();
    void dealFlopCards4();
    void dealFlopCards5();
    void dealFlopCards6();
    void dealTurnCards0();
    void dealTurnCards1();
    void dealTurnCards2();
    void dealRiverCards0();
    void dealRiverCards1();
    void dealRiverCards2();
    void nextPlayerAnimation();
    void beRoAnimation2(int myBeRoID);
    void preflopAnimation1();
    void preflopAnimation1Action();
    void preflopAnimation2();
    void preflopAnimation2Action();
    void flopAnimation1();
    void flopAnimation1Action();
    void flopAnimation2();
    void flopAnimation2Action();
    void turnAnimation1();
    void turnAnimation1Action();
    void turnAnimation2();
    void turnAnimation2Action();
    void riverAnimation1();
    void riverAnimation1Action();
    void riverAnimation2();
    void riverAnimation2Action();
    void postRiverAnimation1();
    void postRiverAnimation1Action();
    void postRiverRunAnimation1();
    void postRiverRunAnimation2();
    // The winning hand's name over the board, at a showdown.
    void showWinningCombination(const QString &handName);
    void postRiverRunAnimation3();
    void postRiverRunAnimation4();
    void postRiverRunAnimation5();
    void postRiverRunAnimation6();
    void showHoleCards(unsigned playerId, bool allIn = false);
    void refreshCardsChance(int round);
    void flipHolecardsAllIn();
    void handSwitchRounds();
    void startNewHand();
    void prepareForNewHand();
    void nextRoundCleanGui();
    void mouseOverFlipCards(bool front);
    void breakButtonClicked();
    void blinkingStartButtonAnimationAction();

    // Network events, kick votes and the rest of the window.
    void triggerVoteOnKick(int seatPosition);
    void startVoteOnKickTimeout();
    void stopVoteOnKickTimeout();
    void leaveCurrentNetworkGame();
    void guestUserMode();
    void registeredUserMode();
    void saveGameTableGeometry();
    void restoreGameTableGeometry();
    int getAndroidApiVersion() { return -1; }
    void playReactionAnimation(int seat, const QString &emoji);
    void startVoteOnKick(unsigned playerId, unsigned voteStarterPlayerId, int timeoutSec, int numVotesNeededToKick);
    void changeVoteOnKickButtonsState(bool showHide);
    void endVoteOnKick();
    void nextVoteOnKickTimeoutAnimationFrame();
    void refreshVotesMonitor(int currentVotes, int numVotesNeededToKick);
    void netClientPlayerLeft(unsigned playerId);
    void netClientSpectatorLeft(unsigned playerId);
    void netClientSpectatorJoined(unsigned playerId);
    void pingUpdate(unsigned minPing, unsigned avgPing, unsigned maxPing);
    void refreshSpectatorsDisplay();
    void soundEvent_blindsWereSet(int sbSet);
    void localGameModification();
    void networkGameModification();
    // A LAN host's Start shows the table before the server has started the game, while the
    // Session still holds the game before (or none): the table waits for the new game with
    // empty seats. newGameStarted draws the game that the client has handed over.
    void expectNewGame() { newGameExpected = true; }
    void newGameStarted();
    void closeGameTable();
    void hideTable();
    void closeMessageBoxes();
    void switchChatWindow();
    void switchHelpWindow();
    void switchLogWindow();
    void switchAwayWindow();
    void switchChanceWindow();
    void switchFullscreen();
    void sendChatMessage();
    void checkChatInputLength(QString text);
    void tabSwitchAction();
    void sendShowMyCardsSignal();
    void voteOnKickYes();
    void voteOnKickNo();

private slots:
    void onScreenChanged(QScreen *screen);
    void onScreenGeometryChanged(const QRect &geometry);
    void onScreenDpiChanged(double dpi);
    void showEmojiReaction(QString playerName, QString emoji);
    void sendEmojiReaction(QString emoji);

public:
    // Key presses and mouse clicks anywhere in the program keep a network game alive, at
    // most one reset of the server's time-out per this many milliseconds.
    static constexpr qint64 KeepAliveIntervalMs = 180000;
    int getPlayingMode() const { return playingMode; }
    bool isGuestMode() const { return guestMode; }
    int getChatHistoryIndex() const { return chatHistoryIndex; }
    unsigned getKickVotePlayerId() const { return kickVotePlayerId; }
    QLabel *getSpectatorIconLabel() const { return spectatorIconLabel; }
    QLabel *getSpectatorCountLabel() const { return spectatorCountLabel; }
    QTimer *getVoteOnKickTimeoutTimer() const { return voteOnKickTimeoutTimer; }
    ReactionFxOverlay *getReactionOverlay() const { return reactionOverlay; }
    EmojiPicker *getReactionPicker() const { return reactionPicker; }
    QAction *getReactionAction() const { return reactionAction; }
    // Where the last reaction burst started, in the overlay's coordinates.
    QPoint getLastReactionOrigin() const { return lastReactionOrigin; }
    // The nick whose note the editor page holds; empty while the page is closed.
    QString tipEditorNick;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    std::shared_ptr<class Game> currentGame() const;
    std::shared_ptr<class HandInterface> currentHand() const;
    std::shared_ptr<PlayerInterface> ownSeat() const;
    std::shared_ptr<class BeRoInterface> currentBeRo() const;
    void showOwnControls(bool show);
    // Blanks the cards, pot, counters, round and winning hand of the last hand shown, and
    // every seat: name, avatar, cash, bet, action, buttons and turn.
    void clearLastGame();
    void switchToolBox(QGroupBox *box, QTabWidget *tabs, int index);
    void startPacing(QTimer *timer, Interval interval);
    void dealBoardCard(int index, bool face);
    void endOfBoardDeal(QTimer *switchRoundsTimer, int round);
    void offerStartButton();
    void setBoardCardFromDeck(int index);
    QString moneyText(int amount) const;
    void chatHistoryStep(bool back);
    void relayoutWindow();
    QString clientPlayerName(unsigned playerId) const;
    unsigned ownUniqueId() const;
    int currentGameType() const;
    QString amountText(int word, int amount) const;
    std::array<MyActionButton *, 4> ownActionButtons() const;
    void actionButtonClicked(int index, bool checked);

    ChatTools *myChat = nullptr;
    ConfigFile *myConfig = nullptr;
    EmojiPicker *reactionPicker = nullptr;
    QAction *reactionAction = nullptr;
    ReactionFxOverlay *reactionOverlay = nullptr;
    QString lastSentReaction;
    qint64 lastSentReactionMs = 0;

    // The 29 pacing timers in the order stopTimer stops them, then the three others.
    std::array<QTimer *, PacingTimerCount> pacingTimers{};
    QTimer *dealFlopCards1Timer = nullptr;
    QTimer *dealFlopCards2Timer = nullptr;
    QTimer *dealFlopCards3Timer = nullptr;
    QTimer *dealFlopCards4Timer = nullptr;
    QTimer *dealFlopCards5Timer = nullptr;
    QTimer *dealFlopCards6Timer = nullptr;
    QTimer *dealFlopCards7Timer = nullptr; // handSwitchRounds after the flop
    QTimer *dealTurnCards1Timer = nullptr;
    QTimer *dealTurnCards2Timer = nullptr;
    QTimer *dealTurnCards3Timer = nullptr; // handSwitchRounds after the turn
    QTimer *dealRiverCards1Timer = nullptr;
    QTimer *dealRiverCards2Timer = nullptr;
    QTimer *dealRiverCards3Timer = nullptr; // handSwitchRounds after the river
    QTimer *nextPlayerAnimationTimer = nullptr; // handSwitchRounds after an action
    QTimer *preflopAnimation1Timer = nullptr;
    QTimer *preflopAnimation2Timer = nullptr;
    QTimer *flopAnimation1Timer = nullptr;
    QTimer *flopAnimation2Timer = nullptr;
    QTimer *turnAnimation1Timer = nullptr;
    QTimer *turnAnimation2Timer = nullptr;
    QTimer *riverAnimation1Timer = nullptr;
    QTimer *riverAnimation2Timer = nullptr;
    QTimer *postRiverAnimation1Timer = nullptr;
    QTimer *postRiverRunAnimation2Timer = nullptr;
    QTimer *postRiverRunAnimation3Timer = nullptr;
    QTimer *postRiverRunAnimation4Timer = nullptr;
    QTimer *postRiverRunAnimation5Timer = nullptr;
    QTimer *postRiverRunAnimation6Timer = nullptr;
    QTimer *potDistributeTimer = nullptr; // startNewHand
    QTimer *enableCallCheckPushButtonTimer = nullptr;
    QTimer *blinkingStartButtonAnimationTimer = nullptr;
    QTimer *voteOnKickTimeoutTimer = nullptr;

    Stopwatch voteKickStopwatch;
    QPixmap flipsidePixmap;
    QLabel *spectatorIconLabel = nullptr;
    QLabel *spectatorCountLabel = nullptr;
    startWindowImpl *myStartWindow = nullptr;
    guiLog *myGuiLog = nullptr;
    myMessageDialogImpl *myMessageDialog = nullptr;
    SoundEvents *mySoundEvents = nullptr;
    QString appDataDir;
    int guiGameSpeed = 4;
    std::array<int, IntervalCount> intervals{};
    QSemaphore updateHandshakeSemaphore{0};
    GameTableStyleReader *myGameTableStyle = nullptr;
    CardDeckStyleReader *myCardDeckStyle = nullptr;
    Stopwatch activityStopwatch;
    QPoint lastReactionOrigin;
    int chatHistoryIndex = 0;
    bool guestMode = false;
    bool relayoutRunning = false;
    std::array<QString, PokerWordCount> pokerWords;

    // The human's controls and the hand's display state.
    std::array<bool, 4> myButtonsCheckStateMemory{};
    bool betInputPreparedForBet = false;
    bool betInputPreparedForRaise = false;
    bool betValueFromSpinBox = false;
    bool pauseAfterHandRequested = false;
    bool gameFinished = false;
    bool newGameExpected = false;
    bool holeCardsRevealed = false;
    int playingMode = 0;
    int winnerBlinkCount = 0;
    unsigned kickVotePlayerId = 0;
    int kickVoteTimeoutSec = 0;
    std::atomic<bool> shownForLog{false};
};

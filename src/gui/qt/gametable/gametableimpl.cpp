/*
 * Builds the poker table window and keeps its look, pace and mode in step with the settings and
 * the running game. The constructor gathers the form's widgets into per-seat arrays, creates the
 * pacing timers and ties the window's signals to its own slots, so that other threads can ask for
 * drawing by emitting. A semaphore lets such a thread wait until the window has caught up. initGui
 * blanks the table and sets the speed for a new game, while localGameModification and
 * networkGameModification choose tabs, buttons and chat. New settings arrive through
 * applySettings, which rereads the style files before it redraws.
 */
#include "gui/qt/gametable/gametableimpl.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLayout>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QWindow>
#include <algorithm>

#include "core/configfile.h"
#include "engine/berointerface.h"
#include "engine/boardinterface.h"
#include "engine/game.h"
#include "engine/handinterface.h"
#include "engine/playerinterface.h"
#include "gui/qt/chat/chattools.h"
#include "gui/qt/chat/emojipicker.h"
#include "gui/qt/dialogs/mymessagedialogimpl.h"
#include "gui/qt/gametable/gametableimpl_p.h"
#include "gui/qt/settings/settingsdialogimpl.h"
#include "gui/qt/shell/session.h"
#include "gui/qt/shell/startwindowimpl.h"
#include "gui/qt/sound/soundevents.h"
#include "gui/qt/styles/carddeckstylereader.h"
#include "gui/qt/styles/gametablestylereader.h"

// The order of the steps matters. setupUi creates the widgets that the later steps use, the style
// readers load their files before anything is styled, and the seat arrays are filled before
// refreshGameTableStyle walks them. The long list of connections comes last, when the objects it
// names exist.
gameTableImpl::gameTableImpl(ConfigFile *config, QMainWindow *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::gameTable>())
    , myConfig(config)
{
    voteKickStopwatch.restart();
    activityStopwatch.restart();
    appDataDir = fromUtf8(myConfig->readConfigString("AppDataDir"));

    ui->setupUi(this);

    mySoundEvents = new SoundEvents(myConfig);

    myGameTableStyle = new GameTableStyleReader(myConfig, this);
    myGameTableStyle->readStyleFile(fromUtf8(myConfig->readConfigString("CurrentGameTableStyle")));
    myCardDeckStyle = new CardDeckStyleReader(myConfig, this);
    myCardDeckStyle->readStyleFile(fromUtf8(myConfig->readConfigString("CurrentCardDeckStyle")));

    ui->pixmapLabel_card0a->setMyW(this);
    ui->pixmapLabel_card0b->setMyW(this);
    ui->label_chance->setMyStyle(myGameTableStyle);

    // The player's own card back is taken when the option is set and a path is stored; otherwise
    // the deck's flipside.png is used. applySettings makes the same choice again, so the two
    // places have to stay alike.
    const std::string ownFlipside = myConfig->readConfigString("FlipsideOwnFile");
    if (myConfig->readConfigInt("FlipsideOwn") && !ownFlipside.empty())
        flipsidePixmap = QPixmap::fromImage(QImage(fromUtf8(ownFlipside)));
    else
        flipsidePixmap = QPixmap::fromImage(QImage(myCardDeckStyle->getCurrentDir() + QStringLiteral("flipside.png")));

    if (!myConfig->readConfigInt("ShowRightToolBox"))
        ui->groupBox_RightToolBox->hide();
    if (!myConfig->readConfigInt("ShowLeftToolBox"))
        ui->groupBox_LeftToolBox->hide();
    // removeTab takes the page out of the tab widget but does not delete it, so applySettings can
    // put it back later. Both places expect the chance page at index 2.
    if (!myConfig->readConfigInt("ShowCardsChanceMonitor")) {
        ui->tabWidget_Right->removeTab(2);
        ui->tabWidget_Right->setCurrentIndex(0);
    }

    actionControls = {ui->pushButton_BetRaise, ui->pushButton_CallCheck, ui->pushButton_Fold, ui->spinBox_betValue, ui->horizontalSlider_bet,
                      ui->pushButton_AllIn,    ui->pushButton_Pot33,     ui->pushButton_Pot50, ui->pushButton_Pot100};
    // The action controls start hidden. applySettings reads the visibility of the bet button as
    // the sign that the group is on show.
    for (QWidget *control : actionControls)
        control->hide();

    // The pacing timers, in the order in which stopTimer stops them.
    auto makeTimer = [this](bool singleShot) {
        // The window is the parent, so Qt deletes the timers with it. A single-shot timer fires
        // once per start, which suits a step that runs once; the others repeat until they are
        // stopped.
        auto *timer = new QTimer(this);
        timer->setSingleShot(singleShot);
        return timer;
    };
    dealFlopCards1Timer = makeTimer(true);
    dealFlopCards2Timer = makeTimer(true);
    dealFlopCards3Timer = makeTimer(true);
    dealFlopCards4Timer = makeTimer(true);
    dealFlopCards5Timer = makeTimer(true);
    dealFlopCards6Timer = makeTimer(true);
    dealFlopCards7Timer = makeTimer(true);
    dealTurnCards1Timer = makeTimer(true);
    dealTurnCards2Timer = makeTimer(true);
    dealTurnCards3Timer = makeTimer(true);
    dealRiverCards1Timer = makeTimer(true);
    dealRiverCards2Timer = makeTimer(true);
    dealRiverCards3Timer = makeTimer(true);
    nextPlayerAnimationTimer = makeTimer(true);
    preflopAnimation1Timer = makeTimer(true);
    preflopAnimation2Timer = makeTimer(true);
    flopAnimation1Timer = makeTimer(true);
    flopAnimation2Timer = makeTimer(true);
    turnAnimation1Timer = makeTimer(true);
    turnAnimation2Timer = makeTimer(true);
    riverAnimation1Timer = makeTimer(true);
    riverAnimation2Timer = makeTimer(true);
    postRiverAnimation1Timer = makeTimer(true);
    postRiverRunAnimation2Timer = makeTimer(true);
    postRiverRunAnimation3Timer = makeTimer(true);
    postRiverRunAnimation4Timer = makeTimer(true);
    postRiverRunAnimation6Timer = makeTimer(true);
    potDistributeTimer = makeTimer(true);
    // Unlike the other pacing timers this one repeats, so its slot runs again at each interval
    // until something stops it.
    postRiverRunAnimation5Timer = makeTimer(false);
    // This timer and the two after it are left out of pacingTimers. stopTimer and the pause in
    // callSettingsDialog therefore do not touch them, and code that wants them stopped has to name
    // them.
    enableCallCheckPushButtonTimer = makeTimer(true);
    blinkingStartButtonAnimationTimer = makeTimer(false);
    voteOnKickTimeoutTimer = makeTimer(false);
    // The array serves both stopTimer and callSettingsDialog, which keeps the remaining times
    // under the same index. A new pacing timer has to be entered here as well, or it would go on
    // firing while the settings dialog is open and into the next game.
    pacingTimers = {dealFlopCards1Timer,      dealFlopCards2Timer,         dealFlopCards3Timer,
                    dealFlopCards4Timer,      dealFlopCards5Timer,         dealFlopCards6Timer,
                    dealFlopCards7Timer,      dealTurnCards1Timer,         dealTurnCards2Timer,
                    dealTurnCards3Timer,      dealRiverCards1Timer,        dealRiverCards2Timer,
                    dealRiverCards3Timer,     nextPlayerAnimationTimer,    preflopAnimation1Timer,
                    preflopAnimation2Timer,   flopAnimation1Timer,         flopAnimation2Timer,
                    turnAnimation1Timer,      turnAnimation2Timer,         riverAnimation1Timer,
                    riverAnimation2Timer,     postRiverAnimation1Timer,    postRiverRunAnimation2Timer,
                    postRiverRunAnimation3Timer, postRiverRunAnimation4Timer, postRiverRunAnimation6Timer,
                    potDistributeTimer,       postRiverRunAnimation5Timer};

    // In these arrays the index is the seat number, and seat 0 is the user's own, matching
    // ownSeat, which takes the first player of the seats list. The order of the widgets is
    // therefore part of the meaning.
    seatButtonLabels = {ui->textLabel_Button0, ui->textLabel_Button1, ui->textLabel_Button2, ui->textLabel_Button3, ui->textLabel_Button4,
                        ui->textLabel_Button5, ui->textLabel_Button6, ui->textLabel_Button7, ui->textLabel_Button8, ui->textLabel_Button9};
    seatCashLabels = {ui->textLabel_Cash0, ui->textLabel_Cash1, ui->textLabel_Cash2, ui->textLabel_Cash3, ui->textLabel_Cash4,
                      ui->textLabel_Cash5, ui->textLabel_Cash6, ui->textLabel_Cash7, ui->textLabel_Cash8, ui->textLabel_Cash9};
    seatBetLabels = {ui->textLabel_Set0, ui->textLabel_Set1, ui->textLabel_Set2, ui->textLabel_Set3, ui->textLabel_Set4,
                     ui->textLabel_Set5, ui->textLabel_Set6, ui->textLabel_Set7, ui->textLabel_Set8, ui->textLabel_Set9};
    seatActionLabels = {ui->textLabel_Status0, ui->textLabel_Status1, ui->textLabel_Status2, ui->textLabel_Status3, ui->textLabel_Status4,
                        ui->textLabel_Status5, ui->textLabel_Status6, ui->textLabel_Status7, ui->textLabel_Status8, ui->textLabel_Status9};
    seatNameLabels = {ui->label_PlayerName0, ui->label_PlayerName1, ui->label_PlayerName2, ui->label_PlayerName3, ui->label_PlayerName4,
                      ui->label_PlayerName5, ui->label_PlayerName6, ui->label_PlayerName7, ui->label_PlayerName8, ui->label_PlayerName9};
    seatAvatarLabels = {ui->label_Avatar0, ui->label_Avatar1, ui->label_Avatar2, ui->label_Avatar3, ui->label_Avatar4,
                        ui->label_Avatar5, ui->label_Avatar6, ui->label_Avatar7, ui->label_Avatar8, ui->label_Avatar9};
    seatTimeoutLabels = {ui->label_Timeout0, ui->label_Timeout1, ui->label_Timeout2, ui->label_Timeout3, ui->label_Timeout4,
                         ui->label_Timeout5, ui->label_Timeout6, ui->label_Timeout7, ui->label_Timeout8, ui->label_Timeout9};
    for (int i = 0; i < SeatCount; ++i) {
        seatCashLabels[i]->setMyW(this);
        seatBetLabels[i]->setMyW(this);
        seatNameLabels[i]->setMyW(this);
        seatTimeoutLabels[i]->setMyW(this);
        seatAvatarLabels[i]->setMyW(this);
        seatAvatarLabels[i]->setMyId(i);
    }
    ui->textLabel_Status0->setMyW(this);

    // Needs the status labels in their array and the card deck style read, both of which happen
    // above.
    checkActionLabelPosition();

    // These widgets are looked up by object name. For the second star of seat 3, k is 1 and i is
    // 3, which gives label_Star23; the first card of that seat is pixmapLabel_card3a. findChild
    // returns null for a name the form lacks, and the code below uses the pointers unchecked, so a
    // widget renamed in the form has to be renamed here too.
    for (int i = 0; i < SeatCount; ++i) {
        for (int k = 0; k < 5; ++k)
            seatStarLabels[k][i] = findChild<QLabel *>(QStringLiteral("label_Star%1%2").arg(k + 1).arg(i));
        seatGroupBoxes[i] = findChild<QGroupBox *>(QStringLiteral("groupBox%1").arg(i));
        seatCardLabels[i][0] = findChild<MyCardsPixmapLabel *>(QStringLiteral("pixmapLabel_card%1a").arg(i));
        seatCardLabels[i][1] = findChild<MyCardsPixmapLabel *>(QStringLiteral("pixmapLabel_card%1b").arg(i));
        seatTipLabels[i] = findChild<QLabel *>(QStringLiteral("label_playerTip%1").arg(i));
    }
    boardCardLabels = {ui->pixmapLabel_cardBoard0, ui->pixmapLabel_cardBoard1, ui->pixmapLabel_cardBoard2, ui->pixmapLabel_cardBoard3,
                       ui->pixmapLabel_cardBoard4};

    ui->pushButton_showMyCards->hide();

    // Both labels have to exist before refreshGameTableStyle, which styles the count label. They
    // stay hidden until networkGameModification shows them for an internet game.
    spectatorIconLabel = new QLabel(ui->centralwidget);
    spectatorCountLabel = new QLabel(ui->centralwidget);
    // Named like the form's widgets, so that tools and tests find them the same way.
    spectatorIconLabel->setObjectName(QStringLiteral("spectatorIconLabel"));
    spectatorCountLabel->setObjectName(QStringLiteral("spectatorCountLabel"));
    spectatorIconLabel->hide();
    spectatorCountLabel->hide();

    // Besides styling, this fills pokerWords, from which clearLastGame and initGui build their
    // captions, so it has to run before a game starts.
    refreshGameTableStyle();

    // raise puts a widget on top of its siblings. The board cards are raised after the status
    // labels and so lie above them where the two share a parent and overlap.
    for (MyStatusLabel *label : seatActionLabels)
        label->raise();
    for (MyCardsPixmapLabel *label : boardCardLabels)
        label->raise();

    // A space on either side gives the tab text some room. The count is tested because the chance
    // tab may have been removed above.
    for (int i = 0; i < 3; ++i)
        if (i < ui->tabWidget_Right->count())
            ui->tabWidget_Right->setTabText(i, QLatin1Char(' ') + ui->tabWidget_Right->tabText(i) + QLatin1Char(' '));
    for (int i = 0; i < 4; ++i)
        if (i < ui->tabWidget_Left->count())
            ui->tabWidget_Left->setTabText(i, QLatin1Char(' ') + ui->tabWidget_Left->tabText(i) + QLatin1Char(' '));
    // The kick tab is shown only while a vote runs.
    ui->tabWidget_Left->removeTab(ui->tabWidget_Left->indexOf(ui->tab_Kick));

    // The minimum width follows the translated word: a text 30 pixels wide gives a button of at
    // least 40 by 20. The methods that change the word later repeat the calculation.
    ui->pushButton_break->setMinimumSize(QFontMetrics(font()).horizontalAdvance(tr("Stop")) + 10, 20);

    ui->groupBox_LeftToolBox->clearFocus();
    ui->groupBox_RightToolBox->clearFocus();
    // The window itself takes the keyboard focus, so that key presses do not start out in one of
    // the tool boxes.
    setFocus(Qt::OtherFocusReason);

    setWindowIcon(QIcon(appDataDir + QStringLiteral("gfx/gui/misc/windowicon.png")));

    // The chat gets its widgets here but no session; initGui supplies that when a game begins.
    myChat = new ChatTools(ui->lineEdit_ChatInput, myConfig, ingameChat, ui->textBrowser_Chat);
    myChat->setMyStyle(myGameTableStyle);
    ui->lineEdit_ChatInput->installEventFilter(this);
    connect(myChat, &ChatTools::reactionReceived, this, &gameTableImpl::showEmojiReaction);

    reactionAction = ui->lineEdit_ChatInput->addAction(EmojiPicker::emojiIcon(QString::fromUtf8("\xF0\x9F\x8E\x89"), 22),
                                                   QLineEdit::TrailingPosition);
    reactionAction->setToolTip(tr("Send reaction"));
    connect(reactionAction, &QAction::triggered, this, [this] {
        // The picker is built on the first click and kept. Since its picked signal is connected in
        // the same branch, one choice sends one reaction however often the picker is opened.
        if (!reactionPicker) {
            reactionPicker = new EmojiPicker(ui->lineEdit_ChatInput, EmojiPicker::reactionEmojis(), 6);
            connect(reactionPicker, &EmojiPicker::picked, this, &gameTableImpl::sendEmojiReaction);
        }
        reactionPicker->showAt(ui->lineEdit_ChatInput);
    });
    updateReactionControlsVisibility();

    // The window watches itself, the chat input and, through qApp, the whole application. Qt asks
    // the application's filters first and then those of the object, so an event for the window or
    // the chat input passes eventFilter a second time when the first pass returns false.
    installEventFilter(this);
    qApp->installEventFilter(this);

    if (QWindow *handle = windowHandle())
        connect(handle, &QWindow::screenChanged, this, &gameTableImpl::onScreenChanged);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        connect(screen, &QScreen::geometryChanged, this, &gameTableImpl::onScreenGeometryChanged, Qt::UniqueConnection);
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, &gameTableImpl::onScreenDpiChanged,
                Qt::UniqueConnection);
    }

    myMessageDialog = new myMessageDialogImpl(myConfig, this);

    // Connections, in the order of the tables.
    connect(ui->pushButton_tipSave, &QPushButton::clicked, ui->label_Avatar0, &MyAvatarLabel::setPlayerTip);

    // Dealing runs as chains of timed steps. The last timer of each chain (flop 7, turn 3, river
    // 3) has no drawing step of its own and leads to handSwitchRounds, as nextPlayerAnimationTimer
    // does.
    connect(dealFlopCards1Timer, &QTimer::timeout, this, &gameTableImpl::dealFlopCards1);
    connect(dealFlopCards2Timer, &QTimer::timeout, this, &gameTableImpl::dealFlopCards2);
    connect(dealFlopCards3Timer, &QTimer::timeout, this, &gameTableImpl::dealFlopCards3);
    connect(dealFlopCards4Timer, &QTimer::timeout, this, &gameTableImpl::dealFlopCards4);
    connect(dealFlopCards5Timer, &QTimer::timeout, this, &gameTableImpl::dealFlopCards5);
    connect(dealFlopCards6Timer, &QTimer::timeout, this, &gameTableImpl::dealFlopCards6);
    connect(dealFlopCards7Timer, &QTimer::timeout, this, &gameTableImpl::handSwitchRounds);
    connect(dealTurnCards1Timer, &QTimer::timeout, this, &gameTableImpl::dealTurnCards1);
    connect(dealTurnCards2Timer, &QTimer::timeout, this, &gameTableImpl::dealTurnCards2);
    connect(dealTurnCards3Timer, &QTimer::timeout, this, &gameTableImpl::handSwitchRounds);
    connect(dealRiverCards1Timer, &QTimer::timeout, this, &gameTableImpl::dealRiverCards1);
    connect(dealRiverCards2Timer, &QTimer::timeout, this, &gameTableImpl::dealRiverCards2);
    connect(dealRiverCards3Timer, &QTimer::timeout, this, &gameTableImpl::handSwitchRounds);
    connect(nextPlayerAnimationTimer, &QTimer::timeout, this, &gameTableImpl::handSwitchRounds);
    connect(preflopAnimation1Timer, &QTimer::timeout, this, &gameTableImpl::preflopAnimation1Action);
    connect(preflopAnimation2Timer, &QTimer::timeout, this, &gameTableImpl::preflopAnimation2Action);
    connect(flopAnimation1Timer, &QTimer::timeout, this, &gameTableImpl::flopAnimation1Action);
    connect(flopAnimation2Timer, &QTimer::timeout, this, &gameTableImpl::flopAnimation2Action);
    connect(turnAnimation1Timer, &QTimer::timeout, this, &gameTableImpl::turnAnimation1Action);
    connect(turnAnimation2Timer, &QTimer::timeout, this, &gameTableImpl::turnAnimation2Action);
    connect(riverAnimation1Timer, &QTimer::timeout, this, &gameTableImpl::riverAnimation1Action);
    connect(riverAnimation2Timer, &QTimer::timeout, this, &gameTableImpl::riverAnimation2Action);
    connect(postRiverAnimation1Timer, &QTimer::timeout, this, &gameTableImpl::postRiverAnimation1Action);
    connect(postRiverRunAnimation2Timer, &QTimer::timeout, this, &gameTableImpl::postRiverRunAnimation2);
    connect(postRiverRunAnimation3Timer, &QTimer::timeout, this, &gameTableImpl::postRiverRunAnimation3);
    connect(postRiverRunAnimation4Timer, &QTimer::timeout, this, &gameTableImpl::postRiverRunAnimation4);
    connect(postRiverRunAnimation5Timer, &QTimer::timeout, this, &gameTableImpl::postRiverRunAnimation5);
    connect(postRiverRunAnimation6Timer, &QTimer::timeout, this, &gameTableImpl::postRiverRunAnimation6);
    // The next hand hangs on this timer: startNewHand runs when it fires, so stopping the timer
    // keeps that call from being made.
    connect(potDistributeTimer, &QTimer::timeout, this, &gameTableImpl::startNewHand);
    connect(enableCallCheckPushButtonTimer, &QTimer::timeout, this, &gameTableImpl::enableCallCheckPushButton);
    connect(blinkingStartButtonAnimationTimer, &QTimer::timeout, this,
            &gameTableImpl::blinkingStartButtonAnimationAction);
    connect(voteOnKickTimeoutTimer, &QTimer::timeout, this, &gameTableImpl::nextVoteOnKickTimeoutAnimationFrame);

    connect(ui->actionConfigure_Tavolex, &QAction::triggered, this, &gameTableImpl::callSettingsDialog);
    connect(ui->actionClose, &QAction::triggered, this, &gameTableImpl::closeGameTable);
    connect(ui->actionFullScreen, &QAction::triggered, this, &gameTableImpl::switchFullscreen);
    connect(ui->actionShowHideChat, &QAction::triggered, this, &gameTableImpl::switchChatWindow);
    connect(ui->actionShowHideHelp, &QAction::triggered, this, &gameTableImpl::switchHelpWindow);
    connect(ui->actionShowHideLog, &QAction::triggered, this, &gameTableImpl::switchLogWindow);
    connect(ui->actionShowHideAway, &QAction::triggered, this, &gameTableImpl::switchAwayWindow);
    connect(ui->actionShowHideChance, &QAction::triggered, this, &gameTableImpl::switchChanceWindow);

    connect(ui->pushButton_BetRaise, &QPushButton::clicked, this, &gameTableImpl::pushButtonBetRaiseClicked);
    connect(ui->pushButton_Fold, &QPushButton::clicked, this, &gameTableImpl::pushButtonFoldClicked);
    connect(ui->pushButton_CallCheck, &QPushButton::clicked, this, &gameTableImpl::pushButtonCallCheckClicked);
    connect(ui->pushButton_AllIn, &QPushButton::clicked, this, &gameTableImpl::pushButtonAllInClicked);
    connect(ui->pushButton_Pot33, &QPushButton::clicked, this, &gameTableImpl::pushButtonPot33Clicked);
    connect(ui->pushButton_Pot50, &QPushButton::clicked, this, &gameTableImpl::pushButtonPot50Clicked);
    connect(ui->pushButton_Pot100, &QPushButton::clicked, this, &gameTableImpl::pushButtonPot100Clicked);
    // Slider and spin box report to separate slots. Both Qt widgets emit valueChanged only when
    // the value really changes, so setting one to the number it already holds causes no further
    // call.
    connect(ui->horizontalSlider_bet, &QSlider::valueChanged, this, &gameTableImpl::changeSpinBoxBetValue);
    connect(ui->spinBox_betValue, qOverload<int>(&QSpinBox::valueChanged), this, &gameTableImpl::spinBoxBetValueChanged);
    // A change of the slider, by hand or from initGui, goes through setGameSpeed, which recomputes
    // the pauses.
    connect(ui->horizontalSlider_speed, &QSlider::valueChanged, this, &gameTableImpl::setGameSpeed);
    connect(ui->pushButton_break, &QPushButton::clicked, this, &gameTableImpl::breakButtonClicked);
    connect(ui->tabWidget_Left, &QTabWidget::currentChanged, this, &gameTableImpl::tabSwitchAction);
    connect(ui->lineEdit_ChatInput, &QLineEdit::returnPressed, this, &gameTableImpl::sendChatMessage);
    connect(ui->lineEdit_ChatInput, &QLineEdit::textChanged, this, &gameTableImpl::checkChatInputLength);
    connect(ui->lineEdit_ChatInput, &QLineEdit::textEdited, myChat, &ChatTools::setChatTextEdited);
    // clicked is used rather than toggled: picking another radio button toggles two of them, and
    // changePlayingMode would then run twice for one choice.
    connect(ui->radioButton_manualAction, &QRadioButton::clicked, this, &gameTableImpl::changePlayingMode);
    connect(ui->radioButton_autoCheckFold, &QRadioButton::clicked, this, &gameTableImpl::changePlayingMode);
    connect(ui->radioButton_autoCheckCallAny, &QRadioButton::clicked, this, &gameTableImpl::changePlayingMode);
    connect(ui->pushButton_voteOnKickYes, &QPushButton::clicked, this, &gameTableImpl::voteOnKickYes);
    connect(ui->pushButton_voteOnKickNo, &QPushButton::clicked, this, &gameTableImpl::voteOnKickNo);
    connect(ui->pushButton_showMyCards, &QPushButton::clicked, this, &gameTableImpl::sendShowMyCardsSignal);
    // The links in a seat's tip label and stars go to the avatar label of that same seat, and its
    // five stars share one slot.
    for (int i = 0; i < SeatCount; ++i) {
        connect(seatTipLabels[i], &QLabel::linkActivated, seatAvatarLabels[i], &MyAvatarLabel::startChangePlayerTip);
        for (int k = 0; k < 5; ++k)
            connect(seatStarLabels[k][i], &QLabel::linkActivated, seatAvatarLabels[i],
                    &MyAvatarLabel::setPlayerRating);
    }

    // From here on the window's signals are tied to its own slots. With the default connection
    // type, a signal emitted in another thread is queued and the slot runs in the window's thread,
    // where widgets may be touched; emitted in the window's own thread, the slot runs at once.
    // Queued arguments are copied, so their types have to be known to Qt's metatype system.
    connect(this, &gameTableImpl::signalInitGui, this, &gameTableImpl::initGui);
    connect(this, &gameTableImpl::signalRefreshSet, this, &gameTableImpl::refreshSet);
    connect(this, &gameTableImpl::signalRefreshCash, this, &gameTableImpl::refreshCash);
    connect(this, &gameTableImpl::signalRefreshAction, this, &gameTableImpl::refreshAction);
    connect(this, &gameTableImpl::signalRefreshChangePlayer, this, &gameTableImpl::refreshChangePlayer);
    connect(this, &gameTableImpl::signalRefreshPot, this, &gameTableImpl::refreshPot);
    connect(this, &gameTableImpl::signalRefreshGroupbox, this, &gameTableImpl::refreshGroupbox);
    connect(this, &gameTableImpl::signalRefreshAll, this, &gameTableImpl::refreshAll);
    connect(this, &gameTableImpl::signalRefreshPlayerName, this, &gameTableImpl::refreshPlayerName);
    connect(this, &gameTableImpl::signalRefreshButton, this, &gameTableImpl::refreshButton);
    connect(this, &gameTableImpl::signalRefreshGameLabels, this, &gameTableImpl::refreshGameLabels);
    connect(this, &gameTableImpl::signalRefreshSpectatorsDisplay, this, &gameTableImpl::refreshSpectatorsDisplay);
    connect(this, &gameTableImpl::signalSetPlayerAvatar, this, &gameTableImpl::setPlayerAvatar);
    connect(this, &gameTableImpl::signalGuiUpdateDone, this, &gameTableImpl::guiUpdateDone);
    connect(this, &gameTableImpl::signalMeInAction, this, &gameTableImpl::meInAction);
    // The third argument is the lambda's context object. It makes the lambda run in the window's
    // thread, like the member slots; without it the lambda would run in whichever thread emits.
    connect(this, &gameTableImpl::signalUpdateMyButtonsState, this, [this] { updateMyButtonsState(); });
    connect(this, &gameTableImpl::signalDisableMyButtons, this, &gameTableImpl::disableMyButtons);
    connect(this, &gameTableImpl::signalStartTimeoutAnimation, this, &gameTableImpl::startTimeoutAnimation);
    connect(this, &gameTableImpl::signalStopTimeoutAnimation, this, &gameTableImpl::stopTimeoutAnimation);
    connect(this, &gameTableImpl::signalDealBeRoCards, this, &gameTableImpl::dealBeRoCards);
    connect(this, &gameTableImpl::signalDealHoleCards, this, &gameTableImpl::dealHoleCards);
    connect(this, &gameTableImpl::signalDealFlopCards0, this, &gameTableImpl::dealFlopCards0);
    connect(this, &gameTableImpl::signalDealTurnCards0, this, &gameTableImpl::dealTurnCards0);
    connect(this, &gameTableImpl::signalDealRiverCards0, this, &gameTableImpl::dealRiverCards0);
    connect(this, &gameTableImpl::signalNextPlayerAnimation, this, &gameTableImpl::nextPlayerAnimation);
    connect(this, &gameTableImpl::signalBeRoAnimation2, this, &gameTableImpl::beRoAnimation2);
    connect(this, &gameTableImpl::signalPreflopAnimation1, this, &gameTableImpl::preflopAnimation1);
    connect(this, &gameTableImpl::signalPreflopAnimation2, this, &gameTableImpl::preflopAnimation2);
    connect(this, &gameTableImpl::signalFlopAnimation1, this, &gameTableImpl::flopAnimation1);
    connect(this, &gameTableImpl::signalFlopAnimation2, this, &gameTableImpl::flopAnimation2);
    connect(this, &gameTableImpl::signalTurnAnimation1, this, &gameTableImpl::turnAnimation1);
    connect(this, &gameTableImpl::signalTurnAnimation2, this, &gameTableImpl::turnAnimation2);
    connect(this, &gameTableImpl::signalRiverAnimation1, this, &gameTableImpl::riverAnimation1);
    connect(this, &gameTableImpl::signalRiverAnimation2, this, &gameTableImpl::riverAnimation2);
    connect(this, &gameTableImpl::signalPostRiverAnimation1, this, &gameTableImpl::postRiverAnimation1);
    connect(this, &gameTableImpl::signalPostRiverRunAnimation1, this, &gameTableImpl::postRiverRunAnimation1);
    connect(this, &gameTableImpl::signalPostRiverShowCards, this, [this](unsigned id) { showHoleCards(id); });
    connect(this, &gameTableImpl::signalFlipHolecardsAllIn, this, &gameTableImpl::flipHolecardsAllIn);
    connect(this, &gameTableImpl::signalNextRoundCleanGui, this, &gameTableImpl::nextRoundCleanGui);
    connect(this, &gameTableImpl::signalPrepareForNewHand, this, &gameTableImpl::prepareForNewHand);
    connect(this, &gameTableImpl::signalStartVoteOnKick, this, &gameTableImpl::startVoteOnKick);
    connect(this, &gameTableImpl::signalChangeVoteOnKickButtonsState, this,
            &gameTableImpl::changeVoteOnKickButtonsState);
    connect(this, &gameTableImpl::signalEndVoteOnKick, this, &gameTableImpl::endVoteOnKick);
    connect(this, &gameTableImpl::signalNetClientPlayerLeft, this, &gameTableImpl::netClientPlayerLeft);
    connect(this, &gameTableImpl::signalNetClientSpectatorLeft, this, &gameTableImpl::netClientSpectatorLeft);
    connect(this, &gameTableImpl::signalNetClientSpectatorJoined, this, &gameTableImpl::netClientSpectatorJoined);
    connect(this, &gameTableImpl::signalNetClientPingUpdate, this, &gameTableImpl::pingUpdate);
}

gameTableImpl::~gameTableImpl()
{
    // Taken out first, because the filter would otherwise still be asked about the application's
    // events while the members below are being deleted.
    qApp->removeEventFilter(this);
    // The chat works on widgets of the form. They are still alive at this point, since the base
    // class deletes the window's children after this destructor has finished.
    delete myChat;
    delete mySoundEvents;
    delete myGameTableStyle;
    delete myCardDeckStyle;
}

// ---------------------------------------------------------------------------------------
// Access to the Session, the current game and pictures.

std::shared_ptr<Session> gameTableImpl::getSession() const
{
    // There is no session before the start window is set, so callers have to expect null.
    return myStartWindow ? myStartWindow->getSession() : nullptr;
}

// Gives null when there is no session or no game. The shared pointer keeps the game alive while
// the caller works with it, even if the session moves on to another one.
std::shared_ptr<Game> gameTableImpl::currentGame() const
{
    std::shared_ptr<Session> session = getSession();
    return session ? session->getCurrentGame() : nullptr;
}

// Continues the same chain of null tests, so a caller needs to check just the final result.
std::shared_ptr<HandInterface> gameTableImpl::currentHand() const
{
    std::shared_ptr<Game> game = currentGame();
    return game ? game->getCurrentHand() : nullptr;
}

// The user sits first in the seats list. A missing game, a missing list and an empty list all give
// null; the last test is needed because front on an empty list is undefined.
std::shared_ptr<PlayerInterface> gameTableImpl::ownSeat() const
{
    std::shared_ptr<Game> game = currentGame();
    if (!game || !game->getSeatsList() || game->getSeatsList()->empty())
        return nullptr;
    return game->getSeatsList()->front();
}

void gameTableImpl::playSound(const std::string &name, int seat)
{
    if (mySoundEvents)
        mySoundEvents->playSound(name, seat);
}

// A file that cannot be read gives a null pixmap, and the caller gets no other sign of it.
QPixmap gameTableImpl::loadPixmap(const QString &path) const
{
    return QPixmap::fromImage(QImage(path));
}

// Card 17 is read from 17.png in the deck directory. No separator is added here, so the directory
// path has to end in one.
QPixmap gameTableImpl::cardPixmap(int card) const
{
    return loadPixmap(myCardDeckStyle->getCurrentDir() + QString::number(card) + QStringLiteral(".png"));
}

// The L in the placeholder turns on the digit grouping of the default locale: 12500 becomes
// $12,500 in US English.
QString gameTableImpl::moneyText(int amount) const
{
    return QStringLiteral("$") + QStringLiteral("%L1").arg(amount);
}

void gameTableImpl::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The flag is atomic, so another thread can learn whether the table is shown without calling
    // into the widget.
    shownForLog.store(isVisible());
}

void gameTableImpl::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    // A minimised window stays visible to Qt; only a real hide stops the log lines.
    shownForLog.store(isVisible());
}

// ---------------------------------------------------------------------------------------
// Style and settings.

void gameTableImpl::refreshGameTableStyle()
{
    // This method works from what the style reader holds and does not read the file itself. A
    // newly chosen style shows up only if readStyleFile was called before, as the constructor and
    // applySettings do.
    GameTableStyleReader *style = myGameTableStyle;
    style->setWindowsGeometry(this);
    style->setChatLogStyle(ui->textBrowser_Log);
    style->setChatLogStyle(ui->textBrowser_Chat);
    style->setChatLogStyle(ui->textEdit_tipInput);
    style->setChatInputStyle(ui->lineEdit_ChatInput);
    for (int i = 0; i < SeatCount; ++i) {
        style->setCashLabelStyle(seatCashLabels[i]);
        style->setSetLabelStyle(seatBetLabels[i]);
        style->setPlayerNameLabelStyle(seatNameLabels[i]);
    }
    for (QLabel *label : {ui->label_Sets, ui->label_Total, ui->textLabel_Sets, ui->textLabel_Pot, ui->label_handNumber, ui->label_gameNumber,
                          ui->label_handNumberValue, ui->label_gameNumberValue})
        style->setSmallFontBoardStyle(label);
    style->setBigFontBoardStyle(ui->textLabel_handLabel);
    style->setBigFontBoardStyle(ui->label_Pot);
    // The three flop holders share style 0, while the turn holder has 1 and the river holder 2.
    style->setCardHolderStyle(ui->label_CardHolder0, 0);
    style->setCardHolderStyle(ui->label_CardHolder1, 0);
    style->setCardHolderStyle(ui->label_CardHolder2, 0);
    style->setCardHolderStyle(ui->label_CardHolder3, 1);
    style->setCardHolderStyle(ui->label_CardHolder4, 2);
    style->setTableBackground(this);
    style->setMenuBarStyle(ui->menubar);
    style->setBreakButtonStyle(ui->pushButton_break, 0);
    style->setBreakButtonStyle(ui->pushButton_tipSave, 0);
    style->setSpeedStringStyle(ui->label_speedString);
    style->setSpeedStringStyle(ui->label_speedValue);
    style->setVoteButtonStyle(ui->pushButton_voteOnKickYes);
    style->setVoteButtonStyle(ui->pushButton_voteOnKickNo);
    for (QLabel *label : {ui->label_timeout, ui->label_kickVoteTimeout, ui->label_kickUser, ui->label_votesMonitor,
                          ui->label_voteStarterNick, ui->label_votestartedby})
        style->setVoteStringsStyle(label);
    // This puts every seat box back to the inactive look, even in the middle of a hand. That is
    // why applySettings calls refreshGroupbox afterwards when a game exists.
    for (QGroupBox *box : seatGroupBoxes)
        style->setPlayerSeatInactiveStyle(box);
    style->setButtonsStyle(ui->pushButton_BetRaise, ui->pushButton_CallCheck, ui->pushButton_Fold, ui->pushButton_AllIn, 0);
    style->setShowMyCardsButtonStyle(ui->pushButton_showMyCards);
    style->setBetValueInputStyle(ui->spinBox_betValue);
    style->setSliderStyle(ui->horizontalSlider_bet);
    style->setSliderStyle(ui->horizontalSlider_speed);

    // The pot buttons have fixed colours that do not depend on the chosen table style.
    const QString potButtonSheet = QStringLiteral(
        "QPushButton { background-color: #4CAF50; color: white; border: none; border-radius: 6px; font-weight: bold; "
        "font-size: 11px; } QPushButton:hover { background-color: #45a049; } QPushButton:pressed { background-color: "
        "#3d8b40; } QPushButton:disabled { background-color: #5a8f5a; color: #b0d0b0; }");
    ui->pushButton_Pot33->setStyleSheet(potButtonSheet);
    ui->pushButton_Pot50->setStyleSheet(potButtonSheet);
    ui->pushButton_Pot100->setStyleSheet(potButtonSheet);

    style->setAwayRadioButtonsStyle(ui->radioButton_manualAction);
    style->setAwayRadioButtonsStyle(ui->radioButton_autoCheckFold);
    style->setAwayRadioButtonsStyle(ui->radioButton_autoCheckCallAny);
    style->setToolBoxBackground(ui->groupBox_RightToolBox);
    style->setToolBoxBackground(ui->groupBox_LeftToolBox);
    style->setTabWidgetStyle(ui->tabWidget_Right, ui->tabWidget_Right->getMyTabBar());
    style->setTabWidgetStyle(ui->tabWidget_Left, ui->tabWidget_Left->getMyTabBar());
    ui->tabWidget_Right->getMyTabBar()->setElideMode(Qt::ElideNone);

    ui->label_Handranking->setPixmap(loadPixmap(style->getHandRanking()));

    // This array, fixedWords and the word constants that index pokerWords have to keep one common
    // order. The entry for Pot is number 6 in both arrays, so wordPot has to be 6 as well.
    const QString styleWords[PokerWordCount] = {
        style->getActionAllInI18NString(), style->getActionRaiseI18NString(), style->getActionBetI18NString(),
        style->getActionCallI18NString(),  style->getActionCheckI18NString(), style->getActionFoldI18NString(),
        style->getPotI18NString(),         style->getTotalI18NString(),       style->getBetsI18NString(),
        style->getGameI18NString(),        style->getHandI18NString(),        style->getPreflopI18NString(),
        style->getFlopI18NString(),        style->getTurnI18NString(),        style->getRiverI18NString()};
    static const char *const fixedWords[PokerWordCount] = {"All-In", "Raise", "Bet",  "Call",    "Check",
                                                           "Fold",   "Pot",   "Total", "Bets",   "Game",
                                                           "Hand",   "Preflop", "Flop", "Turn", "River"};
    for (int i = 0; i < PokerWordCount; ++i) {
        // The fixed English word wins when the option is set, or when the style gives the literal
        // text NULL for that entry. The choice is made per word, so a style may translate some
        // words and leave others in English.
        const bool fixed = myConfig->readConfigInt("DontTranslateInternationalPokerStringsFromStyle") != 0
                           || styleWords[i] == QLatin1String("NULL");
        pokerWords[i] = fixed ? QString::fromLatin1(fixedWords[i]) : styleWords[i];
    }

    // The words come from a style file: shown as text, never interpreted as markup.
    for (QLabel *label : {ui->label_Pot, ui->label_Total, ui->label_Sets, ui->label_handNumber, ui->label_gameNumber,
                          ui->textLabel_handLabel})
        label->setTextFormat(Qt::PlainText);
    ui->label_Pot->setText(pokerWords[wordPot]);
    ui->label_Total->setText(pokerWords[wordTotal] + QLatin1Char(':'));
    ui->label_Sets->setText(pokerWords[wordBets] + QLatin1Char(':'));
    ui->label_handNumber->setText(pokerWords[wordHand] + QLatin1Char(':'));
    ui->label_gameNumber->setText(pokerWords[wordGame] + QLatin1Char(':'));

    // The spectator label is created in the constructor and not by the form, so it has to exist
    // before the first call of this method.
    style->setSpectatorNumberLabelStyle(spectatorCountLabel);
}

// Moves the status labels 24 pixels down for decks that ask for it and back up for the others.
// Seats 3 to 7 have their normal place at y 56 and the rest at 43, so seat 4 switches between 56
// and 80 and seat 0 between 43 and 67. A label is moved only from the exact opposite position, so
// repeated calls do not add up, and a label that stands elsewhere is left alone.
void gameTableImpl::checkActionLabelPosition()
{
    const bool bigIndexes = myCardDeckStyle->getBigIndexesActionBottom() == QLatin1String("1");
    for (int i = 0; i < SeatCount; ++i) {
        MyStatusLabel *label = seatActionLabels[i];
        const bool top = i >= 3 && i <= 7;
        const int normalY = top ? 56 : 43;
        const int movedY = normalY + 24;
        const int from = bigIndexes ? normalY : movedY;
        const int to = bigIndexes ? movedY : normalY;
        if (label->y() == from)
            label->move(label->x(), to);
    }
}

void gameTableImpl::callSettingsDialog()
{
    // The pacing is frozen while the dialog is open. A timer with 300 ms left is stopped and later
    // started again with 300 ms, so the hand goes on from the step it had reached.
    std::array<int, PacingTimerCount> remaining;
    // The value -2 marks a timer that was not running. An overdue timer reports 0 and still has to
    // be restarted, so 0 cannot serve as the mark.
    for (int i = 0; i < PacingTimerCount; ++i)
        remaining[i] = pacingTimers[i]->isActive() ? pacingTimers[i]->remainingTime() : -2;
    // Has to follow the loop above, because a stopped timer no longer knows its remaining time.
    stopTimer();
    // The settings dialog belongs to the start window, which calls applySettings and
    // refreshGameTableStyle when it is accepted.
    if (myStartWindow)
        myStartWindow->callSettingsDialog(true);
    // Recomputes the pauses for steps that start from now on. The timers restored below keep the
    // time they had left.
    setSpeeds();
    for (int i = 0; i < PacingTimerCount; ++i)
        if (remaining[i] != -2)
            pacingTimers[i]->start(std::max(0, remaining[i]));
}

// The deck style is read before checkActionLabelPosition and before any card is drawn, and the
// table style before refreshGameTableStyle near the end, since those steps take their data from
// the readers. The dialog may be null; names and avatars are then left as they are.
void gameTableImpl::applySettings(settingsDialogImpl *dialog)
{
    myCardDeckStyle->readStyleFile(fromUtf8(myConfig->readConfigString("CurrentCardDeckStyle")));
    checkActionLabelPosition();
    myGameTableStyle->readStyleFile(fromUtf8(myConfig->readConfigString("CurrentGameTableStyle")));

    ui->groupBox_LeftToolBox->setVisible(myConfig->readConfigInt("ShowLeftToolBox"));
    ui->groupBox_RightToolBox->setVisible(myConfig->readConfigInt("ShowRightToolBox"));

    // widget(2) gives null when there is no third tab, so the comparison also works with two tabs.
    // It keeps the page from being inserted a second time when the option was on already.
    if (myConfig->readConfigInt("ShowCardsChanceMonitor")) {
        if (ui->tabWidget_Right->widget(2) != ui->tab_Chance)
            ui->tabWidget_Right->insertTab(2, ui->tab_Chance, tr("Chance"));
    } else {
        // The tab is removed only if it really is the chance page, so that applying the settings
        // twice does not take out another one.
        if (ui->tabWidget_Right->widget(2) == ui->tab_Chance)
            ui->tabWidget_Right->removeTab(2);
        ui->tabWidget_Right->setCurrentIndex(0);
    }

    // The pot buttons follow their option only while the bet button is visible. Otherwise they
    // would appear alone at a moment when the action controls are hidden.
    if (ui->pushButton_BetRaise->isVisible()) {
        const bool showPot = myConfig->readConfigInt("ShowPotPercentButtons") != 0;
        ui->pushButton_Pot33->setVisible(showPot);
        ui->pushButton_Pot50->setVisible(showPot);
        ui->pushButton_Pot100->setVisible(showPot);
    }

    std::shared_ptr<Session> session = getSession();
    if (session)
        session->addOwnAvatar(myConfig->readConfigString("MyAvatar"));

    // Names and avatars of a running local game follow the dialog's Nicks/Avatars page.
    std::shared_ptr<Game> game = currentGame();
    if (dialog && game && !(session && session->isNetworkClientRunning())) {
        // The dialog's names are numbered like the seats list. Players beyond the dialog's seat
        // count keep their names, and clearing the flag stops the same change from being applied
        // again next time.
        if (dialog->getPlayerNickIsChanged()) {
            int seat = 0;
            for (const std::shared_ptr<PlayerInterface> &player : *game->getSeatsList())
                if (seat < settingsDialogImpl::SeatCount)
                    player->setMyName(dialog->playerName(seat++).toStdString());
            dialog->setPlayerNickIsChanged(false);
            refreshPlayerName();
        }
        // Avatars have no such flag, so the links are set again whenever the dialog is given. The
        // seat counter has to start from 0 once more.
        int seat = 0;
        for (const std::shared_ptr<PlayerInterface> &player : *game->getSeatsList())
            if (seat < settingsDialogImpl::SeatCount)
                player->setMyAvatar(dialog->avatarLink(seat++).toStdString());
        refreshPlayerAvatar();
    }

    std::shared_ptr<HandInterface> hand = currentHand();
    if (hand) {
        int cards[5];
        hand->getBoard()->getMyCards(cards);
        // Without a current betting round the value is 0, which is below the lowest round at which
        // a board card counts as dealt, so no board card is redrawn.
        const int round = hand->getCurrentBeRo() ? hand->getCurrentBeRo()->getMyBeRoID() : 0;
        // Only cards that were dealt are redrawn: a hand that ended early holds undealt ones.
        for (int i = 0; i < 5; ++i) {
            // Cards 0 to 2 count as dealt from round 1, card 3 from round 2 and card 4 from round
            // 3. In a hand that ended in round 1 the first three are redrawn with the new deck and
            // the last two are skipped.
            const int dealtFromRound = i < 3 ? 1 : i - 1;
            if (round >= dealtFromRound && !boardCardLabels[i]->pixmap().isNull())
                boardCardLabels[i]->setPixmap(cardPixmap(cards[i]), false);
        }
    }

    const std::string ownFlipside = myConfig->readConfigString("FlipsideOwnFile");
    if (myConfig->readConfigInt("FlipsideOwn") && !ownFlipside.empty())
        flipsidePixmap = loadPixmap(fromUtf8(ownFlipside));
    else
        flipsidePixmap = loadPixmap(myCardDeckStyle->getCurrentDir() + QStringLiteral("flipside.png"));
    // Cards that show their back at the other seats get the new picture, while cards lying open
    // are left alone. Seat 0 is skipped because the anti-peek option decides below which side it
    // shows.
    for (int i = 1; i < SeatCount; ++i)
        for (MyCardsPixmapLabel *label : seatCardLabels[i])
            if (label->isFlipsideShown())
                label->setPixmap(flipsidePixmap, true);

    if (std::shared_ptr<PlayerInterface> own = ownSeat()) {
        // The own cards are redrawn only while a hand exists and the player is active in it.
        if (hand && own->getMyActiveStatus()) {
            int cards[2];
            own->getMyCards(cards);
            for (int k = 0; k < 2; ++k) {
                const QPixmap face = cardPixmap(cards[k]);
                // With the option on, the label shows the back and keeps the face as its hidden
                // front. Both have to be set, or the hidden side would still come from the old
                // deck.
                if (myConfig->readConfigInt("AntiPeekMode")) {
                    seatCardLabels[0][k]->setPixmap(flipsidePixmap, true);
                    seatCardLabels[0][k]->setHiddenFrontPixmap(face);
                } else {
                    seatCardLabels[0][k]->setPixmap(face, false);
                }
            }
        }
    }

    refreshGameTableStyle();
    // A style problem is reported only when the table is on screen, so that no message appears for
    // a window the user has not opened.
    if (isVisible() && myGameTableStyle->getState() != 0)
        myGameTableStyle->showErrorMessage();

    // refreshGameTableStyle has just set the seat boxes and the action buttons to their neutral
    // look, so during a game their current state has to be drawn again.
    if (game) {
        refreshButton();
        refreshGroupbox(-1, -1);
        provideMyActions(-1);
    }
    updateReactionControlsVisibility();
    if (mySoundEvents)
        mySoundEvents->reInitSoundEngine();
}

void gameTableImpl::updateReactionControlsVisibility()
{
    // The option is stored in the negative: 0 means that reactions are allowed and the button is
    // shown.
    if (reactionAction)
        reactionAction->setVisible(myConfig->readConfigInt("DisableEmojiReactions") == 0);
}

void gameTableImpl::onScreenChanged(QScreen *screen)
{
    if (screen) {
        // UniqueConnection matters when the window returns to a screen it was on before. Without
        // it the slots would be connected again and run several times for one change.
        connect(screen, &QScreen::geometryChanged, this, &gameTableImpl::onScreenGeometryChanged, Qt::UniqueConnection);
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, &gameTableImpl::onScreenDpiChanged,
                Qt::UniqueConnection);
    }
    if (layout()) {
        // invalidate drops the cached sizes and activate lays the window out at once instead of on
        // a later event, so the calls below work with the new geometry.
        layout()->invalidate();
        layout()->activate();
    }
    refreshSpectatorsDisplay();
    update();
}

void gameTableImpl::onScreenGeometryChanged(const QRect &)
{
    if (layout()) {
        layout()->invalidate();
        layout()->activate();
    }
    // Only a full-screen window is fitted to the screen again; a normal window keeps the geometry
    // the user gave it.
    if (isFullScreen())
        if (QScreen *screen = QGuiApplication::primaryScreen())
            setGeometry(screen->availableGeometry());
    refreshSpectatorsDisplay();
    update();
}

void gameTableImpl::onScreenDpiChanged(double)
{
    // The new value itself is not needed. Font and widget sizes may differ at another resolution,
    // so the cached layout is thrown away and computed afresh.
    if (layout()) {
        layout()->invalidate();
        layout()->activate();
    }
    refreshSpectatorsDisplay();
    update();
}

// ---------------------------------------------------------------------------------------
// Pacing, the start of a game and the update handshake.

void gameTableImpl::setSpeeds()
{
    // The factors stand in the order of the Interval constants. A new constant needs its factor at
    // the same position; one left out at the end would be 0 and make its pause vanish.
    static const int factors[IntervalCount] = {10, 50, 100, 150, 200, 180, 30, 350, 100, 40, 70, 100};
    // A higher speed gives shorter pauses. At speed 4 the base is 7, so a factor of 10 gives 70 ms
    // and one of 350 gives 2450 ms. The speed has to stay below 11, where the pauses would reach
    // zero.
    const int base = 11 - guiGameSpeed;
    for (int i = 0; i < IntervalCount; ++i)
        intervals[i] = base * factors[i];
}

// The new pauses hold from the next startPacing call on; a timer that is already running finishes
// with its old interval.
void gameTableImpl::setGameSpeed(int speed)
{
    guiGameSpeed = speed;
    setSpeeds();
}

// A stopped timer does not fire, so the step waiting behind it is dropped. The caller either
// restarts the timers, as callSettingsDialog does, or begins afresh, as initGui and
// prepareForNewHand do.
void gameTableImpl::stopTimer()
{
    for (QTimer *timer : pacingTimers)
        timer->stop();
}

void gameTableImpl::startPacing(QTimer *timer, Interval interval)
{
    // The interval is looked up at the moment of the start, which is how a change of speed takes
    // effect in the middle of a hand.
    timer->start(intervals[interval]);
}

void gameTableImpl::clearLastGame()
{
    // The picture is read once and shared by the labels below.
    const QPixmap blank = loadPixmap(appDataDir + QStringLiteral("gfx/gui/misc/1px.png"));
    for (MyCardsPixmapLabel *label : boardCardLabels) {
        // The flip is stopped before the blank picture is set, so that an animation still running
        // does not draw over it.
        label->stopFlipCardsAnimation();
        label->setFadingOut(false);
        label->setPixmap(blank, false);
    }
    for (const auto &seatCards : seatCardLabels)
        for (MyCardsPixmapLabel *label : seatCards) {
            label->stopFlipCardsAnimation();
            label->setFadingOut(false);
            label->setPixmap(blank, false);
        }
    for (QLabel *label : {ui->textLabel_Pot, ui->textLabel_Sets, ui->label_handNumberValue, ui->label_gameNumberValue,
                          ui->textLabel_handLabel, ui->label_WinningCombination})
        label->clear();
    ui->pushButton_showMyCards->hide();
    // The captions go back to the plain word with a colon; the numbers stand in labels of their
    // own, which were cleared above.
    ui->label_handNumber->setText(pokerWords[wordHand] + QLatin1Char(':'));
    ui->label_gameNumber->setText(pokerWords[wordGame] + QLatin1Char(':'));
    for (int i = 0; i < SeatCount; ++i) {
        seatNameLabels[i]->setText(QString());
        seatAvatarLabels[i]->setPixmap(blank, false);
        seatCashLabels[i]->setText(QString(), false);
        seatBetLabels[i]->setText(QString());
        seatActionLabels[i]->setPixmap(blank);
        seatButtonLabels[i]->setPixmap(blank);
        seatTimeoutLabels[i]->stopTimeOutAnimation();
        myGameTableStyle->setPlayerSeatInactiveStyle(seatGroupBoxes[i]);
    }
}

// Sets the table up for a new game. The timers are stopped before the table is blanked, so that a
// step left over from the game before cannot draw on it afterwards.
void gameTableImpl::initGui(int speed)
{
    stopTimer();
    // A new game: nothing of the game before stays on the table until the new one is drawn.
    // A network client reports this before it hands the game over.
    clearLastGame();

    // For internet and network games the title begins with the name of the game and a dash; a
    // local game has no prefix.
    std::shared_ptr<Session> session = getSession();
    QString titlePrefix;
    if (session && (session->getGameType() == Session::GAME_TYPE_INTERNET
                    || session->getGameType() == Session::GAME_TYPE_NETWORK))
        titlePrefix = fromUtf8(session->getClientGameInfo(session->getClientCurrentGameId()).name) + QStringLiteral(" - ");

    showOwnControls(true);

    // The given speed is taken over for local games and for a network client that has no game yet.
    // When a client already has a current game, the speed the player has set stays in force.
    const bool clientRunning = session && session->isNetworkClientRunning();
    if (!clientRunning || !session->getCurrentGame()) {
        guiGameSpeed = speed;
        setSpeeds();
    }

    // The chat wants a boost pointer while the session is held by a std one. The deleter frees
    // nothing, but it captures a copy of the std pointer, so the session lives at least as long as
    // the chat holds on to it.
    if (myChat && session)
        myChat->setSession(boost::shared_ptr<ChatSender>(session.get(), [session](ChatSender *) {}));

    setWindowTitle(titlePrefix + tr("Tavolex %1 - Texas hold'em at your own table").arg(QStringLiteral("2.1.3")));

    ui->label_Pot->setText(pokerWords[wordPot]);
    ui->label_Total->setText(pokerWords[wordTotal] + QLatin1Char(':'));
    ui->label_Sets->setText(pokerWords[wordBets] + QLatin1Char(':'));

    ui->groupBox_RightToolBox->setEnabled(true);
    ui->groupBox_LeftToolBox->setEnabled(true);

    // A network client cannot choose a speed below the given one, while a local game allows
    // everything from 1 up. If the slider stands at 4 and the given speed is 6, setMinimum lifts
    // it to 6, and that change already runs setGameSpeed.
    ui->horizontalSlider_speed->setMinimum(clientRunning ? speed : 1);
    ui->horizontalSlider_speed->setValue(guiGameSpeed);
    // The label follows the slider's changes only, and a slider set to the value it holds
    // already (its minimum, on a table's first game) reports none.
    ui->label_speedValue->setNum(ui->horizontalSlider_speed->value());
}

// Gives one permit to a thread blocked in waitForGuiUpdateDone. Reached through a queued signal,
// it runs after the drawing requests which that same thread queued before it, so the wait ends
// once those have been handled.
void gameTableImpl::guiUpdateDone()
{
    updateHandshakeSemaphore.release();
}

// Meant for threads other than the window's. Called in the window's own thread with no permit
// left, it would block the event loop that has to run guiUpdateDone. One wait uses up one permit,
// so waits and releases have to balance.
void gameTableImpl::waitForGuiUpdateDone()
{
    updateHandshakeSemaphore.acquire();
}

// Frees a waiting worker at once, without waiting for the event loop. Starting from 0 permits, the
// release makes it 1 and the worker takes it; its queued request later adds 1 again, and the event
// posted here brings the count back to 0. tryAcquire is used because acquire could block the
// window's thread if no permit were there.
void gameTableImpl::releaseGuiUpdateWait()
{
    updateHandshakeSemaphore.release();
    // The worker's own request is still queued and will add its permit when the event loop
    // runs again; this later event takes one back, so the next wait waits again.
    QMetaObject::invokeMethod(
        this, [this] { updateHandshakeSemaphore.tryAcquire(); }, Qt::QueuedConnection);
}

// The timers are stopped before the permit is given, so the steps of the old hand are gone by the
// time the waiting thread goes on.
void gameTableImpl::prepareForNewHand()
{
    stopTimer();
    updateHandshakeSemaphore.release();
}

// ---------------------------------------------------------------------------------------
// Local and network modes, guest chat.

void gameTableImpl::localGameModification()
{
    ui->tabWidget_Left->setCurrentIndex(0);
    // The index stays at 1 because the tabs behind a removed one move up: with four tabs, the
    // second, third and fourth go in turn and the first remains. Qt ignores an index that does not
    // exist, so fewer tabs do no harm.
    for (int i = 0; i < 3; ++i)
        ui->tabWidget_Left->removeTab(1);
    tipEditorNick.clear();
    stopVoteOnKickTimeout();

    for (int i = 0; i < SeatCount; ++i) {
        seatTimeoutLabels[i]->stopTimeOutAnimation();
        // The avatar menus are switched off for a local game; networkGameModification turns them
        // on again.
        seatAvatarLabels[i]->setEnabledContextMenu(false);
    }

    ui->pushButton_break->show();
    ui->pushButton_break->setEnabled(true);
    ui->pushButton_break->setText(tr("Stop"));
    ui->pushButton_break->setMinimumSize(QFontMetrics(font()).horizontalAdvance(tr("Stop")) + 10, 20);
    // A new game starts clean: no finished game and no pause carries over.
    gameFinished = false;
    // While this flag is set, networkGameModification leaves the seats empty, so it must not
    // survive into a local game.
    newGameExpected = false;
    pauseAfterHandRequested = false;
    blinkingStartButtonAnimationTimer->stop();

    // click is used rather than setChecked because it emits clicked, the signal to which
    // changePlayingMode is connected.
    ui->radioButton_manualAction->click();
    restoreGameTableGeometry();

    if (myGameTableStyle->getState() != 0)
        myGameTableStyle->showErrorMessage();

    if (mySoundEvents)
        mySoundEvents->newGameStarts();
    spectatorIconLabel->hide();
    spectatorCountLabel->hide();
}

void gameTableImpl::networkGameModification()
{
    // The lobby, the waiting room and the start window each call this at a game's start, and
    // a LAN joiner's table is up (by the lobby's start report) half a second before his room
    // closes. What a game starts with is set only while the table is not shown yet: a later
    // call keeps the chat lines and the typed chat input of that half second, the away
    // choice, a vote that has begun and the sound of the first blinds.
    const bool starting = !isVisible();
    QTabWidget *tabs = ui->tabWidget_Left;
    // A local game may have taken the chat page out. The page still exists after removeTab, so the
    // same widget is inserted again, and the test keeps it from being inserted twice.
    if (tabs->widget(1) != ui->tab_Chat)
        tabs->insertTab(1, ui->tab_Chat, tr("Chat"));
    // Removing at index 2 until two tabs are left works for whatever number of tabs the table had
    // before.
    while (tabs->count() > 2)
        tabs->removeTab(2);
    tabs->setCurrentIndex(1);
    if (starting) {
        // A LAN host's Start shows the table before the server has started the game, and so
        // before the game's own set-up (initGui) has blanked the game before.
        clearLastGame();
        tipEditorNick.clear();
        stopVoteOnKickTimeout();
        if (myChat)
            myChat->clearChat();
    }

    // The menus are enabled on each call, which can be repeated without harm. The mark of a
    // running vote is reset only at the start, since a later call may come while a vote is going
    // on.
    for (MyAvatarLabel *avatar : seatAvatarLabels) {
        avatar->setEnabledContextMenu(true);
        avatar->setVoteOnKickContextMenuEnabled(true);
        if (starting)
            avatar->setVoteRunning(false);
    }

    gameFinished = false;
    pauseAfterHandRequested = false;
    // The table shows the seats of the game it is shown for, not those of the game before:
    // while a host's new game has not been handed over, the seats stay empty.
    if (!newGameExpected)
        refreshAll();
    // An internet game offers the way back to the lobby and shows the spectators, while a network
    // game hides both. Another game type leaves these widgets as they are.
    const int type = currentGameType();
    if (type == Session::GAME_TYPE_INTERNET) {
        ui->pushButton_break->show();
        ui->pushButton_break->setEnabled(true);
        ui->pushButton_break->setText(tr("Lobby"));
        ui->pushButton_break->setMinimumSize(QFontMetrics(font()).horizontalAdvance(tr("Lobby")) + 10, 20);
        myGameTableStyle->setBreakButtonStyle(ui->pushButton_break, 0);
        blinkingStartButtonAnimationTimer->stop();
        spectatorIconLabel->show();
        spectatorCountLabel->show();
        refreshSpectatorsDisplay();
    } else if (type == Session::GAME_TYPE_NETWORK) {
        ui->pushButton_break->hide();
        spectatorIconLabel->hide();
        spectatorCountLabel->hide();
    }

    if (starting)
        ui->radioButton_manualAction->click();
    restoreGameTableGeometry();

    std::shared_ptr<Session> session = getSession();
    const bool guest = session && session->getClientPlayerInfo(session->getClientUniquePlayerId()).isGuest;
    // A guest is locked out of the chat on every call, which just sets the same text again. For a
    // registered player the call is limited to the start, because registeredUserMode clears the
    // input and would wipe a line being typed.
    if (guest)
        guestUserMode();
    else if (starting)
        registeredUserMode();

    // The timer is stopped before the button gets its normal style back, so that no further blink
    // can change it again.
    blinkingStartButtonAnimationTimer->stop();
    myGameTableStyle->setBreakButtonStyle(ui->pushButton_break, 0);
    if (mySoundEvents && starting)
        mySoundEvents->newGameStarts();
}

// Makes up for the refresh that networkGameModification leaves out while the flag is set. The flag
// is cleared first, so later calls there draw the seats themselves.
void gameTableImpl::newGameStarted()
{
    newGameExpected = false;
    refreshAll();
}

// The notice stands in the input line itself, which is disabled so that it can be neither edited
// nor sent.
void gameTableImpl::guestUserMode()
{
    ui->lineEdit_ChatInput->setText(tr("Chat is only available to registered players."));
    ui->lineEdit_ChatInput->setDisabled(true);
    guestMode = true;
}

// The line is cleared before it is enabled, because it may still hold the notice for guests.
void gameTableImpl::registeredUserMode()
{
    ui->lineEdit_ChatInput->clear();
    ui->lineEdit_ChatInput->setEnabled(true);
    guestMode = false;
}

#include "gui/qt/gametable/gametableimpl.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLayout>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/configfile.h"
#include "engine/berointerface.h"
#include "engine/boardinterface.h"
#include "engine/cardsvalue.h"
#include "engine/game.h"
#include "engine/guiinterface.h"
#include "engine/handinterface.h"
#include "engine/playerinterface.h"
#include "gui/qt/chat/chattools.h"
#include "gui/qt/chat/emojipicker.h"
#include "gui/qt/chat/reactionfxoverlay.h"
#include "gui/qt/dialogs/mymessagebox.h"
#include "gui/qt/dialogs/mymessagedialogimpl.h"
#include "gui/qt/gamelog/guilog.h"
#include "gui/qt/settings/settingsdialogimpl.h"
#include "gui/qt/shell/session.h"
#include "gui/qt/shell/startwindowimpl.h"
#include "gui/qt/sound/soundevents.h"
#include "gui/qt/styles/carddeckstylereader.h"
#include "gui/qt/styles/gametablestylereader.h"

namespace {

QString fromUtf8(const std::string &s)
{
    return QString::fromUtf8(s.c_str());
}

// The sound of each PlayerAction, none first.
const char *const ActionSoundNames[7] = {"", "fold", "check", "call", "bet", "raise", "allin"};

} // namespace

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

    const std::string ownFlipside = myConfig->readConfigString("FlipsideOwnFile");
    if (myConfig->readConfigInt("FlipsideOwn") && !ownFlipside.empty())
        flipsidePixmap = QPixmap::fromImage(QImage(fromUtf8(ownFlipside)));
    else
        flipsidePixmap = QPixmap::fromImage(QImage(myCardDeckStyle->getCurrentDir() + QStringLiteral("flipside.png")));

    if (!myConfig->readConfigInt("ShowRightToolBox"))
        ui->groupBox_RightToolBox->hide();
    if (!myConfig->readConfigInt("ShowLeftToolBox"))
        ui->groupBox_LeftToolBox->hide();
    if (!myConfig->readConfigInt("ShowCardsChanceMonitor")) {
        ui->tabWidget_Right->removeTab(2);
        ui->tabWidget_Right->setCurrentIndex(0);
    }

    actionControls = {ui->pushButton_BetRaise, ui->pushButton_CallCheck, ui->pushButton_Fold, ui->spinBox_betValue, ui->horizontalSlider_bet,
                      ui->pushButton_AllIn,    ui->pushButton_Pot33,     ui->pushButton_Pot50, ui->pushButton_Pot100};
    for (QWidget *control : actionControls)
        control->hide();

    // The pacing timers, in the order in which stopTimer stops them.
    auto makeTimer = [this](bool singleShot) {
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
    postRiverRunAnimation5Timer = makeTimer(false);
    enableCallCheckPushButtonTimer = makeTimer(true);
    blinkingStartButtonAnimationTimer = makeTimer(false);
    voteOnKickTimeoutTimer = makeTimer(false);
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

    checkActionLabelPosition();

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

    spectatorIconLabel = new QLabel(ui->centralwidget);
    spectatorCountLabel = new QLabel(ui->centralwidget);
    spectatorIconLabel->hide();
    spectatorCountLabel->hide();

    refreshGameTableStyle();

    for (MyStatusLabel *label : seatActionLabels)
        label->raise();
    for (MyCardsPixmapLabel *label : boardCardLabels)
        label->raise();

    for (int i = 0; i < 3; ++i)
        if (i < ui->tabWidget_Right->count())
            ui->tabWidget_Right->setTabText(i, QLatin1Char(' ') + ui->tabWidget_Right->tabText(i) + QLatin1Char(' '));
    for (int i = 0; i < 4; ++i)
        if (i < ui->tabWidget_Left->count())
            ui->tabWidget_Left->setTabText(i, QLatin1Char(' ') + ui->tabWidget_Left->tabText(i) + QLatin1Char(' '));
    // The kick tab is shown only while a vote runs.
    ui->tabWidget_Left->removeTab(ui->tabWidget_Left->indexOf(ui->tab_Kick));

    ui->pushButton_break->setMinimumSize(QFontMetrics(font()).horizontalAdvance(tr("Stop")) + 10, 20);

    ui->groupBox_LeftToolBox->clearFocus();
    ui->groupBox_RightToolBox->clearFocus();
    setFocus(Qt::OtherFocusReason);

    setWindowIcon(QIcon(appDataDir + QStringLiteral("gfx/gui/misc/windowicon.png")));

    myChat = new ChatTools(ui->lineEdit_ChatInput, myConfig, ingameChat, ui->textBrowser_Chat);
    myChat->setMyStyle(myGameTableStyle);
    ui->lineEdit_ChatInput->installEventFilter(this);
    connect(myChat, &ChatTools::reactionReceived, this, &gameTableImpl::showEmojiReaction);

    reactionAction = ui->lineEdit_ChatInput->addAction(EmojiPicker::emojiIcon(QString::fromUtf8("\xF0\x9F\x8E\x89"), 22),
                                                   QLineEdit::TrailingPosition);
    reactionAction->setToolTip(tr("Send reaction"));
    connect(reactionAction, &QAction::triggered, this, [this] {
        if (!reactionPicker) {
            reactionPicker = new EmojiPicker(ui->lineEdit_ChatInput, EmojiPicker::reactionEmojis(), 6);
            connect(reactionPicker, &EmojiPicker::picked, this, &gameTableImpl::sendEmojiReaction);
        }
        reactionPicker->showAt(ui->lineEdit_ChatInput);
    });
    updateReactionControlsVisibility();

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
    connect(ui->horizontalSlider_bet, &QSlider::valueChanged, this, &gameTableImpl::changeSpinBoxBetValue);
    connect(ui->spinBox_betValue, qOverload<int>(&QSpinBox::valueChanged), this, &gameTableImpl::spinBoxBetValueChanged);
    connect(ui->horizontalSlider_speed, &QSlider::valueChanged, this, &gameTableImpl::setGameSpeed);
    connect(ui->pushButton_break, &QPushButton::clicked, this, &gameTableImpl::breakButtonClicked);
    connect(ui->tabWidget_Left, &QTabWidget::currentChanged, this, &gameTableImpl::tabSwitchAction);
    connect(ui->lineEdit_ChatInput, &QLineEdit::returnPressed, this, &gameTableImpl::sendChatMessage);
    connect(ui->lineEdit_ChatInput, &QLineEdit::textChanged, this, &gameTableImpl::checkChatInputLength);
    connect(ui->lineEdit_ChatInput, &QLineEdit::textEdited, myChat, &ChatTools::setChatTextEdited);
    connect(ui->radioButton_manualAction, &QRadioButton::clicked, this, &gameTableImpl::changePlayingMode);
    connect(ui->radioButton_autoCheckFold, &QRadioButton::clicked, this, &gameTableImpl::changePlayingMode);
    connect(ui->radioButton_autoCheckCallAny, &QRadioButton::clicked, this, &gameTableImpl::changePlayingMode);
    connect(ui->pushButton_voteOnKickYes, &QPushButton::clicked, this, &gameTableImpl::voteOnKickYes);
    connect(ui->pushButton_voteOnKickNo, &QPushButton::clicked, this, &gameTableImpl::voteOnKickNo);
    connect(ui->pushButton_showMyCards, &QPushButton::clicked, this, &gameTableImpl::sendShowMyCardsSignal);
    for (int i = 0; i < SeatCount; ++i) {
        connect(seatTipLabels[i], &QLabel::linkActivated, seatAvatarLabels[i], &MyAvatarLabel::startChangePlayerTip);
        for (int k = 0; k < 5; ++k)
            connect(seatStarLabels[k][i], &QLabel::linkActivated, seatAvatarLabels[i],
                    &MyAvatarLabel::setPlayerRating);
    }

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
    qApp->removeEventFilter(this);
    delete myChat;
    delete mySoundEvents;
    delete myGameTableStyle;
    delete myCardDeckStyle;
}

// ---------------------------------------------------------------------------------------
// Access to the Session, the current game and pictures.

std::shared_ptr<Session> gameTableImpl::getSession() const
{
    return myStartWindow ? myStartWindow->getSession() : nullptr;
}

std::shared_ptr<Game> gameTableImpl::currentGame() const
{
    std::shared_ptr<Session> session = getSession();
    return session ? session->getCurrentGame() : nullptr;
}

std::shared_ptr<HandInterface> gameTableImpl::currentHand() const
{
    std::shared_ptr<Game> game = currentGame();
    return game ? game->getCurrentHand() : nullptr;
}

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

QPixmap gameTableImpl::loadPixmap(const QString &path) const
{
    return QPixmap::fromImage(QImage(path));
}

QPixmap gameTableImpl::cardPixmap(int card) const
{
    return loadPixmap(myCardDeckStyle->getCurrentDir() + QString::number(card) + QStringLiteral(".png"));
}

QString gameTableImpl::moneyText(int amount) const
{
    return QStringLiteral("$") + QStringLiteral("%L1").arg(amount);
}

void gameTableImpl::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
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
    for (QGroupBox *box : seatGroupBoxes)
        style->setPlayerSeatInactiveStyle(box);
    style->setButtonsStyle(ui->pushButton_BetRaise, ui->pushButton_CallCheck, ui->pushButton_Fold, ui->pushButton_AllIn, 0);
    style->setShowMyCardsButtonStyle(ui->pushButton_showMyCards);
    style->setBetValueInputStyle(ui->spinBox_betValue);
    style->setSliderStyle(ui->horizontalSlider_bet);
    style->setSliderStyle(ui->horizontalSlider_speed);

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

    style->setSpectatorNumberLabelStyle(spectatorCountLabel);
}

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
    std::array<int, PacingTimerCount> remaining;
    for (int i = 0; i < PacingTimerCount; ++i)
        remaining[i] = pacingTimers[i]->isActive() ? pacingTimers[i]->remainingTime() : -2;
    stopTimer();
    // The settings dialog belongs to the start window, which calls applySettings and
    // refreshGameTableStyle when it is accepted.
    if (myStartWindow)
        myStartWindow->callSettingsDialog(true);
    setSpeeds();
    for (int i = 0; i < PacingTimerCount; ++i)
        if (remaining[i] != -2)
            pacingTimers[i]->start(std::max(0, remaining[i]));
}

void gameTableImpl::applySettings(settingsDialogImpl *dialog)
{
    myCardDeckStyle->readStyleFile(fromUtf8(myConfig->readConfigString("CurrentCardDeckStyle")));
    checkActionLabelPosition();
    myGameTableStyle->readStyleFile(fromUtf8(myConfig->readConfigString("CurrentGameTableStyle")));

    ui->groupBox_LeftToolBox->setVisible(myConfig->readConfigInt("ShowLeftToolBox"));
    ui->groupBox_RightToolBox->setVisible(myConfig->readConfigInt("ShowRightToolBox"));

    if (myConfig->readConfigInt("ShowCardsChanceMonitor")) {
        if (ui->tabWidget_Right->widget(2) != ui->tab_Chance)
            ui->tabWidget_Right->insertTab(2, ui->tab_Chance, tr("Chance"));
    } else {
        if (ui->tabWidget_Right->widget(2) == ui->tab_Chance)
            ui->tabWidget_Right->removeTab(2);
        ui->tabWidget_Right->setCurrentIndex(0);
    }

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
        if (dialog->getPlayerNickIsChanged()) {
            int seat = 0;
            for (const std::shared_ptr<PlayerInterface> &player : *game->getSeatsList())
                if (seat < settingsDialogImpl::SeatCount)
                    player->setMyName(dialog->playerName(seat++).toStdString());
            dialog->setPlayerNickIsChanged(false);
            refreshPlayerName();
        }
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
        const int round = hand->getCurrentBeRo() ? hand->getCurrentBeRo()->getMyBeRoID() : 0;
        // Only cards that were dealt are redrawn: a hand that ended early holds undealt ones.
        for (int i = 0; i < 5; ++i) {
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
    for (int i = 1; i < SeatCount; ++i)
        for (MyCardsPixmapLabel *label : seatCardLabels[i])
            if (label->isFlipsideShown())
                label->setPixmap(flipsidePixmap, true);

    if (std::shared_ptr<PlayerInterface> own = ownSeat()) {
        if (hand && own->getMyActiveStatus()) {
            int cards[2];
            own->getMyCards(cards);
            for (int k = 0; k < 2; ++k) {
                const QPixmap face = cardPixmap(cards[k]);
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
    if (isVisible() && myGameTableStyle->getState() != 0)
        myGameTableStyle->showErrorMessage();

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
    if (reactionAction)
        reactionAction->setVisible(myConfig->readConfigInt("DisableEmojiReactions") == 0);
}

void gameTableImpl::onScreenChanged(QScreen *screen)
{
    if (screen) {
        connect(screen, &QScreen::geometryChanged, this, &gameTableImpl::onScreenGeometryChanged, Qt::UniqueConnection);
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, &gameTableImpl::onScreenDpiChanged,
                Qt::UniqueConnection);
    }
    if (layout()) {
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
    if (isFullScreen())
        if (QScreen *screen = QGuiApplication::primaryScreen())
            setGeometry(screen->availableGeometry());
    refreshSpectatorsDisplay();
    update();
}

void gameTableImpl::onScreenDpiChanged(double)
{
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
    static const int factors[IntervalCount] = {10, 50, 100, 150, 200, 180, 30, 350, 100, 40, 70, 100};
    const int base = 11 - guiGameSpeed;
    for (int i = 0; i < IntervalCount; ++i)
        intervals[i] = base * factors[i];
}

void gameTableImpl::setGameSpeed(int speed)
{
    guiGameSpeed = speed;
    setSpeeds();
}

void gameTableImpl::stopTimer()
{
    for (QTimer *timer : pacingTimers)
        timer->stop();
}

void gameTableImpl::startPacing(QTimer *timer, Interval interval)
{
    timer->start(intervals[interval]);
}

void gameTableImpl::initGui(int speed)
{
    stopTimer();
    ui->label_handNumber->setText(pokerWords[wordHand] + QLatin1Char(':'));
    ui->label_gameNumber->setText(pokerWords[wordGame] + QLatin1Char(':'));

    std::shared_ptr<Session> session = getSession();
    QString titlePrefix;
    if (session && (session->getGameType() == Session::GAME_TYPE_INTERNET
                    || session->getGameType() == Session::GAME_TYPE_NETWORK))
        titlePrefix = fromUtf8(session->getClientGameInfo(session->getClientCurrentGameId()).name) + QStringLiteral(" - ");

    for (int i = 0; i < 6; ++i)
        actionControls[i]->show();
    const bool showPot = myConfig->readConfigInt("ShowPotPercentButtons") != 0;
    for (int i = 6; i < 9; ++i)
        actionControls[i]->setVisible(showPot);

    const bool clientRunning = session && session->isNetworkClientRunning();
    if (!clientRunning || !session->getCurrentGame()) {
        guiGameSpeed = speed;
        setSpeeds();
    }

    if (myChat && session)
        myChat->setSession(boost::shared_ptr<ChatSender>(session.get(), [session](ChatSender *) {}));

    setWindowTitle(titlePrefix + tr("Tavolex %1 - Texas hold'em at your own table").arg(QStringLiteral("2.1.3")));

    ui->label_Pot->setText(pokerWords[wordPot]);
    ui->label_Total->setText(pokerWords[wordTotal] + QLatin1Char(':'));
    ui->label_Sets->setText(pokerWords[wordBets] + QLatin1Char(':'));

    ui->groupBox_RightToolBox->setEnabled(true);
    ui->groupBox_LeftToolBox->setEnabled(true);

    ui->horizontalSlider_speed->setMinimum(clientRunning ? speed : 1);
    ui->horizontalSlider_speed->setValue(guiGameSpeed);
}

void gameTableImpl::guiUpdateDone()
{
    updateHandshakeSemaphore.release();
}

void gameTableImpl::waitForGuiUpdateDone()
{
    updateHandshakeSemaphore.acquire();
}

void gameTableImpl::releaseGuiUpdateWait()
{
    updateHandshakeSemaphore.release();
    // The worker's own request is still queued and will add its permit when the event loop
    // runs again; this later event takes one back, so the next wait waits again.
    QMetaObject::invokeMethod(
        this, [this] { updateHandshakeSemaphore.tryAcquire(); }, Qt::QueuedConnection);
}

void gameTableImpl::prepareForNewHand()
{
    stopTimer();
    updateHandshakeSemaphore.release();
}

// ---------------------------------------------------------------------------------------
// Seats.

gameTableImpl::SeatState gameTableImpl::getCurrentSeatState(std::shared_ptr<PlayerInterface> player)
{
    auto activeState = [&player] {
        if (player->isSessionActive())
            return seatStateActive;
        const int action = player->getMyAction();
        return (action == playerActionNone || action == playerActionFold) ? seatStateDisconnected : seatStateActive;
    };
    if (player->getMyActiveStatus())
        return activeState();
    if (player->getMyCash() >= 1 && player->getMyUniqueID() != 0) {
        player->setMyActiveStatus(true);
        return activeState();
    }
    if (!player->getMyStayOnTableStatus())
        return seatStateEmpty;
    std::shared_ptr<Session> session = getSession();
    const int type = session ? session->getGameType() : Session::GAME_TYPE_NONE;
    return (type == Session::GAME_TYPE_INTERNET || type == Session::GAME_TYPE_NETWORK) ? seatStateStayOnTable
                                                                                       : seatStateEmpty;
}

void gameTableImpl::refreshPlayerName()
{
    std::shared_ptr<Game> game = currentGame();
    std::shared_ptr<Session> session = getSession();
    if (game) {
        for (const std::shared_ptr<PlayerInterface> &seat : *game->getSeatsList()) {
            const int n = seat->getMyID();
            const bool guest = session->getClientPlayerInfo(seat->getMyUniqueID()).isGuest;
            const bool computer = seat->getMyType() == playerTypeComputer;
            const QString name = fromUtf8(seat->getMyName());
            switch (getCurrentSeatState(seat)) {
            case seatStateActive:
                seatNameLabels[n]->setText(name, false, guest, computer);
                break;
            case seatStateDisconnected:
            case seatStateStayOnTable:
                seatNameLabels[n]->setText(name, true, guest, computer);
                break;
            case seatStateEmpty:
                seatNameLabels[n]->setText(QString(), false, false, false);
                break;
            }
        }
    }
    ui->label_Avatar0->refreshTooltips();
}

// Only two lower-case letters name an embedded flag; anything else a peer sends names none.
static QString flagPathFor(const std::string &countryCode)
{
    const QString code = QString::fromStdString(countryCode).toLower();
    if (code.size() != 2 || !code.at(0).isLower() || !code.at(1).isLower() || code.at(0).unicode() > 'z'
        || code.at(1).unicode() > 'z')
        return QString();
    return QStringLiteral(":/cflags/cflags/%1.png").arg(code);
}

void gameTableImpl::refreshPlayerAvatar()
{
    std::shared_ptr<Game> game = currentGame();
    if (!game)
        return;
    std::shared_ptr<Session> session = getSession();
    const QPixmap blank = loadPixmap(appDataDir + QStringLiteral("gfx/gui/misc/1px.png"));
    int seatCount = 0;
    for (const std::shared_ptr<PlayerInterface> &seat : *game->getSeatsList()) {
        const int n = seatCount++;
        MyAvatarLabel *label = seatAvatarLabels[n];
        label->setMyUniqueId(seat->getMyUniqueID());
        const QString flag = flagPathFor(session->getClientPlayerInfo(seat->getMyUniqueID()).countryCode);
        const QString avatarFile = fromUtf8(seat->getMyAvatar());
        const QPixmap picture = (!avatarFile.isEmpty() && QFile::exists(avatarFile))
                                    ? loadPixmap(avatarFile)
                                    : loadPixmap(myGameTableStyle->getDefaultAvatar());
        switch (getCurrentSeatState(seat)) {
        case seatStateActive:
            label->setPixmapAndCountry(picture, flag, n, false);
            break;
        case seatStateDisconnected:
        case seatStateStayOnTable:
            label->setPixmapAndCountry(picture, flag, n, true);
            break;
        case seatStateEmpty:
            label->setPixmap(blank, false);
            break;
        }
    }
}

void gameTableImpl::setPlayerAvatar(int myUniqueID, QString myAvatar)
{
    std::shared_ptr<Game> game = currentGame();
    if (!game)
        return;
    std::shared_ptr<PlayerInterface> player = game->getPlayerByUniqueId(static_cast<unsigned>(myUniqueID));
    if (!player)
        return;
    MyAvatarLabel *label = seatAvatarLabels[player->getMyID()];
    if (QFile::exists(myAvatar)) {
        label->setPixmap(loadPixmap(myAvatar), false);
        player->setMyAvatar(myAvatar.toStdString());
    } else {
        label->setPixmap(loadPixmap(myGameTableStyle->getDefaultAvatar()), false);
        player->setMyAvatar(std::string());
    }
}

void gameTableImpl::refreshButton()
{
    std::shared_ptr<Game> game = currentGame();
    if (!game)
        return;
    const QPixmap dealer = loadPixmap(myGameTableStyle->getDealerPuck());
    const QPixmap smallBlind = loadPixmap(myGameTableStyle->getSmallBlindPuck());
    const QPixmap bigBlind = loadPixmap(myGameTableStyle->getBigBlindPuck());
    const QPixmap blank = loadPixmap(appDataDir + QStringLiteral("gfx/gui/misc/1px.png"));
    const bool headsUp = game->getActivePlayerList()->size() < 3;
    const bool showBlinds = myConfig->readConfigInt("ShowBlindButtons") != 0;
    for (const std::shared_ptr<PlayerInterface> &seat : *game->getSeatsList()) {
        QLabel *label = seatButtonLabels[seat->getMyID()];
        const int button = seat->getMyButton();
        if (!seat->getMyActiveStatus())
            label->setPixmap(blank);
        else if (headsUp) {
            if (button == buttonBigBlind)
                label->setPixmap(showBlinds ? bigBlind : blank);
            else if (button == buttonSmallBlind)
                label->setPixmap(dealer);
            else
                label->setPixmap(blank);
        } else {
            if (button == buttonDealer)
                label->setPixmap(dealer);
            else if (button == buttonSmallBlind)
                label->setPixmap(showBlinds ? smallBlind : blank);
            else if (button == buttonBigBlind)
                label->setPixmap(showBlinds ? bigBlind : blank);
            else
                label->setPixmap(blank);
        }
    }
}

void gameTableImpl::showOwnControls(bool show)
{
    if (show) {
        for (int i = 0; i < 6; ++i)
            actionControls[i]->show();
        const bool showPot = myConfig->readConfigInt("ShowPotPercentButtons") != 0;
        for (int i = 6; i < 9; ++i)
            actionControls[i]->setVisible(showPot);
    } else {
        for (QWidget *control : actionControls)
            control->hide();
        emit ui->pixmapLabel_card0a->signalFastFlipCards(false);
        emit ui->pixmapLabel_card0b->signalFastFlipCards(false);
    }
}

void gameTableImpl::refreshGroupbox(int playerID, int status)
{
    if (playerID == -1 || status == -1) {
        std::shared_ptr<Game> game = currentGame();
        if (!game)
            return;
        for (const std::shared_ptr<PlayerInterface> &seat : *game->getSeatsList()) {
            const int n = seat->getMyID();
            if (seat->getMyTurn()) {
                myGameTableStyle->setPlayerSeatActiveStyle(seatGroupBoxes[n]);
            } else {
                if (n == 0)
                    showOwnControls(seat->getMyActiveStatus());
                myGameTableStyle->setPlayerSeatInactiveStyle(seatGroupBoxes[n]);
            }
        }
        return;
    }
    if (playerID < 0 || playerID >= SeatCount)
        return;
    switch (status) {
    case 0:
        if (playerID == 0)
            showOwnControls(false);
        myGameTableStyle->setPlayerSeatInactiveStyle(seatGroupBoxes[playerID]);
        break;
    case 1:
        if (playerID == 0)
            showOwnControls(true);
        myGameTableStyle->setPlayerSeatInactiveStyle(seatGroupBoxes[playerID]);
        break;
    case 2:
        myGameTableStyle->setPlayerSeatActiveStyle(seatGroupBoxes[playerID]);
        break;
    case 3:
        myGameTableStyle->setPlayerSeatInactiveStyle(seatGroupBoxes[playerID]);
        break;
    default:
        break;
    }
}

void gameTableImpl::refreshSet()
{
    std::shared_ptr<Game> game = currentGame();
    if (!game)
        return;
    for (const std::shared_ptr<PlayerInterface> &seat : *game->getSeatsList()) {
        const int set = seat->getMySet();
        seatBetLabels[seat->getMyID()]->setText((!seat->getMyActiveStatus() || set == 0) ? QString() : moneyText(set));
    }
}

void gameTableImpl::refreshCash()
{
    std::shared_ptr<Game> game = currentGame();
    if (!game)
        return;
    for (const std::shared_ptr<PlayerInterface> &seat : *game->getSeatsList()) {
        MyCashLabel *label = seatCashLabels[seat->getMyID()];
        switch (getCurrentSeatState(seat)) {
        case seatStateActive:
            label->setText(moneyText(seat->getMyCash()), false);
            break;
        case seatStateDisconnected:
            label->setText(moneyText(seat->getMyCash()), true);
            break;
        default:
            label->setText(QString(), false);
            break;
        }
    }
}

void gameTableImpl::refreshAction(int playerID, int playerAction)
{
    std::shared_ptr<Game> game = currentGame();
    if (!game)
        return;
    const QPixmap blank = loadPixmap(appDataDir + QStringLiteral("gfx/gui/misc/1px.png"));

    if (playerID == -1 || playerAction == -1) {
        for (const std::shared_ptr<PlayerInterface> &seat : *game->getSeatsList()) {
            const int n = seat->getMyID();
            const int action = seat->getMyAction();
            if (action == playerActionNone || !seat->getMyActiveStatus())
                seatActionLabels[n]->setPixmap(blank);
            else
                seatActionLabels[n]->setPixmap(loadPixmap(myGameTableStyle->getActionPic(action)));
            if (action == playerActionFold && n != 0) {
                seatCardLabels[n][0]->setPixmap(blank, false);
                seatCardLabels[n][1]->setPixmap(blank, false);
            }
        }
        return;
    }
    if (playerID < 0 || playerID >= SeatCount)
        return;

    bool inactive = false;
    for (const std::shared_ptr<PlayerInterface> &seat : *game->getSeatsList())
        if (seat->getMyID() == playerID)
            inactive = !seat->getMyActiveStatus();

    // An action code outside the known ones shows nothing and plays nothing.
    const bool known = playerAction >= playerActionNone && playerAction <= playerActionAllIn;
    if (!known || playerAction == playerActionNone || inactive) {
        seatActionLabels[playerID]->setPixmap(blank);
    } else {
        seatActionLabels[playerID]->setPixmap(loadPixmap(myGameTableStyle->getActionPic(playerAction)));
        if (myConfig->readConfigInt("PlayGameActions"))
            playSound(ActionSoundNames[playerAction], playerID);
    }
    if (playerAction == playerActionFold) {
        if (playerID == 0) {
            seatCardLabels[0][0]->startFadeOut(10);
            seatCardLabels[0][1]->startFadeOut(10);
        } else {
            seatCardLabels[playerID][0]->setPixmap(blank, false);
            seatCardLabels[playerID][1]->setPixmap(blank, false);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Board and round.

void gameTableImpl::refreshGameLabels(int round)
{
    switch (round) {
    case gameStatePreflop:
        ui->textLabel_handLabel->setText(pokerWords[wordPreflop]);
        break;
    case gameStateFlop:
        ui->textLabel_handLabel->setText(pokerWords[wordFlop]);
        break;
    case gameStateTurn:
        ui->textLabel_handLabel->setText(pokerWords[wordTurn]);
        break;
    case gameStateRiver:
        ui->textLabel_handLabel->setText(pokerWords[wordRiver]);
        break;
    case gameStatePostRiver:
        ui->textLabel_handLabel->setText(QString());
        break;
    default:
        ui->textLabel_handLabel->setText(QStringLiteral("!!! ERROR !!!"));
    }
    std::shared_ptr<Game> game = currentGame();
    if (!game)
        return;
    if (std::shared_ptr<HandInterface> hand = game->getCurrentHand())
        ui->label_handNumberValue->setText(QString::number(hand->getMyID()));
    ui->label_gameNumberValue->setText(QString::number(game->getMyGameID()));
}

void gameTableImpl::refreshPot()
{
    std::shared_ptr<HandInterface> hand = currentHand();
    if (!hand)
        return;
    std::shared_ptr<BoardInterface> board = hand->getBoard();
    ui->textLabel_Sets->setText(moneyText(board->getSets()));
    ui->textLabel_Pot->setText(moneyText(board->getPot()));
}

void gameTableImpl::refreshChangePlayer()
{
    std::shared_ptr<Game> game = currentGame();
    if (!game)
        return;
    refreshSet();
    for (const std::shared_ptr<PlayerInterface> &seat : *game->getSeatsList())
        refreshAction(seat->getMyID(), seat->getMyAction());
    refreshCash();
}

void gameTableImpl::refreshAll()
{
    std::shared_ptr<Game> game = currentGame();
    if (!game)
        return;
    refreshSet();
    refreshButton();
    for (const std::shared_ptr<PlayerInterface> &seat : *game->getSeatsList())
        refreshAction(seat->getMyID(), seat->getMyAction());
    refreshCash();
    refreshGroupbox(-1, -1);
    refreshPlayerName();
    refreshPlayerAvatar();
}

// ---------------------------------------------------------------------------------------
// The human's action controls.

namespace {

// The amount on an action button's text: every character that is not a decimal digit drops
// out (the word, "$", group separators), and the rest is read as one number. Digits of any
// script count by their value, so an amount written in the default locale's own digits
// reads back as written. No digits, or a number beyond an int, give 0.
int amountOnButtonText(const QString &buttonText)
{
    const QString text = buttonText.simplified();
    qint64 value = 0;
    bool any = false;
    for (const QChar c : text) {
        if (c.category() != QChar::Number_DecimalDigit)
            continue;
        any = true;
        value = value * 10 + c.digitValue();
        if (value > std::numeric_limits<int>::max())
            return 0;
    }
    return any ? static_cast<int>(value) : 0;
}

} // namespace

int gameTableImpl::getBetRaisePushButtonValue()
{
    return amountOnButtonText(ui->pushButton_BetRaise->text());
}

int gameTableImpl::getMyCallAmount()
{
    std::shared_ptr<HandInterface> hand = currentHand();
    std::shared_ptr<PlayerInterface> own = ownSeat();
    if (!hand || !own || !hand->getCurrentBeRo())
        return 0;
    const int highest = hand->getCurrentBeRo()->getHighestSet();
    if (own->getMyCash() + own->getMySet() > highest)
        return highest - own->getMySet();
    return own->getMyCash();
}

int gameTableImpl::getMyBetAmount()
{
    std::shared_ptr<HandInterface> hand = currentHand();
    std::shared_ptr<PlayerInterface> own = ownSeat();
    if (!hand || !own || !hand->getCurrentBeRo())
        return 0;
    std::shared_ptr<BeRoInterface> beRo = hand->getCurrentBeRo();
    const int value = getBetRaisePushButtonValue();
    const int minimum = beRo->getHighestSet() - own->getMySet() + beRo->getMinimumRaise();
    if (value < minimum)
        return std::min(own->getMyCash(), minimum);
    return value;
}

QString gameTableImpl::amountText(int word, int amount) const
{
    return pokerWords[word] + QStringLiteral("\n") + moneyText(amount);
}

void gameTableImpl::provideMyActions(int mode)
{
    // No mode has a meaning of its own: the start of a betting round offers what any other
    // moment of the round offers.
    Q_UNUSED(mode);
    std::shared_ptr<Session> session = getSession();
    std::shared_ptr<HandInterface> hand = currentHand();
    std::shared_ptr<PlayerInterface> own = ownSeat();
    if (!session || !hand || !own || !hand->getCurrentBeRo())
        return;
    std::shared_ptr<BeRoInterface> beRo = hand->getCurrentBeRo();

    const QString oldBetRaise = ui->pushButton_BetRaise->text();
    const QString oldCallCheck = ui->pushButton_CallCheck->text();

    const int highest = beRo->getHighestSet();
    const int set = own->getMySet();
    const int cash = own->getMyCash();
    const int action = own->getMyAction();
    const bool fullBetRule = beRo->getFullBetRule();

    if (action == playerActionAllIn || action == playerActionFold || cash == 0
        || (set == highest && action != playerActionNone) || !own->isSessionActive()) {
        for (MyActionButton *button : ownActionButtons())
            button->setText(QString());
        ui->horizontalSlider_bet->setEnabled(false);
        ui->spinBox_betValue->setEnabled(false);
        for (QPushButton *button : {ui->pushButton_Pot33, ui->pushButton_Pot50, ui->pushButton_Pot100})
            button->setEnabled(false);
        myButtonsCheckable(false);
        refreshActionButtonFKeyIndicator(true);
        return;
    }

    ui->horizontalSlider_bet->setEnabled(true);
    ui->spinBox_betValue->setEnabled(true);
    QString betRaise, callCheck, fold, allIn;
    const bool raisePossible = cash + set > highest && !fullBetRule;

    if (hand->getCurrentRound() == gameStatePreflop) {
        if (raisePossible)
            betRaise = amountText(wordRaise, getMyBetAmount());
        const int callAmount = getMyCallAmount();
        if ((set == highest && own->getMyButton() == buttonBigBlind) || callAmount == 0)
            callCheck = pokerWords[wordCheck];
        else
            callCheck = amountText(wordCall, callAmount);
        fold = pokerWords[wordFold];
    } else {
        if (highest == 0 && ui->pushButton_Fold->isCheckable())
            fold = pokerWords[wordCheck] + QStringLiteral(" /\n") + pokerWords[wordFold];
        else
            fold = pokerWords[wordFold];
        if (highest == 0) {
            callCheck = pokerWords[wordCheck];
            betRaise = amountText(wordBet, getMyBetAmount());
        } else if (highest > set) {
            const int callAmount = getMyCallAmount();
            callCheck = callAmount == 0 ? pokerWords[wordCheck] : amountText(wordCall, callAmount);
            if (raisePossible)
                betRaise = amountText(wordRaise, getMyBetAmount());
        }
    }
    if (!fullBetRule)
        allIn = pokerWords[wordAllIn];

    if (callCheck != oldCallCheck) {
        if (ui->pushButton_CallCheck->isChecked()) {
            uncheckMyButtons();
            resetMyButtonsCheckStateMemory();
        }
        // A changed amount must not be taken by a click meant for the old one.
        if (myConfig->readConfigInt("AccidentallyCallBlocker")) {
            ui->pushButton_CallCheck->setInputBlocked(true);
            enableCallCheckPushButtonTimer->start(1000);
        }
    }
    if (betRaise.isEmpty()) {
        ui->horizontalSlider_bet->setEnabled(false);
        ui->spinBox_betValue->setEnabled(false);
    }

    ui->pushButton_Fold->setText(fold);
    ui->pushButton_BetRaise->setText(betRaise);
    ui->pushButton_CallCheck->setText(callCheck);
    ui->pushButton_AllIn->setText(allIn);
    refreshActionButtonFKeyIndicator(false);

    auto prepareBetInput = [this, cash](int minimum) {
        // A stack below the smallest full bet or raise can only go all in: the input then
        // offers the whole cash rather than an amount the seat does not have.
        minimum = std::min(minimum, cash);
        ui->horizontalSlider_bet->setMinimum(minimum);
        ui->horizontalSlider_bet->setMaximum(cash);
        ui->horizontalSlider_bet->setSingleStep(10);
        ui->spinBox_betValue->setMinimum(minimum);
        ui->spinBox_betValue->setMaximum(cash);
        changeSpinBoxBetValue(ui->horizontalSlider_bet->value());
    };
    if (betRaise.startsWith(pokerWords[wordRaise])) {
        prepareBetInput(highest - set + beRo->getMinimumRaise());
        betInputPreparedForRaise = true;
    } else if (betRaise.startsWith(pokerWords[wordBet])) {
        prepareBetInput(2 * hand->getSmallBlind());
        betInputPreparedForBet = true;
    }

    if (amountOnButtonText(oldBetRaise) < ui->horizontalSlider_bet->minimum() && ui->pushButton_BetRaise->isChecked()) {
        uncheckMyButtons();
        resetMyButtonsCheckStateMemory();
    }

    const int gameType = session->getGameType();
    const bool network = gameType == Session::GAME_TYPE_NETWORK || gameType == Session::GAME_TYPE_INTERNET;
    const bool focusBetInput = network ? (!ui->lineEdit_ChatInput->hasFocus()
                                          && myConfig->readConfigInt("EnableBetInputFocusSwitch") != 0)
                                       : gameType == Session::GAME_TYPE_LOCAL;
    if (focusBetInput) {
        ui->spinBox_betValue->setFocus(Qt::OtherFocusReason);
        ui->spinBox_betValue->selectAll();
    }

    const bool potButtons = ui->horizontalSlider_bet->isEnabled();
    for (QPushButton *button : {ui->pushButton_Pot33, ui->pushButton_Pot50, ui->pushButton_Pot100})
        button->setEnabled(potButtons);
}

std::array<MyActionButton *, 4> gameTableImpl::ownActionButtons() const
{
    return {ui->pushButton_BetRaise, ui->pushButton_CallCheck, ui->pushButton_Fold, ui->pushButton_AllIn};
}

void gameTableImpl::refreshActionButtonFKeyIndicator(bool clear)
{
    MyActionButton *buttons[4] = {ui->pushButton_Fold, ui->pushButton_CallCheck, ui->pushButton_BetRaise, ui->pushButton_AllIn};
    static const char *const keys[4] = {"F1", "F2", "F3", "F4"};
    static const char *const alternateKeys[4] = {"F4", "F3", "F2", "F1"};
    const bool alternate = myConfig->readConfigInt("AlternateFKeysUserActionMode") != 0;
    for (int i = 0; i < 4; ++i) {
        if (clear)
            buttons[i]->setFKeyText(QString());
        else if (!buttons[i]->text().isEmpty())
            buttons[i]->setFKeyText(QString::fromLatin1(alternate ? alternateKeys[i] : keys[i]));
        buttons[i]->update();
    }
}

void gameTableImpl::meInAction()
{
    myButtonsCheckable(false);
    ui->horizontalSlider_bet->setEnabled(true);
    ui->spinBox_betValue->setEnabled(true);

    std::shared_ptr<Session> session = getSession();
    if (!session)
        return;
    const int gameType = session->getGameType();
    if ((gameType == Session::GAME_TYPE_NETWORK || gameType == Session::GAME_TYPE_INTERNET)
        && ui->lineEdit_ChatInput->text().isEmpty() && myConfig->readConfigInt("EnableBetInputFocusSwitch")) {
        ui->spinBox_betValue->setFocus(Qt::OtherFocusReason);
        ui->spinBox_betValue->selectAll();
    }

    betInputPreparedForBet = false;
    betInputPreparedForRaise = false;
    const QString preselectedOnFold = ui->pushButton_Fold->text();
    provideMyActions(-1);

    // The pre-selection acts through the buttons, so a blocked call/check button drops it.
    // Once an action has run the buttons are empty and the later steps find nothing to do.
    if (myButtonsCheckStateMemory[0]) {
        myButtonsCheckStateMemory[0] = false;
        ui->pushButton_BetRaise->click();
    }
    if (myButtonsCheckStateMemory[1]) {
        myButtonsCheckStateMemory[1] = false;
        ui->pushButton_CallCheck->click();
    }
    if (myButtonsCheckStateMemory[2]) {
        myButtonsCheckStateMemory[2] = false;
        if (preselectedOnFold == pokerWords[wordCheck] + QStringLiteral(" /\n") + pokerWords[wordFold]) {
            if (ui->pushButton_CallCheck->text() == pokerWords[wordCheck])
                ui->pushButton_CallCheck->click();
            else
                ui->pushButton_Fold->click();
        } else {
            ui->pushButton_Fold->click();
        }
    }
    if (myButtonsCheckStateMemory[3]) {
        myButtonsCheckStateMemory[3] = false;
        ui->pushButton_AllIn->click();
    }

    if (playingMode == 2) {
        if (ui->pushButton_CallCheck->text() == pokerWords[wordCheck])
            myCheck();
        else
            myFold();
    } else if (playingMode == 1) {
        myCallCheck();
    }
}

void gameTableImpl::updateMyButtonsState(int mode)
{
    std::shared_ptr<HandInterface> hand = currentHand();
    std::shared_ptr<PlayerInterface> own = ownSeat();
    if (!hand || !own)
        return;
    if (hand->getPreviousPlayerID() != 0) {
        if (own->getMyAction() != playerActionAllIn) {
            myButtonsCheckable(true);
            provideMyActions(mode);
        }
    } else {
        myButtonsCheckable(false);
        clearMyButtons();
    }
}

void gameTableImpl::disableMyButtons()
{
    clearMyButtons();
    ui->horizontalSlider_bet->setEnabled(false);
    ui->spinBox_betValue->setEnabled(false);
    ui->pushButton_Pot33->setEnabled(false);
    ui->pushButton_Pot50->setEnabled(false);
    ui->pushButton_Pot100->setEnabled(false);
    std::shared_ptr<PlayerInterface> own = ownSeat();
    const int cash = own ? own->getMyCash() : 0;
    ui->horizontalSlider_bet->setMinimum(0);
    ui->horizontalSlider_bet->setMaximum(cash);
    ui->spinBox_betValue->setMinimum(0);
    ui->spinBox_betValue->setMaximum(cash);
    ui->spinBox_betValue->clear();
    ui->horizontalSlider_bet->setValue(0);
}

void gameTableImpl::clearMyButtons()
{
    refreshActionButtonFKeyIndicator(true);
    for (MyActionButton *button : ownActionButtons())
        button->setText(QString());
}

void gameTableImpl::uncheckMyButtons()
{
    for (MyActionButton *button : ownActionButtons())
        button->setChecked(false);
}

void gameTableImpl::resetMyButtonsCheckStateMemory()
{
    myButtonsCheckStateMemory = {};
}

void gameTableImpl::myButtonsCheckable(bool state)
{
    std::shared_ptr<HandInterface> hand = currentHand();
    if (state) {
        // A raise cannot be pre-selected while an incomplete all-in keeps the betting closed.
        const bool fullBetRule = hand && hand->getCurrentBeRo() && hand->getCurrentBeRo()->getFullBetRule();
        ui->pushButton_BetRaise->setCheckable(!fullBetRule);
        ui->pushButton_CallCheck->setCheckable(true);
        ui->pushButton_Fold->setCheckable(true);
        ui->pushButton_AllIn->setCheckable(true);
    } else {
        for (MyActionButton *button : ownActionButtons())
            button->setCheckable(false);
    }
    const int mode = state ? 2 : (ui->pushButton_AllIn->text() == pokerWords[wordAllIn] ? 0 : 1);
    myGameTableStyle->setButtonsStyle(ui->pushButton_BetRaise, ui->pushButton_CallCheck, ui->pushButton_Fold, ui->pushButton_AllIn,
                                      mode);
}

void gameTableImpl::actionButtonClicked(int index, bool checked)
{
    MyActionButton *button = ownActionButtons()[index];
    if (!button->isCheckable()) {
        switch (index) {
        case 0:
            mySet();
            break;
        case 1:
            myCallCheck();
            break;
        case 2:
            myFold();
            break;
        default:
            myAllIn();
            break;
        }
        return;
    }
    if (checked) {
        for (MyActionButton *other : ownActionButtons())
            if (other != button)
                other->setChecked(false);
        myButtonsCheckStateMemory = {};
        myButtonsCheckStateMemory[index] = true;
        // Choosing a pre-action ends an away mode: only the chosen action acts at the turn.
        if (!ui->radioButton_manualAction->isChecked())
            ui->radioButton_manualAction->click();
    } else {
        myButtonsCheckStateMemory[index] = false;
    }
}

void gameTableImpl::pushButtonBetRaiseClicked(bool checked)
{
    actionButtonClicked(0, checked);
}

void gameTableImpl::pushButtonCallCheckClicked(bool checked)
{
    actionButtonClicked(1, checked);
}

void gameTableImpl::pushButtonFoldClicked(bool checked)
{
    actionButtonClicked(2, checked);
}

void gameTableImpl::pushButtonAllInClicked(bool checked)
{
    actionButtonClicked(3, checked);
}

void gameTableImpl::myFold()
{
    std::shared_ptr<HandInterface> hand = currentHand();
    std::shared_ptr<PlayerInterface> own = ownSeat();
    if (!hand || !own || ui->pushButton_Fold->text() != pokerWords[wordFold])
        return;
    own->setMyAction(playerActionFold, true);
    own->setMyTurn(false);
    hand->setPreviousPlayerID(0);
    myActionDone();
}

void gameTableImpl::myCheck()
{
    std::shared_ptr<HandInterface> hand = currentHand();
    std::shared_ptr<PlayerInterface> own = ownSeat();
    if (!hand || !own)
        return;
    own->setMyTurn(false);
    own->setMyAction(playerActionCheck, true);
    hand->setPreviousPlayerID(0);
    myActionDone();
}

void gameTableImpl::myCallCheck()
{
    if (ui->pushButton_CallCheck->text().startsWith(pokerWords[wordCall]))
        myCall();
    if (ui->pushButton_CallCheck->text() == pokerWords[wordCheck])
        myCheck();
}

void gameTableImpl::myCall()
{
    std::shared_ptr<HandInterface> hand = currentHand();
    std::shared_ptr<PlayerInterface> own = ownSeat();
    if (!hand || !own || !hand->getCurrentBeRo())
        return;
    const int highest = hand->getCurrentBeRo()->getHighestSet();
    const int cash = own->getMyCash();
    const int set = own->getMySet();
    if (cash + set > highest) {
        own->setMySet(highest - set);
        own->setMyAction(playerActionCall, true);
    } else {
        own->setMySet(cash);
        own->setMyCash(0);
        own->setMyAction(playerActionAllIn, true);
    }
    own->setMyTurn(false);
    hand->getBoard()->collectSets();
    refreshPot();
    hand->setPreviousPlayerID(0);
    myActionDone();
}

void gameTableImpl::mySet()
{
    std::shared_ptr<HandInterface> hand = currentHand();
    std::shared_ptr<PlayerInterface> own = ownSeat();
    if (!hand || !own || !hand->getCurrentBeRo() || ui->pushButton_BetRaise->text().isEmpty())
        return;
    std::shared_ptr<BeRoInterface> beRo = hand->getCurrentBeRo();
    const int highest = beRo->getHighestSet();
    const int value = getBetRaisePushButtonValue();
    const int cash = own->getMyCash();
    if (value >= cash) {
        own->setMySet(cash);
        own->setMyCash(0);
        own->setMyAction(playerActionAllIn, true);
        if (own->getMySet() < highest + beRo->getMinimumRaise())
            beRo->setFullBetRule(true);
    } else {
        own->setMySet(value);
    }
    if (betInputPreparedForRaise) {
        if (own->getMyAction() != playerActionAllIn)
            own->setMyAction(playerActionRaise, true);
        betInputPreparedForRaise = false;
        beRo->setMinimumRaise(own->getMySet() - highest);
    }
    if (betInputPreparedForBet) {
        if (own->getMyAction() != playerActionAllIn)
            own->setMyAction(playerActionBet, true);
        betInputPreparedForBet = false;
        beRo->setMinimumRaise(own->getMySet());
    }
    beRo->setHighestSet(own->getMySet());
    own->setMyTurn(false);
    hand->getBoard()->collectSets();
    refreshPot();
    hand->setPreviousPlayerID(0);
    hand->setLastActionPlayerID(own->getMyUniqueID());
    myActionDone();
}

void gameTableImpl::myAllIn()
{
    std::shared_ptr<HandInterface> hand = currentHand();
    std::shared_ptr<PlayerInterface> own = ownSeat();
    if (!hand || !own || !hand->getCurrentBeRo() || ui->pushButton_AllIn->text() != pokerWords[wordAllIn])
        return;
    std::shared_ptr<BeRoInterface> beRo = hand->getCurrentBeRo();
    const int highest = beRo->getHighestSet();
    own->setMySet(own->getMyCash());
    own->setMyCash(0);
    own->setMyAction(playerActionAllIn, true);
    if (own->getMySet() < highest + beRo->getMinimumRaise())
        beRo->setFullBetRule(true);
    if (own->getMySet() > highest) {
        beRo->setMinimumRaise(own->getMySet() - highest);
        beRo->setHighestSet(own->getMySet());
        hand->setLastActionPlayerID(own->getMyUniqueID());
    }
    own->setMyTurn(false);
    hand->getBoard()->collectSets();
    refreshPot();
    hand->setPreviousPlayerID(0);
    myActionDone();
}

void gameTableImpl::myActionDone()
{
    std::shared_ptr<Session> session = getSession();
    if (session)
        session->sendClientPlayerAction();
    disableMyButtons();
    if (!session || !session->isNetworkClientRunning())
        nextPlayerAnimation();
    betInputPreparedForBet = false;
    betInputPreparedForRaise = false;
}

void gameTableImpl::changeSpinBoxBetValue(int value)
{
    if (betValueFromSpinBox) {
        betValueFromSpinBox = false;
        return;
    }
    const int maximum = ui->horizontalSlider_bet->maximum();
    if (value == maximum) {
        ui->spinBox_betValue->setValue(value);
        return;
    }
    const int step = maximum <= 1000 ? 10 : maximum <= 10000 ? 50 : maximum <= 100000 ? 500 : 5000;
    ui->spinBox_betValue->setValue(std::max(value - value % step, ui->horizontalSlider_bet->minimum()));
}

void gameTableImpl::spinBoxBetValueChanged(int value)
{
    if (!ui->horizontalSlider_bet->isEnabled())
        return;
    const int v = std::clamp(value, ui->horizontalSlider_bet->minimum(), ui->horizontalSlider_bet->maximum());
    const QString text = ui->pushButton_BetRaise->text();
    ui->pushButton_BetRaise->setText(text.section(QLatin1Char('\n'), 0, 0) + QStringLiteral("\n") + moneyText(v));
    // Only a real move of the slider reports back; a slider that already holds the value
    // must not leave the one-shot flag set and swallow the user's next move.
    if (ui->horizontalSlider_bet->value() != v) {
        betValueFromSpinBox = true;
        ui->horizontalSlider_bet->setValue(v);
    }
}

void gameTableImpl::pushButtonPot33Clicked()
{
    applyPotFraction(0.3333333333333333);
}

void gameTableImpl::pushButtonPot50Clicked()
{
    applyPotFraction(0.5);
}

void gameTableImpl::pushButtonPot100Clicked()
{
    applyPotFraction(1.0);
}

void gameTableImpl::applyPotFraction(double fraction)
{
    std::shared_ptr<HandInterface> hand = currentHand();
    if (!hand || !ui->horizontalSlider_bet->isEnabled() || ui->pushButton_BetRaise->text().isEmpty())
        return;
    std::shared_ptr<BoardInterface> board = hand->getBoard();
    const double pot = static_cast<double>(board->getPot()) + board->getSets();
    long amount = std::lround(pot * fraction);
    amount = std::max<long>(amount, ui->horizontalSlider_bet->minimum());
    amount = std::min<long>(amount, ui->horizontalSlider_bet->maximum());
    ui->spinBox_betValue->setValue(static_cast<int>(amount));
}

void gameTableImpl::changePlayingMode()
{
    playingMode = ui->radioButton_autoCheckFold->isChecked() ? 2 : (ui->radioButton_autoCheckCallAny->isChecked() ? 1 : 0);
}

void gameTableImpl::enableCallCheckPushButton()
{
    ui->pushButton_CallCheck->setInputBlocked(false);
}

void gameTableImpl::startTimeoutAnimation(int playerId, int timeoutSec)
{
    if (playerId >= 0 && playerId < SeatCount)
        seatTimeoutLabels[playerId]->startTimeOutAnimation(timeoutSec, playerId == 0);
}

void gameTableImpl::stopTimeoutAnimation(int playerId)
{
    if (playerId >= 0 && playerId < SeatCount)
        seatTimeoutLabels[playerId]->stopTimeOutAnimation();
}

// ---------------------------------------------------------------------------------------
// Dealing.

void gameTableImpl::dealHoleCards()
{
    for (auto &labels : seatCardLabels)
        for (MyCardsPixmapLabel *label : labels) {
            label->setFadingOut(false);
            label->stopFlipCardsAnimation();
        }
    std::shared_ptr<Game> game = currentGame();
    if (!game)
        return;
    const QPixmap blank = loadPixmap(appDataDir + QStringLiteral("gfx/gui/misc/1px.png"));
    for (const std::shared_ptr<PlayerInterface> &seat : *game->getSeatsList()) {
        int cards[2];
        seat->getMyCards(cards);
        const int n = seat->getMyID();
        for (int j = 0; j < 2; ++j) {
            MyCardsPixmapLabel *label = seatCardLabels[n][j];
            if (!seat->getMyActiveStatus()) {
                label->setPixmap(blank, false);
            } else if (n != 0) {
                label->setPixmap(flipsidePixmap, true);
                label->setFlipside(flipsidePixmap);
            } else {
                const QPixmap face = cardPixmap(cards[j]);
                if (myConfig->readConfigInt("AntiPeekMode")) {
                    label->setPixmap(flipsidePixmap, true);
                    label->setFront(flipsidePixmap);
                    label->setHiddenFrontPixmap(face);
                } else {
                    label->setPixmap(face, false);
                    label->setFront(face);
                }
            }
        }
    }
    mouseOverFlipCards(false);
    refreshCardsChance(gameStatePreflop);
}

void gameTableImpl::dealBeRoCards(int myBeRoID)
{
    for (MyActionButton *button : {ui->pushButton_BetRaise, ui->pushButton_CallCheck, ui->pushButton_Fold, ui->pushButton_AllIn})
        button->setChecked(false);
    myButtonsCheckable(false);
    myButtonsCheckStateMemory = {};
    clearMyButtons();
    ui->horizontalSlider_bet->setEnabled(false);
    ui->spinBox_betValue->setEnabled(false);
    switch (myBeRoID) {
    case 1:
        dealFlopCards0();
        break;
    case 2:
        dealTurnCards0();
        break;
    case 3:
        dealRiverCards0();
        break;
    default:
        std::fputs("dealBeRoCards() Error\n", stdout);
        std::fflush(stdout);
    }
}

void gameTableImpl::dealFlopCards0()
{
    startPacing(dealFlopCards1Timer, dealCardsFirstInterval);
}

void gameTableImpl::dealTurnCards0()
{
    startPacing(dealTurnCards1Timer, dealCardsFirstInterval);
}

void gameTableImpl::dealRiverCards0()
{
    startPacing(dealRiverCards1Timer, dealCardsFirstInterval);
}

void gameTableImpl::dealBoardCard(int index, bool face)
{
    if (!face) {
        boardCardLabels[index]->setPixmap(flipsidePixmap, true);
        return;
    }
    std::shared_ptr<HandInterface> hand = currentHand();
    if (!hand)
        return;
    int cards[5];
    hand->getBoard()->getMyCards(cards);
    const QPixmap picture = cardPixmap(cards[index]);
    if (myConfig->readConfigInt("ShowFlipCardsAnimation")) {
        boardCardLabels[index]->startFlipCards(guiGameSpeed, picture, flipsidePixmap);
    } else {
        boardCardLabels[index]->setFront(picture);
        boardCardLabels[index]->setPixmap(picture, false);
    }
}

void gameTableImpl::endOfBoardDeal(QTimer *switchRoundsTimer, int round)
{
    std::shared_ptr<HandInterface> hand = currentHand();
    if (!hand)
        return;
    if (hand->getAllInCondition()) {
        startPacing(switchRoundsTimer, switchRoundsAfterDealAllInInterval);
    } else {
        updateMyButtonsState(0);
        startPacing(switchRoundsTimer, switchRoundsAfterDealInterval);
    }
    refreshCardsChance(round);
}

void gameTableImpl::dealFlopCards1()
{
    dealBoardCard(0, false);
    startPacing(dealFlopCards2Timer, dealCardsPauseInterval);
}

void gameTableImpl::dealFlopCards2()
{
    dealBoardCard(1, false);
    startPacing(dealFlopCards3Timer, dealCardsPauseInterval);
}

void gameTableImpl::dealFlopCards3()
{
    dealBoardCard(2, false);
    startPacing(dealFlopCards4Timer, dealCardsPauseInterval);
}

void gameTableImpl::dealFlopCards4()
{
    dealBoardCard(0, true);
    startPacing(dealFlopCards5Timer, dealCardsPauseInterval);
}

void gameTableImpl::dealFlopCards5()
{
    dealBoardCard(1, true);
    startPacing(dealFlopCards6Timer, dealCardsPauseInterval);
}

void gameTableImpl::dealFlopCards6()
{
    dealBoardCard(2, true);
    endOfBoardDeal(dealFlopCards7Timer, gameStateFlop);
}

void gameTableImpl::dealTurnCards1()
{
    dealBoardCard(3, false);
    startPacing(dealTurnCards2Timer, dealCardsPauseInterval);
}

void gameTableImpl::dealTurnCards2()
{
    dealBoardCard(3, true);
    endOfBoardDeal(dealTurnCards3Timer, gameStateTurn);
}

void gameTableImpl::dealRiverCards1()
{
    dealBoardCard(4, false);
    startPacing(dealRiverCards2Timer, dealCardsPauseInterval);
}

void gameTableImpl::dealRiverCards2()
{
    dealBoardCard(4, true);
    endOfBoardDeal(dealRiverCards3Timer, gameStateRiver);
}

void gameTableImpl::mouseOverFlipCards(bool front)
{
    std::shared_ptr<PlayerInterface> own = ownSeat();
    if (!own)
        return;
    if (myConfig->readConfigInt("AntiPeekMode") && own->getMyActiveStatus()) {
        emit ui->pixmapLabel_card0a->signalFastFlipCards(front);
        emit ui->pixmapLabel_card0b->signalFastFlipCards(front);
    }
}

void gameTableImpl::refreshCardsChance(int round)
{
    if (!myConfig->readConfigInt("ShowCardsChanceMonitor"))
        return;
    std::shared_ptr<HandInterface> hand = currentHand();
    std::shared_ptr<PlayerInterface> own = ownSeat();
    if (!hand || !own)
        return;
    if (own->getMyActiveStatus()) {
        int holeCards[2];
        int boardCards[5];
        own->getMyCards(holeCards);
        hand->getBoard()->getMyCards(boardCards);
        ui->label_chance->refreshChance(
            CardsValue::calcCardsChance(static_cast<GameState>(round), holeCards, boardCards),
            own->getMyAction() == playerActionFold);
    } else {
        ui->label_chance->resetChance();
    }
}

// ---------------------------------------------------------------------------------------
// The steps of a hand. Every slot fetches the current game anew and does nothing without one:
// a queued report can arrive after the session has let its game go.

void gameTableImpl::nextPlayerAnimation()
{
    std::shared_ptr<HandInterface> hand = currentHand();
    if (!hand)
        return;
    refreshSet();
    const int previous = hand->getPreviousPlayerID();
    if (previous != -1)
        for (const std::shared_ptr<PlayerInterface> &seat : *hand->getSeatsList())
            if (seat->getMyID() == previous)
                refreshAction(previous, seat->getMyAction());
    refreshCash();
    updateMyButtonsState(-1);
    startPacing(nextPlayerAnimationTimer, switchRoundsAfterActionInterval);
}

void gameTableImpl::handSwitchRounds()
{
    if (std::shared_ptr<HandInterface> hand = currentHand())
        hand->switchRounds();
}

void gameTableImpl::beRoAnimation2(int myBeRoID)
{
    switch (myBeRoID) {
    case gameStatePreflop:
        startPacing(preflopAnimation2Timer, preflopAnimation2Interval);
        break;
    case gameStateFlop:
        startPacing(flopAnimation2Timer, roundAnimation2Interval);
        break;
    case gameStateTurn:
        startPacing(turnAnimation2Timer, roundAnimation2Interval);
        break;
    case gameStateRiver:
        startPacing(riverAnimation2Timer, roundAnimation2Interval);
        break;
    default:
        std::fputs("beRoAnimation2() Error\n", stdout);
        std::fflush(stdout);
    }
}

void gameTableImpl::preflopAnimation1()
{
    startPacing(preflopAnimation1Timer, roundAnimation1Interval);
}

void gameTableImpl::preflopAnimation2()
{
    startPacing(preflopAnimation2Timer, preflopAnimation2Interval);
}

void gameTableImpl::flopAnimation1()
{
    startPacing(flopAnimation1Timer, roundAnimation1Interval);
}

void gameTableImpl::flopAnimation2()
{
    startPacing(flopAnimation2Timer, roundAnimation2Interval);
}

void gameTableImpl::turnAnimation1()
{
    startPacing(turnAnimation1Timer, roundAnimation1Interval);
}

void gameTableImpl::turnAnimation2()
{
    startPacing(turnAnimation2Timer, roundAnimation2Interval);
}

void gameTableImpl::riverAnimation1()
{
    startPacing(riverAnimation1Timer, roundAnimation1Interval);
}

void gameTableImpl::riverAnimation2()
{
    startPacing(riverAnimation2Timer, roundAnimation2Interval);
}

void gameTableImpl::postRiverAnimation1()
{
    startPacing(postRiverAnimation1Timer, roundAnimation1Interval);
}

std::shared_ptr<BeRoInterface> gameTableImpl::currentBeRo() const
{
    std::shared_ptr<HandInterface> hand = currentHand();
    return hand ? hand->getCurrentBeRo() : nullptr;
}

void gameTableImpl::preflopAnimation1Action()
{
    if (std::shared_ptr<BeRoInterface> beRo = currentBeRo())
        beRo->run();
}

void gameTableImpl::preflopAnimation2Action()
{
    if (std::shared_ptr<BeRoInterface> beRo = currentBeRo())
        beRo->nextPlayer();
}

void gameTableImpl::flopAnimation1Action()
{
    preflopAnimation1Action();
}

void gameTableImpl::flopAnimation2Action()
{
    preflopAnimation2Action();
}

void gameTableImpl::turnAnimation1Action()
{
    preflopAnimation1Action();
}

void gameTableImpl::turnAnimation2Action()
{
    preflopAnimation2Action();
}

void gameTableImpl::riverAnimation1Action()
{
    preflopAnimation1Action();
}

void gameTableImpl::riverAnimation2Action()
{
    preflopAnimation2Action();
}

void gameTableImpl::postRiverAnimation1Action()
{
    if (std::shared_ptr<BeRoInterface> beRo = currentBeRo())
        beRo->postRiverRun();
}

void gameTableImpl::showHoleCards(unsigned playerId, bool allIn)
{
    std::shared_ptr<HandInterface> hand = currentHand();
    if (!hand)
        return;
    const bool flip = myConfig->readConfigInt("ShowFlipCardsAnimation") != 0;
    for (const std::shared_ptr<PlayerInterface> &player : *hand->getActivePlayerList()) {
        if (player->getMyUniqueID() != playerId)
            continue;
        int cards[2];
        player->getMyCards(cards);
        const int n = player->getMyID();
        for (int j = 0; j < 2; ++j) {
            const QPixmap face = cardPixmap(cards[j]);
            if (flip)
                seatCardLabels[n][j]->startFlipCards(guiGameSpeed, face, flipsidePixmap);
            else
                seatCardLabels[n][j]->setPixmap(face, false);
        }
        player->setMyCardsFlip(true, (hand->getCurrentRound() < gameStateRiver || allIn) ? 2 : 1);
        return;
    }
}

void gameTableImpl::flipHolecardsAllIn()
{
    std::shared_ptr<Game> game = currentGame();
    std::shared_ptr<HandInterface> hand = currentHand();
    if (!game || !hand || holeCardsRevealed || hand->getCurrentRound() > gameStateTurn)
        return;
    std::list<unsigned> stillIn;
    for (const std::shared_ptr<PlayerInterface> &player : *game->getActivePlayerList())
        if (player->getMyAction() != playerActionFold)
            stillIn.push_back(player->getMyUniqueID());
    if (stillIn.size() > 1)
        for (unsigned id : stillIn)
            showHoleCards(id, false);
    holeCardsRevealed = true;
}

void gameTableImpl::postRiverRunAnimation1()
{
    startPacing(postRiverRunAnimation2Timer, postRiverRunInterval);
}

void gameTableImpl::postRiverRunAnimation2()
{
    std::shared_ptr<Game> game = currentGame();
    std::shared_ptr<HandInterface> hand = currentHand();
    if (!game || !hand || !hand->getCurrentBeRo())
        return;
    for (MyActionButton *button : {ui->pushButton_BetRaise, ui->pushButton_CallCheck, ui->pushButton_Fold, ui->pushButton_AllIn})
        button->setChecked(false);
    myButtonsCheckable(false);
    clearMyButtons();
    myButtonsCheckStateMemory = {};
    ui->horizontalSlider_bet->setEnabled(false);
    ui->spinBox_betValue->setEnabled(false);

    std::shared_ptr<Session> session = getSession();
    const int gameType = session ? session->getGameType() : Session::GAME_TYPE_NONE;
    const bool network = gameType == Session::GAME_TYPE_NETWORK || gameType == Session::GAME_TYPE_INTERNET;
    PlayerList active = game->getActivePlayerList();
    int notFolded = 0;
    for (const std::shared_ptr<PlayerInterface> &player : *active)
        if (player->getMyAction() != playerActionFold)
            ++notFolded;

    std::shared_ptr<PlayerInterface> own = hand->getSeatsList()->front();
    if (notFolded == 1) {
        if (network && own->getMyActiveStatus() && own->getMyAction() != playerActionFold) {
            ui->pushButton_showMyCards->show();
            ui->pushButton_showMyCards->raise();
        }
        postRiverRunAnimation3();
        return;
    }

    const QString handName = fromUtf8(
        CardsValue::determineHandName(hand->getCurrentBeRo()->getHighestCardsValue(), active));
    ui->label_WinningCombination->setPixmap(myGameTableStyle->renderActionStyleText(handName));

    if (holeCardsRevealed) {
        for (const std::shared_ptr<PlayerInterface> &player : *active)
            if (player->getMyAction() != playerActionFold)
                player->setMyCardsFlip(true, 3);
    } else {
        for (const std::shared_ptr<PlayerInterface> &player : *active) {
            if (player->getMyAction() == playerActionFold)
                continue;
            if (player->checkIfINeedToShowCards())
                showHoleCards(player->getMyUniqueID(), false);
            else if (network && player->getMyID() == 0) {
                ui->pushButton_showMyCards->show();
                ui->pushButton_showMyCards->raise();
            }
        }
        holeCardsRevealed = true;
    }
    startPacing(postRiverRunAnimation3Timer, postRiverRunInterval);
}

void gameTableImpl::postRiverRunAnimation3()
{
    std::shared_ptr<Game> game = currentGame();
    std::shared_ptr<HandInterface> hand = currentHand();
    if (!game || !hand || !hand->getCurrentBeRo())
        return;
    refreshCash();
    PlayerList active = hand->getActivePlayerList();
    int notFolded = 0;
    for (const std::shared_ptr<PlayerInterface> &player : *active)
        if (player->getMyAction() != playerActionFold)
            ++notFolded;
    const std::list<unsigned> winners = hand->getBoard()->getWinners();
    const bool allInCondition = hand->getAllInCondition();
    const int highestValue = hand->getCurrentBeRo()->getHighestCardsValue();
    auto isMoneyWinner = [&winners](const std::shared_ptr<PlayerInterface> &player) {
        return player->getLastMoneyWon() > 0
               && std::find(winners.begin(), winners.end(), player->getMyUniqueID()) != winners.end();
    };
    int moneyWinners = 0;
    for (const std::shared_ptr<PlayerInterface> &player : *active)
        if (isMoneyWinner(player))
            ++moneyWinners;
    const bool fade = myConfig->readConfigInt("ShowFadeOutCardsAnimation") != 0;

    for (const std::shared_ptr<PlayerInterface> &player : *active) {
        const int n = player->getMyID();
        const bool folded = player->getMyAction() == playerActionFold;
        const bool moneyWinner = isMoneyWinner(player);
        const bool mainPotWinner = moneyWinner
                                   && (!allInCondition || moneyWinners < 2
                                       || player->getMyCardsValueInt() >= highestValue);
        const QString name = fromUtf8(player->getMyName());
        if (mainPotWinner && !folded) {
            seatActionLabels[n]->setPixmap(loadPixmap(myGameTableStyle->getActionPic(7)));
            if (notFolded != 1 && fade) {
                int best[5];
                player->getMyBestHandPosition(best);
                for (int position = 0; position < 7; ++position) {
                    if (std::find(best, best + 5, position) != best + 5)
                        continue;
                    if (position < 2)
                        seatCardLabels[n][position]->startFadeOut(guiGameSpeed);
                    else
                        boardCardLabels[position - 2]->startFadeOut(guiGameSpeed);
                }
            }
            if (myGuiLog)
                myGuiLog->logPlayerWinsMsg(name, player->getLastMoneyWon(), true);
        } else if (moneyWinner && !folded) {
            if (myGuiLog)
                myGuiLog->logPlayerWinsMsg(name, player->getLastMoneyWon(), false);
        } else if (!folded && active->size() > 1 && fade) {
            seatCardLabels[n][0]->startFadeOut(guiGameSpeed);
            seatCardLabels[n][1]->startFadeOut(guiGameSpeed);
        }
    }
    for (const std::shared_ptr<PlayerInterface> &player : *active)
        if (player->getMyCash() == 0 && hand->getGuiInterface())
            hand->getGuiInterface()->logPlayerSitsOut(player->getMyName());
    postRiverRunAnimation4Timer->start(intervals[postRiverRunInterval] / 2);
}

void gameTableImpl::postRiverRunAnimation4()
{
    winnerBlinkCount = 0;
    startPacing(postRiverRunAnimation5Timer, postRiverRunBlinkInterval);
}

void gameTableImpl::postRiverRunAnimation5()
{
    std::shared_ptr<HandInterface> hand = currentHand();
    if (!hand || winnerBlinkCount > 9) {
        postRiverRunAnimation5Timer->stop();
        startPacing(postRiverRunAnimation6Timer, postRiverRunAnimation6Interval);
        return;
    }
    const std::list<unsigned> winners = hand->getBoard()->getWinners();
    const bool hidden = winnerBlinkCount % 2 == 0;
    ui->label_Pot->setText(hidden ? QString() : pokerWords[wordPot]);
    for (const std::shared_ptr<PlayerInterface> &player : *hand->getActivePlayerList()) {
        const bool winner = player->getLastMoneyWon() > 0
                            && std::find(winners.begin(), winners.end(), player->getMyUniqueID()) != winners.end();
        if (winner && player->getMyAction() != playerActionFold)
            seatNameLabels[player->getMyID()]->setVisible(!hidden);
    }
    ++winnerBlinkCount;
}

void gameTableImpl::postRiverRunAnimation6()
{
    std::shared_ptr<Game> game = currentGame();
    std::shared_ptr<HandInterface> hand = currentHand();
    if (!game || !hand)
        return;
    refreshCash();
    refreshPot();
    std::shared_ptr<Session> session = getSession();
    if (session->isNetworkClientRunning())
        return;
    std::shared_ptr<PlayerInterface> lastWithCash;
    int withCash = 0;
    for (const std::shared_ptr<PlayerInterface> &player : *hand->getActivePlayerList())
        if (player->getMyCash() > 0) {
            ++withCash;
            lastWithCash = player;
        }
    if (withCash == 1) {
        if (hand->getGuiInterface())
            hand->getGuiInterface()->logPlayerWinGame(lastWithCash->getMyName(), game->getMyGameID());
        if (session->getGameType() == Session::GAME_TYPE_LOCAL) {
            gameFinished = true;
            offerStartButton();
        }
        return;
    }
    startPacing(potDistributeTimer, startNewHandInterval);
}

void gameTableImpl::offerStartButton()
{
    ui->pushButton_break->setEnabled(true);
    ui->pushButton_break->setMinimumSize(QFontMetrics(font()).horizontalAdvance(tr("Start")) + 10, 20);
    ui->pushButton_break->setText(tr("Start"));
    blinkingStartButtonAnimationTimer->start(500);
}

void gameTableImpl::startNewHand()
{
    std::shared_ptr<Session> session = getSession();
    if (pauseAfterHandRequested) {
        if (session && session->getGameType() == Session::GAME_TYPE_LOCAL) {
            offerStartButton();
            pauseAfterHandRequested = false;
        }
        return;
    }
    if (std::shared_ptr<Game> game = currentGame()) {
        game->initHand();
        game->startHand();
    }
}

void gameTableImpl::nextRoundCleanGui()
{
    for (QTimer *timer : {postRiverAnimation1Timer, postRiverRunAnimation2Timer, postRiverRunAnimation3Timer,
                          postRiverRunAnimation4Timer, postRiverRunAnimation6Timer, potDistributeTimer,
                          postRiverRunAnimation5Timer})
        timer->stop();
    const QPixmap blank = loadPixmap(appDataDir + QStringLiteral("gfx/gui/misc/1px.png"));
    for (MyCardsPixmapLabel *label : boardCardLabels) {
        label->setPixmap(blank, false);
        label->setFadingOut(false);
        label->stopFlipCardsAnimation();
    }
    for (int i = 0; i < SeatCount; ++i) {
        seatTimeoutLabels[i]->stopTimeOutAnimation();
        for (MyCardsPixmapLabel *label : seatCardLabels[i]) {
            label->setFadingOut(false);
            label->stopFlipCardsAnimation();
        }
        seatNameLabels[i]->setVisible(true);
    }
    ui->label_Pot->setText(pokerWords[wordPot]);
    std::shared_ptr<PlayerInterface> own = ownSeat();
    if (own && own->getMyActiveStatus())
        disableMyButtons();
    ui->textLabel_handLabel->setText(QString());
    refreshAll();
    holeCardsRevealed = false;

    std::shared_ptr<Session> session = getSession();
    const bool local = session && session->getGameType() == Session::GAME_TYPE_LOCAL;
    if (local && myConfig->readConfigInt("PauseBetweenHands")) {
        ui->pushButton_break->click();
    } else {
        ui->pushButton_break->setEnabled(true);
        pauseAfterHandRequested = false;
    }
    if (local) {
        blinkingStartButtonAnimationTimer->stop();
        myGameTableStyle->setBreakButtonStyle(ui->pushButton_break, 0);
        ui->pushButton_break->setMinimumSize(QFontMetrics(font()).horizontalAdvance(tr("Stop")) + 10, 20);
        ui->pushButton_break->setText(tr("Stop"));
    }

    mouseOverFlipCards(false);
    ui->horizontalSlider_bet->setEnabled(false);
    ui->spinBox_betValue->setEnabled(false);
    for (MyActionButton *button : {ui->pushButton_BetRaise, ui->pushButton_CallCheck, ui->pushButton_Fold, ui->pushButton_AllIn})
        button->setChecked(false);
    myButtonsCheckable(false);
    myButtonsCheckStateMemory = {};
    clearMyButtons();
    ui->pushButton_showMyCards->hide();
    ui->label_WinningCombination->setPixmap(QPixmap());
    ui->label_WinningCombination->clear();
    update();
}

void gameTableImpl::breakButtonClicked()
{
    const QString text = ui->pushButton_break->text();
    if (text == tr("Stop")) {
        ui->pushButton_break->setDisabled(true);
        pauseAfterHandRequested = true;
    } else if (text == tr("Start")) {
        blinkingStartButtonAnimationTimer->stop();
        myGameTableStyle->setBreakButtonStyle(ui->pushButton_break, 0);
        ui->pushButton_break->setMinimumSize(QFontMetrics(font()).horizontalAdvance(tr("Stop")) + 10, 20);
        ui->pushButton_break->setText(tr("Stop"));
        if (gameFinished) {
            if (mySoundEvents)
                mySoundEvents->newGameStarts();
            gameFinished = false;
            // The new-game dialog belongs to the start window. When the user cancels it, the
            // finished game stays finished and "Start" offers the dialog again.
            std::shared_ptr<Session> session = getSession();
            const int gamesBefore = session ? session->getGameCounter() : 0;
            if (myStartWindow)
                myStartWindow->callNewGameDialog();
            if (!session || session->getGameCounter() == gamesBefore) {
                gameFinished = true;
                offerStartButton();
            }
        } else {
            startNewHand();
        }
    } else if (text == tr("Lobby")) {
        leaveCurrentNetworkGame();
    }
}

void gameTableImpl::blinkingStartButtonAnimationAction()
{
    const QString normalStart = QStringLiteral("QPushButton:enabled { background-color: #")
                                + myGameTableStyle->getBreakLobbyButtonBgColor();
    myGameTableStyle->setBreakButtonStyle(ui->pushButton_break,
                                          ui->pushButton_break->styleSheet().contains(normalStart) ? 1 : 0);
}

// ---------------------------------------------------------------------------------------
// Look-ups for the network displays.

QString gameTableImpl::clientPlayerName(unsigned playerId) const
{
    std::shared_ptr<Session> session = getSession();
    return session ? fromUtf8(session->getClientPlayerInfo(playerId).playerName) : QString();
}

unsigned gameTableImpl::ownUniqueId() const
{
    // The own player sits in the first seat of the game; without a game the client knows it.
    if (std::shared_ptr<PlayerInterface> own = ownSeat())
        return own->getMyUniqueID();
    std::shared_ptr<Session> session = getSession();
    return session ? session->getClientUniquePlayerId() : 0;
}

int gameTableImpl::currentGameType() const
{
    std::shared_ptr<Session> session = getSession();
    return session ? session->getGameType() : Session::GAME_TYPE_NONE;
}

// ---------------------------------------------------------------------------------------
// Vote to kick.

void gameTableImpl::triggerVoteOnKick(int seatPosition)
{
    std::shared_ptr<Session> session = getSession();
    std::shared_ptr<Game> game = currentGame();
    if (!session || !game || seatPosition < 0)
        return;
    PlayerList seats = game->getSeatsList();
    if (!seats || seatPosition >= static_cast<int>(seats->size()))
        return;
    auto seat = seats->begin();
    std::advance(seat, seatPosition);
    session->startVoteKickPlayer((*seat)->getMyUniqueID());
}

void gameTableImpl::startVoteOnKick(unsigned playerId, unsigned voteStarterPlayerId, int timeoutSec,
                                    int numVotesNeededToKick)
{
    QTabWidget *tabs = ui->tabWidget_Left;
    if (tabs->widget(2) != ui->tab_Kick)
        tabs->insertTab(2, ui->tab_Kick, tr("Kick"));
    tabs->setCurrentIndex(2);

    ui->pushButton_voteOnKickNo->hide();
    ui->pushButton_voteOnKickYes->hide();
    ui->label_kickUser->clear();
    ui->label_kickVoteTimeout->clear();

    kickVoteTimeoutSec = timeoutSec;
    kickVotePlayerId = playerId;
    refreshVotesMonitor(1, numVotesNeededToKick);
    // Names come from other people: shown as text, never as markup.
    ui->label_voteStarterNick->setText(QStringLiteral("<b>") + clientPlayerName(voteStarterPlayerId).toHtmlEscaped()
                                       + QStringLiteral("</b>"));
    startVoteOnKickTimeout();
    for (MyAvatarLabel *avatar : seatAvatarLabels)
        avatar->setVoteRunning(true);
}

void gameTableImpl::changeVoteOnKickButtonsState(bool showHide)
{
    if (showHide) {
        ui->label_kickUser->setText(tr("Do you want to kick <b>%1</b><br>from this game?")
                                        .arg(clientPlayerName(kickVotePlayerId).toHtmlEscaped()));
        ui->pushButton_voteOnKickNo->show();
        ui->pushButton_voteOnKickYes->show();
    } else {
        ui->label_kickUser->clear();
        ui->pushButton_voteOnKickNo->hide();
        ui->pushButton_voteOnKickYes->hide();
    }
}

void gameTableImpl::endVoteOnKick()
{
    stopVoteOnKickTimeout();
    // A stray or repeated end report must not take another page (the note editor) with it.
    const int index = ui->tabWidget_Left->indexOf(ui->tab_Kick);
    if (index >= 0)
        ui->tabWidget_Left->removeTab(index);
    for (MyAvatarLabel *avatar : seatAvatarLabels)
        avatar->setVoteRunning(false);
}

void gameTableImpl::startVoteOnKickTimeout()
{
    voteKickStopwatch.restart();
    voteOnKickTimeoutTimer->start(1000);
}

void gameTableImpl::stopVoteOnKickTimeout()
{
    voteKickStopwatch.reset();
    voteOnKickTimeoutTimer->stop();
}

void gameTableImpl::nextVoteOnKickTimeoutAnimationFrame()
{
    const int elapsedSec = static_cast<int>(voteKickStopwatch.elapsed() / 1000000);
    const int left = elapsedSec < kickVoteTimeoutSec ? kickVoteTimeoutSec - elapsedSec : 0;
    ui->label_kickVoteTimeout->setText(tr("<b>%1</b> secs left").arg(left));
}

void gameTableImpl::refreshVotesMonitor(int currentVotes, int numVotesNeededToKick)
{
    // A count above the need would read as a negative number of votes still needed.
    const int needed = std::max(0, numVotesNeededToKick - currentVotes);
    const QString votes = currentVotes == 1 ? tr("vote") : tr("votes");
    if (kickVotePlayerId == ownUniqueId()) {
        ui->label_votesMonitor->setText(tr("You have <b>%1</b> %2 against you.<br><b>%3</b> vote(s) needed to kick.")
                                            .arg(currentVotes)
                                            .arg(votes)
                                            .arg(needed));
    } else {
        ui->label_votesMonitor->setText(
            tr("Player <b>%1</b> has <b>%2</b> %3<br>against him. <b>%4</b> vote(s) needed to kick.")
                .arg(clientPlayerName(kickVotePlayerId).toHtmlEscaped())
                .arg(currentVotes)
                .arg(votes)
                .arg(needed));
    }
}

void gameTableImpl::voteOnKickYes()
{
    changeVoteOnKickButtonsState(false);
    if (std::shared_ptr<Session> session = getSession())
        session->voteKick(true);
}

void gameTableImpl::voteOnKickNo()
{
    changeVoteOnKickButtonsState(false);
    if (std::shared_ptr<Session> session = getSession())
        session->voteKick(false);
}

// ---------------------------------------------------------------------------------------
// Network events.

void gameTableImpl::netClientPlayerLeft(unsigned)
{
    std::shared_ptr<Session> session = getSession();
    if (!session || !session->getCurrentGame() || !session->isNetworkClientRunning())
        return;
    refreshPlayerAvatar();
    refreshPlayerName();
}

void gameTableImpl::netClientSpectatorLeft(unsigned)
{
    refreshSpectatorsDisplay();
}

void gameTableImpl::netClientSpectatorJoined(unsigned)
{
    refreshSpectatorsDisplay();
}

void gameTableImpl::pingUpdate(unsigned minPing, unsigned avgPing, unsigned maxPing)
{
    ui->label_Avatar0->refreshPing(minPing, avgPing, maxPing);
}

void gameTableImpl::refreshSpectatorsDisplay()
{
    if (!myStartWindow)
        return;
    std::shared_ptr<Session> session = getSession();
    if (!session)
        return;
    const GameInfo info = session->getClientGameInfo(session->getClientCurrentGameId());
    const std::list<unsigned> &spectators = info.spectatorsDuringGame;
    if (spectators.empty()) {
        for (QLabel *label : {spectatorIconLabel, spectatorCountLabel}) {
            label->setToolTip(QString());
            label->clear();
            label->hide();
        }
        return;
    }
    spectatorIconLabel->show();
    spectatorCountLabel->show();
    const QPixmap icon(QStringLiteral(":/gfx/spectator.png"));
    spectatorIconLabel->setPixmap(icon);
    spectatorIconLabel->resize(icon.size());
    const int x = ui->centralwidget->width() - icon.width() - 1;
    spectatorIconLabel->move(x, 2);
    spectatorCountLabel->setGeometry(x, icon.height() + 2, 32, 14);
    spectatorCountLabel->setText(QStringLiteral("%1").arg(spectators.size()));

    QString tip = QStringLiteral("<b>") + tr("Spectators") + QStringLiteral(":</b><br>");
    for (unsigned id : spectators)
        tip += clientPlayerName(id).toHtmlEscaped() + QStringLiteral("<br>");
    tip.chop(4);
    spectatorIconLabel->setToolTip(tip);
    spectatorCountLabel->setToolTip(tip);
    spectatorIconLabel->raise();
    spectatorCountLabel->raise();
}

void gameTableImpl::soundEvent_blindsWereSet(int sbSet)
{
    if (mySoundEvents)
        mySoundEvents->blindsWereSet(sbSet);
}

void gameTableImpl::sendShowMyCardsSignal()
{
    // Hidden once sent, so a second press of its key cannot ask twice.
    if (!ui->pushButton_showMyCards->isVisibleTo(this))
        return;
    if (std::shared_ptr<Session> session = getSession())
        session->showMyCards();
    ui->pushButton_showMyCards->hide();
}

void gameTableImpl::closeMessageBoxes()
{
    if (myMessageDialog)
        myMessageDialog->close();
}

// ---------------------------------------------------------------------------------------
// Emoji reactions.

void gameTableImpl::sendEmojiReaction(QString emoji)
{
    lastSentReaction = emoji;
    lastSentReactionMs = QDateTime::currentMSecsSinceEpoch();
    playReactionAnimation(0, emoji);
    if (std::shared_ptr<Session> session = getSession())
        session->sendGameChatMessage((QStringLiteral("/emoji ") + emoji).toUtf8().toStdString());
}

void gameTableImpl::showEmojiReaction(QString playerName, QString emoji)
{
    if (myConfig->readConfigInt("DisableEmojiReactions"))
        return;
    if (playerName == fromUtf8(myConfig->readConfigString("MyName"))) {
        // The server echoes the own reaction back; it was played when it was sent.
        const bool ownEcho =
            emoji == lastSentReaction && QDateTime::currentMSecsSinceEpoch() - lastSentReactionMs < 3000;
        if (!ownEcho)
            playReactionAnimation(0, emoji);
        return;
    }
    std::shared_ptr<Game> game = currentGame();
    if (!game || !game->getSeatsList())
        return;
    for (const std::shared_ptr<PlayerInterface> &seat : *game->getSeatsList())
        if (fromUtf8(seat->getMyName()) == playerName) {
            playReactionAnimation(seat->getMyID(), emoji);
            return;
        }
}

void gameTableImpl::playReactionAnimation(int seat, const QString &emoji)
{
    if (static_cast<unsigned>(seat) >= static_cast<unsigned>(SeatCount))
        return;
    QWidget *anchor = seatGroupBoxes[seat];
    if (!anchor)
        anchor = seatAvatarLabels[seat];
    if (!anchor)
        return;
    QWidget *host = centralWidget() ? centralWidget() : this;
    if (!reactionOverlay)
        reactionOverlay = new ReactionFxOverlay(host);
    QPoint origin = anchor->mapTo(host, QPoint(anchor->width() / 2, 0));
    // The burst starts just above the seat, but never above the top area of the table.
    origin.setY(origin.y() >= 207 ? origin.y() - 6 : 200);
    lastReactionOrigin = origin;
    reactionOverlay->play(emoji, origin);
}

// ---------------------------------------------------------------------------------------
// Window handling: keys, the application-wide filter, closing and leaving.

void gameTableImpl::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const auto alternate = [this] { return myConfig->readConfigInt("AlternateFKeysUserActionMode") != 0; };
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ui->spinBox_betValue->hasFocus()) {
        ui->pushButton_BetRaise->click();
    } else if (key == Qt::Key_F1) {
        (alternate() ? ui->pushButton_AllIn : ui->pushButton_Fold)->click();
    } else if (key == Qt::Key_F2) {
        (alternate() ? ui->pushButton_BetRaise : ui->pushButton_CallCheck)->click();
    } else if (key == Qt::Key_F3) {
        (alternate() ? ui->pushButton_CallCheck : ui->pushButton_BetRaise)->click();
    } else if (key == Qt::Key_F4) {
        (alternate() ? ui->pushButton_Fold : ui->pushButton_AllIn)->click();
    } else if (key == Qt::Key_F5) {
        ui->pushButton_showMyCards->click();
    } else if (key == Qt::Key_F6) {
        ui->radioButton_manualAction->click();
    } else if (key == Qt::Key_F7) {
        ui->radioButton_autoCheckFold->click();
    } else if (key == Qt::Key_F8) {
        ui->radioButton_autoCheckCallAny->click();
    } else if (key == Qt::Key_Shift) {
        if (currentGameType() == Session::GAME_TYPE_LOCAL)
            ui->pushButton_break->click();
    } else if ((key == Qt::Key_Up || key == Qt::Key_Down) && ui->lineEdit_ChatInput->hasFocus()) {
        chatHistoryStep(key == Qt::Key_Up);
        return;
    } else {
        chatHistoryIndex = 0;
    }
}

void gameTableImpl::chatHistoryStep(bool back)
{
    if (!myChat)
        return;
    if (back) {
        if (chatHistoryIndex < myChat->getChatLinesHistorySize())
            ++chatHistoryIndex;
    } else if (chatHistoryIndex > 0) {
        --chatHistoryIndex;
    }
    myChat->showChatHistoryIndex(chatHistoryIndex);
}

void gameTableImpl::relayoutWindow()
{
    // Relaying out resizes children, whose resize events come back through the filter.
    if (relayoutRunning || !layout())
        return;
    relayoutRunning = true;
    layout()->invalidate();
    layout()->activate();
    relayoutRunning = false;
}

bool gameTableImpl::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();

    if (type == QEvent::KeyPress || type == QEvent::MouseButtonPress) {
        if (activityStopwatch.elapsed() >= KeepAliveIntervalMs * 1000 && myStartWindow) {
            std::shared_ptr<Session> session = getSession();
            if (session && session->isNetworkClientRunning()) {
                session->resetNetworkTimeout();
                activityStopwatch.restart();
            }
        }
    }

    if (type == QEvent::Wheel && (watched == ui->spinBox_betValue || watched == ui->horizontalSlider_bet))
        return true;

    QWidget *focus = QApplication::focusWidget();
    const bool tableFocused = focus && (focus == this || isAncestorOf(focus));

    if (type == QEvent::Close && watched->isWidgetType()) {
        QWidget *widget = static_cast<QWidget *>(watched);
        if (widget == this || isAncestorOf(widget)) {
            event->ignore();
            closeGameTable();
            return true;
        }
    }

    if (type == QEvent::Resize && tableFocused && !relayoutRunning) {
        refreshSpectatorsDisplay();
        relayoutWindow();
        return false;
    }

    if (type == QEvent::KeyPress && tableFocused) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool completing = myChat && myChat->shortcodeCompletionActive();
        if (key == Qt::Key_Tab && !completing) {
            if (myChat)
                myChat->nickAutoCompletition();
            return true;
        }
        if (key == Qt::Key_Back) {
            event->ignore();
            closeGameTable();
            return true;
        }
        if (completing) {
            chatHistoryIndex = 0;
            return false;
        }
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && ui->lineEdit_ChatInput->hasFocus()) {
            chatHistoryStep(key == Qt::Key_Up);
            return true;
        }
        chatHistoryIndex = 0;
        return false;
    }

    return QMainWindow::eventFilter(watched, event);
}

void gameTableImpl::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange || event->type() == QEvent::ScreenChangeInternal) {
        relayoutWindow();
        if (isFullScreen())
            if (QScreen *screen = QGuiApplication::primaryScreen())
                setGeometry(screen->availableGeometry());
        refreshSpectatorsDisplay();
        update();
    }
    QMainWindow::changeEvent(event);
}

void gameTableImpl::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The spectator picture keeps to the right edge also while another window has the focus.
    if (spectatorIconLabel && !spectatorIconLabel->isHidden())
        refreshSpectatorsDisplay();
}

void gameTableImpl::closeGameTable()
{
    std::shared_ptr<Session> session = getSession();
    std::shared_ptr<GuiInterface> serverGui = myStartWindow ? myStartWindow->getServerGuiInterface() : nullptr;
    std::shared_ptr<Session> serverSession = serverGui ? serverGui->getSession() : nullptr;

    if (serverSession && serverSession->isNetworkServerRunning()) {
        MyMessageBox question(QMessageBox::Warning, tr("Closing Tavolex during network game"),
                              tr("You are the hosting server. Do you want to close Tavolex anyway?"),
                              QMessageBox::Yes | QMessageBox::No, this);
        if (question.exec() != QMessageBox::Yes)
            return;
        if (session)
            session->terminateNetworkClient();
        stopTimer();
        serverSession->terminateNetworkServer();
        playingMode = 0;
        ui->radioButton_manualAction->setChecked(true);
        saveGameTableGeometry();
        if (myStartWindow)
            myStartWindow->show();
        hideTable();
        return;
    }

    const int type = currentGameType();
    const bool networkGame = type == Session::GAME_TYPE_INTERNET || type == Session::GAME_TYPE_NETWORK;
    if (networkGame && isVisible() && myMessageDialog->checkIfMesssageWillBeDisplayed(13)) {
        const int answer = myMessageDialog->exec(
            13,
            tr("Note: Closing this window will leave the current game and return you to the lobby.\nTavolex itself "
               "will NOT be closed.\n\nDo you really want to leave the game?"),
            tr("Tavolex - Leave Game?"), QPixmap(QStringLiteral(":/gfx/logoChip3D.png")),
            QDialogButtonBox::Yes | QDialogButtonBox::No, true);
        // A silenced message answers -1: act as on Yes.
        if (answer == 0)
            return;
    }

    playingMode = 0;
    ui->radioButton_manualAction->setChecked(true);
    if (session && session->isNetworkClientRunning() && networkGame) {
        session->sendLeaveCurrentGame();
        stopTimer();
        saveGameTableGeometry();
    } else {
        if (session)
            session->terminateNetworkClient();
        stopTimer();
        saveGameTableGeometry();
        if (myStartWindow)
            myStartWindow->show();
    }
    hideTable();
}

void gameTableImpl::leaveCurrentNetworkGame()
{
    std::shared_ptr<Session> session = getSession();
    if (!session || !session->isNetworkClientRunning())
        return;
    if (myMessageDialog->checkIfMesssageWillBeDisplayed(1)) {
        const int answer = myMessageDialog->exec(
            1, tr("Attention! Do you really want to leave the current game\nand go back to the lobby?"),
            tr("Tavolex - Internet Game Message"), QPixmap(QStringLiteral(":/gfx/logoChip3D.png")),
            QDialogButtonBox::Yes | QDialogButtonBox::No, true);
        if (answer == 0)
            return;
    }
    playingMode = 0;
    ui->radioButton_manualAction->setChecked(true);
    session->sendLeaveCurrentGame();
}

void gameTableImpl::hideTable()
{
    ui->textBrowser_Log->clear();
    hide();
}

// ---------------------------------------------------------------------------------------
// Side panes and full screen.

void gameTableImpl::switchToolBox(QGroupBox *box, QTabWidget *tabs, int index)
{
    // An index the tab widget lacks (no Chance tab, no Chat tab in a local game) selects nothing.
    if (box->isHidden()) {
        if (index < tabs->count())
            tabs->setCurrentIndex(index);
        box->show();
    } else if (tabs->currentIndex() == index) {
        box->hide();
    } else if (index < tabs->count()) {
        tabs->setCurrentIndex(index);
    }
}

void gameTableImpl::switchChatWindow()
{
    switchToolBox(ui->groupBox_LeftToolBox, ui->tabWidget_Left, 1);
}

void gameTableImpl::switchHelpWindow()
{
    switchToolBox(ui->groupBox_LeftToolBox, ui->tabWidget_Left, 0);
}

void gameTableImpl::switchLogWindow()
{
    switchToolBox(ui->groupBox_RightToolBox, ui->tabWidget_Right, 0);
}

void gameTableImpl::switchAwayWindow()
{
    switchToolBox(ui->groupBox_RightToolBox, ui->tabWidget_Right, 1);
}

void gameTableImpl::switchChanceWindow()
{
    switchToolBox(ui->groupBox_RightToolBox, ui->tabWidget_Right, 2);
}

void gameTableImpl::switchFullscreen()
{
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
}

void gameTableImpl::sendChatMessage()
{
    myChat->sendMessage();
}

void gameTableImpl::checkChatInputLength(QString text)
{
    myChat->checkInputLength(text);
}

void gameTableImpl::tabSwitchAction()
{
    if (ui->tabWidget_Left->currentIndex() == 1)
        ui->lineEdit_ChatInput->setFocus(Qt::OtherFocusReason);
    else
        ui->lineEdit_ChatInput->clearFocus();
}

// ---------------------------------------------------------------------------------------
// Local and network modes, guest chat.

void gameTableImpl::localGameModification()
{
    ui->tabWidget_Left->setCurrentIndex(0);
    for (int i = 0; i < 3; ++i)
        ui->tabWidget_Left->removeTab(1);
    tipEditorNick.clear();
    stopVoteOnKickTimeout();

    for (int i = 0; i < SeatCount; ++i) {
        seatTimeoutLabels[i]->stopTimeOutAnimation();
        seatAvatarLabels[i]->setEnabledContextMenu(false);
    }

    ui->pushButton_break->show();
    ui->pushButton_break->setEnabled(true);
    ui->pushButton_break->setText(tr("Stop"));
    ui->pushButton_break->setMinimumSize(QFontMetrics(font()).horizontalAdvance(tr("Stop")) + 10, 20);
    // A new game starts clean: no finished game and no pause carries over.
    gameFinished = false;
    pauseAfterHandRequested = false;
    blinkingStartButtonAnimationTimer->stop();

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
    QTabWidget *tabs = ui->tabWidget_Left;
    if (tabs->widget(1) != ui->tab_Chat)
        tabs->insertTab(1, ui->tab_Chat, tr("Chat"));
    while (tabs->count() > 2)
        tabs->removeTab(2);
    tabs->setCurrentIndex(1);
    tipEditorNick.clear();
    stopVoteOnKickTimeout();
    if (myChat)
        myChat->clearChat();

    for (MyAvatarLabel *avatar : seatAvatarLabels) {
        avatar->setEnabledContextMenu(true);
        avatar->setVoteOnKickContextMenuEnabled(true);
        avatar->setVoteRunning(false);
    }

    gameFinished = false;
    pauseAfterHandRequested = false;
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

    ui->radioButton_manualAction->click();
    restoreGameTableGeometry();

    std::shared_ptr<Session> session = getSession();
    const bool guest = session && session->getClientPlayerInfo(session->getClientUniquePlayerId()).isGuest;
    if (guest)
        guestUserMode();
    else
        registeredUserMode();

    blinkingStartButtonAnimationTimer->stop();
    myGameTableStyle->setBreakButtonStyle(ui->pushButton_break, 0);
    if (mySoundEvents)
        mySoundEvents->newGameStarts();
}

void gameTableImpl::guestUserMode()
{
    ui->lineEdit_ChatInput->setText(tr("Chat is only available to registered players."));
    ui->lineEdit_ChatInput->setDisabled(true);
    guestMode = true;
}

void gameTableImpl::registeredUserMode()
{
    ui->lineEdit_ChatInput->clear();
    ui->lineEdit_ChatInput->setEnabled(true);
    guestMode = false;
}

// ---------------------------------------------------------------------------------------
// The saved window size.

void gameTableImpl::saveGameTableGeometry()
{
    if (isFullScreen()) {
        myConfig->writeConfigInt("GameTableFullScreenSave", 1);
    } else {
        myConfig->writeConfigInt("GameTableFullScreenSave", 0);
        myConfig->writeConfigInt("GameTableHeightSave", height());
        myConfig->writeConfigInt("GameTableWidthSave", width());
    }
    myConfig->writeBuffer();
}

void gameTableImpl::restoreGameTableGeometry()
{
    if (myConfig->readConfigInt("GameTableFullScreenSave")) {
        if (ui->actionFullScreen->isEnabled())
            showFullScreen();
        return;
    }
    const int savedWidth = myConfig->readConfigInt("GameTableWidthSave");
    const int savedHeight = myConfig->readConfigInt("GameTableHeightSave");
    const GameTableStyleReader *style = myGameTableStyle;
    const bool fits = style->getIfFixedWindowSize().toInt() == 0
                      && style->getMinimumWindowHeight().toInt() <= savedHeight
                      && savedHeight <= style->getMaximumWindowHeight().toInt()
                      && style->getMinimumWindowWidth().toInt() <= savedWidth
                      && savedWidth <= style->getMaximumWindowWidth().toInt();
    if (!fits)
        return;
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        resize(savedWidth, savedHeight);
        return;
    }
    const QRect available = screen->availableGeometry();
    resize(std::min(savedWidth, available.width()), std::min(savedHeight, available.height()));
    const QRect frame = frameGeometry();
    int x = frame.right() > available.right() ? available.right() - frame.width() : frame.left();
    x = std::max(x, available.left());
    int y = frame.bottom() > available.bottom() ? available.bottom() - frame.height() : frame.top();
    y = std::max(y, available.top());
    if (QPoint(x, y) != frame.topLeft())
        move(x, y);
}

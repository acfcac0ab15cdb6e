/*
 * Builds the lobby window and runs its life cycle: construction, entry, guest mode, saved
 * settings, keyboard handling, theme and screen changes, and the ways of leaving. The constructor
 * creates the form, models, proxies, chat and menus in the order they depend on each other, then
 * clearDialog brings the window to its logged-out state. Later, refresh drives the waiting boxes
 * and the switch to the game table by action number, and both exec and showEvent prepare the chat
 * for the player who enters. Filter and sort choices go to the config as they change and come back
 * through readDialogSettings. The wait boxes, timers and models live as long as the window, so
 * leaving hides, stops or empties them.
 */
#include "gui/qt/lobby/gamelobbydialogimpl.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QScreen>
#include <QStandardItemModel>
#include <QTimer>

#include "core/configfile.h"
#include "gui/qt/chat/chattools.h"
#include "gui/qt/dialogs/abouttavoleximpl.h"
#include "gui/qt/dialogs/mymessagebox.h"
#include "gui/qt/dialogs/mymessagedialogimpl.h"
#include "gui/qt/gametable/gametableimpl.h"
#include "gui/qt/lobby/lobbyrequests.h"
#include "gui/qt/lobby/mygamelistsortfilterproxymodel.h"
#include "gui/qt/lobby/mynicklistsortfilterproxymodel.h"
#include "gui/qt/shell/darkmodehelper.h"
#include "gui/qt/shell/session.h"
#include "gui/qt/shell/startwindowimpl.h"
#include "ui_gameLobbyDialog.h"

namespace {

// The box is owned by parent and is returned hidden. It is non-modal, so the lobby keeps handling
// events while it is up, and it has no standard buttons, so the dialog's own code takes it down
// with hide().
MyMessageBox *makeWaitBox(QWidget *parent, const QString &text)
{
    auto *box = new MyMessageBox(parent);
    box->setText(text);
    box->setWindowModality(Qt::NonModal);
    box->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::CustomizeWindowHint
                        | Qt::WindowCloseButtonHint);
    box->setStandardButtons(QMessageBox::NoButton);
    return box;
}

} // namespace

QString gameLobbyDialogImpl::homePageAddress()
{
    return QString::fromLatin1(aboutTavolexImpl::HomePage);
}

QString gameLobbyDialogImpl::rankingPageAddress()
{
    // The path is appended as it stands, so the home page address has to come without a trailing
    // slash or the result would contain two in a row.
    return homePageAddress() + QStringLiteral("/ranking");
}

gameLobbyDialogImpl::gameLobbyDialogImpl(startWindowImpl *parent, ConfigFile *config)
    : QDialog(parent)
    , ui(std::make_unique<Ui::gameLobbyDialog>())
    , myStartWindow(parent)
    , myConfig(config)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The callable reads mySession whenever it is called, so this object can be made before a
    // session exists and follows each later setSession without being rebuilt.
    requests = makeSessionLobbyRequests([this] { return mySession; });

    myAppDataPath = QString::fromStdString(myConfig->readConfigString("AppDataDir"));

    // primaryScreen() returns null when no screen is attached, in which case nothing is connected
    // here.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        connect(screen, &QScreen::geometryChanged, this, &gameLobbyDialogImpl::onScreenGeometryChanged,
                Qt::UniqueConnection);
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, &gameLobbyDialogImpl::onScreenDpiChanged,
                Qt::UniqueConnection);
    }

    waitStartGameMsgBox = makeWaitBox(this, tr("Starting game. Please wait ..."));
    waitRejoinMsgBox = makeWaitBox(this, tr("Waiting for the start of the next hand to rejoin the game ..."));
    myMessageDialog = new myMessageDialogImpl(myConfig, this);

    // A single arg() fills both places of %1, so the address is the link target as well as the
    // visible text.
    ui->label_tavolexDotNet->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(homePageAddress()));
    // The two-argument arg() replaces both markers in one pass, so a percent sign inside the
    // address cannot be mistaken for the second marker.
    ui->label_rankings->setText(
        QStringLiteral("<a href=\"%1\">%2</a>").arg(rankingPageAddress(), tr("Click here to view the online rankings")));
    ui->label_spectate->setText(
        QStringLiteral("<a href=\"%1/live\"><b>%2</b></a>").arg(homePageAddress(), tr("Spectate")));

    // The two single-shot timers delay a message box once, while the two with a 1000 ms interval
    // tick each second until they are stopped. None of them runs yet.
    waitStartGameMsgBoxTimer = new QTimer(this);
    waitStartGameMsgBoxTimer->setSingleShot(true);
    blinkingStartButtonAnimationTimer = new QTimer(this);
    blinkingStartButtonAnimationTimer->setInterval(1000);
    autoStartTimer = new QTimer(this);
    autoStartTimer->setInterval(1000);
    showInfoMsgBoxTimer = new QTimer(this);
    showInfoMsgBoxTimer->setSingleShot(true);

    // The button's colours are read from its live palette, once enabled and once disabled, because
    // QPalette::Current follows the widget's state at the moment of reading. The group box is
    // switched along with it, since a widget inside a disabled parent counts as disabled too. The
    // disabled state comes second and is the one the window starts with.
    ui->groupBox_GameInfo->setEnabled(true);
    ui->pushButton_StartGame->setEnabled(true);
    defaultStartButtonColor = ui->pushButton_StartGame->palette().color(QPalette::Current, QPalette::Button);
    defaultStartButtonTextColor = ui->pushButton_StartGame->palette().color(QPalette::Current, QPalette::ButtonText);
    ui->groupBox_GameInfo->setEnabled(false);
    ui->pushButton_StartGame->setEnabled(false);
    disabledStartButtonColor = ui->pushButton_StartGame->palette().color(QPalette::Current, QPalette::Button);
    disabledStartButtonTextColor = ui->pushButton_StartGame->palette().color(QPalette::Current, QPalette::ButtonText);

    // As a child of the scroll area the label floats above the game information without taking
    // part in a layout. Equal minimum and maximum widths fix it at 190 pixels, and word wrap lets
    // longer text grow downwards.
    autoStartTimerOverlay = new QLabel(ui->scrollArea_gameInfos);
    autoStartTimerOverlay->hide();
    autoStartTimerOverlay->setWordWrap(true);
    autoStartTimerOverlay->setMinimumWidth(190);
    autoStartTimerOverlay->setMaximumWidth(190);
    autoStartTimerOverlay->setTextFormat(Qt::RichText);
    autoStartTimerOverlay->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    autoStartTimerOverlay->setAutoFillBackground(true);
    autoStartTimerOverlay->setFrameStyle(QFrame::StyledPanel);
    QPalette overlayPalette = autoStartTimerOverlay->palette();
    // An alpha of 210 out of 255 makes the white about 82 percent opaque, so the pane shows
    // through faintly. The brush is painted because autoFillBackground is on.
    overlayPalette.setBrush(QPalette::All, QPalette::Window, QBrush(QColor(255, 255, 255, 210)));
    autoStartTimerOverlay->setPalette(overlayPalette);

    gameListModel = new QStandardItemModel(this);
    gameListProxyModel = new MyGameListSortFilterProxyModel(this);
    gameListProxyModel->setDynamicSortFilter(true);
    gameListProxyModel->setSourceModel(gameListModel);
    ui->treeView_GameList->setModel(gameListProxyModel);
    // The view creates its selection model inside setModel, so the pointer is fetched after it.
    // Another setModel on this view would give it a new selection model and leave this pointer and
    // its connections on the old one.
    gameListSelectionModel = ui->treeView_GameList->selectionModel();
    setGameListHeader();
    updateGameListStyleSheet();
    ui->treeView_GameList->setAutoFillBackground(true);

    nickListModel = new QStandardItemModel(this);
    nickListProxyModel = new MyNickListSortFilterProxyModel(this);
    nickListProxyModel->setDynamicSortFilter(true);
    nickListProxyModel->setSortCaseSensitivity(Qt::CaseInsensitive);
    nickListProxyModel->setSourceModel(nickListModel);
    ui->treeView_NickList->setModel(nickListProxyModel);
    nickListSelectionModel = ui->treeView_NickList->selectionModel();
    setNickListHeader();
    ui->treeView_NickList->sortByColumn(0, Qt::AscendingOrder);

    // The chat takes the nick list model, so that has to exist first. connectSignals and
    // clearDialog both use myChat and therefore come later.
    myChat = new ChatTools(ui->lineEdit_ChatInput, myConfig, lobbyChat, ui->textBrowser_ChatDisplay, nickListModel,
                           this);

    buildContextMenus();
    connectSignals();

    ui->lineEdit_searchForPlayers->installEventFilter(this);
    ui->lineEdit_ChatInput->installEventFilter(this);
    installEventFilter(this);

    // Runs last because it touches the models, the chat and the form, and because restoring the
    // saved filters is meant to reach the slots connected above.
    clearDialog();
}

gameLobbyDialogImpl::~gameLobbyDialogImpl()
{
    // Both objects are deleted here, while the form and its widgets still exist; the chat was
    // given pointers to several of them. A QObject deleted early takes itself off its parent's
    // child list, so the base destructor does not delete it again.
    delete myChat;
    delete myMessageDialog;
}

// Takes ownership and destroys the previous object at once, so no reference to the old one may be
// kept across this call.
void gameLobbyDialogImpl::setRequests(std::unique_ptr<LobbyRequests> r)
{
    requests = std::move(r);
}

void gameLobbyDialogImpl::buildContextMenus()
{
    ownedNickListMenu = std::make_unique<QMenu>();
    nickListContextMenu = ownedNickListMenu.get();
    nickListInviteAction = nickListContextMenu->addAction(QIcon(QStringLiteral(":/gfx/list_add_user.png")),
                                                          tr("Invite player"));
    nickListIgnorePlayerAction = nickListContextMenu->addAction(QIcon(QStringLiteral(":/gfx/im-ban-user.png")),
                                                                tr("Ignore player"));
    nickListUnignorePlayerAction = nickListContextMenu->addAction(
        QIcon(QStringLiteral(":/gfx/dialog_ok_apply.png")), tr("Unignore player"));
    nickListPlayerInfoSubMenu = nickListContextMenu->addMenu(QIcon(QStringLiteral(":/gfx/dialog-information.png")),
                                                             tr("Player infos ..."));
    nickListPlayerInGameInfoAction = nickListPlayerInfoSubMenu->addAction(QString());
    nickListOpenPlayerStatsAction = nickListContextMenu->addAction(
        QIcon(QStringLiteral(":/gfx/view-statistics.png")), tr("Show player stats"));
    nickListAdminSubMenu = nickListContextMenu->addMenu(tr("Admin action ..."));
    nickListAdminTotalKickBanAction = nickListAdminSubMenu->addAction(tr("Total kickban"));

    ownedConnectedPlayersMenu = std::make_unique<QMenu>();
    connectedPlayersContextMenu = ownedConnectedPlayersMenu.get();
    connectedPlayersOpenPlayerStatsAction = connectedPlayersContextMenu->addAction(
        QIcon(QStringLiteral(":/gfx/view-statistics.png")), tr("Show player stats"));

    ownedGameListMenu = std::make_unique<QMenu>();
    gameListContextMenu = ownedGameListMenu.get();
    gameListReportBadGameNameAction = gameListContextMenu->addAction(
        QIcon(QStringLiteral(":/gfx/emblem-important.png")), tr("Report inappropriate game name"));
    gameListAdminSubMenu = gameListContextMenu->addMenu(tr("Admin action ..."));
    gameListAdminCloseGameAction = gameListAdminSubMenu->addAction(tr("Close game"));
}

// Needs the selection model, the chat, the timers and the menu actions, so it runs after all of
// them are created. It must run once only: these connections are not unique, and a second call
// would make each slot fire twice.
void gameLobbyDialogImpl::connectSignals()
{
    connect(ui->pushButton_CreateGame, &QPushButton::clicked, this, &gameLobbyDialogImpl::createGame);
    connect(ui->pushButton_JoinGame, &QPushButton::clicked, this, &gameLobbyDialogImpl::joinGame);
    connect(ui->pushButton_StartGame, &QPushButton::clicked, this, &gameLobbyDialogImpl::startGame);
    connect(ui->pushButton_Kick, &QPushButton::clicked, this, &gameLobbyDialogImpl::kickPlayer);
    connect(ui->pushButton_Leave, &QPushButton::clicked, this, &gameLobbyDialogImpl::leaveGame);
    // Not the current index: leaving a waiting room clears the selection but keeps the current
    // index, and removing or filtering away a row moves it to a neighbour nobody selected; a
    // click on that row would change the selection alone.
    connect(gameListSelectionModel, &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &, const QItemSelection &) { gameSelectionChanged(); });
    connect(ui->treeView_GameList, &QTreeView::doubleClicked, this, [this](const QModelIndex &) { joinGame(); });
    connect(ui->treeView_GameList->header(), &QHeaderView::sortIndicatorChanged, this,
            [this](int, Qt::SortOrder) { changeGameListSorting(); });
    connect(ui->treeWidget_connectedPlayers, &QTreeWidget::currentItemChanged, this,
            &gameLobbyDialogImpl::playerSelected);
    connect(ui->lineEdit_ChatInput, &QLineEdit::returnPressed, myChat, &ChatTools::sendMessage);
    connect(ui->lineEdit_ChatInput, &QLineEdit::textChanged, myChat, &ChatTools::checkInputLength);
    // textEdited is emitted for the user's own typing but not for setText or clear, so text put in
    // by the program, such as the guest notice, does not count as edited. textChanged above covers
    // both.
    connect(ui->lineEdit_ChatInput, &QLineEdit::textEdited, myChat, [this](const QString &) { myChat->setChatTextEdited(); });
    connect(waitStartGameMsgBoxTimer, &QTimer::timeout, this, &gameLobbyDialogImpl::showWaitStartGameMsgBox);
    connect(blinkingStartButtonAnimationTimer, &QTimer::timeout, this,
            &gameLobbyDialogImpl::blinkingStartButtonAnimation);
    connect(autoStartTimer, &QTimer::timeout, this, &gameLobbyDialogImpl::updateAutoStartTimer);
    connect(showInfoMsgBoxTimer, &QTimer::timeout, this, &gameLobbyDialogImpl::showInfoMsgBox);
    connect(ui->comboBox_gameListFilter, &QComboBox::currentIndexChanged, this,
            &gameLobbyDialogImpl::changeGameListFilter);
    connect(ui->comboBox_nickListFilter, &QComboBox::currentIndexChanged, this,
            &gameLobbyDialogImpl::changeNickListFilter);
    connect(ui->treeView_NickList, &QWidget::customContextMenuRequested, this,
            &gameLobbyDialogImpl::showNickListContextMenu);
    connect(ui->treeWidget_connectedPlayers, &QWidget::customContextMenuRequested, this,
            &gameLobbyDialogImpl::showConnectedPlayersContextMenu);
    connect(ui->treeView_GameList, &QWidget::customContextMenuRequested, this,
            &gameLobbyDialogImpl::showGameListContextMenu);
    connect(nickListInviteAction, &QAction::triggered, this, &gameLobbyDialogImpl::invitePlayerToCurrentGame);
    connect(nickListIgnorePlayerAction, &QAction::triggered, this, &gameLobbyDialogImpl::putPlayerOnIgnoreList);
    connect(nickListUnignorePlayerAction, &QAction::triggered, this,
            &gameLobbyDialogImpl::removePlayerFromIgnoreList);
    connect(nickListOpenPlayerStatsAction, &QAction::triggered, this, &gameLobbyDialogImpl::openPlayerStats1);
    connect(nickListAdminTotalKickBanAction, &QAction::triggered, this, &gameLobbyDialogImpl::adminActionTotalKickBan);
    connect(connectedPlayersOpenPlayerStatsAction, &QAction::triggered, this, &gameLobbyDialogImpl::openPlayerStats2);
    connect(gameListReportBadGameNameAction, &QAction::triggered, this, [this] { reportBadGameName(); });
    connect(gameListAdminCloseGameAction, &QAction::triggered, this, [this] { adminActionCloseGame(); });
    connect(ui->lineEdit_searchForPlayers, &QLineEdit::textChanged, this,
            [this](const QString &) { searchForPlayerRegExpChanged(); });
}

void gameLobbyDialogImpl::setSession(std::shared_ptr<Session> session)
{
    // The dialog keeps its own share of the session next to the one held by the chat's deleter.
    // That deleter frees nothing itself; destroying it merely releases the captured share. A null
    // session gives the chat an empty sender.
    mySession = session;
    // The chat holds its sender by a boost pointer; this one shares the Session's life.
    myChat->setSession(session ? boost::shared_ptr<ChatSender>(session.get(), [session](ChatSender *) {})
                               : boost::shared_ptr<ChatSender>());
}

// QStandardItemModel::clear() removes the columns together with the rows, so labels and widths
// have to be set again after each clear. The labels come first because they create the six columns
// that the widths apply to.
void gameLobbyDialogImpl::setGameListHeader()
{
    gameListModel->setHorizontalHeaderLabels({tr("Game"), tr("Players"), tr("State"), tr("T"), tr("P"), tr("Time")});
    const int widths[] = {190, 55, 65, 25, 25, 30};
    for (int column = 0; column < 6; ++column)
        ui->treeView_GameList->setColumnWidth(column, widths[column]);
}

void gameLobbyDialogImpl::setNickListHeader()
{
    nickListModel->setHorizontalHeaderLabels({tr("Available Players")});
}

// Also forgets currentGameName, so the name and the pane are emptied together. It leaves the
// buttons and the player lists alone; showLobbyModeControls resets those.
void gameLobbyDialogImpl::resetInfoPane()
{
    ui->groupBox_GameInfo->setTitle(tr("Game Info"));
    ui->groupBox_GameInfo->setEnabled(false);
    currentGameName.clear();
    showGameDescription(false);
    ui->label_typeIcon->setText(QStringLiteral(" "));
    ui->label_typeText->setText(QStringLiteral(" "));
    for (QLabel *label : {ui->label_SmallBlind, ui->label_StartCash, ui->label_blindsRaiseIntervall,
                          ui->label_blindsRaiseMode, ui->label_blindsList, ui->label_GameTiming})
        label->setText(QString());
}

// Kick is disabled as well as hidden, so showing it again is not enough to make it usable. Join
// stays disabled until a game is selected.
void gameLobbyDialogImpl::showLobbyModeControls()
{
    ui->treeWidget_connectedPlayers->clear();
    ui->treeWidget_connectedSpectators->clear();
    ui->pushButton_StartGame->hide();
    ui->pushButton_Leave->hide();
    ui->pushButton_Kick->hide();
    ui->pushButton_Kick->setEnabled(false);
    ui->checkBox_fillUpWithComputerOpponents->hide();
    ui->pushButton_CreateGame->show();
    ui->pushButton_JoinGame->show();
    ui->pushButton_JoinGame->setEnabled(false);
}

// Empties the lists when a game table takes over, but unlike clearDialog keeps the chat, the own
// player id and the admin and in-game flags. The headers are restored at the end because clearing
// the models dropped them.
void gameLobbyDialogImpl::emptyGameAndNickLists()
{
    gameListModel->clear();
    gameListSelectionModel->clear();
    gameListSelectionModel->clearSelection();
    gameListProxyModel->invalidate();
    nickListModel->clear();
    nickListSelectionModel->clear();
    nickListSelectionModel->clearSelection();
    setGameListHeader();
    setNickListHeader();
}

// Returns the window to the state before login: no games, no players, an empty chat, no own id and
// lobby-mode buttons. The constructor uses it for the initial state too.
void gameLobbyDialogImpl::clearDialog()
{
    resetInfoPane();

    gameListModel->clear();
    gameListSelectionModel->clear();
    gameListSelectionModel->clearSelection();
    gameListProxyModel->invalidate();
    ui->treeView_GameList->show();

    showLobbyModeControls();

    setGameListHeader();

    ui->pushButton_CreateGame->clearFocus();
    ui->lineEdit_ChatInput->setFocus(Qt::OtherFocusReason);

    myChat->clearChat();

    nickListModel->clear();
    nickListSelectionModel->clear();
    nickListSelectionModel->clearSelection();
    setNickListHeader();
    nickListModel->sort(0, ui->treeView_NickList->header()->sortIndicatorOrder());

    isAdmin = false;
    inGame = false;
    myPlayerId = 0;

    showGameDescription(false);

    ui->label_connectedPlayersCounter->setText(tr("connected players: %1").arg(0));
    ui->label_openGamesCounter->setText(QStringLiteral(" | ") + tr("running games: %1").arg(0));
    ui->label_runningGamesCounter->setText(QStringLiteral(" | ") + tr("open games: %1").arg(0));

    // Has to follow setGameListHeader: the saved sort column refers to a column that does not
    // exist between clearing the model and setting the labels.
    readDialogSettings();
}

// Maps action numbers to steps of the game start; numbers without a case are ignored.
void gameLobbyDialogImpl::refresh(int actionID)
{
    switch (actionID) {
    case 7:
        // The box is delayed by two seconds. If action 9 arrives within that time it stops the
        // timer and the user never sees the box; calling start again begins the two seconds anew.
        waitStartGameMsgBoxTimer->start(2000);
        break;
    case 8:
        // The countdown ends here because the player now waits for a running game. Leave is
        // disabled for that wait; accept, closeEvent or action 12 enables it again.
        autoStartTimer->stop();
        autoStartTimerOverlay->hide();
        waitRejoinMsgBox->show();
        waitRejoinMsgBox->raise();
        waitRejoinMsgBox->activateWindow();
        ui->pushButton_Leave->setEnabled(false);
        break;
    case 9:
        // The timer is stopped before the boxes are hidden, otherwise it could bring the start box
        // up over the table. The table adapts itself to the network game before the lobby closes,
        // and is shown after accept has hidden the lobby.
        emptyGameAndNickLists();
        waitStartGameMsgBoxTimer->stop();
        closeAllChildDialogs();
        if (myW)
            myW->networkGameModification();
        accept();
        if (myW)
            myW->show();
        break;
    case 12:
        ui->pushButton_Leave->show();
        ui->pushButton_Leave->setEnabled(true);
        checkPlayerQuantity();
        break;
    default:
        break;
    }
}

// Prepares the lobby, then blocks in the dialog's event loop until accept or reject. The clean-up
// behind it runs for either result. Opening the window inside QDialog::exec also triggers
// showEvent, so parts of the preparation run twice, with the same outcome.
int gameLobbyDialogImpl::exec()
{
    ui->groupBox_lobbyChat->setVisible(myConfig->readConfigInt("UseLobbyChat") != 0);
    readDialogSettings();
    const PlayerInfo own = mySession ? mySession->getClientPlayerInfo(mySession->getClientUniquePlayerId())
                                     : PlayerInfo();
    if (own.isGuest)
        guestUserMode();
    else
        registeredUserMode();
    myChat->refreshIgnoreList();
    const int result = QDialog::exec();
    waitStartGameMsgBoxTimer->stop();
    closeAllChildDialogs();
    return result;
}

void gameLobbyDialogImpl::showEvent(QShowEvent *event)
{
    // The start window shows the lobby without exec; the entry setup runs here as well so
    // that the chat setting, the guest mode and the ignore list hold on that road too.
    if (!event->spontaneous()) {
        // Spontaneous show events come from the window system, for instance on restoring a
        // minimised window, and are left out so that they do not reset the chat line.
        ui->groupBox_lobbyChat->setVisible(myConfig->readConfigInt("UseLobbyChat") != 0);
        const PlayerInfo own = mySession ? mySession->getClientPlayerInfo(mySession->getClientUniquePlayerId())
                                         : PlayerInfo();
        // registeredUserMode clears the chat input, so here it runs only when guest mode has to be
        // undone. A registered player who reopens the lobby keeps a half-typed message.
        if (own.isGuest)
            guestUserMode();
        else if (guestMode)
            registeredUserMode();
        myChat->refreshIgnoreList();
    }
    QDialog::showEvent(event);
}

// The notice is ordinary text in the input line, not a placeholder, which is why
// registeredUserMode has to clear the line when it enables it.
void gameLobbyDialogImpl::guestUserMode()
{
    ui->lineEdit_ChatInput->setText(tr("Chat is only available to registered players."));
    ui->lineEdit_ChatInput->setEnabled(false);
    guestMode = true;
}

void gameLobbyDialogImpl::registeredUserMode()
{
    ui->lineEdit_ChatInput->clear();
    ui->lineEdit_ChatInput->setEnabled(true);
    guestMode = false;
}

// Setting a combo box to a different index emits its change signal, so the connected filter slot
// applies the value and may write it back to the config. If the saved index is already current, no
// signal comes and the slot does not run.
void gameLobbyDialogImpl::readDialogSettings()
{
    ui->comboBox_gameListFilter->setCurrentIndex(myConfig->readConfigInt("DlgGameLobbyGameListFilterIndex"));
    ui->treeView_GameList->sortByColumn(
        myConfig->readConfigInt("DlgGameLobbyGameListSortingSection"),
        static_cast<Qt::SortOrder>(myConfig->readConfigInt("DlgGameLobbyGameListSortingOrder")));
    ui->comboBox_nickListFilter->setCurrentIndex(myConfig->readConfigInt("DlgGameLobbyNickListSortFilterIndex"));
}

// which selects the group to store: 0 for the game list's sort column and order, 1 for the game
// filter, 2 for the nick list filter. writeBuffer is called once after the values are set, and for
// an unknown number as well.
void gameLobbyDialogImpl::writeDialogSettings(int which)
{
    switch (which) {
    case 0:
        myConfig->writeConfigInt("DlgGameLobbyGameListSortingSection",
                                 ui->treeView_GameList->header()->sortIndicatorSection());
        myConfig->writeConfigInt("DlgGameLobbyGameListSortingOrder",
                                 static_cast<int>(ui->treeView_GameList->header()->sortIndicatorOrder()));
        break;
    case 1:
        myConfig->writeConfigInt("DlgGameLobbyGameListFilterIndex", ui->comboBox_gameListFilter->currentIndex());
        break;
    case 2:
        myConfig->writeConfigInt("DlgGameLobbyNickListSortFilterIndex", ui->comboBox_nickListFilter->currentIndex());
        break;
    default:
        break;
    }
    myConfig->writeBuffer();
}

void gameLobbyDialogImpl::changeGameListSorting()
{
    writeDialogSettings(0);
}

void gameLobbyDialogImpl::changeNickListFilter(int index)
{
    if (lastNickListFilterState == 0) {
        nickListProxyModel->setSortIdleByCountry(false);
        nickListProxyModel->setSortIdleAlphabetically(true);
    } else if (lastNickListFilterState == 1) {
        nickListProxyModel->setSortIdleByCountry(true);
        nickListProxyModel->setSortIdleAlphabetically(false);
    }
    nickListProxyModel->setFilterState(index);
    nickListModel->sort(0, Qt::DescendingOrder);
    nickListProxyModel->setFilterRole(Qt::DisplayRole);
    nickListProxyModel->setFilterKeyColumn(0);
    // Makes the proxy drop its current row mapping, so the rows are filtered and sorted afresh
    // with the settings made above.
    nickListProxyModel->invalidate();
    lastNickListFilterState = index;
    writeDialogSettings(2);
}

// The reported figures are not used; the report serves as the signal to run refreshPlayerStats.
void gameLobbyDialogImpl::updateStats(ServerStats)
{
    refreshPlayerStats();
}

// Hides the dialogs without deleting them, as they are created once and shown again later. It does
// not stop waitStartGameMsgBoxTimer, so a caller that is closing the lobby stops that first or the
// start box could reappear.
void gameLobbyDialogImpl::closeAllChildDialogs()
{
    myMessageDialog->hide();
    waitStartGameMsgBox->hide();
    waitRejoinMsgBox->hide();
}

void gameLobbyDialogImpl::updateGameListStyleSheet()
{
    // make_unique value-initialises the form, so this pointer is null until setupUi has created
    // the tree. A change event that arrives before then ends here.
    if (!ui->treeView_GameList)
        return;
    const bool dark = DarkModeHelper::isDarkMode(myConfig);
    ui->treeView_GameList->setStyleSheet(
        QStringLiteral("QTreeView {background-color: %1; color: %2;}")
            .arg(dark ? QStringLiteral("#2b2b2b") : QStringLiteral("white"),
                 dark ? QStringLiteral("#ffffff") : QStringLiteral("rgb(0, 0, 0)")));
}

// setStyleSheet replaces the whole previous sheet, so passing false removes the blue frame. Both
// variants repeat the light or dark colours for that reason.
void gameLobbyDialogImpl::setGameListStyle(bool framed)
{
    const bool dark = DarkModeHelper::isDarkMode(myConfig);
    const QString style = framed
        ? QStringLiteral("QTreeView { border-radius: 4px; border: 2px solid blue; background-color: %1; color: %2; }")
        : QStringLiteral("QTreeView { background-color: %1; color: %2; }");
    ui->treeView_GameList->setStyleSheet(style.arg(dark ? QStringLiteral("#2b2b2b") : QStringLiteral("white"),
                                                   dark ? QStringLiteral("#ffffff") : QStringLiteral("rgb(0, 0, 0)")));
}

// Keeps the counter between 0 and the size of the history. With two stored lines, three presses of
// Up give 1, 2, 2 and three of Down then give 1, 0, 0; with no stored lines it stays at 0.
void gameLobbyDialogImpl::moveChatHistory(int key)
{
    if (key == Qt::Key_Up) {
        if (keyUpDownChatCounter < myChat->getChatLinesHistorySize())
            ++keyUpDownChatCounter;
    } else if (keyUpDownChatCounter > 0) {
        --keyUpDownChatCounter;
    }
    myChat->showChatHistoryIndex(keyUpDownChatCounter);
}

// The event is not handed to QDialog::keyPressEvent, so the dialog's defaults do not apply: Escape
// does not reject the lobby and Enter does not press a default button. A key other than Up or Down
// in the chat line restarts the history at 0.
void gameLobbyDialogImpl::keyPressEvent(QKeyEvent *event)
{
    const bool chatFocus = ui->lineEdit_ChatInput->hasFocus();
    if (event->key() == Qt::Key_Enter && chatFocus)
        myChat->sendMessage();
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && chatFocus) {
        moveChatHistory(event->key());
        return;
    }
    keyUpDownChatCounter = 0;
}

// Installed on the search field, the chat line and the dialog itself, so watched tells them apart.
// Returning true consumes the event; what is not consumed goes on to its normal receiver.
bool gameLobbyDialogImpl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->lineEdit_searchForPlayers && event->type() == QEvent::FocusIn) {
        // The hint is real text in the field, so it is removed on focus only while it is
        // unchanged, and a search the user typed survives. The translation is looked up in the
        // form's context, gameLobbyDialog, because tr() here would search under this class's name.
        if (ui->lineEdit_searchForPlayers->text() == QCoreApplication::translate("gameLobbyDialog", "search for player ..."))
            ui->lineEdit_searchForPlayers->clear();
    } else if (event->type() == QEvent::KeyPress) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        const bool chatInput = watched == ui->lineEdit_ChatInput;
        // While the shortcode completion is open, Tab and the arrow keys are left to it instead of
        // completing nicknames or moving through the history.
        const bool popup = myChat && myChat->shortcodeCompletionActive();
        // Consuming Tab stops it from moving the focus away. With an empty chat line there is
        // nothing to complete, and Tab changes the focus as usual.
        if (chatInput && !popup && keyEvent->key() == Qt::Key_Tab && !ui->lineEdit_ChatInput->text().isEmpty()) {
            myChat->nickAutoCompletition();
            return true;
        }
        // This is the back key of a mobile device. It leaves the lobby from whichever watched
        // widget received it.
        if (keyEvent->key() == Qt::Key_Back) {
            event->ignore();
            reject();
            return QDialog::eventFilter(watched, event);
        }
        if (chatInput && !popup && (keyEvent->key() == Qt::Key_Up || keyEvent->key() == Qt::Key_Down)) {
            moveChatHistory(keyEvent->key());
            // Without consuming the key, the line edit would pass it up to keyPressEvent, and one
            // press would move the history by two.
            return true;
        }
        if (chatInput)
            keyUpDownChatCounter = 0;
    }
    return QDialog::eventFilter(watched, event);
}

bool gameLobbyDialogImpl::event(QEvent *event)
{
    return QDialog::event(event);
}

// Used when the lobby gives way to a game. Leave is enabled again because the wait for a rejoin
// may have disabled it, and the same window is reused next time.
void gameLobbyDialogImpl::accept()
{
    waitStartGameMsgBoxTimer->stop();
    closeAllChildDialogs();
    ui->pushButton_Leave->setEnabled(true);
    QDialog::accept();
}

void gameLobbyDialogImpl::reject()
{
    // The start window is shown before the lobby hides, so the application is not left without a
    // visible window in between, which Qt may take as the moment to quit.
    if (myStartWindow)
        myStartWindow->show();
    QDialog::reject();
}

// Closing from the title bar does not pass through accept, so the waiting timer, the wait boxes
// and the Leave button are reset here. reject then sets the dialog's result and brings back the
// start window.
void gameLobbyDialogImpl::closeEvent(QCloseEvent *event)
{
    waitStartGameMsgBoxTimer->stop();
    waitStartGameMsgBox->hide();
    waitRejoinMsgBox->hide();
    ui->pushButton_Leave->setEnabled(true);
    event->accept();
    reject();
}

// invalidate discards the cached size hints and activate recomputes the layout at once, rather
// than at the next layout request; update then schedules a repaint.
void gameLobbyDialogImpl::relayout()
{
    if (layout()) {
        layout()->invalidate();
        layout()->activate();
    }
    update();
}

void gameLobbyDialogImpl::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        // The list's colours are fixed in its own style sheet and do not follow the palette, so a
        // change of theme has to rebuild the sheet.
        updateGameListStyleSheet();
        break;
    case QEvent::WindowStateChange:
    case QEvent::ScreenChangeInternal:
        relayout();
        break;
    default:
        break;
    }
    QDialog::changeEvent(event);
}

void gameLobbyDialogImpl::onScreenGeometryChanged(const QRect &)
{
    relayout();
}

void gameLobbyDialogImpl::onScreenDpiChanged(qreal)
{
    relayout();
}

void gameLobbyDialogImpl::onScreenChanged(QScreen *screen)
{
    if (screen) {
        // UniqueConnection refuses a duplicate, so moving from one screen to another and back
        // leaves one connection per signal, and relayout runs once for each change. It works here
        // because the slots are member functions; lambdas cannot be compared this way.
        connect(screen, &QScreen::geometryChanged, this, &gameLobbyDialogImpl::onScreenGeometryChanged,
                Qt::UniqueConnection);
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, &gameLobbyDialogImpl::onScreenDpiChanged,
                Qt::UniqueConnection);
    }
    relayout();
}

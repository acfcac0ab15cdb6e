/*
 * Builds the start window and what the front end keeps for the whole run, then turns menu and
 * button clicks into dialogs or a local game. The constructor works in a fixed order: GUI wrapper,
 * Session, form, dialogs, then the connections that use them. A local game takes its settings from
 * a dialog or the configuration, ends the network activity and hands over to the table window; if
 * the start throws an engine exception, this window comes back. The destructor releases the shared
 * objects in the order their pointers to each other demand.
 */
#include "gui/qt/shell/startwindowimpl.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QWindow>

#include "core/configfile.h"
#include "core/tavolexexception.h"
#include "engine/game.h"
#include "engine/guiinterface.h"
#include "engine/log.h"
#include "engine/playerinterface.h"
#include "gui/qt/dialogs/abouttavoleximpl.h"
#include "gui/qt/dialogs/connecttoserverdialogimpl.h"
#include "gui/qt/dialogs/createnetworkgamedialogimpl.h"
#include "gui/qt/dialogs/internetgamelogindialogimpl.h"
#include "gui/qt/dialogs/joinnetworkgamedialogimpl.h"
#include "gui/qt/dialogs/serverlistdialogimpl.h"
#include "gui/qt/dialogs/startnetworkgamedialogimpl.h"
#include "gui/qt/dialogs/timeoutmsgboximpl.h"
#include "gui/qt/lobby/gamelobbydialogimpl.h"
#include "gui/qt/gamelog/logfiledialog.h"
#include "gui/qt/dialogs/mymessagebox.h"
#include "gui/qt/dialogs/newgamedialogimpl.h"
#include "gui/qt/dialogs/selectavatardialogimpl.h"
#include "gui/qt/gamelog/guilog.h"
#include "gui/qt/gametable/gametableimpl.h"
#include "gui/qt/settings/settingsdialogimpl.h"
#include "gui/qt/shell/darkmodehelper.h"
#include "gui/qt/shell/guiwrapper.h"
#include "gui/qt/shell/localgamesetup.h"
#include "gui/qt/shell/session.h"
#include "ui_startWindow.h"

// Shown in the window title. checkForFirstStartAfterUpdated spells out its 2 and 1 separately, so
// a new major or minor number goes there too.
const char *const startWindowImpl::Version = "2.1.3";

startWindowImpl::startWindowImpl(ConfigFile *config, Log *log)
    : QMainWindow(nullptr)
    , ui(std::make_unique<Ui::startWindow>())
    , myConfig(config)
    , myLog(log)
{
    // The GUI wrapper makes the table window and the log pane and tells this window the
    // log pane through setGuiLog.
    myGuiInterface = std::make_shared<GuiWrapper>(myConfig, this);
    // The Session gets a plain pointer to the wrapper, so the wrapper has to be made before it and
    // outlive it. The form has no widgets until setupUi below.
    mySession = std::make_shared<Session>(myGuiInterface.get(), myConfig, myLog);
    mySession->init();
    if (myLog) {
        myLog->init();
        if (guiLog *logPane = myGuiInterface->getGuiLog())
            logPane->setSqliteLogFileName(myLog->getLogFilePath());
    }

    ui->setupUi(this);
    setWindowTitle(tr("Tavolex %1").arg(QLatin1String(Version)));
    installEventFilter(this);

    if (QWindow *window = windowHandle())
        connect(window, &QWindow::screenChanged, this, &startWindowImpl::onScreenChanged);
    if (QScreen *primary = QGuiApplication::primaryScreen()) {
        // Qt::UniqueConnection matters because onScreenChanged connects the same signals: a window
        // that goes from screen A to B and back to A would otherwise lay itself out twice for each
        // change of A.
        connect(primary, &QScreen::geometryChanged, this, &startWindowImpl::onScreenGeometryChanged,
                Qt::UniqueConnection);
        connect(primary, &QScreen::logicalDotsPerInchChanged, this, &startWindowImpl::onScreenDpiChanged,
                Qt::UniqueConnection);
    }

    // File names are appended to this directory without a separator, so the value has to end in
    // one: "/data/" gives "/data/gfx/gui/misc/windowicon.png".
    const QString dataDir = QString::fromUtf8(myConfig->readConfigString("AppDataDir").c_str());
    setWindowIcon(QIcon(dataDir + QStringLiteral("gfx/gui/misc/windowicon.png")));
    setStatusBar(nullptr);
    applyStyleSheets(dataDir);

    connect(ui->actionAbout_Tavolex, &QAction::triggered, this, &startWindowImpl::callAboutTavolexDialog);
    // The lambda keeps the action's checked flag from arriving as gameIsRunning; from this window
    // the settings open as outside a game.
    connect(ui->actionConfigure_Tavolex, &QAction::triggered, this, [this] { callSettingsDialog(false); });
    // Dialogs before connections: the slots use the dialog pointers without a null check.
    createDialogs();
    wireUserCommands();
    wireNetworkReports();

    show();
    checkForFirstStartAfterUpdated();
}

void startWindowImpl::createDialogs()
{
    myNewGameDialog = new newGameDialogImpl(this, myConfig);
    mySelectAvatarDialog = new selectAvatarDialogImpl(this, myConfig);
    mySettingsDialog = new settingsDialogImpl(this, myConfig, mySelectAvatarDialog);
    // The factory reset ends the program at once: the network threads stop and the game
    // history commits before the configuration file goes.
    mySettingsDialog->setFactoryResetPreparation([this] {
        mySession->terminateNetworkClient();
        mySession->terminateNetworkServer();
        if (myLog)
            myLog->flushLog();
    });
    myJoinNetworkGameDialog = new joinNetworkGameDialogImpl(this, myConfig);
    myConnectToServerDialog = new connectToServerDialogImpl(this);
    myStartNetworkGameDialog = new startNetworkGameDialogImpl(this, myConfig);
    myCreateNetworkGameDialog = new createNetworkGameDialogImpl(this, myConfig);
    myAboutDialog = new aboutTavolexImpl(this, myConfig);
    myGameLobbyDialog = new gameLobbyDialogImpl(this, myConfig);
    myLogFileDialog = new LogFileDialog(this, myConfig);

    myStartNetworkGameDialog->setMyW(table());
    myGameLobbyDialog->setMyW(table());
    mySettingsDialog->setGuiLog(myGuiInterface->getGuiLog());
    myLogFileDialog->setGuiLog(myGuiInterface->getGuiLog());
    installCreateGamePrompt();

    myTimeoutMsgBox = new timeoutMsgBoxImpl(this);
    myServerListDialog = new serverListDialogImpl(this, this, myConfig);
    myServerListDialog->setConnectToServerDialog(myConnectToServerDialog);
    myInternetGameLoginDialog = new internetGameLoginDialogImpl(this, myConfig);
}

void startWindowImpl::wireUserCommands()
{
    connect(ui->actionStart_Local_Game, &QAction::triggered, this, &startWindowImpl::callNewGameDialog);
    connect(ui->pushButtonStart_Local_Game, &QPushButton::clicked, this, &startWindowImpl::callNewGameDialog);
    connect(ui->actionInternet_Game, &QAction::triggered, this, &startWindowImpl::joinGameLobby);
    connect(ui->pushButtonInternet_Game, &QPushButton::clicked, this, &startWindowImpl::joinGameLobby);
    connect(ui->actionCreate_Network_Game, &QAction::triggered, this, &startWindowImpl::callCreateNetworkGameDialog);
    connect(ui->pushButton_Create_Network_Game, &QPushButton::clicked, this,
            &startWindowImpl::callCreateNetworkGameDialog);
    // callJoinNetworkGameDialog triggers this action itself to open the join dialog again after a
    // failed or refused join, so retries depend on this connection as well as the menu.
    connect(ui->actionJoin_Network_Game, &QAction::triggered, this, &startWindowImpl::callJoinNetworkGameDialog);
    connect(ui->pushButton_Join_Network_Game, &QPushButton::clicked, this, &startWindowImpl::callJoinNetworkGameDialog);
    connect(ui->pushButton_Logs, &QPushButton::clicked, this, &startWindowImpl::callLogFileDialog);
}

// Borrowed from the GUI wrapper, so it works only while myGuiInterface is set: not before the
// constructor has made it, nor after the destructor has released it.
gameTableImpl *startWindowImpl::table() const
{
    return myGuiInterface->getGameTable();
}

startWindowImpl::~startWindowImpl()
{
    // The own client goes first, so that the end of its server is not reported to a window
    // that is going away. The internal server reports to the front end's wrapper, and the
    // front end's game to that wrapper too: both go before the wrapper.
    mySession->terminateNetworkClient();
    myServerGuiInterface.reset();
    mySession.reset();
    // The dialogs are children of the window and are deleted later still, by the base class; their
    // destructors must not reach for the table or the wrapper.
    myGuiInterface.reset();
}

void startWindowImpl::applyStyleSheets(const QString &dataDir)
{
    ui->menubar->setStyleSheet(QStringLiteral(
        "QMenuBar { background-color: #505050; font-size:12px; border-width: 0px;} QMenuBar::item { background: "
        "transparent; color: #FDC942; } QMenuBar::item:selected { background: #787878; color: #FDC942; } "
        "QMenuBar::item:pressed { background: #FDC942; color: #505050; }"));
    // The leading dot limits the rule to plain QWidget objects, so the picture is not repeated
    // behind the buttons inside.
    ui->centralwidget->setStyleSheet(QStringLiteral(".QWidget { background-image: url(\"") + dataDir +
                                     QStringLiteral("gfx/gui/misc/startwindowbg10_desktop.png\"); "
                                                    "background-position: bottom center; background-origin: "
                                                    "content; background-repeat: no-repeat;}"));
    const QString buttonSheet = QStringLiteral(
        "QPushButton { text-align:left; font-weight:bold; padding-left: 1px; padding-bottom: 3px; padding-top: 3px; "
        "padding-right: 3px; background-color: #505050; color: #FDC942; font-size:12px; border: 1px solid #505050;}");
    const QList<QPushButton *> buttons = {ui->pushButtonStart_Local_Game, ui->pushButtonInternet_Game,
                                          ui->pushButton_Create_Network_Game, ui->pushButton_Join_Network_Game,
                                          ui->pushButton_Logs};
    for (QPushButton *button : buttons)
        button->setStyleSheet(buttonSheet);
    // The buttons look alike on every platform; the rest of the window keeps the
    // application style.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        // setStyle does not take ownership, so the window becomes the parent and deletes the one
        // style object that all five buttons share. If Fusion is not available they keep the
        // application style.
        fusion->setParent(this);
        for (QPushButton *button : buttons)
            button->setStyle(fusion);
    }
}

QString startWindowImpl::checkForFirstStartAfterUpdated()
{
    // For an old configuration the text ends in "version 2.1"; in every other state the result is
    // an empty string.
    if (myConfig->getConfigState() == configStateOld)
        return QStringLiteral("Update old config to version %1")
            .arg(QString::number(2) + QStringLiteral(".") + QString::number(1));
    return QString();
}

void startWindowImpl::relayout()
{
    // invalidate drops the cached layout data, without which activate could find nothing to do and
    // keep the old geometry. The repaint is scheduled even for a window without a layout.
    if (QLayout *l = layout()) {
        l->invalidate();
        l->activate();
    }
    update();
}

void startWindowImpl::onScreenChanged(QScreen *screen)
{
    // A null screen leaves nothing to connect, but the layout is still redone.
    if (screen) {
        connect(screen, &QScreen::geometryChanged, this, &startWindowImpl::onScreenGeometryChanged,
                Qt::UniqueConnection);
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, &startWindowImpl::onScreenDpiChanged,
                Qt::UniqueConnection);
    }
    relayout();
}

void startWindowImpl::onScreenGeometryChanged(const QRect &)
{
    relayout();
}

void startWindowImpl::onScreenDpiChanged(double)
{
    relayout();
}

void startWindowImpl::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ScreenChangeInternal || event->type() == QEvent::WindowStateChange)
        relayout();
    QMainWindow::changeEvent(event);
}

// The constructor makes the window its own filter. The event goes on to the base filter, which
// does not swallow it, so the normal close handler still runs.
bool startWindowImpl::eventFilter(QObject *watched, QEvent *event)
{
    // The window's own close handling accepts the close again; closing is never prevented.
    if (event->type() == QEvent::Close)
        event->setAccepted(false);
    return QMainWindow::eventFilter(watched, event);
}

void startWindowImpl::callLogFileDialog()
{
    myLogFileDialog->exec();
}

void startWindowImpl::callAboutTavolexDialog()
{
    myAboutDialog->exec();
}

// A non-zero setting asks first, and cancelling leaves a running connection untouched. With 0 the
// null dialog makes startNewLocalGame read the stored settings instead.
void startWindowImpl::callNewGameDialog()
{
    if (myConfig->readConfigInt("ShowGameSettingsDialogOnNewGame") != 0) {
        if (myNewGameDialog->exec() != QDialog::Accepted)
            return;
        startNewLocalGame(myNewGameDialog);
    } else {
        startNewLocalGame(nullptr);
    }
}

void startWindowImpl::callSettingsDialog(bool gameIsRunning)
{
    // Accepting the dialog is not enough: settings it does not report as correct are not applied
    // either.
    if (mySettingsDialog->exec(gameIsRunning) != QDialog::Accepted || !mySettingsDialog->getSettingsCorrect())
        return;
    gameTableImpl *table = myGuiInterface->getGameTable();
    table->applySettings(mySettingsDialog);
    DarkModeHelper::applyPalette(myConfig);
    table->refreshGameTableStyle();
}

void startWindowImpl::stopNetwork()
{
    // The client ends before the server it may be connected to, so it does not see its own host
    // disappear. A hosted server lives in the Session of the server's front end, which is empty
    // until the first hosting, hence the checks.
    mySession->terminateNetworkClient();
    if (myServerGuiInterface)
        if (std::shared_ptr<Session> server = myServerGuiInterface->getSession())
            server->terminateNetworkServer();
}

void startWindowImpl::startNewLocalGame(newGameDialogImpl *dialog)
{
    gameTableImpl *table = myGuiInterface->getGameTable();
    hide();
    table->show();
    // The watch stops before the client does; left running, it would wait for server reports that
    // no longer come.
    stopConnectionMonitoring();
    stopNetwork();

    const GameData gameData = dialog ? LocalGameSetup::fromDialog(*dialog) : LocalGameSetup::fromConfig(myConfig);
    const StartData startData = LocalGameSetup::startData(gameData);
    table->localGameModification();
    try {
        mySession->startLocalGame(gameData, startData);
    } catch (const TavolexException &e) {
        // An engine failure must not unwind through the event loop: it ends this game only.
        table->stopTimer();
        // Undoes the window switch made above. A network connection ended before the attempt is
        // not brought back, and exceptions of unrelated types are not caught here.
        table->hide();
        show();
        MyMessageBox::critical(this, tr("Tavolex - Error"),
                               tr("The game could not be started (error %1).").arg(e.GetErrorId()));
    }
}

// networkStart fills the table chat's nick completion from this list, after handing the new game
// to the Session. Without a current game the list is empty; otherwise the names follow the order
// of the seats list.
QStringList startWindowImpl::getPlayerNicksList()
{
    QStringList nicks;
    if (std::shared_ptr<Game> game = mySession->getCurrentGame()) {
        const PlayerList seats = game->getSeatsList();
        for (const auto &player : *seats)
            nicks << QString::fromUtf8(player->getMyName().c_str());
    }
    return nicks;
}

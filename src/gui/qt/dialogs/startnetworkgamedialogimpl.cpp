#include "gui/qt/dialogs/startnetworkgamedialogimpl.h"

#include "core/configfile.h"
#include "gui/qt/chat/chattools.h"
#include "gui/qt/dialogs/mymessagebox.h"
#include "gui/qt/dialogs/setupdialogflags.h"
#include "gui/qt/gametable/gametableimpl.h"
#include "gui/qt/shell/session.h"
#include "gui/qt/shell/startwindowimpl.h"
#include "ui_startNetworkGameDialog.h"

#include <QKeyEvent>

startNetworkGameDialogImpl::startNetworkGameDialogImpl(startWindowImpl *parent, ConfigFile *c)
    : QDialog(parent)
    , ui(std::make_unique<Ui::startNetworkGameDialog>())
    , myStartWindow(parent)
    , config(c)
{
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(setupDialogWindowFlags());
    ui->setupUi(this);
    myChat = std::make_unique<ChatTools>(ui->lineEdit_ChatInput, config, networkGameChat, ui->textBrowser_ChatDisplay);
    ui->lineEdit_ChatInput->installEventFilter(this);

    startTimer.setSingleShot(true);
    startTimer.setInterval(StartAcceptDelayMs);
    connect(&startTimer, &QTimer::timeout, this, &startNetworkGameDialogImpl::accept);

    // Start Game closes the dialog (and shows the table) before the start request goes out.
    connect(ui->pushButton_startGame, &QPushButton::clicked, this, &startNetworkGameDialogImpl::accept);
    connect(ui->pushButton_cancel, &QPushButton::clicked, this, &startNetworkGameDialogImpl::reject);
    connect(ui->pushButton_cancel, &QPushButton::clicked, this, &startNetworkGameDialogImpl::cancel);
    connect(ui->pushButton_startGame, &QPushButton::clicked, this, &startNetworkGameDialogImpl::startGame);
    connect(ui->pushButton_Kick, &QPushButton::clicked, this, &startNetworkGameDialogImpl::kickPlayer);
    connect(ui->treeWidget, &QTreeWidget::currentItemChanged, this, &startNetworkGameDialogImpl::playerSelected);
    // A removal moves the current row to a neighbour, the own row among them, and a row can be
    // unselected while it stays current: the Kick button follows the selection too.
    connect(ui->treeWidget, &QTreeWidget::itemSelectionChanged, this, &startNetworkGameDialogImpl::refreshKickButton);
    connect(ui->lineEdit_ChatInput, &QLineEdit::returnPressed, myChat.get(), &ChatTools::sendMessage);
    connect(ui->lineEdit_ChatInput, &QLineEdit::textChanged, myChat.get(), &ChatTools::checkInputLength);
    connect(ui->lineEdit_ChatInput, &QLineEdit::textEdited, myChat.get(), &ChatTools::setChatTextEdited);

    clearDialog();
}

startNetworkGameDialogImpl::~startNetworkGameDialogImpl() = default;

void startNetworkGameDialogImpl::setSession(std::shared_ptr<Session> session)
{
    mySession = std::move(session);
    // The chat view keeps a plain alias; the dialog's pointer keeps the Session alive.
    std::shared_ptr<Session> keep = mySession;
    myChat->setSession(boost::shared_ptr<ChatSender>(keep.get(), [keep](ChatSender *) {}));
}

int startNetworkGameDialogImpl::exec()
{
    gameStartReported = false;
    return QDialog::exec();
}

void startNetworkGameDialogImpl::sendStartEvent(bool fillWithComputerPlayers)
{
    if (mySession)
        mySession->sendStartEvent(fillWithComputerPlayers);
}

void startNetworkGameDialogImpl::sendKickPlayer(unsigned playerId)
{
    if (mySession)
        mySession->kickPlayer(playerId);
}

void startNetworkGameDialogImpl::playNotificationSound(const std::string &name)
{
    if (myW)
        myW->playSound(name, 0);
}

void startNetworkGameDialogImpl::startGame()
{
    sendStartEvent(ui->checkBox_fillUpWithComputerOpponents->isChecked());
}

void startNetworkGameDialogImpl::refresh(int actionID)
{
    if (actionID == 9) {
        gameStartReported = true;
        startTimer.start();
    }
}

void startNetworkGameDialogImpl::accept()
{
    startTimer.stop();
    if (myW) {
        // The administrator's Start comes before the server has started the game.
        if (!gameStartReported)
            myW->expectNewGame();
        myW->networkGameModification();
        myW->show();
    }
    QDialog::accept();
}

void startNetworkGameDialogImpl::reject()
{
    startTimer.stop();
    if (myStartWindow)
        myStartWindow->show();
    QDialog::reject();
}

QTreeWidgetItem *startNetworkGameDialogImpl::findPlayer(unsigned playerId) const
{
    for (int i = 0; i < ui->treeWidget->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = ui->treeWidget->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toUInt() == playerId)
            return item;
    }
    return nullptr;
}

void startNetworkGameDialogImpl::joinedNetworkGame(unsigned playerId, QString playerName, bool isAdmin)
{
    ownPlayerId = playerId;
    admin = isAdmin;
    addConnectedPlayer(playerId, playerName, isAdmin);
}

void startNetworkGameDialogImpl::addConnectedPlayer(unsigned playerId, QString playerName, bool)
{
    auto *item = new QTreeWidgetItem(ui->treeWidget);
    item->setText(0, playerName);
    item->setData(0, Qt::UserRole, playerId);

    if (isVisible() && config->readConfigInt("PlayNetworkGameNotification")) {
        const int seats = mySession ? mySession->getClientGameInfo(LanGameId).data.numberOfPlayers : 0;
        playNotificationSound(ui->treeWidget->topLevelItemCount() < seats ? "playerconnected" : "onlinegameready");
    }
    checkPlayerQuantity();
}

void startNetworkGameDialogImpl::updatePlayer(unsigned playerId, QString newPlayerName)
{
    if (QTreeWidgetItem *item = findPlayer(playerId))
        item->setText(0, newPlayerName);
}

void startNetworkGameDialogImpl::removePlayer(unsigned playerId, QString)
{
    if (QTreeWidgetItem *item = findPlayer(playerId))
        delete item;
    checkPlayerQuantity();
}

void startNetworkGameDialogImpl::newGameAdmin(unsigned playerId, QString)
{
    if (playerId != ownPlayerId)
        return;
    admin = true;
    checkPlayerQuantity();
}

void startNetworkGameDialogImpl::gameCreated(unsigned)
{
    const int seats = mySession ? mySession->getClientGameInfo(LanGameId).data.numberOfPlayers : 0;
    ui->label_maxPlayerNumber->setText(QString::number(seats));
}

void startNetworkGameDialogImpl::removedFromGame(int)
{
    // Kicked, left, or refused: the client is in no game any more, so nothing listed here is
    // true. A LAN server holds no other game to wait for, so an open room closes, and the
    // start window ends the connection as after Cancel.
    startTimer.stop();
    clearDialog();
    admin = false;
    if (isVisible())
        reject();
}

void startNetworkGameDialogImpl::checkPlayerQuantity()
{
    if (!admin)
        return;
    ui->pushButton_Kick->show();
    ui->pushButton_startGame->show();
    ui->checkBox_fillUpWithComputerOpponents->show();
    ui->pushButton_startGame->setEnabled(ui->treeWidget->topLevelItemCount() >= 2);
}

void startNetworkGameDialogImpl::playerSelected(QTreeWidgetItem *, QTreeWidgetItem *)
{
    refreshKickButton();
}

// Kick acts on the current row; it is offered only while that row shows as selected and is
// another player's. The own row would only earn the server's refusal, and a current row
// without the selection's highlight would kick a player the user does not see chosen.
void startNetworkGameDialogImpl::refreshKickButton()
{
    const QTreeWidgetItem *current = ui->treeWidget->currentItem();
    const bool otherPlayerChosen =
        current && current->isSelected() && current->data(0, Qt::UserRole).toUInt() != ownPlayerId;
    ui->pushButton_Kick->setEnabled(admin && otherPlayerChosen);
}

void startNetworkGameDialogImpl::kickPlayer()
{
    if (QTreeWidgetItem *current = ui->treeWidget->currentItem()) {
        if (current->text(0) == QString::fromStdString(config->readConfigString("MyName")))
            MyMessageBox::warning(this, tr("Server Error"), tr("You should not kick yourself from this game!"),
                                  QMessageBox::Close);
        else
            sendKickPlayer(current->data(0, Qt::UserRole).toUInt());
    }
    ui->pushButton_Kick->setEnabled(false);
}

void startNetworkGameDialogImpl::clearDialog()
{
    ui->pushButton_Kick->hide();
    ui->pushButton_Kick->setEnabled(false);
    ui->pushButton_startGame->hide();
    ui->pushButton_startGame->setEnabled(false);
    ui->treeWidget->clear();
    myChat->clearChat();
    ui->checkBox_fillUpWithComputerOpponents->hide();
    ui->label_maxPlayerNumber->setText(QStringLiteral("0"));
    ownPlayerId = 0;
}

void startNetworkGameDialogImpl::setMaxPlayerNumber(int number)
{
    maxPlayerNumber = number;
    ui->label_maxPlayerNumber->setText(QString::number(number));
}

void startNetworkGameDialogImpl::keyPressEvent(QKeyEvent *event)
{
    const bool chatFocused = ui->lineEdit_ChatInput->hasFocus();
    if (event->key() == Qt::Key_Up && chatFocused) {
        if (keyUpDownChatCounter < myChat->getChatLinesHistorySize())
            ++keyUpDownChatCounter;
        myChat->showChatHistoryIndex(keyUpDownChatCounter);
    } else if (event->key() == Qt::Key_Down && chatFocused) {
        if (keyUpDownChatCounter > 0)
            --keyUpDownChatCounter;
        myChat->showChatHistoryIndex(keyUpDownChatCounter);
    } else {
        keyUpDownChatCounter = 0;
    }
}

bool startNetworkGameDialogImpl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->lineEdit_ChatInput && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab && !ui->lineEdit_ChatInput->text().isEmpty() &&
        !myChat->shortcodeCompletionActive()) {
        myChat->nickAutoCompletition();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

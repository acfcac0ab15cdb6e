/*
 * Handles the table window as a window: keyboard shortcuts, events of its child widgets, closing
 * and leaving a game, the side panes and the saved size. Key events pass eventFilter() first,
 * which takes Tab, Back and the chat history keys; keyPressEvent() maps the remaining shortcuts to
 * button clicks, so they obey the same enabled state as the mouse. Close events of the window are
 * turned into closeGameTable(), which ends or leaves the game before the table is hidden. Both key
 * handlers share chatHistoryIndex, and relayoutRunning keeps a new layout from triggering itself.
 */
#include "gui/qt/gametable/gametableimpl.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QScreen>
#include <algorithm>

#include "core/configfile.h"
#include "engine/game.h"
#include "engine/guiinterface.h"
#include "gui/qt/chat/chattools.h"
#include "gui/qt/dialogs/mymessagebox.h"
#include "gui/qt/dialogs/mymessagedialogimpl.h"
#include "gui/qt/shell/session.h"
#include "gui/qt/shell/startwindowimpl.h"
#include "gui/qt/styles/gametablestylereader.h"

// ---------------------------------------------------------------------------------------
// Window handling: keys, the application-wide filter, closing and leaving.

void gameTableImpl::keyPressEvent(QKeyEvent *event)
{
    // The shortcuts call click(), which does nothing on a disabled button, so a key cannot trigger
    // an action that is currently unavailable. With AlternateFKeysUserActionMode set, F1 to F4 run
    // in reverse: F1 is all-in instead of fold, and F4 is fold instead of all-in.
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
        // The break button is reached by Shift only in a local game; in other games the key does
        // nothing.
        if (currentGameType() == Session::GAME_TYPE_LOCAL)
            ui->pushButton_break->click();
    } else if ((key == Qt::Key_Up || key == Qt::Key_Down) && ui->lineEdit_ChatInput->hasFocus()) {
        chatHistoryStep(key == Qt::Key_Up);
        return;
    } else {
        // Any key without a function here ends browsing, so the next Up starts again from the
        // first step back.
        chatHistoryIndex = 0;
    }
}

// Moves through the sent chat lines. The index stays between 0 and the history size: with 3 lines,
// a fourth Up remains at 3, and three Downs lead back to 0, where a further Down changes nothing.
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
    // Must be set before the layout is activated and cleared after it, since the resize events
    // arrive during activate().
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

    // Swallows the wheel over the bet fields, so that scrolling there does not change the amount.
    if (type == QEvent::Wheel && (watched == ui->spinBox_betValue || watched == ui->horizontalSlider_bet))
        return true;

    // The filter can see events of other windows too. Resize and key handling below apply only
    // while the focus lies in this window.
    QWidget *focus = QApplication::focusWidget();
    const bool tableFocused = focus && (focus == this || isAncestorOf(focus));

    // The close is refused and closeGameTable() decides instead, because the user may still answer
    // No. isAncestorOf() does not look beyond window borders, so a dialog that has the table as
    // parent closes normally.
    if (type == QEvent::Close && watched->isWidgetType()) {
        QWidget *widget = static_cast<QWidget *>(watched);
        if (widget == this || isAncestorOf(widget)) {
            event->ignore();
            closeGameTable();
            return true;
        }
    }

    // Returns false so that the resized widget still handles its own event.
    if (type == QEvent::Resize && tableFocused && !relayoutRunning) {
        refreshSpectatorsDisplay();
        relayoutWindow();
        return false;
    }

    if (type == QEvent::KeyPress && tableFocused) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool completing = myChat && myChat->shortcodeCompletionActive();
        // Tab completes a nick instead of moving the focus, and is consumed even without a chat.
        // While a shortcode completion is open, the key is left to it.
        if (key == Qt::Key_Tab && !completing) {
            if (myChat)
                myChat->nickAutoCompletition();
            return true;
        }
        // The Back key of Android devices behaves like closing the window.
        if (key == Qt::Key_Back) {
            event->ignore();
            closeGameTable();
            return true;
        }
        // An open completion needs Up, Down and Tab for itself, so this check has to come before
        // the history keys.
        if (completing) {
            chatHistoryIndex = 0;
            return false;
        }
        // Consumed here, so keyPressEvent() does not move the history a second time for the same
        // key press.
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
        // Comes after the new layout and geometry, so the spectator display is placed by the final
        // size.
        refreshSpectatorsDisplay();
        update();
    }
    QMainWindow::changeEvent(event);
}

void gameTableImpl::resizeEvent(QResizeEvent *event)
{
    // The base class goes first, so the spectator display is then refreshed for the new size.
    QMainWindow::resizeEvent(event);
    // The spectator picture keeps to the right edge also while another window has the focus.
    if (spectatorIconLabel && !spectatorIconLabel->isHidden())
        refreshSpectatorsDisplay();
}

// Ends or leaves the game and hides the table. There are three outcomes: a hosting server is shut
// down after a question; a connected network client only leaves the game and keeps its session;
// otherwise the client is terminated and the start window returns. A No to either question returns
// before anything has changed.
void gameTableImpl::closeGameTable()
{
    std::shared_ptr<Session> session = getSession();
    std::shared_ptr<GuiInterface> serverGui = myStartWindow ? myStartWindow->getServerGuiInterface() : nullptr;
    std::shared_ptr<Session> serverSession = serverGui ? serverGui->getSession() : nullptr;

    // The server has its own session, separate from the client session of the host. It is checked
    // first because closing here ends the game for all connected players, not only for the user.
    if (serverSession && serverSession->isNetworkServerRunning()) {
        MyMessageBox question(QMessageBox::Warning, tr("Closing Tavolex during network game"),
                              tr("You are the hosting server. Do you want to close Tavolex anyway?"),
                              QMessageBox::Yes | QMessageBox::No, this);
        if (question.exec() != QMessageBox::Yes)
            return;
        // The host's own client is stopped before the server it is connected to.
        if (session)
            session->terminateNetworkClient();
        stopTimer();
        serverSession->terminateNetworkServer();
        // Back to manual play, so that an automatic check or call does not carry over into the
        // next game.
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
    // No question is asked when the table is already hidden or the user has silenced this message.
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
    // The connection stays up here: only the game is left, and the start window is not shown
    // because the user returns to the lobby.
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

// Leaves the game for the lobby at the user's request. Unlike closeGameTable(), this neither hides
// the table nor stops the timer or saves the size; it only resets the playing mode and tells the
// server. Without a running network client it does nothing.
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

// The log is emptied with every hiding, so the next game does not start below the lines of the
// last one.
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
        // The box opens even if the index is missing, and then shows the tab that was selected
        // before.
        box->show();
    } else if (tabs->currentIndex() == index) {
        // Asking for the tab already in front closes the pane. With Log showing, the log switch
        // hides the box, while the Away switch moves to its tab and keeps the box open.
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
    // Tab 1 is the chat: its input gets the focus for typing at once. On other tabs the focus is
    // taken away, so Up and Down no longer browse the chat history.
    if (ui->tabWidget_Left->currentIndex() == 1)
        ui->lineEdit_ChatInput->setFocus(Qt::OtherFocusReason);
    else
        ui->lineEdit_ChatInput->clearFocus();
}

// ---------------------------------------------------------------------------------------
// The saved window size.

void gameTableImpl::saveGameTableGeometry()
{
    // In full screen only the flag is stored. Height and width keep the values of the last normal
    // window, so the size of the screen does not replace them.
    if (isFullScreen()) {
        myConfig->writeConfigInt("GameTableFullScreenSave", 1);
    } else {
        myConfig->writeConfigInt("GameTableFullScreenSave", 0);
        myConfig->writeConfigInt("GameTableHeightSave", height());
        myConfig->writeConfigInt("GameTableWidthSave", width());
    }
    // The values above are only set in the configuration; this call comes last to write them out
    // together.
    myConfig->writeBuffer();
}

void gameTableImpl::restoreGameTableGeometry()
{
    if (myConfig->readConfigInt("GameTableFullScreenSave")) {
        // Full screen is entered only if the action for it is enabled; in either case the saved
        // size is not applied.
        if (ui->actionFullScreen->isEnabled())
            showFullScreen();
        return;
    }
    const int savedWidth = myConfig->readConfigInt("GameTableWidthSave");
    const int savedHeight = myConfig->readConfigInt("GameTableHeightSave");
    const GameTableStyleReader *style = myGameTableStyle;
    // The saved size may come from another table style. It is used only if the current style
    // allows resizing and both values lie within its limits: a saved width of 1400 against a
    // maximum of 1200 leaves the window as it is.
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
    // The screen may be smaller than when the size was saved, so each side is cut to the available
    // area.
    resize(std::min(savedWidth, available.width()), std::min(savedHeight, available.height()));
    // Includes the window frame, which resize() does not count, so the window can still reach past
    // the screen edge.
    const QRect frame = frameGeometry();
    // Shifts the window back if it sticks out on the right. On a screen ending at 1919, a frame
    // 1000 wide starting at 1200 ends at 2199 and moves to 919.
    int x = frame.right() > available.right() ? available.right() - frame.width() : frame.left();
    // A frame wider than the screen would get a position left of it; the left edge wins, as the
    // top edge does below, which keeps the title bar reachable.
    x = std::max(x, available.left());
    int y = frame.bottom() > available.bottom() ? available.bottom() - frame.height() : frame.top();
    y = std::max(y, available.top());
    if (QPoint(x, y) != frame.topLeft())
        move(x, y);
}

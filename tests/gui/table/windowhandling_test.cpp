#include <QKeyEvent>
#include <QRegularExpression>
#include <QMenu>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>
#include <memory>

#include "core/monotonicclock.h"
#include "gui/qt/chat/chattools.h"
#include "gui/qt/dialogs/startnetworkgamedialogimpl.h"
#include "gui/qt/gametable/myavatarlabel.h"
#include "gui/qt/gametable/mycardspixmaplabel.h"
#include "gui/qt/styles/gametablestylereader.h"
#include "networktablefixture.h"
#include "support/fakeguiinterface.h"
#include "support/manualclock.h"

namespace {

class WindowHandlingTest : public NetworkTableFixture
{
protected:
    void configure(ConfigFile &) override { clockScope = std::make_unique<ScopedMonotonicClock>(clock); }
    void TearDown() override
    {
        table->hide();
        NetworkTableFixture::TearDown();
        clockScope.reset();
    }

    void press(int key, QObject *target = nullptr)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target ? target : table, &event);
    }

    void showActive()
    {
        table->show();
        QApplication::setActiveWindow(table);
        ASSERT_TRUE(QTest::qWaitForWindowActive(table));
    }

    // Which of the four action buttons the keys clicked, in order: B, C, F, A.
    std::string clicked;
    void recordActionClicks()
    {
        const std::pair<MyActionButton *, char> buttons[] = {{table->ui->pushButton_BetRaise, 'B'},
                                                             {table->ui->pushButton_CallCheck, 'C'},
                                                             {table->ui->pushButton_Fold, 'F'},
                                                             {table->ui->pushButton_AllIn, 'A'}};
        for (const auto &[button, letter] : buttons) {
            // Checkable: a click only records a pre-selection, no game is needed.
            button->setCheckable(true);
            button->setEnabled(true);
            const char l = letter;
            QObject::connect(button, &QPushButton::clicked, table, [this, l] { clicked += l; });
        }
    }

    ManualClock clock;
    std::unique_ptr<ScopedMonotonicClock> clockScope;
};

TEST_F(WindowHandlingTest, FunctionKeysFollowTheConfiguredLayout)
{
    recordActionClicks();
    for (int key : {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4})
        press(key);
    EXPECT_EQ(clicked, "FCBA");
    clicked.clear();
    config->writeConfigInt("AlternateFKeysUserActionMode", 1);
    for (int key : {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4})
        press(key);
    EXPECT_EQ(clicked, "ABCF");

    press(Qt::Key_F7);
    EXPECT_TRUE(table->ui->radioButton_autoCheckFold->isChecked());
    press(Qt::Key_F8);
    EXPECT_TRUE(table->ui->radioButton_autoCheckCallAny->isChecked());
    press(Qt::Key_F6);
    EXPECT_TRUE(table->ui->radioButton_manualAction->isChecked());
    EXPECT_EQ(table->getPlayingMode(), 0);
}

TEST_F(WindowHandlingTest, ReturnBetsOnlyFromTheBetInputAndShiftBreaksOnlyLocalGames)
{
    recordActionClicks();
    int breaks = 0;
    QObject::connect(table->ui->pushButton_break, &QPushButton::clicked, table, [&] { ++breaks; });
    table->ui->spinBox_betValue->show();
    showActive();

    table->ui->lineEdit_ChatInput->setFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(clicked, "");
    table->ui->spinBox_betValue->setFocus();
    ASSERT_TRUE(table->ui->spinBox_betValue->hasFocus());
    press(Qt::Key_Return);
    EXPECT_EQ(clicked, "B");

    joinGame(Session::GAME_TYPE_INTERNET, {"Hero", "Bob", "Carol"});
    press(Qt::Key_Shift);
    EXPECT_EQ(breaks, 0);
    session->terminateNetworkClient();
    GameData gameData;
    gameData.numberOfPlayers = 2;
    gameData.startCash = 12000;
    gameData.firstSmallBlind = 500;
    gameData.gameSpeed = 11;
    StartData startData;
    startData.numberOfPlayers = 2;
    startData.startDealerPlayerId = 0;
    session->startLocalGame(gameData, startData);
    table->stopTimer();
    press(Qt::Key_Shift);
    EXPECT_EQ(breaks, 1);
}

TEST_F(WindowHandlingTest, KeepAliveGoesOutAtMostOncePerThreeMinutesOfActivity)
{
    joinGame(Session::GAME_TYPE_INTERNET, {"Hero", "Bob", "Carol"});
    QWidget *elsewhere = window.get();
    clock.advanceMilliseconds(179999);
    press(Qt::Key_A, elsewhere);
    EXPECT_EQ(client->count("resetNetworkTimeout"), 0);
    clock.advanceMilliseconds(1);
    press(Qt::Key_A, elsewhere);
    EXPECT_EQ(client->count("resetNetworkTimeout"), 1);
    press(Qt::Key_A, elsewhere);
    EXPECT_EQ(client->count("resetNetworkTimeout"), 1);

    clock.advanceMilliseconds(180000);
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(elsewhere, &click);
    EXPECT_EQ(client->count("resetNetworkTimeout"), 2);

    // Without a client nothing is sent.
    session->terminateNetworkClient();
    clock.advanceMilliseconds(400000);
    press(Qt::Key_A, elsewhere);
    EXPECT_EQ(client->count("resetNetworkTimeout"), 2);
}

TEST_F(WindowHandlingTest, WheelNeverChangesTheBet)
{
    QSpinBox *spin = table->ui->spinBox_betValue;
    spin->setRange(0, 1000);
    spin->setValue(500);
    table->ui->horizontalSlider_bet->setEnabled(true);
    table->ui->horizontalSlider_bet->setRange(0, 1000);
    table->ui->horizontalSlider_bet->setValue(500);
    for (QWidget *target : {static_cast<QWidget *>(spin), static_cast<QWidget *>(table->ui->horizontalSlider_bet)}) {
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &wheel);
    }
    EXPECT_EQ(spin->value(), 500);
    EXPECT_EQ(table->ui->horizontalSlider_bet->value(), 500);
}

TEST_F(WindowHandlingTest, ChatHistoryAndNickCompletionInTheChatInput)
{
    showActive();
    QLineEdit *input = table->ui->lineEdit_ChatInput;
    input->setFocus();
    ASSERT_TRUE(input->hasFocus());
    table->getChat()->fillChatLinesHistory(QStringLiteral("one"));
    table->getChat()->fillChatLinesHistory(QStringLiteral("two"));

    const std::pair<int, const char *> steps[] = {{Qt::Key_Up, "two"},  {Qt::Key_Up, "one"}, {Qt::Key_Up, "one"},
                                                   {Qt::Key_Down, "two"}, {Qt::Key_Down, ""},  {Qt::Key_Down, ""}};
    for (const auto &[key, text] : steps) {
        QTest::keyClick(input, static_cast<Qt::Key>(key));
        EXPECT_EQ(input->text(), QString::fromLatin1(text));
    }
    QTest::keyClick(input, Qt::Key_Up);
    EXPECT_EQ(table->getChatHistoryIndex(), 1);
    QTest::keyClick(input, Qt::Key_X);
    EXPECT_EQ(table->getChatHistoryIndex(), 0);

    // Tab completes a nick and keeps the focus in the input.
    table->getChat()->setPlayerNicksList({QStringLiteral("Bobby")});
    input->setText(QStringLiteral("Bo"));
    QTest::keyClick(input, Qt::Key_Tab);
    EXPECT_TRUE(input->hasFocus());
    EXPECT_TRUE(input->text().startsWith(QStringLiteral("Bobby"))) << input->text().toStdString();
}

TEST_F(WindowHandlingTest, PanesToggleByTheirTab)
{
    QGroupBox *right = table->ui->groupBox_RightToolBox;
    QTabWidget *tabs = table->ui->tabWidget_Right;
    right->show();
    tabs->setCurrentIndex(0);
    table->switchAwayWindow();
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_FALSE(right->isHidden());
    table->switchAwayWindow();
    EXPECT_TRUE(right->isHidden());
    table->switchLogWindow();
    EXPECT_FALSE(right->isHidden());
    EXPECT_EQ(tabs->currentIndex(), 0);

    // A local game has no Chat tab: the pane shows, the tab stays.
    table->localGameModification();
    QGroupBox *left = table->ui->groupBox_LeftToolBox;
    left->hide();
    table->switchChatWindow();
    EXPECT_FALSE(left->isHidden());
    EXPECT_EQ(table->ui->tabWidget_Left->currentIndex(), 0);
}

TEST_F(WindowHandlingTest, LocalAndNetworkModesSetTheirTabsButtonsAndMenus)
{
    joinGame(Session::GAME_TYPE_INTERNET, {"Hero", "Bob", "Carol"});
    table->networkGameModification();
    QTabWidget *tabs = table->ui->tabWidget_Left;
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->widget(1), table->ui->tab_Chat);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(table->ui->pushButton_break->text(), QStringLiteral("Lobby"));
    EXPECT_FALSE(table->ui->pushButton_break->isHidden());
    for (MyAvatarLabel *avatar : table->seatAvatarLabels) {
        EXPECT_TRUE(avatar->getEnabledContextMenu());
        EXPECT_TRUE(avatar->getMenuAction(MyAvatarLabel::menuVoteKick)->isEnabled());
    }
    table->ui->radioButton_autoCheckFold->click();

    table->localGameModification();
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->widget(0), table->ui->tab_Hands);
    EXPECT_EQ(table->ui->pushButton_break->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(table->ui->radioButton_manualAction->isChecked());
    EXPECT_EQ(table->getPlayingMode(), 0);
    EXPECT_TRUE(table->getSpectatorIconLabel()->isHidden());
    for (MyAvatarLabel *avatar : table->seatAvatarLabels)
        EXPECT_FALSE(avatar->getEnabledContextMenu());

    // A LAN game hides the break button; the chat comes back without padding.
    session->terminateNetworkClient();
    joinGame(Session::GAME_TYPE_NETWORK, {"Hero", "Bob"});
    table->networkGameModification();
    EXPECT_TRUE(table->ui->pushButton_break->isHidden());
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Chat"));
}

// The last hand of a game: cards on the board and at every seat, pot, counters, round and
// the winning hand's name.
void drawLastHand(gameTableImpl &table)
{
    QPixmap card(48, 76);
    card.fill(Qt::white);
    for (MyCardsPixmapLabel *label : table.boardCardLabels)
        label->setPixmap(card, false);
    for (const auto &seatCards : table.seatCardLabels)
        for (MyCardsPixmapLabel *label : seatCards)
            label->setPixmap(card, false);
    table.ui->textLabel_Pot->setText(QStringLiteral("$3,000"));
    table.ui->textLabel_Sets->setText(QStringLiteral("$0"));
    table.ui->label_handNumberValue->setText(QStringLiteral("7"));
    table.ui->label_gameNumberValue->setText(QStringLiteral("1"));
    table.ui->textLabel_handLabel->setText(QStringLiteral("River"));
    table.ui->label_WinningCombination->setPixmap(card);
}

// What of that hand still shows, as "name: text" per widget.
QStringList shownOfLastHand(gameTableImpl &table)
{
    QStringList shown;
    for (MyCardsPixmapLabel *label : table.boardCardLabels)
        if (label->pixmap().width() > 1)
            shown << label->objectName();
    for (const auto &seatCards : table.seatCardLabels)
        for (MyCardsPixmapLabel *label : seatCards)
            if (label->pixmap().width() > 1)
                shown << label->objectName();
    for (QLabel *label : {table.ui->textLabel_Pot, table.ui->textLabel_Sets, table.ui->label_handNumberValue,
                          table.ui->label_gameNumberValue, table.ui->textLabel_handLabel})
        if (!label->text().isEmpty())
            shown << label->objectName() + QStringLiteral(": ") + label->text();
    if (!table.ui->label_WinningCombination->pixmap().isNull())
        shown << table.ui->label_WinningCombination->objectName();
    return shown;
}

// The table of a new network game comes up before its first hand: nothing of the last hand of
// the game before may show on it, and its seats are the new game's.
TEST_F(WindowHandlingTest, ANewNetworkGameShowsNothingOfTheLastOne)
{
    joinGame(Session::GAME_TYPE_NETWORK, {"Hero", "Bob", "Carol"});
    table->networkGameModification();
    drawLastHand(*table);

    // The client builds the new game and tells the table before the game is handed to the
    // session, which the table shows next.
    session->terminateNetworkClient();
    table->initGui(1);
    joinGame(Session::GAME_TYPE_NETWORK, {"Hero", "Dora"});
    table->networkGameModification();
    EXPECT_EQ(shownOfLastHand(*table).join(QStringLiteral(", ")).toStdString(), "");
    EXPECT_TRUE(table->seatNameLabels[1]->text().contains(QStringLiteral("Dora"))) << table->seatNameLabels[1]->text().toStdString();
}

// A LAN host's Start click shows his table at once and only then asks the server to start:
// the table comes up while the session still holds the game that has ended, and must not show
// its last hand until the new game's set-up arrives. A table already in play keeps its hand.
TEST_F(WindowHandlingTest, AHostsTableAtHisStartShowsNothingOfTheLastHand)
{
    joinGame(Session::GAME_TYPE_NETWORK, {"Hero", "Bob", "Carol"});
    table->networkGameModification();
    drawLastHand(*table);
    ASSERT_FALSE(table->isVisible());

    table->networkGameModification();
    table->show();
    EXPECT_EQ(shownOfLastHand(*table).join(QStringLiteral(", ")).toStdString(), "");

    // The room's and the start window's later calls come while a hand may already be drawn.
    drawLastHand(*table);
    const QStringList drawn = shownOfLastHand(*table);
    ASSERT_EQ(drawn.size(), 5 + 2 * 10 + 5 + 1);
    table->networkGameModification();
    EXPECT_EQ(shownOfLastHand(*table), drawn);
}

// What the seats show, as "name: text" per widget: names, stacks and bets, action and button
// pictures, and dimmed names or stacks.
QStringList shownAtSeats(gameTableImpl &table)
{
    static const QRegularExpression markup(QStringLiteral("<[^>]*>"));
    QStringList shown;
    for (int i = 0; i < gameTableImpl::SeatCount; ++i) {
        for (QLabel *label : {static_cast<QLabel *>(table.seatNameLabels[i]), static_cast<QLabel *>(table.seatCashLabels[i]),
                              static_cast<QLabel *>(table.seatBetLabels[i])}) {
            if (!label->text().isEmpty())
                shown << label->objectName() + QStringLiteral(": ") + QString(label->text()).remove(markup);
            if (label->styleSheet().contains(QStringLiteral("rgba(")))
                shown << label->objectName() + QStringLiteral(" dimmed");
        }
        for (QLabel *label : {static_cast<QLabel *>(table.seatActionLabels[i]), table.seatButtonLabels[i]})
            if (label->pixmap().width() > 1)
                shown << label->objectName();
    }
    return shown;
}

// A LAN host's Start shows his table before the server has started the new game, while the
// Session still holds the game that has ended: none of its seats may show (stacks, all-ins,
// buttons, a seat out of the game), until the client hands the new game over, whose seats
// the table then shows at once.
TEST_F(WindowHandlingTest, AHostsStartShowsNoSeatOfTheLastGame)
{
    joinGame(Session::GAME_TYPE_NETWORK, {"Hero", "Bob", "Carol"});
    table->networkGameModification();
    // The last hand: Hero has won everything from Bob, who went all in; Carol was out before.
    std::shared_ptr<PlayerInterface> seats[3];
    for (const auto &seat : *session->getCurrentGame()->getSeatsList())
        if (seat->getMyID() < 3)
            seats[seat->getMyID()] = seat;
    const std::shared_ptr<PlayerInterface> &hero = seats[0], &bob = seats[1], &carol = seats[2];
    hero->setMyCash(15000);
    hero->setMyAction(playerActionAllIn, false);
    hero->setMyButton(buttonDealer);
    bob->setMyCash(0);
    bob->setMyAction(playerActionAllIn, false);
    bob->setMyButton(buttonBigBlind);
    carol->setMyCash(0);
    carol->setMyActiveStatus(false);
    carol->setMyStayOnTableStatus(true);
    table->refreshAll();
    const QString lastGame = shownAtSeats(*table).join(QStringLiteral(", "));
    for (const char *drawn : {"textLabel_Cash0: $15,000", "textLabel_Cash1: $0", "textLabel_Status0", "textLabel_Status1",
                              "textLabel_Button0", "label_PlayerName2 dimmed"})
        ASSERT_TRUE(lastGame.contains(QLatin1String(drawn))) << drawn << " in " << lastGame.toStdString();

    // The game is over and the host is back in his room; he presses Start.
    table->hide();
    startNetworkGameDialogImpl *room = window->getStartNetworkGameDialog();
    QTimer::singleShot(0, room, [room] { room->accept(); });
    window->showNetworkStartDialog();
    ASSERT_TRUE(table->isVisible());
    EXPECT_EQ(shownAtSeats(*table).join(QStringLiteral(", ")).toStdString(), "");

    // The server starts the game: the client sets the table up and hands the game over.
    table->initGui(4);
    EXPECT_EQ(shownAtSeats(*table).join(QStringLiteral(", ")).toStdString(), "");
    emit window->signalNetClientGameStart(newGame({"Hero", "Dora"}));
    EXPECT_EQ(shownAtSeats(*table).join(QStringLiteral(", ")).toStdString(),
              "label_PlayerName0: Hero, textLabel_Cash0: $5,000, label_PlayerName1: Dora, textLabel_Cash1: $5,000");
}

TEST_F(WindowHandlingTest, ClosingAnInternetGameWithTheNoteSilencedLeavesAtOnce)
{
    joinGame(Session::GAME_TYPE_INTERNET, {"Hero", "Bob", "Carol"});
    config->writeConfigStringList("IfInfoMessageShowList", {"0,13"});
    window->hide();
    table->show();
    table->ui->textBrowser_Log->setPlainText(QStringLiteral("a line"));
    table->ui->radioButton_autoCheckFold->click();
    EXPECT_FALSE(table->close());

    EXPECT_EQ(client->count("sendLeaveCurrentGame"), 1);
    EXPECT_EQ(client->count("stop"), 0);
    EXPECT_TRUE(table->isHidden());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(table->ui->textBrowser_Log->toPlainText().isEmpty());
    EXPECT_EQ(table->getPlayingMode(), 0);
    EXPECT_TRUE(table->ui->radioButton_manualAction->isChecked());
    EXPECT_EQ(config->readConfigInt("GameTableFullScreenSave"), 0);
    EXPECT_EQ(config->readConfigInt("GameTableWidthSave"), table->width());
}

TEST_F(WindowHandlingTest, ClosingANetworkGameAsksFirstAndNoKeepsPlaying)
{
    joinGame(Session::GAME_TYPE_NETWORK, {"Hero", "Bob", "Carol"});
    table->show();
    answerNextDialog(QDialogButtonBox::No);
    table->closeGameTable();
    EXPECT_TRUE(client->calls.empty());
    EXPECT_TRUE(table->isVisible());

    answerNextDialog(QDialogButtonBox::Yes);
    table->closeGameTable();
    EXPECT_EQ(client->count("sendLeaveCurrentGame"), 1);
    EXPECT_TRUE(table->isHidden());
}

TEST_F(WindowHandlingTest, ClosingWhileHostingStopsClientAndServerOnlyOnYes)
{
    joinGame(Session::GAME_TYPE_NETWORK, {"Hero", "Bob"});
    auto serverGui = std::make_shared<FakeGuiInterface>();
    auto serverSession = std::make_shared<Session>(serverGui.get(), config.get(), nullptr);
    auto server = std::make_shared<FakeSessionServer>();
    serverSession->attachNetworkServer(server);
    serverGui->setSession(serverSession);
    window->setServerGuiInterface(serverGui);
    window->hide();
    table->show();

    answerNextDialog(QDialogButtonBox::No);
    table->closeGameTable();
    EXPECT_TRUE(client->calls.empty());
    EXPECT_EQ(server->stops, 0);
    EXPECT_TRUE(table->isVisible());

    answerNextDialog(QDialogButtonBox::Yes);
    table->closeGameTable();
    EXPECT_EQ(client->count("stop"), 1);
    EXPECT_EQ(server->stops, 1);
    EXPECT_FALSE(serverSession->isNetworkServerRunning());
    EXPECT_FALSE(session->isNetworkClientRunning());
    EXPECT_TRUE(table->isHidden());
    EXPECT_TRUE(window->isVisible());
    window->hide();
    window->setServerGuiInterface(nullptr);
}

TEST_F(WindowHandlingTest, LeavingForTheLobbyAsksUnlessSilenced)
{
    table->leaveCurrentNetworkGame();
    joinGame(Session::GAME_TYPE_INTERNET, {"Hero", "Bob", "Carol"});
    table->networkGameModification();
    answerNextDialog(QDialogButtonBox::No);
    table->ui->pushButton_break->click();
    EXPECT_EQ(client->count("sendLeaveCurrentGame"), 0);

    config->writeConfigStringList("IfInfoMessageShowList", {"0,1"});
    table->ui->radioButton_autoCheckCallAny->click();
    table->ui->pushButton_break->click();
    EXPECT_EQ(client->count("sendLeaveCurrentGame"), 1);
    EXPECT_EQ(table->getPlayingMode(), 0);
}

TEST_F(WindowHandlingTest, SavedSizeOutsideTheStyleLimitsIsNotApplied)
{
    GameTableStyleReader *style = table->getGameTableStyle();
    table->resize(1100, 700);
    const QSize before = table->size();
    config->writeConfigInt("GameTableFullScreenSave", 0);
    config->writeConfigInt("GameTableWidthSave", style->getMaximumWindowWidth().toInt() + 100);
    config->writeConfigInt("GameTableHeightSave", 700);
    table->restoreGameTableGeometry();
    EXPECT_EQ(table->size(), before);

    config->writeConfigInt("GameTableHeightSave", style->getMinimumWindowHeight().toInt() - 1);
    config->writeConfigInt("GameTableWidthSave", 1100);
    table->restoreGameTableGeometry();
    EXPECT_EQ(table->size(), before);
}

TEST_F(WindowHandlingTest, FormTextsAndShortcuts)
{
    EXPECT_EQ(table->windowTitle(), QStringLiteral("Tavolex 0.6-beta - Texas hold'em at your own table"));
    QStringList texts;
    QStringList keys;
    for (QAction *action : table->ui->menuView->actions()) {
        texts << action->text();
        keys << action->shortcut().toString();
    }
    EXPECT_EQ(texts, (QStringList{"Fullscreen", "Show/Hide Chat Window", "Show/Hide Hands Window",
                                  "Show/Hide Log Window", "Show/Hide Away Window", "Show/Hide Chance Window",
                                  "Close"}));
    EXPECT_EQ(keys, (QStringList{"Ctrl+F", "Ctrl+T", "Ctrl+H", "Ctrl+L", "Ctrl+A", "Ctrl+C", "Ctrl+X"}));
    EXPECT_EQ(table->ui->menuSettings->actions().value(0)->text(), QStringLiteral("Configure Tavolex ..."));
    EXPECT_EQ(table->ui->radioButton_manualAction->text(), QStringLiteral("Manual Action (default)"));
    EXPECT_EQ(table->ui->radioButton_autoCheckFold->text(), QStringLiteral("Auto-Check / Auto-Fold"));
    EXPECT_EQ(table->ui->radioButton_autoCheckCallAny->text(), QStringLiteral("Auto-Check / Auto-Call-Any"));
    EXPECT_EQ(table->ui->pushButton_break->toolTip(), QStringLiteral("Shortcut: <Shift>"));
    EXPECT_EQ(table->ui->pushButton_voteOnKickYes->text(), QStringLiteral("Yes"));
    EXPECT_EQ(table->ui->label_votestartedby->text(), QStringLiteral("Vote started by:"));
    EXPECT_TRUE(table->ui->label_votesMonitor->text().isEmpty());
}

} // namespace

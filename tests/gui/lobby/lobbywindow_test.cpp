/*
 * Tests the lobby window from outside: gui signals play the reports of the network client, widgets
 * are clicked or called directly, and the results are read from the widgets and from the list of
 * recorded requests. The fake client holds player and game records, and a test changes a record
 * before it sends the matching signal, so that record and report agree. Modal dialogs block the
 * call that opens them, so a ModalAnswerer must already be in scope when that call is made.
 * Timer-driven steps are called directly instead of waiting for real time.
 */
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "gui/qt/chat/chattools.h"
#include "gui/qt/dialogs/mymessagebox.h"
#include "gui/qt/dialogs/mymessagedialogimpl.h"
#include "gui/qt/lobby/mygamelistsortfilterproxymodel.h"
#include "lobbyfixture.h"
#include "support/guiapplication.h"

namespace {

// Presses the button of a dialog's button box, or of a message box.
void press(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    // A message box is handled first, through its own button lookup. The cast works because the
    // standard buttons of both classes share the same values. The box has to contain the requested
    // button, since the lookup returns null for one it lacks.
    if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
        box->button(static_cast<QMessageBox::StandardButton>(which))->click();
        return;
    }
    // Other dialogs are searched for a button box at any depth. Without a box, or without the
    // wanted button in it, the dialog is rejected, so that its modal loop still ends and the test
    // does not hang.
    if (auto *buttons = dialog->findChild<QDialogButtonBox *>())
        if (QAbstractButton *button = buttons->button(which)) {
            button->click();
            return;
        }
    if (auto *d = qobject_cast<QDialog *>(dialog))
        d->reject();
}

using LobbyGameList = LobbyFixture;

// Follows two rows through joining, starting and removal. The counter labels are checked by their
// text: label_runningGamesCounter carries the number of open games and label_openGamesCounter the
// number of running ones.
TEST_F(LobbyGameList, GamesAppearChangeAndVanishWithTheReports)
{
    addPlayer(2, "Bob");
    addPlayer(3, "Carl");
    addGameRecord(10, "Alpha", 5, {2});
    addGameRecord(11, "Beta", 3);
    gui->SignalNetClientGameListNew(10);
    gui->SignalNetClientGameListNew(11);
    ASSERT_EQ(games()->rowCount(), 2);
    EXPECT_EQ(gameCell(10, 0), "Alpha");
    // The cell shows seated players over seats: one id in a record with 5 seats gives "1/5", and
    // the push of player 3 below turns it into "2/5".
    EXPECT_EQ(gameCell(10, 1), "1/5");
    EXPECT_EQ(gameCell(11, 2), "open");
    EXPECT_EQ(ui().label_runningGamesCounter->text(), " | open games: 2");
    EXPECT_EQ(ui().label_openGamesCounter->text(), " | running games: 0");

    client->games[10].players.push_back(3);
    gui->SignalNetClientGameListPlayerJoined(10, 3);
    EXPECT_EQ(gameCell(10, 1), "2/5");

    // Starting Alpha moves it from one counter to the other: 2 open and 0 running become 1 and 1.
    client->games[10].mode = gameModeStarted;
    gui->SignalNetClientGameListUpdateMode(10, gameModeStarted);
    EXPECT_EQ(gameCell(10, 2), "running");
    EXPECT_EQ(ui().label_runningGamesCounter->text(), " | open games: 1");
    EXPECT_EQ(ui().label_openGamesCounter->text(), " | running games: 1");

    // Reports about a game without a row change nothing.
    gui->SignalNetClientGameListPlayerJoined(99, 3);
    gui->SignalNetClientGameListUpdateMode(99, gameModeStarted);
    EXPECT_EQ(games()->rowCount(), 2);

    // Beta was the last open game, so the open counter falls to 0 while running Alpha keeps its
    // row. The second removal of 11 further down finds no row and must leave the count at 1.
    gui->SignalNetClientGameListRemove(11);
    EXPECT_EQ(games()->rowCount(), 1);
    EXPECT_EQ(gameRow(11), -1);
    EXPECT_EQ(ui().label_runningGamesCounter->text(), " | open games: 0");
    gui->SignalNetClientGameListRemove(11);
    EXPECT_EQ(games()->rowCount(), 1);
}

// Selecting a row fills the pane from the client's record, and later reports about that game must
// keep the pane current. A second game is there to show that reports about other rows do not touch
// it.
TEST_F(LobbyGameList, SelectedGameFillsThePaneAndItsRemovalEmptiesIt)
{
    addPlayer(2, "Bob");
    addPlayer(3, "Carl");
    addPlayer(4, "Watcher");
    GameInfo &game = addGameRecord(10, "Alpha", 5, {2, 3});
    game.spectators = {4};
    // Amounts are shown with thousands separators, also inside the blinds list: 20000 becomes
    // "20,000" and the last manual blind 4000 becomes "4,000", with ", " between the entries.
    game.data.startCash = 20000;
    game.data.firstSmallBlind = 50;
    game.data.raiseMode = raiseModeManualBlinds;
    game.data.manualBlindsList = {10, 20, 4000};
    game.data.timeOutPlayerAction = 15;
    game.data.delayBetweenHands = 6;
    addGameRecord(11, "Beta", 3);
    gui->SignalNetClientGameListNew(10);
    gui->SignalNetClientGameListNew(11);

    selectGame(10);
    EXPECT_TRUE(ui().groupBox_GameInfo->isEnabled());
    EXPECT_EQ(ui().groupBox_GameInfo->title(), "Game Info - Alpha");
    EXPECT_TRUE(ui().pushButton_JoinGame->isEnabled());
    EXPECT_EQ(connectedPlayers(), QStringList({"Bob", "Carl"}));
    EXPECT_EQ(ui().treeWidget_connectedSpectators->topLevelItemCount(), 1);
    EXPECT_EQ(ui().tabWidget_playerSpectators->tabText(0), "Players (2)");
    EXPECT_EQ(ui().tabWidget_playerSpectators->tabText(1), "Spectators (1)");
    EXPECT_EQ(ui().label_StartCash->text(), "20,000");
    EXPECT_EQ(ui().label_blindsList->text(), "10, 20, 4,000");
    EXPECT_EQ(ui().label_blindsRaiseMode->text(), "manual blinds order");
    EXPECT_EQ(ui().label_GameTiming->text(), "15 sec (action)\n6 sec (hand delay)");
    EXPECT_EQ(ui().label_typeText->text(), "Standard");

    // A player joining the previewed game shows up in the pane.
    addPlayer(5, "Dora");
    client->games[10].players.push_back(5);
    gui->SignalNetClientGameListPlayerJoined(10, 5);
    EXPECT_EQ(connectedPlayers(), QStringList({"Bob", "Carl", "Dora"}));
    // The list's remove() takes a value, not a position, so this drops player id 2. The remaining
    // names keep their order.
    client->games[10].players.remove(2);
    gui->SignalNetClientGameListPlayerLeft(10, 2);
    EXPECT_EQ(connectedPlayers(), QStringList({"Carl", "Dora"}));

    // Removing another game leaves the pane alone; removing the previewed one empties it.
    gui->SignalNetClientGameListRemove(11);
    EXPECT_EQ(ui().groupBox_GameInfo->title(), "Game Info - Alpha");
    gui->SignalNetClientGameListRemove(10);
    EXPECT_FALSE(ui().groupBox_GameInfo->isEnabled());
    EXPECT_EQ(ui().groupBox_GameInfo->title(), "Game Info");
    EXPECT_TRUE(connectedPlayers().isEmpty());
    EXPECT_FALSE(ui().pushButton_JoinGame->isEnabled());
    EXPECT_TRUE(ui().label_StartCash->text().isEmpty());
}

// Joins one protected and one open game. The password question comes only for the protected one,
// and cancelling it must send nothing.
TEST_F(LobbyGameList, JoiningAsksForThePasswordOfAPrivateGame)
{
    addGameRecord(30, "Private", 5).isPasswordProtected = true;
    addGameRecord(31, "Public", 5);
    gui->SignalNetClientGameListNew(30);
    gui->SignalNetClientGameListNew(31);

    // Without a current row there is no game to join, so the call returns without a request.
    lobby->joinGame();
    EXPECT_TRUE(requests.empty()) << "nothing selected";

    selectGame(30);
    {
        // The click does not return before the password dialog is closed, so the answerer has to
        // exist beforehand. Its scope ends before the next one begins, which keeps the two answers
        // apart.
        ModalAnswerer cancel([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
        ui().pushButton_JoinGame->click();
        EXPECT_EQ(cancel.answered(), 1);
    }
    EXPECT_TRUE(requests.empty());
    {
        ModalAnswerer give([](QWidget *w) {
            auto *input = qobject_cast<QInputDialog *>(w);
            // A failed ASSERT inside the lambda leaves only the lambda, not the test; it is there
            // to protect the uses of the pointer below.
            ASSERT_NE(input, nullptr);
            EXPECT_EQ(input->textEchoMode(), QLineEdit::Password);
            input->setTextValue("secret");
            input->accept();
        });
        ui().pushButton_JoinGame->click();
    }
    selectGame(31);
    // The signal carries an invalid index, yet the request names game 31: the join goes by the
    // selected row and not by the index of the double click. An open game leaves the password
    // field of the request empty.
    emit ui().treeView_GameList->doubleClicked(QModelIndex());
    EXPECT_EQ(requests, std::vector<std::string>({"joinGame(30,secret,0)", "joinGame(31,,0)"}));
}

// Checks the defaults, then changes each setting through its widget and reads it back without
// closing the window, as each change has to be stored at once.
TEST_F(LobbyGameList, SettingsAreReadAtOnceAndWrittenOnEveryChange)
{
    EXPECT_EQ(ui().treeView_GameList->header()->sortIndicatorSection(), 2);
    EXPECT_EQ(ui().treeView_GameList->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(ui().comboBox_gameListFilter->currentIndex(), 0);
    EXPECT_EQ(ui().comboBox_nickListFilter->currentIndex(), 0);

    ui().comboBox_gameListFilter->setCurrentIndex(2);
    ui().treeView_GameList->sortByColumn(5, Qt::AscendingOrder);
    ui().comboBox_nickListFilter->setCurrentIndex(1);
    // The values are read through a separate ConfigFile, so the checks do not depend on what the
    // window's own config object holds in memory.
    ConfigFile reread("tavolex_gui_tests", false);
    EXPECT_EQ(reread.readConfigInt("DlgGameLobbyGameListFilterIndex"), 2);
    EXPECT_EQ(reread.readConfigInt("DlgGameLobbyGameListSortingSection"), 5);
    // The sort order is stored as the number of the Qt enumerator; Qt::AscendingOrder is 0.
    EXPECT_EQ(reread.readConfigInt("DlgGameLobbyGameListSortingOrder"), 0);
    EXPECT_EQ(reread.readConfigInt("DlgGameLobbyNickListSortFilterIndex"), 1);
    EXPECT_TRUE(ui().treeView_GameList->styleSheet().contains("border: 2px solid blue"));

    // A new window applies the stored filter: a full game is hidden, the open one shown.
    gameLobbyDialogImpl second(window.get(), config.get());
    second.setSession(session);
    EXPECT_EQ(second.form().comboBox_gameListFilter->currentIndex(), 2);
    // Game 1 has 2 of 2 seats taken and game 2 has 1 of 2. With stored preset 2 the proxy of the
    // second window passes only the latter, although both were added.
    addGameRecord(1, "Full", 2, {7, 8});
    addGameRecord(2, "Open", 2, {7});
    second.addGame(1);
    second.addGame(2);
    ASSERT_EQ(second.getGameListProxyModel()->rowCount(), 1);
    EXPECT_EQ(second.getGameListProxyModel()->index(0, 0).data().toString(), "Open");
}

// The menu is refreshed each time it is shown, so admin rights or an own game that change between
// two calls take effect at the next one.
TEST_F(LobbyGameList, ContextMenuOffersAdminActionsOnlyToAdmins)
{
    addGameRecord(10, "Alpha", 5, {2});
    addGameRecord(11, "Mine", 5, {1});
    gui->SignalNetClientGameListNew(10);
    gui->SignalNetClientGameListNew(11);
    QMenu *menu = lobby->getGameListContextMenu();
    QMenu *admin = nullptr;
    // The admin submenu is the entry that carries a menu of its own; finding it this way does not
    // depend on its position or text.
    for (QAction *action : menu->actions())
        if (action->menu())
            admin = action->menu();
    ASSERT_NE(admin, nullptr);

    lobby->showGameListContextMenu(QPoint(1, 1));
    EXPECT_FALSE(menu->isVisible()) << "no current row";

    selectGame(10);
    lobby->showGameListContextMenu(QPoint(1, 1));
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(admin->menuAction()->isVisible());
    menu->hide();

    // Player 1 is the own player. With game 11 as the own game, closing is offered for the
    // selected game 10 and disabled once row 11 is selected.
    client->players[1].isAdmin = true;
    client->currentGameId = 11;
    lobby->showGameListContextMenu(QPoint(1, 1));
    EXPECT_TRUE(admin->menuAction()->isVisible());
    EXPECT_TRUE(admin->actions().first()->isEnabled());
    menu->hide();
    selectGame(11);
    lobby->showGameListContextMenu(QPoint(1, 1));
    EXPECT_FALSE(admin->actions().first()->isEnabled()) << "the own game cannot be closed";
    menu->hide();

    selectGame(10);
    {
        // Both actions ask first. Two dialogs are answered with No and no request follows; the
        // same two calls answered with Yes send one request each, in call order.
        ModalAnswerer no([](QWidget *w) { press(w, QDialogButtonBox::No); });
        lobby->adminActionCloseGame();
        lobby->reportBadGameName();
        EXPECT_EQ(no.answered(), 2);
    }
    EXPECT_TRUE(requests.empty());
    {
        ModalAnswerer yes([](QWidget *w) { press(w, QDialogButtonBox::Yes); });
        lobby->adminActionCloseGame();
        lobby->reportBadGameName();
    }
    EXPECT_EQ(requests, std::vector<std::string>({"closeGame(10)", "report(10)"}));
}

using LobbyNickList = LobbyFixture;

// Icons have no equality operator, so both are rendered at 16 pixels and the images compared. The
// null check comes first because a missing icon and an unreadable path would both give empty
// images, which compare equal.
bool sameIcon(const QIcon &icon, const QString &path)
{
    return !icon.isNull() && icon.pixmap(16).toImage() == QIcon(path).pixmap(16).toImage();
}

// Walks players through the nick list. The name passed with a join report is not used for the row;
// name, country and guest flag come from the client's record.
TEST_F(LobbyNickList, PlayersJoinChangeAndLeave)
{
    addPlayer(2, "Bob", "DE");
    addPlayer(3, "Guest", "de", true);
    addPlayer(4, "Eve", "gg");
    addPlayer(5, "Sneaky", "../gfx/lock");
    addPlayer(6, "Nobody");
    for (unsigned id = 2; id <= 6; ++id)
        gui->SignalLobbyPlayerJoined(id, "ignored");
    ASSERT_EQ(nicks()->rowCount(), 5);
    EXPECT_EQ(ui().label_connectedPlayersCounter->text(), "connected players: 5");

    const QString undefinedFlag = ":/cflags/cflags/undefined.png";
    // Expected tool tip, flag and stored country for each player. "DE" is stored in lower case; a
    // guest keeps his country in the data but shows neither tip nor flag of it; a code that is not
    // a country, such as a path, falls back to the undefined flag and is kept as given. An empty
    // flag here means the icon is not compared.
    const struct { unsigned id; QString tip; QString flag; QString country; } cases[] = {
        {2, "Germany", ":/cflags/cflags/de.png", "de"},
        {3, "", undefinedFlag, "de"},
        {4, "Guernsey", "", "gg"},
        {5, "", undefinedFlag, "../gfx/lock"},
        {6, "", undefinedFlag, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        QStandardItem *item = nick(c.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->toolTip(), c.tip);
        // Role 33 holds the country code and role 34 the state, "idle" or "active". The filter
        // test below sees both at work in sorting and hiding.
        EXPECT_EQ(item->data(33).toString(), c.country);
        EXPECT_EQ(item->data(34).toString(), "idle");
        if (!c.flag.isEmpty()) {
            EXPECT_TRUE(sameIcon(item->icon(), c.flag));
        }
    }

    // Sitting in a game makes a player active; a second join report updates his row only.
    addGameRecord(10, "Alpha", 5, {2});
    gui->SignalNetClientGameListNew(10);
    EXPECT_EQ(nick(2)->data(34).toString(), "active");
    client->players[2].playerName = "Bobby";
    client->players[2].countryCode = "at";
    // The row is rewritten from the changed record: new name and new country tip, while the state
    // stays active because player 2 still sits in game 10.
    gui->SignalLobbyPlayerJoined(2, "Bobby");
    EXPECT_EQ(nicks()->rowCount(), 5);
    EXPECT_EQ(nick(2)->text(), "Bobby");
    EXPECT_EQ(nick(2)->toolTip(), "Austria");
    EXPECT_EQ(nick(2)->data(34).toString(), "active");
    // Watching counts as active just like playing, and leaving the spectators makes the player
    // idle again.
    gui->SignalNetClientGameListSpectatorJoined(10, 6);
    EXPECT_EQ(nick(6)->data(34).toString(), "active");
    gui->SignalNetClientGameListSpectatorLeft(10, 6);
    EXPECT_EQ(nick(6)->data(34).toString(), "idle");
    // The record is emptied before the report, so that no game holds player 2 any more when his
    // state is worked out again.
    client->games[10].players.clear();
    gui->SignalNetClientGameListPlayerLeft(10, 2);
    EXPECT_EQ(nick(2)->data(34).toString(), "idle");

    // A renamed player keeps his row; the chat's own nick follows a rename of the own row.
    gui->SignalLobbyPlayerJoined(1, "Me");
    lobby->getChat()->setMyNick("Me");
    gui->SignalNetClientPlayerChanged(1, "Myself");
    EXPECT_EQ(nick(1)->text(), "Myself");
    EXPECT_EQ(lobby->getChat()->getMyNick(), "Myself");

    // Five players and the own row made six, so five remain after Eve has left.
    gui->SignalLobbyPlayerLeft(4);
    EXPECT_EQ(nick(4), nullptr);
    EXPECT_EQ(ui().label_connectedPlayersCounter->text(), "connected players: 5");
}

// Three players are enough to tell the presets apart: bob and Alice share a country, carl has
// none, and only Alice sits in a game.
TEST_F(LobbyNickList, FilterBoxAndSearchNarrowTheView)
{
    addPlayer(2, "bob", "de");
    addPlayer(3, "Alice", "de");
    addPlayer(4, "carl");
    for (unsigned id = 2; id <= 4; ++id)
        gui->SignalLobbyPlayerJoined(id, "");
    addGameRecord(10, "Alpha", 5, {3});
    gui->SignalNetClientGameListNew(10);
    // Reads the names from the model of the view, which is the filtered and sorted one, and not
    // from the source model behind nicks().
    auto shown = [this] {
        QStringList names;
        auto *view = ui().treeView_NickList;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            names << view->model()->index(row, 0).data().toString();
        return names;
    };
    // Preset 1 orders by country and then by name: carl's empty code comes before "de", and Alice
    // before bob within it. Preset 2 keeps that order but hides active players, so Alice drops
    // out. Preset 0 orders by name alone.
    ui().comboBox_nickListFilter->setCurrentIndex(1);
    EXPECT_EQ(shown(), QStringList({"carl", "Alice", "bob"}));
    ui().comboBox_nickListFilter->setCurrentIndex(2);
    EXPECT_EQ(shown(), QStringList({"carl", "bob"}));
    ui().comboBox_nickListFilter->setCurrentIndex(0);
    EXPECT_EQ(shown(), QStringList({"Alice", "bob", "carl"}));

    // The first focus clears the hint text, which never filters.
    EXPECT_EQ(ui().lineEdit_searchForPlayers->text(), "search for player ...");
    // The event is sent straight to the field, so the test does not depend on the window system
    // giving the window focus.
    QFocusEvent focusIn(QEvent::FocusIn);
    QApplication::sendEvent(ui().lineEdit_searchForPlayers, &focusIn);
    EXPECT_TRUE(ui().lineEdit_searchForPlayers->text().isEmpty());
    // The search ignores case and matches inside the name: "AR" is found in "carl" and in neither
    // of the others.
    ui().lineEdit_searchForPlayers->setText("AR");
    EXPECT_EQ(shown(), QStringList({"carl"}));
}

// Compares the menu on the own row with the one on another player, then ignores and unignores that
// player. Texts and enabled states are set when the menu is shown, so the test shows it again
// before checking them after a change.
TEST_F(LobbyNickList, ContextMenuOnTheOwnRowOffersNothing)
{
    addPlayer(2, "Bob", "de");
    gui->SignalLobbyPlayerJoined(1, "");
    gui->SignalLobbyPlayerJoined(2, "");
    QMenu *menu = lobby->getNickListContextMenu();
    // The view may order rows differently from the source, so the row is searched by the player
    // id, which is stored under Qt::UserRole.
    auto select = [this](unsigned id) {
        auto *proxy = ui().treeView_NickList->model();
        for (int row = 0; row < proxy->rowCount(); ++row)
            if (proxy->index(row, 0).data(Qt::UserRole).toUInt() == id)
                ui().treeView_NickList->setCurrentIndex(proxy->index(row, 0));
    };
    select(1);
    lobby->showNickListContextMenu(QPoint(0, 0));
    ASSERT_TRUE(menu->isVisible());
    // The list holds pointers to the menu's actions. They stay the same objects while their texts
    // and states change, so one copy serves the whole test; positions 0 to 3 are invite, ignore,
    // unignore and the submenu about the player's game.
    const QList<QAction *> actions = menu->actions();
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_FALSE(actions[1]->isEnabled());
    EXPECT_FALSE(actions[2]->isEnabled());
    EXPECT_EQ(actions[1]->text(), "Ignore player ...");
    menu->hide();

    select(2);
    lobby->showNickListContextMenu(QPoint(0, 0));
    EXPECT_FALSE(actions[0]->isEnabled()) << "not in an invite-only game";
    EXPECT_TRUE(actions[1]->isEnabled());
    EXPECT_EQ(actions[1]->text(), "Ignore Bob");
    EXPECT_EQ(actions[3]->menu()->actions().first()->text(), "Bob is not playing at the moment.");
    menu->hide();

    {
        ModalAnswerer yes([](QWidget *w) { press(w, QDialogButtonBox::Yes); });
        actions[1]->trigger();
        actions[1]->trigger(); // already ignored: nothing asked, nothing added
        EXPECT_EQ(yes.answered(), 1);
    }
    // The ignore list is stored by name, while the lookup on the next line takes a player id and
    // has to find the name for it.
    EXPECT_EQ(config->readConfigStringList("PlayerIgnoreList"), std::list<std::string>({"Bob"}));
    EXPECT_TRUE(lobby->playerIsOnIgnoreList(2));
    lobby->showNickListContextMenu(QPoint(0, 0));
    EXPECT_FALSE(actions[1]->isEnabled());
    EXPECT_EQ(actions[2]->text(), "Unignore Bob");
    menu->hide();
    {
        ModalAnswerer yes([](QWidget *w) { press(w, QDialogButtonBox::Yes); });
        actions[2]->trigger();
    }
    EXPECT_TRUE(config->readConfigStringList("PlayerIgnoreList").empty());
}

using LobbyOwnGame = LobbyFixture;

// Takes one game through its whole life in the lobby: create, join as admin, fill up, count down,
// start and close. Each stage needs the state left by the one before, so the order of the reports
// matters.
TEST_F(LobbyOwnGame, FromCreateToStart)
{
    config->writeConfigInt("PlayNetworkGameNotification", 1);
    config->writeConfigInt("GameSpeed", 9);
    lobby->show();
    // The callback stands in for the create dialog: it fills in the game settings and returns true
    // for an accepted dialog. Fields it does not touch keep the values the lobby has prepared.
    lobby->setCreateGamePrompt([](QWidget *, bool guest, const QString &ownName, NewInternetGame &game) {
        EXPECT_FALSE(guest);
        EXPECT_EQ(ownName, "Me");
        game.gameData.numberOfPlayers = 3;
        game.gameData.startCash = 3000;
        game.name = "  My \t  game ";
        game.password = " pw ";
        return true;
    });
    ui().pushButton_CreateGame->click();
    // The name loses its outer blanks and each inner run of white space becomes one blank, so "
    // My \t  game " is sent as "My game". The password goes out unchanged with its blanks, since
    // they may belong to it.
    ASSERT_EQ(requests, std::vector<std::string>({"createGame(My game, pw )"}));

    // The server confirms: the game appears and the own player sits in it as admin.
    addGameRecord(20, "My game", 3, {1});
    // The current game has to be set before the join is reported, so that the client already names
    // game 20 when the lobby switches to game mode.
    client->currentGameId = 20;
    gui->SignalNetClientGameListNew(20);
    gui->SignalNetClientSelfJoined(1, "Me", true);
    EXPECT_TRUE(lobby->isInGame());
    EXPECT_TRUE(lobby->isGameAdmin());
    EXPECT_TRUE(ui().pushButton_CreateGame->isHidden());
    EXPECT_TRUE(ui().pushButton_JoinGame->isHidden());
    EXPECT_FALSE(ui().pushButton_Leave->isHidden());
    EXPECT_EQ(ui().groupBox_GameInfo->title(), "Game Info - My game");
    EXPECT_EQ(connectedPlayers(), QStringList({"Me"}));
    EXPECT_FALSE(ui().pushButton_StartGame->isHidden());
    // One seated player is not enough to start; the button is shown to the admin but stays
    // disabled until Bob joins.
    EXPECT_FALSE(ui().pushButton_StartGame->isEnabled());

    // The own row is marked once rewritten with the own id; every preset shows it.
    client->games[20].players = {1, 2, 3};
    gui->SignalNetClientGameListPlayerJoined(20, 2);
    EXPECT_EQ(games()->item(gameRow(20), 0)->data(16).toString(), "MeInThisGame");
    ui().comboBox_gameListFilter->setCurrentIndex(5);
    EXPECT_EQ(lobby->getGameListProxyModel()->rowCount(), 1);
    ui().comboBox_gameListFilter->setCurrentIndex(0);

    // Two of three seats make a start possible, but blinking and countdown begin only with the
    // third player, when the table is full.
    addPlayer(2, "Bob");
    gui->SignalNetClientPlayerJoined(2, "Bob", false);
    EXPECT_TRUE(ui().pushButton_StartGame->isEnabled());
    EXPECT_FALSE(lobby->getBlinkingStartButtonAnimationTimer()->isActive());
    EXPECT_TRUE(lobby->getAutoStartTimerOverlay()->isHidden());

    addPlayer(3, "Carl");
    gui->SignalNetClientPlayerJoined(3, "Carl", false);
    EXPECT_TRUE(lobby->getBlinkingStartButtonAnimationTimer()->isActive());
    EXPECT_FALSE(lobby->getAutoStartTimerOverlay()->isHidden());
    EXPECT_TRUE(lobby->getAutoStartTimerOverlay()->text().contains("<b>6</b>"));

    // A player leaving during the countdown ends it at once.
    gui->SignalNetClientPlayerLeft(3, "Carl", 0);
    EXPECT_TRUE(lobby->getAutoStartTimerOverlay()->isHidden());
    EXPECT_FALSE(lobby->getAutoStartTimer()->isActive());
    EXPECT_FALSE(lobby->getBlinkingStartButtonAnimationTimer()->isActive());

    // Joining again starts a fresh countdown from 6. Five ticks called by hand show 5 down to 1,
    // and the sixth hides the overlay and stops the timer.
    gui->SignalNetClientPlayerJoined(3, "Carl", false);
    for (int expected = 5; expected >= 1; --expected) {
        lobby->updateAutoStartTimer();
        EXPECT_TRUE(lobby->getAutoStartTimerOverlay()->text().contains(QString("<b>%1</b>").arg(expected)));
    }
    lobby->updateAutoStartTimer();
    EXPECT_TRUE(lobby->getAutoStartTimerOverlay()->isHidden());
    EXPECT_FALSE(lobby->getAutoStartTimer()->isActive());

    ui().checkBox_fillUpWithComputerOpponents->setChecked(true);
    ui().pushButton_StartGame->click();
    EXPECT_EQ(requests.back(), "start(1)");

    // Report 7 only starts a timer; the waiting box appears when that timer fires. The test calls
    // its slot itself. Leave is locked meanwhile.
    gui->SignalNetClientGameInfo(7);
    EXPECT_TRUE(lobby->getWaitStartGameMsgBoxTimer()->isActive());
    lobby->showWaitStartGameMsgBox();
    EXPECT_TRUE(lobby->getWaitStartGameMsgBox()->isVisible());
    EXPECT_FALSE(ui().pushButton_Leave->isEnabled());

    // Report 9 closes the lobby as accepted and clears both lists. The waiting box and its timer
    // must end too, and Leave is unlocked again so that the next visit does not begin with a dead
    // button.
    gui->SignalNetClientGameInfo(9);
    EXPECT_EQ(games()->rowCount(), 0);
    EXPECT_EQ(nicks()->rowCount(), 0);
    EXPECT_FALSE(lobby->getWaitStartGameMsgBoxTimer()->isActive());
    EXPECT_FALSE(lobby->getWaitStartGameMsgBox()->isVisible());
    EXPECT_EQ(lobby->result(), QDialog::Accepted);
    EXPECT_FALSE(lobby->isVisible());
    EXPECT_TRUE(ui().pushButton_Leave->isEnabled());
}

// Kick depends on the selected player: it is disabled without a selection, sends one request for
// another player and only warns for the own row. Leaving is checked at the end as a request that
// changes nothing until it is confirmed.
TEST_F(LobbyOwnGame, KickLeaveAndRemoval)
{
    config->writeConfigString("MyName", "Me");
    addPlayer(2, "Bob");
    addGameRecord(20, "Mine", 4, {1, 2});
    client->currentGameId = 20;
    gui->SignalNetClientGameListNew(20);
    gui->SignalNetClientSelfJoined(1, "Me", true);
    gui->SignalNetClientPlayerJoined(2, "Bob", false);
    EXPECT_FALSE(ui().pushButton_Kick->isEnabled());

    auto *players = ui().treeWidget_connectedPlayers;
    // The player list follows the order of joining, so item 0 is the own player and item 1 is Bob.
    players->setCurrentItem(players->topLevelItem(1));
    EXPECT_TRUE(ui().pushButton_Kick->isEnabled());
    ui().pushButton_Kick->click();
    EXPECT_EQ(requests, std::vector<std::string>({"kick(2)"}));
    // A kick uses up the selection; the button stays off until a player is picked again, so a
    // second click cannot repeat the request.
    EXPECT_FALSE(ui().pushButton_Kick->isEnabled());

    players->setCurrentItem(players->topLevelItem(0));
    {
        QString warning;
        ModalAnswerer close([&](QWidget *w) {
            warning = static_cast<QMessageBox *>(w)->text();
            static_cast<QDialog *>(w)->reject();
        });
        ui().pushButton_Kick->click();
        EXPECT_EQ(warning, "You should not kick yourself from this game!");
    }
    EXPECT_EQ(requests.size(), 1u);

    // A new admin is marked; the pane returns to lobby mode with the removal report.
    gui->SignalNetClientNewGameAdmin(2, "Bob");
    // The admin's row is marked by a half transparent green background.
    EXPECT_EQ(players->topLevelItem(1)->background(0).color(), QColor(0, 255, 0, 127));
    ui().pushButton_Leave->click();
    EXPECT_EQ(requests.back(), "leave");
    EXPECT_TRUE(lobby->isInGame()) << "until the client reports the removal";
    gui->SignalNetClientRemovedFromGame(0);
    EXPECT_FALSE(lobby->isInGame());
    EXPECT_FALSE(ui().pushButton_CreateGame->isHidden());
    EXPECT_TRUE(ui().pushButton_Leave->isHidden());
    EXPECT_TRUE(ui().pushButton_StartGame->isHidden());
    EXPECT_TRUE(connectedPlayers().isEmpty());
    EXPECT_FALSE(ui().groupBox_GameInfo->isEnabled());
}

// Back in the lobby from a waiting room (left, or removed from it) or after the previewed
// table was removed, the pane is empty and Join disabled; one click on any row, the table
// just left included, selects it, fills the pane and enables Join.
TEST_F(LobbyOwnGame, OneClickSelectsAnyRowAfterEveryReturnToTheLobby)
{
    enum class Return { Leave, LeaveAfterClickingAnotherRow, Removed, PreviewedTableRemoved };
    // Each case names the way back, a text for failure messages and the row to click afterwards.
    // In the first three cases that row is also the one clicked last before the return, so a pane
    // that reacted only to a change of row could stay empty there.
    const std::tuple<Return, const char *, unsigned> cases[] = {
        {Return::Leave, "left the waiting room", 10},
        {Return::LeaveAfterClickingAnotherRow, "clicked Z1 in the waiting room, then left", 11},
        {Return::Removed, "removed from the table", 10},
        {Return::PreviewedTableRemoved, "the previewed table was removed", 11},
    };
    lobby->show();
    for (const auto &[how, what, clicked] : cases) {
        SCOPED_TRACE(what);
        // One fixture serves all four cases, so lists, requests and the current game are reset
        // before the records are set up again.
        lobby->clearDialog();
        requests.clear();
        client->currentGameId = 0;
        addGameRecord(10, "Z0", 5, {2});
        addGameRecord(11, "Z1", 5, {2});
        addGameRecord(12, "Z2", 5, {2});
        addPlayer(2, "Bob");
        for (unsigned id : {10u, 11u, 12u})
            gui->SignalNetClientGameListNew(id);

        clickGame(10);
        ASSERT_TRUE(ui().pushButton_JoinGame->isEnabled());
        if (how == Return::PreviewedTableRemoved) {
            // The record goes first and the report second, so the lobby cannot find game 10 any
            // more when it handles the removal.
            client->games.erase(10);
            gui->SignalNetClientGameListRemove(10);
        } else {
            ui().pushButton_JoinGame->click();
            ASSERT_EQ(requests.back(), "joinGame(10,,0)");
            client->games[10].players.push_back(1);
            client->currentGameId = 10;
            gui->SignalNetClientSelfJoined(1, "Me", false);
            ASSERT_TRUE(lobby->isInGame());
            if (how == Return::LeaveAfterClickingAnotherRow)
                clickGame(11);
            // A removed player does not press Leave: only the report below tells the lobby, and it
            // must end in the same state as leaving does.
            if (how != Return::Removed) {
                ui().pushButton_Leave->click();
                ASSERT_EQ(requests.back(), "leave");
            }
            client->games[10].players.remove(1);
            client->currentGameId = 0;
            gui->SignalNetClientRemovedFromGame(0);
            ASSERT_FALSE(lobby->isInGame());
        }
        EXPECT_FALSE(ui().pushButton_JoinGame->isEnabled());
        EXPECT_FALSE(ui().groupBox_GameInfo->isEnabled());
        EXPECT_EQ(ui().groupBox_GameInfo->title(), "Game Info");

        // Traced for the second case: game 10 is joined, row 11 clicked, the room left. This click
        // on row 11 must then show "Game Info - Z1", and Join must send "joinGame(11,,0)".
        clickGame(clicked);
        const QString name = clicked == 10 ? "Z0" : "Z1";
        EXPECT_TRUE(ui().pushButton_JoinGame->isEnabled());
        EXPECT_TRUE(ui().groupBox_GameInfo->isEnabled());
        EXPECT_EQ(ui().groupBox_GameInfo->title(), "Game Info - " + name);
        EXPECT_EQ(connectedPlayers(), QStringList({"Bob"}));
        ui().pushButton_JoinGame->click();
        EXPECT_EQ(requests.back(), "joinGame(" + std::to_string(clicked) + ",,0)");
    }
}

// Although the join is reported with admin rights, a ranking game shows none of the admin
// controls, unlike the default game type in FromCreateToStart.
TEST_F(LobbyOwnGame, RankingGameAdminGetsNoStartButton)
{
    addGameRecord(20, "Ranked", 2, {1}, gameTypeRanking);
    client->currentGameId = 20;
    gui->SignalNetClientSelfJoined(1, "Me", true);
    EXPECT_TRUE(ui().pushButton_StartGame->isHidden());
    EXPECT_TRUE(ui().pushButton_Kick->isHidden());
    EXPECT_TRUE(ui().checkBox_fillUpWithComputerOpponents->isHidden());
}

using LobbyInvitations = LobbyFixture;

// The second number of a refusal tells its reason: 1 for busy, 0 for a refusal by the player
// himself.
TEST_F(LobbyInvitations, AcceptedRefusedBusyAndIgnored)
{
    addPlayer(2, "Bob");
    addPlayer(3, "Carl");
    addGameRecord(40, "Invite game", 5, {2}, gameTypeInviteOnly);

    {
        // The lambda runs while the first box is still open. The nested call is therefore answered
        // before the box itself, which is why the refusal stands ahead of the acceptance in the
        // list.
        ModalAnswerer yes([&](QWidget *w) {
            // A second invitation while the first is open is refused as busy.
            lobby->showInvitationDialog(40, 3);
            press(w, QDialogButtonBox::Yes);
        });
        gui->SignalSelfGameInvitation(40, 2);
        EXPECT_EQ(yes.answered(), 1);
    }
    EXPECT_EQ(requests, std::vector<std::string>({"reject(40,1)", "accept(40)"}));
    requests.clear();
    {
        ModalAnswerer no([](QWidget *w) { press(w, QDialogButtonBox::No); });
        gui->SignalSelfGameInvitation(40, 2);
    }
    {
        // Closing the box without choosing a button counts as No and sends the same refusal.
        ModalAnswerer close([](QWidget *w) { w->close(); });
        gui->SignalSelfGameInvitation(40, 2);
    }
    EXPECT_EQ(requests, std::vector<std::string>({"reject(40,0)", "reject(40,0)"}));
    requests.clear();

    // An invitation from an ignored player opens no box and gets the busy answer, so the inviter
    // gets the same reply as from a player who is occupied.
    config->writeConfigStringList("PlayerIgnoreList", {"Bob"});
    {
        ModalAnswerer never([](QWidget *w) { press(w, QDialogButtonBox::Yes); });
        gui->SignalSelfGameInvitation(40, 2);
        EXPECT_EQ(never.answered(), 0);
    }
    EXPECT_EQ(requests, std::vector<std::string>({"reject(40,1)"}));
}

// Invitations flooding in while the box is up: still one box, and one busy answer per table.
TEST_F(LobbyInvitations, AFloodWhileTheBoxIsUpIsAnsweredOncePerTable)
{
    addPlayer(2, "Bob");
    addPlayer(3, "Carl");
    addGameRecord(40, "Invite game", 5, {2}, gameTypeInviteOnly);
    addGameRecord(41, "Other game", 5, {3}, gameTypeInviteOnly);
    int boxes = 0;
    {
        // The handler sends 200 further invitations from inside the open box. The first for table
        // 41 and the first for table 40 are each refused as busy, the other 198 are dropped, and
        // the final No adds the third request.
        ModalAnswerer no([&](QWidget *w) {
            ++boxes;
            for (int i = 0; i < 100; ++i) {
                gui->SignalSelfGameInvitation(41, 3);
                gui->SignalSelfGameInvitation(40, 2);
            }
            press(w, QDialogButtonBox::No);
        });
        gui->SignalSelfGameInvitation(40, 2);
    }
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(requests, std::vector<std::string>({"reject(41,1)", "reject(40,1)", "reject(40,0)"}));
    // With the box closed, the next invitation opens one again.
    requests.clear();
    {
        ModalAnswerer yes([](QWidget *w) { press(w, QDialogButtonBox::Yes); });
        gui->SignalSelfGameInvitation(41, 3);
        EXPECT_EQ(yes.answered(), 1);
    }
    EXPECT_EQ(requests, std::vector<std::string>({"accept(41)"}));
}

// A create or join refused as one of too many: a box says why and when to try again.
TEST_F(LobbyFixture, RequestsTooFastShowWhyAndWhenInABox)
{
    // The number in the signal is the waiting time in seconds: 7 is named in the text, while 0
    // means no time is known and gives the general wording.
    QStringList texts;
    {
        ModalAnswerer close([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            ASSERT_NE(box, nullptr);
            texts << box->text();
            box->done(QMessageBox::Close);
        });
        gui->SignalNetClientRequestsTooFast(7);
        gui->SignalNetClientRequestsTooFast(0);
    }
    // Stops the test if a box was missed, since the checks below index both texts.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].contains("too many games")) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains("try again in 7 seconds.")) << texts[0].toStdString();
    EXPECT_TRUE(texts[1].contains("too many games")) << texts[1].toStdString();
    EXPECT_TRUE(texts[1].contains("wait a moment")) << texts[1].toStdString();
}

TEST_F(LobbyInvitations, InviteFromTheNickMenuInAnInviteOnlyGame)
{
    addPlayer(2, "Bob");
    addGameRecord(40, "Invite game", 5, {1}, gameTypeInviteOnly);
    client->currentGameId = 40;
    // Only Bob is reported to the nick list, so row 0 of the view is certain to be his.
    gui->SignalLobbyPlayerJoined(2, "");
    gui->SignalNetClientSelfJoined(1, "Me", true);
    // Joining an invite-only game also starts the timer for its info message, which another test
    // below follows to the dialog.
    EXPECT_TRUE(lobby->getShowInfoMsgBoxTimer()->isActive());
    ui().treeView_NickList->setCurrentIndex(ui().treeView_NickList->model()->index(0, 0));
    lobby->showNickListContextMenu(QPoint(0, 0));
    QAction *invite = lobby->getNickListContextMenu()->actions().first();
    EXPECT_TRUE(invite->isEnabled());
    EXPECT_EQ(invite->text(), "Invite Bob");
    lobby->getNickListContextMenu()->hide();
    invite->trigger();
    EXPECT_EQ(requests, std::vector<std::string>({"invite(2)"}));
}

// Sends names that contain markup through chat, question box, nick list, menu, pane and report
// box. In each place the characters must appear as typed and must not be taken as HTML.
TEST_F(LobbyInvitations, HostileNamesAreShownAsText)
{
    const std::string evilGame = "<a href='file:///etc/passwd'>free chips</a>";
    const std::string evilName = "<b>Mallory</b> & co";
    addPlayer(2, evilName);
    addPlayer(3, "Carl");
    addGameRecord(40, evilGame, 5, {2}, gameTypeInviteOnly);

    // The arguments are game, invited player and inviter, which gives "Carl has been invited to
    // ... by ...".
    gui->SignalPlayerGameInvitation(40, 3, 2);
    gui->SignalRejectedGameInvitation(40, 3, denyGameInvitationBusy);
    gui->SignalRejectedGameInvitation(40, 2, denyGameInvitationNo);
    QTextBrowser *chat = ui().textBrowser_ChatDisplay;
    // The plain text holds what a reader sees. Had the tags been taken as markup, they would be
    // gone from it and the comparisons below would fail.
    const QString shown = chat->toPlainText();
    EXPECT_TRUE(shown.contains(QString::fromStdString("Carl has been invited to " + evilGame + " by " + evilName)));
    EXPECT_TRUE(shown.contains(QString::fromStdString("Carl cannot join " + evilGame + " because he is busy.")));
    EXPECT_TRUE(shown.contains(QString::fromStdString(evilName + " has rejected the invitation to " + evilGame)));
    EXPECT_FALSE(chat->toHtml().contains("<a "));

    // The invitation question shows the names as written.
    QString question;
    {
        ModalAnswerer look([&](QWidget *w) {
            // The question is a rich text label with escaped names. Reading it back through an
            // HTML fragment undoes the escaping and gives the text as displayed.
            for (QLabel *label : w->findChildren<QLabel *>())
                if (label->text().contains("invited"))
                    question = QTextDocumentFragment::fromHtml(label->text()).toPlainText();
            press(w, QDialogButtonBox::No);
        });
        gui->SignalSelfGameInvitation(40, 2);
    }
    EXPECT_TRUE(question.contains(QString::fromStdString("You have been invited to the game " + evilGame + " by "
                                                         + evilName + ".")));

    // Lists and the pane take the names as plain text.
    gui->SignalLobbyPlayerJoined(2, "");
    EXPECT_EQ(nick(2)->text(), QString::fromStdString(evilName));
    ui().treeView_NickList->setCurrentIndex(ui().treeView_NickList->model()->index(0, 0));
    lobby->showNickListContextMenu(QPoint(0, 0));
    // In an action's text a single & marks the shortcut letter, so the one in the name is doubled
    // to be shown as a character.
    EXPECT_EQ(lobby->getNickListContextMenu()->actions()[1]->text(), "Ignore <b>Mallory</b> && co");
    lobby->getNickListContextMenu()->hide();
    gui->SignalNetClientGameListNew(40);
    selectGame(40);
    EXPECT_EQ(ui().groupBox_GameInfo->title(), QString::fromStdString("Game Info - " + evilGame));
    EXPECT_EQ(connectedPlayers(), QStringList({QString::fromStdString(evilName)}));

    QString reportText;
    // The format starts as AutoText, so the later check for PlainText also fails if the report box
    // never opens.
    Qt::TextFormat reportFormat = Qt::AutoText;
    {
        ModalAnswerer look([&](QWidget *w) {
            auto *box = static_cast<QMessageBox *>(w);
            reportText = box->text();
            reportFormat = box->textFormat();
            press(w, QDialogButtonBox::No);
        });
        lobby->reportBadGameName();
    }
    EXPECT_EQ(reportFormat, Qt::PlainText);
    EXPECT_TRUE(reportText.contains(QString::fromStdString(evilGame)));
    // The report was answered with No, so the refused invitation is the only request.
    EXPECT_TRUE(requests.size() == 1 && requests[0] == "reject(40,0)");
}

// Guest flag and chat setting are read when the window is shown, so it is hidden and shown again
// after they change. A guest's input stays locked even with the chat switched on; with the chat
// switched off for a member, the whole box is hidden although the field itself is enabled.
TEST_F(LobbyFixture, GuestEntersWithoutChat)
{
    client->players[1].isGuest = true;
    config->writeConfigInt("UseLobbyChat", 1);
    lobby->show();
    EXPECT_TRUE(lobby->isGuestMode());
    EXPECT_FALSE(ui().lineEdit_ChatInput->isEnabled());
    EXPECT_EQ(ui().lineEdit_ChatInput->text(), "Chat is only available to registered players.");
    lobby->hide();
    client->players[1].isGuest = false;
    config->writeConfigInt("UseLobbyChat", 0);
    lobby->show();
    EXPECT_FALSE(lobby->isGuestMode());
    EXPECT_TRUE(ui().lineEdit_ChatInput->isEnabled());
    EXPECT_TRUE(ui().groupBox_lobbyChat->isHidden());
}

// The start window is hidden first, so its being visible afterwards can only come from closing the
// lobby. Closing must also clear away the rejoin box and unlock Leave.
TEST_F(LobbyFixture, ClosingShowsTheStartWindowAndRejects)
{
    window->hide();
    lobby->show();
    ui().groupBox_GameInfo->setEnabled(true); // as in a game, so the Leave button's own state shows
    lobby->refresh(8);
    EXPECT_TRUE(lobby->getWaitRejoinMsgBox()->isVisible());
    EXPECT_FALSE(ui().pushButton_Leave->isEnabled());
    lobby->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(lobby->result(), QDialog::Rejected);
    EXPECT_TRUE(ui().pushButton_Leave->isEnabled());
    EXPECT_FALSE(lobby->getWaitRejoinMsgBox()->isVisible());
}

} // namespace

namespace {

TEST_F(LobbyFixture, UpAndDownWalkTheChatHistoryTabCompletesNicks)
{
    addPlayer(2, "Bob");
    gui->SignalLobbyPlayerJoined(2, "");
    lobby->show();
    QLineEdit *input = ui().lineEdit_ChatInput;
    // Return sends each line and puts it into the history that the arrow keys walk.
    for (const char *line : {"first", "second"}) {
        input->setText(line);
        QTest::keyClick(input, Qt::Key_Return);
    }
    EXPECT_EQ(client->count("lobbyChat(first)"), 1);
    EXPECT_EQ(client->count("lobbyChat(second)"), 1);

    // Starting below the newest line, Up goes to "second" and "first" and stops there; Down goes
    // back to "second" and then to an empty input, where it stops as well.
    const struct { Qt::Key key; const char *shown; } steps[] = {
        {Qt::Key_Up, "second"}, {Qt::Key_Up, "first"}, {Qt::Key_Up, "first"}, // the oldest line stays
        {Qt::Key_Down, "second"}, {Qt::Key_Down, ""}, {Qt::Key_Down, ""},
    };
    for (const auto &step : steps) {
        QTest::keyClick(input, step.key);
        EXPECT_EQ(input->text(), step.shown);
    }

    input->setText("Bo");
    QTest::keyClick(input, Qt::Key_Tab);
    // Only the beginning is compared, as the completion may add characters after the name.
    EXPECT_TRUE(input->text().startsWith("Bob")) << input->text().toStdString();
}

// Each call of the animation step toggles the colours, so two calls make one full blink. The
// normal colour is taken before the first call, because it depends on the style in use.
TEST_F(LobbyFixture, StartButtonBlinksBetweenRedAndItsOwnColours)
{
    QPushButton *start = ui().pushButton_StartGame;
    const QColor normal = start->palette().color(QPalette::Button);
    lobby->blinkingStartButtonAnimation();
    EXPECT_EQ(start->palette().color(QPalette::Button), QColor(Qt::red));
    EXPECT_EQ(start->palette().color(QPalette::ButtonText), QColor(Qt::white));
    lobby->blinkingStartButtonAnimation();
    EXPECT_EQ(start->palette().color(QPalette::Button), normal);
}

TEST_F(LobbyFixture, InviteOnlyGameShowsItsInfoMessageAndGameEndReopensLeave)
{
    addGameRecord(40, "Invite game", 5, {1}, gameTypeInviteOnly);
    client->currentGameId = 40;
    gui->SignalNetClientSelfJoined(1, "Me", true);
    ASSERT_TRUE(lobby->getShowInfoMsgBoxTimer()->isActive());
    // Called in place of the running timer, which would otherwise delay the test.
    lobby->showInfoMsgBox();
    EXPECT_TRUE(lobby->getMessageDialog()->isVisible());
    lobby->getMessageDialog()->hide();

    // Ids the lobby does not handle change nothing; 12 (game over, still seated) reopens Leave.
    for (int id : {6, 10, 11})
        gui->SignalNetClientGameInfo(id);
    EXPECT_TRUE(lobby->isInGame());
    // Leave is disabled by hand, so that the enabled state checked below can only come from report
    // 12.
    ui().pushButton_Leave->setEnabled(false);
    gui->SignalNetClientGameInfo(12);
    EXPECT_TRUE(ui().pushButton_Leave->isEnabled());
}

} // namespace

/*
 * Gives tests a real lobby window with both ends under their control: game data comes from maps in
 * a fake client, and what the lobby requests ends up as text in the requests list. SetUp attaches
 * the client to the session before the lobby receives that session, then installs the recorder and
 * clears the window. addPlayer and addGameRecord by themselves change only the client's caches,
 * not the lists on screen. The lookup helpers find rows by the id stored under Qt::UserRole, so
 * they do not depend on row order.
 */
#pragma once

#include <QApplication>
#include <QLabel>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <map>
#include <string>
#include <vector>

#include "gui/qt/lobby/gamelobbydialogimpl.h"
#include "gui/qt/lobby/lobbyrequests.h"
#include "gui/qt/lobby/lobbywiring.h"
#include "gui/qt/lobby/mygamelistsortfilterproxymodel.h"
#include "gui/table/networktablefixture.h"
#include "ui_gameLobbyDialog.h"

// The client's caches as a lobby sees them: many games and players.
class LobbyFakeClient : public FakeSessionClient
{
public:
    std::map<unsigned, GameInfo> games;

    GameInfo getGameInfo(unsigned id) const override
    {
        // An unknown id yields a default GameInfo and adds nothing to the map.
        auto found = games.find(id);
        return found != games.end() ? found->second : GameInfo();
    }
};

// Records every request of the lobby as a short text such as "joinGame(3,secret,0)".
class RecordingLobbyRequests : public LobbyRequests
{
public:
    explicit RecordingLobbyRequests(std::vector<std::string> &log)
        : calls(log)
    {
    }

    void createGame(const GameData &d, const std::string &name, const std::string &password) override
    {
        // The text holds just the name and password, so the full game data is kept here for closer
        // checks.
        lastCreated = d;
        calls.push_back("createGame(" + name + "," + password + ")");
    }
    void joinGame(unsigned id, const std::string &password, bool spectate) override
    {
        // An empty password leaves its place empty: joining game 3 as a spectator without one
        // gives "joinGame(3,,1)".
        calls.push_back("joinGame(" + std::to_string(id) + "," + password + "," + (spectate ? "1" : "0") + ")");
    }
    void acceptGameInvitation(unsigned id) override { calls.push_back("accept(" + std::to_string(id) + ")"); }
    void rejectGameInvitation(unsigned id, int reason) override
    {
        calls.push_back("reject(" + std::to_string(id) + "," + std::to_string(reason) + ")");
    }
    void invitePlayerToCurrentGame(unsigned id) override { calls.push_back("invite(" + std::to_string(id) + ")"); }
    void sendLeaveCurrentGame() override { calls.push_back("leave"); }
    void sendStartEvent(bool fill) override { calls.push_back(fill ? "start(1)" : "start(0)"); }
    void kickPlayer(unsigned id) override { calls.push_back("kick(" + std::to_string(id) + ")"); }
    void reportBadGameName(unsigned id) override { calls.push_back("report(" + std::to_string(id) + ")"); }
    void adminActionCloseGame(unsigned id) override { calls.push_back("closeGame(" + std::to_string(id) + ")"); }
    void adminActionBanPlayer(unsigned id) override { calls.push_back("ban(" + std::to_string(id) + ")"); }

    // Held by reference, so the fixture can still read the texts after the recorder has been
    // handed to the lobby; the list must outlive any request.
    std::vector<std::string> &calls;
    GameData lastCreated;
};

// A lobby window built by a start window, wired to its signals, reading a fake client's
// caches; the reports reach it through the front end's GuiWrapper as in the program.
class LobbyFixture : public TableFixture
{
protected:
    void SetUp() override
    {
        // Must come first, since the window and table used below are not created here.
        TableFixture::SetUp();
        client = std::make_shared<LobbyFakeClient>();
        // The same id as the player "Me" added below, so the client's own id can be found in its
        // player cache.
        client->uniquePlayerId = 1;
        client->currentGameId = 0;
        addPlayer(1, "Me", "de");
        session = window->getSession();
        session->attachNetworkClient(client, Session::GAME_TYPE_INTERNET);
        // The start window's own lobby, already wired to its reports: a second one would
        // answer every report twice.
        lobby = window->getLobbyDialog();
        lobby->setMyW(table);
        lobby->setSession(session);
        // The lobby takes ownership of the recorder, while the recorded texts stay in the fixture.
        lobby->setRequests(std::make_unique<RecordingLobbyRequests>(requests));
        lobby->clearDialog();
    }

    // Replaces the whole record if the id is already known.
    void addPlayer(unsigned id, const std::string &name, const std::string &country = "", bool guest = false)
    {
        PlayerInfo info;
        info.playerName = name;
        info.countryCode = country;
        info.isGuest = guest;
        client->players[id] = info;
    }

    GameInfo &addGameRecord(unsigned id, const std::string &name, int seats, std::vector<unsigned> players = {},
                            int type = gameTypeNormal)
    {
        // Creates the record or reuses the one with this id; on reuse, fields not set here keep
        // their old values. The returned reference lets a test set more of them and stays valid as
        // further games are added, because a std::map does not move its elements.
        GameInfo &game = client->games[id];
        game.name = name;
        game.data.numberOfPlayers = seats;
        game.data.gameType = type;
        game.players.assign(players.begin(), players.end());
        // The first player listed becomes the admin: {4, 7} gives 4, and an empty list gives 0.
        game.adminPlayerId = players.empty() ? 0 : players.front();
        return game;
    }

    Ui::gameLobbyDialog &ui() const { return lobby->form(); }
    QStandardItemModel *games() const { return lobby->getGameListModel(); }
    QStandardItemModel *nicks() const { return lobby->getNickListModel(); }

    // The row is one of the source model, not the position in the sorted and filtered view; -1
    // means the game is not listed.
    int gameRow(unsigned id) const
    {
        for (int row = 0; row < games()->rowCount(); ++row)
            if (games()->item(row, 0)->data(Qt::UserRole).toUInt() == id)
                return row;
        return -1;
    }
    // A missing game gives an empty string, which compares equal to a blank cell; use gameRow to
    // tell them apart.
    QString gameCell(unsigned id, int column) const
    {
        const int row = gameRow(id);
        return row < 0 ? QString() : games()->item(row, column)->text();
    }
    // The item belongs to the model, so the pointer is good only while its row exists.
    QStandardItem *nick(unsigned id) const
    {
        for (int row = 0; row < nicks()->rowCount(); ++row)
            if (nicks()->item(row)->data(Qt::UserRole).toUInt() == id)
                return nicks()->item(row);
        return nullptr;
    }
    QStringList connectedPlayers() const
    {
        QStringList names;
        for (int i = 0; i < ui().treeWidget_connectedPlayers->topLevelItemCount(); ++i)
            names << ui().treeWidget_connectedPlayers->topLevelItem(i)->text(0);
        return names;
    }
    // Makes a game row current in the view, as a click would.
    void selectGame(unsigned id)
    {
        const QModelIndex source = games()->index(gameRow(id), 0);
        // The view works on the proxy, so the source index has to be translated. The game must be
        // listed and pass the current filter, otherwise the index is invalid and no row is
        // selected.
        const QModelIndex proxy = lobby->getGameListProxyModel()->mapFromSource(source);
        ui().treeView_GameList->selectionModel()->setCurrentIndex(
            proxy, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Clicks a game row with the mouse, as a player does; the window must be shown.
    void clickGame(unsigned id)
    {
        const QModelIndex source = games()->index(gameRow(id), 0);
        const QModelIndex proxy = lobby->getGameListProxyModel()->mapFromSource(source);
        QTreeView *view = ui().treeView_GameList;
        // The row is scrolled into view first, because visualRect gives viewport coordinates and a
        // row outside that area could not be hit. The click goes to the viewport for the same
        // reason.
        view->scrollTo(proxy);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(proxy).center());
    }
    // Matches the whole text exactly and ignores how often or in which order the requests came.
    bool requested(const std::string &call) const
    {
        return std::find(requests.begin(), requests.end(), call) != requests.end();
    }

    std::shared_ptr<LobbyFakeClient> client;
    std::shared_ptr<Session> session;
    // Borrowed from the start window, which already has this lobby; the fixture does not delete
    // it.
    gameLobbyDialogImpl *lobby = nullptr;
    std::vector<std::string> requests;
};

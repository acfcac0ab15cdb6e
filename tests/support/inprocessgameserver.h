#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include "core/configfile.h"
#include "engine/berointerface.h"
#include "engine/game.h"
#include "engine/handinterface.h"
#include "engine/log.h"
#include "engine/playerinterface.h"
#include "net/avatarmanager.h"
#include "net/client/clientthread.h"
#include "net/server/serverlobbythread.h"
#include "net/server/servermanager.h"
#include "support/fakeguiinterface.h"
#include "support/tempfolder.h"

// The game server, run in the test process on a loopback port of its own over TCP, without
// brute-force protection. Its configuration lives in the configuration home of the test,
// which must be a temporary one (TempConfigHome) made before the server.
class InProcessGameServer
{
public:
    // `configName` names the server's configuration file; a test whose own windows use the
    // program's configuration gives the server another one.
    explicit InProcessGameServer(ServerMode mode, const char *configName = "tavolex")
        : config(configName, false)
    {
        config.writeConfigInt("ServerBruteForceProtection", 0);
        std::filesystem::create_directories(folder.file("data"));
        std::filesystem::create_directories(folder.file("cache"));
        avatars.Init(folder.file("data") + "/", folder.file("cache") + "/");
        manager = ServerManagerFactory::CreateServerManager(config, gui, mode, avatars);
        manager->Init(0, 0, false, false, false, ServerManager::TransportTcp, "", "", "");
        manager->RunAll();
    }
    ~InProcessGameServer() { Stop(); }
    InProcessGameServer(const InProcessGameServer &) = delete;
    InProcessGameServer &operator=(const InProcessGameServer &) = delete;

    unsigned Port() const { return manager ? manager->GetTcpPort() : 0; }

    void Stop()
    {
        if (!manager)
            return;
        manager->SignalTerminationAll();
        EXPECT_TRUE(manager->JoinAll(true));
        manager.reset();
    }

    // Runs the function on the lobby thread and waits for it (bounded).
    bool OnLobby(const std::function<void(ServerLobbyThread &)> &function)
    {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> future = done->get_future();
        ServerLobbyThread &lobby = *manager->GetLobbyThread();
        boost::asio::post(lobby.GetIOService(), [&lobby, function, done] {
            function(lobby);
            done->set_value();
        });
        return future.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    }

private:
    TempFolder folder;
    ConfigFile config;
    AvatarManager avatars{false, "", "", ""};
    FakeGuiInterface gui;
    std::shared_ptr<ServerManager> manager;
};

// The front end of a seated player without a window: it keeps the game that the client hands
// over and, at the player's turn, takes the action that Choose names and sends it. Runs on
// the client's thread.
class ActingFrontEnd : public FakeGuiInterface
{
public:
    std::shared_ptr<ClientThread> client;

    void SignalNetClientGameStart(std::shared_ptr<Game> game) override
    {
        {
            std::lock_guard<std::mutex> lock(gameMutex);
            current = game;
        }
        FakeGuiInterface::SignalNetClientGameStart(game);
    }

    void meInAction() override
    {
        FakeGuiInterface::meInAction();
        std::shared_ptr<Game> game = CurrentGame();
        if (!game || !game->getCurrentHand() || !client)
            return;
        std::shared_ptr<HandInterface> hand = game->getCurrentHand();
        std::shared_ptr<PlayerInterface> me = hand->getSeatsList()->front();
        const int toCall = hand->getCurrentBeRo()->getHighestSet() - me->getMySet();
        const std::pair<PlayerAction, int> choice = Choose(*game, toCall, me->getMyCash());
        me->setMyAction(choice.first);
        me->setMySet(choice.second);
        client->SendPlayerAction();
    }

protected:
    // The action and the amount it sets, given what there is to call and the own chips.
    virtual std::pair<PlayerAction, int> Choose(const Game &game, int toCall, int cash) = 0;

    std::shared_ptr<Game> CurrentGame() const
    {
        std::lock_guard<std::mutex> lock(gameMutex);
        return current;
    }

private:
    mutable std::mutex gameMutex;
    std::shared_ptr<Game> current;
};

// A network client without a window, under its own name, with a cache folder of its own
// (where the session file for a rejoin is written at a game's start). FrontEnd is the
// client's GuiInterface and has a `client` member that it may use on the client's thread;
// `log`, when set before Start, is the client's game history.
template <class FrontEnd>
struct HeadlessPlayer
{
    explicit HeadlessPlayer(std::string playerName) : name(std::move(playerName))
    {
        std::filesystem::create_directories(cache.file("avatars"));
        avatars.Init(cache.path(), cache.file("avatars"));
    }
    ~HeadlessPlayer() { Stop(); }
    HeadlessPlayer(const HeadlessPlayer &) = delete;
    HeadlessPlayer &operator=(const HeadlessPlayer &) = delete;

    void Start(unsigned port)
    {
        front.client = std::make_shared<ClientThread>(front, avatars, log);
        front.client->Init("127.0.0.1", "", "", false, port, false, false, false, "", name, "", cache.path() + "/");
        front.client->Run();
    }

    void Stop()
    {
        if (!front.client)
            return;
        front.client->SignalTermination();
        EXPECT_TRUE(front.client->Join(10000)) << name;
        front.client.reset();
    }

    std::string name;
    FrontEnd front;
    TempFolder cache;
    AvatarManager avatars{false, "", "", ""};
    std::shared_ptr<Log> log;
};

// Connects the players to the server; the first opens a game with these settings under
// that name, and the others join it. The game's id, or 0 (with a failure written down)
// when a step did not come about.
template <class FrontEnd>
unsigned SeatAtNewGame(const std::vector<HeadlessPlayer<FrontEnd> *> &players, unsigned port,
                       const GameData &settings, const std::string &gameName)
{
    for (HeadlessPlayer<FrontEnd> *player : players) {
        player->Start(port);
        if (!player->front.waitForCount("SignalNetClientConnect(5)", 1)) {
            ADD_FAILURE() << player->name << " did not reach the lobby";
            return 0;
        }
    }
    std::shared_ptr<ClientThread> host = players.front()->front.client;
    host->SendCreateGame(settings, gameName, "", false);
    const bool opened = players.front()->front.waitForCount("SignalNetClientGameInfo(6)", 1);
    const unsigned gameId = opened ? host->GetGameId() : 0;
    if (gameId == 0) {
        ADD_FAILURE() << "the game was not opened";
        return 0;
    }
    for (size_t i = 1; i < players.size(); ++i) {
        players[i]->front.client->SendJoinGame(gameId, "", false, false);
        if (!players[i]->front.waitForCount("SignalNetClientGameInfo(6)", 1)) {
            ADD_FAILURE() << players[i]->name << " did not join";
            return 0;
        }
    }
    return gameId;
}

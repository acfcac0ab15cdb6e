#pragma once

#include <QMap>
#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "net/avatarmanager.h"
#include "support/fakeguiinterface.h"

class ClientThread;
class Game;

// A watcher of an internet game that has no window: our own network client with a front end
// that only writes down what it is told. It logs in, joins a running game to watch
// it, and keeps, for every hand that ended, the stack of every seat as its mirror shows it.
class HeadlessSpectator : public FakeGuiInterface
{
public:
    HeadlessSpectator(const QString &name, const QString &home);
    ~HeadlessSpectator() override;
    HeadlessSpectator(const HeadlessSpectator &) = delete;
    HeadlessSpectator &operator=(const HeadlessSpectator &) = delete;

    // Connects to the server on loopback and logs in; true once in the lobby.
    bool logIn(unsigned port);
    // The id of the one game the lobby lists, 0 while there is none.
    unsigned listedGame() const;
    // Asks to watch that game; true once the server took the client in as a spectator.
    bool watch(unsigned gameId);
    void stop();

    // Every hand the mirror saw to its end: hand number -> name -> stack (players with money).
    QMap<int, QMap<QString, int>> handsSeen() const;

    void SignalNetClientGameStart(std::shared_ptr<Game> game) override;
    void SignalNetClientGameInfo(int actionId) override;

private:
    std::string playerName;
    std::string cacheDir;
    AvatarManager avatars;
    std::shared_ptr<ClientThread> client;
    mutable std::mutex handsMutex;
    std::shared_ptr<Game> game;
    QMap<int, QMap<QString, int>> hands;
};

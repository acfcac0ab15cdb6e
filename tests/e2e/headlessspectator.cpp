/*
 * Runs a network client against a local server and learns its progress from the calls the client
 * makes on this object. The base class records those calls as text, and logIn() and watch() pump
 * the event loop until the awaited one turns up. logIn() has to come first, since it creates the
 * client that watch() uses. At each hand's end the stacks are copied out of the client's game
 * under `handsMutex`, which also guards handsSeen().
 */
#include "headlessspectator.h"

#include <QDir>

#include "engine/game.h"
#include "engine/playerinterface.h"
#include "net/client/clientthread.h"
#include "programcopy.h"

HeadlessSpectator::HeadlessSpectator(const QString &name, const QString &home)
    : playerName(name.toStdString()), cacheDir((home + QStringLiteral("/cache/")).toStdString()),
      avatars(false, "", "", "")
{
    QDir().mkpath(home + QStringLiteral("/cache/avatars"));
    avatars.Init(cacheDir, cacheDir + "avatars");
}

HeadlessSpectator::~HeadlessSpectator()
{
    // The client was handed this object and `avatars`, so it is ended before they are destroyed.
    stop();
}

bool HeadlessSpectator::logIn(unsigned port)
{
    client = std::make_shared<ClientThread>(*this, avatars, nullptr);
    // The type of the program's own internet client, which the server asks for at login.
    client->SetClientType(1);
    client->Init("127.0.0.1", "", "", false, port, false, false, false, "", playerName, "", cacheDir);
    // A server without logins takes the name as it is; one with logins would ask, and gets a
    // guest.
    client->SetLogin(playerName, "", true);
    client->Run();
    // An error ends the wait early; the second count then tells success from failure or time-out.
    return pumpUntil([this] { return count("SignalNetClientConnect(5)") > 0 || count("SignalNetClientError") > 0; },
                     20000)
           && count("SignalNetClientConnect(5)") > 0;
}

unsigned HeadlessSpectator::listedGame() const
{
    const std::string prefix = "SignalNetClientGameListNew(";
    unsigned id = 0;
    // The last announcement wins: "SignalNetClientGameListNew(7)" leaves "7)" after the prefix,
    // and stoul stops at the bracket, giving 7.
    for (const std::string &call : snapshot())
        if (call.compare(0, prefix.size(), prefix) == 0)
            id = static_cast<unsigned>(std::stoul(call.substr(prefix.size())));
    return id;
}

bool HeadlessSpectator::watch(unsigned gameId)
{
    client->SendJoinGame(gameId, "", false, true);
    return pumpUntil([this] { return count("SignalNetClientGameInfo(6)") > 0; }, 20000) && client->IsSpectating();
}

void HeadlessSpectator::stop()
{
    if (!client)
        return;
    client->SignalTermination();
    client->Join(10000);
    // Makes a second stop(), such as the destructor's, return at once.
    client.reset();
}

QMap<int, QMap<QString, int>> HeadlessSpectator::handsSeen() const
{
    std::lock_guard<std::mutex> lock(handsMutex);
    return hands;
}

void HeadlessSpectator::SignalNetClientGameStart(std::shared_ptr<Game> started)
{
    {
        // The lock is released before the base class is called.
        std::lock_guard<std::mutex> lock(handsMutex);
        game = started;
    }
    FakeGuiInterface::SignalNetClientGameStart(started);
}

// The client's reports of a hand's end (with and without a showdown): the stacks are final.
void HeadlessSpectator::SignalNetClientGameInfo(int actionId)
{
    if (actionId == 11 || actionId == 15) {
        std::lock_guard<std::mutex> lock(handsMutex);
        if (game && game->getCurrentHand()) {
            QMap<QString, int> stacks;
            // Seats with id 0 or no money are left out, so stacks of 3000, 0 and 1000 give two
            // entries.
            for (const auto &seat : *game->getSeatsList())
                if (seat->getMyUniqueID() != 0 && seat->getMyCash() > 0)
                    stacks[QString::fromStdString(seat->getMyName())] = seat->getMyCash();
            // A repeated report for the same hand number replaces the earlier stacks.
            hands[game->getCurrentHandID()] = stacks;
        }
    }
    FakeGuiInterface::SignalNetClientGameInfo(actionId);
}

#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/game.h"
#include "engine/local_engine/localenginefactory.h"
#include "engine/playerdata.h"
#include "gui/qt/shell/sessionclient.h"
#include "tablefixture.h"

// A network client that records every request the Session passes on, as a short text such
// as "voteKick(1)", and answers the look-ups from the records a test puts in.
class FakeSessionClient : public SessionClient
{
public:
    std::vector<std::string> calls;
    unsigned currentGameId = 7;
    unsigned uniquePlayerId = 100;
    GameInfo game;
    std::map<unsigned, PlayerInfo> players;

    void stop() override { calls.push_back("stop"); }
    void sendLeaveCurrentGame() override { calls.push_back("sendLeaveCurrentGame"); }
    void showMyCards() override { calls.push_back("showMyCards"); }
    void sendGameChatMessage(const std::string &text) override { calls.push_back("gameChat(" + text + ")"); }
    void sendLobbyChatMessage(const std::string &text) override { calls.push_back("lobbyChat(" + text + ")"); }
    void sendPrivateChatMessage(unsigned id, const std::string &text) override
    {
        calls.push_back("privateChat(" + std::to_string(id) + "," + text + ")");
    }
    void startVoteKickPlayer(unsigned id) override { calls.push_back("startVoteKick(" + std::to_string(id) + ")"); }
    void voteKick(bool yes) override { calls.push_back(yes ? "voteKick(1)" : "voteKick(0)"); }
    void resetNetworkTimeout() override { calls.push_back("resetNetworkTimeout"); }
    void reportBadAvatar(unsigned id, const std::string &hash) override
    {
        calls.push_back("reportBadAvatar(" + std::to_string(id) + "," + hash + ")");
    }
    unsigned getCurrentGameId() const override { return currentGameId; }
    unsigned getUniquePlayerId() const override { return uniquePlayerId; }
    GameInfo getGameInfo(unsigned id) const override { return id == currentGameId ? game : GameInfo(); }
    PlayerInfo getPlayerInfo(unsigned id) const override
    {
        auto found = players.find(id);
        if (found != players.end())
            return found->second;
        PlayerInfo unknown;
        unknown.playerName = "#" + std::to_string(id);
        return unknown;
    }

    int count(const std::string &call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
};

// An internal server that records that it was stopped.
class FakeSessionServer : public SessionServer
{
public:
    int stops = 0;
    bool stop() override
    {
        ++stops;
        return true;
    }
};

// A table in a network game: the Session holds a fake client and a game of human players
// whose unique ids are 100 (the own seat), 101, 102 ... and whose names are the client's.
class NetworkTableFixture : public TableFixture
{
protected:
    void joinGame(int type, const std::vector<std::string> &names)
    {
        session = window->getSession();
        client = std::make_shared<FakeSessionClient>();
        PlayerDataList players;
        for (size_t i = 0; i < names.size(); ++i) {
            const unsigned id = 100 + static_cast<unsigned>(i);
            auto data = std::make_shared<PlayerData>(id, static_cast<int>(i), playerTypeHuman, playerRightsNormal,
                                                     i == 0);
            data->SetName(names[i]);
            players.push_back(data);
            PlayerInfo info;
            info.playerName = names[i];
            client->players[id] = info;
        }
        client->game.name = "Test game";
        GameData gameData;
        gameData.startCash = 5000;
        gameData.firstSmallBlind = 10;
        gameData.gameSpeed = 11;
        StartData startData;
        startData.numberOfPlayers = static_cast<int>(names.size());
        startData.startDealerPlayerId = 100;
        session->attachNetworkClient(client, type);
        session->startClientGame(std::make_shared<Game>(gui, std::make_shared<LocalEngineFactory>(config.get()),
                                                        players, gameData, startData, 1, nullptr));
    }

    // Answers the next modal dialog with the given button once it shows.
    static void answerNextDialog(QDialogButtonBox::StandardButton press)
    {
        auto *poll = new QTimer;
        auto *clock = new QElapsedTimer;
        clock->start();
        QObject::connect(poll, &QTimer::timeout, [poll, clock, press] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal && clock->elapsed() < 5000)
                return;
            if (modal)
                if (auto *box = modal->findChild<QDialogButtonBox *>())
                    if (QAbstractButton *button = box->button(press))
                        button->click();
            poll->stop();
            poll->deleteLater();
            delete clock;
        });
        poll->start(10);
    }

    std::shared_ptr<Session> session;
    std::shared_ptr<FakeSessionClient> client;
};

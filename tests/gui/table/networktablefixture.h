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
#include "gui/shell/fakesessionclient.h"
#include "tablefixture.h"

// A table in a network game: the Session holds a fake client and a game of human players
// whose unique ids are 100 (the own seat), 101, 102 ... and whose names are the client's.
class NetworkTableFixture : public TableFixture
{
protected:
    void joinGame(int type, const std::vector<std::string> &names)
    {
        session = window->getSession();
        client = std::make_shared<FakeSessionClient>();
        std::shared_ptr<Game> game = newGame(names);
        session->attachNetworkClient(client, type);
        session->startClientGame(game);
    }

    // A game of the client's players as the client builds it at a game's start, not yet
    // handed to the Session.
    std::shared_ptr<Game> newGame(const std::vector<std::string> &names)
    {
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
        return std::make_shared<Game>(gui, std::make_shared<LocalEngineFactory>(config.get()), players, gameData,
                                      startData, 1, nullptr);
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

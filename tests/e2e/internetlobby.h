#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "core/configfile.h"
#include "e2efixture.h"

// Runs against the real server program: helpers to point a copy at it and to take a copy into
// its lobby.
class InternetLobbyTest : public EndToEndTest
{
protected:
    static void toServer(ConfigFile &config, unsigned port)
    {
        config.writeConfigInt("InternetServerConfigMode", 1);
        config.writeConfigString("InternetServerAddress", "127.0.0.1");
        config.writeConfigInt("InternetServerPort", static_cast<int>(port));
        config.writeConfigInt("InternetServerUseTls", 0);
        config.writeConfigInt("InternetServerUseIpv6", 0);
    }

    // Starts the copies pointed at the server, at the fastest game speed and with that first
    // small blind for the games they open.
    static void startFastCopies(const QList<ProgramCopy *> &copies, unsigned port, int smallBlind)
    {
        for (ProgramCopy *copy : copies) {
            copy->configure([&](ConfigFile &config) {
                toServer(config, port);
                config.writeConfigInt("GameSpeed", 11);
                config.writeConfigInt("NetFirstSmallBlind", smallBlind);
            });
            ASSERT_TRUE(copy->start(platform())) << copy->name().toStdString();
        }
    }

    // Internet Game, logging in as a guest when the server asks; true once the lobby is up.
    static bool enterLobby(ProgramCopy &copy)
    {
        if (copy.ask("click pushButtonInternet_Game") != "ok")
            return false;
        return copy.askUntil("modal", [&](const QString &modal) {
            if (modal == "internetGameLoginDialogImpl") {
                copy.ask("set checkBox_guest 1");
                copy.ask("click pushButton_login");
                return false;
            }
            return copy.ask("window gameLobbyDialogImpl") == "1";
        });
    }

    // Joins, from the lobby's game list, the one game listed there; true once asked for.
    static bool joinTheListedGame(ProgramCopy &copy)
    {
        return copy.askUntil("items treeView_GameList", [](const QString &a) { return countOf(a) == 1; })
               && copy.ask("select treeView_GameList 0") == "ok" && copy.ask("click pushButton_JoinGame") == "ok";
    }

    // The admin opens a game for `seats` players with that start cash and a pause of 5 s
    // between hands, which others may watch when `spectators` is set.
    static void openGame(ProgramCopy &admin, int seats, int cash, bool spectators = false)
    {
        ASSERT_EQ(admin.ask("click pushButton_CreateGame"), "ok");
        ASSERT_TRUE(admin.waitForModal("createInternetGameDialogImpl")) << admin.modals().join(" / ").toStdString();
        ASSERT_EQ(admin.ask("set spinBox_quantityPlayers " + QString::number(seats)), "ok");
        ASSERT_EQ(admin.ask("set spinBox_startCash " + QString::number(cash)), "ok");
        ASSERT_EQ(admin.ask("set spinBox_netDelayBetweenHands 5"), "ok");
        if (spectators) {
            ASSERT_EQ(admin.ask("set checkBox_allowSpectators 1"), "ok");
        }
        ASSERT_EQ(admin.ask("click pushButton_createGame"), "ok");
    }

    // The admin starts his table by its Start button, unless it already started by itself
    // once full; true once every copy of `players` shows it.
    static bool adminStartsTheTable(ProgramCopy &admin, const QList<ProgramCopy *> &players)
    {
        if (!pumpUntil(
                [&] {
                    return admin.ask("window gameTableImpl") == "1" || admin.ask("enabled pushButton_StartGame") == "1";
                },
                20000))
            return false;
        if (admin.ask("window gameTableImpl") != "1" && admin.ask("click pushButton_StartGame") != "ok")
            return false;
        for (ProgramCopy *copy : players)
            if (!copy->askUntilEquals("window gameTableImpl", "1"))
                return false;
        return true;
    }

    // Whether the copy asks, as it does when the server offers it back the game it was in,
    // whether to rejoin that game.
    static bool asksToRejoin(ProgramCopy &copy)
    {
        if (copy.ask("modal") != "MyMessageBox")
            return false;
        const QStringList box = copy.ask("box -").split('|');
        QStringList buttons = box.value(3).split(',');
        buttons.sort();
        return box.mid(0, 3).join('|')
                   == "Rejoin possible!|There is an existing session with a previous game.|Do you want to rejoin this game?"
               && buttons == QStringList{"No", "Yes"};
    }

    static int countOf(const QString &items) { return items.isEmpty() ? 0 : static_cast<int>(items.split('|').size()); }
};

// The server program and two copies pointed at it, at the fastest game speed, for short games:
// their first small blind is a fifth of the start cash they open games with.
class TwoCopiesOnTheServerTest : public InternetLobbyTest
{
protected:
    static constexpr int shortCash = 1000;

    void SetUp() override
    {
        InternetLobbyTest::SetUp();
        ASSERT_TRUE(server.start());
        ASSERT_NO_FATAL_FAILURE(startFastCopies({&ann, &ben}, server.port(), shortCash / 5));
    }

    ServerProgram server{root.path()};
    ProgramCopy ann{"Ann", root.path()};
    ProgramCopy ben{"Ben", root.path()};
};

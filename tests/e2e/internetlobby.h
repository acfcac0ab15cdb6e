#pragma once

#include <QString>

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

    static int countOf(const QString &items) { return items.isEmpty() ? 0 : static_cast<int>(items.split('|').size()); }
};

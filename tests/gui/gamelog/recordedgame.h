/*
 * Plays one complete game between four computer players inside the constructor and keeps two
 * accounts of it: the history file the log wrote, and the list of actions the driver was told
 * about. The settings are written before the log is built and the log is ready before the game
 * starts, so the whole game is recorded. Afterwards file() gives the history and driver.announced
 * gives what to compare it with.
 */
#pragma once

// A real game of computer players, recorded by the engine's game log into a history file,
// with what the engine announced kept for comparison.
#include <QString>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/configfile.h"
#include "engine/game.h"
#include "engine/handinterface.h"
#include "engine/local_engine/localenginefactory.h"
#include "engine/log.h"
#include "engine/playerdata.h"
#include "support/headlessdriver.h"
#include "support/tempconfighome.h"
#include "support/testrandomsource.h"

struct AnnouncedAction
{
    int hand;
    std::string name;
    int action;
    int amount;
};

class AnnouncingDriver : public HeadlessDriver
{
public:
    Game *game = nullptr;
    std::vector<AnnouncedAction> announced;

    void logPlayerActionMsg(std::string playerName, int action, int setValue) override
    {
        HeadlessDriver::logPlayerActionMsg(playerName, action, setValue);
        // The hand number is read from the running game at the moment of the call, so game must
        // point to a live Game before any action is announced.
        announced.push_back({game->getCurrentHandID(), playerName, action, setValue});
    }
};

// Names that would be markup, or worse, if they reached HTML as they are.
inline const std::vector<std::string> &recordedPlayerNames()
{
    static const std::vector<std::string> names{"Ann", "<script>alert('x')</script>", "Bob & <b>Co</b>",
                                                "<a href=\"http://evil.example/\">Dee</a>"};
    return names;
}

class RecordedGame
{
public:
    // Plays one whole game into a history file in logDir; gameId is the number of the game.
    RecordedGame(const std::string &logDir, int gameId = 7, uint32_t seed = 11)
    {
        std::filesystem::create_directories(logDir);
        config = std::make_unique<ConfigFile>("tavolex", true);
        config->writeConfigInt("LogOnOff", 1);
        config->writeConfigString("LogDir", logDir);
        config->writeConfigInt("LogInterval", 0);
        log = std::make_unique<Log>(config.get());
        log->init();
        path = log->getLogFilePath();
        if (path.empty())
            throw std::runtime_error("no history file");

        PlayerDataList players;
        const auto &names = recordedPlayerNames();
        for (int i = 0; i < int(names.size()); ++i) {
            auto data = std::make_shared<PlayerData>(unsigned(i), i, playerTypeComputer, playerRightsNormal, false);
            data->SetName(names[i]);
            players.push_back(data);
        }
        GameData gameData;
        gameData.startCash = 800;
        gameData.firstSmallBlind = 20;
        gameData.raiseSmallBlindEveryHands = 2;
        StartData startData;
        startData.startDealerPlayerId = 1;
        startData.numberOfPlayers = int(players.size());

        // The seeded source must be in place before the game is built and stay until it is gone;
        // the same seed then repeats the same random values. Locals are destroyed in reverse
        // order, so the game goes first.
        SeededRandomSource deck(seed);
        ScopedRandomSource useDeck(deck);
        Game game(&driver, std::make_shared<LocalEngineFactory>(config.get()), players, gameData, startData, gameId,
                  log.get());
        driver.game = &game;
        driver.setGame(&game);
        hands = driver.playGame(400);
        // The Game is a local and the driver outlives it, so this pointer is cleared before it
        // would dangle.
        driver.game = nullptr;
    }

    QString file() const { return QString::fromStdString(path); }

    // The log was built from a plain pointer to config; declared later, it is destroyed first.
    std::unique_ptr<ConfigFile> config;
    std::unique_ptr<Log> log;
    AnnouncingDriver driver;
    std::string path;
    int hands = 0;
};

/*
 * Runs the game server as a console program. It reads the options, blocks the stop signals, and
 * sets up configuration, log and avatar cache before it creates and starts the server. The main
 * thread then sleeps in sigwait until SIGINT or SIGTERM arrives and stops the lobby. The exit code
 * is 2 for bad options, 1 when the TCP listener fails or the lobby does not stop in time, and 0
 * after an orderly stop.
 */
#include "net/server/serverprogram.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <pthread.h>
#include <string>

#include <QCoreApplication>

#include "core/configfile.h"
#include "core/loghelper.h"
#include "net/avatarmanager.h"
#include "net/server/headlessservergui.h"
#include "net/server/servermanager.h"

namespace {
// What the command line asked for. A port of -1 means "not given, use the configuration"; 0 is a
// real value that lets the system choose.
struct Options
{
    ServerMode mode = SERVER_MODE_INTERNET_NOAUTH;
    int port = -1;
    int webSocketPort = -1;
    bool webSocket = true;
};

bool ParsePort(const char *text, int &port)
{
    char *end = nullptr;
    long value = std::strtol(text, &end, 10);
    // The whole text must be a number from 0 to 65535. An empty text fails on its first character,
    // "80x" because end stops at the x, and a huge number because strtol returns LONG_MAX, which
    // is over the limit. The port is left unchanged on failure.
    if (!text[0] || *end || value < 0 || value > 65535)
        return false;
    port = static_cast<int>(value);
    return true;
}

// Returns false at the first argument it does not accept; options read before it stay set, so the
// caller must not use them then.
bool ParseOptions(int argc, char **argv, Options &options)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An option that lacks its value, such as a final "--port", matches no branch that needs
        // one and ends in the last else as an error.
        const bool hasValue = i + 1 < argc;
        if (arg == "--mode" && hasValue) {
            std::string mode = argv[++i];
            if (mode == "noauth")
                options.mode = SERVER_MODE_INTERNET_NOAUTH;
            else if (mode == "auth")
                options.mode = SERVER_MODE_INTERNET_AUTH;
            else if (mode == "lan")
                options.mode = SERVER_MODE_LAN;
            else
                return false;
        } else if (arg == "--port" && hasValue) {
            if (!ParsePort(argv[++i], options.port))
                return false;
        } else if (arg == "--websocket-port" && hasValue) {
            if (!ParsePort(argv[++i], options.webSocketPort))
                return false;
        } else if (arg == "--no-websocket") {
            options.webSocket = false;
        } else {
            return false;
        }
    }
    return true;
}
}

int RunServerProgram(int argc, char **argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::cerr << "Usage: tavolex-server [--mode noauth|auth|lan] [--port N] [--websocket-port N] [--no-websocket]\n";
        return 2;
    }
    // The stop signals are taken by this thread alone, with sigwait; every thread started
    // later inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Has to come before anything that may start a thread. A stop signal that arrives during
    // start-up stays pending until sigwait takes it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    ConfigFile config(argv[0], false);
    const std::string logDir = config.readConfigString("LogDir");
    loghelper_init(logDir, 1);

    AvatarManager avatarManager(false, std::string(), std::string(), std::string());
    // Every login may upload an avatar: the cache is bounded while the server runs.
    avatarManager.SetCacheBounds(AvatarManager::ServerCacheMaxBytes, AvatarManager::ServerCacheMaxAgeSec);
    avatarManager.Init(config.readConfigString("AppDataDir"), config.readConfigString("CacheDir"));
    HeadlessServerGui gui;

    // The command line wins over the configuration, and the test is >= 0 so that "--port 0" is
    // kept.
    const unsigned port = options.port >= 0 ? unsigned(options.port) : unsigned(config.readConfigInt("ServerPort"));
    const unsigned webPort = options.webSocketPort >= 0 ? unsigned(options.webSocketPort)
                                                        : unsigned(config.readConfigInt("ServerWebSocketPort"));
    int transports = ServerManager::TransportTcp;
    // The websocket needs all three: not switched off by option, not LAN mode, and exactly 1 in
    // the configuration.
    if (options.webSocket && options.mode != SERVER_MODE_LAN && config.readConfigInt("ServerUseWebSocket") == 1)
        transports |= ServerManager::TransportWebSocket;

    std::shared_ptr<ServerManager> server = ServerManagerFactory::CreateServerManager(config, gui, options.mode, avatarManager);
    server->Init(port, webPort, config.readConfigInt("ServerUseIpv6") == 1, config.readConfigInt("ServerUseTls") != 0,
                 config.readConfigInt("ServerUseWebSocketTls") != 0, transports, logDir,
                 config.readConfigString("ServerWebSocketResource"), config.readConfigString("ServerWebSocketOrigin"));
    // A port of 0 after Init means that no TCP listener is open, since one that listens reports
    // its real port. A websocket listener alone does not keep the program running.
    if (server->GetTcpPort() == 0) {
        internal_log_err("The server could not listen; stopping.\n");
        return 1;
    }
    server->RunAll();
    // std::endl flushes, so a program that reads this output through a pipe sees the chosen port
    // at once.
    std::cout << "Listening on TCP port " << server->GetTcpPort() << std::endl;
    if (server->GetWebSocketPort() != 0)
        std::cout << "Listening on websocket port " << server->GetWebSocketPort() << std::endl;

    int signal = 0;
    sigwait(&stopSignals, &signal);
    internal_log_msg(std::string("Stopping the server (") + strsignal(signal) + ").\n");
    server->SignalTerminationAll();
    if (!server->JoinAll(true)) {
        internal_log_err("The lobby did not stop in time.\n");
        // _Exit runs no destructors and no exit handlers, which would otherwise free objects the
        // lobby thread is still using.
        std::_Exit(1); // its objects are still in use: leave them alone
    }
    // The lobby has ended, so the destructor may now poll the context on this thread; the
    // configuration, GUI and avatar manager that the server refers to still exist.
    server.reset();
    return 0;
}

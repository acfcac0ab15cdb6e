#pragma once

#include <memory>
#include <string>

class ServerLobbyThread;

// A listener of the game server that turns accepted connections into lobby sessions.
class ServerAcceptInterface
{
public:
    virtual ~ServerAcceptInterface() = default;

    // Reports its own failures to the front end; never throws.
    virtual void Listen(unsigned serverPort, bool ipv6, const std::string &logDir,
                        std::shared_ptr<ServerLobbyThread> lobby) = 0;
    virtual void Close() = 0;
};

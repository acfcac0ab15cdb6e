#pragma once

#include <memory>

#include "gui/qt/shell/sessionclient.h"

class ServerManager;

// The internal game server as a Session sees it: a started server manager whose lobby thread
// runs until it is stopped.
class NetworkServer : public SessionServer
{
public:
    explicit NetworkServer(std::shared_ptr<ServerManager> manager);
    // A lobby thread that never ended keeps its manager: the thread still uses it.
    ~NetworkServer() override;
    NetworkServer(const NetworkServer &) = delete;
    NetworkServer &operator=(const NetworkServer &) = delete;

    // Asks the lobby thread to end and waits up to 20000 ms for it; true once it has ended.
    bool stop() override;
    // True once the lobby thread has ended; does not wait.
    bool hasEnded() override;

    std::shared_ptr<ServerManager> manager() const { return m_manager; }

private:
    std::shared_ptr<ServerManager> m_manager;
};

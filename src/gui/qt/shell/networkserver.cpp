#include "gui/qt/shell/networkserver.h"

#include "core/loghelper.h"
#include "net/server/servermanager.h"

NetworkServer::NetworkServer(std::shared_ptr<ServerManager> manager) : m_manager(std::move(manager)) {}

NetworkServer::~NetworkServer()
{
    if (!m_manager || m_manager->JoinAll(false))
        return;
    if (stop())
        return;
    // Destroying the manager would pull its I/O context and lobby from under the running
    // thread. Leaving it to the end of the process is the lesser harm.
    internal_log_err("The internal server did not stop in time; its resources stay until the program ends.\n");
    new std::shared_ptr<ServerManager>(std::move(m_manager));
}

bool NetworkServer::stop()
{
    m_manager->SignalTerminationAll();
    return m_manager->JoinAll(true);
}

bool NetworkServer::hasEnded()
{
    return m_manager->JoinAll(false);
}

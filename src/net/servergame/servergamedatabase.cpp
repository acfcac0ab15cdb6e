#include "net/servergame/servergamedatabase.h"

// Until the lobby's database interface is in the tree every table works without a database,
// which is what the server's no-database build does anyway.
namespace ServerGameDatabase {

std::shared_ptr<ServerDBInterface> NoAction()
{
    return {};
}

void AsyncCreateGame(const std::shared_ptr<ServerDBInterface> &, unsigned, const std::string &) {}

void SetGamePlayerPlace(const std::shared_ptr<ServerDBInterface> &, unsigned, unsigned, unsigned) {}

void SetPlayerLastGames(const std::shared_ptr<ServerDBInterface> &, unsigned, unsigned, const std::vector<int64_t> &,
                        const std::string &)
{
}

void EndGame(const std::shared_ptr<ServerDBInterface> &, unsigned) {}

void AsyncReportAvatar(const std::shared_ptr<ServerDBInterface> &, unsigned, unsigned, unsigned, const std::string &,
                       const std::string &, unsigned)
{
}

} // namespace ServerGameDatabase

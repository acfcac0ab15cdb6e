#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ServerDBInterface;

// The table's calls on the server database, in one place. An empty database object takes
// every call and does nothing.
namespace ServerGameDatabase {
// The database of every game but ranking games: it records nothing.
std::shared_ptr<ServerDBInterface> NoAction();
void AsyncCreateGame(const std::shared_ptr<ServerDBInterface> &db, unsigned gameId, const std::string &gameName);
void SetGamePlayerPlace(const std::shared_ptr<ServerDBInterface> &db, unsigned gameId, unsigned playerDBId,
                        unsigned place);
void SetPlayerLastGames(const std::shared_ptr<ServerDBInterface> &db, unsigned gameId, unsigned playerDBId,
                        const std::vector<int64_t> &lastGames, const std::string &clientAddress);
void EndGame(const std::shared_ptr<ServerDBInterface> &db, unsigned gameId);
void AsyncReportAvatar(const std::shared_ptr<ServerDBInterface> &db, unsigned reporterId, unsigned reportedId,
                       unsigned reportedDBId, const std::string &avatarHash, const std::string &avatarType,
                       unsigned reporterDBId);
} // namespace ServerGameDatabase

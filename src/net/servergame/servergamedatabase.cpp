/*
 * Passes a table's database calls on to whichever ServerDBInterface the caller holds. The
 * functions keep no state: the database object comes in with each call and is tested first, so
 * callers need no check of their own. Ranking games and others thus share the same calls and
 * differ only in the object they pass.
 */
#include "net/servergame/servergamedatabase.h"

#include "net/server/serverdbinterface.h"
#include "net/server/serverdbnoaction.h"

// Every call passes the table's game id as the request id, as the database expects.
namespace ServerGameDatabase {

std::shared_ptr<ServerDBInterface> NoAction()
{
    return std::make_shared<ServerDBNoAction>();
}

void AsyncCreateGame(const std::shared_ptr<ServerDBInterface> &db, unsigned gameId, const std::string &gameName)
{
    if (db)
        db->AsyncCreateGame(gameId, gameName);
}

void SetGamePlayerPlace(const std::shared_ptr<ServerDBInterface> &db, unsigned gameId, unsigned playerDBId,
                        unsigned place)
{
    if (db)
        db->SetGamePlayerPlace(gameId, playerDBId, place);
}

void SetPlayerLastGames(const std::shared_ptr<ServerDBInterface> &db, unsigned gameId, unsigned playerDBId,
                        const std::vector<int64_t> &lastGames, const std::string &clientAddress)
{
    if (db)
        db->SetPlayerLastGames(gameId, playerDBId, lastGames, clientAddress);
}

void EndGame(const std::shared_ptr<ServerDBInterface> &db, unsigned gameId)
{
    if (db)
        db->EndGame(gameId);
}

void AsyncReportAvatar(const std::shared_ptr<ServerDBInterface> &db, unsigned reporterId, unsigned reportedId,
                       unsigned reportedDBId, const std::string &avatarHash, const std::string &avatarType,
                       unsigned reporterDBId)
{
    // A reporter without a database id is passed as a null pointer rather than as 0. Otherwise the
    // pointer refers to this function's own parameter and is valid only until the call returns.
    if (db)
        db->AsyncReportAvatar(reporterId, reportedId, reportedDBId, avatarHash, avatarType,
                              reporterDBId != 0 ? &reporterDBId : nullptr);
}

} // namespace ServerGameDatabase

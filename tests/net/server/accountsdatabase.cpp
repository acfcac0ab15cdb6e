/*
 * Answers the lobby's database requests from a fixed map of accounts in memory. The answer is
 * worked out during the call but delivered by a handler posted to the I/O context, so the callback
 * is not entered before the request returns. Block and report requests are also written down as
 * text, under a mutex, so that a test can read them from another thread. The factory builds the
 * database for the lobby and keeps a reference to it for the test.
 */
#include "accountsdatabase.h"

#include <list>

#include <boost/asio/post.hpp>

namespace {
// The pointer is read at once and not kept, so it need only be valid during the call.
std::string OptionalId(const unsigned *id)
{
    return id ? std::to_string(*id) : "none";
}
}

AccountsDatabase::AccountsDatabase(ServerDBCallback &callback, std::shared_ptr<boost::asio::io_context> io,
                                   std::map<std::string, TestAccount> accounts)
    : m_callback(callback), m_io(std::move(io)), m_accounts(std::move(accounts))
{
}

void AccountsDatabase::AsyncPlayerLogin(unsigned requestId, const std::string &playerName)
{
    // The handlers capture the callback itself, not this object, so they can still run after the
    // database is gone; the callback has to outlive them.
    ServerDBCallback &callback = m_callback;
    auto account = m_accounts.find(playerName);
    if (account == m_accounts.end()) {
        boost::asio::post(*m_io, [&callback, requestId] { callback.PlayerLoginFailed(requestId); });
        return;
    }
    auto data = std::make_shared<DBPlayerData>();
    // The stored password is handed over with the id; nothing is compared here, and a name that is
    // in the map counts as success.
    data->id = account->second.dbId;
    data->password = account->second.password;
    boost::asio::post(*m_io, [&callback, requestId, data] { callback.PlayerLoginSuccess(requestId, data); });
}

void AccountsDatabase::AsyncQueryAdminPlayers(unsigned requestId)
{
    std::list<unsigned> admins;
    for (const auto &account : m_accounts) {
        if (account.second.admin)
            admins.push_back(account.second.dbId);
    }
    ServerDBCallback &callback = m_callback;
    boost::asio::post(*m_io, [&callback, requestId, admins] { callback.QueryAdminPlayersSuccess(requestId, admins); });
}

void AccountsDatabase::AsyncReportGame(unsigned requestId, unsigned replyId, const unsigned *creatorPlayerDBId,
                                       unsigned gameId, const std::string &gameName, const unsigned *byPlayerDBId)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // For example, a report by 4 on game 9 named Fun, with no creator id and reporter id 12,
        // becomes "report 4 9 none Fun 12".
        m_calls.push_back("report " + std::to_string(requestId) + " " + std::to_string(gameId) + " "
                          + OptionalId(creatorPlayerDBId) + " " + gameName + " " + OptionalId(byPlayerDBId));
    }
    ServerDBCallback &callback = m_callback;
    boost::asio::post(*m_io, [&callback, requestId, replyId] { callback.ReportGameSuccess(requestId, replyId); });
}

void AccountsDatabase::AsyncBlockPlayer(unsigned requestId, unsigned replyId, unsigned playerDBId, int valid,
                                        int active)
{
    // The map is keyed by name, so the id has to be searched for. An id that no account has leaves
    // this false and is answered with success.
    bool fails = false;
    for (const auto &account : m_accounts) {
        if (account.second.dbId == playerDBId)
            fails = account.second.blockFails;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded before the answer is posted, and whether or not the block will fail, so a test
        // that has seen the answer also finds the call.
        m_calls.push_back("block " + std::to_string(requestId) + " " + std::to_string(replyId) + " "
                          + std::to_string(playerDBId) + " " + std::to_string(valid) + " " + std::to_string(active));
    }
    ServerDBCallback &callback = m_callback;
    boost::asio::post(*m_io, [&callback, requestId, replyId, fails] {
        if (fails)
            callback.BlockPlayerFailed(requestId, replyId);
        else
            callback.BlockPlayerSuccess(requestId, replyId);
    });
}

std::vector<std::string> AccountsDatabase::Calls() const
{
    // The copy is made under the lock, so the caller can go through it while further requests are
    // being added.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

std::shared_ptr<ServerDBInterface> AccountsDatabaseFactory::CreateServerDBObject(
    ServerDBCallback &callback, std::shared_ptr<boost::asio::io_context> io)
{
    // The accounts are copied, not moved, so a further call starts from the same ones. Database()
    // then returns the newest object.
    m_database = std::make_shared<AccountsDatabase>(callback, std::move(io), m_accounts);
    return m_database;
}

#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "net/server/serverdbcallback.h"
#include "net/server/serverdbgeneric.h"
#include "net/server/serverdbnoaction.h"

// One registered player of the test database.
struct TestAccount
{
    unsigned dbId = 0;
    std::string password;
    bool admin = false;
    bool blockFails = false; // the database refuses to block this account
};

// A player database that knows a few accounts and answers like a real one: later, on the
// lobby's I/O context. Administrators come only from its admin query, as on a real server.
class AccountsDatabase : public ServerDBNoAction
{
public:
    AccountsDatabase(ServerDBCallback &callback, std::shared_ptr<boost::asio::io_context> io,
                     std::map<std::string, TestAccount> accounts);

    void AsyncPlayerLogin(unsigned requestId, const std::string &playerName) override;
    void AsyncQueryAdminPlayers(unsigned requestId) override;
    void AsyncReportGame(unsigned requestId, unsigned replyId, const unsigned *creatorPlayerDBId, unsigned gameId,
                         const std::string &gameName, const unsigned *byPlayerDBId) override;
    void AsyncBlockPlayer(unsigned requestId, unsigned replyId, unsigned playerDBId, int valid, int active) override;

    // Every block and report request, as "block <admin uid> <target uid> <db id> <valid> <active>"
    // and "report <reporter uid> <game id> <creator db id|none> <name> <reporter db id|none>".
    std::vector<std::string> Calls() const;

private:
    ServerDBCallback &m_callback;
    std::shared_ptr<boost::asio::io_context> m_io;
    const std::map<std::string, TestAccount> m_accounts;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

// Hands the lobby an AccountsDatabase; the test keeps the factory to look at the calls.
class AccountsDatabaseFactory : public ServerDBFactoryGeneric
{
public:
    explicit AccountsDatabaseFactory(std::map<std::string, TestAccount> accounts) : m_accounts(std::move(accounts)) {}

    std::shared_ptr<ServerDBInterface> CreateServerDBObject(ServerDBCallback &callback,
                                                            std::shared_ptr<boost::asio::io_context> io) override;
    std::shared_ptr<AccountsDatabase> Database() const { return m_database; }

private:
    std::map<std::string, TestAccount> m_accounts;
    std::shared_ptr<AccountsDatabase> m_database;
};

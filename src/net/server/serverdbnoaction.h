/*
 * Swallows the whole database interface in empty bodies, so code written against it runs unchanged
 * when nothing is to be stored, with no test for a missing database. Unlike ServerDBGeneric it
 * does not even refuse a request: code that waits for a callback would wait for good. It has no
 * state, so one object can be shared between users and threads without a lock.
 */
#pragma once

#include "net/server/serverdbinterface.h"

// A database that stores nothing and never answers; the tables of unranked games use it.
class ServerDBNoAction : public ServerDBInterface
{
public:
    void Init(const std::string &, const std::string &, const std::string &, const std::string &,
              const std::string &) override {}
    void Start() override {}
    void Stop() override {}
    void AsyncPlayerLogin(unsigned, const std::string &) override {}
    void AsyncCheckAvatarBlacklist(unsigned, const std::string &) override {}
    void PlayerPostLogin(unsigned, const std::string &, const std::string &) override {}
    void PlayerLogout(unsigned) override {}
    void AsyncCreateGame(unsigned, const std::string &) override {}
    void SetGamePlayerPlace(unsigned, unsigned, unsigned) override {}
    void SetPlayerLastGames(unsigned, unsigned, const std::vector<int64_t> &, const std::string &) override {}
    void EndGame(unsigned) override {}
    void AsyncReportAvatar(unsigned, unsigned, unsigned, const std::string &, const std::string &,
                           const unsigned *) override {}
    void AsyncReportGame(unsigned, unsigned, const unsigned *, unsigned, const std::string &,
                         const unsigned *) override {}
    void AsyncQueryAdminPlayers(unsigned) override {}
    void AsyncBlockPlayer(unsigned, unsigned, unsigned, int, int) override {}
};

#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/qt/shell/session.h"
#include "gui/qt/shell/sessionclient.h"

// A network client that records every request the Session passes on, as a short text such
// as "voteKick(1)", and answers the look-ups from the records a test puts in.
class FakeSessionClient : public SessionClient
{
public:
    std::vector<std::string> calls;
    unsigned currentGameId = 7;
    unsigned uniquePlayerId = 100;
    bool removedFromGame = false;
    GameInfo game;
    std::map<unsigned, PlayerInfo> players;

    void stop() override { calls.push_back("stop"); }
    void sendLeaveCurrentGame() override { calls.push_back("sendLeaveCurrentGame"); }
    void showMyCards() override { calls.push_back("showMyCards"); }
    void sendGameChatMessage(const std::string &text) override { calls.push_back("gameChat(" + text + ")"); }
    void sendLobbyChatMessage(const std::string &text) override { calls.push_back("lobbyChat(" + text + ")"); }
    void sendPrivateChatMessage(unsigned id, const std::string &text) override
    {
        calls.push_back("privateChat(" + std::to_string(id) + "," + text + ")");
    }
    void startVoteKickPlayer(unsigned id) override { calls.push_back("startVoteKick(" + std::to_string(id) + ")"); }
    void voteKick(bool yes) override { calls.push_back(yes ? "voteKick(1)" : "voteKick(0)"); }
    void resetNetworkTimeout() override { calls.push_back("resetNetworkTimeout"); }
    void reportBadAvatar(unsigned id, const std::string &hash) override
    {
        calls.push_back("reportBadAvatar(" + std::to_string(id) + "," + hash + ")");
    }
    unsigned getCurrentGameId() const override { return currentGameId; }
    bool isRemovedFromGame() const override { return removedFromGame; }
    unsigned getUniquePlayerId() const override { return uniquePlayerId; }
    GameInfo getGameInfo(unsigned id) const override { return id == currentGameId ? game : GameInfo(); }
    PlayerInfo getPlayerInfo(unsigned id) const override
    {
        auto found = players.find(id);
        if (found != players.end())
            return found->second;
        PlayerInfo unknown;
        unknown.playerName = "#" + std::to_string(id);
        return unknown;
    }

    int count(const std::string &call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
};

// An internal server that records that it was stopped.
class FakeSessionServer : public SessionServer
{
public:
    int stops = 0;
    bool stop() override
    {
        ++stops;
        return true;
    }
};

// A Session without GUI or game history that holds a fresh fake client of the given game type.
struct SessionWithFakeClient
{
    SessionWithFakeClient(ConfigFile *config, int gameType)
        : session(std::make_shared<Session>(nullptr, config, nullptr))
        , client(std::make_shared<FakeSessionClient>())
    {
        session->attachNetworkClient(client, gameType);
    }
    std::shared_ptr<Session> session;
    std::shared_ptr<FakeSessionClient> client;
};

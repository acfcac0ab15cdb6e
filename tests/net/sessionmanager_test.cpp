// The server's session tables: look-ups, counts and broadcasts by state mask, over websocket
// sessions whose endpoint records exactly which connections were reached.

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "core/tavolexexception.h"
#include "engine/playerdata.h"
#include "net/netpacket.h"
#include "net/senderhelper.h"
#include "net/sessiondata.h"
#include "net/sessionmanager.h"
#include "net/websendbuffer.h"
#include "support/fakewebsocketendpoint.h"
#include "support/recordingsessioncallback.h"
#include "support/testpackets.h"

namespace {

using State = SessionData::State;

class SessionManagerTest : public ::testing::Test
{
protected:
    // A session in the given state, with a player of that name and unique id when the name is
    // not empty.
    std::shared_ptr<SessionData> Make(unsigned id, unsigned state, const std::string &name = "",
                                      PlayerRights rights = playerRightsNormal, const std::string &address = "")
    {
        std::shared_ptr<SessionData> session = endpoint->MakeSession(id, callback, io);
        session->SetState(static_cast<State>(state));
        session->SetClientAddr(address.empty() ? "10.0.0." + std::to_string(id) : address);
        if (!name.empty())
            session->SetPlayerData(Player(id, name, rights));
        return session;
    }

    static std::shared_ptr<PlayerData> Player(unsigned uniqueId, const std::string &name,
                                              PlayerRights rights = playerRightsNormal)
    {
        auto player = std::make_shared<PlayerData>(uniqueId, 0, playerTypeHuman, rights, false);
        player->SetName(name);
        return player;
    }

    static int ErrorIdOf(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const ServerException &e) {
            return e.GetErrorId();
        }
        return 0;
    }

    // Broadcasts only store their frames; the sender's flush handler sends them.
    void Flush()
    {
        senderIo->restart();
        senderIo->run();
    }

    boost::asio::io_context io;
    RecordingSessionCallback callback;
    std::shared_ptr<FakeWebSocketEndpoint> endpoint = std::make_shared<FakeWebSocketEndpoint>();
    std::shared_ptr<boost::asio::io_context> senderIo = std::make_shared<boost::asio::io_context>();
    SenderHelper sender{senderIo};
    SessionManager manager;
};

TEST_F(SessionManagerTest, AddRemoveAndFindById)
{
    auto first = Make(7, SessionData::SessionStateInit);
    manager.AddSession(first);
    EXPECT_EQ(ErrorIdOf([&] { manager.AddSession(Make(7, SessionData::SessionStateLobby)); }), 17);
    EXPECT_EQ(manager.GetRawSessionCount(), 1u);
    EXPECT_EQ(manager.GetSessionById(7), first);
    EXPECT_FALSE(manager.GetSessionById(8));

    manager.SetSessionPlayerData(7, Player(70, "ann"));
    manager.SetSessionPlayerData(8, Player(80, "bob")); // no such session: nothing happens
    ASSERT_TRUE(first->GetPlayerData());
    EXPECT_EQ(first->GetPlayerData()->GetName(), "ann");

    EXPECT_TRUE(manager.RemoveSession(7));
    EXPECT_FALSE(manager.RemoveSession(7));
    EXPECT_EQ(manager.GetRawSessionCount(), 0u);
}

TEST_F(SessionManagerTest, CountsAndListsFollowTheStateMasks)
{
    manager.AddSession(Make(1, SessionData::SessionStateGame, "player", playerRightsNormal));
    manager.AddSession(Make(2, SessionData::SessionStateSpectating, "watcher"));
    manager.AddSession(Make(3, SessionData::SessionStateSpectatingWaiting, "waiter"));
    manager.AddSession(Make(4, SessionData::SessionStateClosed, "gone"));

    EXPECT_EQ(manager.GetSessionCountWithState(24), 2u);
    EXPECT_EQ(manager.GetSessionCountWithState(56), 3u);
    EXPECT_EQ(manager.GetSessionCountWithState(SessionData::SessionStateLobby), 0u);
    EXPECT_TRUE(manager.HasSessionWithState(SessionData::SessionStateClosed));
    EXPECT_FALSE(manager.HasSessionWithState(SessionData::SessionStateLobby));

    const auto players = manager.GetPlayerDataList();
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players.front()->GetName(), "player");
    std::vector<std::string> spectators;
    for (const auto &p : manager.GetSpectatorDataList())
        spectators.push_back(p->GetName());
    EXPECT_EQ(spectators, (std::vector<std::string>{"watcher", "waiter"}));
    EXPECT_EQ(manager.GetPlayerIdList(56), (std::list<unsigned>{1, 2, 3}));

    // A session in the mask without player data gives no id (and no crash).
    manager.AddSession(Make(5, SessionData::SessionStateSpectating));
    EXPECT_EQ(manager.GetPlayerIdList(16), (std::list<unsigned>{2}));
    // ...but a player or spectator list cannot be made without it, nor with an empty name.
    EXPECT_EQ(ErrorIdOf([&] { manager.GetSpectatorDataList(); }), 112);
    manager.AddSession(Make(6, SessionData::SessionStateGame));
    manager.SetSessionPlayerData(6, Player(6, ""));
    EXPECT_EQ(ErrorIdOf([&] { manager.GetPlayerDataList(); }), 112);

    manager.GetSessionById(1)->SetReadyFlag();
    manager.GetSessionById(3)->SetReadyFlag();
    EXPECT_EQ(manager.CountReadySessions(), 2u);
    manager.ResetAllReadyFlags();
    EXPECT_EQ(manager.CountReadySessions(), 0u);
}

TEST_F(SessionManagerTest, BroadcastsReachExactlyTheOpenSessionsOfTheMask)
{
    // One session per state; session 9 is in the lobby but has unsubscribed from lobby messages.
    const std::vector<std::pair<unsigned, unsigned>> sessions = {
        {1, SessionData::SessionStateInit},       {2, SessionData::SessionStateReceivingAvatar},
        {3, SessionData::SessionStateLobby},      {4, SessionData::SessionStateGame},
        {5, SessionData::SessionStateSpectating}, {6, SessionData::SessionStateSpectatingWaiting},
        {7, SessionData::SessionStateClosed},     {9, SessionData::SessionStateLobby}};
    for (const auto &s : sessions)
        manager.AddSession(Make(s.first, s.second, "p" + std::to_string(s.first)));
    manager.GetSessionById(9)->ResetWantsLobbyMsg();
    manager.GetSessionById(5)->ResetWantsLobbyMsg();

    struct Case
    {
        unsigned mask;
        std::vector<unsigned> all, lobbyMsg, allButFive;
    };
    const std::vector<Case> cases = {
        {4, {3, 9}, {3}, {3, 9}},
        {8, {4}, {4}, {4}},
        {16, {5}, {}, {}},
        {24, {4, 5}, {4}, {4}},
        {48, {5, 6}, {6}, {6}},
        {56, {4, 5, 6}, {4, 6}, {4, 6}},
        {255, {1, 2, 3, 4, 5, 6, 9}, {1, 2, 3, 4, 6}, {1, 2, 3, 4, 6, 9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("mask " + std::to_string(c.mask));
        endpoint->ClearRecords();
        manager.SendToAllSessions(sender, chatPacket("all"), c.mask);
        Flush();
        EXPECT_EQ(endpoint->Reached(), c.all);
        endpoint->ClearRecords();
        manager.SendLobbyMsgToAllSessions(sender, chatPacket("lobby"), c.mask);
        Flush();
        EXPECT_EQ(endpoint->Reached(), c.lobbyMsg);
        endpoint->ClearRecords();
        manager.SendToAllButOneSessions(sender, chatPacket("others"), 5, c.mask);
        Flush();
        EXPECT_EQ(endpoint->Reached(), c.allButFive);
    }
    // Every receiver got the one message, whole.
    endpoint->ClearRecords();
    auto packet = chatPacket("shared");
    manager.SendToAllSessions(sender, packet, 56);
    Flush();
    for (unsigned id : {4u, 5u, 6u})
        EXPECT_EQ(endpoint->Sent(id), (std::vector<std::string>{packet->ToString()}));
}

// A table's few receivers are written to at once, like a direct packet; a fan-out to more
// waits for the sender's flush handler, which writes it in slices.
TEST_F(SessionManagerTest, ABroadcastToAFewIsWrittenAtOnceAndToManyByTheFlushHandler)
{
    for (size_t receivers : {size_t(2), SessionManager::ImmediateBroadcastSessions,
                             SessionManager::ImmediateBroadcastSessions + 1}) {
        SCOPED_TRACE(std::to_string(receivers) + " receivers");
        SessionManager table;
        std::vector<unsigned> ids;
        for (unsigned id = 1; id <= receivers; ++id) {
            table.AddSession(Make(id, SessionData::SessionStateGame, "p" + std::to_string(id)));
            ids.push_back(id);
        }
        endpoint->ClearRecords();
        table.SendToAllSessions(sender, chatPacket("move"), SessionData::SessionStateGame);
        const bool atOnce = receivers <= SessionManager::ImmediateBroadcastSessions;
        EXPECT_EQ(endpoint->Reached(), atOnce ? ids : std::vector<unsigned>{});
        Flush();
        EXPECT_EQ(endpoint->Reached(), ids);
        table.Clear();
    }
}

TEST_F(SessionManagerTest, LookUpsByNameIdAndAddress)
{
    manager.AddSession(Make(1, SessionData::SessionStateInit, "carol"));
    manager.AddSession(Make(2, SessionData::SessionStateLobby, "dave"));
    manager.AddSession(Make(3, SessionData::SessionStateGame, "dave"));
    manager.AddSession(Make(4, SessionData::SessionStateLobby, "Eve"));

    // Names compare byte for byte; connecting sessions are not found by name.
    EXPECT_FALSE(manager.GetSessionByPlayerName("carol"));
    EXPECT_EQ(manager.GetSessionByPlayerName("dave")->GetId(), 2u);
    EXPECT_FALSE(manager.GetSessionByPlayerName("eve"));
    EXPECT_TRUE(manager.IsPlayerConnected("Eve"));
    EXPECT_FALSE(manager.IsPlayerConnected("carol"));

    EXPECT_FALSE(manager.GetSessionByUniquePlayerId(1, false));
    EXPECT_EQ(manager.GetSessionByUniquePlayerId(1, true)->GetId(), 1u);
    EXPECT_EQ(manager.GetSessionByUniquePlayerId(3)->GetId(), 3u);
    EXPECT_TRUE(manager.IsPlayerConnected(4u));
    EXPECT_FALSE(manager.IsPlayerConnected(1u));
    EXPECT_FALSE(manager.IsPlayerConnected(99u));

    EXPECT_TRUE(manager.IsClientAddressConnected("10.0.0.1"));
    EXPECT_FALSE(manager.IsClientAddressConnected("10.0.0.10"));

    // A logged-in session without player data is an error for the name look-up only.
    manager.AddSession(Make(0, SessionData::SessionStateLobby));
    EXPECT_EQ(ErrorIdOf([&] { manager.GetSessionByPlayerName("dave"); }), 112);
    EXPECT_EQ(ErrorIdOf([&] { manager.IsPlayerConnected("dave"); }), 112);
    EXPECT_EQ(manager.GetSessionByUniquePlayerId(3)->GetId(), 3u);
}

// The look-ups go through an index that follows the sessions in and out of a table and the
// players given to them, and looks at the sessions it names only.
TEST_F(SessionManagerTest, LookUpsFollowSessionsAndPlayersAndVisitOnlyTheirOwn)
{
    SessionManager table;
    auto ann = Make(3, SessionData::SessionStateLobby, "Ann");
    auto late = Make(5, SessionData::SessionStateLobby);
    manager.AddSession(ann);
    manager.AddSession(late);
    for (unsigned id = 100; id < 200; ++id)
        manager.AddSession(Make(id, SessionData::SessionStateLobby, "idle" + std::to_string(id)));

    // A player given through the table is found by id and name; the one he replaces is not.
    manager.SetSessionPlayerData(5, Player(50, "Bob"));
    EXPECT_EQ(manager.GetSessionByUniquePlayerId(50), late);
    EXPECT_EQ(manager.GetSessionByPlayerName("Bob"), late);
    manager.SetSessionPlayerData(5, Player(51, "Bea"));
    EXPECT_FALSE(manager.GetSessionByUniquePlayerId(50));
    EXPECT_FALSE(manager.GetSessionByPlayerName("Bob"));
    EXPECT_EQ(manager.GetSessionByPlayerName("Bea"), late);

    // A session that moves to another table is found there only, and back again.
    ASSERT_TRUE(manager.RemoveSession(3));
    table.AddSession(ann);
    EXPECT_FALSE(manager.GetSessionByUniquePlayerId(3));
    EXPECT_FALSE(manager.GetSessionByPlayerName("Ann"));
    EXPECT_FALSE(manager.IsClientAddressConnected("10.0.0.3"));
    EXPECT_EQ(table.GetSessionByUniquePlayerId(3), ann);
    EXPECT_EQ(table.GetSessionByPlayerName("Ann"), ann);
    EXPECT_TRUE(table.IsClientAddressConnected("10.0.0.3"));
    ASSERT_TRUE(table.RemoveSession(3));
    manager.AddSession(ann);
    EXPECT_FALSE(table.GetSessionByPlayerName("Ann"));
    EXPECT_EQ(manager.GetSessionByPlayerName("Ann"), ann);

    // Two sessions of one player: the lower session id, unless it is still connecting and
    // those are left out.
    auto again = endpoint->MakeSession(2, callback, io);
    again->SetPlayerData(ann->GetPlayerData());
    manager.AddSession(again);
    EXPECT_EQ(manager.GetSessionByUniquePlayerId(3, true), again);
    EXPECT_EQ(manager.GetSessionByUniquePlayerId(3, false), ann);
    again->SetState(SessionData::SessionStateLobby);
    EXPECT_EQ(manager.GetSessionByPlayerName("Ann"), again);

    // Neither an unknown id, nor an unknown name, nor an address looks at anybody else's session.
    const uint64_t before = manager.LookUpVisits();
    EXPECT_FALSE(manager.GetSessionByUniquePlayerId(999));
    EXPECT_FALSE(manager.GetSessionByPlayerName("nobody"));
    EXPECT_FALSE(manager.IsClientAddressConnected("192.0.2.99"));
    EXPECT_EQ(manager.GetSessionByUniquePlayerId(150)->GetId(), 150u);
    EXPECT_TRUE(manager.IsClientAddressConnected("10.0.0.150"));
    EXPECT_EQ(manager.LookUpVisits() - before, 2u);

    // Nothing is found once the sessions have left.
    manager.RemoveSession(2);
    manager.RemoveSession(3);
    EXPECT_FALSE(manager.GetSessionByUniquePlayerId(3, true));
    EXPECT_FALSE(manager.GetSessionByPlayerName("Ann"));
    manager.Clear();
    EXPECT_FALSE(manager.GetSessionByPlayerName("Bea"));
    EXPECT_FALSE(manager.GetSessionByUniquePlayerId(150));
}

TEST_F(SessionManagerTest, GuestsAreLimitedByAddressAndNumber)
{
    manager.AddSession(Make(1, SessionData::SessionStateLobby, "guest1", playerRightsGuest, "192.0.2.1"));
    manager.AddSession(Make(2, SessionData::SessionStateLobby, "member", playerRightsNormal, "192.0.2.2"));
    manager.AddSession(Make(3, SessionData::SessionStateInit, "", playerRightsGuest, "192.0.2.3"));
    EXPECT_FALSE(manager.IsGuestAllowedToConnect("192.0.2.1"));
    EXPECT_TRUE(manager.IsGuestAllowedToConnect("192.0.2.2")); // a member there is no guest
    EXPECT_TRUE(manager.IsGuestAllowedToConnect("192.0.2.3")); // no player data yet

    for (unsigned id = 10; id < 58; ++id) // 49 guests with the first one
        manager.AddSession(Make(id, SessionData::SessionStateLobby, "g" + std::to_string(id), playerRightsGuest));
    EXPECT_TRUE(manager.IsGuestAllowedToConnect("198.51.100.1"));
    manager.AddSession(Make(58, SessionData::SessionStateLobby, "g58", playerRightsGuest));
    EXPECT_FALSE(manager.IsGuestAllowedToConnect("198.51.100.1"));
}

TEST_F(SessionManagerTest, ClearClosesEverySessionWithoutCallingItsOwner)
{
    std::vector<std::shared_ptr<SessionData>> kept;
    for (unsigned id = 1; id <= 3; ++id) {
        kept.push_back(Make(id, SessionData::SessionStateLobby));
        manager.AddSession(kept.back());
    }
    manager.Clear();
    EXPECT_EQ(manager.GetRawSessionCount(), 0u);
    for (const auto &session : kept) {
        EXPECT_EQ(session->GetState(), SessionData::SessionStateClosed);
        EXPECT_EQ(endpoint->CloseReasons(session->GetId()),
                  (std::vector<std::string>{"Tavolex server closed the connection."}));
    }
    EXPECT_TRUE(callback.Events().empty());

    // Dropping a manager closes what it still holds.
    auto atTable = Make(4, SessionData::SessionStateGame);
    {
        SessionManager table;
        table.AddSession(atTable);
    }
    EXPECT_EQ(atTable->GetState(), SessionData::SessionStateClosed);
    EXPECT_EQ(endpoint->CloseReasons(4).size(), 1u);
}

TEST_F(SessionManagerTest, ForEachSurvivesRemovalsAndExceptions)
{
    for (unsigned id = 1; id <= 5; ++id)
        manager.AddSession(Make(id, SessionData::SessionStateLobby));
    std::vector<unsigned> visited;
    manager.ForEach([&](std::shared_ptr<SessionData> session) {
        visited.push_back(session->GetId());
        if (session->GetId() == 2) {
            manager.RemoveSession(2); // itself
            manager.RemoveSession(3); // the next one
        }
        if (session->GetId() == 4)
            throw std::runtime_error("boom");
    });
    EXPECT_EQ(visited, (std::vector<unsigned>{1, 2, 4, 5}));
    EXPECT_EQ(manager.GetRawSessionCount(), 3u);

    manager.ForEach(nullptr); // an empty function throws inside; the walk logs and ends normally
    EXPECT_EQ(manager.GetRawSessionCount(), 3u);
}

// Several threads at once add, remove, look up, count and broadcast. Sessions that stay in
// the table the whole time get every broadcast of their mask exactly once; sessions outside
// the mask get none, however the table changes around them.
TEST_F(SessionManagerTest, ConcurrentUseKeepsTheTableAndTheBroadcastsExact)
{
    constexpr unsigned lobbySessions = 8;
    constexpr int broadcastsPerThread = 100;
    for (unsigned id = 1; id <= lobbySessions; ++id)
        manager.AddSession(Make(id, SessionData::SessionStateLobby, "lobby" + std::to_string(id)));

    std::atomic<bool> go{false};
    std::atomic<int> lookUpsFound{0};
    std::vector<std::thread> threads;
    // Two threads add and remove their own sessions at a table (never in mask 4).
    for (unsigned t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            while (!go) {}
            for (unsigned round = 0; round < 200; ++round) {
                const unsigned id = 1000 + t * 1000 + round;
                manager.AddSession(Make(id, round % 2 ? SessionData::SessionStateGame : SessionData::SessionStateSpectating,
                                        "table" + std::to_string(id)));
                if (round % 3 == 0)
                    manager.SetSessionPlayerData(id, Player(id, "renamed" + std::to_string(id)));
                if (round % 4 != 0)
                    manager.RemoveSession(id);
            }
        });
    }
    // Two threads broadcast to the lobby.
    for (unsigned t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            while (!go) {}
            for (int i = 0; i < broadcastsPerThread; ++i) {
                manager.SendToAllSessions(sender, chatPacket("to the lobby"), SessionData::SessionStateLobby);
                manager.SendLobbyMsgToAllSessions(sender, chatPacket("lobby list"), SessionData::SessionStateLobby);
            }
        });
    }
    // One thread looks up, counts and walks.
    threads.emplace_back([&] {
        while (!go) {}
        for (int i = 0; i < 300; ++i) {
            if (manager.GetSessionByPlayerName("lobby3"))
                ++lookUpsFound;
            manager.GetSessionByUniquePlayerId(1000 + i, true);
            manager.IsClientAddressConnected("10.0.0.5");
            manager.GetSessionCountWithState(56);
            manager.GetPlayerIdList(24);
            manager.ForEach([](std::shared_ptr<SessionData> session) { session->WantsLobbyMsg(); });
            manager.GetAllSessions();
        }
    });
    go = true;
    for (auto &thread : threads)
        thread.join();

    EXPECT_EQ(lookUpsFound, 300);
    Flush();
    for (unsigned id = 1; id <= lobbySessions; ++id)
        EXPECT_EQ(endpoint->Sent(id).size(), 4u * broadcastsPerThread) << "session " << id;
    std::vector<unsigned> expected;
    for (unsigned id = 1; id <= lobbySessions; ++id)
        expected.push_back(id);
    EXPECT_EQ(endpoint->Reached(), expected); // no table session was ever reached
    // Exactly the sessions that were not removed are left: every fourth round of each adder.
    EXPECT_EQ(manager.GetRawSessionCount(), lobbySessions + 2 * 50);
    EXPECT_EQ(manager.GetSessionCountWithState(SessionData::SessionStateLobby), lobbySessions);
}

} // namespace

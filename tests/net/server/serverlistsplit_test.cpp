#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lobbyrequests.h"
#include "lobbytestserver.h"
#include "net/server/serverlobbythread.h"

namespace {

using T = TavolexMessage;

// A full table with every spectator it takes, a name of the longest kind and player ids of
// four bytes on the wire: its game-list entry cannot go out as one message, and a client
// that logs in must still learn every player and spectator, each message within the frame.
TEST(ServerLobbyLists, AFullTableWithAHundredSpectatorsIsListedWithinTheFrame)
{
    LobbyTestServer server;
    // Ids above 2^21 take four bytes each.
    server.RunOnLobby([&server] {
        for (unsigned i = 0; i < (1u << 21); ++i)
            server.Lobby().GetNextUniquePlayerId();
    });

    LobbyTestClient creator(server.Port());
    std::shared_ptr<NetPacket> ack = creator.Login(PlayerInit("Creator"));
    ASSERT_TRUE(ack && ack->GetEnvelope()->has_initackmessage());
    const unsigned creatorId = ack->GetEnvelope()->initackmessage().yourplayerid();
    ASSERT_GT(creatorId, 1u << 21);
    NetGameInfo info = GameInfo(std::string(64, 'N'));
    info.set_maxnumberofplayers(10);
    info.set_allowspectators(true);
    const unsigned gameId = CreateAndJoin(creator, info);
    ASSERT_NE(gameId, 0u);

    std::set<unsigned> players{creatorId};
    std::set<unsigned> spectators;
    std::vector<std::unique_ptr<LobbyTestClient>> watching;
    for (int i = 0; i < 100; ++i) {
        // Each from an address of its own: one address has at most 64 sessions.
        watching.push_back(std::make_unique<LobbyTestClient>(server.Port(), false, "127.0.1." + std::to_string(i + 1)));
        const unsigned id = watching.back()->LoginGuest("S" + std::to_string(i));
        ASSERT_NE(id, 0u);
        watching.back()->Send(*JoinGame(gameId, "", true));
        ASSERT_EQ(FailureOf(JoinAnswer(*watching.back())), 0) << i;
        spectators.insert(id);
    }
    // The table starts filled up with computer players.
    std::shared_ptr<NetPacket> initial = StartWithComputerPlayers(creator, gameId);
    ASSERT_TRUE(initial);
    for (unsigned id : initial->GetEnvelope()->gamestartinitialmessage().playerseats())
        players.insert(id);
    ASSERT_EQ(players.size(), 10u);

    // Every message is read through a receiver that refuses anything over the frame.
    LobbyTestClient newcomer(server.Port());
    const unsigned newcomerId = newcomer.LoginGuest("Newcomer");
    ASSERT_NE(newcomerId, 0u);
    std::set<unsigned> listedPlayers;
    std::set<unsigned> listedSpectators;
    std::set<unsigned> knownPlayers;
    int entries = 0;
    while (!knownPlayers.count(newcomerId)) { // the newcomer's own entry comes last
        std::shared_ptr<NetPacket> packet = newcomer.Receive();
        ASSERT_TRUE(packet) << "a message was missing or too large";
        const T &envelope = *packet->GetEnvelope();
        if (envelope.has_playerlistmessage()) {
            knownPlayers.insert(envelope.playerlistmessage().playerid());
        } else if (envelope.has_gamelistnewmessage()) {
            ++entries;
            const GameListNewMessage &entry = envelope.gamelistnewmessage();
            EXPECT_EQ(entry.gameid(), gameId);
            EXPECT_EQ(entry.gamemode(), netGameStarted);
            EXPECT_EQ(entry.gameinfo().gamename(), info.gamename());
            listedPlayers.insert(entry.playerids().begin(), entry.playerids().end());
            listedSpectators.insert(entry.spectatorids().begin(), entry.spectatorids().end());
        } else if (envelope.has_gamelistspectatorjoinedmessage()) {
            EXPECT_EQ(envelope.gamelistspectatorjoinedmessage().gameid(), gameId);
            EXPECT_TRUE(listedSpectators.insert(envelope.gamelistspectatorjoinedmessage().playerid()).second);
        }
    }
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(listedPlayers, players);
    EXPECT_EQ(listedSpectators, spectators);
    // The player list names every human: the creator, the spectators and the newcomer.
    std::set<unsigned> humans = spectators;
    humans.insert(creatorId);
    humans.insert(newcomerId);
    EXPECT_EQ(knownPlayers, humans);
}

} // namespace

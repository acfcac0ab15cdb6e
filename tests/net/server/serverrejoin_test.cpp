#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lobbyrequests.h"
#include "lobbytestserver.h"

namespace {

using T = TavolexMessage;

std::shared_ptr<NetPacket> Rejoin(unsigned gameId)
{
    auto packet = EmptyPacket(T::Type_RejoinExistingGameMessage);
    packet->GetEnvelope()->mutable_rejoinexistinggamemessage()->set_gameid(gameId);
    return packet;
}

InitMessage ReturningInit(const std::string &name, const std::string &lastSessionId)
{
    InitMessage init = PlayerInit(name);
    if (!lastSessionId.empty())
        init.set_mylastsessionid(lastSessionId);
    return init;
}

// Ann and Carl sit at a running table with a computer player (Carl keeps the table open
// while Ann is away); her session id is the key to her seat, her name is not.
TEST(ServerRejoin, OnlyTheSessionIdOfASeatWithChipsLeadsBackToIt)
{
    LobbyTestServer server;
    LobbyTestClient ann(server.Port());
    std::shared_ptr<NetPacket> ack = ann.Login(PlayerInit("Ann"));
    ASSERT_TRUE(ack && ack->GetEnvelope()->has_initackmessage());
    const std::string sessionId = ack->GetEnvelope()->initackmessage().yoursessionid();
    NetGameInfo info = GameInfo("Long evening");
    info.set_maxnumberofplayers(3);
    const unsigned gameId = CreateAndJoin(ann, info);
    ASSERT_NE(gameId, 0u);
    LobbyTestClient carl(server.Port());
    ASSERT_TRUE(carl.Login(PlayerInit("Carl")));
    carl.Send(*JoinGame(gameId, "", false));
    ASSERT_EQ(FailureOf(JoinAnswer(carl)), 0);
    ASSERT_TRUE(StartWithComputerPlayers(ann, gameId, {&carl}));

    // Without her session id a second "Ann" is somebody else using her name.
    std::string wrongId = sessionId;
    wrongId[0] = static_cast<char>(wrongId[0] ^ 1);
    for (const std::string &lastId : {std::string(), wrongId}) {
        SCOPED_TRACE(lastId.empty() ? "no session id" : "another session id");
        LobbyTestClient impostor(server.Port());
        std::shared_ptr<NetPacket> answer = impostor.Login(ReturningInit("Ann", lastId));
        ASSERT_TRUE(answer && answer->GetEnvelope()->has_errormessage());
        EXPECT_EQ(answer->GetEnvelope()->errormessage().errorreason(), ErrorMessage::initPlayerNameInUse);
    }

    // With it she is offered her table, and the session she left behind ends.
    LobbyTestClient back(server.Port());
    std::shared_ptr<NetPacket> answer = back.Login(ReturningInit("Ann", sessionId));
    ASSERT_TRUE(answer && answer->GetEnvelope()->has_initackmessage());
    EXPECT_EQ(answer->GetEnvelope()->initackmessage().rejoingameid(), gameId);
    EXPECT_NE(answer->GetEnvelope()->initackmessage().yoursessionid(), sessionId);
    EXPECT_TRUE(ann.WaitForClose());

    // A player who never sat there is turned away by the running table; an unknown game by
    // the lobby.
    LobbyTestClient bob(server.Port());
    ASSERT_NE(bob.LoginGuest("Bob"), 0u);
    bob.Send(*Rejoin(gameId));
    std::shared_ptr<NetPacket> removed = bob.ReceiveType(T::Type_RemovedFromGameMessage);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->GetEnvelope()->removedfromgamemessage().gameid(), gameId);
    EXPECT_EQ(removed->GetEnvelope()->removedfromgamemessage().removedfromgamereason(), RemovedFromGameMessage::gameIsRunning);
    back.Send(*Rejoin(gameId + 7));
    std::shared_ptr<NetPacket> failed = JoinAnswer(back);
    EXPECT_EQ(FailureOf(failed), JoinGameFailedMessage::invalidGame);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->GetEnvelope()->joingamefailedmessage().gameid(), gameId + 7);

    // Ann takes her seat back.
    back.Send(*Rejoin(gameId));
    std::shared_ptr<NetPacket> joined = JoinAnswer(back);
    ASSERT_EQ(FailureOf(joined), 0);
    EXPECT_EQ(joined->GetEnvelope()->joingameackmessage().gameid(), gameId);
    EXPECT_TRUE(back.ReceiveType(T::Type_StartEventMessage));
}

} // namespace

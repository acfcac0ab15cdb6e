#include <map>
#include <memory>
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

// Carl's connection breaks at a running table: his seat and chips stay for his return, and
// the server still names him to whoever asks, as the tables show his seat. An id no one
// has is still unknown.
TEST(ServerRejoin, APlayerWhoLostHisConnectionIsStillNamedWhileHeHasASeat)
{
    LobbyTestServer server;
    LobbyTestClient ann(server.Port());
    ASSERT_TRUE(ann.Login(PlayerInit("Ann")));
    NetGameInfo info = GameInfo("Long evening");
    info.set_maxnumberofplayers(3);
    const unsigned gameId = CreateAndJoin(ann, info);
    ASSERT_NE(gameId, 0u);
    auto carl = std::make_unique<LobbyTestClient>(server.Port());
    std::shared_ptr<NetPacket> ack = carl->Login(PlayerInit("Carl"));
    ASSERT_TRUE(ack && ack->GetEnvelope()->has_initackmessage());
    const unsigned carlId = ack->GetEnvelope()->initackmessage().yourplayerid();
    carl->Send(*JoinGame(gameId, "", false));
    ASSERT_EQ(FailureOf(JoinAnswer(*carl)), 0);
    ASSERT_TRUE(StartWithComputerPlayers(ann, gameId, {carl.get()}));

    carl.reset();
    std::shared_ptr<NetPacket> left;
    do
        left = ann.ReceiveType(T::Type_GamePlayerLeftMessage);
    while (left && left->GetEnvelope()->gameplayerleftmessage().playerid() != carlId);
    ASSERT_TRUE(left) << "the table did not see Carl go";

    const unsigned nobody = carlId + 1000;
    auto request = EmptyPacket(T::Type_PlayerInfoRequestMessage);
    request->GetEnvelope()->mutable_playerinforequestmessage()->add_playerids(carlId);
    request->GetEnvelope()->mutable_playerinforequestmessage()->add_playerids(nobody);
    ann.Send(*request);
    std::map<unsigned, std::shared_ptr<NetPacket>> replies;
    while (replies.size() < 2) {
        std::shared_ptr<NetPacket> reply = ann.ReceiveType(T::Type_PlayerInfoReplyMessage);
        ASSERT_TRUE(reply) << replies.size() << " of 2 replies";
        replies[reply->GetEnvelope()->playerinforeplymessage().playerid()] = reply;
    }
    ASSERT_TRUE(replies[carlId]);
    const PlayerInfoReplyMessage &carlInfo = replies[carlId]->GetEnvelope()->playerinforeplymessage();
    ASSERT_TRUE(carlInfo.has_playerinfodata());
    EXPECT_EQ(carlInfo.playerinfodata().playername(), "Carl");
    EXPECT_TRUE(carlInfo.playerinfodata().ishuman());
    ASSERT_TRUE(replies[nobody]);
    EXPECT_FALSE(replies[nobody]->GetEnvelope()->playerinforeplymessage().has_playerinfodata());
}

// A rejoin leads back to a seat at a running table only: one to a table that has not
// started is refused, or it would seat the player past the table's password.
TEST(ServerRejoin, ARejoinToATableNotStartedIsRefused)
{
    LobbyTestServer server;
    LobbyTestClient host(server.Port());
    ASSERT_NE(host.LoginGuest("Host"), 0u);
    host.Send(*CreateGame(GameInfo("Locked"), "pw"));
    std::shared_ptr<NetPacket> listed = host.ReceiveType(T::Type_GameListNewMessage);
    ASSERT_TRUE(listed);
    const unsigned gameId = listed->GetEnvelope()->gamelistnewmessage().gameid();
    ASSERT_EQ(FailureOf(JoinAnswer(host)), 0);

    LobbyTestClient intruder(server.Port());
    ASSERT_NE(intruder.LoginGuest("Intruder"), 0u);
    intruder.Send(*Rejoin(gameId));
    std::shared_ptr<NetPacket> answer = JoinAnswer(intruder);
    EXPECT_EQ(FailureOf(answer), JoinGameFailedMessage::rejoinFailed);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->GetEnvelope()->joingamefailedmessage().gameid(), gameId);
}

} // namespace

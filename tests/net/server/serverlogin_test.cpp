/*
 * Takes clients through the login of a real lobby server: the announcement, the init message, then
 * either an acknowledgement followed by the player list, or one error and a closed connection.
 * Refusals are run from a table in which each row spoils a valid init or changes the server's
 * configuration. The other tests cover the builds and names that are let in, bans, the lock on
 * repeated attempts and packets sent right behind the init. Clients that must stay logged in are
 * kept alive as locals, since a session lasts no longer than its client.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lobbytestserver.h"
#include "net/framedpackets.h"
#include "net/server/serverbanmanager.h"
#include "net/server/serverlobbythread.h"

namespace {

// The value -1 stands for "no error came", whether the session ended or the answer was an
// acknowledgement, so a login that wrongly succeeds fails the comparison with the expected reason.
ErrorMessage::ErrorReason ErrorOf(const std::shared_ptr<NetPacket> &packet)
{
    if (!packet || !packet->GetEnvelope()->has_errormessage())
        return static_cast<ErrorMessage::ErrorReason>(-1);
    return packet->GetEnvelope()->errormessage().errorreason();
}

TEST(ServerLogin, GuestLoginAnnouncesAcknowledgesAndListsPlayers)
{
    LobbyTestServer server;
    LobbyTestClient first(server.Port());
    unsigned firstId = first.LoginGuest("Alice");
    ASSERT_NE(firstId, 0u);

    LobbyTestClient second(server.Port());
    // The announcement is taken by hand here to look at its fields. It must be read before the
    // init goes out, because the next packet is then expected to be the acknowledgement.
    std::shared_ptr<NetPacket> announce = second.ReceiveType(TavolexMessage::Type_AnnounceMessage);
    ASSERT_TRUE(announce);
    const AnnounceMessage &a = announce->GetEnvelope()->announcemessage();
    EXPECT_EQ(a.protocolversion().majorversion(), 5u);
    EXPECT_EQ(a.protocolversion().minorversion(), 1u);
    EXPECT_EQ(a.latestgameversion().majorversion(), 2u);
    EXPECT_EQ(a.latestbetarevision(), 3u);
    EXPECT_EQ(a.servertype(), AnnounceMessage::serverTypeLAN);
    // Only Alice counts: a connection that has not logged in is not yet a player.
    EXPECT_EQ(a.numplayersonserver(), 1u);

    second.Send(*MakePacket(GuestInit("Bob")));
    std::shared_ptr<NetPacket> ack = second.Receive();
    ASSERT_TRUE(ack && ack->GetEnvelope()->has_initackmessage());
    const InitAckMessage &init = ack->GetEnvelope()->initackmessage();
    const unsigned secondId = init.yourplayerid();
    EXPECT_NE(secondId, firstId);
    ASSERT_EQ(init.yoursessionid().size(), 16u);
    // The id is a binary UUID: the high four bits of byte 6 hold the version and the top two bits
    // of byte 8 the variant, so 0x4a gives 4 and 0xb3 gives 2. The casts matter where char is
    // signed, as 0xb3 would be negative and shift to -2.
    EXPECT_EQ(static_cast<unsigned char>(init.yoursessionid()[6]) >> 4, 4); // version 4
    EXPECT_EQ(static_cast<unsigned char>(init.yoursessionid()[8]) >> 6, 2); // RFC 4122 variant
    EXPECT_FALSE(init.has_rejoingameid());

    // The list names the players already there; the newcomer's own entry comes by broadcast.
    std::shared_ptr<NetPacket> listed = second.Receive();
    ASSERT_TRUE(listed && listed->GetEnvelope()->has_playerlistmessage());
    EXPECT_EQ(listed->GetEnvelope()->playerlistmessage().playerid(), firstId);
    std::shared_ptr<NetPacket> own = second.ReceiveType(TavolexMessage::Type_PlayerListMessage);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->GetEnvelope()->playerlistmessage().playerid(), secondId);
    EXPECT_EQ(own->GetEnvelope()->playerlistmessage().playerlistnotification(), PlayerListMessage::playerListNew);

    // Alice's own entry from her login is still unread and has to be taken first; the next one is
    // Bob's.
    std::shared_ptr<NetPacket> joined = first.ReceiveType(TavolexMessage::Type_PlayerListMessage);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->GetEnvelope()->playerlistmessage().playerid(), firstId); // own entry at login
    joined = first.ReceiveType(TavolexMessage::Type_PlayerListMessage);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->GetEnvelope()->playerlistmessage().playerid(), secondId);
    EXPECT_EQ(server.Lobby().GetStats().totalNumPlayersLoggedIn, 2u);
}

// Each row starts from a LAN guest's init that would be accepted: configure alters the server's
// settings before it starts, and change alters the init before it is sent. The reason expected can
// therefore be traced to what the row sets.
struct RefusalCase
{
    const char *what;
    ServerMode mode;
    std::function<void(ConfigFile &)> configure;
    std::function<void(InitMessage &)> change;
    ErrorMessage::ErrorReason expected;
};

TEST(ServerLogin, EveryRefusalEndsWithItsErrorAndClosesTheSession)
{
    auto none = [](ConfigFile &) {};
    auto withPassword = [](ConfigFile &c) { c.writeConfigString("ServerPassword", "secret"); };
    // A password field that is absent is refused just like a wrong one, and a password sent to a
    // server that has none is refused as well.
    const std::vector<RefusalCase> cases = {
        {"major version 4", SERVER_MODE_LAN, none, [](InitMessage &m) { m.mutable_requestedversion()->set_majorversion(4); }, ErrorMessage::initVersionNotSupported},
        {"legacy build 0", SERVER_MODE_LAN, none, [](InitMessage &m) { m.set_buildid(0); }, ErrorMessage::initVersionNotSupported},
        {"old widget build", SERVER_MODE_LAN, none, [](InitMessage &m) { m.set_buildid(0x01020101); }, ErrorMessage::initVersionNotSupported},
        {"old second client type", SERVER_MODE_LAN, none, [](InitMessage &m) { m.set_buildid(0x02020101); }, ErrorMessage::initVersionNotSupported},
        {"unknown client type", SERVER_MODE_LAN, none, [](InitMessage &m) { m.set_buildid(0x03000000); }, ErrorMessage::initVersionNotSupported},
        {"wrong server password", SERVER_MODE_LAN, withPassword, [](InitMessage &m) { m.set_authserverpassword("guess"); }, ErrorMessage::initAuthFailure},
        {"missing server password", SERVER_MODE_LAN, withPassword, [](InitMessage &) {}, ErrorMessage::initAuthFailure},
        {"password where none is set", SERVER_MODE_LAN, none, [](InitMessage &m) { m.set_authserverpassword("x"); }, ErrorMessage::initAuthFailure},
        {"unauthenticated on an auth server", SERVER_MODE_INTERNET_AUTH, none, [](InitMessage &m) { m.set_login(InitMessage::unauthenticatedLogin); }, ErrorMessage::initAuthFailure},
        {"authenticated without a database", SERVER_MODE_INTERNET_AUTH, none, [](InitMessage &m) { m.set_login(InitMessage::authenticatedLogin); m.set_clientuserdata("pw"); }, ErrorMessage::initAuthFailure},
        {"no name", SERVER_MODE_LAN, none, [](InitMessage &m) { m.clear_nickname(); }, ErrorMessage::initInvalidPlayerName},
        {"name starting with #", SERVER_MODE_LAN, none, [](InitMessage &m) { m.set_nickname("#x"); }, ErrorMessage::initInvalidPlayerName},
        {"name starting with a blank", SERVER_MODE_LAN, none, [](InitMessage &m) { m.set_nickname(" x"); }, ErrorMessage::initInvalidPlayerName},
        {"computer prefix", SERVER_MODE_LAN, none, [](InitMessage &m) { m.set_nickname("Computer7"); }, ErrorMessage::initInvalidPlayerName},
        {"control character", SERVER_MODE_LAN, none, [](InitMessage &m) { m.set_nickname("Al\nice"); }, ErrorMessage::initInvalidPlayerName},
        {"server label", SERVER_MODE_LAN, none, [](InitMessage &m) { m.set_nickname("(chat bot)"); }, ErrorMessage::initInvalidPlayerName},
    };
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.what);
        LobbyTestServer::Options options;
        options.mode = c.mode;
        options.configure = c.configure;
        options.installTlsFiles = false;
        // Mode and configuration are handed over when the server is built, so each row needs a
        // server of its own. This also keeps the name "Alice" free for every row.
        LobbyTestServer server(options);
        LobbyTestClient client(server.Port());
        InitMessage init = GuestInit("Alice");
        c.change(init);
        EXPECT_EQ(ErrorOf(client.Login(init)), c.expected);
        EXPECT_TRUE(client.WaitForClose());
    }
}

TEST(ServerLogin, AcceptedBuildsAndNames)
{
    LobbyTestServer server;
    // These lie just inside the limits of the refusals: builds 0x01020102 and 0x02020102 pass
    // where those ending in 01 do not. "Compute" is one letter short of the refused prefix, and
    // "computer1" passes because the prefix is compared with its capital letter.
    const std::vector<std::pair<uint32_t, std::string>> accepted = {
        {0x01020102, "Compute"}, {0x02020102, "computer1"}, {0x01020103, "Zoe"}, {0x02020103, "Ann Lee"}};
    // Keeps the earlier clients connected, so that all four are logged in side by side at the end.
    std::vector<std::unique_ptr<LobbyTestClient>> clients;
    for (const auto &entry : accepted) {
        SCOPED_TRACE(entry.second);
        clients.push_back(std::make_unique<LobbyTestClient>(server.Port()));
        InitMessage init = GuestInit(entry.second);
        init.set_buildid(entry.first);
        std::shared_ptr<NetPacket> answer = clients.back()->Login(init);
        ASSERT_TRUE(answer);
        EXPECT_TRUE(answer->GetEnvelope()->has_initackmessage());
    }
}

TEST(ServerLogin, NameInUseAndBansRefuseTheNewcomerOnly)
{
    LobbyTestServer server;
    LobbyTestClient first(server.Port());
    ASSERT_NE(first.LoginGuest("Alice"), 0u);

    LobbyTestClient same(server.Port());
    EXPECT_EQ(ErrorOf(same.Login(GuestInit("Alice"))), ErrorMessage::initPlayerNameInUse);
    EXPECT_TRUE(same.WaitForClose());

    server.Lobby().GetBanManager().BanPlayerName("Mallory", 0);
    LobbyTestClient named(server.Port());
    EXPECT_EQ(ErrorOf(named.Login(GuestInit("Mallory"))), ErrorMessage::bannedFromServer);

    // The pattern is written in small letters and still has to catch "TROLLface": it is matched
    // without regard to case.
    server.Lobby().GetBanManager().BanPlayerRegex("^troll", 1);
    LobbyTestClient pattern(server.Port());
    EXPECT_EQ(ErrorOf(pattern.Login(GuestInit("TROLLface"))), ErrorMessage::bannedFromServer);

    // This ban has to come last. All clients here connect from this address, so the earlier cases
    // would otherwise be refused for it and not for their names. Alice shares the address too, yet
    // keeps her session, as bans are applied to those logging in.
    server.Lobby().GetBanManager().BanIPAddress("127.0.0.1", 24);
    LobbyTestClient address(server.Port());
    EXPECT_EQ(ErrorOf(address.Login(GuestInit("Carol"))), ErrorMessage::bannedFromServer);

    // The first player is still there: his session answers a state error, not a closed socket.
    first.Send(*MakePacket(GuestInit("Alice")));
    EXPECT_EQ(ErrorOf(first.ReceiveType(TavolexMessage::Type_ErrorMessage)), ErrorMessage::invalidState);
}

// A login completes in turn with the others queued, a moment after its init message is read;
// a packet right behind the init (here in the same segment) must still find it logged in.
TEST(ServerLogin, PacketRightBehindTheInitFindsThePlayerLoggedIn)
{
    LobbyTestServer server;
    LobbyTestClient first(server.Port());
    const unsigned firstId = first.LoginGuest("Alice");
    ASSERT_NE(firstId, 0u);
    LobbyTestClient second(server.Port());
    ASSERT_TRUE(second.ReceiveType(TavolexMessage::Type_AnnounceMessage));
    std::shared_ptr<NetPacket> request = EmptyPacket(TavolexMessage::Type_PlayerInfoRequestMessage);
    request->GetEnvelope()->mutable_playerinforequestmessage()->add_playerids(firstId);
    // Both frames go out in a single write. If the request were handled before the login is
    // complete, it would be out of place in that state and end the session with an error in place
    // of the reply.
    second.SendRaw(FramedPackets(*MakePacket(GuestInit("Bob"))).Bytes() + FramedPackets(*request).Bytes());
    ASSERT_TRUE(second.ReceiveType(TavolexMessage::Type_InitAckMessage));
    std::shared_ptr<NetPacket> reply = second.ReceiveType(TavolexMessage::Type_PlayerInfoReplyMessage);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->GetEnvelope()->playerinforeplymessage().playerinfodata().playername(), "Alice");
}

TEST(ServerLogin, LoginLockRefusesASecondAttemptFromTheSameAddress)
{
    LobbyTestServer::Options options;
    // The lock is switched on for this server only; other tests log in several times from one
    // address within moments and would be stopped by it.
    options.configure = [](ConfigFile &c) { c.writeConfigInt("ServerBruteForceProtection", 1); };
    options.installTlsFiles = false;
    LobbyTestServer server(options);
    LobbyTestClient failing(server.Port());
    // The attempt fails on its empty name, but it counts for the lock all the same. The next init
    // from this address is refused although nothing is wrong with it.
    EXPECT_EQ(ErrorOf(failing.Login(GuestInit(""))), ErrorMessage::initInvalidPlayerName);
    LobbyTestClient second(server.Port());
    EXPECT_EQ(ErrorOf(second.Login(GuestInit("Alice"))), ErrorMessage::initBlocked);
}

} // namespace

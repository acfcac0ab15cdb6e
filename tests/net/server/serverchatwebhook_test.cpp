/*
 * Points a lobby server's chat webhook at a local HTTP server, lets two players and a guest send
 * public, private and refused lines, and compares the recorded posts with the exact JSON expected.
 */
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "lobbyrequests.h"
#include "lobbytestserver.h"
#include "net/discordwebhooksender.h"
#include "support/coreapplication.h"
#include "support/httptestserver.h"

namespace {

using namespace std::chrono_literals;

// Lobby lines, and only they, are mirrored to the webhook, with the sender's name and the
// text as sent.
TEST(ServerChat, OnlyRelayedLobbyLinesGoToTheWebhook)
{
    coreApplication();
    HttpTestServer hook;
    LobbyTestOptions options;
    options.configure = [&hook](ConfigFile &c) { c.writeConfigString("DiscordChatWebhookUrl", hook.url("/hook/t")); };
    options.installTlsFiles = false;
    LobbyTestServer server(options);

    LobbyTestClient alice(server.Port());
    ASSERT_TRUE(alice.Login(PlayerInit("Alice")));
    LobbyTestClient bob(server.Port());
    std::shared_ptr<NetPacket> bobAck = bob.Login(PlayerInit("Bob"));
    ASSERT_TRUE(bobAck);
    LobbyTestClient guest(server.Port());
    ASSERT_NE(guest.LoginGuest("Guest"), 0u);

    alice.Send(*Chat("<b>hi</b> @everyone"));
    guest.Send(*Chat("guests may not chat"));
    ASSERT_TRUE(guest.ReceiveType(TavolexMessage::Type_ChatRejectMessage));
    alice.Send(*Chat("just for Bob", bobAck->GetEnvelope()->initackmessage().yourplayerid()));
    // Bob speaks only after both of Alice's lines have reached him, so his post is expected
    // second, behind hers.
    ASSERT_TRUE(bob.ReceiveType(TavolexMessage::Type_ChatMessage)); // Alice's lobby line
    ASSERT_TRUE(bob.ReceiveType(TavolexMessage::Type_ChatMessage)); // her private line
    bob.Send(*Chat("last"));

    ASSERT_TRUE(hook.waitForRequests(2, 20s));
    // Two requests having arrived does not rule out a third from the guest's or the private line,
    // so pending posts are awaited before counting.
    ASSERT_TRUE(DiscordWebhookSender::WaitForPendingPosts(20s));
    const std::vector<HttpTestRequest> posts = hook.requests();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].path, "/hook/t");
    // With an empty parse list Discord notifies nobody for @everyone, though the text itself stays
    // unaltered.
    EXPECT_EQ(posts[0].body, R"({"allowed_mentions":{"parse":[]},"content":"**Alice:** <b>hi</b> @everyone"})");
    EXPECT_EQ(posts[1].body, R"({"allowed_mentions":{"parse":[]},"content":"**Bob:** last"})");
}

} // namespace

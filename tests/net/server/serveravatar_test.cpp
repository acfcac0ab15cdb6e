#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "core/monotonicclock.h"
#include "lobbytestserver.h"
#include "support/manualclock.h"

namespace {

std::string Md5(const std::string &bytes)
{
    unsigned char digest[16];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
    return std::string(reinterpret_cast<char *>(digest), 16);
}

std::string PngBytes(char fill)
{
    return std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, fill);
}

std::shared_ptr<NetPacket> Header(unsigned requestId, unsigned size)
{
    auto packet = EmptyPacket(TavolexMessage::Type_AvatarHeaderMessage);
    AvatarHeaderMessage *header = packet->GetEnvelope()->mutable_avatarheadermessage();
    header->set_requestid(requestId);
    header->set_avatartype(netAvatarImagePng);
    header->set_avatarsize(size);
    return packet;
}

// After the announcement: logs in with an avatar the server does not have and, once it asks
// for it, starts the upload with its header. Returns the request id, or 0 when the server did
// not ask.
unsigned StartUpload(LobbyTestClient &client, const std::string &name, const std::string &announcedMd5,
                     unsigned headerSize)
{
    InitMessage init = GuestInit(name);
    init.set_avatarhash(announcedMd5);
    client.Send(*MakePacket(init));
    std::shared_ptr<NetPacket> request = client.Receive();
    if (!request || !request->GetEnvelope()->has_avatarrequestmessage())
        return 0;
    const unsigned requestId = request->GetEnvelope()->avatarrequestmessage().requestid();
    EXPECT_EQ(request->GetEnvelope()->avatarrequestmessage().avatarhash(), announcedMd5);
    client.Send(*Header(requestId, headerSize));
    return requestId;
}

// Sends the bytes and the end of an upload; returns the server's next answer that ends the
// login (InitAckMessage or ErrorMessage), or null.
std::shared_ptr<NetPacket> FinishUpload(LobbyTestClient &client, unsigned requestId, const std::string &bytes)
{
    auto data = EmptyPacket(TavolexMessage::Type_AvatarDataMessage);
    data->GetEnvelope()->mutable_avatardatamessage()->set_requestid(requestId);
    data->GetEnvelope()->mutable_avatardatamessage()->set_avatarblock(bytes);
    client.Send(*data);
    auto end = EmptyPacket(TavolexMessage::Type_AvatarEndMessage);
    end->GetEnvelope()->mutable_avatarendmessage()->set_requestid(requestId);
    client.Send(*end);
    for (;;) {
        std::shared_ptr<NetPacket> packet = client.Receive();
        if (!packet || packet->GetEnvelope()->has_initackmessage() || packet->GetEnvelope()->has_errormessage())
            return packet;
    }
}

// Logs in with an avatar the server does not have, answers its request with the given bytes,
// and returns the server's last answer (InitAckMessage or ErrorMessage).
std::shared_ptr<NetPacket> LoginUploading(LobbyTestClient &client, const std::string &name, const std::string &announcedMd5,
                                          const std::string &bytes, unsigned headerSize)
{
    EXPECT_TRUE(client.ReceiveType(TavolexMessage::Type_AnnounceMessage));
    const unsigned requestId = StartUpload(client, name, announcedMd5, headerSize);
    EXPECT_NE(requestId, 0u);
    return requestId != 0 ? FinishUpload(client, requestId, bytes) : nullptr;
}

bool HasAvatar(LobbyTestClient &client, unsigned playerId)
{
    auto info = EmptyPacket(TavolexMessage::Type_PlayerInfoRequestMessage);
    info->GetEnvelope()->mutable_playerinforequestmessage()->add_playerids(playerId);
    client.Send(*info);
    std::shared_ptr<NetPacket> reply = client.ReceiveType(TavolexMessage::Type_PlayerInfoReplyMessage);
    EXPECT_TRUE(reply && reply->GetEnvelope()->playerinforeplymessage().has_playerinfodata());
    return reply && reply->GetEnvelope()->playerinforeplymessage().playerinfodata().has_avatardata();
}

TEST(ServerAvatar, UploadIsKeptOnlyWhenItsBytesMatchTheAnnouncedMd5)
{
    LobbyTestServer server;
    const std::string good = PngBytes('a');
    LobbyTestClient honest(server.Port());
    std::shared_ptr<NetPacket> ack = LoginUploading(honest, "Honest", Md5(good), good, good.size());
    ASSERT_TRUE(ack && ack->GetEnvelope()->has_initackmessage());
    EXPECT_TRUE(HasAvatar(honest, ack->GetEnvelope()->initackmessage().yourplayerid()));

    const std::string other = PngBytes('b');
    LobbyTestClient forger(server.Port());
    ack = LoginUploading(forger, "Forger", Md5(PngBytes('c')), other, other.size());
    ASSERT_TRUE(ack && ack->GetEnvelope()->has_initackmessage());
    EXPECT_FALSE(HasAvatar(forger, ack->GetEnvelope()->initackmessage().yourplayerid()));

    LobbyTestClient shortOne(server.Port());
    std::shared_ptr<NetPacket> refused = LoginUploading(shortOne, "Short", Md5(PngBytes('d')), PngBytes('d'), 49);
    ASSERT_TRUE(refused && refused->GetEnvelope()->has_errormessage()); // fewer bytes than announced: 128
}

TEST(ServerAvatar, AvatarMessagesBeforeTheServerAsksChangeNothing)
{
    LobbyTestServer server;
    LobbyTestClient client(server.Port());
    ASSERT_TRUE(client.ReceiveType(TavolexMessage::Type_AnnounceMessage));
    auto unknown = EmptyPacket(TavolexMessage::Type_UnknownAvatarMessage);
    unknown->GetEnvelope()->mutable_unknownavatarmessage()->set_requestid(1);
    client.Send(*unknown);
    client.Send(*Header(1, 40));
    client.Send(*MakePacket(GuestInit("Alice")));
    std::shared_ptr<NetPacket> first = client.Receive();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->GetEnvelope()->has_initackmessage());
}

TEST(ServerAvatar, LoginDeadlineFromTheConnectionCoversAnUnfinishedUpload)
{
    ManualClock clock;
    ScopedMonotonicClock installed(clock);
    struct Case
    {
        const char *what;
        int64_t beforeLogin;    // seconds between connecting and the init message
        int64_t beforeFinish;   // then until the rest of the upload, -1: never sent
        bool loggedIn;
    };
    const std::vector<Case> cases = {
        {"only the header, at once", 0, -1, false},
        {"only the header, late in the deadline", 50, -1, false},
        {"whole upload just inside the deadline", 0, 59, true},
    };
    const std::string picture = PngBytes('e');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LobbyTestServer server;
        LobbyTestClient client(server.Port());
        // The announcement comes after the session's timers were started.
        ASSERT_TRUE(client.ReceiveType(TavolexMessage::Type_AnnounceMessage));
        clock.advanceSeconds(c.beforeLogin);
        server.WakeTimers();
        const unsigned requestId = StartUpload(client, "Slow", Md5(picture), picture.size());
        ASSERT_NE(requestId, 0u);
        if (c.beforeFinish >= 0) {
            clock.advanceSeconds(c.beforeFinish);
            server.WakeTimers();
            std::shared_ptr<NetPacket> ack = FinishUpload(client, requestId, picture);
            ASSERT_TRUE(ack && ack->GetEnvelope()->has_initackmessage());
        }
        // Past the deadline counted from the connection.
        clock.advanceSeconds(61 - c.beforeLogin - std::max<int64_t>(c.beforeFinish, 0));
        server.WakeTimers();
        if (c.loggedIn) {
            EXPECT_TRUE(HasAvatar(client, requestId));
        } else {
            // Ended as a silent connection is: its socket closed at once.
            EXPECT_TRUE(client.WaitForClose());
        }
    }
}

} // namespace

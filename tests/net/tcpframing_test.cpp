// Framing over real loopback connections, plain and TLS: what a peer sends arrives whole and
// in order, what a peer gets wrong ends only its own session, and what we send arrives as
// framed packets in the order of sending.

#include <list>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "net/asiosendbuffer.h"
#include "net/netpacket.h"
#include "net/receivebuffer.h"
#include "net/senderhelper.h"
#include "net/sessiondata.h"
#include "net/sessionmanager.h"
#include "support/broadcastorder.h"
#include "support/hexbytes.h"
#include "support/loopbackserver.h"
#include "support/rawpeer.h"
#include "support/recordingsessioncallback.h"
#include "support/testpackets.h"

namespace {

using Kind = RecordingSessionCallback::Kind;

class TcpFraming : public ::testing::TestWithParam<bool>
{
protected:
    bool Tls() const { return GetParam(); }

    std::vector<std::string> ChatTexts(unsigned sessionId)
    {
        std::vector<std::string> texts;
        for (const auto &event : callback.Events()) {
            if (event.kind == Kind::Packet && event.sessionId == sessionId)
                texts.push_back(chatTextOf(*event.packet));
        }
        return texts;
    }

    // Reads one framed packet from the peer and parses it.
    std::shared_ptr<NetPacket> ReadPacket(RawPeer &peer)
    {
        std::string header;
        if (!peer.Read(4, header))
            return nullptr;
        const size_t length = (static_cast<uint8_t>(header[0]) << 24) | (static_cast<uint8_t>(header[1]) << 16)
            | (static_cast<uint8_t>(header[2]) << 8) | static_cast<uint8_t>(header[3]);
        std::string body;
        if (length == 0 || !peer.Read(length, body))
            return nullptr;
        return NetPacket::Create(body.data(), body.size());
    }

    // One server with one connected peer and its session, plus a sender for that session.
    struct Link
    {
        Link(RecordingSessionCallback &callback, bool tls)
            : server(callback, tls), peer(server.Port(), tls), session(server.WaitForSession(0)),
              sender(server.IoContext())
        {
        }
        LoopbackServer server;
        RawPeer peer;
        std::shared_ptr<SessionData> session;
        SenderHelper sender;
    };

    // The same with the session in a lobby table, for broadcasts.
    struct LobbyLink : Link
    {
        LobbyLink(RecordingSessionCallback &callback, bool tls) : Link(callback, tls)
        {
            if (!session)
                return;
            session->SetState(SessionData::SessionStateLobby);
            lobby.AddSession(session);
        }
        ~LobbyLink()
        {
            if (session)
                lobby.RemoveSession(session->GetId());
        }
        SessionManager lobby;
    };

    RecordingSessionCallback callback;
};

TEST_P(TcpFraming, PacketsArriveWholeAndInOrderWhetherSplitOrPacked)
{
    LoopbackServer server(callback, Tls());
    RawPeer peer(server.Port(), Tls());
    ASSERT_TRUE(server.WaitForSession(0));

    // Three packets in one write, then one packet a byte at a time.
    peer.Write(RawPeer::Frame(*chatPacket("one")) + RawPeer::Frame(*chatPacket("two")) + RawPeer::Frame(*chatPacket("three")));
    const std::string split = RawPeer::Frame(*chatPacket("four"));
    for (char byte : split) {
        peer.Write(std::string(1, byte));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Then more than the receive buffer holds, in a single write.
    std::string many;
    std::vector<std::string> expected = {"one", "two", "three", "four"};
    for (int i = 0; i < 60; ++i) {
        expected.push_back("packet number " + std::to_string(i) + std::string(80, '.'));
        many += RawPeer::Frame(*chatPacket(expected.back()));
    }
    peer.Write(many);

    ASSERT_TRUE(callback.WaitForCount(Kind::Packet, 1, expected.size()));
    EXPECT_EQ(ChatTexts(1), expected);
    EXPECT_EQ(callback.Count(Kind::Close, 1), 0u);
}

TEST_P(TcpFraming, LargestPacketIsAccepted)
{
    LoopbackServer server(callback, Tls());
    RawPeer peer(server.Port(), Tls());
    ASSERT_TRUE(server.WaitForSession(0));
    // A valid chat message padded with a field the schema does not declare to exactly 384 bytes.
    std::string envelope = chatPacket("hi")->ToString();
    const size_t padding = NetPacket::MaxSize - envelope.size() - 4; // tag FA 07, two length bytes
    envelope += hexBytes("FA 07") + static_cast<char>(0x80 | (padding & 0x7F)) + static_cast<char>(padding >> 7)
        + std::string(padding, 'p');
    ASSERT_EQ(envelope.size(), NetPacket::MaxSize);
    peer.Write(RawPeer::Frame(envelope));
    EXPECT_TRUE(callback.WaitForCount(Kind::Packet, 1, 1));
}

struct BadInput
{
    const char *name;
    std::string bytes;
    bool thenClose;
};

class TcpFramingBadInput : public ::testing::TestWithParam<std::tuple<bool, BadInput>>
{
protected:
    RecordingSessionCallback callback;
};

TEST_P(TcpFramingBadInput, EndsOnlyThatSessionAndDeliversNothingAfterIt)
{
    const bool tls = std::get<0>(GetParam());
    const BadInput &bad = std::get<1>(GetParam());
    LoopbackServer server(callback, tls);
    RawPeer good(server.Port(), tls);
    ASSERT_TRUE(server.WaitForSession(0));
    RawPeer evil(server.Port(), tls);
    ASSERT_TRUE(server.WaitForSession(1));

    evil.Write(RawPeer::Frame(*chatPacket("before")));
    ASSERT_TRUE(callback.WaitForCount(Kind::Packet, 2, 1));
    if (bad.thenClose) {
        evil.Write(bad.bytes);
        evil.Close();
    } else {
        evil.Write(bad.bytes + RawPeer::Frame(*chatPacket("after")));
        EXPECT_TRUE(evil.WaitForClose());
    }
    ASSERT_TRUE(callback.WaitForCount(Kind::Close, 2, 1));

    // The other session goes on as if nothing happened.
    good.Write(RawPeer::Frame(*chatPacket("still here")));
    ASSERT_TRUE(callback.WaitForCount(Kind::Packet, 1, 1));
    EXPECT_EQ(callback.Count(Kind::Close, 1), 0u);
    EXPECT_EQ(callback.Count(Kind::Close, 2), 1u);
    EXPECT_EQ(callback.PacketTypes(2).size(), 1u); // only "before"
}

const BadInput badInputs[] = {
    {"LengthZero", hexBytes("00 00 00 00"), false},
    {"Length385", hexBytes("00 00 01 81") + std::string(385, 'x'), false},
    {"HugeLength", hexBytes("FF FF FF FF"), false},
    {"GarbagePayload", hexBytes("00 00 00 06 FF FF FF FF FF FF"), false},
    {"MissingRequiredField", RawPeer::Frame(hexBytes("08 40 8A 04 02 18 04")), false},
    {"FailsValidation", RawPeer::Frame(hexBytes("08 2C F2 02 08 08 01 10 02 18 03 20 04")), false},
    {"StopsInTheMiddle", hexBytes("00 00 00 20 08 40 8A 04"), true},
};

INSTANTIATE_TEST_SUITE_P(Plain, TcpFramingBadInput, ::testing::Combine(::testing::Values(false), ::testing::ValuesIn(badInputs)),
                         [](const auto &info) { return std::string(std::get<1>(info.param).name); });
INSTANTIATE_TEST_SUITE_P(Tls, TcpFramingBadInput, ::testing::Combine(::testing::Values(true), ::testing::ValuesIn(badInputs)),
                         [](const auto &info) { return std::string(std::get<1>(info.param).name); });

TEST_P(TcpFraming, OwnerThatClosesWhileHandlingGetsNoFurtherPackets)
{
    callback.onPacket = [](std::shared_ptr<SessionData> session, std::shared_ptr<NetPacket> packet) {
        if (chatTextOf(*packet) == "stop")
            session->SetState(SessionData::SessionStateClosed);
    };
    LoopbackServer server(callback, Tls());
    RawPeer peer(server.Port(), Tls());
    ASSERT_TRUE(server.WaitForSession(0));
    peer.Write(RawPeer::Frame(*chatPacket("go")) + RawPeer::Frame(*chatPacket("stop"))
               + RawPeer::Frame(*chatPacket("ignored")));
    ASSERT_TRUE(callback.WaitForCount(Kind::Packet, 1, 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ChatTexts(1), (std::vector<std::string>{"go", "stop"}));
}

TEST_P(TcpFraming, SentPacketsArriveFramedInCallOrder)
{
    Link link(callback, Tls());
    ASSERT_TRUE(link.session);
    LoopbackServer &server = link.server;
    RawPeer &peer = link.peer;
    std::shared_ptr<SessionData> &session = link.session;
    SenderHelper &sender = link.sender;

    // Many sends in a row from the session's thread: most are stored while a write is in
    // flight and leave together with the next one.
    server.RunOnIoThread([&] {
        sender.Send(session, chatPacket("first"));
        sender.Send(session, std::list<std::shared_ptr<NetPacket>>{chatPacket("second"), nullptr, chatPacket("third")});
        for (int i = 0; i < 300; ++i)
            sender.Send(session, chatPacket("bulk " + std::to_string(i)));
        sender.Send(session, std::shared_ptr<NetPacket>());
    });
    std::vector<std::string> expected = {"first", "second", "third"};
    for (int i = 0; i < 300; ++i)
        expected.push_back("bulk " + std::to_string(i));
    for (const std::string &text : expected) {
        auto packet = ReadPacket(peer);
        ASSERT_TRUE(packet) << text;
        EXPECT_EQ(chatTextOf(*packet), text);
    }
}

// What a session's own request makes the server send it is charged to it, its writes
// included: answers stored while the first write is in flight leave from that write's
// completion, which the session pays for as it paid for the handling. What is sent to it
// outside its own turn (for others) costs it nothing.
TEST_P(TcpFraming, TheWritesOfAnAnswerAreChargedToTheAsker)
{
    Link link(callback, Tls());
    ASSERT_TRUE(link.session);
    std::shared_ptr<SessionData> &session = link.session;
    std::shared_ptr<ReceiveBuffer> buffer = session->GetReceiveBuffer();
    constexpr int Answers = 100;
    const std::string text(120, 'a');
    auto charged = [&] {
        std::chrono::nanoseconds work{};
        link.server.RunOnIoThread([&] { work = buffer->WorkCharged(); });
        return work;
    };
    auto readAll = [&] {
        for (int i = 0; i < Answers; ++i)
            ASSERT_TRUE(ReadPacket(link.peer)) << i;
    };

    link.server.RunOnIoThread([&] {
        for (int i = 0; i < Answers; ++i)
            link.sender.Send(session, chatPacket(text));
    });
    ASSERT_NO_FATAL_FAILURE(readAll());
    EXPECT_EQ(charged(), std::chrono::nanoseconds::zero()) << "packets sent for others were charged to the session";

    std::chrono::nanoseconds afterTurn{};
    link.server.RunOnIoThread([&] {
        {
            ReceiveBuffer::ChargedWork turn(*buffer);
            for (int i = 0; i < Answers; ++i)
                link.sender.Send(session, chatPacket(text));
        }
        afterTurn = buffer->WorkCharged();
    });
    ASSERT_NO_FATAL_FAILURE(readAll());
    // The last completion may run a moment after the peer has the bytes.
    for (int i = 0; i < 200 && charged() == afterTurn; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(charged(), afterTurn) << "the writes of the answers were not charged";
}

// A 30 KB answer (a hundred packets) to one fresh session after another, as when many
// players each ask for an avatar: once the first answers have been written, later ones store
// their bytes in storage that earlier ones gave back, however many sessions ask.
TEST_P(TcpFraming, AnswersReuseTheStorageThatEarlierAnswersGaveBack)
{
    LoopbackServer server(callback, Tls());
    SenderHelper sender(server.IoContext());
    const std::string text(300, 'a');
    constexpr int Packets = 100;
    constexpr size_t Sessions = 8;
    uint64_t afterWarmUp = 0;
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (size_t n = 0; n < Sessions; ++n) {
        peers.push_back(std::make_unique<RawPeer>(server.Port(), Tls()));
        std::shared_ptr<SessionData> session = server.WaitForSession(n);
        ASSERT_TRUE(session);
        server.RunOnIoThread([&] {
            std::list<std::shared_ptr<NetPacket>> answer;
            for (int i = 0; i < Packets; ++i)
                answer.push_back(chatPacket(text));
            // Stored while the first of them is still being written.
            sender.Send(session, chatPacket(text));
            sender.Send(session, answer);
        });
        for (int i = 0; i <= Packets; ++i)
            ASSERT_TRUE(ReadPacket(*peers.back())) << i;
        if (n == 1)
            afterWarmUp = AsioSendBuffer::StorageAllocations();
    }
    EXPECT_EQ(AsioSendBuffer::StorageAllocations(), afterWarmUp)
        << "answers to " << Sessions - 2 << " more sessions allocated storage of their own";
}

TEST_P(TcpFraming, CloseAfterSendClosesOnceEverythingIsWritten)
{
    Link link(callback, Tls());
    ASSERT_TRUE(link.session);
    LoopbackServer &server = link.server;
    RawPeer &peer = link.peer;
    std::shared_ptr<SessionData> &session = link.session;
    SenderHelper &sender = link.sender;
    server.RunOnIoThread([&] {
        for (int i = 0; i < 50; ++i)
            sender.Send(session, chatPacket("last words " + std::to_string(i)));
        sender.SetCloseAfterSend(session);
    });
    for (int i = 0; i < 50; ++i) {
        auto packet = ReadPacket(peer);
        ASSERT_TRUE(packet);
        EXPECT_EQ(chatTextOf(*packet), "last words " + std::to_string(i));
    }
    EXPECT_TRUE(peer.WaitForClose());
}

TEST_P(TcpFraming, PacketOverTheFrameLimitIsNeverSentAndClosesTheSession)
{
    Link link(callback, Tls());
    ASSERT_TRUE(link.session);
    LoopbackServer &server = link.server;
    RawPeer &peer = link.peer;
    std::shared_ptr<SessionData> &session = link.session;
    SenderHelper &sender = link.sender;
    server.RunOnIoThread([&] {
        sender.Send(session, chatPacket(std::string(400, 'x')));
        sender.Send(session, chatPacket("behind it"));
    });
    ASSERT_TRUE(callback.WaitForCount(Kind::Close, 1, 1));
    EXPECT_TRUE(peer.WaitForClose());
    EXPECT_EQ(callback.Count(Kind::Close, 1), 1u);
}

TEST_P(TcpFraming, PeerThatStopsReadingIsClosedWhenTheSendBufferIsFull)
{
    Link link(callback, Tls());
    ASSERT_TRUE(link.session);
    // All sends happen before the first write can complete, so they pile up in the pending
    // block until it reaches its limit; the packet that no longer fits closes the session
    // rather than leaving a hole in the stream.
    link.server.RunOnIoThread([&] {
        for (int i = 0; i < 10000; ++i)
            link.sender.Send(link.session, chatPacket("filler " + std::to_string(i) + std::string(120, '.')));
    });
    ASSERT_TRUE(callback.WaitForCount(Kind::Close, 1, 1));
    EXPECT_EQ(link.session->GetState(), SessionData::SessionStateClosed);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(callback.Count(Kind::Close, 1), 1u);
}

TEST_P(TcpFraming, NothingIsSentToAClosedSession)
{
    Link link(callback, Tls());
    ASSERT_TRUE(link.session);
    LoopbackServer &server = link.server;
    RawPeer &peer = link.peer;
    std::shared_ptr<SessionData> &session = link.session;
    SenderHelper &sender = link.sender;
    server.RunOnIoThread([&] {
        sender.Send(session, chatPacket("open"));
        session->SetState(SessionData::SessionStateClosed);
        sender.Send(session, chatPacket("closed"));
    });
    auto packet = ReadPacket(peer);
    ASSERT_TRUE(packet);
    EXPECT_EQ(chatTextOf(*packet), "open");
    std::string more;
    EXPECT_FALSE(peer.Read(1, more, std::chrono::milliseconds(200)));
}

// Broadcasts only queue their bytes and leave the writes to later handlers; whatever is sent
// to a session afterwards, directly or by another broadcast, must still arrive behind them.
TEST_P(TcpFraming, BroadcastsAndDirectPacketsArriveInCallOrderForEverySession)
{
    LoopbackServer server(callback, Tls());
    RawPeer firstPeer(server.Port(), Tls());
    std::shared_ptr<SessionData> first = server.WaitForSession(0);
    RawPeer secondPeer(server.Port(), Tls());
    std::shared_ptr<SessionData> second = server.WaitForSession(1);
    ASSERT_TRUE(first && second);
    SenderHelper sender(server.IoContext());
    SessionManager lobby;
    for (const auto &session : {first, second}) {
        session->SetState(SessionData::SessionStateLobby);
        lobby.AddSession(session);
    }
    server.RunOnIoThread([&] { BroadcastOrder::Send(lobby, sender, first, second); });
    const std::vector<std::pair<RawPeer *, std::vector<std::string>>> expected = {
        {&firstPeer, BroadcastOrder::First()},
        {&secondPeer, BroadcastOrder::Second()},
    };
    for (const auto &peer : expected) {
        for (const std::string &text : peer.second) {
            auto packet = ReadPacket(*peer.first);
            ASSERT_TRUE(packet) << text;
            EXPECT_EQ(chatTextOf(*packet), text);
        }
        std::string more;
        EXPECT_FALSE(peer.first->Read(1, more, std::chrono::milliseconds(100)));
    }
    lobby.RemoveSession(first->GetId());
    lobby.RemoveSession(second->GetId());
}

// A broadcast queued while a direct write is in flight is left to the write's completion,
// which hands it to the sender's flush handler; a direct packet behind it goes at once. Each
// must still arrive, in call order, with nothing else sent to make them move.
TEST_P(TcpFraming, BroadcastQueuedBehindAWriteInFlightStillLeaves)
{
    LobbyLink link(callback, Tls());
    ASSERT_TRUE(link.session);
    SessionManager &lobby = link.lobby;
    const unsigned mask = SessionData::SessionStateLobby;
    link.server.RunOnIoThread([&] {
        link.sender.Send(link.session, chatPacket("direct 1")); // in flight from here
        lobby.SendToAllSessions(link.sender, chatPacket("broadcast 1"), mask);
    });
    link.server.RunOnIoThread([&] {
        link.sender.Send(link.session, chatPacket("direct 2"));
        lobby.SendToAllSessions(link.sender, chatPacket("broadcast 2"), mask);
        link.sender.Send(link.session, chatPacket("direct 3"));
        lobby.SendToAllSessions(link.sender, chatPacket("broadcast 3"), mask);
    });
    for (const char *text : {"direct 1", "broadcast 1", "direct 2", "broadcast 2", "direct 3", "broadcast 3"}) {
        auto packet = ReadPacket(link.peer);
        ASSERT_TRUE(packet) << text;
        EXPECT_EQ(chatTextOf(*packet), text);
    }
}

TEST_P(TcpFraming, BroadcastOverTheFrameLimitClosesEveryReceiverAndSendsNothing)
{
    LobbyLink link(callback, Tls());
    ASSERT_TRUE(link.session);
    link.server.RunOnIoThread([&] {
        link.lobby.SendToAllSessions(link.sender, chatPacket(std::string(400, 'x')), SessionData::SessionStateLobby);
        link.sender.Send(link.session, chatPacket("behind it"));
    });
    ASSERT_TRUE(callback.WaitForCount(Kind::Close, 1, 1));
    EXPECT_TRUE(link.peer.WaitForClose());
}

TEST(TcpFramingWithoutSession, PreFramedBytesGoOutOnABareSocket)
{
    // The chat-cleaner link frames its own messages and sends them without a session.
    RecordingSessionCallback callback;
    LoopbackServer server(callback, false);
    RawPeer peer(server.Port(), false);
    auto session = server.WaitForSession(0);
    ASSERT_TRUE(session);
    auto buffer = std::make_shared<AsioSendBuffer>();
    server.RunOnIoThread([&] {
        std::lock_guard<std::mutex> lock(buffer->GetSendMutex());
        EXPECT_EQ(buffer->EncodeToBuf("\0\0\0\2ab", 6), 0);
        EXPECT_EQ(buffer->EncodeToBuf("\0\0\0\1c", 5), 0);
        EXPECT_EQ(buffer->EncodeToBuf(std::string(AsioSendBuffer::MaxCapacity, 'x').data(), AsioSendBuffer::MaxCapacity), -1);
        buffer->AsyncSendNextPacket(session->GetAsioSocket());
    });
    std::string bytes;
    ASSERT_TRUE(peer.Read(11, bytes));
    EXPECT_EQ(bytes, std::string("\0\0\0\2ab\0\0\0\1c", 11));
}

INSTANTIATE_TEST_SUITE_P(Transport, TcpFraming, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Tls" : "Plain"; });

} // namespace

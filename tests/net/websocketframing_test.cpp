// Packets over websockets: the receive and send buffers on sessions of a recording endpoint,
// then a websocketpp client on loopback talking to sessions, plain and TLS, with and without
// the length-prefix subprotocol.

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include "net/asiosendbuffer.h"
#include "net/framedpackets.h"
#include "net/netpacket.h"
#include "net/receivebuffer.h"
#include "net/senderhelper.h"
#include "net/sessiondata.h"
#include "net/sessionmanager.h"
#include "net/websendbuffer.h"
#include "net/websocketdata.h"
#include "net/websocketendpoint.h"
#include "support/broadcastorder.h"
#include "support/fakewebsocketendpoint.h"
#include "support/loopbackwebsocketserver.h"
#include "support/rawpeer.h"
#include "support/recordingsessioncallback.h"
#include "support/testpackets.h"
#include "support/textcount.h"
#include "support/websockettestclient.h"

namespace {

using Kind = RecordingSessionCallback::Kind;

std::string envelopeOf(const std::string &text)
{
    return chatPacket(text)->ToString();
}

// Parses, but a chat request without its payload breaks the field rules.
std::string invalidEnvelope()
{
    NetPacket packet;
    packet.GetEnvelope()->set_messagetype(TavolexMessage::Type_ChatRequestMessage);
    return packet.ToString();
}

const std::string garbage("\xff\xff\xff\xff", 4);

std::vector<std::string> chatTexts(const RecordingSessionCallback &callback, unsigned sessionId)
{
    std::vector<std::string> texts;
    for (const auto &event : callback.Events()) {
        if (event.kind == Kind::Packet && event.sessionId == sessionId)
            texts.push_back(chatTextOf(*event.packet));
    }
    return texts;
}

class WebSocketBuffers : public ::testing::Test
{
protected:
    std::shared_ptr<SessionData> Session(bool lengthPrefix)
    {
        return endpoint->MakeSession(++nextId, callback, io, lengthPrefix);
    }

    // What the listener does with one message, and then the turns that handle its packets.
    void Deliver(const std::shared_ptr<SessionData> &session, const std::string &message)
    {
        session->GetReceiveBuffer()->HandleMessage(session, message);
        io.restart();
        io.poll();
    }

    boost::asio::io_context io;
    RecordingSessionCallback callback;
    std::shared_ptr<FakeWebSocketEndpoint> endpoint = std::make_shared<FakeWebSocketEndpoint>();
    // Runs the sender's flush handler, which sends what broadcasts stored.
    std::shared_ptr<boost::asio::io_context> senderIo = std::make_shared<boost::asio::io_context>();
    SenderHelper sender{senderIo};
    unsigned nextId = 0;
};

TEST_F(WebSocketBuffers, MessagesAreCutParsedAndValidated)
{
    const std::string a = RawPeer::Frame(envelopeOf("a"));
    const std::string b = RawPeer::Frame(envelopeOf("b"));
    const std::string c = RawPeer::Frame(envelopeOf("c"));
    struct Case
    {
        const char *name;
        bool lengthPrefix;
        std::vector<std::string> messages;
        std::vector<std::string> delivered;
        bool closed;
    };
    const std::vector<Case> cases = {
        {"one envelope per message", false, {envelopeOf("a"), envelopeOf("b")}, {"a", "b"}, false},
        {"a packet that breaks the rules ends the session", false,
         {envelopeOf("a"), invalidEnvelope(), envelopeOf("b")}, {"a"}, true},
        {"bytes that are no envelope end the session", false, {envelopeOf("a"), garbage, envelopeOf("b")}, {"a"}, true},
        {"an empty message ends the session", false, {"", envelopeOf("a")}, {}, true},
        {"a message over 384 bytes is never parsed", false, {std::string(385, 'x'), envelopeOf("a")}, {}, true},
        {"prefixed packets span and share messages", true,
         {a + b, c.substr(0, 3), c.substr(3, 4), c.substr(7)}, {"a", "b", "c"}, false},
        {"a prefixed packet that breaks the rules ends the session", true,
         {a, a + RawPeer::Frame(invalidEnvelope()) + b}, {"a"}, true},
        // With what came before it in the same message, as a TCP read's packets go with a
        // broken one among them.
        {"a prefixed packet that does not parse ends the session", true, {a, a + RawPeer::Frame(garbage) + b, c},
         {"a"}, true},
        {"length 0 ends the session", true, {a, a + std::string(4, '\0') + b}, {"a"}, true},
        {"length 385 ends the session", true, {std::string("\0\0\x01\x81", 4) + std::string(385, 'x')}, {}, true},
        {"length 384 is taken", true, {std::string("\0\0\x01\x80", 4) + std::string(384, '\0') + a}, {}, true},
        {"a prefixed message over its limit is never parsed", true, {std::string(1921, 'x')}, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<SessionData> session = Session(c.lengthPrefix);
        for (const std::string &message : c.messages)
            Deliver(session, message);
        EXPECT_EQ(chatTexts(callback, session->GetId()), c.delivered);
        EXPECT_EQ(callback.Count(Kind::Close, session->GetId()), c.closed ? 1u : 0u);
    }
}

TEST_F(WebSocketBuffers, NothingIsDeliveredOnceTheOwnerClosedTheSession)
{
    callback.onPacket = [](std::shared_ptr<SessionData> session, std::shared_ptr<NetPacket>) {
        session->SetState(SessionData::SessionStateClosed);
    };
    for (bool lengthPrefix : {true, false}) {
        std::shared_ptr<SessionData> session = Session(lengthPrefix);
        if (lengthPrefix) {
            Deliver(session, RawPeer::Frame(envelopeOf("first")) + RawPeer::Frame(envelopeOf("second")));
        } else {
            Deliver(session, envelopeOf("first"));
            Deliver(session, envelopeOf("second"));
        }
        EXPECT_EQ(chatTexts(callback, session->GetId()), (std::vector<std::string>{"first"}));
    }
}

// A server's session has its turns sliced: requests that each take 300 µs of the thread are
// handled in turns that end once they took half a millisecond, and their time is charged.
TEST_F(WebSocketBuffers, ASlicedSessionsCostlyRequestsGetShortTurns)
{
    constexpr auto cost = std::chrono::microseconds(300);
    callback.onPacket = [cost](std::shared_ptr<SessionData>, std::shared_ptr<NetPacket>) {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < cost) {
        }
    };
    std::shared_ptr<SessionData> session = Session(false);
    session->GetReceiveBuffer()->PaceWork();
    constexpr size_t requests = 40;
    for (size_t i = 0; i < requests; ++i)
        session->GetReceiveBuffer()->HandleMessage(session, envelopeOf(std::to_string(i)));
    io.restart();
    std::vector<size_t> perTurn;
    size_t handled = 0;
    while (handled < requests && io.run_one() > 0) {
        const size_t now = chatTexts(callback, session->GetId()).size();
        if (now > handled)
            perTurn.push_back(now - handled);
        handled = now;
    }
    ASSERT_EQ(handled, requests);
    EXPECT_LE(*std::max_element(perTurn.begin(), perTurn.end()), 2u) << "a turn ran on past its slice";
    EXPECT_GE(session->GetReceiveBuffer()->WorkCharged(), requests * cost);
}

// The library hands over every message of one read from one handler: they wait for turns of
// a few packets each, posted behind whatever else the I/O thread has to do, with the
// connection's reading paused until the last is handled. A session closed meanwhile gets none
// of the rest.
TEST_F(WebSocketBuffers, MessagesOfOneReadAreHandledInTurnsWithTheReadingPaused)
{
    std::shared_ptr<SessionData> session = Session(false);
    for (int i = 0; i < 10; ++i)
        session->GetReceiveBuffer()->HandleMessage(session, envelopeOf(std::to_string(i)));
    EXPECT_TRUE(chatTexts(callback, session->GetId()).empty());
    EXPECT_EQ(endpoint->pauses, 1u);
    io.restart();
    std::vector<size_t> perTurn;
    while (io.run_one() > 0)
        perTurn.push_back(chatTexts(callback, session->GetId()).size());
    const size_t turn = ReceiveBuffer::PacketsPerTurn;
    EXPECT_EQ(perTurn, (std::vector<size_t>{turn, 2 * turn, 10}));
    EXPECT_EQ(endpoint->resumes, 1u);

    for (int i = 0; i < 10; ++i)
        session->GetReceiveBuffer()->HandleMessage(session, envelopeOf("late"));
    io.restart();
    ASSERT_EQ(io.run_one(), 1u);
    session->SetState(SessionData::SessionStateClosed);
    io.restart();
    io.poll();
    EXPECT_EQ(chatTexts(callback, session->GetId()).size(), 10 + turn);
    EXPECT_EQ(endpoint->resumes, 1u) << "a closed session's connection is not read again";
}

TEST_F(WebSocketBuffers, EachPacketLeavesAsOneMessageFramedAsNegotiated)
{
    std::shared_ptr<SessionData> plain = Session(false);
    std::shared_ptr<SessionData> prefixed = Session(true);
    auto packet = chatPacket("hello");
    sender.Send(plain, packet);
    sender.Send(prefixed, {packet, chatPacket("again")});
    EXPECT_EQ(endpoint->Sent(plain->GetId()), (std::vector<std::string>{packet->ToString()}));
    EXPECT_EQ(endpoint->Sent(prefixed->GetId()),
              (std::vector<std::string>{RawPeer::Frame(*packet), RawPeer::Frame(*chatPacket("again"))}));
    EXPECT_TRUE(endpoint->CloseReasons(plain->GetId()).empty());

    sender.SetCloseAfterSend(plain);
    EXPECT_EQ(endpoint->CloseReasons(plain->GetId()),
              (std::vector<std::string>{"Tavolex server closed the connection."}));
}

TEST_F(WebSocketBuffers, APacketThatCannotBeSentClosesTheSessionOnce)
{
    // A refused send (the connection is gone) and a packet too large for any peer.
    std::shared_ptr<SessionData> gone = Session(false);
    endpoint->Drop(gone->GetId());
    std::shared_ptr<SessionData> oversized = Session(true);
    sender.Send(oversized, chatPacket(std::string(400, 'x')));
    for (int i = 0; i < 3; ++i)
        sender.Send(gone, chatPacket("lost"));
    sender.Send(oversized, chatPacket("after"));

    io.run(); // the owner hears of it on the session's thread
    EXPECT_EQ(callback.Count(Kind::Close, gone->GetId()), 1u);
    EXPECT_EQ(callback.Count(Kind::Close, oversized->GetId()), 1u);
    // Nothing after the refused packet goes out: the peer would see a hole.
    EXPECT_TRUE(endpoint->Sent(oversized->GetId()).empty());
    EXPECT_FALSE(endpoint->CloseReasons(oversized->GetId()).empty());
}

TEST_F(WebSocketBuffers, FramesSerialisedOnceLeaveAsOneMessageEachUpToAPacketThatIsTooLarge)
{
    FramedPackets frames;
    for (const std::string &text : {std::string("one"), std::string("two"), std::string(400, 'x'), std::string("after")})
        frames.Append(*chatPacket(text)->GetEnvelope());
    const std::vector<std::string> sent = {envelopeOf("one"), envelopeOf("two")};
    std::shared_ptr<SessionData> plain = Session(false);
    std::shared_ptr<SessionData> prefixed = Session(true);
    sender.Send(plain, frames);
    sender.Queue(prefixed, frames); // a broadcast's store: the frames leave from the flush handler
    senderIo->run();

    EXPECT_EQ(endpoint->Sent(plain->GetId()), sent);
    EXPECT_EQ(endpoint->Sent(prefixed->GetId()),
              (std::vector<std::string>{RawPeer::Frame(sent[0]), RawPeer::Frame(sent[1])}));
    io.run();
    for (const auto &session : {plain, prefixed})
        EXPECT_EQ(callback.Count(Kind::Close, session->GetId()), 1u);
}

// A broadcast only stores its frames: the broadcasting handler hands no message to the
// library. They leave from the sender's flush handler, or at once ahead of whatever is sent to
// the session next, a direct packet or a close.
TEST_F(WebSocketBuffers, BroadcastFramesLeaveFromTheFlushHandlerOrAheadOfWhatFollows)
{
    std::shared_ptr<SessionData> waiting = Session(false);
    std::shared_ptr<SessionData> direct = Session(true);
    std::shared_ptr<SessionData> closing = Session(false);
    const FramedPackets one(*chatPacket("one"));
    const FramedPackets two(*chatPacket("two"));
    for (const auto &session : {waiting, direct, closing}) {
        sender.Queue(session, one);
        sender.Queue(session, two);
    }
    EXPECT_TRUE(endpoint->Reached().empty());

    sender.Send(direct, chatPacket("three"));
    sender.SetCloseAfterSend(closing);
    EXPECT_EQ(endpoint->Sent(direct->GetId()),
              (std::vector<std::string>{RawPeer::Frame(envelopeOf("one")), RawPeer::Frame(envelopeOf("two")),
                                        RawPeer::Frame(envelopeOf("three"))}));
    EXPECT_EQ(endpoint->Sent(closing->GetId()), (std::vector<std::string>{envelopeOf("one"), envelopeOf("two")}));
    EXPECT_EQ(endpoint->CloseReasons(closing->GetId()).size(), 1u);
    EXPECT_TRUE(endpoint->Sent(waiting->GetId()).empty());

    senderIo->run();
    EXPECT_EQ(endpoint->Sent(waiting->GetId()), (std::vector<std::string>{envelopeOf("one"), envelopeOf("two")}));
    EXPECT_EQ(endpoint->Sent(direct->GetId()).size(), 3u); // nothing twice
    EXPECT_EQ(endpoint->Sent(closing->GetId()).size(), 2u);
}

TEST_F(WebSocketBuffers, SessionNamesItsPeerAndClosesItsConnectionWhenDestroyed)
{
    std::shared_ptr<SessionData> session = Session(false);
    const unsigned id = session->GetId();
    EXPECT_EQ(session->GetRemoteIPAddressFromSocket(), "127.0.0.1");
    EXPECT_FALSE(session->IsSsl());
    EXPECT_FALSE(session->GetAsioSocket());
    session.reset();
    EXPECT_EQ(endpoint->CloseReasons(id), (std::vector<std::string>{"Tavolex server closed the connection."}));
    EXPECT_TRUE(callback.Events().empty());
}

// A websocketpp client on loopback: (TLS, length prefix).
class WebSocketLoopback : public ::testing::TestWithParam<std::tuple<bool, bool>>
{
protected:
    bool Tls() const { return std::get<0>(GetParam()); }
    bool Prefixed() const { return std::get<1>(GetParam()); }
    std::vector<std::string> Offered() const
    {
        // The client may offer others; only the exact name selects the prefix.
        return Prefixed() ? std::vector<std::string>{"tavolex-len-v0", "tavolex-len-v1"}
                          : std::vector<std::string>{"tavolex-len-v1x"};
    }
    std::string Wire(const std::string &envelope) const { return Prefixed() ? RawPeer::Frame(envelope) : envelope; }

    // A fresh loopback server, a client connected to it and the session of that connection.
    void Open()
    {
        server = std::make_unique<LoopbackWebSocketServer>(callback, Tls());
        client = std::make_unique<WebSocketTestClient>(server->Port(), Tls(), Offered());
        ASSERT_TRUE(client->WaitForOpen());
        session = server->WaitForSession(0);
        ASSERT_TRUE(session);
    }

    RecordingSessionCallback callback;
    std::unique_ptr<LoopbackWebSocketServer> server;
    std::unique_ptr<WebSocketTestClient> client;
    std::shared_ptr<SessionData> session;
    // A connection that the server ends is reported once the library's socket shutdown is
    // over; under TLS that can take its full time-out of 5 s.
    const std::chrono::milliseconds closeReported{10000};
};

TEST_P(WebSocketLoopback, ClientAndSessionExchangePackets)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(client->Subprotocol(), Prefixed() ? "tavolex-len-v1" : "");
    EXPECT_EQ(session->GetClientAddr(), "127.0.0.1");

    // Client to session, in order; with the prefix two packets share a message and one spans two.
    if (Prefixed()) {
        const std::string three = RawPeer::Frame(envelopeOf("three"));
        client->SendBinary(RawPeer::Frame(envelopeOf("one")) + RawPeer::Frame(envelopeOf("two")) + three.substr(0, 5));
        client->SendBinary(three.substr(5));
    } else {
        for (const char *text : {"one", "two", "three"})
            client->SendBinary(envelopeOf(text));
    }
    ASSERT_TRUE(callback.WaitForCount(Kind::Packet, session->GetId(), 3));
    EXPECT_EQ(chatTexts(callback, session->GetId()), (std::vector<std::string>{"one", "two", "three"}));

    // Session to client: one binary message per packet. The server sends on the thread that
    // runs its I/O context, and so does this test.
    SenderHelper sender(server->IoContext());
    server->RunOnIoThread([&] { sender.Send(session, {chatPacket("four"), chatPacket("five")}); });
    ASSERT_TRUE(client->WaitForMessages(2));
    const auto messages = client->Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].binary);
    EXPECT_EQ(messages[0].payload, Wire(envelopeOf("four")));
    EXPECT_EQ(messages[1].payload, Wire(envelopeOf("five")));

    // The server ends the connection behind a broadcast's stored frames, which still arrive
    // whole; the session's owner hears of it.
    server->RunOnIoThread([&] {
        FramedPackets frames;
        for (const char *text : {"six", "seven"})
            frames.Append(*chatPacket(text)->GetEnvelope());
        sender.Queue(session, frames);
        sender.SetCloseAfterSend(session);
    });
    ASSERT_TRUE(client->WaitForClose());
    const auto last = client->Messages();
    ASSERT_EQ(last.size(), 4u);
    EXPECT_EQ(last[2].payload, Wire(envelopeOf("six")));
    EXPECT_EQ(last[3].payload, Wire(envelopeOf("seven")));
    EXPECT_EQ(client->CloseCode(), 1000);
    EXPECT_EQ(client->CloseReason(), "Tavolex server closed the connection.");
    EXPECT_TRUE(callback.WaitForCount(Kind::Close, session->GetId(), 1, closeReported));
}

// Broadcasts store their frames and leave them to the flush handler; whatever is sent to a
// session afterwards, directly or by another broadcast, must still arrive behind them.
TEST_P(WebSocketLoopback, BroadcastsAndDirectPacketsArriveInCallOrderForEverySession)
{
    server = std::make_unique<LoopbackWebSocketServer>(callback, Tls());
    WebSocketTestClient firstClient(server->Port(), Tls(), Offered());
    ASSERT_TRUE(firstClient.WaitForOpen());
    std::shared_ptr<SessionData> first = server->WaitForSession(0);
    WebSocketTestClient secondClient(server->Port(), Tls(), Offered());
    ASSERT_TRUE(secondClient.WaitForOpen());
    std::shared_ptr<SessionData> second = server->WaitForSession(1);
    ASSERT_TRUE(first && second);
    SenderHelper sender(server->IoContext());
    SessionManager lobby;
    for (const auto &session : {first, second}) {
        session->SetState(SessionData::SessionStateLobby);
        lobby.AddSession(session);
    }
    server->RunOnIoThread([&] { BroadcastOrder::Send(lobby, sender, first, second); });
    const std::vector<std::pair<WebSocketTestClient *, std::vector<std::string>>> expected = {
        {&firstClient, BroadcastOrder::First()},
        {&secondClient, BroadcastOrder::Second()},
    };
    for (const auto &client : expected) {
        std::vector<std::string> wire;
        for (const std::string &text : client.second)
            wire.push_back(Wire(envelopeOf(text)));
        ASSERT_TRUE(client.first->WaitForMessages(wire.size()));
        EXPECT_FALSE(client.first->WaitForMessages(wire.size() + 1, std::chrono::milliseconds(100)));
        std::vector<std::string> received;
        for (const auto &message : client.first->Messages())
            received.push_back(message.payload);
        EXPECT_EQ(received, wire);
    }
    server->RunOnIoThread([&] {
        lobby.RemoveSession(first->GetId());
        lobby.RemoveSession(second->GetId());
    });
}

// A reply is written by the handler that sends it, and a broadcast's frames by the flush
// handler that sends them: neither waits for a write handler of the library's own, which it
// would post behind everything else the lobby's I/O context holds at the time.
TEST_P(WebSocketLoopback, WritesStartInTheHandlerThatSends)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    SenderHelper sender(server->IoContext());
    const auto inTime = std::chrono::milliseconds(2000);
    bool replyInHandler = false;
    bool broadcastInFlush = false;
    // Longer than a frame's 7-bit length: the 16-bit length form on the wire.
    const std::string reply(300, 'r');
    server->RunOnIoThread([&] {
        sender.Send(session, chatPacket(reply));
        // The I/O thread is still in this handler.
        replyInHandler = client->WaitForMessages(1, inTime);
        FramedPackets broadcast;
        broadcast.Append(*chatPacket("broadcast")->GetEnvelope());
        broadcast.Append(*chatPacket(reply)->GetEnvelope());
        sender.Queue(session, broadcast);
        // Runs right behind the flush handler that the queueing posted.
        boost::asio::post(*server->IoContext(), [&] { broadcastInFlush = client->WaitForMessages(3, inTime); });
    });
    server->RunOnIoThread([] {});
    EXPECT_TRUE(replyInHandler);
    EXPECT_TRUE(broadcastInFlush);
    ASSERT_TRUE(client->WaitForMessages(3));
    std::vector<std::string> received;
    for (const auto &message : client->Messages())
        received.push_back(message.payload);
    EXPECT_EQ(received, (std::vector<std::string>{Wire(envelopeOf(reply)), Wire(envelopeOf("broadcast")),
                                                  Wire(envelopeOf(reply))}));
}

// What a session's own request makes the server send it is charged to it, the library's
// write completions included (they write what was queued behind the first write); what is
// sent to it outside its own turn costs it nothing.
TEST_P(WebSocketLoopback, TheWritesOfAnAnswerAreChargedToTheAsker)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    SenderHelper sender(server->IoContext());
    std::shared_ptr<ReceiveBuffer> buffer = session->GetReceiveBuffer();
    constexpr size_t Answers = 100;
    const std::string text(120, 'a');
    auto charged = [&] {
        std::chrono::nanoseconds work{};
        server->RunOnIoThread([&] { work = buffer->WorkCharged(); });
        return work;
    };

    server->RunOnIoThread([&] {
        for (size_t i = 0; i < Answers; ++i)
            sender.Send(session, chatPacket(text));
    });
    ASSERT_TRUE(client->WaitForMessages(Answers));
    const std::chrono::nanoseconds before = charged();
    // Reads of the connection are charged too; these sends are not.
    server->RunOnIoThread([&] {
        for (size_t i = 0; i < Answers; ++i)
            sender.Send(session, chatPacket(text));
    });
    ASSERT_TRUE(client->WaitForMessages(2 * Answers));
    EXPECT_EQ(charged(), before) << "packets sent for others were charged to the session";

    std::chrono::nanoseconds afterTurn{};
    server->RunOnIoThread([&] {
        {
            ReceiveBuffer::ChargedWork turn(*buffer);
            for (size_t i = 0; i < Answers; ++i)
                sender.Send(session, chatPacket(text));
        }
        afterTurn = buffer->WorkCharged();
    });
    ASSERT_TRUE(client->WaitForMessages(3 * Answers));
    // The last completion may run a moment after the peer has the bytes.
    for (int i = 0; i < 200 && charged() == afterTurn; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(charged(), afterTurn) << "the writes of the answers were not charged";
}

TEST_P(WebSocketLoopback, ASendFromAnotherThreadWhileTheIoContextRunsEndsTheSession)
{
    // The library's queued amount, which bounds each send, is written by the I/O thread
    // without a lock that a sender elsewhere could take.
    ASSERT_NO_FATAL_FAILURE(Open());
    SenderHelper sender(server->IoContext());
    sender.Send(session, chatPacket("from the wrong thread"));
    EXPECT_TRUE(callback.WaitForCount(Kind::Close, session->GetId(), 1));
    EXPECT_FALSE(client->WaitForMessages(1, std::chrono::milliseconds(200)));
}

TEST_P(WebSocketLoopback, BrokenPacketsAreDroppedOrEndTheSession)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const unsigned id = session->GetId();

    // Dropped: a text message; the session goes on.
    client->SendText(envelopeOf("as text"));
    client->SendBinary(Wire(envelopeOf("still here")));
    ASSERT_TRUE(callback.WaitForCount(Kind::Packet, id, 1));
    EXPECT_EQ(chatTexts(callback, id), (std::vector<std::string>{"still here"}));
    EXPECT_EQ(callback.Count(Kind::Close, id), 0u);

    // A packet that breaks the field rules ends it, as over TCP; nothing behind it is delivered.
    client->SendBinary(Wire(invalidEnvelope()));
    client->SendBinary(Wire(envelopeOf("too late")));
    ASSERT_TRUE(callback.WaitForCount(Kind::Close, id, 1));
    EXPECT_FALSE(client->WaitForMessages(1, std::chrono::milliseconds(100)));
    EXPECT_EQ(chatTexts(callback, id), (std::vector<std::string>{"still here"}));

    // The lobby lets go of a closed session; that closes the connection.
    session.reset();
    server->ReleaseSession(0);
    ASSERT_TRUE(client->WaitForClose());
    EXPECT_EQ(client->CloseCode(), 1000);
    EXPECT_EQ(client->CloseReason(), "Tavolex server closed the connection.");
}

TEST_P(WebSocketLoopback, TheEndpointRefusesMessagesOverTheLimit)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const unsigned id = session->GetId();

    // Exactly at the limit the message is let through: parsed, and refused by the rules,
    // which end the session in order (the library would refuse it with 1009).
    NetPacket large;
    large.GetEnvelope()->set_messagetype(TavolexMessage::Type_ChatRequestMessage);
    std::string text(360, 'x');
    do {
        text += 'x';
        large.GetEnvelope()->mutable_chatrequestmessage()->set_chattext(text);
    } while (large.ToString().size() < NetPacket::MaxSize);
    ASSERT_EQ(large.ToString().size(), NetPacket::MaxSize);
    const std::string largeOnWire = Wire(large.ToString());
    const size_t limit = Prefixed() ? 1920 : NetPacket::MaxSize;
    std::string atLimit;
    while (atLimit.size() < limit)
        atLimit += largeOnWire;
    atLimit.resize(limit);
    client->SendBinary(atLimit);
    ASSERT_TRUE(callback.WaitForCount(Kind::Close, id, 1));
    EXPECT_EQ(callback.Count(Kind::Packet, id), 0u);
    session.reset();
    server->ReleaseSession(0);
    ASSERT_TRUE(client->WaitForClose());
    EXPECT_EQ(client->CloseCode(), 1000);

    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(session->GetId(), id);
    client->SendBinary(std::string(limit + 1, '\0'));
    ASSERT_TRUE(client->WaitForClose());
    EXPECT_EQ(client->CloseCode(), 1009); // message too big
    EXPECT_TRUE(callback.WaitForCount(Kind::Close, id, 2, closeReported));
}

TEST_P(WebSocketLoopback, AQueueThatOutgrowsTheSendLimitEndsTheSession)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const unsigned id = session->GetId();

    // While one write is under way the library queues every further message; a peer that
    // stops reading would let that queue grow without end. Past the limit of a TCP session's
    // send buffer the session is closed instead.
    SenderHelper sender(server->IoContext());
    const std::shared_ptr<NetPacket> packet = chatPacket(std::string(300, 'x'));
    const size_t wanted = 2 * 1048576 / 300;
    server->RunOnIoThread([&] {
        for (size_t i = 0; i < wanted; ++i)
            sender.Send(session, packet);
    });
    EXPECT_TRUE(callback.WaitForCount(Kind::Close, id, 1, closeReported));
    EXPECT_LT(client->Messages().size(), wanted);
}

// Broadcast frames are bounded where they are stored (in the TCP framing's bytes) and again
// where the library queues them (in the bytes that go out, which the length prefix makes
// larger, and what the one message that holds them costs). At either bound the frames before
// it leave, then the close, with one log line.
TEST_P(WebSocketLoopback, StoredFramesUpToTheBoundLeaveThenTheSessionCloses)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const unsigned id = session->GetId();
    SenderHelper sender(server->IoContext());
    const std::shared_ptr<NetPacket> packet = chatPacket(std::string(300, 'x'));
    const FramedPackets frame(*packet);
    const size_t storable = AsioSendBuffer::MaxCapacity / frame.Bytes().size();
    const std::string message = Wire(packet->ToString());
    const size_t onWire = message.size() + 4; // a frame header with the 16-bit length
    const size_t expected =
        std::min(storable, (AsioSendBuffer::MaxCapacity - WebSocketEndpoint::MessageCost) / onWire);

    testing::internal::CaptureStderr();
    server->RunOnIoThread([&] {
        for (size_t i = 0; i <= storable; ++i)
            sender.Queue(session, frame);
    });
    const bool closed = client->WaitForClose(std::chrono::seconds(10));
    server->RunOnIoThread([] {});
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(closed);
    const auto messages = client->Messages();
    EXPECT_EQ(messages.size(), expected);
    for (size_t i = 0; i < messages.size(); ++i)
        ASSERT_EQ(messages[i].payload, message) << i;
    EXPECT_EQ(client->CloseCode(), 1000);
    const std::string prefix = "Session " + std::to_string(id) + " - ";
    EXPECT_EQ(occurrences(log, prefix), 1u) << log;
    EXPECT_NE(log.find(prefix + "Send buffer full"), std::string::npos) << log;
    EXPECT_TRUE(callback.WaitForCount(Kind::Close, id, 1, closeReported));
}

// A peer that leaves while a broadcast's frames wait for it ends its session as any peer that
// leaves does: no error line.
TEST_P(WebSocketLoopback, FramesStoredForAConnectionOnItsWayOutEndTheSessionWithoutAnErrorLine)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const unsigned id = session->GetId();
    SenderHelper sender(server->IoContext());
    testing::internal::CaptureStderr();
    server->RunOnIoThread([&] {
        sender.Queue(session, FramedPackets(*chatPacket("late")));
        // The connection leaves the open state before the flush handler comes, as it does when
        // the peer's close frame or the end of its connection is read first.
        std::error_code ignored;
        session->GetWebData()->endpoint->Close(session->GetWebData()->handle, "on its way out", ignored);
    });
    server->RunOnIoThread([] {});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(callback.WaitForCount(Kind::Close, id, 1, closeReported));
    ASSERT_TRUE(client->WaitForClose());
    EXPECT_TRUE(client->Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Transports, WebSocketLoopback,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool>> &info) {
                             return std::string(std::get<0>(info.param) ? "Tls" : "Plain")
                                 + (std::get<1>(info.param) ? "Prefixed" : "OneEnvelopePerMessage");
                         });

} // namespace

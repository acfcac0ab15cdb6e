#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include "net/protocol/chatcleaner.pb.h"
#include "net/server/chatcleanercallback.h"
#include "net/server/chatcleanermanager.h"

namespace {

using boost::asio::ip::tcp;

// Keeps the calls as text in one list, so a single comparison checks their kind, arguments and
// order together.
class RecordingCleanerCallback : public ChatCleanerCallback
{
public:
    void SignalChatBotMessage(const std::string &msg) override { calls.push_back("bot:" + msg); }
    void SignalChatBotMessage(unsigned gameId, const std::string &msg) override
    {
        calls.push_back("bot" + std::to_string(gameId) + ":" + msg);
    }
    void SignalKickPlayer(unsigned playerId) override { calls.push_back("kick:" + std::to_string(playerId)); }
    void SignalBanPlayer(unsigned playerId) override { calls.push_back("ban:" + std::to_string(playerId)); }
    void SignalMutePlayer(unsigned playerId) override { calls.push_back("mute:" + std::to_string(playerId)); }
    std::vector<std::string> calls;
};

// Puts a four-byte length, highest byte first, before the message. Only the two low bytes are
// filled, which is enough for bodies up to 65535 bytes: 300 is 0x012C and gives 00 00 01 2C.
std::string Framed(const ChatCleanerMessage &msg)
{
    std::string body = msg.SerializeAsString();
    std::string out(4, '\0');
    out[2] = static_cast<char>(body.size() >> 8);
    out[3] = static_cast<char>(body.size());
    return out + body;
}

ChatCleanerMessage InitAck(unsigned version, const std::string &auth)
{
    ChatCleanerMessage msg;
    msg.set_messagetype(ChatCleanerMessage::Type_CleanerInitAckMessage);
    msg.mutable_cleanerinitackmessage()->set_serverversion(version);
    msg.mutable_cleanerinitackmessage()->set_serverauth(auth);
    return msg;
}

ChatCleanerMessage Reply(unsigned requestId, unsigned playerId, CleanerChatReplyMessage::CleanerActionType action,
                         const std::string &text)
{
    ChatCleanerMessage msg;
    msg.set_messagetype(ChatCleanerMessage::Type_CleanerChatReplyMessage);
    CleanerChatReplyMessage *reply = msg.mutable_cleanerchatreplymessage();
    reply->set_requestid(requestId);
    reply->set_chattype(cleanerChatTypeLobby);
    reply->set_playerid(playerId);
    reply->set_cleaneractiontype(action);
    // An empty text leaves the field unset rather than set to an empty string.
    if (!text.empty())
        reply->set_cleanertext(text);
    return msg;
}

// The external filter's stand-in on loopback: accepts connections and reads framed messages
// with bounded waits, on the test's thread.
class CleanerStandIn
{
public:
    // Port 0 lets the system choose a free port, which Port() then reports for the manager's Init.
    CleanerStandIn() : m_acceptor(m_io, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0)) {}
    int Port() const { return m_acceptor.local_endpoint().port(); }

    // Accepts while the manager's context runs; false after the time-out.
    bool Accept(boost::asio::io_context &managerIo)
    {
        m_socket = std::make_unique<tcp::socket>(m_io);
        bool done = false;
        // A failed accept leaves done false, so it shows up as a time-out.
        m_acceptor.async_accept(*m_socket, [&](const boost::system::error_code &ec) { done = !ec; });
        return RunBoth(managerIo, [&] { return done; });
    }
    // Reads one whole frame: the header first, then as many bytes as it announces. Bytes of a
    // following frame stay in the socket for the next call.
    bool Read(boost::asio::io_context &managerIo, ChatCleanerMessage &msg)
    {
        std::string header(4, '\0'), body;
        bool ok = false, done = false;
        boost::asio::async_read(*m_socket, boost::asio::buffer(&header[0], 4), [&](const boost::system::error_code &ec, size_t) {
            if (ec) {
                done = true;
                return;
            }
            // The casts to uint8_t matter where char is signed: a length byte of 0xC8 would
            // otherwise count as -56, not 200.
            size_t size = (size_t(uint8_t(header[2])) << 8) | uint8_t(header[3]);
            body.resize(size);
            boost::asio::async_read(*m_socket, boost::asio::buffer(&body[0], size), [&](const boost::system::error_code &e, size_t) {
                ok = !e && msg.ParseFromString(body);
                done = true;
            });
        });
        // An error also sets done, which ends the wait early; ok alone tells whether a message was
        // read and parsed.
        return RunBoth(managerIo, [&] { return done; }) && ok;
    }
    void Write(const std::string &bytes) { boost::asio::write(*m_socket, boost::asio::buffer(bytes)); }
    // True once the manager has closed the connection.
    bool WaitForClose(boost::asio::io_context &managerIo)
    {
        char byte;
        bool closed = false;
        // A one-byte read completes with an error when the other side closes. The manager must
        // have nothing more to send at this point, since a byte that arrives completes the read
        // without an error and the result is then false.
        m_socket->async_read_some(boost::asio::buffer(&byte, 1), [&](const boost::system::error_code &ec, size_t) { closed = static_cast<bool>(ec); });
        RunBoth(managerIo, [&] { return closed; });
        return closed;
    }

    // Runs both ends by turns on the calling thread, as neither makes progress unless its context
    // is run. The condition is looked at between turns and once more at the end, so one met in the
    // last turn still counts.
    template <class Done>
    bool RunBoth(boost::asio::io_context &managerIo, Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            // A context that ran out of work is stopped, and would return at once from later calls
            // without this restart.
            m_io.restart();
            m_io.poll();
            managerIo.restart();
            // The bounded run also keeps the loop from spinning while the manager has an operation
            // pending.
            managerIo.run_for(std::chrono::milliseconds(5));
        }
        return done();
    }

private:
    // Declared first so that it is destroyed last, after the acceptor and the socket that use it.
    boost::asio::io_context m_io;
    tcp::acceptor m_acceptor;
    // Empty until Accept, which has to come before Read, Write and WaitForClose.
    std::unique_ptr<tcp::socket> m_socket;
};

struct Link
{
    Link() : manager(std::make_shared<ChatCleanerManager>(callback, io)) {}
    // The manager is released first, then the context is polled so that handlers ready to run do
    // so while the callback they may reach still exists.
    ~Link() { manager.reset(); io->restart(); io->poll(); }

    // The callback and the context are declared before the manager because its constructor is
    // given both.
    RecordingCleanerCallback callback;
    std::shared_ptr<boost::asio::io_context> io = std::make_shared<boost::asio::io_context>();
    std::shared_ptr<ChatCleanerManager> manager;
    CleanerStandIn standIn;
};

TEST(ChatCleanerLink, VerdictsFollowTheHandshakeTextFirstThenTheAction)
{
    Link link;
    // There is no link yet, so this line must be dropped and not kept for later: the first message
    // read below has to be the opening one.
    link.manager->HandleLobbyChatText(7, "Alice", "ignored while down");
    link.manager->Init("127.0.0.1", link.standIn.Port(), false, "client-secret", "server-secret");
    ASSERT_TRUE(link.standIn.Accept(*link.io));
    ChatCleanerMessage init;
    ASSERT_TRUE(link.standIn.Read(*link.io, init));
    EXPECT_EQ(init.cleanerinitmessage().requestedversion(), 2u);
    EXPECT_EQ(init.cleanerinitmessage().clientauth(), "client-secret");

    // A verdict before the handshake is not trusted; it ends the link.
    link.standIn.Write(Framed(Reply(1, 7, CleanerChatReplyMessage::cleanerActionKick, "out")));
    // The link being closed is waited for first; by then the verdict has been dealt with, and an
    // empty list shows that it caused no call.
    EXPECT_TRUE(link.standIn.WaitForClose(*link.io));
    EXPECT_TRUE(link.callback.calls.empty());
}

TEST(ChatCleanerLink, ConnectedLinkSendsLinesAndActsOnTheirVerdicts)
{
    Link link;
    link.manager->Init("127.0.0.1", link.standIn.Port(), false, "c", "s");
    ASSERT_TRUE(link.standIn.Accept(*link.io));
    ChatCleanerMessage msg;
    ASSERT_TRUE(link.standIn.Read(*link.io, msg));
    // Version 2 and the second secret given to Init are what completes the handshake.
    link.standIn.Write(Framed(InitAck(2, "s")));
    // The result is not used here, as the assertion below checks the same condition and stops the
    // test after a time-out.
    link.standIn.RunBoth(*link.io, [&] { return link.manager->IsConnected(); });
    ASSERT_TRUE(link.manager->IsConnected());

    link.manager->HandleLobbyChatText(7, "Alice", "bad words");
    link.manager->HandleGameChatText(3, 8, "Bob", "more");
    ASSERT_TRUE(link.standIn.Read(*link.io, msg));
    // Requests are numbered from 1 on a link, across lobby and game lines alike; the replies below
    // rely on these numbers.
    EXPECT_EQ(msg.cleanerchatrequestmessage().requestid(), 1u);
    EXPECT_EQ(msg.cleanerchatrequestmessage().chatmessage(), "bad words");
    EXPECT_FALSE(msg.cleanerchatrequestmessage().has_gameid());
    ASSERT_TRUE(link.standIn.Read(*link.io, msg));
    EXPECT_EQ(msg.cleanerchatrequestmessage().requestid(), 2u);
    EXPECT_EQ(msg.cleanerchatrequestmessage().gameid(), 3u);

    // A reply for a request never made and one naming another player come first, so that by
    // the time the real verdict is acted on they have been read: only verdicts on this link's
    // own lines count. Two replies share one write.
    link.standIn.Write(Framed(Reply(99, 7, CleanerChatReplyMessage::cleanerActionBan, "stray"))
                       + Framed(Reply(2, 9, CleanerChatReplyMessage::cleanerActionBan, "")));
    // Request 1 was the line of player 7, so this verdict matches on both counts. Request 2 was
    // player 8's, so the reply naming 9 does not, and 99 was never given out.
    link.standIn.Write(Framed(Reply(1, 7, CleanerChatReplyMessage::cleanerActionKick, "mind your words")));
    // One accepted verdict with a text makes two calls, the text and then the kick. Had a stray
    // ban been acted on, its calls would stand first in the list and the comparison would fail.
    link.standIn.RunBoth(*link.io, [&] { return link.callback.calls.size() >= 2; });
    EXPECT_EQ(link.callback.calls, (std::vector<std::string>{"bot:mind your words", "kick:7"}));
}

TEST(ChatCleanerLink, BadHandshakeAndBrokenFramesEndTheLink)
{
    struct Case
    {
        const char *what;
        std::string bytes;
    };
    // The header's 0x0201 is 513, the length of the body behind it, so the frame is complete and
    // not cut short. The explicit 4 keeps the zero bytes, at which a plain C string would end.
    std::string oversized = std::string("\x00\x00\x02\x01", 4) + std::string(513, 'x');
    // The first two differ from the accepted answer, version 2 with "s", in one value each. The
    // garbage frame has a correct length of 3, but its bytes are a number that never ends, so it
    // cannot be parsed as a message.
    const std::vector<Case> cases = {
        {"wrong secret", Framed(InitAck(2, "wrong"))},
        {"old version", Framed(InitAck(1, "s"))},
        {"oversized frame", oversized},
        {"garbage frame", std::string("\x00\x00\x00\x03\xff\xff\xff", 7)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own link and port, so neither a connection nor a recorded call
        // carries over from the case before.
        Link link;
        link.manager->Init("127.0.0.1", link.standIn.Port(), false, "c", "s");
        ASSERT_TRUE(link.standIn.Accept(*link.io));
        ChatCleanerMessage msg;
        ASSERT_TRUE(link.standIn.Read(*link.io, msg));
        link.standIn.Write(c.bytes);
        EXPECT_TRUE(link.standIn.WaitForClose(*link.io));
        EXPECT_FALSE(link.manager->IsConnected());
        EXPECT_TRUE(link.callback.calls.empty());
    }
}

} // namespace

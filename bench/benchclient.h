#pragma once

// Loopback clients of the game server for the server benchmarks and the probes: the
// protocol side of a client (Client: what it does with each envelope) apart from its
// transport (StreamTransport: plain TCP or TLS with the 4-byte length framing;
// WebTransport: a websocketpp client connection, plain or over TLS, one envelope per binary
// message), so that every measuring tool speaks the protocol the same way. Also the process
// helpers they share: raising the open-file limit and reading a process's memory from /proc.

#include <sys/resource.h>

#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/ssl/rfc2818_verification.hpp>
#include <boost/asio/write.hpp>
#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_client.hpp>

#include "net/netpacket.h"
#include "net/websocketdata.h"
#include "net/protocol/tavolex.pb.h"
#include "net/server/serverlobbythread.h"

namespace benchnet {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// A serialised envelope with the stream transports' 4-byte big-endian length in front.
inline std::string Frame(const std::string &body)
{
    std::string framed(4, '\0');
    framed[0] = static_cast<char>((body.size() >> 24) & 0xff);
    framed[1] = static_cast<char>((body.size() >> 16) & 0xff);
    framed[2] = static_cast<char>((body.size() >> 8) & 0xff);
    framed[3] = static_cast<char>(body.size() & 0xff);
    return framed + body;
}

// The login a client sends when the server has announced itself: an unauthenticated player
// named `nickname`, with the avatar of that MD5 digest (16 bytes) when one is given.
inline TavolexMessage LoginRequest(const std::string &nickname, const std::string &avatarHash = std::string())
{
    TavolexMessage init;
    init.set_messagetype(TavolexMessage::Type_InitMessage);
    InitMessage *body = init.mutable_initmessage();
    body->mutable_requestedversion()->set_majorversion(ServerLobbyThread::ProtocolMajorVersion);
    body->mutable_requestedversion()->set_minorversion(ServerLobbyThread::ProtocolMinorVersion);
    body->set_buildid(0x01020103);
    body->set_login(InitMessage::unauthenticatedLogin);
    body->set_nickname(nickname);
    if (!avatarHash.empty())
        body->set_avatarhash(avatarHash);
    return init;
}

// A new game of up to `seats` players, which its creator opens and joins; gamespeed and
// delayBetweenHands as given (the fastest the server takes are 11 and 5).
inline TavolexMessage NewGameRequest(const std::string &gameName, unsigned seats = 10, unsigned gameSpeed = 4,
                                     unsigned delayBetweenHands = 6)
{
    TavolexMessage message;
    message.set_messagetype(TavolexMessage::Type_JoinNewGameMessage);
    NetGameInfo *info = message.mutable_joinnewgamemessage()->mutable_gameinfo();
    info->set_gamename(gameName);
    info->set_netgametype(NetGameInfo::normalGame);
    info->set_maxnumberofplayers(seats);
    info->set_raiseintervalmode(NetGameInfo::raiseOnHandNum);
    info->set_raisesmallblindeveryhands(8);
    info->set_endraisemode(NetGameInfo::doubleBlinds);
    info->set_gamespeed(gameSpeed);
    info->set_delaybetweenhands(delayBetweenHands);
    info->set_timeoutplayeraction(20);
    info->set_firstsmallblind(10);
    info->set_startcash(3000);
    return message;
}

inline TavolexMessage JoinGameRequest(unsigned gameId, bool spectateOnly = false)
{
    TavolexMessage message;
    message.set_messagetype(TavolexMessage::Type_JoinExistingGameMessage);
    message.mutable_joinexistinggamemessage()->set_gameid(gameId);
    message.mutable_joinexistinggamemessage()->set_spectateonly(spectateOnly);
    return message;
}

inline TavolexMessage LeaveRequest(unsigned gameId)
{
    TavolexMessage leave;
    leave.set_messagetype(TavolexMessage::Type_LeaveGameRequestMessage);
    leave.mutable_leavegamerequestmessage()->set_gameid(gameId);
    return leave;
}

// The admin's start of a game, filled up with computer players when `fill`.
inline TavolexMessage StartRequest(unsigned gameId, bool fill = false)
{
    TavolexMessage start;
    start.set_messagetype(TavolexMessage::Type_StartEventMessage);
    start.mutable_starteventmessage()->set_gameid(gameId);
    start.mutable_starteventmessage()->set_starteventtype(StartEventMessage::startEvent);
    start.mutable_starteventmessage()->set_fillwithcomputerplayers(fill);
    return start;
}

// A player's action in hand `handNum` (counted from the game's first) at `state`.
inline TavolexMessage ActionRequest(unsigned gameId, unsigned handNum, NetGameState state, NetPlayerAction action)
{
    TavolexMessage request;
    request.set_messagetype(TavolexMessage::Type_MyActionRequestMessage);
    MyActionRequestMessage *body = request.mutable_myactionrequestmessage();
    body->set_gameid(gameId);
    body->set_handnum(handNum);
    body->set_gamestate(state);
    body->set_myaction(action);
    body->set_myrelativebet(0);
    return request;
}

inline TavolexMessage ChatRequest(const std::string &text)
{
    TavolexMessage message;
    message.set_messagetype(TavolexMessage::Type_ChatRequestMessage);
    message.mutable_chatrequestmessage()->set_chattext(text);
    return message;
}

inline TavolexMessage PlayerInfoRequest(const std::vector<unsigned> &playerIds)
{
    TavolexMessage message;
    message.set_messagetype(TavolexMessage::Type_PlayerInfoRequestMessage);
    for (unsigned id : playerIds)
        message.mutable_playerinforequestmessage()->add_playerids(id);
    return message;
}

// The protocol side of one client. A transport (below) derives from the client class and
// supplies Connect, SendBody, Close, PauseReading and QueuedBytes; it hands every envelope
// that arrives to Receive and a lost connection to Fail. Everything runs on the I/O
// context's thread.
class Client : public std::enable_shared_from_this<Client>
{
public:
    explicit Client(asio::io_context &io) : m_io(io) {}
    virtual ~Client() = default;

    virtual void Connect(const tcp::endpoint &server) = 0;
    // Sends one serialised envelope.
    virtual void SendBody(const std::string &body) = 0;
    // Ends the connection at once; reports no failure.
    virtual void Close() = 0;
    // Reads nothing more from now on (the connection stays open).
    virtual void PauseReading() = 0;
    // What this side has queued and not yet handed to the socket, in bytes.
    virtual size_t QueuedBytes() const = 0;

    void Send(const TavolexMessage &message) { SendBody(message.SerializeAsString()); }
    // Websocket opcodes of the frames a client may send raw.
    static constexpr int Continuation = 0;
    static constexpr int Text = 1;
    static constexpr int Binary = 2;
    static constexpr int CloseFrame = 8;
    // Sends one raw websocket frame (masked, final or not); false where the transport cannot.
    virtual bool SendWebFrame(int /*opcode*/, const std::string & /*payload*/, bool /*final*/) { return false; }
    // Sends a websocket message of no bytes; false where the transport cannot.
    bool SendEmptyMessage() { return SendWebFrame(Binary, std::string(), true); }
    asio::io_context &Io() const { return m_io; }
    // True once the connection failed: nothing sent gets through any more.
    bool Broken() const { return m_broken; }

    // Called by the transport.
    virtual void Fail(const std::string &what) = 0;
    virtual void Handle(const TavolexMessage &message) = 0;
    // One envelope as it arrived; false (and Fail) when it does not parse.
    bool Receive(const char *data, size_t size)
    {
        TavolexMessage message;
        if (!message.ParseFromArray(data, static_cast<int>(size))) {
            Fail("unreadable packet");
            return false;
        }
        Handle(message);
        return true;
    }

protected:
    // The transport's report of a failed connection.
    void Lose(const std::string &what)
    {
        m_broken = true;
        Fail(what);
    }

    asio::io_context &m_io;
    bool m_broken = false;
};

// A client over a plain or TLS stream. Constructed with the TLS context (nullptr for plain
// TCP), the I/O context and the client class's further arguments. It connects from the
// loopback address given to ConnectFrom (127.0.0.2, ...), so that the server sees another
// client, and with SpeakWebSocket it speaks websocket over its stream (one envelope per
// masked binary message, no subprotocol), which a websocketpp client cannot do from an
// address of its choosing.
template <class Base>
class StreamTransport final : public Base
{
public:
    template <class... Args>
    StreamTransport(asio::ssl::context *tls, asio::io_context &io, Args &&...args)
        : Base(io, std::forward<Args>(args)...), m_tls(tls != nullptr), m_stream(io, tls ? *tls : PlainContext())
    {
        if (m_tls) {
            m_stream.set_verify_mode(asio::ssl::verify_peer);
            m_stream.set_verify_callback(asio::ssl::rfc2818_verification("localhost"));
        }
    }

    // Before Connect.
    void ConnectFrom(const std::string &address) { m_source = asio::ip::make_address(address); }
    // Under the length-prefix subprotocol every packet keeps the 4-byte length of the TCP
    // framing inside its message, and a message may carry several.
    void SpeakWebSocket(bool lengthPrefix = false)
    {
        m_websocket = true;
        m_lengthPrefix = lengthPrefix;
    }

    void Connect(const tcp::endpoint &server) override
    {
        if (!m_source.is_unspecified()) {
            boost::system::error_code ec;
            m_stream.lowest_layer().open(server.protocol(), ec);
            if (!ec)
                m_stream.lowest_layer().bind(tcp::endpoint(m_source, 0), ec);
            if (ec)
                return Lost("bind to " + m_source.to_string() + ": " + ec.message());
        }
        m_stream.lowest_layer().async_connect(server, [self = Self(), server](const boost::system::error_code &ec) {
            if (ec)
                return self->Lost("connect: " + ec.message());
            boost::system::error_code ignored;
            self->m_stream.lowest_layer().set_option(tcp::no_delay(true), ignored);
            if (!self->m_tls)
                return self->Opened(server);
            self->m_stream.async_handshake(asio::ssl::stream_base::client, [self, server](const boost::system::error_code &error) {
                if (error)
                    return self->Lost("TLS handshake: " + error.message());
                self->Opened(server);
            });
        });
    }

    void SendBody(const std::string &body) override
    {
        Write(!m_websocket ? Frame(body) : WebFrame(Binary, m_lengthPrefix ? Frame(body) : body));
    }

    bool SendWebFrame(int opcode, const std::string &payload, bool final) override
    {
        if (!m_websocket)
            return false;
        Write(WebFrame(opcode, payload, final));
        return true;
    }

    // How a client that ends with its requests in flight goes: closing its socket at once,
    // shutting down its sending only (it still reads), or with a websocket close frame behind
    // the requests (it still reads).
    enum class Ending { Close, HalfClose, CloseFrame };

    // Sends the envelopes and the ending in one write; `ended` comes once the write is done.
    void SendAllAndEnd(const std::vector<std::string> &bodies, Ending ending)
    {
        std::string bytes;
        for (const std::string &body : bodies)
            bytes += !m_websocket ? Frame(body) : WebFrame(Binary, m_lengthPrefix ? Frame(body) : body);
        if (ending == Ending::CloseFrame)
            bytes += WebFrame(CloseFrame, std::string("\x03\xe8", 2)); // 1000: normal closure
        m_ending = ending;
        Write(std::move(bytes));
    }

    void Close() override
    {
        m_closed = true;
        boost::system::error_code ignored;
        m_stream.lowest_layer().shutdown(tcp::socket::shutdown_both, ignored);
        m_stream.lowest_layer().close(ignored);
    }

    void PauseReading() override { m_paused = true; }
    size_t QueuedBytes() const override { return m_queued; }

private:
    static asio::ssl::context &PlainContext()
    {
        // Never used for a handshake: it only lets plain peers share the stream type.
        static asio::ssl::context context(asio::ssl::context::tls_client);
        return context;
    }

    using Client::Binary;
    using Client::CloseFrame;
    using Client::Continuation;
    static constexpr int Ping = 9;
    static constexpr int Pong = 10;

    std::shared_ptr<StreamTransport> Self() { return std::static_pointer_cast<StreamTransport>(this->shared_from_this()); }

    void Lost(const std::string &what)
    {
        if (!m_closed)
            this->Lose(what);
    }

    template <class Function>
    void WithStream(Function function)
    {
        if (m_tls)
            function(m_stream);
        else
            function(m_stream.next_layer());
    }

    void Write(std::string bytes)
    {
        if (m_closed)
            return;
        m_out.push_back(std::move(bytes));
        m_queued += m_out.back().size();
        if (m_out.size() == 1)
            WriteNext();
    }

    // The stream is open: a websocket's opening handshake goes first (its answer is checked
    // by Parse), the reading starts.
    void Opened(const tcp::endpoint &server)
    {
        if (m_websocket) {
            m_awaitingUpgrade = true;
            Write("GET / HTTP/1.1\r\nHost: " + server.address().to_string() + ":" + std::to_string(server.port())
                  + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                    "Sec-WebSocket-Version: 13\r\n"
                  + (m_lengthPrefix ? std::string("Sec-WebSocket-Protocol: ") + WebSocketData::LengthPrefixSubprotocol + "\r\n" : std::string())
                  + "\r\n");
        }
        Read();
    }

    // A client's websocket frame: masked, final unless said otherwise.
    std::string WebFrame(int opcode, const std::string &payload, bool final = true)
    {
        std::string frame(1, static_cast<char>((final ? 0x80 : 0) | opcode));
        const size_t size = payload.size();
        if (size < 126) {
            frame += static_cast<char>(0x80 | size);
        } else if (size <= 0xffff) {
            frame += static_cast<char>(0x80 | 126);
            frame += static_cast<char>(size >> 8);
            frame += static_cast<char>(size & 0xff);
        } else {
            frame += static_cast<char>(0x80 | 127);
            for (int shift = 56; shift >= 0; shift -= 8)
                frame += static_cast<char>((uint64_t(size) >> shift) & 0xff);
        }
        const char mask[4] = {static_cast<char>(m_maskSeed), static_cast<char>(m_maskSeed >> 8), 0x5a, static_cast<char>(0xc3)};
        ++m_maskSeed;
        frame.append(mask, 4);
        for (size_t i = 0; i < size; ++i)
            frame += static_cast<char>(payload[i] ^ mask[i % 4]);
        return frame;
    }

    void WriteNext()
    {
        WithStream([this](auto &stream) {
            asio::async_write(stream, asio::buffer(m_out.front()), [self = Self()](const boost::system::error_code &ec, size_t) {
                if (ec)
                    return self->Lost("write: " + ec.message());
                self->m_queued -= self->m_out.front().size();
                self->m_out.pop_front();
                if (!self->m_out.empty())
                    self->WriteNext();
                else if (self->m_ending)
                    self->End(*self->m_ending);
            });
        });
    }

    void Read()
    {
        if (m_paused)
            return;
        WithStream([this](auto &stream) {
            stream.async_read_some(asio::buffer(m_chunk), [self = Self()](const boost::system::error_code &ec, size_t bytes) {
                if (ec)
                    return self->Lost("connection lost: " + ec.message());
                self->m_in.append(self->m_chunk, bytes);
                if (self->Parse())
                    self->Read();
            });
        });
    }

    bool Parse() { return m_websocket ? ParseWebSocket() : ParseFrames(m_in); }

    void End(Ending ending)
    {
        m_ending.reset();
        boost::system::error_code ignored;
        if (ending == Ending::Close)
            Close();
        else if (ending == Ending::HalfClose)
            m_stream.lowest_layer().shutdown(tcp::socket::shutdown_send, ignored);
    }

    // The server's frames are not masked; a message may come in fragments.
    bool ParseWebSocket()
    {
        if (m_awaitingUpgrade) {
            const size_t end = m_in.find("\r\n\r\n");
            if (end == std::string::npos)
                return true;
            if (m_in.compare(0, 12, "HTTP/1.1 101") != 0) {
                this->Lose("websocket upgrade refused: " + m_in.substr(0, m_in.find("\r\n")));
                return false;
            }
            m_awaitingUpgrade = false;
            m_in.erase(0, end + 4);
        }
        size_t pos = 0;
        while (!m_closed) {
            const auto *header = reinterpret_cast<const unsigned char *>(m_in.data() + pos);
            const size_t available = m_in.size() - pos;
            if (available < 2)
                break;
            size_t headerSize = 2;
            uint64_t size = header[1] & 0x7f;
            if (size == 126)
                headerSize = 4;
            else if (size == 127)
                headerSize = 10;
            if (available < headerSize)
                break;
            if (headerSize > 2) {
                size = 0;
                for (size_t i = 2; i < headerSize; ++i)
                    size = (size << 8) | header[i];
            }
            if (size > NetPacket::MaxSize) {
                this->Lose("websocket frame of " + std::to_string(size) + " bytes");
                return false;
            }
            if (available - headerSize < size)
                break;
            const int opcode = header[0] & 0x0f;
            const bool final = (header[0] & 0x80) != 0;
            const std::string payload = m_in.substr(pos + headerSize, size_t(size));
            pos += headerSize + size_t(size);
            if (opcode == CloseFrame) {
                this->Lose("connection lost: websocket close");
                return false;
            }
            if (opcode == Ping) {
                Write(WebFrame(Pong, payload));
                continue;
            }
            if (opcode != Binary && opcode != Continuation)
                continue; // a pong; the server sends no text
            m_message += payload;
            if (!final)
                continue;
            std::string message = std::move(m_message);
            m_message.clear();
            if (m_lengthPrefix) {
                m_prefixed += message;
                if (!ParseFrames(m_prefixed))
                    return false;
            } else if (!this->Receive(message.data(), message.size())) {
                return false;
            }
        }
        m_in.erase(0, pos);
        return !m_closed;
    }

    // Takes the whole length-framed packets off the front of `in`.
    bool ParseFrames(std::string &in)
    {
        size_t pos = 0;
        while (in.size() - pos >= 4 && !m_closed) {
            const auto *header = reinterpret_cast<const unsigned char *>(in.data() + pos);
            const size_t size = (size_t(header[0]) << 24) | (size_t(header[1]) << 16) | (size_t(header[2]) << 8) | header[3];
            if (size == 0 || size > NetPacket::MaxSize) {
                this->Lose("bad frame length " + std::to_string(size));
                return false;
            }
            if (in.size() - pos < 4 + size)
                break;
            if (!this->Receive(in.data() + pos + 4, size))
                return false;
            pos += 4 + size;
        }
        in.erase(0, pos);
        return !m_closed;
    }

    const bool m_tls;
    asio::ssl::stream<tcp::socket> m_stream;
    asio::ip::address m_source;
    bool m_websocket = false;
    bool m_lengthPrefix = false;
    std::string m_prefixed;
    bool m_awaitingUpgrade = false;
    unsigned m_maskSeed = 0x1234;
    std::string m_message;
    bool m_closed = false;
    bool m_paused = false;
    char m_chunk[16384];
    std::string m_in;
    std::deque<std::string> m_out;
    size_t m_queued = 0;
    std::optional<Ending> m_ending;
};

// The websocket clients of one I/O context: one websocketpp client endpoint drives all their
// connections, as a browser's would drive its own. SecureWebClient speaks websocket over TLS.
using WebClient = websocketpp::client<websocketpp::config::asio_client>;
using SecureWebClient = websocketpp::client<websocketpp::config::asio_tls_client>;

template <class Endpoint>
std::unique_ptr<Endpoint> MakeWebEndpoint(asio::io_context &io)
{
    auto client = std::make_unique<Endpoint>();
    client->clear_access_channels(websocketpp::log::alevel::all);
    client->clear_error_channels(websocketpp::log::elevel::all);
    client->init_asio(&io);
    client->set_socket_init_handler([](websocketpp::connection_hdl, auto &socket) {
        boost::system::error_code ignored;
        socket.lowest_layer().set_option(tcp::no_delay(true), ignored);
    });
    return client;
}

inline std::unique_ptr<WebClient> MakeWebClient(asio::io_context &io)
{
    return MakeWebEndpoint<WebClient>(io);
}

// The TLS client context given (verifying the server against what it trusts) serves every
// connection of the endpoint.
inline std::unique_ptr<SecureWebClient> MakeSecureWebClient(asio::io_context &io, std::shared_ptr<asio::ssl::context> tls)
{
    auto client = MakeWebEndpoint<SecureWebClient>(io);
    client->set_tls_init_handler([tls](websocketpp::connection_hdl) { return tls; });
    return client;
}

// A TLS client context that trusts only the certificate (or CA) in `trustedFile` and checks
// that the server's certificate is issued for `host`.
inline std::shared_ptr<asio::ssl::context> MakeClientTlsContext(const std::string &trustedFile, const std::string &host = "localhost")
{
    auto context = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
    context->load_verify_file(trustedFile);
    context->set_verify_mode(asio::ssl::verify_peer);
    context->set_verify_callback(asio::ssl::rfc2818_verification(host));
    return context;
}

// A client over a websocket (over TLS when Endpoint is SecureWebClient), one envelope per
// binary message (no subprotocol). Constructed with the websocketpp client of its I/O context
// and the client class's further arguments.
template <class Base, class Endpoint = WebClient>
class WebTransport final : public Base
{
public:
    template <class... Args>
    WebTransport(Endpoint &client, Args &&...args)
        : Base(client.get_io_service(), std::forward<Args>(args)...), m_client(client)
    {
    }

    void Connect(const tcp::endpoint &server) override
    {
        websocketpp::lib::error_code ec;
        const char *scheme = std::is_same<Endpoint, SecureWebClient>::value ? "wss://" : "ws://";
        m_connection = m_client.get_connection(scheme + server.address().to_string() + ":" + std::to_string(server.port()) + "/", ec);
        if (ec)
            return this->Lose("websocket connection: " + ec.message());
        // The connection outlives no run, but it must not keep its client alive either.
        std::weak_ptr<Client> weak = this->shared_from_this();
        m_connection->set_message_handler([weak](websocketpp::connection_hdl, typename Endpoint::message_ptr message) {
            if (auto self = std::static_pointer_cast<WebTransport>(weak.lock())) {
                const std::string &payload = message->get_payload();
                if (!self->m_closed)
                    self->Receive(payload.data(), payload.size());
            }
        });
        auto lost = [weak](const char *what) {
            return [weak, what](websocketpp::connection_hdl) {
                if (auto self = std::static_pointer_cast<WebTransport>(weak.lock()))
                    if (!self->m_closed)
                        self->Lose(what);
            };
        };
        m_connection->set_fail_handler(lost("websocket handshake failed"));
        m_connection->set_close_handler(lost("connection lost"));
        m_client.connect(m_connection);
    }

    void SendBody(const std::string &body) override
    {
        if (m_closed)
            return;
        const websocketpp::lib::error_code ec = m_connection->send(body, websocketpp::frame::opcode::binary);
        if (ec)
            this->Lose("websocket send: " + ec.message());
    }

    // The closing handshake is not waited for: the socket goes at once, as when a
    // flooding client quits.
    void Close() override
    {
        m_closed = true;
        if (!m_connection)
            return;
        boost::system::error_code ignored;
        m_connection->get_raw_socket().close(ignored);
    }

    void PauseReading() override
    {
        if (m_connection)
            m_connection->pause_reading();
    }

    size_t QueuedBytes() const override { return m_connection ? m_connection->get_buffered_amount() : 0; }

private:
    Endpoint &m_client;
    typename Endpoint::connection_ptr m_connection;
    bool m_closed = false;
};

// I/O contexts with one thread each, for the clients.
class IoThreads
{
public:
    explicit IoThreads(size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            m_io.push_back(std::make_unique<asio::io_context>());
            asio::io_context &io = *m_io.back();
            m_guards.emplace_back(asio::make_work_guard(io));
            m_threads.emplace_back([&io] { io.run(); });
        }
    }
    ~IoThreads() { Stop(); }

    asio::io_context &Context(size_t index) { return *m_io[index]; }

    // Stops every context and joins its thread; the handlers still queued go with the contexts.
    void Stop()
    {
        for (auto &guard : m_guards)
            guard.reset();
        for (auto &io : m_io)
            io->stop();
        for (auto &thread : m_threads) {
            if (thread.joinable())
                thread.join();
        }
    }

private:
    std::vector<std::unique_ptr<asio::io_context>> m_io;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> m_guards;
    std::vector<std::thread> m_threads;
};

// Raises the soft limit of open files to the hard limit; false when that cannot give `needed`.
inline bool RaiseFileLimit(rlim_t needed, std::string &why)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        why = "cannot read the open-file limit";
        return false;
    }
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < needed) {
        why = "the open-file limit is " + std::to_string(limit.rlim_cur) + " (hard limit "
              + std::to_string(limit.rlim_max) + "), " + std::to_string(needed)
              + " are needed for the sockets of both ends: raise it with ulimit -n";
        return false;
    }
    return true;
}

// A "VmRSS"/"VmHWM" line of a process's status file ("/proc/self/status",
// "/proc/<pid>/status") in MiB; 0 when it cannot be read.
inline double ProcessMemoryMiB(const std::string &key, const std::string &statusFile = "/proc/self/status")
{
    std::ifstream status(statusFile);
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, key.size() + 1, key + ":") == 0) {
            std::istringstream fields(line.substr(key.size() + 1));
            double kib = 0;
            fields >> kib;
            return kib / 1024.0;
        }
    }
    return 0;
}

} // namespace benchnet

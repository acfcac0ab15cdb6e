/*
 * Sends chat lines to a filter service over TCP and turns its replies into callback calls. Init
 * stores the settings and calls ReInit, which starts a chain of asynchronous steps: resolve, try
 * one endpoint after another, send the init message, then read in a loop. Bytes collect in
 * m_recBuf until HandleRead can cut out whole frames for HandleMessage. m_connected turns true
 * only on a matching handshake reply, and until then chat lines are dropped. The connect and read
 * handlers compare their socket with m_socket, so results of a replaced link are ignored.
 */
#include "net/server/chatcleanermanager.h"

#include <cstring>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <openssl/crypto.h>

#include "core/loghelper.h"
#include "net/asiosendbuffer.h"
#include "net/protocol/chatcleaner.pb.h"
#include "net/server/chatcleanercallback.h"

namespace {
bool SameSecret(const std::string &a, const std::string &b)
{
    // CRYPTO_memcmp takes the same time wherever the bytes differ, unlike an ordinary comparison.
    // The sizes are compared first because it reads a.size() bytes from both strings.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}
}

ChatCleanerManager::ChatCleanerManager(ChatCleanerCallback &callback, std::shared_ptr<boost::asio::io_context> ioContext)
    : m_callback(callback), m_ioContext(std::move(ioContext)), m_resolver(*m_ioContext)
{
}

ChatCleanerManager::~ChatCleanerManager() = default;

// The settings are kept as members because a rebuild of the link reads them again. The manager
// must already be owned by a shared_ptr here, since ReInit calls shared_from_this; a call from the
// constructor would throw.
void ChatCleanerManager::Init(const std::string &serverAddr, int serverPort, bool ipv6, const std::string &clientAuth,
                              const std::string &serverAuth)
{
    m_serverAddr = serverAddr;
    m_serverPort = serverPort;
    m_useIpv6 = ipv6;
    m_clientAuth = clientAuth;
    m_serverAuth = serverAuth;
    ReInit();
}

void ChatCleanerManager::ReInit()
{
    CloseLink();
    m_resolver.cancel();
    // A new socket object, not the old one reopened: pending handlers hold the old pointer and
    // recognise by the mismatch that they are out of date.
    m_socket = std::make_shared<tcp::socket>(*m_ioContext);
    boost::system::error_code ec;
    m_socket->open(m_useIpv6 ? tcp::v6() : tcp::v4(), ec);
    // A new buffer keeps bytes queued for the old connection, perhaps half a frame, out of the new
    // stream.
    m_sendBuffer = std::make_shared<AsioSendBuffer>();
    m_recBufPos = 0;
    // Verdicts on lines sent over the old link no longer count. m_curRequestId is not reset, so
    // ids go on rising across links.
    m_outstandingRequests.clear();
    auto self = shared_from_this();
    m_resolver.async_resolve(m_serverAddr, std::to_string(m_serverPort),
                             [self](const boost::system::error_code &error, tcp::resolver::results_type results) {
                                 self->HandleResolve(error, std::move(results));
                             });
}

void ChatCleanerManager::HandleLobbyChatText(unsigned playerId, const std::string &name, const std::string &text)
{
    // Game id 0 stands for the lobby, so the request goes out with the lobby chat type and no game
    // id.
    HandleGameChatText(0, playerId, name, text);
}

void ChatCleanerManager::HandleGameChatText(unsigned gameId, unsigned playerId, const std::string &name,
                                            const std::string &text)
{
    if (!m_connected)
        return;
    ChatCleanerMessage msg;
    msg.set_messagetype(ChatCleanerMessage::Type_CleanerChatRequestMessage);
    CleanerChatRequestMessage *request = msg.mutable_cleanerchatrequestmessage();
    unsigned requestId = GetNextRequestId();
    request->set_requestid(requestId);
    request->set_chattype(gameId != 0 ? cleanerChatTypeGame : cleanerChatTypeLobby);
    if (gameId != 0)
        request->set_gameid(gameId);
    request->set_playerid(playerId);
    request->set_playername(name);
    request->set_chatmessage(text);
    // Ids rise by one, so until they wrap the first key of the map is the oldest request. With
    // 4096 entries held, one is dropped before the next is added, and a late verdict on the
    // dropped one is then ignored.
    if (m_outstandingRequests.size() >= MaxOutstandingRequests)
        m_outstandingRequests.erase(m_outstandingRequests.begin());
    m_outstandingRequests[requestId] = playerId;
    SendMessageToServer(msg);
}

unsigned ChatCleanerManager::GetNextRequestId()
{
    // The id after 0xFFFFFFFF is 1, so 0 is never handed out.
    m_curRequestId = m_curRequestId == 0xFFFFFFFFu ? 1 : m_curRequestId + 1;
    return m_curRequestId;
}

void ChatCleanerManager::SendMessageToServer(const ChatCleanerMessage &msg)
{
    if (!m_socket || !m_sendBuffer)
        return;
    std::string body = msg.SerializeAsString();
    // The limit applies to the body alone: with the length prefix a frame may take 516 bytes.
    if (body.size() > MaxPacketSize) {
        internal_log_err("Chat cleaner request too large, not sent.\n");
        return;
    }
    std::string block(4, '\0');
    uint32_t size = static_cast<uint32_t>(body.size());
    // The length goes out with its high byte first, the order HandleRead expects. A body of 300
    // bytes (0x012C) gets the prefix 00 00 01 2C.
    block[0] = static_cast<char>(size >> 24);
    block[1] = static_cast<char>(size >> 16);
    block[2] = static_cast<char>(size >> 8);
    block[3] = static_cast<char>(size);
    block += body;
    // The mutex is held over both calls, so that encoding the block and starting the send happen
    // as one step for anyone else who takes it.
    std::lock_guard<std::mutex> lock(m_sendBuffer->GetSendMutex());
    if (m_sendBuffer->EncodeToBuf(block.data(), block.size()) == 0)
        m_sendBuffer->AsyncSendNextPacket(m_socket);
}

void ChatCleanerManager::HandleResolve(const boost::system::error_code &ec, tcp::resolver::results_type results)
{
    // A cancelled lookup means that ReInit has started another one, so it is not reported as a
    // failure.
    if (ec == boost::asio::error::operation_aborted)
        return;
    if (ec || results.empty()) {
        internal_log_err("Could not resolve chat cleaner server.\n");
        return;
    }
    ConnectTo(results, results.begin());
}

void ChatCleanerManager::ConnectTo(tcp::resolver::results_type results, tcp::resolver::results_type::iterator current)
{
    boost::system::error_code ec;
    tcp::endpoint endpoint = current->endpoint();
    // ReInit opened the socket for the configured family, but the resolver may return endpoints of
    // the other one. The socket is then reopened to match, since a connect across families fails.
    // It is also reopened after HandleConnect has closed it for the next attempt.
    if (!m_socket->is_open() || m_socket->local_endpoint(ec).protocol() != endpoint.protocol()) {
        m_socket->close(ec);
        m_socket->open(endpoint.protocol(), ec);
    }
    auto self = shared_from_this();
    auto socket = m_socket;
    // The lambda keeps its own copy of results, which keeps the list that current points into
    // alive until the attempt ends.
    m_socket->async_connect(endpoint, [self, socket, results, current](const boost::system::error_code &error) {
        if (socket != self->m_socket)
            return; // replaced by a newer ReInit
        self->HandleConnect(error, results, current);
    });
}

void ChatCleanerManager::HandleConnect(const boost::system::error_code &ec, tcp::resolver::results_type results,
                                       tcp::resolver::results_type::iterator current)
{
    if (ec == boost::asio::error::operation_aborted)
        return;
    if (ec) {
        auto next = std::next(current);
        if (next == results.end()) {
            internal_log_err("Could not connect to chat cleaner server.\n");
            return;
        }
        boost::system::error_code closeError;
        // Closing makes ConnectTo open a fresh socket for the next endpoint instead of reusing one
        // whose connect has failed.
        m_socket->close(closeError);
        ConnectTo(results, next);
        return;
    }
    // The TCP connection stands, but m_connected stays false until the service's acknowledgement
    // arrives. The init message therefore goes straight to SendMessageToServer, which does not
    // test that flag.
    ChatCleanerMessage init;
    init.set_messagetype(ChatCleanerMessage::Type_CleanerInitMessage);
    init.mutable_cleanerinitmessage()->set_requestedversion(ProtocolVersion);
    init.mutable_cleanerinitmessage()->set_clientauth(m_clientAuth);
    SendMessageToServer(init);
    StartRead();
}

void ChatCleanerManager::StartRead()
{
    auto self = shared_from_this();
    auto socket = m_socket;
    // New bytes are appended behind an unfinished frame. There is always room: HandleRead leaves
    // fewer than 516 of the 1024 bytes in use, and a zero-length read would complete without
    // bringing anything.
    socket->async_read_some(boost::asio::buffer(m_recBuf.data() + m_recBufPos, ReceiveBufferSize - m_recBufPos),
                            [self, socket](const boost::system::error_code &ec, size_t bytes) {
                                self->HandleRead(socket, ec, bytes);
                            });
}

void ChatCleanerManager::CloseLink()
{
    m_connected = false;
    if (m_socket) {
        boost::system::error_code ec;
        m_socket->close(ec);
    }
}

void ChatCleanerManager::HandleRead(std::shared_ptr<tcp::socket> socket, const boost::system::error_code &ec,
                                    size_t bytesRead)
{
    if (ec == boost::asio::error::operation_aborted || socket != m_socket)
        return;
    if (ec) {
        internal_log_err("Error receiving data from chat cleaner.\n");
        // Must be read before CloseLink, which clears m_connected. A link that fails before the
        // handshake is not rebuilt here, which prevents an endless loop of reconnects.
        bool wasConnected = m_connected;
        CloseLink();
        if (wasConnected)
            ReInit();
        return;
    }
    m_recBufPos += bytesRead;
    // One read may bring several frames or only part of one, so the loop runs until less than a
    // whole frame is left.
    while (m_recBufPos >= 4) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(m_recBuf.data());
        size_t size = (size_t(bytes[0]) << 24) | (size_t(bytes[1]) << 16) | (size_t(bytes[2]) << 8) | size_t(bytes[3]);
        // Checked before waiting for the body, because a frame larger than the buffer could never
        // become complete.
        bool broken = size > MaxPacketSize;
        if (broken) {
            internal_log_err("Invalid packet size: " + std::to_string(size) + "\n");
        } else {
            if (m_recBufPos < size + 4)
                break;
            ChatCleanerMessage msg;
            broken = !msg.ParseFromArray(m_recBuf.data() + 4, static_cast<int>(size));
            if (broken) {
                internal_log_err("Chat cleaner sent a packet that does not parse.\n");
            } else {
                // The rest moves to the front so that the next frame starts at offset 0 again.
                // With 30 bytes held and a body of 16, the frame takes 20 and the last 10 are
                // moved. The message has been parsed into its own object by then, so overwriting
                // the bytes does not affect it.
                std::memmove(m_recBuf.data(), m_recBuf.data() + size + 4, m_recBufPos - size - 4);
                m_recBufPos -= size + 4;
                if (!HandleMessage(msg))
                    continue;
            }
        }
        // A stream that cannot be framed or a peer that breaks the protocol: the link is
        // dropped, and built again only when the service had proved itself before.
        bool wasConnected = m_connected;
        CloseLink();
        m_recBufPos = 0;
        if (wasConnected && broken)
            ReInit();
        return;
    }
    StartRead();
}

bool ChatCleanerManager::HandleMessage(const ChatCleanerMessage &msg)
{
    if (msg.messagetype() == ChatCleanerMessage::Type_CleanerInitAckMessage && msg.has_cleanerinitackmessage()) {
        const CleanerInitAckMessage &ack = msg.cleanerinitackmessage();
        // Accepted once per link, and only if both the version and the secret match. A further
        // acknowledgement on a connected link returns true and so closes it.
        if (!m_connected && ack.serverversion() == ProtocolVersion && SameSecret(ack.serverauth(), m_serverAuth)) {
            m_connected = true;
            internal_log_msg("Successfully connected to chat cleaner.\n");
            return false;
        }
        if (!m_connected)
            internal_log_err("Chat cleaner handshake failed.\n");
        return true;
    }
    if (msg.messagetype() != ChatCleanerMessage::Type_CleanerChatReplyMessage || !msg.has_cleanerchatreplymessage()
        || !m_connected)
        return true;
    const CleanerChatReplyMessage &reply = msg.cleanerchatreplymessage();
    auto request = m_outstandingRequests.find(reply.requestid());
    // The player id must match as well as the request id, so a reply cannot direct an action at
    // someone other than the author of the line.
    if (request == m_outstandingRequests.end() || request->second != reply.playerid())
        return false; // a verdict on nothing this link asked about
    // Erased before acting, so a second reply with the same id finds nothing and each request
    // yields one verdict at most.
    m_outstandingRequests.erase(request);
    // The bot's line is signalled before the action, ahead of any kick or ban of the player it may
    // concern.
    if (!reply.cleanertext().empty()) {
        if (reply.chattype() == cleanerChatTypeGame)
            m_callback.SignalChatBotMessage(reply.gameid(), reply.cleanertext());
        else
            m_callback.SignalChatBotMessage(reply.cleanertext());
    }
    switch (reply.cleaneractiontype()) {
    case CleanerChatReplyMessage::cleanerActionMute:
        m_callback.SignalMutePlayer(reply.playerid());
        break;
    case CleanerChatReplyMessage::cleanerActionBan:
        m_callback.SignalBanPlayer(reply.playerid());
        break;
    case CleanerChatReplyMessage::cleanerActionKick:
        m_callback.SignalKickPlayer(reply.playerid());
        break;
    default:
        break;
    }
    return false;
}

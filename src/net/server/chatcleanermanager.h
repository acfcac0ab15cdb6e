#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <map>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

class AsioSendBuffer;
class ChatCleanerCallback;
class ChatCleanerMessage;

// The client end of the link to an external chat-filter service: every chat line goes to the
// service, whose verdicts (a chat-bot line, then mute, ban or kick) come back through
// ChatCleanerCallback. Runs on the lobby's I/O context only. Verdicts count only after the
// service has proved itself in the handshake, and only for lines this link has sent.
class ChatCleanerManager : public std::enable_shared_from_this<ChatCleanerManager>
{
public:
    static constexpr unsigned ProtocolVersion = 2;
    static constexpr size_t MaxPacketSize = 512;
    static constexpr size_t ReceiveBufferSize = 1024;
    // Requests awaiting a verdict; the oldest are forgotten beyond this.
    static constexpr size_t MaxOutstandingRequests = 4096;

    ChatCleanerManager(ChatCleanerCallback &callback, std::shared_ptr<boost::asio::io_context> ioContext);
    ~ChatCleanerManager();

    void Init(const std::string &serverAddr, int serverPort, bool ipv6, const std::string &clientAuth,
              const std::string &serverAuth);
    void ReInit();

    void HandleLobbyChatText(unsigned playerId, const std::string &name, const std::string &text);
    void HandleGameChatText(unsigned gameId, unsigned playerId, const std::string &name, const std::string &text);

    bool IsConnected() const { return m_connected; }

private:
    using tcp = boost::asio::ip::tcp;

    unsigned GetNextRequestId();
    void SendMessageToServer(const ChatCleanerMessage &msg);
    void HandleResolve(const boost::system::error_code &ec, tcp::resolver::results_type results);
    void ConnectTo(tcp::resolver::results_type results, tcp::resolver::results_type::iterator next);
    void HandleConnect(const boost::system::error_code &ec, tcp::resolver::results_type results,
                       tcp::resolver::results_type::iterator current);
    void StartRead();
    void HandleRead(std::shared_ptr<tcp::socket> socket, const boost::system::error_code &ec, size_t bytesRead);
    // True when the link must be closed.
    bool HandleMessage(const ChatCleanerMessage &msg);
    void CloseLink();

    ChatCleanerCallback &m_callback;
    std::shared_ptr<boost::asio::io_context> m_ioContext;
    tcp::resolver m_resolver;
    std::shared_ptr<tcp::socket> m_socket;
    std::shared_ptr<AsioSendBuffer> m_sendBuffer;
    bool m_connected = false;
    unsigned m_curRequestId = 0;
    std::map<unsigned, unsigned> m_outstandingRequests; // request id -> player id
    std::string m_serverAddr;
    int m_serverPort = 0;
    bool m_useIpv6 = false;
    std::string m_clientAuth;
    std::string m_serverAuth;
    std::array<char, ReceiveBufferSize> m_recBuf{};
    size_t m_recBufPos = 0;
};

#pragma once

#include <memory>
#include <string>
#include <sys/socket.h>

#include <boost/asio/ip/tcp.hpp>

class SessionData;

// The connection parameters of one network client. Set by Init on the GUI thread before the
// client thread starts; afterwards read and changed on the client thread only.
class ClientContext
{
public:
    virtual ~ClientContext() = default;

    std::shared_ptr<SessionData> GetSessionData() const { return sessionData; }
    void SetSessionData(std::shared_ptr<SessionData> session) { sessionData = std::move(session); }
    std::shared_ptr<boost::asio::ip::tcp::resolver> GetResolver() const { return resolver; }
    void SetResolver(std::shared_ptr<boost::asio::ip::tcp::resolver> r) { resolver = std::move(r); }

    std::shared_ptr<SessionData> sessionData;
    std::shared_ptr<boost::asio::ip::tcp::resolver> resolver;
    bool sctp = false;
    bool useTls = false;
    int addrFamily = AF_INET;
    std::string serverAddr;
    std::string serverPassword;
    std::string serverListUrl;
    bool useServerList = false;
    unsigned serverPort = 0;
    std::string avatarServerAddr;
    std::string password;
    int playerRights = 2;
    std::string playerName;
    std::string avatarFile;
    std::string cacheDir;
    bool subscribeLobbyMsg = true;
    std::string sessionGuid;
    unsigned clientType = 1;
};

/*
 * Runs a complete game server inside the test process and provides a blocking client for its
 * length-prefixed packets. The server's constructor prepares the configuration and the avatar
 * folders, creates the manager from them and starts it last; the destructor stops and joins it.
 * While it runs, RunOnLobby carries work over to the lobby thread. On the client side Send frames
 * a packet and Receive undoes the framing, while ReceiveType and Login build on Receive and drop
 * what they do not look for.
 */
#include "lobbytestserver.h"

#include <filesystem>
#include <future>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <gtest/gtest.h>

#include "net/server/serverlobbythread.h"
#include "support/coreapplication.h"
#include "support/testca.h"

LobbyTestServer::LobbyTestServer(const Options &options)
{
    coreApplication();
    m_config = std::make_unique<ConfigFile>("tavolex", false);
    m_config->writeConfigInt("ServerBruteForceProtection", 0);
    // Runs after the default above, so a test can turn the protection on again, and before the
    // manager is created from the configuration.
    if (options.configure)
        options.configure(*m_config);
    if (options.installTlsFiles) {
        // The files go into a tls folder beside the configuration file. copy_file throws when the
        // target exists, so this needs a fresh configuration home.
        std::filesystem::path folder = std::filesystem::path(m_config->getConfigFileName()).parent_path() / "tls";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(TestCa::Instance().serverCertFile, folder / "server.crt");
        std::filesystem::copy_file(TestCa::Instance().serverKeyFile, folder / "server.key");
    }
    m_avatars = std::make_unique<AvatarManager>(false, std::string(), std::string(), std::string());
    const std::filesystem::path avatarHome = std::filesystem::path(m_home.base()) / "avatars";
    std::filesystem::create_directories(avatarHome / "data" / "gfx" / "avatars");
    std::filesystem::create_directories(avatarHome / "cache");
    m_avatars->Init((avatarHome / "data").string() + "/", (avatarHome / "cache").string() + "/");
    m_manager = ServerManagerFactory::CreateServerManager(*m_config, m_gui, options.mode, *m_avatars);
    // The lobby is adjusted before Init and RunAll, so that it starts with the chosen database and
    // request handling.
    if (options.database)
        m_manager->GetLobbyThread()->UseDatabase(*options.database);
    if (!options.pacedRequests)
        m_manager->GetLobbyThread()->SetSharedRequests(false);
    int transports = ServerManager::TransportTcp | (options.webSocket ? ServerManager::TransportWebSocket : 0);
    // Both ports are 0, so the system picks free ones and servers can run side by side; tests ask
    // Port and WebSocketPort for the result.
    m_manager->Init(0, 0, false, options.tls, options.webSocketTls, transports, options.logDir,
                    options.webSocketResource, options.webSocketOrigin);
    m_manager->RunAll();
}

LobbyTestServer::~LobbyTestServer()
{
    m_manager->SignalTerminationAll();
    EXPECT_TRUE(m_manager->JoinAll(true));
    // Released after its threads are joined and while the configuration, the GUI and the avatar
    // manager it was given still exist.
    m_manager.reset();
}

void LobbyTestServer::RunOnLobby(const std::function<void()> &function)
{
    // The handler shares the promise and holds its own copy of the function, so both are still
    // there if it runs after the wait below has given up. Calling this from the lobby thread would
    // block the very thread that has to run the handler.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> future = done->get_future();
    boost::asio::post(Lobby().GetIOService(), [function, done] {
        function();
        done->set_value();
    });
    // A failed ASSERT leaves this method but not the calling test, which goes on.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

void LobbyTestServer::WakeTimers()
{
    RunOnLobby([this] {
        // A timer of another clock, due now, makes the reactor recompute its wake-up over
        // every timer queue, those on the moved clock included.
        auto kick = std::make_shared<boost::asio::steady_timer>(Lobby().GetIOService());
        kick->expires_at(std::chrono::steady_clock::now());
        // The handler holds the timer; without that it would be destroyed at the end of this
        // function and its wait cancelled.
        kick->async_wait([kick](const boost::system::error_code &) {});
    });
}

LobbyTestClient::LobbyTestClient(unsigned short port, bool tls, const std::string &from) : m_peer(port, tls, from) {}

void LobbyTestClient::Send(const NetPacket &packet)
{
    m_peer.Write(RawPeer::Frame(packet));
}

std::shared_ptr<NetPacket> LobbyTestClient::Receive(std::chrono::milliseconds timeout)
{
    std::string header;
    if (!m_peer.Read(4, header, timeout))
        return nullptr;
    // Read as unsigned, since a char of 0x80 or more may be negative and would spoil the size.
    const auto *bytes = reinterpret_cast<const unsigned char *>(header.data());
    // The length is big-endian and does not count its own four bytes: 00 00 01 02 announces a body
    // of 258 bytes.
    const size_t size = (size_t(bytes[0]) << 24) | (size_t(bytes[1]) << 16) | (size_t(bytes[2]) << 8) | bytes[3];
    std::string body;
    // The size is checked first, so an impossible length ends here instead of in a wait for that
    // many bytes. The body gets the full time-out again.
    if (size > NetPacket::MaxSize || !m_peer.Read(size, body, timeout))
        return nullptr;
    return NetPacket::Create(body.data(), body.size());
}

std::shared_ptr<NetPacket> LobbyTestClient::ReceiveType(TavolexMessage::TavolexMessageType type,
                                                        std::chrono::milliseconds timeout)
{
    for (;;) {
        std::shared_ptr<NetPacket> packet = Receive(timeout);
        if (!packet || packet->GetEnvelope()->messagetype() == type)
            return packet;
    }
}

std::shared_ptr<NetPacket> LobbyTestClient::Login(const InitMessage &init)
{
    // The server speaks first, so the init message is held back until its announcement has come.
    if (!ReceiveType(TavolexMessage::Type_AnnounceMessage))
        return nullptr;
    Send(*MakePacket(init));
    for (;;) {
        std::shared_ptr<NetPacket> packet = Receive();
        if (!packet)
            return nullptr;
        auto type = packet->GetEnvelope()->messagetype();
        if (type == TavolexMessage::Type_InitAckMessage || type == TavolexMessage::Type_ErrorMessage)
            return packet;
    }
}

unsigned LobbyTestClient::LoginGuest(const std::string &name)
{
    std::shared_ptr<NetPacket> answer = Login(GuestInit(name));
    if (!answer || !answer->GetEnvelope()->has_initackmessage()) {
        // The test is marked as failed but continues, with 0 as the id.
        ADD_FAILURE() << "login of " << name << " failed";
        return 0;
    }
    return answer->GetEnvelope()->initackmessage().yourplayerid();
}

InitMessage GuestInit(const std::string &name)
{
    InitMessage init;
    init.mutable_requestedversion()->set_majorversion(5);
    init.mutable_requestedversion()->set_minorversion(1);
    init.set_buildid(0x01020104);
    init.set_login(InitMessage::guestLogin);
    if (!name.empty())
        init.set_nickname(name);
    return init;
}

std::shared_ptr<NetPacket> MakePacket(const InitMessage &init)
{
    auto packet = EmptyPacket(TavolexMessage::Type_InitMessage);
    *packet->GetEnvelope()->mutable_initmessage() = init;
    return packet;
}

std::shared_ptr<NetPacket> EmptyPacket(TavolexMessage::TavolexMessageType type)
{
    auto packet = std::make_shared<NetPacket>();
    // Filling a submessage does not set this field, and ReceiveType goes by it, so the type must
    // match the submessage that the caller fills.
    packet->GetEnvelope()->set_messagetype(type);
    return packet;
}

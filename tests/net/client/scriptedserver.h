/*
 * Lets a test play the server half of a network session by hand against one running client.
 * ScriptedServer accepts the client over loopback, records what it sends, and sends the test's
 * packets from the server's I/O thread, while the functions in serverpackets build those packets.
 * ClientUnderTest owns the client thread together with the front end, cache folder and avatar
 * manager that it works with. A run starts the client on the server's port, sends an announcement,
 * waits for the init message and acknowledges it; LoginLan does that in one call. Recorded packets
 * are looked up by type and order of arrival.
 */
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/guiinterface.h"
#include "engine/log.h"
#include "net/avatarmanager.h"
#include "net/client/clientthread.h"
#include "net/netpacket.h"
#include "net/senderhelper.h"
#include "net/sessiondata.h"
#include "support/coreapplication.h"
#include "support/fakeguiinterface.h"
#include "support/loopbackserver.h"
#include "support/recordingsessioncallback.h"
#include "support/tempfolder.h"

// A loopback game server whose every message the test writes by hand, and one network client
// that connects to it. Every wait is bounded.
class ScriptedServer
{
public:
    explicit ScriptedServer(bool tls = false, const std::string &certFile = std::string())
        : m_server(m_received, tls, certFile)
        , m_sender(m_server.IoContext())
    {
        coreApplication();
    }

    unsigned short Port() const { return m_server.Port(); }

    // Waits for session 0, the first connection, and keeps it, so later calls return at once and
    // ignore their timeout. A null result is not kept: the next call waits again.
    std::shared_ptr<SessionData> Session(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
    {
        if (!m_session)
            m_session = m_server.WaitForSession(0, timeout);
        return m_session;
    }

    // Can be called right after the client starts, because Session() waits for the connection. A
    // failed ASSERT_TRUE returns from this function only; the test that called it goes on.
    void Send(std::shared_ptr<NetPacket> packet)
    {
        std::shared_ptr<SessionData> session = Session();
        ASSERT_TRUE(session);
        // The lambda refers to the local session and packet, so it has to run before RunOnIoThread
        // returns.
        m_server.RunOnIoThread([&] { m_sender.Send(session, packet); });
    }

    // The index-th packet of the given type that the client sent, or null after the time-out.
    std::shared_ptr<NetPacket> WaitForPacket(int type, size_t index = 0)
    {
        std::shared_ptr<NetPacket> found;
        // The condition scans the whole record afresh on each check, which is why seen starts at 0
        // inside it.
        m_received.WaitFor([&] {
            size_t seen = 0;
            for (const auto &event : m_received.Events()) {
                // The order of the tests matters: seen grows only for packets of the right type.
                // With index 1 the first match compares 0 with 1 and moves on, and the second
                // compares 1 with 1 and is taken.
                if (event.kind == RecordingSessionCallback::Kind::Packet && event.value == type && seen++ == index) {
                    found = event.packet;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    // The packets of the given type that the client has sent so far, in order.
    std::vector<std::shared_ptr<NetPacket>> ReceivedPackets(int type) const
    {
        // Does not wait, so an empty result may only mean that the packet has not arrived yet. Use
        // WaitForPacket first when one is expected.
        std::vector<std::shared_ptr<NetPacket>> packets;
        for (const auto &event : m_received.Events())
            if (event.kind == RecordingSessionCallback::Kind::Packet && event.value == type)
                packets.push_back(event.packet);
        return packets;
    }

    // Waits (bounded) until the condition holds; false when it never did.
    bool WaitUntil(const std::function<bool()> &condition) const { return m_received.WaitFor(condition); }

    // The server goes away: its end of the connection is closed.
    void CloseConnection()
    {
        std::shared_ptr<SessionData> session = Session();
        ASSERT_TRUE(session);
        m_server.RunOnIoThread([&] { session->CloseSocketHandle(); });
    }

    std::vector<int> ReceivedTypes() { return m_received.PacketTypes(1); }
    bool WaitForClose() { return m_received.WaitForCount(RecordingSessionCallback::Kind::Close, 1, 1, std::chrono::milliseconds(5000)); }

private:
    // The order of these members matters. The recorder is handed to the server's constructor and
    // the sender uses the server's I/O context, so each must exist before the next; destruction
    // runs the other way and releases the session first.
    RecordingSessionCallback m_received;
    LoopbackServer m_server;
    SenderHelper m_sender;
    std::shared_ptr<SessionData> m_session;
};

// Packets that the server side of a test sends.
namespace serverpackets {

// Sets the type field only. The caller must fill in the submessage that belongs to the same type.
inline std::shared_ptr<NetPacket> Make(TavolexMessage::TavolexMessageType type)
{
    auto packet = std::make_shared<NetPacket>();
    packet->GetEnvelope()->set_messagetype(type);
    return packet;
}

// The protocol version is fixed at 5.1; the parameters vary the latest game version, 2.1 with beta
// revision 3 unless given.
inline std::shared_ptr<NetPacket> Announce(AnnounceMessage::ServerType type, unsigned major = 2, unsigned minor = 1,
                                           unsigned beta = 3)
{
    auto p = Make(TavolexMessage::Type_AnnounceMessage);
    AnnounceMessage *m = p->GetEnvelope()->mutable_announcemessage();
    m->mutable_protocolversion()->set_majorversion(5);
    m->mutable_protocolversion()->set_minorversion(1);
    m->mutable_latestgameversion()->set_majorversion(major);
    m->mutable_latestgameversion()->set_minorversion(minor);
    m->set_latestbetarevision(beta);
    m->set_servertype(type);
    m->set_numplayersonserver(1);
    return p;
}

inline std::shared_ptr<NetPacket> InitAck(unsigned playerId, const std::string &sessionId = std::string(16, '\x07'))
{
    auto p = Make(TavolexMessage::Type_InitAckMessage);
    p->GetEnvelope()->mutable_initackmessage()->set_yoursessionid(sessionId);
    p->GetEnvelope()->mutable_initackmessage()->set_yourplayerid(playerId);
    return p;
}

inline std::shared_ptr<NetPacket> Error(ErrorMessage::ErrorReason reason)
{
    auto p = Make(TavolexMessage::Type_ErrorMessage);
    p->GetEnvelope()->mutable_errormessage()->set_errorreason(reason);
    return p;
}

// The rights value is cast without a check, so it must be one that NetPlayerInfoRights defines.
inline std::shared_ptr<NetPacket> PlayerInfoReply(unsigned playerId, const std::string &name, int rights = 2)
{
    auto p = Make(TavolexMessage::Type_PlayerInfoReplyMessage);
    PlayerInfoReplyMessage *m = p->GetEnvelope()->mutable_playerinforeplymessage();
    m->set_playerid(playerId);
    m->mutable_playerinfodata()->set_playername(name);
    m->mutable_playerinfodata()->set_ishuman(true);
    m->mutable_playerinfodata()->set_playerrights(static_cast<NetPlayerInfoRights>(rights));
    return p;
}

inline std::shared_ptr<NetPacket> GameListNew(unsigned gameId, const std::string &name,
                                              std::initializer_list<unsigned> players,
                                              std::initializer_list<unsigned> spectators = {})
{
    auto p = Make(TavolexMessage::Type_GameListNewMessage);
    GameListNewMessage *m = p->GetEnvelope()->mutable_gamelistnewmessage();
    m->set_gameid(gameId);
    m->set_gamemode(netGameCreated);
    m->set_isprivate(false);
    for (unsigned id : players)
        m->add_playerids(id);
    for (unsigned id : spectators)
        m->add_spectatorids(id);
    // The first player listed becomes the admin: players {5, 7} give admin 5. With no players the
    // id is 0.
    m->set_adminplayerid(players.size() ? *players.begin() : 0);
    GameData data;
    data.numberOfPlayers = 6;
    data.startCash = 3000;
    data.firstSmallBlind = 10;
    NetPacket::SetGameData(data, m->mutable_gameinfo());
    m->mutable_gameinfo()->set_gamename(name);
    return p;
}

inline std::shared_ptr<NetPacket> JoinAck(unsigned gameId, bool admin)
{
    auto p = Make(TavolexMessage::Type_JoinGameAckMessage);
    JoinGameAckMessage *m = p->GetEnvelope()->mutable_joingameackmessage();
    m->set_gameid(gameId);
    m->set_areyougameadmin(admin);
    GameData data;
    // Start cash 2000 and small blind 20 differ from the 3000 and 10 of GameListNew, so a test can
    // tell from which of the two messages a client's game data came.
    data.numberOfPlayers = 6;
    data.startCash = 2000;
    data.firstSmallBlind = 20;
    NetPacket::SetGameData(data, m->mutable_gameinfo());
    m->mutable_gameinfo()->set_gamename("g");
    return p;
}

} // namespace serverpackets

// A client with a recording front end, pointed at a scripted server.
struct ClientUnderTest
{
    ClientUnderTest() : avatars(false, "", "", "")
    {
        // The folder is created before the avatar manager is initialised with its path.
        std::filesystem::create_directories(cache.file("avatars"));
        avatars.Init(cache.path(), cache.file("avatars"));
    }
    // The client thread is joined here, before the members it was given are destroyed.
    ~ClientUnderTest() { Stop(); }

    // Overwrites the client pointer without stopping a previous client, so call Stop before
    // starting again.
    void Start(unsigned short port, bool tls = false, const std::string &address = "127.0.0.1",
               const std::string &avatarFile = std::string())
    {
        client = std::make_shared<ClientThread>(gui, avatars, log);
        client->Init(address, "", "", false, port, false, false, tls, "", "Tester", avatarFile, cache.path() + "/");
        client->Run();
    }

    // Does nothing before Start or on a second call, so a test may stop the client itself and
    // leave the destructor nothing to do. A join that takes longer than ten seconds is recorded as
    // a failure, and the pointer is released even then.
    void Stop()
    {
        if (!client)
            return;
        client->SignalTermination();
        EXPECT_TRUE(client->Join(10000));
        client.reset();
    }

    FakeGuiInterface gui;
    // The game history the client writes; none unless a test sets one before Start.
    std::shared_ptr<Log> log;
    TempFolder cache;
    AvatarManager avatars;
    std::shared_ptr<ClientThread> client;
};

// Runs the client through a LAN login to the established session; the own player id is 5.
inline void LoginLan(ScriptedServer &server, ClientUnderTest &c)
{
    c.Start(server.Port());
    // The server speaks first: the client's init message is awaited only after the announcement.
    // The acknowledgement carries id 5, which has to come back in the front end's connect signal.
    // A failed assertion ends only this function, so callers that depend on the login should check
    // for a fatal failure.
    server.Send(serverpackets::Announce(AnnounceMessage::serverTypeLAN));
    ASSERT_TRUE(server.WaitForPacket(TavolexMessage::Type_InitMessage));
    server.Send(serverpackets::InitAck(5));
    ASSERT_TRUE(c.gui.waitForCount("SignalNetClientConnect(5)", 1));
}

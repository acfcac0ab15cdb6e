// libFuzzer target: a sequence of packets from one client through the game server lobby's
// entry point (dispatch, login, lists, tables, chat, moderation). The input is split into
// packets of [1-byte length][envelope]; each one that parses and passes the validator is
// dispatched as the transport would, and the lobby's queued work runs between packets.

#include <cstddef>
#include <cstdint>
#include <memory>

#include <boost/asio/io_context.hpp>

#include "core/configfile.h"
#include "core/loghelper.h"
#include "net/avatarmanager.h"
#include "net/netpacket.h"
#include "net/netpacketvalidator.h"
#include "net/server/headlessservergui.h"
#include "net/server/serverlobbythread.h"
#include "net/sessiondata.h"

namespace {

struct Lobby
{
    Lobby()
        : config("tavolex-fuzz", true),
          avatars(false, std::string(), std::string(), std::string()),
          io(std::make_shared<boost::asio::io_context>()),
          lobby(std::make_shared<ServerLobbyThread>(gui, SERVER_MODE_INTERNET_NOAUTH, config, avatars, io))
    {
    }

    ConfigFile config;
    AvatarManager avatars;
    HeadlessServerGui gui;
    std::shared_ptr<boost::asio::io_context> io;
    std::shared_ptr<ServerLobbyThread> lobby;
};

} // namespace

// The lobby's console lines (one per login) would cost more time than the packets themselves.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    loghelper_init(std::string(), 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Lobby server;
    static NetPacketValidator validator;
    static unsigned nextId = 1;
    ServerLobbyThread &lobby = *server.lobby;

    // Two clients, so that lists, chat and private lines have somebody to reach.
    std::shared_ptr<SessionData> sessions[2];
    for (auto &session : sessions) {
        auto socket = std::make_shared<TcpSocket>(*server.io);
        session = std::make_shared<SessionData>(socket, nextId++, lobby.GetSessionDataCallback(), *server.io);
        session->SetClientAddr("192.0.2." + std::to_string(nextId % 200));
        lobby.GetLobbySessionManager().AddSession(session);
    }
    size_t pos = 0;
    while (pos < size) {
        const size_t length = data[pos++];
        const size_t take = length <= size - pos ? length : size - pos;
        std::shared_ptr<NetPacket> packet = NetPacket::Create(data + pos, take);
        std::shared_ptr<SessionData> session = sessions[(length >> 7) & 1];
        pos += take;
        if (!packet || !validator.IsValidPacket(*packet) || session->GetState() == SessionData::SessionStateClosed)
            continue;
        lobby.DispatchPacket(session, packet);
        server.io->restart();
        server.io->poll();
    }
    for (auto &session : sessions)
        lobby.CloseSession(session);
    server.io->restart();
    server.io->poll();
    return 0;
}

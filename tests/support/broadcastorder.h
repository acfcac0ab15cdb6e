#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "net/senderhelper.h"
#include "net/sessiondata.h"
#include "net/sessionmanager.h"
#include "support/testpackets.h"

// Broadcasts and direct packets to two lobby sessions, mixed so that a transport that lets a
// queued broadcast fall behind a later packet, or a direct packet overtake a queued one, is
// caught: each session's chat texts must arrive exactly as listed. Run Send in one handler
// of the sessions' I/O thread, so that no queued write can start between two of its calls.
struct BroadcastOrder
{
    static void Send(SessionManager &lobby, SenderHelper &sender, const std::shared_ptr<SessionData> &first,
                     const std::shared_ptr<SessionData> &second)
    {
        const unsigned mask = SessionData::SessionStateLobby;
        lobby.SendToAllSessions(sender, chatPacket("broadcast 1"), mask); // nothing in flight yet
        sender.Send(first, chatPacket("direct 1"));                       // starts the first's write
        lobby.SendLobbyMsgToAllSessions(sender, chatPacket("broadcast 2"), mask);
        sender.Send(second, std::list<std::shared_ptr<NetPacket>>{chatPacket("direct 2"), chatPacket("direct 3")});
        lobby.SendToAllButOneSessions(sender, chatPacket("broadcast 3"), first->GetId(), mask);
        lobby.SendToAllSessions(sender, chatPacket("broadcast 4"), mask);
    }

    static std::vector<std::string> First() { return {"broadcast 1", "direct 1", "broadcast 2", "broadcast 4"}; }
    static std::vector<std::string> Second()
    {
        return {"broadcast 1", "broadcast 2", "direct 2", "direct 3", "broadcast 3", "broadcast 4"};
    }
};

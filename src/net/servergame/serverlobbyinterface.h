#pragma once

#include <memory>

#include "net/servergame/servermode.h"

namespace boost { namespace asio { class io_context; } }

class AdminBanPlayerMessage;
class AdminRemoveGameMessage;
class AvatarRequestMessage;
class ChatCleanerManager;
class ChatRequestMessage;
class NetPacket;
class PlayerData;
class PlayerInfoRequestMessage;
class ReportGameMessage;
class SenderHelper;
class ServerDBInterface;
class SessionData;

// Everything a server table asks of the lobby thread that owns it. The lobby implements it;
// table tests use a small lobby of their own. Every call is made on the lobby thread.
class ServerLobbyInterface
{
public:
    virtual ~ServerLobbyInterface() = default;

    // The one sender through which every packet of the server goes out.
    virtual SenderHelper &GetSender() = 0;
    // The lobby's I/O context: the tables' timers run on it.
    virtual boost::asio::io_context &GetIOService() = 0;
    virtual ServerMode GetServerMode() const = 0;
    virtual std::shared_ptr<ServerDBInterface> GetDatabase() = 0;
    virtual ChatCleanerManager &GetChatCleaner() = 0;
    // Never 0.
    virtual unsigned GetNextUniquePlayerId() = 0;

    virtual void AddComputerPlayer(std::shared_ptr<PlayerData> player) = 0;
    virtual void RemoveComputerPlayer(std::shared_ptr<PlayerData> player) = 0;

    virtual bool IsPlayerInLobby(unsigned playerId) = 0;
    virtual bool IsPlayerInAnotherGame(unsigned playerId, unsigned gameId) = 0;
    // False when the player has no session in the lobby.
    virtual bool SendToLobbyPlayer(unsigned playerId, std::shared_ptr<NetPacket> packet) = 0;
    // Whether an invitation to that table may go to the invitee now: false for a repeat of
    // one he has not answered, and past the inviter's or the invitee's limit. A lobby without
    // limits lets every invitation pass.
    virtual bool AdmitInvitation(unsigned /*gameId*/, unsigned /*inviterId*/, unsigned /*inviteeId*/) { return true; }

    // Sends the player RemovedFromGameMessage for the removal code (201 to 208) and takes the
    // session back into the lobby.
    virtual void ReAddSession(std::shared_ptr<SessionData> session, int reason, unsigned gameId) = 0;
    // Sends ErrorMessage with the error id and closes the session.
    virtual void SessionError(std::shared_ptr<SessionData> session, int errorId) = 0;
    virtual void ResubscribeLobbyMsg(std::shared_ptr<SessionData> session) = 0;

    virtual void NotifyPlayerJoinedGame(unsigned gameId, unsigned playerId) = 0;
    virtual void NotifySpectatorJoinedGame(unsigned gameId, unsigned playerId) = 0;
    virtual void NotifyPlayerLeftGame(unsigned gameId, unsigned playerId) = 0;
    virtual void NotifySpectatorLeftGame(unsigned gameId, unsigned playerId) = 0;
    virtual void NotifyGameAdminChanged(unsigned gameId, unsigned newAdminPlayerId) = 0;
    virtual void NotifyStartingGame(unsigned gameId) = 0;
    virtual void NotifyReopeningGame(unsigned gameId) = 0;
    // A running game's seat taken by a player id, or freed: the lobby finds the records of
    // seated players whose session is gone by these.
    virtual void NotifySeatTaken(unsigned /*gameId*/, unsigned /*playerId*/) {}
    virtual void NotifySeatFreed(unsigned /*gameId*/, unsigned /*playerId*/) {}

    // Requests of a table's sessions that the lobby answers as it does in the lobby.
    virtual void HandleGameRetrieveAvatar(std::shared_ptr<SessionData> session, const AvatarRequestMessage &request) = 0;
    virtual void HandleGameRetrievePlayerInfo(std::shared_ptr<SessionData> session,
                                              const PlayerInfoRequestMessage &request) = 0;
    virtual void HandleGameReportGame(std::shared_ptr<SessionData> session, const ReportGameMessage &request) = 0;
    virtual void HandleChatRequest(std::shared_ptr<SessionData> session, const ChatRequestMessage &request) = 0;
    virtual void HandleAdminRemoveGame(std::shared_ptr<SessionData> session, const AdminRemoveGameMessage &request) = 0;
    virtual void HandleAdminBanPlayer(std::shared_ptr<SessionData> session, const AdminBanPlayerMessage &request) = 0;
};

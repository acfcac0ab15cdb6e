/*
 * Forwards each lobby request to a Session that is looked up anew at the moment of the call. The
 * class stores the getter and no Session pointer of its own, so a new Session needs no new request
 * object. Every override follows one pattern: call the getter, test the pointer, pass the
 * arguments on unchanged. Without a Session the request is dropped, neither queued for later nor
 * reported to the caller.
 */
#include "gui/qt/lobby/lobbyrequests.h"

#include "gui/qt/shell/session.h"

namespace {

class SessionLobbyRequests : public LobbyRequests
{
public:
    explicit SessionLobbyRequests(std::function<std::shared_ptr<Session>()> getter)
        : session(std::move(getter))
    {
    }

    void createGame(const GameData &gameData, const std::string &name, const std::string &password) override
    {
        // The local shared_ptr shares ownership until the call returns, so the Session cannot be
        // destroyed halfway through even if its owner lets go of it meanwhile.
        if (auto s = session())
            s->clientCreateGame(gameData, name, password);
    }
    void joinGame(unsigned gameId, const std::string &password, bool spectate) override
    {
        if (auto s = session())
            s->clientJoinGame(gameId, password, spectate);
    }
    void acceptGameInvitation(unsigned gameId) override
    {
        if (auto s = session())
            s->acceptGameInvitation(gameId);
    }
    void rejectGameInvitation(unsigned gameId, int reason) override
    {
        if (auto s = session())
            s->rejectGameInvitation(gameId, reason);
    }
    void invitePlayerToCurrentGame(unsigned playerId) override
    {
        if (auto s = session())
            s->invitePlayerToCurrentGame(playerId);
    }
    void sendLeaveCurrentGame() override
    {
        if (auto s = session())
            s->sendLeaveCurrentGame();
    }
    void sendStartEvent(bool fill) override
    {
        if (auto s = session())
            s->sendStartEvent(fill);
    }
    void kickPlayer(unsigned playerId) override
    {
        if (auto s = session())
            s->kickPlayer(playerId);
    }
    void reportBadGameName(unsigned gameId) override
    {
        if (auto s = session())
            s->reportBadGameName(gameId);
    }
    void adminActionCloseGame(unsigned gameId) override
    {
        if (auto s = session())
            s->adminActionCloseGame(gameId);
    }
    void adminActionBanPlayer(unsigned playerId) override
    {
        if (auto s = session())
            s->adminActionBanPlayer(playerId);
    }

private:
    // Must hold a callable: an empty std::function throws std::bad_function_call on the first
    // request, whereas a null pointer returned by it is handled.
    std::function<std::shared_ptr<Session>()> session;
};

} // namespace

std::unique_ptr<LobbyRequests> makeSessionLobbyRequests(std::function<std::shared_ptr<Session>()> session)
{
    return std::make_unique<SessionLobbyRequests>(std::move(session));
}

/*
 * Holds a table's state machine, its player look-ups and its bookkeeping lists. New sessions and
 * packets are not handled here but passed to the current state, together with a shared pointer to
 * the table; SetState moves from one state to the next. Look-ups draw on three sources that can
 * differ: the session manager, the list of computer players and the seats of the engine game. Most
 * lists have a mutex of their own, held just for the list access and released before the lobby is
 * called. Init has to follow construction, once a shared pointer owns the table.
 */
#include "net/servergame/servergame.h"

#include <algorithm>

#include "core/loghelper.h"
#include "core/tavolexexception.h"
#include "engine/game.h"
#include "engine/guiinterface.h"
#include "engine/handinterface.h"
#include "net/netpacket.h"
#include "net/senderhelper.h"
#include "net/servergame/serverlobbyinterface.h"
#include "net/servergame/servergamestate.h"
#include "net/servergame/votekickdata.h"
#include "net/sessiondata.h"

// The timers take the I/O service from m_lobby, since the `lobby` parameter has been moved from by
// then. This relies on m_lobby being declared before the timers in the class. The lobby must not
// be null.
ServerGame::ServerGame(std::shared_ptr<ServerLobbyInterface> lobby, unsigned id, const std::string &name,
                       const std::string &password, const GameData &gameData, unsigned adminPlayerId,
                       unsigned creatorDBId, GuiInterface &gui, ConfigFile &config)
    : m_adminPlayerId(adminPlayerId), m_lobby(std::move(lobby)), m_gui(gui), m_gameData(gameData), m_id(id),
      m_name(name), m_password(password), m_creatorDBId(creatorDBId), m_config(config),
      m_voteKickTimer(m_lobby->GetIOService()), m_stateTimer1(m_lobby->GetIOService()),
      m_stateTimer2(m_lobby->GetIOService())
{
    internal_log_level("Game object " + std::to_string(m_id) + " created.\n", 2);
}

ServerGame::~ServerGame()
{
    internal_log_level("Game object " + std::to_string(m_id) + " destructed.\n", 2);
}

void ServerGame::Init()
{
    // Not done in the constructor, because SetState calls shared_from_this, which works only once
    // a shared pointer owns the object.
    SetState(ServerGameStateInit::Instance());
}

void ServerGame::SetState(ServerGameState &newState)
{
    // Keeps the table alive through both calls, even if a state drops the last other reference to
    // it.
    ServerGamePtr self = Self();
    if (m_curState)
        m_curState->Exit(self);
    // Switched between Exit and Enter, so that GetState, or a further SetState made from within
    // Enter, already sees the new state.
    m_curState = &newState;
    m_curState->Enter(self);
}

void ServerGame::Exit()
{
    m_voteKickTimer.Cancel();
    SetState(ServerGameStateFinal::Instance());
    // A game that is gone seats nobody the lobby could still find.
    FreeAllSeats();
}

ServerGameState &ServerGame::GetState() const
{
    // Before Init there is no state; the final state stands in, so callers need no null check.
    if (!m_curState)
        return ServerGameStateFinal::Instance();
    return *m_curState;
}

ServerCallback &ServerGame::GetCallback()
{
    // This conversion needs the full definition of GuiInterface, which the header only declares.
    return m_gui;
}

void ServerGame::AddSession(std::shared_ptr<SessionData> session, bool spectateOnly)
{
    // A null session is dropped here, so the states can rely on having one.
    if (!session)
        return;
    if (spectateOnly)
        GetState().HandleNewSpectator(Self(), session);
    else
        GetState().HandleNewPlayer(Self(), session);
}

void ServerGame::HandlePacket(std::shared_ptr<SessionData> session, std::shared_ptr<NetPacket> packet)
{
    // States get only packets that have an envelope, and need not test for it.
    if (!session || !packet || !packet->GetEnvelope())
        return;
    GetState().ProcessPacket(Self(), session, packet);
}

void ServerGame::SendToAllPlayers(std::shared_ptr<NetPacket> packet, unsigned stateMask)
{
    // The mask chooses the receivers, whatever the method's name says: MaskPlayersAndSpectators is
    // 8 + 16 = 24, and MaskEveryone adds the waiting spectators, 24 + 32 = 56.
    m_sessionManager.SendToAllSessions(m_lobby->GetSender(), packet, stateMask);
}

void ServerGame::SendToAllButOnePlayers(std::shared_ptr<NetPacket> packet, unsigned sessionId, unsigned stateMask)
{
    m_sessionManager.SendToAllButOneSessions(m_lobby->GetSender(), packet, sessionId, stateMask);
}

void ServerGame::SendToSession(std::shared_ptr<SessionData> session, std::shared_ptr<NetPacket> packet)
{
    m_lobby->GetSender().Send(session, packet);
}

PlayerIdList ServerGame::GetPlayerIdList() const
{
    // Read before the lock is taken, so the mutex is not held during the call into the session
    // manager. Only sessions in the game state count, so a player who keeps his seat without a
    // session is not in the list.
    PlayerIdList ids = m_sessionManager.GetPlayerIdList(SessionData::SessionStateGame);
    std::lock_guard<std::mutex> lock(m_computerPlayersMutex);
    for (const auto &player : m_computerPlayers)
        ids.push_back(player->GetUniqueId());
    return ids;
}

PlayerIdList ServerGame::GetSpectatorIdList() const
{
    // Spectators still waiting are included: 16 | 32 = 48.
    return m_sessionManager.GetPlayerIdList(MaskSpectators | MaskWaitingSpectators);
}

PlayerDataList ServerGame::GetFullPlayerDataList() const
{
    PlayerDataList players = m_sessionManager.GetPlayerDataList();
    std::lock_guard<std::mutex> lock(m_computerPlayersMutex);
    players.insert(players.end(), m_computerPlayers.begin(), m_computerPlayers.end());
    return players;
}

unsigned ServerGame::GetCurNumberOfPlayers() const
{
    // Builds the whole list anew for each call, computer players included; keep the result rather
    // than calling this in a loop.
    return static_cast<unsigned>(GetFullPlayerDataList().size());
}

bool ServerGame::IsValidPlayer(unsigned playerId) const
{
    // Being valid means having a session in the game state or being a computer player. A seat in
    // the engine game is not enough; GetPlayerInterfaceFromGame looks there.
    const PlayerIdList ids = GetPlayerIdList();
    return std::find(ids.begin(), ids.end(), playerId) != ids.end();
}

std::shared_ptr<PlayerData> ServerGame::GetPlayerDataByUniqueId(unsigned playerId) const
{
    // Sessions come first, then computer players, which have no session here. The result is empty
    // for a seated player whose session is gone; GetSeatedPlayerData serves that case.
    std::shared_ptr<SessionData> session = m_sessionManager.GetSessionByUniquePlayerId(playerId);
    if (session && session->GetPlayerData())
        return session->GetPlayerData();
    std::lock_guard<std::mutex> lock(m_computerPlayersMutex);
    for (const auto &player : m_computerPlayers) {
        if (player->GetUniqueId() == playerId)
            return player;
    }
    return {};
}

bool ServerGame::IsPlayerConnected(unsigned playerId) const
{
    return m_sessionManager.IsPlayerConnected(playerId);
}

bool ServerGame::IsPlayerConnected(const std::string &name) const
{
    return m_sessionManager.IsPlayerConnected(name);
}

bool ServerGame::IsClientAddressConnected(const std::string &clientAddress) const
{
    return m_sessionManager.IsClientAddressConnected(clientAddress);
}

std::shared_ptr<PlayerInterface> ServerGame::GetPlayerInterfaceFromGame(const std::string &playerName) const
{
    // Seats exist only while an engine game does, so before the start and after the end the result
    // is empty.
    if (!m_game)
        return {};
    return m_game->getPlayerByName(playerName);
}

std::shared_ptr<PlayerInterface> ServerGame::GetPlayerInterfaceFromGame(unsigned playerId) const
{
    if (!m_game)
        return {};
    return m_game->getPlayerByUniqueId(playerId);
}

GameState ServerGame::GetCurRound() const
{
    // Call this only while IsRunning() is true and a hand exists: unlike the seat look-ups, it
    // uses m_game without a test.
    return m_game->getCurrentHand()->getCurrentRound();
}

void ServerGame::AddPlayerInvitation(unsigned playerId)
{
    std::lock_guard<std::mutex> lock(m_playerInvitationsMutex);
    m_playerInvitations.push_back(playerId);
    // unique() drops only neighbouring duplicates, so the list has to be sorted first: 3, 7 plus
    // another 3 becomes 3, 3, 7 and then 3, 7. Inviting a player twice thus leaves one entry.
    m_playerInvitations.sort();
    m_playerInvitations.unique();
}

void ServerGame::RemovePlayerInvitation(unsigned playerId)
{
    std::lock_guard<std::mutex> lock(m_playerInvitationsMutex);
    m_playerInvitations.remove(playerId);
}

bool ServerGame::IsPlayerInvited(unsigned playerId) const
{
    std::lock_guard<std::mutex> lock(m_playerInvitationsMutex);
    return std::find(m_playerInvitations.begin(), m_playerInvitations.end(), playerId) != m_playerInvitations.end();
}

void ServerGame::SetPlayerAutoLeaveOnFinish(unsigned playerId)
{
    std::lock_guard<std::mutex> lock(m_autoLeavePlayersMutex);
    m_autoLeavePlayers.push_back(playerId);
}

namespace {
// Swaps the list out under its lock, so each entry is handed to one caller only, who can then work
// through the ids without the lock. An id added afterwards waits for the next call.
PlayerIdList TakeAll(PlayerIdList &list, std::mutex &mutex)
{
    std::lock_guard<std::mutex> lock(mutex);
    PlayerIdList taken;
    taken.swap(list);
    return taken;
}

void RemoveId(PlayerIdList &list, std::mutex &mutex, unsigned playerId)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Removes every entry with this id, as the lists may hold duplicates; an id that is absent
    // changes nothing.
    list.remove(playerId);
}
} // namespace

void ServerGame::AddRejoinPlayer(unsigned playerId)
{
    std::lock_guard<std::mutex> lock(m_rejoinPlayersMutex);
    // Not checked for duplicates: an id added twice is also handed out twice by
    // GetAndResetRejoinPlayers.
    m_rejoinPlayers.push_back(playerId);
}

PlayerIdList ServerGame::GetAndResetRejoinPlayers()
{
    return TakeAll(m_rejoinPlayers, m_rejoinPlayersMutex);
}

void ServerGame::RemoveRejoinPlayer(unsigned playerId)
{
    RemoveId(m_rejoinPlayers, m_rejoinPlayersMutex, playerId);
}

void ServerGame::AddReactivatePlayer(unsigned playerId)
{
    std::lock_guard<std::mutex> lock(m_reactivatePlayersMutex);
    m_reactivatePlayers.push_back(playerId);
}

PlayerIdList ServerGame::GetAndResetReactivatePlayers()
{
    return TakeAll(m_reactivatePlayers, m_reactivatePlayersMutex);
}

void ServerGame::AddNewSpectator(unsigned playerId)
{
    std::lock_guard<std::mutex> lock(m_newSpectatorsMutex);
    m_newSpectators.push_back(playerId);
}

PlayerIdList ServerGame::GetAndResetNewSpectators()
{
    return TakeAll(m_newSpectators, m_newSpectatorsMutex);
}

void ServerGame::RemoveNewSpectator(unsigned playerId)
{
    RemoveId(m_newSpectators, m_newSpectatorsMutex, playerId);
}

void ServerGame::AddReportedAvatar(unsigned playerId)
{
    // This list has no mutex, unlike the ones above, so it must be used from the lobby thread
    // only.
    m_reportedAvatars.push_back(playerId);
}

bool ServerGame::IsAvatarReported(unsigned playerId) const
{
    return std::find(m_reportedAvatars.begin(), m_reportedAvatars.end(), playerId) != m_reportedAvatars.end();
}

void ServerGame::AddPlayerToNumJoinsPerPlayer(const std::string &playerName)
{
    ++m_numJoinsPerPlayer[playerName];
}

unsigned ServerGame::GetNumJoinsPerPlayer(const std::string &playerName) const
{
    // Uses find instead of operator[], which would add an entry for each name asked about and is
    // not possible in a const method.
    const auto it = m_numJoinsPerPlayer.find(playerName);
    return it == m_numJoinsPerPlayer.end() ? 0 : it->second;
}

void ServerGame::AddComputerPlayer(std::shared_ptr<PlayerData> player)
{
    {
        std::lock_guard<std::mutex> lock(m_computerPlayersMutex);
        m_computerPlayers.push_back(player);
    }
    // Called after the lock is released: the mutex is not recursive, and a look-up such as
    // GetPlayerIdList made during this call would lock it again.
    m_lobby->AddComputerPlayer(player);
}

std::shared_ptr<PlayerData> ServerGame::RemoveComputerPlayer(unsigned playerId)
{
    std::shared_ptr<PlayerData> removed;
    {
        std::lock_guard<std::mutex> lock(m_computerPlayersMutex);
        for (auto it = m_computerPlayers.begin(); it != m_computerPlayers.end(); ++it) {
            if ((*it)->GetUniqueId() == playerId) {
                // Copied before the erase, which destroys the list's own pointer and invalidates
                // the iterator; hence also the break.
                removed = *it;
                m_computerPlayers.erase(it);
                break;
            }
        }
    }
    // An unknown id leaves `removed` empty: the lobby is not told, and the caller sees it from the
    // empty result.
    if (removed)
        m_lobby->RemoveComputerPlayer(removed);
    return removed;
}

bool ServerGame::IsComputerPlayerActive(unsigned playerId) const
{
    std::lock_guard<std::mutex> lock(m_computerPlayersMutex);
    for (const auto &player : m_computerPlayers) {
        if (player->GetUniqueId() == playerId)
            return true;
    }
    return false;
}

void ServerGame::ResetComputerPlayerList()
{
    // Taken out under the lock and removed after it: the removal reaches the player list again.
    PlayerDataList players;
    {
        std::lock_guard<std::mutex> lock(m_computerPlayersMutex);
        // From here on the look-ups no longer find any of these players, even while the loop below
        // is still removing them one by one.
        players.swap(m_computerPlayers);
    }
    for (const auto &player : players) {
        m_lobby->RemoveComputerPlayer(player);
        RemovePlayerData(player, RemovalOnRequest, false);
    }
}

void ServerGame::MutePlayer(unsigned playerId, bool mute)
{
    if (auto seat = GetPlayerInterfaceFromGame(playerId))
        seat->setIsMuted(mute);
}

void ServerGame::MarkPlayerAsInactive(unsigned playerId)
{
    if (auto seat = GetPlayerInterfaceFromGame(playerId))
        seat->setIsSessionActive(false);
}

void ServerGame::MarkPlayerAsKicked(unsigned playerId)
{
    // Marks the engine seat only; neither the session nor the seat is removed here.
    if (auto seat = GetPlayerInterfaceFromGame(playerId)) {
        seat->setIsKicked(true);
        seat->setMyGuid("");
    }
}

bool ServerGame::CheckPassword(const std::string &password) const
{
    // An open table is no exception: its password is empty, so a request that brings a non-empty
    // one is refused.
    return password == m_password;
}

// Static, so settings can be checked before a table exists. A ranking game must match every fixed
// value below, so one for 9 players or with a password is refused; other game types skip that
// block.
bool ServerGame::CheckSettings(const GameData &data, const std::string &password, ServerMode serverMode)
{
    if (data.gameType == gameTypeRanking) {
        if (data.numberOfPlayers != 10 || data.startCash != 10000 || data.firstSmallBlind != 50
            || data.raiseIntervalMode != raiseIntervalHands || data.raiseSmallBlindEveryHands != 11
            || data.raiseMode != raiseModeDoubleBlinds || !password.empty() || !data.allowSpectators)
            return false;
    }
    // Applies to ranking games too: a time-out of 4 is refused outside LAN mode and accepted
    // within it, while 5 passes in every mode.
    return serverMode == SERVER_MODE_LAN || data.timeOutPlayerAction >= 5;
}

// The players of the joined game, the own id and seat, and the session file for rejoining.
#include "net/client/clientthread.h"

#include <algorithm>
#include <fstream>

#include "core/qttoolsinterface.h"
#include "core/tavolexexception.h"
#include "engine/clientcallback.h"
#include "engine/game.h"
#include "engine/log.h"
#include "engine/playerdata.h"
#include "engine/playerinterface.h"
#include "engine/guiinterface.h"
#include "net/avatarmanager.h"
#include "net/client/clientenginefactory.h"
#include "net/client/clientstate.h"
#include "net/netpacket.h"

void ClientThread::SetGameId(unsigned gameId)
{
    std::lock_guard<std::mutex> lock(m_curGameIdMutex);
    m_curGameId = gameId;
}

unsigned ClientThread::GetGameId() const
{
    std::lock_guard<std::mutex> lock(m_curGameIdMutex);
    return m_curGameId;
}

void ClientThread::SetGuiPlayerId(unsigned playerId)
{
    std::lock_guard<std::mutex> lock(m_guiPlayerIdMutex);
    m_guiPlayerId = playerId;
}

unsigned ClientThread::GetGuiPlayerId() const
{
    std::lock_guard<std::mutex> lock(m_guiPlayerIdMutex);
    return m_guiPlayerId;
}

std::shared_ptr<PlayerData> ClientThread::CreatePlayerData(unsigned playerId, bool isGameAdmin)
{
    PlayerInfo info;
    if (GetCachedPlayerInfo(playerId, info)) {
        auto playerData = std::make_shared<PlayerData>(playerId, 0, static_cast<PlayerType>(info.ptype),
                                                       info.isGuest ? playerRightsGuest : playerRightsNormal,
                                                       isGameAdmin);
        playerData->SetName(info.playerName);
        if (info.hasAvatar) {
            std::string avatarFile;
            if (m_avatarManager.GetAvatarFileName(info.avatar, avatarFile))
                playerData->SetAvatarFile(m_qtToolsInterface->stringToUtf8(avatarFile));
            else
                RetrieveAvatarIfNeeded(playerId, info);
        }
        return playerData;
    }
    RequestPlayerInfo(playerId, true);
    auto playerData =
        std::make_shared<PlayerData>(playerId, 0, playerTypeHuman, playerRightsNormal, isGameAdmin);
    playerData->SetName(StandInName(playerId));
    return playerData;
}

void ClientThread::AddPlayerData(std::shared_ptr<PlayerData> playerData)
{
    if (!playerData || playerData->GetName().empty())
        return;
    m_playerDataList.push_back(playerData);
    if (playerData->GetUniqueId() == GetGuiPlayerId())
        GetCallback().SignalNetClientSelfJoined(playerData->GetUniqueId(), playerData->GetName(),
                                                playerData->IsGameAdmin());
    else
        GetCallback().SignalNetClientPlayerJoined(playerData->GetUniqueId(), playerData->GetName(),
                                                  playerData->IsGameAdmin());
}

void ClientThread::RemovePlayerData(unsigned playerId, int removeReason)
{
    std::shared_ptr<PlayerData> removed;
    for (auto it = m_playerDataList.begin(); it != m_playerDataList.end(); ++it) {
        if ((*it)->GetUniqueId() == playerId) {
            removed = *it;
            m_playerDataList.erase(it);
            break;
        }
    }
    if (!removed)
        return;
    if (m_game) {
        std::shared_ptr<PlayerInterface> player = m_game->getPlayerByUniqueId(playerId);
        if (player)
            player->setMyStayOnTableStatus(false);
    }
    GetCallback().SignalNetClientPlayerLeft(playerId, removed->GetName(), removeReason);
    if (m_game && m_clientLog)
        m_clientLog->logPlayerAction(removed->GetName(), removeReason == 205 ? logActionKicked : logActionLeft);
}

std::shared_ptr<PlayerData> ClientThread::GetPlayerDataByUniqueId(unsigned playerId) const
{
    for (const auto &playerData : m_playerDataList)
        if (playerData->GetUniqueId() == playerId)
            return playerData;
    return nullptr;
}

void ClientThread::SetNewGameAdmin(unsigned playerId)
{
    std::shared_ptr<PlayerData> playerData = GetPlayerDataByUniqueId(playerId);
    if (!playerData)
        return;
    playerData->SetGameAdmin(true);
    GetCallback().SignalNetClientNewGameAdmin(playerId, playerData->GetName());
    if (m_game && m_clientLog)
        m_clientLog->logPlayerAction(playerData->GetName(), logActionAdmin);
}

PlayerDataList ClientThread::MapPlayerDataList(const PlayerDataList &seats)
{
    // A spectator has no seat of his own and sees the server's seat order as it is.
    int ownSeat = 0;
    if (!IsSpectating())
        for (const auto &seat : seats)
            if (seat->GetUniqueId() == GetGuiPlayerId())
                ownSeat = seat->GetNumber();
    m_origGuiPlayerNum = ownSeat;
    const int n = m_startData.numberOfPlayers;
    PlayerDataList mapped;
    for (const auto &seat : seats) {
        auto copy = std::make_shared<PlayerData>(*seat);
        if (n > 0 && !IsSpectating())
            copy->SetNumber(((n + seat->GetNumber() - ownSeat) % n + n) % n);
        mapped.push_back(copy);
    }
    mapped.sort([](const std::shared_ptr<PlayerData> &a, const std::shared_ptr<PlayerData> &b) { return *a < *b; });
    return mapped;
}

void ClientThread::InitGame(const PlayerDataList &seats, const std::vector<unsigned> &departed)
{
    WriteSessionGuidToFile();
    auto factory = std::make_shared<ClientEngineFactory>();
    // A game has at most ten seats; a list that cannot be seated is the server's fault, not a
    // game with players silently left out.
    if (seats.empty() || seats.size() > 10)
        throw ClientException(__FILE__, __LINE__, ErrInvalidPlayerCount, 0);
    // A player's own seat is where the table is drawn from; a start without it cannot be shown.
    const bool ownSeated = std::any_of(seats.begin(), seats.end(), [this](const std::shared_ptr<PlayerData> &seat) {
        return seat->GetUniqueId() == GetGuiPlayerId();
    });
    if (!IsSpectating() && !ownSeated)
        throw ClientException(__FILE__, __LINE__, ErrUnknownPlayer, 0);
    const PlayerDataList mapped = MapPlayerDataList(seats);
    m_startData.numberOfPlayers = static_cast<int>(mapped.size());
    m_game = std::make_shared<Game>(&m_gui, factory, mapped, m_gameData, m_startData, m_gameCounter,
                                    m_clientLog.get());
    ++m_gameCounter;
    // The game counts every seat it was built with as playing. A rejoined game is set up
    // between two hands, and its seats are marked here as the next hand's start will mark
    // them, before the front end sees the game (it draws it on its own thread at once): a
    // seat without chips is out of the game, and a player who is no longer at the table has
    // no session there. His seat is shown as the clients that saw him go show it, empty once
    // his chips are gone, and it is his again should he come back under a new id.
    for (const std::shared_ptr<PlayerInterface> &player : *m_game->getSeatsList())
        if (player->getMyID() < m_startData.numberOfPlayers && player->getMyCash() <= 0)
            player->setMyActiveStatus(false);
    for (unsigned playerId : departed)
        if (std::shared_ptr<PlayerInterface> player = m_game->getPlayerByUniqueId(playerId)) {
            player->setMyStayOnTableStatus(false);
            player->setIsSessionActive(false);
        }
    m_gui.initGui(m_gameData.gameSpeed < 11 ? 12 - m_gameData.gameSpeed : 1);
    GetCallback().SignalNetClientGameStart(m_game);
}

bool ClientThread::HoldStartForSeatNames(std::shared_ptr<NetPacket> start, const std::set<unsigned> &playerIds)
{
    if (playerIds.empty() || !start || start == m_releasedStart || m_heldStart.start)
        return false;
    m_heldStart.start = std::move(start);
    m_heldStart.awaited = playerIds;
    RequestPlayerInfo(std::list<unsigned>(playerIds.begin(), playerIds.end()), true);
    const unsigned hold = ++m_holdCount;
    m_seatNamesTimer.expires_after(SeatNamesWait);
    m_seatNamesTimer.async_wait([self = shared_from_this(), hold](const boost::system::error_code &ec) {
        if (ec || self->m_ended || hold != self->m_holdCount || !self->m_heldStart.start)
            return;
        self->ReleaseHeldStart();
    });
    return true;
}

void ClientThread::ReleaseHeldStart()
{
    boost::system::error_code ec;
    m_seatNamesTimer.cancel(ec);
    HeldStart held = std::move(m_heldStart);
    m_heldStart = HeldStart();
    // The start goes to the state it would have gone to; it is not held a second time.
    m_releasedStart = held.start;
    if (!m_ended && m_curState)
        m_curState->HandlePacket(shared_from_this(), held.start);
    m_releasedStart.reset();
    // In their order, as they came: a packet among them may hold a start again, and those
    // after it then wait behind that one.
    for (const std::shared_ptr<NetPacket> &packet : held.packets)
        HandlePacket(nullptr, packet);
}

// Without a cache folder there is no session file (never one in the working folder).
void ClientThread::WriteSessionGuidToFile() const
{
    if (GetContext().cacheDir.empty())
        return;
    std::ofstream out(GetContext().cacheDir + "guid.tmp", std::ios::binary | std::ios::trunc);
    if (out)
        out.write(GetContext().sessionGuid.data(), static_cast<std::streamsize>(GetContext().sessionGuid.size()));
}

void ClientThread::ReadSessionGuidFromFile()
{
    if (GetContext().cacheDir.empty())
        return;
    std::ifstream in(GetContext().cacheDir + "guid.tmp", std::ios::binary);
    if (!in)
        return;
    std::string guid(16, '\0');
    in.read(&guid[0], 16);
    GetContext().sessionGuid = guid;
}

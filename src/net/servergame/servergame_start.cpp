// The start of a table's engine game, the ranking of its players and the end of the game.
#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "core/loghelper.h"
#include "core/randomsource.h"
#include "core/tavolexexception.h"
#include "core/tools.h"
#include "engine/game.h"
#include "engine/local_engine/localenginefactory.h"
#include "net/servergame/servergame.h"
#include "net/servergame/servergamedatabase.h"
#include "net/servergame/serverlobbyinterface.h"
#include "net/sessiondata.h"

namespace {
constexpr int DealerNotFoundErrorId = 132;
} // namespace

// Builds the engine game and returns the players in their new seat order. With fewer than two
// players it returns the list early and leaves the previous database, start data and game
// untouched, so a caller must check the size before relying on a game.
PlayerDataList ServerGame::InternalStartGame()
{
    PlayerDataList players = GetFullPlayerDataList();
    if (players.size() < 2)
        return players;

    // Chosen once per game: the later database calls use m_database without asking for the game
    // type again, because the other games get an object that records nothing.
    m_database = m_gameData.gameType == gameTypeRanking ? m_lobby->GetDatabase() : ServerGameDatabase::NoAction();

    // Seat order: a Mersenne Twister seeded with one word of the random source, unbiased
    // swaps from the front.
    std::vector<std::shared_ptr<PlayerData>> seats(players.begin(), players.end());
    std::mt19937 generator(RandomSource::current().draw());
    const size_t n = seats.size();
    // Position i swaps with a position from i to the end, itself included. With four players the
    // draws have 4, 3 and 2 outcomes, which gives the 24 possible orders one path each. The last
    // position has nothing left to swap with, hence i + 1 < n.
    for (size_t i = 0; i + 1 < n; ++i) {
        std::uniform_int_distribution<size_t> offset(0, n - 1 - i);
        const size_t j = offset(generator);
        if (j != 0)
            std::swap(seats[i], seats[i + j]);
    }
    players.assign(seats.begin(), seats.end());
    // Numbers follow the shuffled order, so this has to come after the shuffle and before the
    // engine game receives the list.
    AssignPlayerNumbers(players);

    std::shared_ptr<EngineFactory> factory = m_engineFactory;
    if (!factory)
        factory = std::make_shared<LocalEngineFactory>(&m_config);

    int dealerIndex = 0;
    // The dealer is drawn separately from the seat order, as an index into the shuffled list. The
    // range ends at n - 1, so the loop below finds the player unless the index falls outside the
    // list.
    Tools::GetRand(0, static_cast<int>(n) - 1, 1, &dealerIndex);
    StartData startData;
    bool dealerFound = false;
    int index = 0;
    for (const auto &player : players) {
        if (index++ == dealerIndex) {
            startData.startDealerPlayerId = player->GetUniqueId();
            dealerFound = true;
            break;
        }
    }
    if (!dealerFound)
        throw ServerException(__FILE__, __LINE__, DealerNotFoundErrorId, 0);
    startData.numberOfPlayers = static_cast<int>(n);
    m_startData = startData;

    const unsigned gameNum = GetNextGameNum();
    m_game = std::make_shared<Game>(&m_gui, factory, players, m_gameData, m_startData, static_cast<int>(gameNum),
                                    nullptr);

    // Seats of an earlier game are released first, so the lobby hears of them as freed before it
    // hears of the new ones.
    FreeAllSeats();
    for (const auto &player : players)
        TakeSeat(player);
    ServerGameDatabase::AsyncCreateGame(m_database, m_id, m_name);
    // Must run before places are set, because SetPlayerPlace ignores ids that are not in the map.
    InitRankingMap(players);
    if (m_gameData.gameType == gameTypeRanking)
        StoreLastGames(players);
    return players;
}

void ServerGame::AssignPlayerNumbers(PlayerDataList &players)
{
    int number = 0;
    for (auto &player : players)
        player->SetNumber(number++);
}

// Keeps the database id beside the place, so that results can be written at the end even for a
// player who has left by then. Place 0 means that no place has been set yet.
void ServerGame::InitRankingMap(const PlayerDataList &players)
{
    m_rankingMap.clear();
    for (const auto &player : players)
        m_rankingMap[player->GetUniqueId()] = RankingEntry{player->GetDBId(), 0};
}

void ServerGame::StoreLastGames(const PlayerDataList &players)
{
    for (const auto &player : players) {
        const int64_t now =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        // The new time is added before the list is read, so back() below has an entry to return.
        player->AddPlayerLastGame(now);
        const std::vector<int64_t> lastGames = player->GetPlayerLastGames();
        const std::string last = std::to_string(lastGames.back());
        internal_log_level("TimeStamp stored: " + last + "\n", 2);
        internal_log_level("Ready for storing vector for player " + std::to_string(player->GetDBId())
                               + " - lastGameTs " + last + "\n",
                           2);
        // Players with database id 0 get the time in memory only; nothing is written for them.
        if (player->GetDBId() != 0) {
            std::string address;
            if (auto session = m_sessionManager.GetSessionByUniquePlayerId(player->GetUniqueId()))
                address = session->GetClientAddr();
            ServerGameDatabase::SetPlayerLastGames(m_database, m_id, player->GetDBId(), lastGames, address);
        }
    }
}

// Gives places to the players who have run out of cash, counting up from the last place, and first
// place to a sole survivor. Those still holding cash otherwise keep the place they have in the
// map.
void ServerGame::UpdateRankingMap()
{
    if (!m_game)
        return;
    const PlayerList active = m_game->getActivePlayerList();
    const int n = static_cast<int>(active->size());
    std::vector<std::shared_ptr<PlayerInterface>> broke;
    std::vector<std::shared_ptr<PlayerInterface>> left;
    for (const auto &player : *active) {
        if (player->getMyCash() < 1)
            broke.push_back(player);
        else
            left.push_back(player);
    }
    if (!broke.empty()) {
        // Of several players who go broke in one hand, the one who started it with less cash gets
        // the worse place.
        std::stable_sort(broke.begin(), broke.end(), [](const auto &a, const auto &b) {
            return a->getMyRoundStartCash() < b->getMyRoundStartCash();
        });
        // Equal starting cash shares a place, and the next group skips the places used. With five
        // active players and three broke who started with 100, 100 and 300, the first two get
        // place 5, equalCount reaches 1, and the third gets 5 - 2 = 3.
        int place = n;
        int equalCount = 0;
        for (size_t i = 0; i < broke.size(); ++i) {
            SetPlayerPlace(broke[i]->getMyUniqueID(), place);
            if (i + 1 < broke.size()) {
                if (broke[i + 1]->getMyRoundStartCash() > broke[i]->getMyRoundStartCash()) {
                    place -= equalCount + 1;
                    equalCount = 0;
                } else {
                    ++equalCount;
                }
            }
        }
    }
    if (left.size() == 1)
        SetPlayerPlace(left.front()->getMyUniqueID(), 1);
}

void ServerGame::SetPlayerPlace(unsigned playerId, int place)
{
    const auto it = m_rankingMap.find(playerId);
    if (it != m_rankingMap.end())
        it->second.place = place;
}

// Returns -1 for a player who is not in the ranking, as distinct from 0 for one without a place
// yet.
int ServerGame::GetPlayerPlace(unsigned playerId) const
{
    const auto it = m_rankingMap.find(playerId);
    return it == m_rankingMap.end() ? -1 : it->second.place;
}

// The new id takes over the whole entry, including the old database id and place. The entry is
// copied first because erasing invalidates the iterator.
void ServerGame::ReplaceRankingPlayer(unsigned oldPlayerId, unsigned newPlayerId)
{
    const auto it = m_rankingMap.find(oldPlayerId);
    if (it == m_rankingMap.end())
        return;
    const RankingEntry entry = it->second;
    m_rankingMap.erase(it);
    m_rankingMap[newPlayerId] = entry;
}

// Free first, then take: if both ids were the same, the other order would erase the player just
// seated.
void ServerGame::ReplaceSeatedPlayer(unsigned oldPlayerId, std::shared_ptr<PlayerData> player)
{
    FreeSeat(oldPlayerId);
    TakeSeat(std::move(player));
}

void ServerGame::TakeSeat(std::shared_ptr<PlayerData> player)
{
    // Read before the move below, which leaves player empty.
    const unsigned playerId = player->GetUniqueId();
    m_seatedPlayers[playerId] = std::move(player);
    if (m_lobby)
        m_lobby->NotifySeatTaken(m_id, playerId);
}

// The lobby is told only if somebody was seated under this id, so freeing a seat twice sends one
// notice.
void ServerGame::FreeSeat(unsigned playerId)
{
    if (m_seatedPlayers.erase(playerId) != 0 && m_lobby)
        m_lobby->NotifySeatFreed(m_id, playerId);
}

void ServerGame::FreeAllSeats()
{
    // Starts from begin() each time because FreeSeat erases the element, which would invalidate an
    // iterator held across the call.
    while (!m_seatedPlayers.empty())
        FreeSeat(m_seatedPlayers.begin()->first);
}

std::shared_ptr<PlayerData> ServerGame::GetSeatedPlayerData(unsigned playerId) const
{
    const auto it = m_seatedPlayers.find(playerId);
    return it == m_seatedPlayers.end() ? nullptr : it->second;
}

// Places are written before the game is closed in the database, and the map is emptied last.
// Entries with database id 0 are passed over.
void ServerGame::StoreAndResetRanking()
{
    for (const auto &entry : m_rankingMap) {
        if (entry.second.dbId != 0)
            ServerGameDatabase::SetGamePlayerPlace(m_database, m_id, entry.second.dbId,
                                                   static_cast<unsigned>(entry.second.place));
    }
    ServerGameDatabase::EndGame(m_database, m_id);
    m_rankingMap.clear();
}

void ServerGame::AnnounceStart()
{
    m_started = true;
    m_lobby->NotifyStartingGame(m_id);
}

void ServerGame::AnnounceReopen()
{
    m_started = false;
    m_lobby->NotifyReopeningGame(m_id);
}

// The ranking is stored first, while its map and m_database still belong to this game. Once m_game
// is empty, UpdateRankingMap and RemoveDisconnectedPlayers return without doing anything.
void ServerGame::InternalEndGame()
{
    StoreAndResetRanking();
    m_game.reset();
    // Seats of this game that were to be taken back or woken at its next hand: there is none.
    // A player who came back meanwhile sits at the open table like anyone else.
    GetAndResetRejoinPlayers();
    GetAndResetReactivatePlayers();
    FreeAllSeats();
    m_numJoinsPerPlayer.clear();
}

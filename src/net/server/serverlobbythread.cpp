/*
 * Runs the lobby on one thread, whose I/O context executes network handlers, timers and posted
 * database answers. The constructor wires the helpers, Init loads the statistics and configures
 * the database, and Main starts the services and stays in the I/O loop until SignalTermination
 * stops the context; CleanUp then ends sessions, games and timers. Periodic timers remove empty
 * games, save and broadcast statistics and expire login locks, each arming itself again after its
 * work. Statistics, player ids and the login address map have their own mutexes, while the game
 * map is used here without one.
 */
#include "net/server/serverlobbythread.h"

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include <boost/asio/executor_work_guard.hpp>

#include "core/configfile.h"
#include "core/loghelper.h"
#include "core/nethelper.h"
#include "core/tavolexexception.h"
#include "engine/guiinterface.h"
#include "engine/playerdata.h"
#include "net/discordwebhooksender.h"
#include "net/senderhelper.h"
#include "net/server/chatcleanermanager.h"
#include "net/server/internalservercallback.h"
#include "net/server/lobbypackets.h"
#include "net/server/serverbanmanager.h"
#include "net/server/serverdbgeneric.h"
#include "net/servergame/servergame.h"
#include "net/sessiondata.h"

namespace {
const char *const StatisticsFileName = "server_statistics.log";
}

ServerLobbyThread::ServerLobbyThread(GuiInterface &gui, ServerMode mode, ConfigFile &config,
                                     AvatarManager &avatarManager, std::shared_ptr<boost::asio::io_context> ioContext)
    : m_ioContext(std::move(ioContext)),
      m_gui(gui),
      m_avatarManager(avatarManager),
      m_serverMode(mode),
      m_config(config),
      m_notificationTimer(*m_ioContext),
      m_removeGameTimer(*m_ioContext),
      m_saveStatisticsTimer(*m_ioContext),
      m_loginLockTimer(*m_ioContext),
      m_startTime(std::time(nullptr))
{
    // Made first, because the chat cleaner and the database below are handed a reference to it.
    m_internalServerCallback = std::make_shared<InternalServerCallback>(*this);
    m_sender = std::make_shared<SenderHelper>(m_ioContext);
    m_banManager = std::make_shared<ServerBanManager>(m_ioContext);
    m_chatCleanerManager = std::make_shared<ChatCleanerManager>(*m_internalServerCallback, m_ioContext);
    m_webhookSender = std::make_shared<DiscordWebhookSender>(m_config.readConfigString("DiscordChatWebhookUrl"));
    if (m_webhookSender->IsEnabled())
        internal_log_msg("Discord chat webhook enabled.\n");
    // The refusing database is the default, so m_database is set from the start; UseDatabase can
    // replace it.
    ServerDBFactoryGeneric dbFactory;
    m_database = dbFactory.CreateServerDBObject(*m_internalServerCallback, m_ioContext);
    m_workShare->SetIoContext(m_ioContext.get());
    m_sender->ShareFlushes(m_workShare);
    // 0 (or less) leaves the sessions of one address unbounded.
    m_workShare->SetSessionsPerAddress(
        static_cast<unsigned>(std::max(0, m_config.readConfigInt("ServerMaxSessionsPerAddress"))));
}

ServerLobbyThread::~ServerLobbyThread() = default;

// Call this before Init: the settings and the administrator query go to whichever database is set
// at that moment, and a later replacement would get neither.
void ServerLobbyThread::UseDatabase(ServerDBFactoryGeneric &factory)
{
    m_database = factory.CreateServerDBObject(*m_internalServerCallback, m_ioContext);
}

void ServerLobbyThread::Init(const std::string &logDir)
{
    // Without a log directory the file name stays empty, which also makes the save timer skip the
    // writing.
    if (!logDir.empty()) {
        m_statisticsFileName = logDir;
        // Both "/var/log" and "/var/log/" give "/var/log/server_statistics.log".
        if (m_statisticsFileName.back() != '/')
            m_statisticsFileName += '/';
        m_statisticsFileName += StatisticsFileName;
        ReadStatisticsFile();
    }
    m_database->Init(m_config.readConfigString("DBServerAddress"), m_config.readConfigString("DBServerUser"),
                     m_config.readConfigString("DBServerPassword"), m_config.readConfigString("DBServerDatabaseName"),
                     m_config.readConfigString("DBServerEncryptionKey"));
    // An answer posted to the I/O context is handled only once Main runs the loop.
    m_database->AsyncQueryAdminPlayers(0);
    // The patterns are read without a lock later, so they must be complete before the lobby serves
    // anyone.
    m_banManager->InitGameNameBadWordList(m_config.readConfigStringList("GameNameBadWordList"));
}

void ServerLobbyThread::SignalTermination()
{
    Thread::SignalTermination();
    // Makes run return and leaves queued handlers unrun. A stop that comes before Main reaches its
    // loop is not lost: the context stays stopped and the loop is not entered.
    m_ioContext->stop();
}

void ServerLobbyThread::InitChatCleaner()
{
    if (m_config.readConfigInt("UseChatCleaner") != 0) {
        m_chatCleanerManager->Init(m_config.readConfigString("ChatCleanerHostAddress"),
                                   m_config.readConfigInt("ChatCleanerPort"),
                                   m_config.readConfigInt("ChatCleanerUseIpv6") != 0,
                                   m_config.readConfigString("ChatCleanerClientAuth"),
                                   m_config.readConfigString("ChatCleanerServerAuth"));
    }
}

void ServerLobbyThread::Main()
{
    // Stays false when a start-up step throws; the I/O loop is then skipped, but CleanUp still
    // runs.
    bool started = false;
    try {
        InitChatCleaner();
        m_database->Start();
        RegisterTimers();
        started = true;
    } catch (const TavolexException &e) {
        // Only this exception type carries the error numbers that the front end is given; the
        // others are just logged.
        GetCallback().SignalNetServerError(e.GetErrorId(), e.GetOsErrorCode());
        internal_log_err(std::string("Lobby exception: ") + e.what() + "\n");
    } catch (const std::exception &e) {
        internal_log_err(std::string("[SERVER-MAIN] Fatal exception in Main(): ") + e.what() + "\n");
    } catch (...) {
        internal_log_err("[SERVER-MAIN] Unknown fatal exception in Main()\n");
    }
    if (started) {
        // This thread alone runs the lobby's I/O context, and with it every listener's and
        // session's handlers. The websocket sessions rely on it (see WebSocketEndpointImpl):
        // they start the library's writes and read its queued amount from their handlers,
        // without the library's strands or lock. A second thread running this context would
        // race them; the websocket endpoint refuses a send from any thread but this one.
        // The thread sleeps in the context's wait until there is work (a completion, a due
        // timer, a post) and is woken by SignalTermination's stop. A handler's exception is
        // logged and the context runs on from the next handler.
        auto guard = boost::asio::make_work_guard(*m_ioContext);
        // The guard keeps run from returning when no work is pending. An exception leaves run
        // without stopping the context, so this test still holds and run can be entered again
        // without a restart.
        while (!m_ioContext->stopped()) {
            try {
                m_ioContext->run();
            } catch (const std::exception &e) {
                internal_log_err(std::string("[SERVER-MAIN] Exception in the I/O loop: ") + e.what() + "\n");
            } catch (...) {
                internal_log_err("[SERVER-MAIN] Unknown exception in the I/O loop\n");
            }
        }
        guard.reset();
    }
    CleanUp();
}

void ServerLobbyThread::CleanUp()
{
    m_sessionManager.Clear();
    m_gameSessionManager.Clear();
    m_loginSteps.clear();
    m_loginQueue.clear();
    for (auto &entry : m_gameMap) {
        // Caught per game, so that one failing Exit does not keep the remaining games from being
        // ended.
        try {
            entry.second->Exit();
        } catch (const std::exception &e) {
            internal_log_err("Exception ending game " + std::to_string(entry.first) + ": " + e.what() + "\n");
        }
    }
    m_gameMap.clear();
    m_seatGames.clear();
    // Set before cancelling, so that ArmTimer cannot start a new wait from here on.
    m_timersStopped = true;
    CancelTimers();
    // Comes last, so the database is still running while the games above are ended.
    m_database->Stop();
}

void ServerLobbyThread::ArmTimer(Timer &timer, unsigned periodMsec,
                                 void (ServerLobbyThread::*handler)(const boost::system::error_code &))
{
    if (m_timersStopped)
        return;
    // Setting the expiry cancels a wait still pending on this timer, so arming twice replaces the
    // wait and does not double it.
    timer.expires_after(std::chrono::milliseconds(periodMsec));
    // The handler holds this reference, so the lobby cannot be destroyed while a wait is pending.
    auto self = shared_from_this(); // throws for a lobby that is not owned by a shared pointer
    timer.async_wait([self, handler](const boost::system::error_code &ec) { ((*self).*handler)(ec); });
}

void ServerLobbyThread::RegisterTimers()
{
    ArmTimer(m_removeGameTimer, RemoveGamePeriodMsec, &ServerLobbyThread::TimerRemoveGame);
    ArmTimer(m_saveStatisticsTimer, SaveStatisticsPeriodMsec, &ServerLobbyThread::TimerSaveStatisticsFile);
    ArmTimer(m_loginLockTimer, LoginLockPeriodMsec, &ServerLobbyThread::TimerUpdateClientLoginLock);
}

void ServerLobbyThread::CancelTimers()
{
    m_notificationTimer.cancel();
    m_removeGameTimer.cancel();
    m_saveStatisticsTimer.cancel();
    m_loginLockTimer.cancel();
}

void ServerLobbyThread::TimerRemoveGame(const boost::system::error_code &ec)
{
    // A cancelled wait arrives with an error. Returning without arming again ends the cycle; the
    // other periodic handlers do the same.
    if (ec)
        return;
    auto it = m_gameMap.begin();
    while (it != m_gameMap.end()) {
        // The copy keeps the game alive during its removal, and the iterator moves on first
        // because removal may erase the entry it points to.
        std::shared_ptr<ServerGame> game = it->second;
        ++it;
        // Only sessions in the playing state keep a game open. One with nothing but spectators is
        // removed, after they are moved to the lobby.
        if (!game->GetSessionManager().HasSessionWithState(SessionData::SessionStateGame)) {
            game->MoveSpectatorsToLobby();
            InternalRemoveGame(game);
        }
    }
    // Done after the sweep, when no iterator into the game map is in use any more.
    RunDeferredResubscriptions();
    ArmTimer(m_removeGameTimer, RemoveGamePeriodMsec, &ServerLobbyThread::TimerRemoveGame);
}

void ServerLobbyThread::TimerSaveStatisticsFile(const boost::system::error_code &ec)
{
    if (ec)
        return;
    internal_log_level("Saving statistics.\n", 2);
    ServerStats broadcast;
    {
        // The file is written under the lock, so its totals belong together and no change can slip
        // in between the writing and the clearing of the flag. The scope ends before the
        // broadcast, which sends without the lock.
        std::lock_guard<std::mutex> lock(m_statMutex);
        if (m_statDataChanged && !m_statisticsFileName.empty()) {
            int error = 0;
            if (WriteStatisticsFile(error)) {
                m_statDataChanged = false;
                m_statisticsFileNotice.Succeeded();
            } else {
                // The flag stays set: the next run tries again.
                m_statisticsFileNotice.Failed(m_statisticsFileName, error);
            }
        }
        broadcast.curPlayersLoggedIn = m_statData.curPlayersLoggedIn;
    }
    BroadcastStatisticsUpdate(broadcast);
    ArmTimer(m_saveStatisticsTimer, SaveStatisticsPeriodMsec, &ServerLobbyThread::TimerSaveStatisticsFile);
}

// The caller holds m_statMutex. On failure error receives the system's error number and the old
// file stays in place.
bool ServerLobbyThread::WriteStatisticsFile(int &error)
{
    // Written beside the file and renamed over it, so that a crash never leaves a truncated
    // file in place of the totals.
    const std::string tempName = m_statisticsFileName + ".tmp";
    // Cleared so that a failed open cannot report a number left over from an earlier call.
    errno = 0;
    std::ofstream out(tempName, std::ios::trunc);
    if (!out) {
        error = errno;
        return false;
    }
    out << "TotalNumPlayersLoggedIn " << m_statData.totalNumPlayersLoggedIn << "\n"
        << "TotalNumGamesCreated " << m_statData.totalNumGamesCreated << "\n"
        << "MaxPlayersLoggedIn " << m_statData.maxPlayersLoggedIn << "\n"
        << "MaxGamesOpen " << m_statData.maxGamesOpen << "\n"
        << "CurPlayersLoggedIn " << m_statData.curPlayersLoggedIn << "\n"
        << "CurGamesOpen " << m_statData.curGamesOpen << "\n";
    // Closing flushes the buffer, so a full disk may show only now; the stream is therefore tested
    // after this and before the rename.
    out.close();
    if (out && std::rename(tempName.c_str(), m_statisticsFileName.c_str()) == 0)
        return true;
    // Saved before the remove, which may overwrite errno.
    error = errno;
    std::remove(tempName.c_str());
    return false;
}

void ServerLobbyThread::TimerUpdateClientLoginLock(const boost::system::error_code &ec)
{
    if (ec)
        return;
    {
        std::lock_guard<std::mutex> lock(m_timerClientAddressMapMutex);
        for (auto it = m_timerClientAddressMap.begin(); it != m_timerClientAddressMap.end();) {
            // Whole seconds are compared: with a lock time of 10, an elapsed value of 10900000
            // gives 10 and stays, while 11000000 gives 11 and is erased.
            if (it->second.elapsed() / 1000000 > static_cast<int64_t>(NetHelper::GetLoginLockSec()))
                it = m_timerClientAddressMap.erase(it);
            else
                ++it;
        }
    }
    ArmTimer(m_loginLockTimer, LoginLockPeriodMsec, &ServerLobbyThread::TimerUpdateClientLoginLock);
}

void ServerLobbyThread::ReadStatisticsFile()
{
    std::ifstream in(m_statisticsFileName);
    if (!in)
        return;
    std::lock_guard<std::mutex> lock(m_statMutex);
    std::string key;
    // Reads pairs of key and value in any order. Unknown keys are passed over, among them the two
    // current counts that WriteStatisticsFile also writes: they describe the previous run and must
    // not be restored.
    while (in >> key) {
        unsigned value = 0;
        bool ok = static_cast<bool>(in >> value);
        if (!ok)
            value = 0;
        if (key == "TotalNumPlayersLoggedIn")
            m_statData.totalNumPlayersLoggedIn = value;
        else if (key == "TotalNumGamesCreated")
            m_statData.totalNumGamesCreated = value;
        else if (key == "MaxPlayersLoggedIn")
            m_statData.maxPlayersLoggedIn = value;
        else if (key == "MaxGamesOpen")
            m_statData.maxGamesOpen = value;
        // A value that is missing or not a number sets its key to 0 and ends the reading, since
        // the stream has failed; the pairs read before it are kept.
        if (!ok)
            break;
    }
    m_statDataChanged = false;
}

void ServerLobbyThread::BroadcastStatisticsUpdate(const ServerStats &stats)
{
    // The passed count only decides whether anything is sent. The number in the packet is counted
    // afresh below from both session managers.
    if (stats.curPlayersLoggedIn == 0)
        return;
    auto packet = NewLobbyPacket(TavolexMessage::Type_StatisticsMessage);
    auto *data = packet->GetEnvelope()->mutable_statisticsmessage()->add_statisticsdata();
    data->set_statisticstype(StatisticsMessage::StatisticsData::statNumberOfPlayers);
    data->set_statisticsvalue(m_sessionManager.GetRawSessionCount() + m_gameSessionManager.GetRawSessionCount());
    m_sessionManager.SendLobbyMsgToAllSessions(*m_sender, packet, SessionData::SessionStateLobby);
    m_gameSessionManager.SendToAllSessions(*m_sender, packet,
                                           SessionData::SessionStateGame | SessionData::SessionStateSpectating
                                               | SessionData::SessionStateSpectatingWaiting);
}

void ServerLobbyThread::UpdateStatisticsNumberOfPlayers()
{
    // In the lobby only sessions in the lobby state count, so one still logging in is left out;
    // among the game sessions each one counts.
    unsigned count = m_sessionManager.GetSessionCountWithState(SessionData::SessionStateLobby)
                     + m_gameSessionManager.GetRawSessionCount();
    std::lock_guard<std::mutex> lock(m_statMutex);
    if (count != m_statData.curPlayersLoggedIn) {
        m_statData.curPlayersLoggedIn = count;
        // The maximum only rises: with a maximum of 12, a count of 15 sets both to 15, and a later
        // 9 changes just the current value.
        if (count > m_statData.maxPlayersLoggedIn)
            m_statData.maxPlayersLoggedIn = count;
        m_statDataChanged = true;
    }
}

ServerStats ServerLobbyThread::GetStats() const
{
    std::lock_guard<std::mutex> lock(m_statMutex);
    // Returns a copy made under the lock, so the caller gets figures that belong together.
    return m_statData;
}

unsigned ServerLobbyThread::GetNextSessionId()
{
    return m_curSessionId++;
}

unsigned ServerLobbyThread::GetNextUniquePlayerId()
{
    std::lock_guard<std::mutex> lock(m_curUniquePlayerIdMutex);
    // The value 0 is never handed out: 0xFFFFFFFF is followed by 1. Game ids below wrap in the
    // same way.
    m_curUniquePlayerId = m_curUniquePlayerId == 0xFFFFFFFFu ? 1 : m_curUniquePlayerId + 1;
    return m_curUniquePlayerId;
}

unsigned ServerLobbyThread::GetNextGameId()
{
    m_curGameId = m_curGameId == 0xFFFFFFFFu ? 1 : m_curGameId + 1;
    return m_curGameId;
}

// This accessor and the next return the same object, made in the constructor; the reference must
// not be used after the lobby is gone.
SessionDataCallback &ServerLobbyThread::GetSessionDataCallback() { return *m_internalServerCallback; }
SessionDataCallback &ServerLobbyThread::GetSenderCallback() { return *m_internalServerCallback; }
ServerCallback &ServerLobbyThread::GetCallback() { return m_gui; }

// Login: from InitMessage to an established lobby session.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include <boost/asio/post.hpp>
#include <boost/uuid/uuid.hpp>
#include <openssl/crypto.h>

#include "core/configfile.h"
#include "core/loghelper.h"
#include "core/tavolexexception.h"
#include "engine/playerdata.h"
#include "engine/playerinterface.h"
#include "net/avatarmanager.h"
#include "net/logbudget.h"
#include "net/senderhelper.h"
#include "net/server/lobbypackets.h"
#include "net/server/serverbanmanager.h"
#include "net/server/serverdbcallback.h"
#include "net/server/serverdbinterface.h"
#include "net/servergame/servergame.h"
#include "net/server/serverlobbythread.h"
#include "net/sessiondata.h"

namespace {
std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%x", value);
    return text;
}

// The sizes are compared first because CRYPTO_memcmp reads a.size() bytes from both buffers. For
// equal sizes, its running time does not depend on where the bytes differ, so a wrong guess learns
// nothing from the delay. Two empty strings count as equal, and callers that must not accept an
// empty secret have to test for that themselves.
bool SameSecret(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Names that the lobby refuses: empty, starting with '#' or a blank, starting with the
// computer players' prefix, holding control characters (they would forge log lines and
// confuse the windows), or shaped like the server's own "(chat bot)" sender labels.
bool IsInvalidPlayerName(const std::string &name)
{
    if (name.empty() || name[0] == '#' || name[0] == ' ' || name.compare(0, 8, "Computer") == 0)
        return true;
    // The loop variable is unsigned on purpose: with a signed char, each byte from 0x80 up would
    // be negative, fall below 0x20 and make names with UTF-8 letters invalid.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f)
            return true;
    }
    return name.front() == '(' && name.back() == ')';
}
}

// Returns true if the login may go on. A configured value of 0 switches the check off; otherwise
// the first attempt from an address enters it in the map, and further attempts are refused for as
// long as that entry exists. The attempt counts from here, even if a later check in
// HandleNetPacketInit turns it down.
bool ServerLobbyThread::CheckLoginLock(const std::string &clientAddress)
{
    if (m_config.readConfigInt("ServerBruteForceProtection") == 0)
        return true;
    std::lock_guard<std::mutex> lock(m_timerClientAddressMapMutex);
    if (m_timerClientAddressMap.count(clientAddress))
        return false;
    m_timerClientAddressMap[clientAddress].restart();
    return true;
}

void ServerLobbyThread::LogForClient(const std::string &address, const std::string &line)
{
    ClientLogBudgets::Peers().Message(address, line, &LogBudget::Lobby());
}

// The top byte of the build id is the client type and the comparison takes the whole id, type byte
// included. For example, 0x02000105 >> 24 gives 2, so the id is held against MinQmlClientBuild. A
// nonzero id with top byte 0, such as 0x00000105, ends in the unknown type branch. Zero is tested
// apart just to get its own log line.
bool ServerLobbyThread::IsClientBuildAccepted(uint32_t buildId, const std::string &clientAddress) const
{
    const uint32_t clientType = buildId >> 24;
    if (buildId == 0) {
        LogForClient(clientAddress, "Rejected legacy client (buildId=0) from " + clientAddress
                                        + " - legacy clients are no longer supported.\n");
        return false;
    }
    if (clientType == 1 || clientType == 2) {
        const uint32_t minBuild = clientType == 1 ? MinWidgetClientBuild : MinQmlClientBuild;
        if (buildId >= minBuild)
            return true;
        LogForClient(clientAddress,
                     std::string(clientType == 1 ? "Rejected Qt Widget client from " : "Rejected QML client from ")
                         + clientAddress + " - outdated version (buildId: 0x" + Hex(buildId) + ", min required: 0x"
                         + Hex(minBuild) + ").\n");
        return false;
    }
    LogForClient(clientAddress,
                 "Rejected client with unknown type from " + clientAddress + " (buildId: 0x" + Hex(buildId) + ").\n");
    return false;
}

// Checks run in a fixed order: address lock, protocol, build, server password, kind of login,
// name, bans. Until all have passed, no player data is created or attached, so a refused client
// leaves no player behind.
void ServerLobbyThread::HandleNetPacketInit(SessionPtr session, const InitMessage &initMessage)
{
    internal_log_level("Received init for session #" + std::to_string(session->GetId()) + ".\n", 2);
    const std::string address = session->GetClientAddr();
    if (!CheckLoginLock(address)) {
        SessionError(session, 133);
        return;
    }
    // Player data on the session means that an init was already accepted on it, so a repeated init
    // is refused like a wrong protocol version.
    if (initMessage.requestedversion().majorversion() != ProtocolMajorVersion || session->GetPlayerData()) {
        SessionError(session, 101);
        return;
    }
    if (!IsClientBuildAccepted(initMessage.buildid(), address)) {
        SessionError(session, 101);
        return;
    }
    // Neither the offered nor the configured password is ever written to a log.
    const std::string serverPassword = m_config.readConfigString("ServerPassword");
    // The second condition covers a server without a password: a client that leaves the field out
    // matches and passes, while one that sends the field, even empty, is refused.
    if (!SameSecret(initMessage.authserverpassword(), serverPassword)
        || (serverPassword.empty() && initMessage.has_authserverpassword())) {
        LogForClient(address, "Invalid server password attempt from " + address + ".\n");
        SessionError(session, 104);
        return;
    }

    PlayerRights rights;
    bool authenticate = false;
    switch (initMessage.login()) {
    case InitMessage::guestLogin:
        rights = playerRightsGuest;
        break;
    case InitMessage::authenticatedLogin:
        rights = playerRightsNormal;
        authenticate = true;
        break;
    case InitMessage::unauthenticatedLogin:
        // A server with registered logins takes no one on his word.
        if (m_serverMode == SERVER_MODE_INTERNET_AUTH) {
            SessionError(session, 104);
            return;
        }
        rights = playerRightsNormal;
        break;
    default:
        SessionError(session, 104);
        return;
    }
    const std::string name = initMessage.nickname();
    if (IsInvalidPlayerName(name)) {
        SessionError(session, 107);
        return;
    }
    if (m_banManager->IsPlayerBanned(name) || m_banManager->IsIPAddressBanned(address)) {
        SessionError(session, 119);
        return;
    }
    MD5Buf avatarMD5;
    // A hash of another length is ignored, not treated as an error. The size test also keeps the
    // copy within the buffer of MD5Buf::Size bytes.
    if (initMessage.has_avatarhash() && initMessage.avatarhash().size() == MD5Buf::Size)
        std::copy(initMessage.avatarhash().begin(), initMessage.avatarhash().end(), avatarMD5.GetData());

    auto player = std::make_shared<PlayerData>(GetNextUniquePlayerId(), 0, playerTypeHuman, rights, false);
    player->SetName(name);
    player->SetAvatarMD5(avatarMD5);
    if (initMessage.has_mylastsessionid())
        player->SetOldGuid(initMessage.mylastsessionid());
    // The player has to be registered under its id before AuthenticatePlayer runs, because
    // UserValid, UserInvalid and UserBlocked get just that id and find the session through it.
    m_sessionManager.SetSessionPlayerData(session->GetId(), player);
    session->SetPlayerData(player);
    const uint32_t build = initMessage.buildid();
    const uint32_t clientType = build >> 24;
    // Only types 1 and 2 get this far, so this notes the clients whose build is below the
    // threshold of their own type.
    if (!(clientType == 1 && build >= TimedRefusalWidgetClientBuild)
        && !(clientType == 2 && build >= TimedRefusalQmlClientBuild))
        m_limits.NoteUntimedClient(player->GetUniqueId());

    // The password is stored before the database is asked, since UserValid compares it with the
    // stored one when the answer arrives. Logins without authentication skip the database and go
    // straight to the avatar check.
    if (authenticate) {
        if (initMessage.has_clientuserdata())
            session->AuthSetPassword(initMessage.clientuserdata());
        AuthenticatePlayer(session);
    } else {
        InitAfterLogin(session);
    }
}

// Has no say in whether the login succeeds: the content of the message is not read, and just the
// step number moves on. The decision is made in UserValid. Anything AuthStep throws is dropped
// here and does not reach the caller.
void ServerLobbyThread::HandleNetPacketAuthClientResponse(SessionPtr session, const AuthClientResponseMessage &)
{
    if (!session)
        return;
    internal_log_level("Received AuthClientResponseMessage but SCRAM removed; ignoring and advancing step.\n", 2);
    try {
        session->AuthStep(session->AuthGetCurStepNum() + 1, std::string());
    } catch (...) {
    }
}

void ServerLobbyThread::AuthenticatePlayer(SessionPtr session)
{
    std::shared_ptr<PlayerData> player = session ? session->GetPlayerData() : nullptr;
    if (!player)
        return;
    // m_loginSteps records what a login is waiting for: AuthPending for the database, Held for the
    // address delay, Queued for its turn. It is set before the request goes out so that the answer
    // finds it. Guests have no entry until QueueEstablishSession.
    m_loginSteps[session->GetId()] = LoginStep::AuthPending;
    m_database->AsyncPlayerLogin(player->GetUniqueId(), player->GetName());
}

ServerLobbyThread::SessionPtr ServerLobbyThread::FindLobbySession(unsigned playerId, bool includeInit) const
{
    return m_sessionManager.GetSessionByUniquePlayerId(playerId, includeInit);
}

// Answers the request made by AuthenticatePlayer. The database supplies the account record, but
// the password is compared here, and only a match gives the player its database id, country and
// possibly administrator rights. The session is looked up with includeInit set, as it has not
// reached the lobby yet.
void ServerLobbyThread::UserValid(unsigned playerId, const DBPlayerData &dbPlayerData)
{
    SessionPtr session = FindLobbySession(playerId, true);
    if (!session)
        return;
    auto step = m_loginSteps.find(session->GetId());
    if (step == m_loginSteps.end() || step->second != LoginStep::AuthPending)
        return; // an answer nobody waits for
    // Erased before going on, so that a second answer for the same player stops at the test above
    // and cannot start the login twice.
    m_loginSteps.erase(step);
    std::shared_ptr<PlayerData> player = session->GetPlayerData();
    const std::string password = session->AuthGetPassword();
    // The empty test is needed because SameSecret treats two empty strings as equal: an account
    // stored without a password would otherwise let in a client that sent none.
    if (player && !password.empty() && SameSecret(password, dbPlayerData.password)) {
        player->SetDBId(dbPlayerData.id);
        player->SetCountry(dbPlayerData.country);
        if (m_banManager->IsAdminPlayer(dbPlayerData.id))
            player->SetRights(playerRightsAdmin);
        InitAfterLogin(session);
        return;
    }
    LogForClient(session->GetClientAddr(), "Authentication failed for player " + std::to_string(playerId) + " ("
                                               + session->GetClientAddr() + ")\n");
    SessionError(session, 104);
}

// Uses the same code 104 as a password mismatch in UserValid, so the error does not tell the
// client which of the two happened.
void ServerLobbyThread::UserInvalid(unsigned playerId)
{
    SessionError(FindLobbySession(playerId, true), 104);
}

// Code 120 keeps this apart from 119, which HandleNetPacketInit sends for names and addresses
// refused by the ban manager.
void ServerLobbyThread::UserBlocked(unsigned playerId)
{
    SessionError(FindLobbySession(playerId, true), 120);
}

// Decides whether the login has to wait for an avatar. A zero hash means the player has none, and
// a hash known to the avatar manager needs no transfer; both go on to QueueEstablishSession.
// Otherwise the avatar is requested from the client first, which is why EstablishSession also
// accepts the state SessionStateReceivingAvatar.
void ServerLobbyThread::InitAfterLogin(SessionPtr session)
{
    std::shared_ptr<PlayerData> player = session ? session->GetPlayerData() : nullptr;
    if (!player)
        return;
    MD5Buf avatarMD5 = player->GetAvatarMD5();
    if (avatarMD5.IsZero()) {
        QueueEstablishSession(session);
        return;
    }
    std::string fileName;
    if (m_avatarManager.GetAvatarFileName(avatarMD5, fileName)) {
        if (!fileName.empty())
            player->SetAvatarFile(fileName);
        QueueEstablishSession(session);
        return;
    }
    RequestPlayerAvatar(session);
}

// Returns the 16 raw bytes of the uuid, not its 36-character text. They may include zero bytes, so
// the value must keep its length and never pass through a C string. A client that sends it back as
// its last session id can reclaim its seat, see GetRejoinGameIdForPlayer.
std::string ServerLobbyThread::NewSessionGuid()
{
    boost::uuids::uuid uuid = m_sessionIdGenerator(); // version 4, variant bits set
    return std::string(uuid.begin(), uuid.end());
}

void ServerLobbyThread::EstablishSession(SessionPtr session)
{
    std::shared_ptr<PlayerData> player = session ? session->GetPlayerData() : nullptr;
    if (!player)
        throw ServerException(__FILE__, __LINE__, 112, 0);
    // A login completes once; a second attempt (a late database answer, a stray avatar
    // message) changes nothing.
    if (session->GetState() != SessionData::SessionStateInit
        && session->GetState() != SessionData::SessionStateReceivingAvatar)
        return;
    m_loginSteps.erase(session->GetId());

    // Suppose "Ann" sits in game 3 as player 7 and logs in again as player 12 with her old guid:
    // the result is game 3, player 7 is removed with error 106 and the ack offers game 3. Without
    // the matching guid, GetPlayerId returns 7, which differs from 12, and the new login is the
    // one refused.
    unsigned rejoinPlayerId = 0;
    const unsigned rejoinGameId = GetRejoinGameIdForPlayer(player->GetName(), player->GetOldGuid(), rejoinPlayerId);
    if (rejoinGameId != 0) {
        InternalRemovePlayer(rejoinPlayerId, 106);
    } else {
        unsigned otherId = GetPlayerId(player->GetName());
        if (otherId != 0 && otherId != player->GetUniqueId()) {
            SessionError(session, 106);
            return;
        }
    }

    std::string hashText, typeText;
    if (!player->GetAvatarMD5().IsZero()) {
        hashText = player->GetAvatarMD5().ToString();
        // The extension comes with its dot and the database gets it without: ".png" becomes "png".
        // A player without an avatar is reported with both texts empty.
        typeText = AvatarManager::GetAvatarFileExtension(AvatarManager::GetAvatarFileType(player->GetAvatarFile()));
        if (!typeText.empty())
            typeText.erase(0, 1);
    }
    m_database->PlayerPostLogin(player->GetDBId(), hashText, typeText);

    const std::string guid = NewSessionGuid();
    player->SetGuid(guid);
    auto packet = NewLobbyPacket(TavolexMessage::Type_InitAckMessage);
    InitAckMessage *ack = packet->GetEnvelope()->mutable_initackmessage();
    ack->set_yoursessionid(guid);
    ack->set_yourplayerid(player->GetUniqueId());
    if (rejoinGameId != 0)
        ack->set_rejoingameid(rejoinGameId);
    // The ack goes out before the lists, so the client knows its own player id and guid when they
    // arrive.
    m_sender->Send(session, packet);

    SendPlayerList(session);
    SendGameList(session);
    // From here on the state test at the top makes further calls for this session return without
    // effect.
    session->SetState(SessionData::SessionStateLobby);
    LogForClient(session->GetClientAddr(), "Player \"" + player->GetName() + "\" (id:"
                                               + std::to_string(player->GetUniqueId()) + ", dbId:"
                                               + std::to_string(player->GetDBId()) + ") connected from "
                                               + session->GetClientAddr() + " - session #"
                                               + std::to_string(session->GetId()) + ".\n");
    {
        // The mutex is held for the counter and the changed flag alone, and is released before the
        // notification and the statistics update below.
        std::lock_guard<std::mutex> lock(m_statMutex);
        ++m_statData.totalNumPlayersLoggedIn;
        m_statDataChanged = true;
    }
    NotifyPlayerJoinedLobby(player->GetUniqueId());
    UpdateStatisticsNumberOfPlayers();
}

void ServerLobbyThread::QueueEstablishSession(SessionPtr session)
{
    // An address whose sessions keep ending for what they send logs in no faster than its
    // spacing: setting up and tearing down its sessions is not left to cost the thread.
    const std::chrono::nanoseconds delay = m_workShare->LoginDelay(session->GetClientAddr());
    if (delay > std::chrono::nanoseconds::zero()) {
        // Held keeps FinishQueuedLogin from completing this login early, since that method acts on
        // Queued ones only.
        m_loginSteps[session->GetId()] = LoginStep::Held;
        auto timer = std::make_shared<boost::asio::steady_timer>(*m_ioContext, delay);
        std::weak_ptr<ServerLobbyThread> weak = shared_from_this();
        std::weak_ptr<SessionData> held = session;
        // The handler captures the timer to keep it alive: a steady_timer that is destroyed
        // cancels its wait. The thread and the session are captured weakly, so a pending delay
        // does not prolong the life of either.
        timer->async_wait([weak, held, timer](const boost::system::error_code &ec) {
            auto self = weak.lock();
            SessionPtr session = held.lock();
            if (ec || !self || !session)
                return;
            // The step is read again because the login may have ended or moved on during the
            // delay; only one that is still Held is queued.
            auto step = self->m_loginSteps.find(session->GetId());
            if (step != self->m_loginSteps.end() && step->second == LoginStep::Held)
                self->QueueLogin(session);
        });
        return;
    }
    QueueLogin(session);
}

void ServerLobbyThread::QueueLogin(const SessionPtr &session)
{
    // Set before the login is handed over, as EstablishQueued does nothing for a session in any
    // other step.
    m_loginSteps[session->GetId()] = LoginStep::Queued;
    // A login is a turn of its client's in the share: the lists it sends and the notifications
    // it makes go in the order of need, so that logins in a loop wait behind the requests of
    // those who used the thread less, as the looper's other requests do.
    const std::shared_ptr<ReceiveBuffer> buffer = session->GetReceiveBuffer();
    std::weak_ptr<ServerLobbyThread> weak = shared_from_this();
    std::weak_ptr<SessionData> queued = session;
    if (buffer && buffer->QueueInShare([weak, queued] {
            if (auto self = weak.lock())
                self->EstablishQueued(queued);
        })) {
        return;
    }
    // Used if the session has no receive buffer or the share does not take the work. One posted
    // RunLoginQueue serves the whole queue, and m_loginQueuePosted prevents a second one from
    // running beside it.
    m_loginQueue.push_back(session);
    if (m_loginQueuePosted)
        return;
    m_loginQueuePosted = true;
    boost::asio::post(*m_ioContext, [self = shared_from_this()] { self->RunLoginQueue(); });
}

// Works through the queue for at most about LoginSliceUsec, then posts itself again. The clock is
// read between logins, so a single long one can overrun the slice. The flag stays set while
// another run is posted.
void ServerLobbyThread::RunLoginQueue()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(LoginSliceUsec);
    while (!m_loginQueue.empty() && std::chrono::steady_clock::now() < end) {
        const std::weak_ptr<SessionData> next = std::move(m_loginQueue.front());
        m_loginQueue.pop_front();
        EstablishQueued(next);
    }
    if (m_loginQueue.empty()) {
        m_loginQueuePosted = false;
        return;
    }
    // Behind whatever became ready meanwhile: reads, writes, timers.
    boost::asio::post(*m_ioContext, [self = shared_from_this()] { self->RunLoginQueue(); });
}

// Completes a queued login at once instead of waiting for its turn. Sessions in another step, or
// in none, are left alone.
void ServerLobbyThread::FinishQueuedLogin(const SessionPtr &session)
{
    auto step = m_loginSteps.find(session->GetId());
    if (step == m_loginSteps.end() || step->second != LoginStep::Queued)
        return;
    if (std::find_if(m_loginQueue.begin(), m_loginQueue.end(),
                     [&session](const std::weak_ptr<SessionData> &queued) { return queued.lock() == session; })
        == m_loginQueue.end()) {
        // Queued in the share: completed now, its turn there then finds nothing to do.
        EstablishQueued(session);
        return;
    }
    // Logins ahead of this one are completed first to keep their order. With A, B and C queued and
    // B asked for, A and B are established and C is left to the posted run. If the queue ends up
    // empty, that run just clears the flag.
    while (!m_loginQueue.empty()) {
        const std::weak_ptr<SessionData> next = std::move(m_loginQueue.front());
        m_loginQueue.pop_front();
        const bool last = next.lock() == session;
        EstablishQueued(next);
        if (last)
            return;
    }
}

void ServerLobbyThread::EstablishQueued(const std::weak_ptr<SessionData> &queued)
{
    SessionPtr session = queued.lock();
    if (!session)
        return;
    // Makes a second turn harmless: EstablishSession erases the step, so whichever of the share
    // and FinishQueuedLogin comes later finds nothing.
    auto step = m_loginSteps.find(session->GetId());
    if (step == m_loginSteps.end() || step->second != LoginStep::Queued)
        return; // closed meanwhile
    try {
        // Costly on a full server (the lists, the notifications), and not a turn of the
        // session's packets: charged to its client all the same, so that logins in a loop do
        // not get the thread for free.
        const std::shared_ptr<ReceiveBuffer> buffer = session->GetReceiveBuffer();
        // The charge lasts until the end of the try block and so spans the whole of
        // EstablishSession, even if it throws. It is optional because a session may have no
        // receive buffer.
        std::optional<ReceiveBuffer::ChargedWork> charge;
        if (buffer)
            charge.emplace(*buffer);
        EstablishSession(session);
    } catch (const std::exception &e) {
        // One login's failure must not strand the others behind it.
        m_loginSteps.erase(session->GetId());
        internal_log_err(std::string("Exception completing the login of session #") + std::to_string(session->GetId())
                         + ": " + e.what() + "\n");
    }
}

// Finds a seat with the same name, the same guid and money left; the name alone is not enough to
// take over a seat. Returns 0 if there is none, and then outPlayerId keeps the caller's value.
unsigned ServerLobbyThread::GetRejoinGameIdForPlayer(const std::string &playerName, const std::string &guid,
                                                     unsigned &outPlayerId)
{
    // Without this, a first login with no guid would match a seat whose guid is empty too.
    if (guid.empty())
        return 0;
    for (const auto &entry : m_gameMap) {
        std::shared_ptr<PlayerInterface> seat = entry.second->GetPlayerInterfaceFromGame(playerName);
        if (seat && seat->getMyGuid() == guid && seat->getMyCash() > 0) {
            outPlayerId = seat->getMyUniqueID();
            return entry.first;
        }
    }
    return 0;
}

// Searches the lobby before the games and returns 0 for an unknown name, which EstablishSession
// takes as the name being free.
unsigned ServerLobbyThread::GetPlayerId(const std::string &name) const
{
    SessionPtr session = m_sessionManager.GetSessionByPlayerName(name);
    if (!session)
        session = m_gameSessionManager.GetSessionByPlayerName(name);
    std::shared_ptr<PlayerData> player = session ? session->GetPlayerData() : nullptr;
    return player ? player->GetUniqueId() : 0;
}

// Player-info replies, avatar requests and the avatar upload during a login.
#include "core/loghelper.h"
#include "core/md5buf.h"
#include "core/setindex.h"
#include "core/tavolexexception.h"
#include "engine/playerdata.h"
#include "net/avatarmanager.h"
#include "net/senderhelper.h"
#include "net/server/avatarfile.h"
#include "net/server/lobbypackets.h"
#include "net/server/serverdbinterface.h"
#include "net/server/serverlobbythread.h"
#include "net/servergame/servergame.h"
#include "net/sessiondata.h"

#include <openssl/evp.h>

namespace {
// Answers queries about players and avatars, and carries the avatar part of a login.
// RequestPlayerAvatar records the login step and asks for the picture; the header then attaches an
// empty AvatarFile to the player, data blocks fill it, and the end message checks it against the
// announced MD5, caches it and establishes the session. A client without the picture is let in
// with no avatar. CheckAvatarBlacklist hands the hash to the database, and AvatarOK or
// AvatarBlacklisted resumes the login by player id. A zero MD5 means "no avatar" throughout.
constexpr int AvatarTooLargeErrorId = 125;
constexpr int AvatarIncompleteErrorId = 128;

MD5Buf Md5Of(const std::vector<unsigned char> &bytes)
{
    MD5Buf md5;
    unsigned int size = 0;
    // Writes the digest straight into the buffer of md5. The size argument just receives the
    // length, which is not needed here.
    EVP_Digest(bytes.data(), bytes.size(), md5.GetData(), &size, EVP_md5(), nullptr);
    return md5;
}
}

// Searches from the most current source to the least: lobby sessions, table sessions, computer
// players, then seats kept for players without a session. Returns null if none of them knows the
// id.
std::shared_ptr<PlayerData> ServerLobbyThread::FindPlayerData(unsigned playerId) const
{
    // A session that has no player data yet does not end the search; the next source is tried.
    for (const SessionManager *manager : {&m_sessionManager, &m_gameSessionManager}) {
        SessionPtr session = manager->GetSessionByUniquePlayerId(playerId, false);
        if (session && session->GetPlayerData())
            return session->GetPlayerData();
    }
    {
        // The block keeps the lock to the map lookup, so it is released before the seats are
        // searched.
        std::lock_guard<std::mutex> lock(m_computerPlayersMutex);
        auto it = m_computerPlayers.find(playerId);
        if (it != m_computerPlayers.end())
            return it->second;
    }
    // A player whose session is gone still sits, with his chips, at the game he played: the
    // others at that table, and whoever rejoins it, still see him there.
    const auto seats = m_seatGames.find(playerId);
    if (seats == m_seatGames.end())
        return nullptr;
    // A player can hold seats at several tables; the first one that still has his data answers.
    for (unsigned gameId : seats->second) {
        const auto game = m_gameMap.find(gameId);
        // The seat index can name a table that has already left the game map, so a missing one is
        // skipped.
        if (game == m_gameMap.end())
            continue;
        if (std::shared_ptr<PlayerData> player = game->second->GetSeatedPlayerData(playerId))
            return player;
    }
    return nullptr;
}

void ServerLobbyThread::NotifySeatTaken(unsigned gameId, unsigned playerId)
{
    // The index runs from player to tables, the reverse of the parameter order. operator[] creates
    // the player's entry at his first seat.
    m_seatGames[playerId].insert(gameId);
}

void ServerLobbyThread::NotifySeatFreed(unsigned gameId, unsigned playerId)
{
    // Must mirror NotifySeatTaken: a seat left in the index would keep FindPlayerData asking a
    // table the player has given up.
    EraseFromIndex(m_seatGames, playerId, gameId);
}

// Builds one reply per requested id, in the order asked, and sends them together. An unknown id
// gets a reply with the id but no player data, so the client is not left waiting for it.
void ServerLobbyThread::HandleNetPacketRetrievePlayerInfo(SessionPtr session, const PlayerInfoRequestMessage &request)
{
    std::list<std::shared_ptr<NetPacket>> replies;
    for (unsigned playerId : request.playerids()) {
        auto packet = NewLobbyPacket(TavolexMessage::Type_PlayerInfoReplyMessage);
        PlayerInfoReplyMessage *reply = packet->GetEnvelope()->mutable_playerinforeplymessage();
        reply->set_playerid(playerId);
        if (std::shared_ptr<PlayerData> player = FindPlayerData(playerId)) {
            auto *info = reply->mutable_playerinfodata();
            info->set_playername(player->GetName());
            info->set_ishuman(player->GetType() == playerTypeHuman);
            info->set_playerrights(static_cast<NetPlayerInfoRights>(player->GetRights()));
            if (!player->GetCountry().empty())
                info->set_countrycode(player->GetCountry());
            MD5Buf md5 = player->GetAvatarMD5();
            if (!md5.IsZero()) {
                auto *avatar = info->mutable_avatardata();
                // The type is derived from the stored avatar file, the hash from the player's MD5.
                avatar->set_avatartype(static_cast<NetAvatarType>(AvatarManager::GetAvatarFileType(player->GetAvatarFile())));
                // These are the raw digest bytes, not hex text. The explicit length matters,
                // because a digest may contain zero bytes that would otherwise cut the string
                // short.
                avatar->set_avatarhash(std::string(reinterpret_cast<const char *>(md5.GetData()), MD5Buf::Size));
            }
        }
        replies.push_back(packet);
    }
    m_sender->Send(session, replies);
}

void ServerLobbyThread::HandleGameRetrievePlayerInfo(SessionPtr session, const PlayerInfoRequestMessage &request)
{
    HandleNetPacketRetrievePlayerInfo(session, request);
}

void ServerLobbyThread::HandleNetPacketRetrieveAvatar(SessionPtr session, const AvatarRequestMessage &request)
{
    MD5Buf md5;
    // A hash of another length is not copied, since a longer one would overrun the buffer. md5
    // then stays empty and the request is answered as unknown.
    if (request.avatarhash().size() == MD5Buf::Size)
        std::copy(request.avatarhash().begin(), request.avatarhash().end(), md5.GetData());
    std::string fileName;
    if (!md5.IsZero() && m_avatarManager.GetAvatarFileName(md5, fileName)) {
        std::list<std::shared_ptr<NetPacket>> packets;
        // A result of 0 means the file was read and split into packets.
        if (AvatarManager::AvatarFileToNetPackets(fileName, request.requestid(), packets) == 0) {
            m_sender->Send(session, packets);
            return;
        }
        // Falls through to the unknown reply, so the client gets an answer to its request id even
        // when the file cannot be read.
        internal_log_err("Failed to read avatar file for network transmission.\n");
    }
    auto packet = NewLobbyPacket(TavolexMessage::Type_UnknownAvatarMessage);
    packet->GetEnvelope()->mutable_unknownavatarmessage()->set_requestid(request.requestid());
    m_sender->Send(session, packet);
}

void ServerLobbyThread::HandleGameRetrieveAvatar(SessionPtr session, const AvatarRequestMessage &request)
{
    HandleNetPacketRetrieveAvatar(session, request);
}

void ServerLobbyThread::RequestPlayerAvatar(SessionPtr session)
{
    std::shared_ptr<PlayerData> player = session ? session->GetPlayerData() : nullptr;
    if (!player)
        throw ServerException(__FILE__, __LINE__, 112, 0);
    // Recorded before the request goes out: the header and unknown-avatar handlers ignore a client
    // whose login is not at this step.
    m_loginSteps[session->GetId()] = LoginStep::AvatarRequested;
    auto packet = NewLobbyPacket(TavolexMessage::Type_AvatarRequestMessage);
    AvatarRequestMessage *request = packet->GetEnvelope()->mutable_avatarrequestmessage();
    request->set_requestid(player->GetUniqueId());
    MD5Buf md5 = player->GetAvatarMD5();
    // Asks for the picture by the hash held for the player, the same one the finished upload is
    // compared with.
    request->set_avatarhash(std::string(reinterpret_cast<const char *>(md5.GetData()), MD5Buf::Size));
    m_sender->Send(session, packet);
}

// Looks up with find, so that asking about a session does not create a step for it.
bool ServerLobbyThread::IsAvatarRequested(const SessionPtr &session) const
{
    auto step = m_loginSteps.find(session->GetId());
    return step != m_loginSteps.end() && step->second == LoginStep::AvatarRequested;
}

void ServerLobbyThread::HandleNetPacketAvatarHeader(SessionPtr session, const AvatarHeaderMessage &header)
{
    std::shared_ptr<PlayerData> player = session->GetPlayerData();
    // Only an upload the server asked for, after the player's identity is settled.
    if (!player || !IsAvatarRequested(session))
        return;
    // Sizes from 32 to 30720 bytes pass, both ends included. A picture that is too small gets the
    // same error as one that is too large.
    if (header.avatarsize() < 32 || header.avatarsize() > 30720) {
        SessionError(session, AvatarTooLargeErrorId);
        return;
    }
    // The file hangs on the player until the upload ends. A repeated header replaces it with an
    // empty one, so the upload starts over.
    player->SetNetAvatarFile(
        std::make_shared<AvatarFile>(static_cast<AvatarFileType>(header.avatartype()), header.avatarsize()));
    session->SetState(SessionData::SessionStateReceivingAvatar);
}

void ServerLobbyThread::HandleNetPacketAvatarFile(SessionPtr session, const AvatarDataMessage &data)
{
    std::shared_ptr<PlayerData> player = session->GetPlayerData();
    std::shared_ptr<AvatarFile> file = player ? player->GetNetAvatarFile() : nullptr;
    // Without an accepted header there is no file, and the block is ignored.
    if (!file)
        return;
    const std::string &block = data.avatarblock();
    // A block that would exceed the announced size is dropped whole, which bounds the memory by
    // the header's limit. With 100 bytes announced and 90 received, a block of 20 is dropped and
    // one of 10 still fits.
    if (!block.empty() && file->fileData.size() + block.size() <= file->reportedSize)
        file->fileData.insert(file->fileData.end(), block.begin(), block.end());
}

void ServerLobbyThread::HandleNetPacketAvatarEnd(SessionPtr session, const AvatarEndMessage &)
{
    std::shared_ptr<PlayerData> player = session->GetPlayerData();
    std::shared_ptr<AvatarFile> file = player ? player->GetNetAvatarFile() : nullptr;
    if (!file || player->GetAvatarMD5().IsZero())
        return;
    // Too few bytes is the one mismatch possible here, since the data handler never lets the file
    // grow past the announced size.
    if (file->fileData.size() < file->reportedSize) {
        SessionError(session, AvatarIncompleteErrorId);
        return;
    }
    const MD5Buf announced = player->GetAvatarMD5();
    // The bytes must be the picture the login announced; anything else is dropped, so that no
    // one can file a picture under another picture's name.
    if (Md5Of(file->fileData) != announced
        || !m_avatarManager.StoreAvatarInCache(announced, file->fileType, file->fileData.data(), file->fileData.size(),
                                               true)) {
        // A rejected picture does not fail the login: the player goes on without an avatar.
        player->SetAvatarMD5(MD5Buf());
        internal_log_err("Failed to store avatar in cache directory.\n");
    }
    // Releases the received bytes and ends the upload, so that late data blocks find no file to
    // add to.
    player->SetNetAvatarFile(nullptr);
    std::string fileName;
    if (!player->GetAvatarMD5().IsZero() && m_avatarManager.GetAvatarFileName(announced, fileName))
        player->SetAvatarFile(fileName);
    // Comes after the avatar fields are settled, so that the session is established with its final
    // picture or none.
    EstablishSession(session);
    internal_log_level("Client \"" + session->GetClientAddr() + "\" uploaded avatar \"" + fileName + "\".\n", 2);
}

// The client does not have the picture it was asked for, so the hash is cleared and the login
// finishes without an avatar.
void ServerLobbyThread::HandleNetPacketUnknownAvatar(SessionPtr session, const UnknownAvatarMessage &)
{
    std::shared_ptr<PlayerData> player = session->GetPlayerData();
    if (!player || !IsAvatarRequested(session))
        return;
    player->SetNetAvatarFile(nullptr);
    player->SetAvatarMD5(MD5Buf());
    EstablishSession(session);
}

void ServerLobbyThread::CheckAvatarBlacklist(SessionPtr session)
{
    std::shared_ptr<PlayerData> player = session ? session->GetPlayerData() : nullptr;
    if (!player)
        return;
    // Without an avatar there is nothing to look up, and the login goes on at once.
    if (player->GetAvatarMD5().IsZero()) {
        InitAfterLogin(session);
        return;
    }
    // The login pauses here until the result comes back. The query carries the player id, not the
    // session, which may have ended by then.
    m_database->AsyncCheckAvatarBlacklist(player->GetUniqueId(), player->GetAvatarMD5().ToString());
}

void ServerLobbyThread::AvatarBlacklisted(unsigned playerId)
{
    SessionPtr session = FindLobbySession(playerId, true);
    std::shared_ptr<PlayerData> player = session ? session->GetPlayerData() : nullptr;
    if (!player)
        return;
    // A blacklisted picture costs the player the avatar, not the login. The hash must be cleared
    // before InitAfterLogin, which would otherwise continue with the banned one.
    player->SetAvatarMD5(MD5Buf());
    InitAfterLogin(session);
}

// Continues the login with the announced hash left in place.
void ServerLobbyThread::AvatarOK(unsigned playerId)
{
    InitAfterLogin(FindLobbySession(playerId, true));
}

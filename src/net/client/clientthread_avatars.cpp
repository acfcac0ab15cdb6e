// Avatars of other players: fetched once each, by HTTP from the avatar server or through
// the protocol, checked and handed to the avatar store.
#include "net/client/clientthread.h"

#include <algorithm>

#include "core/loghelper.h"
#include "core/qttoolsinterface.h"
#include "engine/guiinterface.h"
#include "net/avatarmanager.h"
#include "net/client/clientstate.h"
#include "net/downloaderthread.h"
#include "net/netpacket.h"

// Brings another player's avatar from its announced MD5 to a file in the cache and a picture in
// the GUI. A needed avatar is either queued as an HTTP download or requested from the game server.
// Protocol answers arrive as a start, data blocks and an end, which share m_tempAvatarMap and must
// come in that order, while finished downloads are collected by a timer that re-arms itself. Both
// ways meet in PassAvatarFileToManager. The same timer also drives the repeated player info
// requests.
void ClientThread::RetrieveAvatarIfNeeded(unsigned playerId, const PlayerInfo &info)
{
    if (std::find(m_avatarHasRequestedList.begin(), m_avatarHasRequestedList.end(), playerId) !=
            m_avatarHasRequestedList.end() ||
        !info.hasAvatar)
        return;
    if (info.avatar.IsZero() || m_avatarManager.HasAvatar(info.avatar))
        return;
    // Recorded before either way is tried, so a later call for this player returns at the top
    // whatever became of the request.
    m_avatarHasRequestedList.push_back(playerId);
    const ClientContext &context = GetContext();
    if (!context.avatarServerAddr.empty() && m_avatarDownloader) {
        const std::string url = context.avatarServerAddr + info.avatar.ToString() +
                                AvatarManager::GetAvatarFileExtension(static_cast<AvatarFileType>(info.avatarType));
        m_avatarDownloader->QueueDownload(playerId, url, context.cacheDir + "avatar.tmp",
                                          AvatarManager::MaxAvatarFileSize);
        return;
    }
    auto packet = std::make_shared<NetPacket>();
    packet->GetEnvelope()->set_messagetype(TavolexMessage::Type_AvatarRequestMessage);
    AvatarRequestMessage *msg = packet->GetEnvelope()->mutable_avatarrequestmessage();
    msg->set_requestid(playerId);
    msg->set_avatarhash(info.avatar.GetData(), MD5Buf::Size);
    SendNow(packet);
}

void ClientThread::AddTempAvatarFile(unsigned playerId, uint32_t avatarSize, int type)
{
    // The transport accepts only sizes within the avatar bounds; the buffer never grows past it.
    auto file = std::make_shared<AvatarFile>();
    // A size above the maximum is cut to it, so a transfer that really is larger gets refused in
    // StoreInTempAvatarFile.
    file->reportedSize = std::min(avatarSize, AvatarManager::MaxAvatarFileSize);
    file->fileType = type;
    file->fileData.reserve(file->reportedSize);
    // A new start for the same player replaces a transfer still under way.
    m_tempAvatarMap[playerId] = file;
}

void ClientThread::StoreInTempAvatarFile(unsigned playerId, const std::vector<unsigned char> &data)
{
    auto it = m_tempAvatarMap.find(playerId);
    if (it == m_tempAvatarMap.end())
        ThrowClientError(ErrAvatarTransfer);
    if (!it->second)
        return; // already refused; the end message drops it
    AvatarFile &file = *it->second;
    // Blocks beyond the announced size are a broken transfer: drop it, keep the connection.
    if (file.fileData.size() + data.size() > file.reportedSize) {
        internal_log_err("Client received more avatar data than announced for player " + std::to_string(playerId) +
                         "\n");
        // The key stays with a null file, so later blocks are skipped quietly; erasing it would
        // make the next block throw. With 1000 bytes announced and 900 held, a block of 200 ends
        // up here.
        it->second.reset();
        return;
    }
    file.fileData.insert(file.fileData.end(), data.begin(), data.end());
}

void ClientThread::CompleteTempAvatarFile(unsigned playerId)
{
    auto it = m_tempAvatarMap.find(playerId);
    if (it == m_tempAvatarMap.end())
        ThrowClientError(ErrAvatarTransfer);
    std::shared_ptr<AvatarFile> file = it->second;
    // Erased before the check, so the transfer is over whether it succeeds or not; the local
    // pointer keeps the file alive.
    m_tempAvatarMap.erase(it);
    // A null file was refused earlier, and a smaller size means that blocks are missing.
    if (file && file->fileData.size() == file->reportedSize)
        PassAvatarFileToManager(playerId, file);
    else
        internal_log_err("Client received invalid avatar file size!\n");
}

void ClientThread::SetUnknownAvatar(unsigned playerId)
{
    m_tempAvatarMap.erase(playerId);
    internal_log_err("Server reported unknown avatar for player: " + std::to_string(playerId) + "\n");
}

void ClientThread::PassAvatarFileToManager(unsigned playerId, std::shared_ptr<AvatarFile> file)
{
    // The MD5 to store under comes from the cached player info, so a player no longer cached
    // cannot get his avatar.
    PlayerInfo info;
    if (!GetCachedPlayerInfo(playerId, info)) {
        internal_log_err("Client received invalid player id!\n");
        return;
    }
    int type = file->fileType;
    if (type == AvatarFileTypeUnknown)
        type = info.avatarType;
    // The store checks size, type and that the bytes really have the announced MD5.
    if (!m_avatarManager.StoreAvatarInCache(info.avatar, static_cast<AvatarFileType>(type), file->fileData.data(),
                                            file->fileData.size(), false))
        internal_log_err("Failed to store avatar in cache directory.\n");
    // Applied again now that the file may be in the cache: this sets the avatar on the player's
    // data and on his seat in a running game.
    SetPlayerInfo(playerId, info);
    std::string fileName;
    if (m_avatarManager.GetAvatarFileName(info.avatar, fileName))
        m_gui.setPlayerAvatar(static_cast<int>(playerId), m_qtToolsInterface->stringToUtf8(fileName));
}

void ClientThread::RegisterTimers()
{
    m_avatarTimer.expires_after(std::chrono::milliseconds(100));
    // The handler holds a shared pointer, so the object outlives the pending wait.
    std::shared_ptr<ClientThread> self = shared_from_this();
    m_avatarTimer.async_wait([self](const boost::system::error_code &ec) { self->TimerCheckAvatarDownloads(ec); });
}

void ClientThread::TimerCheckAvatarDownloads(const boost::system::error_code &ec)
{
    // Returning without RegisterTimers ends the cycle.
    if (ec || m_ended)
        return;
    uint32_t playerId = 0;
    std::vector<unsigned char> data;
    // At most one finished download is taken per tick; others wait for the next one.
    if (m_avatarDownloader && m_avatarDownloader->GetDownloadResult(playerId, data)) {
        auto file = std::make_shared<AvatarFile>();
        file->reportedSize = static_cast<uint32_t>(data.size());
        file->fileData = std::move(data);
        PassAvatarFileToManager(playerId, file);
    }
    ReaskUnansweredPlayerInfo();
    RegisterTimers();
}

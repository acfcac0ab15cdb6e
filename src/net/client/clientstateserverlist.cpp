// The internet server list: a cached or downloaded XML file, optionally zlib-compressed.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include <boost/filesystem.hpp>
#include <boost/iostreams/copy.hpp>
#include <boost/iostreams/filter/zlib.hpp>
#include <boost/iostreams/filtering_streambuf.hpp>

#include <QDomDocument>
#include <QFile>
#include <QString>

#include "core/tavolexexception.h"
#include "engine/clientcallback.h"
#include "net/client/clientstate.h"
#include "net/client/clientthread.h"
#include "net/downloadhelper.h"

namespace {

// Pause between two looks at the download or at the user's choice; the two waiting states of this
// file share it.
constexpr auto PollInterval = std::chrono::milliseconds(50);
// One day, counted from the file's last write time.
constexpr std::time_t CacheLifetimeSec = 86400;

// Decimal text that fits a signed 32-bit number, else 0.
int ToInt32(const QString &text)
{
    // Empty text, trailing letters and numbers out of range, such as 3000000000, all end as 0, so
    // a caller cannot tell them from a written 0.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

// One missing mandatory child refuses the whole list, not just its entry. Optional children are
// fetched directly and may be null.
QDomElement RequiredChild(const QDomElement &entry, const char *name)
{
    QDomElement child = entry.firstChildElement(QString::fromLatin1(name));
    if (child.isNull())
        ThrowClientError(ClientThread::ErrServerListRead);
    return child;
}

// A null element or a missing attribute gives an empty string, so optional children can be passed
// in without a check.
std::string ValueOf(const QDomElement &element)
{
    return element.attribute(QStringLiteral("value")).toStdString();
}

// Inflates a zlib stream into the target; false when the input is no such stream.
bool Inflate(const std::string &source, const std::string &target)
{
    std::ifstream in(source, std::ios::binary);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!in || !out)
        return false;
    // The decompressor reports bad data by throwing; the exception ends here and becomes false.
    // The target may then already hold a part of the output, so it must not be read after a false.
    try {
        boost::iostreams::filtering_streambuf<boost::iostreams::input> filter;
        filter.push(boost::iostreams::zlib_decompressor(boost::iostreams::zlib::default_window_bits, 4096));
        // The source goes in last, because a device completes the chain; the filter has to be in
        // place before it.
        filter.push(in, 4096);
        boost::iostreams::copy(filter, out, 4096);
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

// Shared by the list with a single server and by the user's choice. The state change is the last
// step: the calling state is no longer current afterwards, so callers return at once.
void ConnectToChosen(std::shared_ptr<ClientThread> client, unsigned serverId)
{
    client->UseServer(serverId);
    client->CreateContextSession();
    client->GetCallback().SignalNetClientConnect(2);
    client->SetState(ClientStateStartResolve::Instance());
}

} // namespace

// Chooses between the cached file and a new download. A stale or empty file is deleted first, so
// whatever still exists at the path goes straight to reading.
void ClientStateStartServerListDownload::Enter(std::shared_ptr<ClientThread> client)
{
    const std::string path = client->GetCacheServerListFileName();
    if (path.empty())
        ThrowClientError(ClientThread::ErrServerListPath);
    // The calls that take an error code report failure through it instead of throwing, so a disk
    // problem here does not end the client.
    boost::system::error_code ec;
    if (boost::filesystem::exists(path, ec)) {
        const auto size = boost::filesystem::file_size(path, ec);
        const std::time_t modified = boost::filesystem::last_write_time(path, ec);
        // A file written 90000 seconds ago is past the 86400 and goes; one written an hour ago
        // stays. An empty file counts as no list at any age.
        if (ec || size == 0 || modified + CacheLifetimeSec < std::time(nullptr))
            boost::filesystem::remove(path, ec);
    }
    // Asked anew because the block above may have removed the file. If the removal failed, the old
    // file is read after all.
    if (boost::filesystem::exists(path, ec)) {
        client->SetState(ClientStateReadingServerList::Instance());
        return;
    }
    auto download = std::make_shared<DownloadHelper>();
    download->Init(client->GetContext().serverListUrl, path, std::string(), std::string(), 0, std::string());
    // Must come before the state change: the polling of the next state stops for good when it
    // finds no download.
    client->SetServerListDownload(download);
    client->SetState(ClientStateDownloadingServerList::Instance());
}

// Arms the timer for one round; TimerLoop calls Enter again for the next. The handler holds its
// own shared pointer, which keeps the client alive until it has run.
void ClientStateDownloadingServerList::Enter(std::shared_ptr<ClientThread> client)
{
    client->GetStateTimer().expires_after(PollInterval);
    client->GetStateTimer().async_wait([this, client](const boost::system::error_code &ec) { TimerLoop(ec, client); });
}

// Cancelling completes a pending wait with an error, on which TimerLoop returns.
void ClientStateDownloadingServerList::Exit(std::shared_ptr<ClientThread> client)
{
    boost::system::error_code ec;
    client->GetStateTimer().cancel(ec);
}

void ClientStateDownloadingServerList::TimerLoop(const boost::system::error_code &ec,
                                                 std::shared_ptr<ClientThread> client)
{
    // The error covers a cancelled wait. A wait that had already expired when Exit ran still
    // arrives without an error, and the state comparison catches that one.
    if (ec || client->GetState() != this || client->HasEnded())
        return;
    std::shared_ptr<DownloadHelper> download = client->GetServerListDownload();
    if (!download)
        return;
    // True ends the polling. The helper is released, since the reading state works from the file
    // at the cache path alone.
    if (download->Process()) {
        client->SetServerListDownload(nullptr);
        client->SetState(ClientStateReadingServerList::Instance());
        return;
    }
    Enter(client);
}

// Unpacks the file if needed, parses it, fills the client's server map and then picks the next
// state by the number of servers found.
void ClientStateReadingServerList::Enter(std::shared_ptr<ClientThread> client)
{
    std::string path = client->GetCacheServerListFileName();
    const std::string zExtension = ".z";
    // For "list.xml.z" the unpacked text goes to "list.xml" beside it. The size test leaves out a
    // name that is nothing but the extension, for which no target name would remain.
    if (path.size() > zExtension.size() && path.compare(path.size() - 2, 2, zExtension) == 0) {
        const std::string inflated = path.substr(0, path.size() - 2);
        if (!Inflate(path, inflated))
            ThrowClientError(ClientThread::ErrServerListRead);
        path = inflated;
    }
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        ThrowClientError(ClientThread::ErrServerListRead);
    QDomDocument doc;
    // False when the text is not well-formed XML, so a damaged file is refused before the old map
    // is cleared.
    if (!doc.setContent(&file))
        ThrowClientError(ClientThread::ErrServerListRead);
    file.close();

    // The earlier servers are gone from here on, even if a later entry is refused.
    client->ClearServerInfoMap();
    int count = 0;
    unsigned lastId = 0;
    for (QDomElement entry = doc.documentElement().firstChildElement(QStringLiteral("Server")); !entry.isNull();
         entry = entry.nextSiblingElement()) {
        ServerInfo info;
        info.id = static_cast<unsigned>(ToInt32(entry.attribute(QStringLiteral("id"))));
        // These children must exist, but their value may be empty; both address kinds have to be
        // named even if a server has just one.
        info.name = ValueOf(RequiredChild(entry, "Name"));
        info.ipv4addr = ValueOf(RequiredChild(entry, "IPv4Address"));
        info.ipv6addr = ValueOf(RequiredChild(entry, "IPv6Address"));
        info.port = ToInt32(RequiredChild(entry, "ProtobufPort").attribute(QStringLiteral("value")));
        info.sponsor = ValueOf(entry.firstChildElement(QStringLiteral("Sponsor")));
        info.country = ValueOf(entry.firstChildElement(QStringLiteral("Country")));
        info.avatarServerAddr = ValueOf(entry.firstChildElement(QStringLiteral("AvatarServerAddress")));
        const QDomElement sctp = entry.firstChildElement(QStringLiteral("SCTP"));
        // Missing, empty or any number other than 1 means no SCTP.
        info.supportsSctp = !sctp.isNull() && ToInt32(sctp.attribute(QStringLiteral("value"))) == 1;
        const QDomElement tls = entry.firstChildElement(QStringLiteral("TLS"));
        // Without the element the default of ServerInfo stays. With it the value decides, in any
        // letter case: "On" and "YES" switch TLS on, an unlisted word switches it off.
        if (!tls.isNull()) {
            const QString value = tls.attribute(QStringLiteral("value")).toLower();
            info.useTls = value == QLatin1String("on") || value == QLatin1String("true") ||
                          value == QLatin1String("1") || value == QLatin1String("yes");
        }
        client->AddServerInfo(info.id, info);
        ++count;
        lastId = info.id;
    }
    if (count == 0)
        ThrowClientError(ClientThread::ErrServerListRead);
    // A single server leaves nothing to choose, so the list is not shown. This is the one place
    // where lastId matters, being then the id of that server.
    if (count == 1) {
        ConnectToChosen(client, lastId);
        return;
    }
    client->GetCallback().SignalNetClientServerListShow();
    client->SetState(ClientStateWaitChooseServer::Instance());
}

// Polls for the user's choice in the same way as the download state polls its helper: one wait per
// call, renewed by TimerLoop.
void ClientStateWaitChooseServer::Enter(std::shared_ptr<ClientThread> client)
{
    client->GetStateTimer().expires_after(PollInterval);
    client->GetStateTimer().async_wait([this, client](const boost::system::error_code &ec) { TimerLoop(ec, client); });
}

void ClientStateWaitChooseServer::Exit(std::shared_ptr<ClientThread> client)
{
    boost::system::error_code ec;
    client->GetStateTimer().cancel(ec);
}

void ClientStateWaitChooseServer::TimerLoop(const boost::system::error_code &ec, std::shared_ptr<ClientThread> client)
{
    if (ec || client->GetState() != this || client->HasEnded())
        return;
    unsigned serverId = 0;
    // The id counts only when the call returns true; until then the 0 above is no choice and the
    // wait goes on.
    if (client->GetSelectedServer(serverId)) {
        ConnectToChosen(client, serverId);
        return;
    }
    Enter(client);
}

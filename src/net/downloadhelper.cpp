#include "net/downloadhelper.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QString>

#include "core/loghelper.h"
#include "core/tavolexexception.h"
#include "net/transferdata.h"

namespace {

// Ends a reply whose bytes cannot be kept; the transfer then fails.
void refuse(TransferData &data, QNetworkReply &reply, const std::string &reason)
{
    if (data.refused)
        return;
    data.refused = true;
    internal_log_err("Download refused: " + reason + "\n");
    reply.abort();
}

// Appends what has arrived to the target file, unless it would pass the bound.
void storeAvailable(TransferData &data, QNetworkReply &reply)
{
    if (data.refused || !data.file)
        return;
    const qint64 available = reply.bytesAvailable();
    if (available <= 0)
        return;
    if (data.maxSize != 0 && data.received + static_cast<uint64_t>(available) > data.maxSize) {
        refuse(data, reply, "larger than " + std::to_string(data.maxSize) + " bytes.");
        return;
    }
    const QByteArray bytes = reply.read(available);
    data.received += static_cast<uint64_t>(bytes.size());
    if (data.file->write(bytes) != bytes.size())
        refuse(data, reply, "the target file cannot be written.");
}

} // namespace

void DownloadHelper::InternalInit(const std::string & /*url*/, const std::string &fileName,
                                  const std::string & /*user*/, const std::string & /*password*/, uint64_t size,
                                  const std::string & /*formFieldName*/)
{
    std::shared_ptr<TransferData> data = GetData();
    data->maxSize = size;
    data->file = new QFile(QString::fromStdString(fileName));
    if (!data->file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        delete data->file;
        data->file = nullptr;
        throw NetException(__FILE__, __LINE__, 25, 0);
    }

    data->reply = data->manager->get(CreateRequest());
}

void DownloadHelper::OnReplyProgress(TransferData &data, QNetworkReply &reply)
{
    // A reply that announces more than the bound is refused before its body arrives.
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    if (data.maxSize != 0 && length.isValid() && length.toULongLong() > data.maxSize)
        refuse(data, reply, "larger than " + std::to_string(data.maxSize) + " bytes.");
    storeAvailable(data, reply);
}

void DownloadHelper::OnReplyFinished(TransferData &data, QNetworkReply &reply)
{
    if (!data.refused && reply.error() == QNetworkReply::NoError)
        storeAvailable(data, reply);
    data.error = data.refused ? static_cast<int>(QNetworkReply::UnknownContentError) : static_cast<int>(reply.error());
}

/*
 * Starts the HTTP request that carries one file and takes in its result. InternalInit adds the
 * credentials, opens the file and leaves the reply in the shared TransferData; OnReplyFinished
 * later turns that reply into either an error code or the server's answer. Failures before the
 * request is sent are thrown as NetException.
 */
#include "net/uploadhelper.h"

#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QString>

#include "core/loghelper.h"
#include "core/tavolexexception.h"
#include "net/pathtext.h"
#include "net/transferdata.h"

void UploadHelper::InternalInit(const std::string & /*url*/, const std::string &fileName, const std::string &user,
                                const std::string &password, uint64_t /*size*/, const std::string &formFieldName)
{
    std::shared_ptr<TransferData> data = GetData();
    QNetworkRequest request = CreateRequest();
    if (!user.empty() || !password.empty()) {
        // A Basic authorization is the password in the clear: it goes to a verified TLS peer
        // only, never over plain HTTP.
        if (request.url().scheme() != QLatin1String("https")) {
            internal_log_err("Upload refused: credentials are sent over https only.\n");
            throw NetException(__FILE__, __LINE__, 28, 0);
        }
        const QByteArray credentials = QString::fromStdString(user + ":" + password).toLocal8Bit();
        request.setRawHeader("Authorization", "Basic " + credentials.toBase64());
    }

    QNetworkReply *reply = nullptr;
    if (!formFieldName.empty()) {
        data->multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart part;
        // Field "log" with /tmp/a.log gives name="log" and filename="a.log"; the local directory
        // is not sent.
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QString::fromStdString("form-data; name=\"" + formFieldName + "\"; filename=\""
                                             + PathLastElement(fileName) + "\""));
        auto *file = new QFile(QString::fromStdString(fileName));
        if (!file->open(QIODevice::ReadOnly)) {
            // The file has no parent yet, so nothing else would delete it.
            delete file;
            throw NetException(__FILE__, __LINE__, 25, 0);
        }
        part.setBodyDevice(file);
        // A QHttpPart does not own its body device, which must live as long as the transfer. The
        // file therefore belongs to the multipart, and the multipart to the reply once that
        // exists, so deleting the reply frees all three.
        file->setParent(data->multiPart);
        data->multiPart->append(part);
        reply = data->manager->post(request, data->multiPart);
        data->multiPart->setParent(reply);
    } else {
        // Kept in the transfer data before it is opened, so a failed open leaves it there rather
        // than leaking it.
        data->file = new QFile(QString::fromStdString(fileName));
        if (!data->file->open(QIODevice::ReadOnly))
            throw NetException(__FILE__, __LINE__, 25, 0);
        reply = data->manager->put(request, data->file);
    }
    data->reply = reply;
}

void UploadHelper::OnReplyFinished(TransferData &data, QNetworkReply &reply)
{
    if (reply.error() != QNetworkReply::NoError) {
        // Never 0 here, since NoError is 0; the body of a failed reply is not read.
        data.error = reply.error();
    } else {
        data.lastMessage = reply.readAll().toStdString();
        data.error = 0;
    }
}

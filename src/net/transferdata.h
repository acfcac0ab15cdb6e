#pragma once

#include <cstdint>
#include <string>

#include <QPointer>

class QFile;
class QHttpMultiPart;
class QNetworkAccessManager;
class QNetworkReply;

// The network objects and the outcome of one HTTP transfer, kept by its TransferHelper and
// read and written by its subclass. Everything here lives on the thread that runs the transfer.
struct TransferData
{
    QNetworkAccessManager *manager = nullptr;
    QPointer<QNetworkReply> reply;
    // The download's target or the source of an upload sent by PUT.
    QFile *file = nullptr;
    std::string url;
    // The body of an upload sent as a form; the reply owns it once the request is sent.
    QPointer<QHttpMultiPart> multiPart;
    // The reply body of a finished upload.
    std::string lastMessage;
    bool done = false;
    // The reply's QNetworkReply::NetworkError number, 0 after success.
    int error = 0;
    // A download stops here (0: no bound) and one that would pass it fails.
    uint64_t maxSize = 0;
    uint64_t received = 0;
    // The download's bytes were refused (too many, or the file cannot take them).
    bool refused = false;
};

#include "net/transferhelper.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

#include "core/tavolexexception.h"
#include "net/transferdata.h"

namespace {

const char kUserAgent[] = "Tavolex/2.0 (Qt Network)";
// How often a waiting Process call looks for a cancellation.
constexpr int kCancelPollMsec = 50;
// The local loop of a Process call made before a reply exists.
constexpr int kIdleLoopMsec = 50;

} // namespace

TransferHelper::TransferHelper()
    : m_data(std::make_shared<TransferData>())
{
}

TransferHelper::~TransferHelper()
{
    Cleanup();
}

void TransferHelper::Init(const std::string &url, const std::string &fileName, const std::string &user,
                          const std::string &password, uint64_t size, const std::string &formFieldName)
{
    Cleanup();
    m_cancel = false;
    m_data->lastMessage.clear();
    m_data->done = false;
    m_data->error = 0;
    m_data->maxSize = 0;
    m_data->received = 0;
    m_data->refused = false;
    m_data->manager = new QNetworkAccessManager;
    m_data->url = url;
    InternalInit(url, fileName, user, password, size, formFieldName);
}

bool TransferHelper::Process()
{
    if (!m_data->done) {
        QNetworkReply *reply = m_data->reply;
        if (!reply) {
            QEventLoop loop;
            QTimer::singleShot(kIdleLoopMsec, &loop, &QEventLoop::quit);
            loop.exec();
            return false;
        }
        WaitForReply(*reply);
        if (!m_data->done)
            return false;
    }
    const int error = m_data->error;
    Cleanup();
    if (error == 0)
        return true;
    throw NetException(__FILE__, __LINE__, 28, error);
}

void TransferHelper::WaitForReply(QNetworkReply &reply)
{
    QEventLoop loop;
    QElapsedTimer waited;
    waited.start();
    // Its timer events end each wait now and then, so that a cancellation or the end of this
    // call's time is seen while a stalled server sends nothing.
    QTimer wake;
    wake.start(kCancelPollMsec);
    for (;;) {
        if (m_cancel && !reply.isFinished())
            reply.abort();
        OnReplyProgress(*m_data, reply);
        if (reply.isFinished()) {
            OnReplyFinished(*m_data, reply);
            m_data->done = true;
            return;
        }
        if (waited.elapsed() >= ProcessWaitMsec)
            return;
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void TransferHelper::Cleanup()
{
    // The reply goes first: a form body that it still reads from must outlive it.
    if (QNetworkReply *reply = m_data->reply) {
        m_data->reply = nullptr;
        reply->abort();
        delete reply;
    }
    delete m_data->multiPart.data();
    m_data->multiPart = nullptr;
    delete m_data->manager;
    m_data->manager = nullptr;
    if (m_data->file) {
        m_data->file->close();
        delete m_data->file;
        m_data->file = nullptr;
    }
}

std::string TransferHelper::ResetLastMessage()
{
    std::string message;
    message.swap(m_data->lastMessage);
    return message;
}

void TransferHelper::Cancel()
{
    m_cancel = true;
}

void TransferHelper::SetTransferTimeout(std::chrono::milliseconds timeout)
{
    m_timeoutMsec = static_cast<int>(timeout.count());
}

QNetworkRequest TransferHelper::CreateRequest() const
{
    std::string url = m_data->url;
    if (url.find("://") == std::string::npos)
        url = "https://" + url;
    QNetworkRequest request(QUrl(QString::fromUtf8(url.c_str())));
    request.setRawHeader("User-Agent", kUserAgent);
    request.setTransferTimeout(m_timeoutMsec);
    return request;
}

#include "net/discordwebhooksender.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

#include "core/loghelper.h"

namespace {

// One worker posts the lines in order, from a bounded queue: a flood of chat towards a
// webhook that does not answer costs one thread and a fixed amount of memory.
constexpr size_t MaxQueuedPosts = 64;

struct PendingPost
{
    std::string url;
    std::string content;
};

// Shared with the detached worker, which may still wait on it while the process exits: it is
// made once and never destroyed, since destroying a condition variable that a thread waits on
// blocks the exit for ever.
struct PostQueue
{
    std::mutex mutex;
    std::condition_variable done;
    std::condition_variable workAvailable;
    std::deque<PendingPost> queue;
    int pendingPosts = 0; // queued or being posted
    bool workerRunning = false;
};

PostQueue &postQueue()
{
    static PostQueue *const shared = new PostQueue;
    return *shared;
}

QByteArray webhookBody(const std::string &content)
{
    QJsonObject mentions;
    mentions.insert("parse", QJsonArray());
    QJsonObject body;
    body.insert("content", QString::fromUtf8(content.data(), static_cast<qsizetype>(content.size())));
    body.insert("allowed_mentions", mentions);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// The error's name and the HTTP status only: Qt's error text quotes the URL, which holds the
// webhook's secret token.
std::string describeFailure(const QNetworkReply &reply)
{
    const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply.error());
    std::string text = name ? name : "network error " + std::to_string(reply.error());
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        text += " (HTTP status " + std::to_string(status.toInt()) + ")";
    return text;
}

void postMessage(const std::string &url, const std::string &content)
{
    {
        QNetworkAccessManager manager;
        QEventLoop loop;
        QNetworkRequest request(QUrl(QString::fromUtf8(url.c_str())));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setTransferTimeout(DiscordWebhookSender::PostTimeoutMsec);
        QNetworkReply *reply = manager.post(request, webhookBody(content));
        // The reply finishes through events posted to this thread; waiting event by event
        // needs no connection, whose slot object Qt would share with its HTTP thread.
        while (!reply->isFinished())
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        if (reply->error() != QNetworkReply::NoError)
            internal_log_err("Discord webhook failed: " + describeFailure(*reply) + "\n");
        delete reply;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void workerLoop()
{
    PostQueue &q = postQueue();
    for (;;) {
        PendingPost post;
        {
            std::unique_lock<std::mutex> lock(q.mutex);
            q.workAvailable.wait(lock, [&q] { return !q.queue.empty(); });
            post = std::move(q.queue.front());
            q.queue.pop_front();
        }
        postMessage(post.url, post.content);
        std::lock_guard<std::mutex> lock(q.mutex);
        --q.pendingPosts;
        q.done.notify_all();
    }
}

} // namespace

DiscordWebhookSender::DiscordWebhookSender(const std::string &webhookUrl)
    : m_webhookUrl(webhookUrl)
{
}

void DiscordWebhookSender::SendChatMessage(const std::string &playerName, const std::string &message)
{
    if (m_webhookUrl.empty())
        return;
    const std::string content = "**" + playerName + ":** " + message;
    PostQueue &q = postQueue();
    std::lock_guard<std::mutex> lock(q.mutex);
    if (q.queue.size() >= MaxQueuedPosts) {
        internal_log_err("Discord webhook: too many lines waiting; this chat line is dropped.\n");
        return;
    }
    if (!q.workerRunning) {
        try {
            std::thread(workerLoop).detach();
            q.workerRunning = true;
        } catch (const std::system_error &) {
            internal_log_err("Discord webhook failed: no thread could be started; the chat line is dropped.\n");
            return;
        }
    }
    q.queue.push_back(PendingPost{m_webhookUrl, content});
    ++q.pendingPosts;
    q.workAvailable.notify_one();
}

bool DiscordWebhookSender::WaitForPendingPosts(std::chrono::milliseconds timeout)
{
    PostQueue &q = postQueue();
    std::unique_lock<std::mutex> lock(q.mutex);
    return q.done.wait_for(lock, timeout, [&q] { return q.pendingPosts == 0; });
}

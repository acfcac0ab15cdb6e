#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <QNetworkRequest>

class QNetworkReply;
struct TransferData;

// One HTTP transfer with Qt Network on a thread that runs no Qt event loop of its own: Init
// starts it, and the owner polls Process, which handles this thread's events one batch at a
// time and looks at the reply after each. Nothing is connected to the reply's signals: Qt
// shares a connection's slot object with the HTTP thread that drives the reply, through
// reference counting that ThreadSanitizer cannot see. All calls but Cancel and
// SetTransferTimeout belong to the one thread that runs the transfer.
class TransferHelper
{
public:
    // The longest one Process call waits for a running reply.
    static constexpr int ProcessWaitMsec = 30000;
    // A transfer during which no byte moves for this long fails.
    static constexpr int DefaultTransferTimeoutMsec = 30000;

    TransferHelper();
    virtual ~TransferHelper();
    TransferHelper(const TransferHelper &) = delete;
    TransferHelper &operator=(const TransferHelper &) = delete;

    // Releases a previous transfer and starts a new one; exceptions of the subclass (a file
    // that cannot be opened) pass to the caller.
    void Init(const std::string &url, const std::string &fileName, const std::string &user,
              const std::string &password, uint64_t size, const std::string &formFieldName);
    // True once the transfer has ended well; raises NetException 28 (with the reply's network
    // error as system code) when it failed; false while it runs.
    bool Process();
    void Cleanup();
    std::string ResetLastMessage();

    // From any thread: a running transfer is aborted by the Process call that sees this, within
    // a fraction of a second, and then reports a failure. The next Init clears it.
    void Cancel();
    // From any thread: the inactivity time-out of the transfers started afterwards.
    void SetTransferTimeout(std::chrono::milliseconds timeout);

protected:
    virtual void InternalInit(const std::string &url, const std::string &fileName, const std::string &user,
                              const std::string &password, uint64_t size, const std::string &formFieldName) = 0;
    // Called while the reply runs, after each batch of events: what has arrived may be taken.
    virtual void OnReplyProgress(TransferData & /*data*/, QNetworkReply & /*reply*/) {}
    // Called once the reply has finished: records the outcome in data (error, lastMessage).
    virtual void OnReplyFinished(TransferData &data, QNetworkReply &reply) = 0;

    std::shared_ptr<TransferData> GetData() { return m_data; }
    // A request for the stored URL ("https://" in front when it names no scheme) with the
    // program's User-Agent and the transfer time-out.
    QNetworkRequest CreateRequest() const;

private:
    // Handles events until the reply has finished, at most ProcessWaitMsec, and looks for a
    // cancellation between batches.
    void WaitForReply(QNetworkReply &reply);

    std::shared_ptr<TransferData> m_data;
    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_timeoutMsec{DefaultTransferTimeoutMsec};
};

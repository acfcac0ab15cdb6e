#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "core/thread.h"

class UploadCallback;
class UploadHelper;

// Runs queued uploads one at a time on its own thread and tells the optional callback how
// each ended. The owner starts it with Run and stops it with SignalTermination and Join; an
// upload that is running then is abandoned at once, so Join returns promptly.
class UploaderThread : public Thread
{
public:
    // The callback is not owned and may be null; it is called on the uploader's thread.
    explicit UploaderThread(UploadCallback *callback);
    ~UploaderThread() override;

    // Without a form field the file is PUT to url followed directly by the file's name;
    // with one it is POSTed to url as a form. Jobs without a file or with size 0 are dropped.
    void QueueUpload(const std::string &url, const std::string &user, const std::string &password,
                     const std::string &filePath, uint64_t fileSize, const std::string &formFieldName);

    void SignalTermination() override;
    // The inactivity time-out of later transfers (TransferHelper's default otherwise).
    void SetTransferTimeout(std::chrono::milliseconds timeout);
    // Whether a transfer that ends with an empty answer is reported, as UploadCompleted with
    // an empty message; off by default. An owner that waits for every answer turns it on.
    void SetReportEmptyAnswers(bool report) { m_reportEmptyAnswers = report; }

protected:
    void Main() override;

private:
    struct UploadData
    {
        std::string address;
        std::string user;
        std::string pwd;
        std::string filename;
        uint64_t filesize = 0;
        std::string httpPostFieldName;
    };

    std::deque<UploadData> m_uploadQueue;
    mutable std::mutex m_uploadQueueMutex;
    std::shared_ptr<UploadHelper> m_uploadHelper;
    bool m_uploadInProgress = false;
    std::atomic<bool> m_reportEmptyAnswers{false};
    UploadCallback *m_callback;
};

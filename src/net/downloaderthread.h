#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/thread.h"

class DownloadHelper;

// Runs queued HTTP downloads one at a time on its own thread and keeps the bytes of each
// finished one, in queue order, for its owner. A failed download gives no result. The owner
// starts it with Run and stops it with SignalTermination and Join; a transfer that is running
// then is abandoned at once, so Join returns promptly.
class DownloaderThread : public Thread
{
public:
    // Avatar downloads are bounded by the largest avatar file.
    static constexpr uint64_t DefaultMaxSize = 30720;

    struct DownloadData
    {
        uint32_t id = 0;
        std::string address;
        std::string filename;
        uint64_t maxSize = DefaultMaxSize;
    };

    DownloaderThread();
    ~DownloaderThread() override;

    // The target file is scratch space: it is truncated, and deleted when the bytes have been
    // read back or the download failed. maxSize 0 lifts the bound.
    void QueueDownload(uint32_t downloadId, const std::string &url, const std::string &filename,
                       uint64_t maxSize = DefaultMaxSize);
    bool HasDownloadResult() const;
    // Hands out the oldest result; false, with the outputs untouched, when there is none.
    bool GetDownloadResult(uint32_t &downloadId, std::vector<unsigned char> &data);

    void SignalTermination() override;
    // The inactivity time-out of later transfers (TransferHelper's default otherwise).
    void SetTransferTimeout(std::chrono::milliseconds timeout);

protected:
    void Main() override;

private:
    void FinishDownload();

    std::deque<DownloadData> m_downloadQueue;
    mutable std::mutex m_downloadQueueMutex;
    std::deque<std::pair<uint32_t, std::vector<unsigned char>>> m_resultQueue;
    mutable std::mutex m_resultQueueMutex;
    std::shared_ptr<DownloadHelper> m_downloadHelper;
    bool m_downloadInProgress = false;
    std::shared_ptr<DownloadData> m_curDownloadData;
};

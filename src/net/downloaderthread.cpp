/*
 * Moves downloads through two queues, each with its own mutex. Callers push jobs; the loop in Main
 * takes one at a time, lets DownloadHelper write it to a scratch file, reads that file back into
 * memory and queues the bytes as a result. The current job and the in-progress flag belong to the
 * worker thread and need no lock. A NetException ends only the current job, and the loop goes on
 * with the next.
 */
#include "net/downloaderthread.h"

#include <cstdio>
#include <fstream>

#include <QCoreApplication>
#include <QEvent>

#include "core/loghelper.h"
#include "core/tavolexexception.h"
#include "net/downloadhelper.h"

namespace {

// Slept once per round before the queue is checked, but not while a transfer is running.
constexpr uint32_t kIdleSleepMsec = 20;

// The whole file; false when it exists but cannot be read. A missing file is empty.
bool readBack(const std::string &fileName, std::vector<unsigned char> &bytes)
{
    std::ifstream in(fileName, std::ios::in | std::ios::binary);
    if (!in.is_open())
        return true;
    in.seekg(0, std::ios::end);
    // tellg gives -1 on failure, which the size check below catches before the cast to size_t
    // could make it huge.
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (!in || size < 0)
        return false;
    bytes.assign(static_cast<size_t>(size), 0);
    if (size > 0)
        in.read(reinterpret_cast<char *>(bytes.data()), size);
    // A short read sets the stream's fail state and so counts as a failure.
    return static_cast<bool>(in);
}

void removeFile(const std::string &fileName)
{
    if (!fileName.empty())
        std::remove(fileName.c_str());
}

} // namespace

DownloaderThread::DownloaderThread()
    : m_downloadHelper(std::make_shared<DownloadHelper>())
{
}

DownloaderThread::~DownloaderThread() = default;

void DownloaderThread::QueueDownload(uint32_t downloadId, const std::string &url, const std::string &filename,
                                     uint64_t maxSize)
{
    std::lock_guard<std::mutex> lock(m_downloadQueueMutex);
    m_downloadQueue.push_back(DownloadData{downloadId, url, filename, maxSize});
}

bool DownloaderThread::HasDownloadResult() const
{
    std::lock_guard<std::mutex> lock(m_resultQueueMutex);
    return !m_resultQueue.empty();
}

bool DownloaderThread::GetDownloadResult(uint32_t &downloadId, std::vector<unsigned char> &data)
{
    std::lock_guard<std::mutex> lock(m_resultQueueMutex);
    if (m_resultQueue.empty())
        return false;
    downloadId = m_resultQueue.front().first;
    data = std::move(m_resultQueue.front().second);
    m_resultQueue.pop_front();
    return true;
}

void DownloaderThread::SignalTermination()
{
    // The flag comes before the cancel, so a worker that returns from the broken-off transfer
    // finds it in the loop condition.
    Thread::SignalTermination();
    m_downloadHelper->Cancel();
}

void DownloaderThread::SetTransferTimeout(std::chrono::milliseconds timeout)
{
    m_downloadHelper->SetTransferTimeout(timeout);
}

void DownloaderThread::FinishDownload()
{
    const std::shared_ptr<DownloadData> job = m_curDownloadData;
    // Cleared first, so Main does not finish the same job twice, even when the read fails.
    m_curDownloadData.reset();
    std::vector<unsigned char> bytes;
    const bool ok = readBack(job->filename, bytes);
    removeFile(job->filename);
    if (!ok) {
        internal_log_err("Download failed: the downloaded file cannot be read back.\n");
        return;
    }
    // Taken only after the file work, so callers asking for results never wait for the disk.
    std::lock_guard<std::mutex> lock(m_resultQueueMutex);
    m_resultQueue.emplace_back(job->id, std::move(bytes));
}

void DownloaderThread::Main()
{
    if (ShouldTerminate())
        return;
    do {
        try {
            if (m_downloadInProgress) {
                // In a do-while loop, continue jumps to the condition, so termination is tested
                // after each unfinished step.
                if (!m_downloadHelper->Process())
                    continue;
                m_downloadInProgress = false;
            }
            if (m_curDownloadData)
                FinishDownload();

            Msleep(kIdleSleepMsec);

            {
                std::lock_guard<std::mutex> lock(m_downloadQueueMutex);
                if (!m_downloadQueue.empty()) {
                    // The previous job is already finished or reset here, so nothing is
                    // overwritten.
                    m_curDownloadData = std::make_shared<DownloadData>(m_downloadQueue.front());
                    m_downloadQueue.pop_front();
                }
            }
            // A job without a file name starts no transfer; the next round gives it an empty
            // result.
            if (m_curDownloadData && !m_curDownloadData->filename.empty()) {
                m_downloadHelper->Init(m_curDownloadData->address, m_curDownloadData->filename, std::string(),
                                       std::string(), m_curDownloadData->maxSize, std::string());
                m_downloadInProgress = true;
            }
        } catch (const NetException &e) {
            internal_log_err(std::string("Download failed: ") + e.what() + "\n");
            // What a failed transfer left is no use to anybody; a file that could not even be
            // opened was never ours to delete.
            if (m_curDownloadData && e.GetErrorId() != 25)
                removeFile(m_curDownloadData->filename);
            m_downloadInProgress = false;
            m_curDownloadData.reset();
        }
    } while (!ShouldTerminate());

    // The network objects belong to this thread and go with it, and so does the scratch file
    // of a download that was abandoned.
    m_downloadHelper->Cleanup();
    // Delivers pending deleteLater() calls by hand, before the thread ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (m_curDownloadData) {
        removeFile(m_curDownloadData->filename);
        m_curDownloadData.reset();
    }
    m_downloadInProgress = false;
}

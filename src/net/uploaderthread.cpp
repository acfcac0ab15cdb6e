/*
 * Works through queued uploads one after another on a separate thread. Callers append jobs under a
 * mutex; the loop in Main drives the running transfer to its end, reports it, and only then takes
 * the next job from the front. A NetException from starting or driving a transfer becomes an
 * UploadError, and the loop goes on.
 */
#include "net/uploaderthread.h"

#include <QCoreApplication>
#include <QEvent>

#include "core/loghelper.h"
#include "core/tavolexexception.h"
#include "net/pathtext.h"
#include "net/uploadcallback.h"
#include "net/uploadhelper.h"

namespace {

constexpr uint32_t kIdleSleepMsec = 100;

} // namespace

UploaderThread::UploaderThread(UploadCallback *callback)
    : m_uploadHelper(std::make_shared<UploadHelper>()), m_callback(callback)
{
}

UploaderThread::~UploaderThread() = default;

void UploaderThread::QueueUpload(const std::string &url, const std::string &user, const std::string &password,
                                 const std::string &filePath, uint64_t fileSize, const std::string &formFieldName)
{
    std::lock_guard<std::mutex> lock(m_uploadQueueMutex);
    m_uploadQueue.push_back(UploadData{url, user, password, filePath, fileSize, formFieldName});
}

void UploaderThread::SignalTermination()
{
    // The stop is signalled before the cancel, so a transfer cut short finds the loop already told
    // to end.
    Thread::SignalTermination();
    m_uploadHelper->Cancel();
}

void UploaderThread::SetTransferTimeout(std::chrono::milliseconds timeout)
{
    m_uploadHelper->SetTransferTimeout(timeout);
}

void UploaderThread::Main()
{
    std::string lastFile;
    while (!ShouldTerminate()) {
        try {
            bool ended = false;
            if (m_uploadInProgress) {
                if (!m_uploadHelper->Process())
                    continue;
                m_uploadInProgress = false;
                ended = true;
            }
            const std::string message = m_uploadHelper->ResetLastMessage();
            // lastFile still names the ended upload here, because the next job is taken further
            // down.
            if (m_callback && (!message.empty() || (ended && m_reportEmptyAnswers)))
                m_callback->UploadCompleted(lastFile, message);

            Msleep(kIdleSleepMsec);

            UploadData job;
            bool taken = false;
            {
                // The lock covers only the taking of a job, so callers can queue more while a
                // transfer or a callback runs.
                std::lock_guard<std::mutex> lock(m_uploadQueueMutex);
                if (!m_uploadQueue.empty()) {
                    job = m_uploadQueue.front();
                    m_uploadQueue.pop_front();
                    lastFile = job.filename;
                    taken = true;
                }
            }
            if (taken && !job.filename.empty() && job.filesize != 0) {
                // No separator is added: an address ending in /up/ with /tmp/a.log gives
                // /up/a.log, but one ending in /up gives /upa.log.
                std::string url = job.address;
                if (job.httpPostFieldName.empty())
                    url += PathLastElement(job.filename);
                m_uploadHelper->Init(url, job.filename, job.user, job.pwd, job.filesize, job.httpPostFieldName);
                m_uploadInProgress = true;
            }
        } catch (const NetException &e) {
            internal_log_err(std::string("Upload failed: ") + e.what() + "\n");
            // Otherwise the next pass would drive the failed transfer again. The job is already
            // off the queue and is not retried.
            m_uploadInProgress = false;
            if (m_callback)
                m_callback->UploadError(lastFile, e.what());
        }
    }

    // The network objects belong to this thread and go with it.
    m_uploadHelper->Cleanup();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

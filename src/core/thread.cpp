/*
 * Implements a counting semaphore and a worker thread built on two of them: one carries stop
 * requests to the worker, the other reports that Main has returned. Join waits on the second
 * before it touches the std::thread, which is what makes a time-out possible. A separate mutex
 * guards the thread handle.
 */
#include "core/thread.h"

void CountingSemaphore::post()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
    }
    m_cond.notify_all();
}

bool CountingSemaphore::tryWait()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_count == 0)
        return false;
    --m_count;
    return true;
}

void CountingSemaphore::wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate covers spurious wake-ups and a post taken first by another waiter, so the
    // count cannot drop below 0.
    m_cond.wait(lock, [this] { return m_count > 0; });
    --m_count;
}

bool CountingSemaphore::timedWait(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_cond.wait_until(lock, deadline, [this] { return m_count > 0; }))
        return false;
    --m_count;
    return true;
}

Thread::Thread() = default;

// A thread still running when its owner gives up is detached, never joined here: the
// owner keeps the object alive when a Join times out.
Thread::~Thread()
{
    std::lock_guard<std::mutex> lock(m_handleMutex);
    if (m_thread && m_thread->joinable())
        m_thread->detach();
}

void Thread::Run()
{
    std::lock_guard<std::mutex> lock(m_handleMutex);
    // The handle stays set until a Join succeeds, so a second Run before that does nothing, even
    // if Main has already returned.
    if (m_thread)
        return;
    m_thread = std::make_shared<std::thread>(&Thread::MainWrapper, this);
}

void Thread::SignalTermination()
{
    m_terminate.post();
}

bool Thread::ShouldTerminate() const
{
    return m_terminate.tryWait();
}

bool Thread::Join(uint32_t timeoutMsec)
{
    std::shared_ptr<std::thread> handle;
    {
        std::lock_guard<std::mutex> lock(m_handleMutex);
        // Waiting happens on a copy without the mutex held, so IsRunning and Run are not blocked
        // meanwhile.
        handle = m_thread;
    }
    if (!handle)
        return true;
    if (timeoutMsec == WaitForever) {
        m_finished.wait();
    } else {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMsec);
        // On a time-out the handle is kept, so the owner can call Join again.
        if (!m_finished.tryWait() && !m_finished.timedWait(deadline))
            return false;
    }
    std::lock_guard<std::mutex> lock(m_handleMutex);
    if (m_thread) {
        if (m_thread->joinable())
            m_thread->join();
        m_thread.reset();
    }
    return true;
}

bool Thread::IsRunning() const
{
    std::lock_guard<std::mutex> lock(m_handleMutex);
    // Stays true after Main returns, until Join clears the handle.
    return static_cast<bool>(m_thread);
}

void Thread::Msleep(uint32_t msec)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(msec));
}

void Thread::MainWrapper()
{
    Main();
    // Posted once per run, and a successful wait in Join consumes it.
    m_finished.post();
}

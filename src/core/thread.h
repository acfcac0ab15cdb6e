#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

// A counting semaphore whose timed wait measures on the monotonic clock.
class CountingSemaphore
{
public:
    void post();
    bool tryWait();
    void wait();
    // Tries once before looking at the clock, so a time-out of 0 still sees a pending post.
    bool timedWait(std::chrono::steady_clock::time_point deadline);

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    uint32_t m_count = 0;
};

// Base of every worker thread. The owner starts it with Run, asks it to stop with
// SignalTermination and waits with Join, which never blocks without the owner's consent.
class Thread
{
public:
    static constexpr uint32_t WaitForever = 0xFFFFFFFFu;

    Thread();
    virtual ~Thread();
    Thread(const Thread &) = delete;
    Thread &operator=(const Thread &) = delete;

    void Run();
    virtual void SignalTermination();
    bool Join(uint32_t timeoutMsec);
    bool IsRunning() const;
    static void Msleep(uint32_t msec);

protected:
    // Consumes one pending stop request.
    bool ShouldTerminate() const;
    virtual void Main() = 0;

private:
    void MainWrapper();

    CountingSemaphore m_finished;
    mutable CountingSemaphore m_terminate;
    std::shared_ptr<std::thread> m_thread;
    mutable std::mutex m_handleMutex;
};

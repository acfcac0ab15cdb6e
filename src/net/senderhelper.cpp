#include "net/senderhelper.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>

#include <boost/asio/post.hpp>

#include "core/loghelper.h"
#include "net/framedpackets.h"
#include "net/sendbuffer.h"
#include "net/sessiondata.h"

namespace {

// Runs one send step under the session's send-buffer mutex and turns every exception into
// one log line, so that no caller ever sees one.
template <class Step>
void underSendLock(const SessionData &session, const char *operation, Step step)
{
    try {
        std::shared_ptr<SendBuffer> buffer = session.GetSendBuffer();
        if (!buffer)
            return;
        std::lock_guard<std::mutex> lock(buffer->GetSendMutex());
        step(*buffer);
    } catch (const std::exception &e) {
        internal_log_err(std::string("Exception in ") + operation + ": " + e.what() + "\n");
    } catch (...) {
        internal_log_err(std::string("Unknown exception in ") + operation + "\n");
    }
}

bool isOpen(const std::shared_ptr<SessionData> &session)
{
    return session && session->GetState() != SessionData::SessionStateClosed;
}

// After a direct packet or a close was stored: its write starts now, and the write in flight
// (if any) starts the next one at its completion instead of handing it to the flusher.
void writeNow(SendBuffer &buffer, const std::shared_ptr<SessionData> &session)
{
    buffer.MarkUrgent();
    buffer.AsyncSendNextPacket(session);
}

} // namespace

// The sessions whose queued bytes wait for a write, in the order they were queued. Handlers
// on the I/O context work through them a short slice at a time, in two lanes while work
// waits: one slice at every pass of the thread, posted behind whatever else has become ready
// meanwhile, as every other kind of handler takes its place; and, in a share, turns of a
// client of their own there, weighted, so that while flooders keep the thread busy a line to
// everyone also gets most of the share's turns instead of one turn in a hundred flooders'.
class SenderHelper::Flusher : public FlushQueue, public std::enable_shared_from_this<Flusher>
{
public:
    explicit Flusher(boost::asio::io_context &ioContext) : m_ioContext(ioContext) {}

    void Add(const std::shared_ptr<SessionData> &session) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_waiting.push_back(session);
        if (!m_posted) {
            m_posted = true;
            Post();
        }
    }

    // Before the I/O thread runs.
    void Share(const std::shared_ptr<WorkShare> &share)
    {
        m_share = share;
        m_client = share->Admit(FlushClient);
        if (m_client)
            share->SetWeight(*m_client, FlushWeight);
    }

private:
    using Clock = std::chrono::steady_clock;
    // A turn in the share: long enough to amortise the round through the I/O context, short
    // enough that another handler never waits noticeably behind a broadcast's writes.
    static constexpr std::chrono::microseconds Slice{500};

    void Post()
    {
        boost::asio::post(m_ioContext, [self = shared_from_this()] { self->PassSlice(); });
    }

    std::shared_ptr<WorkShare> SharedIn() const { return m_client ? m_share.lock() : nullptr; }

    // On the I/O thread: the slice of this pass, and the share's lane if it is not under way.
    void PassSlice()
    {
        QueueInShare();
        if (Flush(true))
            Post();
    }

    void QueueInShare()
    {
        std::shared_ptr<WorkShare> share = SharedIn();
        if (!share || m_inShare)
            return;
        m_inShare = true;
        share->Queue(*m_client, [self = shared_from_this()] { self->ShareSlice(); });
    }

    void ShareSlice()
    {
        m_inShare = false;
        if (Flush(false))
            QueueInShare();
    }

    // Writes for up to a slice; returns whether sessions still wait. When none do, the pass
    // lane ends (the next Add posts it again); the share's lane ends by not queueing again.
    bool Flush(bool passLane)
    {
        const Clock::time_point start = Clock::now();
        std::shared_ptr<WorkShare> share = SharedIn();
        const Clock::time_point end =
            start + (passLane ? FlushPassSlice(share ? share->WaitingClients() : 0) : std::chrono::microseconds(Slice));
        struct Charge
        {
            Flusher &flusher;
            Clock::time_point start;
            ~Charge()
            {
                if (std::shared_ptr<WorkShare> share = flusher.SharedIn())
                    share->Charge(*flusher.m_client, Clock::now() - start);
            }
        } charge{*this, start};
        for (;;) {
            std::weak_ptr<SessionData> next;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_waiting.empty()) {
                    if (passLane)
                        m_posted = false;
                    return false;
                }
                if (Clock::now() >= end)
                    return true;
                next = std::move(m_waiting.front());
                m_waiting.pop_front();
            }
            std::shared_ptr<SessionData> session = next.lock();
            if (!session)
                continue;
            underSendLock(*session, "SenderHelper::Queue", [&](SendBuffer &buffer) {
                buffer.FlushTaken();
                // A session closed since its bytes were queued sends nothing more; asking its
                // buffer to write would drop the close that waits for its last write.
                if (isOpen(session))
                    buffer.AsyncSendNextPacket(session);
            });
        }
    }

    boost::asio::io_context &m_ioContext;
    std::mutex m_mutex;
    std::deque<std::weak_ptr<SessionData>> m_waiting;
    // The pass lane is posted (under m_mutex: Add comes from any thread).
    bool m_posted = false;
    // The share's lane has a turn queued (the I/O thread only).
    bool m_inShare = false;
    std::weak_ptr<WorkShare> m_share;
    WorkShare::Membership m_client;
};

std::chrono::microseconds SenderHelper::FlushPassSlice(size_t waitingClients)
{
    const std::chrono::microseconds slice =
        waitingClients > 0 ? FlushPassBudget / static_cast<long>(waitingClients) : FlushPassSliceMax;
    return std::clamp(slice, FlushPassSliceMin, FlushPassSliceMax);
}

SenderHelper::SenderHelper(std::shared_ptr<boost::asio::io_context> ioContext)
    : m_ioContext(std::move(ioContext)), m_flusher(m_ioContext ? std::make_shared<Flusher>(*m_ioContext) : nullptr)
{
}

void SenderHelper::ShareFlushes(const std::shared_ptr<WorkShare> &share)
{
    if (m_flusher && share)
        m_flusher->Share(share);
}

void SenderHelper::Send(std::shared_ptr<SessionData> session, std::shared_ptr<NetPacket> packet)
{
    if (!packet || !isOpen(session))
        return;
    underSendLock(*session, "SenderHelper::Send", [&](SendBuffer &buffer) {
        buffer.InternalStorePacket(session, packet);
        writeNow(buffer, session);
    });
}

void SenderHelper::Send(std::shared_ptr<SessionData> session, const std::list<std::shared_ptr<NetPacket>> &packets)
{
    if (packets.empty() || !isOpen(session))
        return;
    underSendLock(*session, "SenderHelper::Send (list)", [&](SendBuffer &buffer) {
        for (const std::shared_ptr<NetPacket> &packet : packets) {
            if (packet)
                buffer.InternalStorePacket(session, packet);
        }
        writeNow(buffer, session);
    });
}

void SenderHelper::Send(std::shared_ptr<SessionData> session, const FramedPackets &frames)
{
    if (!isOpen(session))
        return;
    underSendLock(*session, "SenderHelper::Send (list)", [&](SendBuffer &buffer) {
        buffer.InternalStoreFrames(session, frames);
        writeNow(buffer, session);
    });
}

void SenderHelper::Queue(std::shared_ptr<SessionData> session, const FramedPackets &frames)
{
    if (!m_flusher)
        return Send(std::move(session), frames);
    if (!isOpen(session))
        return;
    bool flush = false;
    underSendLock(*session, "SenderHelper::Queue", [&](SendBuffer &buffer) {
        buffer.InternalStoreFrames(session, frames);
        buffer.SetFlushQueue(m_flusher);
        flush = buffer.ClaimFlush();
    });
    if (flush)
        m_flusher->Add(session);
}

void SenderHelper::SetCloseAfterSend(std::shared_ptr<SessionData> session)
{
    if (!session)
        return;
    underSendLock(*session, "SenderHelper::SetCloseAfterSend", [&](SendBuffer &buffer) {
        buffer.SetCloseAfterSend();
        writeNow(buffer, session);
    });
}

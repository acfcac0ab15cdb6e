#include "net/senderhelper.h"

#include <mutex>
#include <string>

#include "core/loghelper.h"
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

} // namespace

SenderHelper::SenderHelper(std::shared_ptr<boost::asio::io_context> ioContext)
    : m_ioContext(std::move(ioContext))
{
}

void SenderHelper::Send(std::shared_ptr<SessionData> session, std::shared_ptr<NetPacket> packet)
{
    if (!packet || !isOpen(session))
        return;
    underSendLock(*session, "SenderHelper::Send", [&](SendBuffer &buffer) {
        buffer.InternalStorePacket(session, packet);
        buffer.AsyncSendNextPacket(session);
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
        buffer.AsyncSendNextPacket(session);
    });
}

void SenderHelper::SetCloseAfterSend(std::shared_ptr<SessionData> session)
{
    if (!session)
        return;
    underSendLock(*session, "SenderHelper::SetCloseAfterSend", [&](SendBuffer &buffer) {
        buffer.SetCloseAfterSend();
        buffer.AsyncSendNextPacket(session);
    });
}

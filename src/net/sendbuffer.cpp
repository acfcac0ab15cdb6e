/*
 * Marks pending bytes that answer the session's own request, and routes a failed send's log line
 * by who is to blame.
 */
#include "net/sendbuffer.h"

#include "core/loghelper.h"
#include "net/logbudget.h"
#include "net/receivebuffer.h"
#include "net/sessiondata.h"

void SendBuffer::NoteAnswer(const std::shared_ptr<SessionData> &session)
{
    // The mark sticks until TakeAnswer clears it, so bytes stored later outside a turn don't erase
    // it.
    if (m_answerStored || !session)
        return;
    std::shared_ptr<ReceiveBuffer> receiver = session->GetReceiveBuffer();
    m_answerStored = receiver && receiver->Charging();
}

void SendBuffer::LogSendFailure(const SessionData &session, const std::string &what, Blame blame)
{
    const std::string line = "Session " + std::to_string(session.GetId()) + " - " + what + "\n";
    switch (blame) {
    case Blame::Server:
        internal_log_err(line);
        break;
    case Blame::Peer:
        ClientLogBudgets::PeerError(session.GetClientAddr(), line);
        break;
    case Blame::PeerLeft:
        internal_log_level(line, 2);
        break;
    }
}

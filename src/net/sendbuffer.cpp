#include "net/sendbuffer.h"

#include "net/receivebuffer.h"
#include "net/sessiondata.h"

void SendBuffer::NoteAnswer(const std::shared_ptr<SessionData> &session)
{
    if (m_answerStored || !session)
        return;
    std::shared_ptr<ReceiveBuffer> receiver = session->GetReceiveBuffer();
    m_answerStored = receiver && receiver->Charging();
}

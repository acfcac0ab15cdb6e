/*
 * Keeps the latest server error code in m_lastServerError and logs it with the system's code.
 */
#include "net/server/headlessservergui.h"

#include "core/loghelper.h"

void HeadlessServerGui::SignalNetServerError(int errorID, int osErrorID)
{
    m_lastServerError = errorID;
    internal_log_err("Server error " + std::to_string(errorID) + " (system error " + std::to_string(osErrorID) + ").\n");
}

#include "core/writefailurenotice.h"

#include <iostream>
#include <system_error>

bool WriteFailureNotice::Failed(const std::string &path, int errorNumber)
{
    if (m_told)
        return false;
    m_told = true;
    // Straight to the console: the debug log itself may be what fails.
    std::cerr << "Cannot write " << m_what << " \"" << path << "\": "
              << (errorNumber != 0 ? std::generic_category().message(errorNumber) : std::string("write failed"))
              << ". Carrying on and trying again later.\n"
              << std::flush;
    return true;
}

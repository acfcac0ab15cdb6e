/*
 * Builds the one-line error text once, in the constructor, from the bare file name, line, error id
 * and optional system error.
 */
#include "core/tavolexexception.h"

#include <cstring>

namespace {

// Only the file's own name goes into the message; '/' wins over '\' when both occur.
std::string fileNamePart(const char *sourceFile)
{
    if (!sourceFile)
        return std::string();
    const char *slash = std::strrchr(sourceFile, '/');
    if (slash)
        return std::string(slash + 1);
    const char *backslash = std::strrchr(sourceFile, '\\');
    if (backslash)
        return std::string(backslash + 1);
    return std::string(sourceFile);
}

} // namespace

TavolexException::TavolexException(const char *sourceFile, int sourceLine, int errorId, int osErrorCode)
    : m_errorId(errorId), m_osErrorCode(osErrorCode)
{
    m_msg = fileNamePart(sourceFile) + " (" + std::to_string(sourceLine) + "): Error " + std::to_string(errorId);
    if (osErrorCode != 0)
        m_msg += " (system error " + std::to_string(osErrorCode) + ")";
}

TavolexException::~TavolexException() = default;

const char *TavolexException::what() const noexcept
{
    // The pointer refers to the stored text and is valid only while the exception object lives.
    return m_msg.c_str();
}

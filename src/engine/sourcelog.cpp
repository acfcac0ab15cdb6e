/*
 * Cuts the source path down to its file name and sends the finished line to the error log.
 */
#include "engine/sourcelog.h"

#include <cstring>

#include "core/loghelper.h"

void logErrorAt(const char *sourceFile, int sourceLine, const std::string &text)
{
    const char *slash = std::strrchr(sourceFile, '/');
    const char *name = slash ? slash + 1 : sourceFile;
    internal_log_err(std::string(name) + " (" + std::to_string(sourceLine) + "): " + text + "\n");
}

#pragma once

#include <string>
#include <sys/types.h>

// Replaces the file at path with bytes: written to a private temporary file beside it,
// flushed to disk and renamed over it, so that a crash or a full disk never leaves a
// truncated file. The new file gets the given permission bits. Returns 0 on success, else
// the errno of the step that failed (the old file is then left as it was).
int writeFileAtomically(const std::string &path, const std::string &bytes, mode_t mode);

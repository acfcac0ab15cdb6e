/*
 * Writes the bytes to a new file in the target's own folder, so that both lie on one file system,
 * as rename needs, and moves it into place last. The first error is kept in err; after it, the
 * remaining steps only close and delete the temporary file.
 */
#include "core/atomicfile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

int writeFileAtomically(const std::string &path, const std::string &bytes, mode_t mode)
{
    std::string tmpl = path + ".XXXXXX";
    std::vector<char> tmpName(tmpl.begin(), tmpl.end());
    tmpName.push_back('\0');

    const int fd = ::mkstemp(tmpName.data());
    if (fd < 0)
        return errno;
    ::fchmod(fd, mode);
    const char *data = bytes.data();
    size_t left = bytes.size();
    int err = 0;
    // write may take fewer bytes than asked, so data and left move on by n until all are written.
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && std::rename(tmpName.data(), path.c_str()) != 0)
        err = errno;
    if (err != 0)
        ::unlink(tmpName.data());
    return err;
}

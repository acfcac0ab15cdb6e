/*
 * Provides one process-wide mutex, constructed on first use.
 */
#include "core/threadhandoff.h"

std::mutex &raceDetectorHandOffLock()
{
    static std::mutex lock;
    return lock;
}

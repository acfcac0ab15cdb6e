#include "core/threadhandoff.h"

std::mutex &threadHandOffLock()
{
    static std::mutex lock;
    return lock;
}

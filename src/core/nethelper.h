#pragma once

// Fixed numbers of the network side.
class NetHelper
{
public:
    // Cached avatar files kept before the oldest are removed.
    static unsigned GetMaxNumberOfAvatarFiles() { return 256; }
    // Age in seconds after which a cached avatar file is removed (7 days).
    static unsigned GetMaxAvatarCacheAgeSec() { return 604800; }
    // Seconds for which the server locks an address after a login attempt.
    static unsigned GetLoginLockSec() { return 1; }
};

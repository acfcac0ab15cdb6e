#pragma once

// The lobby's view of a server table. The table class is built beside the lobby; until it is
// part of the tree the lobby's calls into tables are left out of the build.
#if __has_include("net/servergame/servergame.h")
#include "net/servergame/servergame.h"
#define TAVOLEX_HAVE_SERVERGAME 1
#else
#define TAVOLEX_HAVE_SERVERGAME 0
#endif

#pragma once

// The server modes are the lobby's; the table only reads them.
#include "net/server/servermode.h"

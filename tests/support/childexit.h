#pragma once

#include <chrono>

#include <sys/types.h>

// Waits for a child process to end, up to the time-out (a loaded machine may take a while);
// one still running then is killed. True when it ended by itself, with its wait status.
bool waitForChildExit(pid_t pid, int &status, std::chrono::milliseconds timeout = std::chrono::seconds(10));

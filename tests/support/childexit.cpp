/*
 * Polls for a child's exit every 10 ms with a non-blocking waitpid and kills it once the deadline
 * has passed.
 */
#include "support/childexit.h"

#include <csignal>
#include <thread>

#include <sys/wait.h>

bool waitForChildExit(pid_t pid, int &status, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // Blocks until the killed child is reaped, so that no zombie stays behind.
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

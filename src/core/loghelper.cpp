#include "core/loghelper.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>
#include <pthread.h>

#include "core/writefailurenotice.h"

namespace {

std::atomic<int> g_debugLevel{1};

struct DebugLogFile {
    std::mutex mutex;
    std::ofstream stream;
    std::string path; // fixed by the first init with a folder; empty: no debug log
    bool open = false;
    WriteFailureNotice notice{"the debug log"};
};

DebugLogFile &debugLogFile()
{
    static DebugLogFile file;
    return file;
}

// Appends one line, opening the file first when it is not open. A failed write closes it,
// so that the next line tries afresh (a folder made writable, space freed) and a file that
// cannot be written is told once on the console instead of failing in silence. Caller
// holds the mutex.
void appendLine(DebugLogFile &file, const std::string &line)
{
    errno = 0;
    if (!file.open) {
        file.stream.clear();
        file.stream.open(file.path, std::ios::out | std::ios::app);
        file.open = file.stream.is_open();
    }
    if (file.open) {
        file.stream << line << '\n';
        file.stream.flush();
        if (file.stream) {
            file.notice.Succeeded();
            return;
        }
    }
    const int error = errno;
    file.stream.close();
    file.stream.clear();
    file.open = false;
    file.notice.Failed(file.path, error);
}

} // namespace

std::string loghelper_time_prefix()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto sinceEpoch = now.time_since_epoch();
    const std::time_t seconds = system_clock::to_time_t(now);
    const long millis = static_cast<long>(duration_cast<milliseconds>(sinceEpoch).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
    char buf[96];
    std::snprintf(buf, sizeof(buf), "%s.%03ld [t%p] ", stamp, millis < 0 ? millis + 1000 : millis,
                  reinterpret_cast<void *>(pthread_self()));
    return buf;
}

// The first call with a folder fixes the file for the process; later calls only change the
// level. A file that cannot be written is tried again with each later line.
void loghelper_init(const std::string &folder, int debugLevel)
{
    g_debugLevel = debugLevel;
    DebugLogFile &file = debugLogFile();
    std::lock_guard<std::mutex> lock(file.mutex);
    if (!file.path.empty() || folder.empty())
        return;
    std::string path = folder;
    const char last = path.back();
    if (last != '/' && last != '\\')
        path += '/';
    path += "tavolex-debug.log";
    file.path = path;
    appendLine(file, loghelper_time_prefix() + "==== Tavolex client debug log started ====");
}

void loghelper_write_raw(const std::string &text)
{
    DebugLogFile &file = debugLogFile();
    std::lock_guard<std::mutex> lock(file.mutex);
    if (file.path.empty())
        return;
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    appendLine(file, loghelper_time_prefix() + line);
}

void internal_log_err(const std::string &text)
{
    std::cerr << text << std::flush;
    loghelper_write_raw("[ERR] " + text);
}

void internal_log_msg(const std::string &text)
{
    if (g_debugLevel != 0)
        std::cout << text << std::flush;
    loghelper_write_raw("[MSG] " + text);
}

void internal_log_level(const std::string &text, int msgLevel)
{
    if (g_debugLevel >= msgLevel)
        std::cout << text << std::flush;
    loghelper_write_raw("[V" + std::to_string(msgLevel) + "] " + text);
}

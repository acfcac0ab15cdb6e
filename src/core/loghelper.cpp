#include "core/loghelper.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>
#include <pthread.h>

namespace {

std::atomic<int> g_debugLevel{1};

struct DebugLogFile {
    std::mutex mutex;
    std::ofstream stream;
    bool open = false;
};

DebugLogFile &debugLogFile()
{
    static DebugLogFile file;
    return file;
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

void loghelper_init(const std::string &folder, int debugLevel)
{
    g_debugLevel = debugLevel;
    DebugLogFile &file = debugLogFile();
    std::lock_guard<std::mutex> lock(file.mutex);
    if (file.open || folder.empty())
        return;
    std::string path = folder;
    const char last = path.back();
    if (last != '/' && last != '\\')
        path += '/';
    path += "tavolex-debug.log";
    file.stream.open(path, std::ios::out | std::ios::app);
    if (!file.stream.is_open())
        return;
    file.open = true;
    file.stream << loghelper_time_prefix() << "==== Tavolex client debug log started ====" << '\n';
    file.stream.flush();
}

void loghelper_write_raw(const std::string &text)
{
    DebugLogFile &file = debugLogFile();
    std::lock_guard<std::mutex> lock(file.mutex);
    if (!file.open)
        return;
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    file.stream << loghelper_time_prefix() << line << '\n';
    file.stream.flush();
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

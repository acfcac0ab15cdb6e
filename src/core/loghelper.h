#pragma once

#include <string>

// Console diagnostics shared by every layer. Callers end their texts with a newline;
// nothing is added on the console. Lines also go, stamped, to the debug log file once
// loghelper_init has opened one.

// Sets the verbosity (default 1) and opens "<folder>/tavolex-debug.log" for appending.
// The file opens at most once per process; later calls only change the level.
void loghelper_init(const std::string &folder, int debugLevel);
// Appends one stamped line to the debug log file when it is open.
void loghelper_write_raw(const std::string &text);

// Errors: standard error at every level.
void internal_log_err(const std::string &text);
// Messages: standard output unless the level is 0.
void internal_log_msg(const std::string &text);
// Verbose lines: standard output when the level is at least msgLevel.
void internal_log_level(const std::string &text, int msgLevel);

// The stamp that begins every file line: "YYYY-MM-DD HH:MM:SS.mmm [t0x...] ".
std::string loghelper_time_prefix();

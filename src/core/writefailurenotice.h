#pragma once

#include <string>

// Tells the console that a file the program keeps writing cannot be written: once when a run
// of failures begins, and again only after a write in between has worked, so that a file
// retried every few seconds neither fails unnoticed nor floods the console. Callers
// serialise the calls (the writer's own lock).
class WriteFailureNotice
{
public:
    // `what` names the file in the line, e.g. "the debug log".
    explicit WriteFailureNotice(std::string what) : m_what(std::move(what)) {}

    // A write of `path` failed with the system error `errorNumber` (0 when unknown). Returns
    // whether this call printed the line.
    bool Failed(const std::string &path, int errorNumber);
    // A write worked: the next failure is a new run and is told again.
    void Succeeded() { m_told = false; }

private:
    std::string m_what;
    bool m_told = false;
};

#pragma once

#include <string>

// Writes one diagnostic error line that begins with the source position, as engine lines
// do: "<file name> (<line>): <text>", followed by a line break.
void logErrorAt(const char *sourceFile, int sourceLine, const std::string &text);

#pragma once

// Helpers shared by the table window's source files; not for use outside them.

#include <QString>
#include <string>

namespace gameTableText {

// Names, paths and texts from the engine and the config file are UTF-8.
inline QString fromUtf8(const std::string &s)
{
    return QString::fromUtf8(s.c_str());
}

} // namespace gameTableText

using gameTableText::fromUtf8;

#pragma once

#include <Qt>

// The game setup dialogs carry a title bar with a close button only.
inline Qt::WindowFlags setupDialogWindowFlags()
{
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowCloseButtonHint;
}

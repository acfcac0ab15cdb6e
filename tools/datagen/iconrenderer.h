#pragma once
#include "paintkit.h"

namespace datagen {

// Renders an icon of the Breeze theme (relative path below /usr/share/icons/breeze/) to a
// square picture of the given size.
QImage renderBreezeIcon(const QString &relativePath, int size);

// Fills the resource folder: gfx/*.png (icons), gfx/loader.gif, cflags/*.png (country flags),
// and writes the resource collection file tavolex_gfx.qrc listing all of them.
void buildResources(const Paths &paths);

} // namespace datagen

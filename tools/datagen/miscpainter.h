#pragma once
#include "paintkit.h"

#include <QList>

namespace datagen {

QImage chipLogo(int size);
QImage trophy(int size);
QList<QImage> spinnerFrames(int size);
QImage unknownFlag();

// gfx/gui/misc/ (window icon, splash, start window background, blank, small icons).
void buildMiscPictures(const Paths &paths);
// gfx/avatars/default/people/ and misc/: PNG files named by the MD5 of their bytes.
// Returns the relative paths in display order.
QStringList buildAvatars(const Paths &paths);

} // namespace datagen

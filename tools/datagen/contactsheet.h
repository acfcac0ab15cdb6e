#pragma once
#include "paintkit.h"

namespace datagen {

// One picture that shows every generated picture at a glance: mock-ups of the table
// styles, the style pictures, the decks, action pictures, icons, avatars and flags.
QImage contactSheet(const QString &dataDir, const QString &resourceDir);

} // namespace datagen

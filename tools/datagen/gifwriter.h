#pragma once
#include <QImage>
#include <QList>
#include <QString>

namespace datagen {

// Writes an endlessly looping animated GIF (Qt has no GIF writer). Pixels with alpha below
// one half become transparent; the frames may use at most 255 distinct colours. The image
// data is stored with LZW clear codes only, which every decoder reads.
void writeGif(const QList<QImage> &frames, int delayCentiseconds, const QString &path);

} // namespace datagen

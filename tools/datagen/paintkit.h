#pragma once
// Small drawing helpers shared by the painters of the data generator. Everything here is
// deterministic: no clock, no system randomness, fonts loaded from fixed package files.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QString>
#include <cstdint>

class QPainter;

namespace datagen {

// Where the generator reads its sources and writes its results.
struct Paths {
    QString source;     // data/ in the repository (style files, texts)
    QString data;       // the data folder being assembled
    QString resources;  // the folder from which the embedded resources are compiled
};

// Fixed-seed generator so that two builds produce the same bytes.
class Lcg {
public:
    explicit Lcg(uint32_t seed) : state(seed) {}
    uint32_t next() { state = state * 1664525u + 1013904223u; return state >> 8; }
    double unit() { return double(next() & 0xffffff) / double(0x1000000); }
private:
    uint32_t state;
};

QImage newImage(int w, int h);
void savePng(const QImage &img, const QString &path);
void copyFile(const QString &from, const QString &to);
void writeText(const QString &path, const QByteArray &content);

// Fonts are loaded from the Debian font files at start-up; these return the families.
void loadFonts();
QFont sansFont(double pixelSize, bool bold);
QFont emojiFont(double pixelSize);

QColor lighter(const QColor &c, int percent);
QColor mix(const QColor &a, const QColor &b, double t);

// A text laid out as a path with its visual centre at `centre`.
QPainterPath centredTextPath(const QString &text, const QFont &font, QPointF centre);
// A rounded "pill" button face with gloss, used by the action and show-cards buttons.
void paintPill(QPainter &p, const QRectF &r, const QColor &top, const QColor &bottom,
               bool highlighted, bool checked);
// Adds fine grain to an opaque or translucent picture (felt, wood).
void addGrain(QImage &img, uint32_t seed, int amplitude);

} // namespace datagen

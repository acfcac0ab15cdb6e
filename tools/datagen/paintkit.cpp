/*
 * Supplies the image, file, font, colour and text primitives that the painters build on. Pictures
 * start in newImage or an equivalent premultiplied image, are painted on, may get grain from
 * addGrain, and leave through savePng. The font family names are the only shared state: loadFonts
 * fills them, and sansFont and emojiFont read them, so it must run before text is drawn. Failed
 * loads and writes throw std::runtime_error.
 */
#include "paintkit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <stdexcept>

namespace datagen {

namespace {
// Empty until loadFonts has run. A font made from an empty family would fall back to whatever the
// system picks, and the output would then vary between machines.
QString sansFamily;
QString sansBoldFamily;
QString emojiFamily;

// Registers the file with the application, which needs a running QGuiApplication, and returns the
// first family the file declares.
QString addFont(const QString &file)
{
    const int id = QFontDatabase::addApplicationFont(file);
    if (id < 0)
        throw std::runtime_error("cannot load font " + file.toStdString());
    return QFontDatabase::applicationFontFamilies(id).value(0);
}
} // namespace

QImage newImage(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // QImage leaves its pixels undefined, so the fill is what makes the picture start transparent.
    img.fill(Qt::transparent);
    return img;
}

void savePng(const QImage &img, const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImageWriter writer(path, "png");
    // Straight alpha keeps the files independent of the painting format.
    if (!writer.write(img.convertToFormat(QImage::Format_ARGB32)))
        throw std::runtime_error("cannot write " + path.toStdString() + ": " +
                                 writer.errorString().toStdString());
}

// Replaces the target if it exists, because QFile::copy refuses to overwrite.
void copyFile(const QString &from, const QString &to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw std::runtime_error("cannot copy " + from.toStdString() + " to " + to.toStdString());
    // QFile::copy carries the source's permissions over. Setting them here keeps a read-only
    // source from producing a read-only copy.
    QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

void writeText(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A short write counts as a failure too, so a truncated file does not go unnoticed.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

void loadFonts()
{
    sansFamily = addFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    sansBoldFamily = addFont("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    emojiFamily = addFont("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");
}

QFont sansFont(double pixelSize, bool bold)
{
    QFont f(bold ? sansBoldFamily : sansFamily);
    // Pixel sizes are whole numbers of at least 1, so requests are rounded: 8.5 becomes 9.
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QFont emojiFont(double pixelSize)
{
    QFont f(emojiFamily);
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    return f;
}

QColor lighter(const QColor &c, int percent)
{
    // The white takes over the alpha of c, so only the colour moves and the transparency stays. A
    // channel of 100 lightened by 30 percent becomes about 146.
    return mix(c, QColor(255, 255, 255, c.alpha()), percent / 100.0);
}

// Interpolates each channel, alpha included; 0 gives a and 1 gives b. Nothing clamps t, so callers
// keep it within that range.
QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
                            a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t,
                            a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// Centres the box of the drawn outlines, not the line height or the advance width, so a short
// label sits in the optical middle whatever its letters are.
QPainterPath centredTextPath(const QString &text, const QFont &font, QPointF centre)
{
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF box = path.boundingRect();
    path.translate(centre - box.center());
    return path;
}

void paintPill(QPainter &p, const QRectF &r, const QColor &top, const QColor &bottom,
               bool highlighted, bool checked)
{
    // Low buttons get fully round ends and taller ones stop at 12: a height of 21.5 gives 10.75, a
    // height of 39.5 gives 12.
    const double radius = qMin(r.height() / 2.0, 12.0);
    QColor t = highlighted ? lighter(top, 18) : top;
    QColor b = highlighted ? lighter(bottom, 18) : bottom;

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // soft shadow below the face
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    // The shadow reaches 1.5 pixels below r, so the caller's image needs that margin.
    p.drawRoundedRect(r.translated(0, 1.5), radius, radius);

    QLinearGradient face(r.topLeft(), r.bottomLeft());
    face.setColorAt(0, t);
    face.setColorAt(1, b);
    p.setBrush(face);
    p.setPen(QPen(b.darker(150), 1.0));
    p.drawRoundedRect(r, radius, radius);

    // gloss on the upper half
    QRectF gloss = r.adjusted(2, 1.5, -2, -r.height() / 2.0);
    QLinearGradient g(gloss.topLeft(), gloss.bottomLeft());
    g.setColorAt(0, QColor(255, 255, 255, highlighted ? 95 : 70));
    g.setColorAt(1, QColor(255, 255, 255, 8));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(gloss, radius - 2, radius - 2);

    if (checked) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 216, 74), 2.0));
        // The ring is inset by 1.5 with a pen of 2, so it stays inside the face and a checked
        // button is no larger than an unchecked one.
        p.drawRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1.5, radius - 1.5);
    }
    p.restore();
}

// Needs a 32-bit premultiplied image with no painter active on it. The same seed, size and
// transparent areas give the same grain.
void addGrain(QImage &img, uint32_t seed, int amplitude)
{
    Lcg rng(seed);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = line[x];
            const int a = qAlpha(px);
            if (a == 0)
                continue;
            // One offset serves all three channels, so the grain alters brightness and hardly the
            // hue. Amplitude 5 gives -5 to 5.
            const int d = int(rng.next() % (2 * amplitude + 1)) - amplitude;
            // A premultiplied channel may not exceed its alpha: with alpha 100, a channel of 98
            // plus 5 is held at 100.
            auto clampTo = [a](int v) { return qBound(0, v, a); };
            line[x] = qRgba(clampTo(qRed(px) + d), clampTo(qGreen(px) + d),
                            clampTo(qBlue(px) + d), a);
        }
    }
}

} // namespace datagen

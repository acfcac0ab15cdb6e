/*
 * Paints the generator's small pictures and the built-in avatars, returning some as images and
 * writing others as PNG files below the data folder. The two build functions do the writing: they
 * paint into a QImage, end the painter and hand the image to savePng, directly or through
 * saveByDigest. loadFonts must have run first, because the spade, the question mark, the titles
 * and the emoji are text. buildMiscPictures also reads card pictures back from the data folder, so
 * the default deck has to be there before it runs.
 */
#include "miscpainter.h"

#include "cardpainter.h"
#include "iconrenderer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>
#include <stdexcept>

namespace datagen {

namespace {

// Every measure is a fraction of r, so the same code serves the 128 pixel icon and the 20 pixel
// chips. The layers go from the shadow upwards and each covers part of the one before. The shadow
// reaches 1.08 r below the centre, so the caller must leave that much room. The outer save and
// restore keep the caller's pen, brush and hints unchanged.
void paintChip(QPainter &p, QPointF c, double r, const QColor &colour, bool withSpade)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 80));
    p.drawEllipse(c + QPointF(0, r * 0.08), r, r);
    QRadialGradient g(c - QPointF(r * 0.3, r * 0.35), r * 1.5);
    g.setColorAt(0, lighter(colour, 30));
    g.setColorAt(1, colour.darker(140));
    p.setBrush(g);
    p.setPen(QPen(colour.darker(180), r * 0.03));
    p.drawEllipse(c, r, r);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 248, 240));
    for (int i = 0; i < 6; ++i) {
        p.save();
        p.translate(c);
        p.rotate(i * 60);
        // The insert is drawn once at twelve o'clock and turned in steps of 60 degrees. It ends
        // 0.68 r from the centre, just where the dashed ring's outer edge lies.
        p.drawRoundedRect(QRectF(-r * 0.13, -r * 0.98, r * 0.26, r * 0.3), r * 0.04, r * 0.04);
        p.restore();
    }
    p.setPen(QPen(QColor(250, 248, 240, 210), r * 0.04, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.66, r * 0.66);
    QRadialGradient inner(c - QPointF(r * 0.15, r * 0.2), r * 0.7);
    inner.setColorAt(0, QColor(255, 255, 252));
    inner.setColorAt(1, QColor(222, 220, 210));
    p.setPen(Qt::NoPen);
    p.setBrush(inner);
    p.drawEllipse(c, r * 0.52, r * 0.52);
    if (withSpade) {
        p.setBrush(QColor(24, 24, 26));
        p.drawPath(centredTextPath(QString(QChar(0x2660)), sansFont(r * 0.78, false), c));
    }
    p.restore();
}

// Draws one emoji centred on a rounded gradient tile. The glyph's own margins are measured and
// dropped first, so that wide, narrow and off-centre glyphs all fill the tile to the same extent.
QImage emojiAvatar(const QString &emoji, const QColor &background, int size)
{
    QImage img = newImage(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QLinearGradient bg(0, 0, size, size);
    bg.setColorAt(0, lighter(background, 25));
    bg.setColorAt(1, background.darker(135));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(0, 0, size, size), size * 0.14, size * 0.14);
    // Colour emoji glyphs are bitmaps: draw them large on a layer, then scale down smoothly.
    QImage glyph = newImage(160, 160);
    QPainter gp(&glyph);
    gp.setFont(emojiFont(109));
    gp.drawText(QRectF(0, 0, 160, 160), Qt::AlignCenter, emoji);
    gp.end();
    // Finds the bounding box of the drawn pixels. The first hit replaces the null box, later ones
    // enlarge it. Alpha of 8 or less counts as empty, so a faint fringe does not make the glyph
    // look larger than it is.
    const QRect used = [&] {
        QRect box;
        for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x)
                if (qAlpha(glyph.pixel(x, y)) > 8)
                    box |= QRect(x, y, 1, 1);
        return box;
    }();
    // An empty box would also make the scale below divide by zero.
    if (used.isEmpty())
        throw std::runtime_error("emoji font drew nothing for an avatar");
    const double target = size * 0.74;
    // The longer side is fitted to 74 percent of the tile. With size 100 and a box of 136 x 128
    // the scale is 0.544, which gives about 74 x 69.6 placed at (13, 17.2).
    const double scale = target / qMax(used.width(), used.height());
    const QSizeF drawn(used.width() * scale, used.height() * scale);
    p.drawImage(QRectF(QPointF((size - drawn.width()) / 2, (size - drawn.height()) / 2 + size * 0.02), drawn),
                glyph, used);
    p.end();
    return img;
}

// The name depends on the encoded bytes, so the picture is saved under a temporary name, read
// back, hashed and then renamed. dataDir and relFolder must both end in a slash. Identical
// pictures end up as one file and return the same path. A file of exactly 30720 bytes still
// passes.
QString saveByDigest(const QImage &img, const QString &dataDir, const QString &relFolder)
{
    const QString tmp = dataDir + relFolder + "avatar.tmp.png";
    savePng(img, tmp);
    QFile f(tmp);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot reread avatar");
    const QByteArray bytes = f.readAll();
    f.close();
    // Avatars travel over the network, which refuses files above 30720 bytes.
    if (bytes.size() > 30720)
        throw std::runtime_error("avatar larger than 30720 bytes");
    const QString name = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()) + ".png";
    // QFile::rename does not overwrite, so a file already bearing this digest has to go first.
    QFile::remove(dataDir + relFolder + name);
    if (!QFile::rename(tmp, dataDir + relFolder + name))
        throw std::runtime_error("cannot name avatar");
    return relFolder + name;
}

} // namespace

QImage chipLogo(int size)
{
    QImage img = newImage(size, size);
    QPainter p(&img);
    // The centre sits 2 percent above the middle to balance the shadow: the chip starts at 3
    // percent of the height and the shadow ends at 96.6 percent.
    paintChip(p, QPointF(size / 2.0, size / 2.0 - size * 0.02), size * 0.45, QColor(180, 30, 40), true);
    p.end();
    return img;
}

QImage trophy(int size)
{
    QImage img = newImage(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on coordinates are on a 48 x 48 grid, pen widths included.
    p.scale(size / 48.0, size / 48.0);
    QLinearGradient gold(8, 0, 40, 0);
    gold.setColorAt(0, QColor(255, 214, 90));
    gold.setColorAt(0.5, QColor(240, 180, 30));
    gold.setColorAt(1, QColor(190, 130, 10));
    p.setPen(QPen(QColor(140, 90, 0), 1.2));
    p.setBrush(Qt::NoBrush);
    // drawArc counts sixteenths of a degree anticlockwise from three o'clock. Starting at 90 and
    // sweeping 180 degrees gives the left half of the ellipse; starting at -90 gives the right
    // half.
    p.drawArc(QRectF(4, 9, 12, 14), 90 * 16, 180 * 16);
    p.drawArc(QRectF(32, 9, 12, 14), -90 * 16, 180 * 16);
    p.setBrush(gold);
    QPainterPath cup;
    cup.moveTo(11, 6);
    cup.lineTo(37, 6);
    cup.cubicTo(37, 22, 31, 29, 24, 30);
    cup.cubicTo(17, 29, 11, 22, 11, 6);
    p.drawPath(cup);
    p.drawRect(QRectF(21.5, 30, 5, 7));
    p.drawRoundedRect(QRectF(14, 37, 20, 6), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 110));
    p.drawEllipse(QRectF(15, 9, 5, 10));
    p.end();
    return img;
}

// Returns one frame per dot, and the brightest blue dot moves one place clockwise from frame to
// frame. After frame 11 it is back at the top, so the list can be looped without a jump.
QList<QImage> spinnerFrames(int size)
{
    QList<QImage> frames;
    const int dots = 12;
    for (int f = 0; f < dots; ++f) {
        QImage img = newImage(size, size);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < dots; ++i) {
            // Number of frames since dot i was the leading one; adding dots keeps the remainder
            // from going negative. In frame 5 dot 2 has age 3 and is half faded, while in frame 2
            // dot 5 has age 9 and is fully grey.
            const int age = (f - i + dots) % dots;
            const double a = 2 * M_PI * i / dots - M_PI / 2;
            const QPointF c(size / 2.0 + std::cos(a) * size * 0.36, size / 2.0 + std::sin(a) * size * 0.36);
            p.setBrush(mix(QColor(40, 120, 200), QColor(200, 210, 220), qMin(1.0, age / 6.0)));
            p.drawEllipse(c, size * 0.08, size * 0.08);
        }
        p.end();
        frames << img;
    }
    return frames;
}

QImage unknownFlag()
{
    QImage img = newImage(16, 11);
    QPainter p(&img);
    p.fillRect(QRect(0, 0, 16, 11), QColor(200, 200, 204));
    p.setPen(QColor(120, 120, 126));
    // A one pixel pen adds a pixel to the right and below, so 15 x 10 frames the whole 16 x 11
    // picture. Antialiasing is switched on only afterwards, which keeps this frame crisp.
    p.drawRect(QRect(0, 0, 15, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 70, 76));
    p.setRenderHint(QPainter::Antialiasing);
    p.drawPath(centredTextPath("?", sansFont(9, true), QPointF(8, 5.5)));
    p.end();
    return img;
}

void buildMiscPictures(const Paths &paths)
{
    const QString misc = paths.data + "/gfx/gui/misc/";

    QImage blank = newImage(1, 1);
    savePng(blank, misc + "1px.png");
    savePng(chipLogo(128), misc + "windowicon.png");
    savePng(renderBreezeIcon("actions/16/document-open.svg", 16), misc + "fileopen16.png");
    savePng(renderBreezeIcon("emblems/16/rating.svg", 16), misc + "rating.png");

    // Splash: felt, chip and name; the splash writes the version in the lower left itself.
    {
        const int w = 600, h = 340;
        QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QRadialGradient felt(QPointF(w / 2.0, h * 0.45), w * 0.7);
        felt.setColorAt(0, QColor(46, 138, 80));
        felt.setColorAt(1, QColor(8, 44, 22));
        // The image starts with undefined pixels; this opaque fill sets all of them.
        p.fillRect(img.rect(), felt);
        p.setPen(QPen(QColor(242, 201, 76, 120), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(10, 10, w - 20, h - 20), 14, 14);
        // The large chip comes first because the two smaller ones overlap its lower part.
        paintChip(p, QPointF(150, 150), 78, QColor(180, 30, 40), true);
        paintChip(p, QPointF(118, 226), 40, QColor(40, 90, 190), false);
        paintChip(p, QPointF(196, 236), 34, QColor(30, 30, 34), false);
        const QPainterPath title = centredTextPath("Tavolex", sansFont(64, true), QPointF(410, 140));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 110));
        p.drawPath(title.translated(2, 3));
        p.setBrush(QColor(252, 246, 228));
        p.drawPath(title);
        p.setBrush(QColor(242, 201, 76));
        p.drawPath(centredTextPath("TEXAS HOLD'EM POKER", sansFont(17, true), QPointF(410, 196)));
        p.end();
        // The grain writes to the pixels directly, so the painter has to be finished.
        addGrain(img, 0x5eed10u, 4);
        savePng(img, misc + "welcometavolex10_desktop.png");
    }

    // Start window background: a fan of cards and chips at the bottom centre; the upper
    // part stays transparent so the window's own palette shows through.
    {
        const int w = 450, h = 330;
        QImage img = newImage(w, h);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The gradient's centre lies 60 pixels below the picture at y = 390. With a radius of 300
        // it has faded out completely by y = 90.
        QRadialGradient felt(QPointF(w / 2.0, h + 60), 300);
        felt.setColorAt(0, QColor(40, 128, 72, 255));
        felt.setColorAt(0.55, QColor(20, 80, 42, 200));
        felt.setColorAt(1, QColor(20, 80, 42, 0));
        p.fillRect(img.rect(), felt);
        const QString deck = paths.data + "/gfx/cards/default_800x480/";
        const int fan[] = {51, 38, 25, 12, 50};
        for (int i = 0; i < 5; ++i) {
            p.save();
            // All five cards turn about one point 50 pixels below the picture, from -24 to 24
            // degrees. The middle card, at 0 degrees, spans y = 190 to 304.
            p.translate(w / 2.0, h + 50);
            p.rotate(-24 + i * 12);
            // A file that cannot be loaded gives a null image, which draws nothing and raises no
            // error.
            const QImage card(deck + QString::number(fan[i]) + ".png");
            p.drawImage(QRectF(-36, -190, 72, 114), card);
            p.restore();
        }
        paintChip(p, QPointF(92, h - 34), 26, QColor(180, 30, 40), false);
        paintChip(p, QPointF(130, h - 22), 20, QColor(40, 90, 190), false);
        paintChip(p, QPointF(360, h - 30), 24, QColor(30, 30, 34), false);
        p.end();
        savePng(img, misc + "startwindowbg10_desktop.png");
    }
}

// Rebuilds the avatar folder and lists the people first, then the miscellaneous pictures, in table
// order. Several entries join code points with U+200D and must stay in one string to be drawn as a
// single glyph.
QStringList buildAvatars(const Paths &paths)
{
    // Built-in avatars: people and miscellaneous pictures drawn from the colour emoji font.
    static const char *people[] = {
        "\U0001F468", "\U0001F469\U0001F3FB", "\U0001F9D1\U0001F3FD", "\U0001F474\U0001F3FC",
        "\U0001F475\U0001F3FE", "\U0001F466\U0001F3FF", "\U0001F467\U0001F3FB", "\U0001F9D4\U0001F3FD",
        "\U0001F471\U0001F3FC", "\U0001F471\u200D\u2640\uFE0F", "\U0001F469\u200D\U0001F9B0",
        "\U0001F468\U0001F3FE\u200D\U0001F9B1", "\U0001F469\U0001F3FF\u200D\U0001F9B1",
        "\U0001F469\U0001F3FC\u200D\U0001F9B3", "\U0001F468\u200D\U0001F9B3", "\U0001F468\U0001F3FD\u200D\U0001F9B2",
        "\U0001F9D5\U0001F3FD", "\U0001F473\U0001F3FE", "\U0001F472", "\U0001F920", "\U0001F575\uFE0F",
        "\U0001F478\U0001F3FC", "\U0001F934\U0001F3FE", "\U0001F9D9", "\U0001F9DB\U0001F3FB"};
    static const char *misc[] = {
        "\U0001F436", "\U0001F431", "\U0001F42D", "\U0001F439", "\U0001F430", "\U0001F98A", "\U0001F43B",
        "\U0001F43C", "\U0001F428", "\U0001F42F", "\U0001F981", "\U0001F42E", "\U0001F437", "\U0001F438",
        "\U0001F435", "\U0001F414", "\U0001F427", "\U0001F426", "\U0001F986", "\U0001F985", "\U0001F989",
        "\U0001F43A", "\U0001F417", "\U0001F434", "\U0001F984", "\U0001F41D", "\U0001F98B", "\U0001F40C",
        "\U0001F41E", "\U0001F422", "\U0001F40D", "\U0001F996", "\U0001F419", "\U0001F980", "\U0001F420",
        "\U0001F42C", "\U0001F433", "\U0001F988", "\U0001F40A", "\U0001F993", "\U0001F992", "\U0001F418",
        "\U0001F98F", "\U0001F42A", "\U0001F998", "\U0001F994", "\U0001F335", "\U0001F33B", "\U0001F340",
        "\U0001F344", "\U0001F319", "\u2B50", "\U0001F525", "\U0001F308", "\U0001F355", "\U0001F352",
        "\U0001F3B2", "\U0001F3AF", "\U0001F3B8", "\U0001F680", "\U0001F451", "\U0001F48E", "\U0001F3A9",
        "\U0001F47D"};
    // The loops below use the literal counts 25 and 64, so an added or removed entry has to change
    // both places.
    static_assert(sizeof(people) / sizeof(*people) == 25, "25 people avatars");
    static_assert(sizeof(misc) / sizeof(*misc) == 64, "64 miscellaneous avatars");

    QStringList result;
    // File names change with their content, so old avatars would otherwise pile up beside the new
    // ones.
    QDir(paths.data + "/gfx/avatars").removeRecursively();
    QDir().mkpath(paths.data + "/gfx/avatars/default/people");
    QDir().mkpath(paths.data + "/gfx/avatars/default/misc");
    const QString dataDir = paths.data + "/";
    for (int i = 0; i < 25; ++i) {
        // Stepping the hue by 137 degrees sets neighbours far apart: 0, 137, 274, 51. As 137 and
        // 360 share no factor, no hue repeats among the 25.
        const QColor bg = QColor::fromHsv((i * 137) % 360, 110, 170);
        result << saveByDigest(emojiAvatar(QString::fromUtf8(people[i]), bg, 100), dataDir,
                               "gfx/avatars/default/people/");
    }
    for (int i = 0; i < 64; ++i) {
        const QColor bg = QColor::fromHsv((i * 97 + 40) % 360, 90, 175);
        result << saveByDigest(emojiAvatar(QString::fromUtf8(misc[i]), bg, 100), dataDir,
                               "gfx/avatars/default/misc/");
    }
    return result;
}

} // namespace datagen

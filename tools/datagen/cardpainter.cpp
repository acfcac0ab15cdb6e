/*
 * Paints two drawn card decks with QPainter and converts a third from an SVG card theme, all under
 * the same file names. paintDeck walks the 52 suit and rank pairs, gives each a fresh image, lets
 * paintFace draw it and saves it by card code; paintBack then draws the shared reverse side.
 * renderSvgDeck runs rsvg-convert once per picture instead. The suit index links the glyphs, the
 * colours and the file numbers, so the tables here and DeckColours must keep one order.
 */
#include "cardpainter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QDir>
#include <QProcess>
#include <stdexcept>

namespace datagen {

namespace {

// Indexed by suit in the order diamonds, hearts, spades, clubs, the same as DeckColours::suit.
// Reordering one without the other would give a suit the wrong ink.
const QChar suitGlyph[4] = {QChar(0x2666), QChar(0x2665), QChar(0x2660), QChar(0x2663)};
const char *rankText[13] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};

// Lengths are multiples of s, the pixels per unit of a 48 x 76 card, so one set of numbers serves
// each scale. Only the large suit and the court plate are placed as fractions of w and h.
void paintFace(QPainter &p, int w, int h, double s, int suit, int rank, const DeckColours &colours)
{
    p.setRenderHint(QPainter::Antialiasing);
    // The half-unit inset leaves room for the border: a pen 0.8 units wide reaches 0.4 units
    // outside the rectangle and would otherwise be cut off at the picture edge.
    const QRectF card(0.5 * s, 0.5 * s, w - 1.0 * s, h - 1.0 * s);
    QLinearGradient paper(card.topLeft(), card.bottomRight());
    paper.setColorAt(0, QColor(255, 255, 253));
    paper.setColorAt(1, QColor(238, 238, 232));
    p.setPen(QPen(QColor(120, 120, 116), 0.8 * s));
    p.setBrush(paper);
    p.drawRoundedRect(card, 4.5 * s, 4.5 * s);

    const QColor ink = colours.suit[suit];
    p.setPen(Qt::NoPen);
    p.setBrush(ink);

    // Rank index, top left, as large as the corner allows.
    const QString rankStr = QString::fromLatin1(rankText[rank]);
    QFont rankFont = sansFont(24 * s, true);
    // Only "10" has two characters; pulling them together lessens the squeeze needed below.
    if (rankStr.size() > 1)
        rankFont.setLetterSpacing(QFont::AbsoluteSpacing, -2.2 * s);
    // The index is drawn as an outline, not as text, so that its real bounds can be measured,
    // narrowed and set exactly into the corner.
    QPainterPath rankPath;
    rankPath.addText(0, 0, rankFont, rankStr);
    QRectF box = rankPath.boundingRect();
    const double maxW = 27 * s;
    // Too wide an index is narrowed in x only, so it keeps its height. At s = 2 the limit is 54
    // pixels, and a 60 pixel outline is scaled by 0.9. The bounds are taken again because the
    // scaling also moves the left edge used for placing it.
    if (box.width() > maxW) {
        QTransform squeeze;
        squeeze.scale(maxW / box.width(), 1.0);
        rankPath = squeeze.map(rankPath);
        box = rankPath.boundingRect();
    }
    rankPath.translate(QPointF(4 * s, 3.5 * s) - box.topLeft());
    p.drawPath(rankPath);

    // Small suit under the index.
    const QPointF smallSuitCentre(4 * s + qMax(box.width(), 14.0 * s) / 2.0, 3.5 * s + box.height() + 9.5 * s);
    // The centre lies under the middle of the index, which counts as at least 14 units wide. At s
    // = 1 an index 10 wide gives x = 4 + 14 / 2 = 11, so a narrow one does not pull the symbol
    // towards the edge.
    p.drawPath(centredTextPath(QString(suitGlyph[suit]), sansFont(17 * s, false), smallSuitCentre));

    // Large suit lower right; courts carry a letter plate above it.
    const QPointF bigCentre(w * 0.64, h * 0.70);
    // Ranks 9, 10 and 11 are jack, queen and king; the ace is 12 and gets no plate.
    if (rank >= 9 && rank <= 11) {
        const QRectF plate(w * 0.47, h * 0.13, w * 0.44, h * 0.27);
        QLinearGradient g(plate.topLeft(), plate.bottomLeft());
        g.setColorAt(0, lighter(ink, 82));
        g.setColorAt(1, lighter(ink, 68));
        p.setBrush(g);
        p.setPen(QPen(lighter(ink, 40), 0.8 * s));
        p.drawRoundedRect(plate, 3 * s, 3 * s);
        // a crown marks the courts at a glance
        QPainterPath crown;
        const QPointF c = plate.center();
        const double cw = plate.width() * 0.62, ch = plate.height() * 0.5;
        // Runs from the bottom left corner up to the left point, through two valleys at mid-height
        // with the middle point between them, and down the right side; closing the path draws the
        // base.
        crown.moveTo(c.x() - cw / 2, c.y() + ch / 2);
        crown.lineTo(c.x() - cw / 2, c.y() - ch / 2);
        crown.lineTo(c.x() - cw / 4, c.y());
        crown.lineTo(c.x(), c.y() - ch / 2);
        crown.lineTo(c.x() + cw / 4, c.y());
        crown.lineTo(c.x() + cw / 2, c.y() - ch / 2);
        crown.lineTo(c.x() + cw / 2, c.y() + ch / 2);
        crown.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPath(crown);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // The ace, rank 12, has no plate above its suit and so takes a larger symbol.
    const double bigSize = rank == 12 ? 50 * s : 42 * s;
    p.drawPath(centredTextPath(QString(suitGlyph[suit]), sansFont(bigSize, false), bigCentre));
}

void paintBack(QPainter &p, int w, int h, double s, const QColor &colour)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(0.5 * s, 0.5 * s, w - 1.0 * s, h - 1.0 * s);
    p.setPen(QPen(QColor(120, 120, 116), 0.8 * s));
    p.setBrush(QColor(252, 252, 250));
    p.drawRoundedRect(card, 4.5 * s, 4.5 * s);

    const QRectF inner = card.adjusted(3.5 * s, 3.5 * s, -3.5 * s, -3.5 * s);
    QRadialGradient g(inner.center(), inner.height() * 0.7);
    g.setColorAt(0, lighter(colour, 12));
    g.setColorAt(1, colour.darker(125));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(inner, 3 * s, 3 * s);

    // diamond lattice
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(inner, 3 * s, 3 * s);
    p.setClipPath(clip);
    p.setPen(QPen(QColor(255, 255, 255, 46), 0.9 * s));
    const double step = 7 * s;
    // Each line shifts sideways by the full inner height on its way down or up, so the start lies
    // that far left of the panel to cover its corners too. At scale 2 the panel is 136 high and
    // begins at x = 8, so x runs from -128 in steps of 14; the clip cuts off what falls outside.
    for (double x = inner.left() - inner.height(); x < inner.right() + inner.height(); x += step) {
        p.drawLine(QPointF(x, inner.top()), QPointF(x + inner.height(), inner.bottom()));
        p.drawLine(QPointF(x, inner.bottom()), QPointF(x + inner.height(), inner.top()));
    }
    // Drops the clip together with the lattice pen before the frame and medallion are drawn.
    p.restore();
    p.setPen(QPen(QColor(255, 255, 255, 150), 0.9 * s));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(inner.adjusted(2 * s, 2 * s, -2 * s, -2 * s), 2 * s, 2 * s);

    // medallion
    const QPointF c = inner.center();
    p.setPen(QPen(QColor(255, 255, 255, 200), 1.2 * s));
    p.setBrush(colour.darker(140));
    p.drawEllipse(c, 13 * s, 13 * s);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawPath(centredTextPath(QString(QChar(0x2660)), sansFont(17 * s, false), c));
}

} // namespace

DeckColours twoColourDeck()
{
    return {{QColor(200, 16, 46), QColor(200, 16, 46), QColor(18, 18, 20), QColor(18, 18, 20)},
            QColor(150, 28, 34)};
}

DeckColours fourColourDeck()
{
    return {{QColor(22, 96, 200), QColor(200, 16, 46), QColor(18, 18, 20), QColor(20, 128, 52)},
            QColor(28, 70, 140)};
}

void paintDeck(const DeckColours &colours, const QString &folder, int scale)
{
    const int w = 48 * scale, h = 76 * scale;
    for (int suit = 0; suit < 4; ++suit) {
        for (int rank = 0; rank < 13; ++rank) {
            QImage img = newImage(w, h);
            QPainter p(&img);
            paintFace(p, w, h, scale, suit, rank, colours);
            // Painting has to be finished before the image is saved.
            p.end();
            // The folder is joined to the name as it stands and must end in a slash. The ace of
            // spades becomes 2 * 13 + 12 = 38.png.
            savePng(img, folder + QString::number(suit * 13 + rank) + ".png");
        }
    }
    QImage back = newImage(w, h);
    QPainter p(&back);
    paintBack(p, w, h, scale, colours.back);
    p.end();
    savePng(back, folder + "flipside.png");
}

void renderSvgDeck(const QString &svgzFile, const QString &folder, int w, int h)
{
    // QtSvg does not resolve the symbols these themes use; librsvg's converter does.
    const char *suitName[4] = {"diamond", "heart", "spade", "club"};
    // The theme calls the ace "1", but here it still comes last, so diamond_1 is written as
    // 12.png.
    const char *rankName[13] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "jack", "queen", "king", "1"};
    // The converter writes straight into this folder, so it must exist before the first card.
    QDir().mkpath(folder);
    auto render = [&](const QString &id, const QString &file) {
        QProcess rsvg;
        rsvg.start("rsvg-convert", {"-i", id, "-w", QString::number(w), "-h", QString::number(h),
                                    "-o", folder + file, svgzFile});
        // A false result from the wait covers both a program that could not start and one still
        // running after 60 seconds. The exit code is looked at only after a normal exit.
        if (!rsvg.waitForFinished(60000) || rsvg.exitStatus() != QProcess::NormalExit || rsvg.exitCode() != 0)
            throw std::runtime_error("rsvg-convert failed for card " + id.toStdString() + ": " +
                                     rsvg.readAllStandardError().toStdString());
        // Re-encode through Qt so that every PNG of the data folder is written the same way.
        const QImage img(folder + file);
        // Also catches a file that cannot be read, since a null image has size 0 x 0.
        if (img.size() != QSize(w, h))
            throw std::runtime_error("unexpected card size for " + id.toStdString());
        savePng(img, folder + file);
    };
    for (int suit = 0; suit < 4; ++suit)
        for (int rank = 0; rank < 13; ++rank)
            render(QString("%1_%2").arg(suitName[suit], rankName[rank]), QString::number(suit * 13 + rank) + ".png");
    render("back", "flipside.png");
}

} // namespace datagen

/*
 * Paints the pictures of a table style, the action labels, and a mock-up that puts them together.
 * A theme enters through paintTableStyle, which passes it or fixed colours to one helper per kind
 * of picture, and each helper saves its own PNG. tableMockup works the other way round and loads
 * those files from disk, so the style, the action pictures and the deck must be written before it
 * is called. Several sizes and file names are repeated between the helpers and the mock-up and
 * have to be changed together. Text is drawn as well, so loadFonts comes first.
 */
#include "tablepainter.h"

#include <QPainter>
#include <QRadialGradient>
#include <QLinearGradient>
#include <cmath>

namespace datagen {

namespace {

// Sizes of the widgets the pictures are drawn for (the table form).
constexpr int tableW = 1920, tableH = 1164;
// paintSeat places its plate and avatar ring with fixed numbers for 190 x 142, so a new seat size
// means new numbers there. tableMockup likewise repeats the button sizes as literals.
constexpr int seatW = 190, seatH = 142;
constexpr int bigButtonW = 168, bigButtonH = 43;
constexpr int allInW = 95, allInH = 25;

// Builds the table from back to front: felt, tiles, floor, rail, betting line, corner shade and
// grain. The order matters, since the floor and the rail cover the felt and tiles that were
// painted across the whole picture.
void paintTable(const TableTheme &t, const QString &path)
{
    QImage img(tableW, tableH, QImage::Format_ARGB32_Premultiplied);
    img.fill(t.feltEdge);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // Felt, lit from above the board.
    QRadialGradient light(QPointF(tableW / 2.0, tableH * 0.52), tableW * 0.62);
    light.setColorAt(0, t.feltCentre);
    // This stop darkens the felt a little faster than a straight blend would: 45 percent of the
    // way to the edge colour at 55 percent of the radius. A red channel going from 42 to 10 is
    // about 28 here.
    light.setColorAt(0.55, mix(t.feltCentre, t.feltEdge, 0.45));
    light.setColorAt(1, t.feltEdge);
    p.fillRect(img.rect(), light);

    if (t.tessellated) {
        // Faint hexagonal tiles woven into the cloth.
        p.setPen(QPen(QColor(255, 255, 255, 14), 1.2));
        const double s = 28;
        // Half the height of a flat-topped hexagon with side s, about 24.25 for s = 28.
        const double h = s * std::sqrt(3.0) / 2;
        // Rows and columns start at -1 and run past the far edges, so that tiles cut by the border
        // are drawn as well.
        for (int row = -1; row * h * 2 < tableH + 2 * h; ++row) {
            for (int col = -1; col * s * 3 < tableW + 3 * s; ++col) {
                // Two hexagons make up one repeating cell. The second is shifted by 1.5 s across
                // and h down, 42 and 24.25 pixels, which fits it between its neighbours without
                // gaps.
                for (int k = 0; k < 2; ++k) {
                    const double cx = col * s * 3 + k * s * 1.5;
                    const double cy = row * h * 2 + k * h;
                    QPolygonF hex;
                    for (int i = 0; i < 6; ++i)
                        hex << QPointF(cx + s * std::cos(M_PI / 3 * i), cy + s * std::sin(M_PI / 3 * i));
                    // The brush is still empty, so only the outlines appear. Neighbouring tiles
                    // both draw their common edge, which makes the lines a bit stronger than the
                    // pen's alpha alone.
                    p.drawPolygon(hex);
                }
            }
        }
    }

    // The near edge of the oval table: the control band lies below it.
    const QPointF centre(tableW / 2.0, tableH - 214 - 600);
    // The centre is at y = 350, so the felt ends at y = 950 in the middle, 214 pixels above the
    // bottom. With rx = 1300 the oval is wider than the picture: its ends are cut off, and at the
    // left and right borders the felt edge has risen to about y = 755.
    const double rx = 1300, ry = 600;
    const double railWidth = 34;

    QPainterPath outside;
    // The rectangle overshoots the picture by 10 pixels, so its own antialiased border stays out
    // of sight.
    outside.addRect(QRectF(-10, -10, tableW + 20, tableH + 20));
    QPainterPath railOuter;
    railOuter.addEllipse(centre, rx + railWidth, ry + railWidth);
    QPainterPath railInner;
    railInner.addEllipse(centre, rx, ry);

    // Floor below and beside the table.
    QLinearGradient floor(0, tableH - 260, 0, tableH);
    // The gradient runs from y = 904 to the bottom. Floor above that, at the sides, keeps the
    // lighter first colour.
    floor.setColorAt(0, t.floor.lighter(115));
    floor.setColorAt(1, t.floor.darker(140));
    p.fillPath(outside.subtracted(railOuter), floor);

    // Padded rail.
    QRadialGradient railShade(centre, rx + railWidth);
    railShade.setColorAt(rx / (rx + railWidth), t.rail.lighter(135));
    railShade.setColorAt(1, t.rail.darker(160));
    p.fillPath(railOuter.subtracted(railInner), railShade);
    // A thin highlight a little inside the middle of the rail makes it look rounded; the dark line
    // after it marks the seam between rail and felt.
    p.setPen(QPen(QColor(255, 255, 255, 40), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, rx + railWidth * 0.45, ry + railWidth * 0.45);
    p.setPen(QPen(QColor(0, 0, 0, 120), 3));
    p.drawEllipse(centre, rx, ry);

    // Betting line on the felt.
    QColor line = t.accent;
    // The line colour is a copy of the accent, so making it faint here does not touch the theme.
    line.setAlpha(55);
    p.setPen(QPen(line, 2.5));
    p.drawEllipse(centre, rx - 46, ry - 46);

    // Darken the far corners so the eye rests on the board.
    QRadialGradient vignette(QPointF(tableW / 2.0, tableH * 0.5), tableW * 0.75);
    // Shading starts 864 pixels from the centre, 0.6 of the 1440 radius. The corners are about
    // 1123 pixels away, so they get an alpha of roughly 54 and the full 120 is not reached inside
    // the picture.
    vignette.setColorAt(0.6, QColor(0, 0, 0, 0));
    vignette.setColorAt(1, QColor(0, 0, 0, 120));
    p.setPen(Qt::NoPen);
    p.fillRect(img.rect(), vignette);
    p.end();

    // This comes last so that felt, rail and floor share the same grain, and after p.end() because
    // the pixels are changed directly.
    addGrain(img, t.seed, 5);
    savePng(img, path);
}

// The top and bottom seats are vertical mirror images of each other: the avatar ring spans y = 11
// to 65 in one and 77 to 131 in the other, out of 142. tableMockup places names and avatars to
// match.
void paintSeat(const TableTheme &t, bool top, bool active, const QString &path)
{
    QImage img = newImage(seatW, seatH);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF panel(4, 4, seatW - 8, seatH - 8);

    if (active) {
        // glow around the seat to act
        for (int i = 4; i >= 1; --i) {
            QColor glow = t.accent;
            // The strokes narrow from 8 to 2 pixels while their alpha grows from 12 to 33, so the
            // glow is strongest on the outline. The widest one reaches 4 pixels outwards, which is
            // exactly the margin around the panel.
            glow.setAlpha(40 - i * 7);
            p.setPen(QPen(glow, i * 2.0));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(panel, 14, 14);
        }
    }
    QLinearGradient fill(panel.topLeft(), panel.bottomLeft());
    fill.setColorAt(0, active ? QColor(30, 40, 32, 200) : QColor(8, 14, 10, 165));
    // The active fill is lighter but less transparent. It goes over the inner half of the glow,
    // leaving mainly the outer half visible.
    fill.setColorAt(1, active ? QColor(10, 16, 12, 215) : QColor(0, 0, 0, 185));
    p.setBrush(fill);
    p.setPen(active ? QPen(t.accent, 2.5) : QPen(QColor(255, 255, 255, 48), 1.2));
    p.drawRoundedRect(panel, 14, 14);

    // Name plate behind name and cash.
    const QRectF plate = top ? QRectF(66, 9, 116, 32) : QRectF(66, 101, 116, 32);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 95));
    p.drawRoundedRect(plate, 7, 7);
    QColor edge = active ? t.accent : QColor(255, 255, 255, 30);
    // The accent comes with its own alpha, so the active edge is toned down here.
    edge.setAlpha(active ? 150 : 30);
    p.setPen(QPen(edge, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(plate, 7, 7);

    // Avatar ring.
    const QRectF avatar = top ? QRectF(11, 11, 54, 54) : QRectF(11, 77, 54, 54);
    p.setPen(QPen(active ? t.accent : QColor(255, 255, 255, 55), 1.5));
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawRoundedRect(avatar, 8, 8);
    p.end();
    savePng(img, path);
}

struct ButtonColours { QColor top, bottom; };

// Writes four files per button, named button_, the name, an underscore and the state, for example
// button_fold_checkedhover.png. The two flags cover every combination of hover and checked.
void paintButtonSet(const QString &folder, const QString &name, int w, int h, ButtonColours c)
{
    const struct { const char *suffix; bool hover; bool checked; } variants[] = {
        {"default", false, false}, {"hover", true, false},
        {"checked", false, true}, {"checkedhover", true, true}};
    for (const auto &v : variants) {
        QImage img = newImage(w, h);
        QPainter p(&img);
        // The margins make room for the outline and the shadow. At height 43 the face spans y = 1
        // to 40.5 and its shadow ends at 42.
        paintPill(p, QRectF(1.5, 1, w - 3, h - 3.5), c.top, c.bottom, v.hover, v.checked);
        p.end();
        savePng(img, folder + "button_" + name + "_" + v.suffix + ".png");
    }
}

// The three flags act independently: hover brightens the ring and the dot, pressed replaces the
// dark filling, and checked adds the dot. Ring and dot share the centre (6.5, 6.5).
void paintRadio(const TableTheme &t, const QString &path, bool checked, bool hover, bool pressed)
{
    QImage img = newImage(13, 13);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(1, 1, 11, 11);
    p.setPen(QPen(hover ? QColor(255, 255, 255) : QColor(200, 220, 205), 1.2));
    p.setBrush(pressed ? QColor(90, 100, 92) : QColor(10, 20, 14, 200));
    p.drawEllipse(ring);
    if (checked) {
        p.setPen(Qt::NoPen);
        p.setBrush(hover ? lighter(t.accent, 30) : t.accent);
        p.drawEllipse(QRectF(3.5, 3.5, 6, 6));
    }
    p.end();
    savePng(img, path);
}

// Pucks are drawn at twice the label size; the labels scale them smoothly.
void paintPuck(const QString &path, const QColor &face, const QColor &textColour, const QString &text)
{
    QImage img = newImage(80, 84);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The centre lies one pixel above the middle to leave space for the shadow, which ends at y =
    // 79.
    const QPointF c(40, 41);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawEllipse(c + QPointF(0, 3), 35, 35);
    QRadialGradient g(c - QPointF(10, 12), 50);
    g.setColorAt(0, lighter(face, 35));
    g.setColorAt(1, face.darker(130));
    p.setBrush(g);
    p.setPen(QPen(face.darker(170), 1.5));
    p.drawEllipse(c, 35, 35);
    // edge inserts as on a casino button
    p.setPen(Qt::NoPen);
    // White inserts would not show on a pale face, so they become fully transparent there. The
    // dealer puck has a lightness of 243 and gets none; the blue and yellow blinds have 120 and
    // 132 and keep theirs.
    p.setBrush(QColor(255, 255, 255, face.lightness() > 200 ? 0 : 170));
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(c);
        // The extra 22.5 degrees puts a gap, not an insert, at the top. Each insert covers radius
        // 25 to 34 and so clears the ring drawn at 24.
        p.rotate(i * 45 + 22.5);
        p.drawRoundedRect(QRectF(-4, -34, 8, 9), 2, 2);
        p.restore();
    }
    p.setPen(QPen(face.darker(150), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 24, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(textColour);
    // Two letters need the smaller size to fit inside the inner ring of radius 24.
    const QFont f = sansFont(text.size() > 1 ? 26 : 34, true);
    p.drawPath(centredTextPath(text, f, c));
    p.end();
    savePng(img, path);
}

void paintCardHolder(const QString &path, const QString &word)
{
    QImage img = newImage(108, 164);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(3, 3, 102, 158);
    p.setBrush(QColor(0, 0, 0, 55));
    p.setPen(QPen(QColor(255, 255, 255, 75), 2.5, Qt::DashLine));
    p.drawRoundedRect(r, 12, 12);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 60));
    p.save();
    // The origin moves to the middle of the 108 x 164 picture before the turn, so the word,
    // centred on (0, 0), stays in the middle and reads upwards.
    p.translate(54, 82);
    p.rotate(-90);
    p.drawPath(centredTextPath(word, sansFont(20, true), QPointF(0, 0)));
    p.restore();
    p.end();
    savePng(img, path);
}

void paintDefaultAvatar(const QString &path)
{
    QImage img = newImage(100, 100);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, 100);
    bg.setColorAt(0, QColor(92, 104, 98));
    bg.setColorAt(1, QColor(52, 60, 56));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(0, 0, 100, 100), 14, 14);
    p.setBrush(QColor(200, 210, 204));
    p.drawEllipse(QPointF(50, 38), 19, 21);
    QPainterPath body;
    // The shoulders meet the bottom edge at x = 14 and x = 86, where the tile's rounded corners of
    // radius 14 begin, so the figure does not stick out of the tile.
    body.moveTo(14, 100);
    body.cubicTo(16, 70, 34, 62, 50, 62);
    body.cubicTo(66, 62, 84, 70, 86, 100);
    body.closeSubpath();
    p.drawPath(body);
    p.end();
    savePng(img, path);
}

// The ranking chart in the "Hands" tab: best hand first, each with an example.
void paintHandRanking(const QString &path)
{
    const int w = 250, rowH = 15;
    const struct { const char *name; const char *cards[5]; } hands[] = {
        {"Royal Flush", {"A\u2660", "K\u2660", "Q\u2660", "J\u2660", "10\u2660"}},
        {"Straight Flush", {"9\u2665", "8\u2665", "7\u2665", "6\u2665", "5\u2665"}},
        {"Four of a Kind", {"Q\u2663", "Q\u2666", "Q\u2665", "Q\u2660", "4\u2663"}},
        {"Full House", {"K\u2660", "K\u2665", "K\u2666", "7\u2663", "7\u2660"}},
        {"Flush", {"A\u2666", "J\u2666", "9\u2666", "6\u2666", "2\u2666"}},
        {"Straight", {"10\u2663", "9\u2666", "8\u2660", "7\u2665", "6\u2663"}},
        {"Three of a Kind", {"8\u2660", "8\u2665", "8\u2663", "K\u2666", "3\u2660"}},
        {"Two Pair", {"J\u2665", "J\u2663", "5\u2660", "5\u2666", "A\u2663"}},
        {"One Pair", {"10\u2665", "10\u2660", "K\u2663", "6\u2666", "2\u2665"}},
        {"High Card", {"A\u2663", "Q\u2666", "8\u2665", "5\u2660", "3\u2663"}},
    };
    // Ten rows of 15 plus one pixel above and below make 152. The row count is also fixed in the
    // loop, so another hand needs both changed.
    const int h = rowH * 10 + 2;
    QImage img = newImage(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont nameFont = sansFont(10, true);
    const QFont cardFont = sansFont(8.5, true);
    for (int i = 0; i < 10; ++i) {
        const double y = 1 + i * rowH;
        if (i % 2 == 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 14));
            p.drawRect(QRectF(0, y, w, rowH));
        }
        p.setPen(QColor(240, 244, 240));
        p.setFont(nameFont);
        p.drawText(QRectF(4, y, 124, rowH), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::number(i + 1) + ". " + QString::fromUtf8(hands[i].name));
        for (int c = 0; c < 5; ++c) {
            // Cards start at x = 128, where the name column ends, and follow every 24 pixels. The
            // fifth ends at 246, within the width of 250.
            const QRectF card(128 + c * 24, y + 1, 22, rowH - 2);
            p.setPen(QPen(QColor(0, 0, 0, 120), 0.8));
            p.setBrush(QColor(250, 250, 246));
            p.drawRoundedRect(card, 2.5, 2.5);
            const QString text = QString::fromUtf8(hands[i].cards[c]);
            // The colour follows from the suit sign inside the text, so the table needs no
            // separate colour entry.
            const bool red = text.contains(QChar(0x2665)) || text.contains(QChar(0x2666));
            p.setPen(red ? QColor(200, 16, 46) : QColor(20, 20, 20));
            p.setFont(cardFont);
            p.drawText(card, Qt::AlignCenter, text);
        }
    }
    p.end();
    savePng(img, path);
}

void paintToolBox(const QString &path)
{
    QImage img = newImage(260, 188);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 188);
    g.setColorAt(0, QColor(6, 14, 9, 190));
    g.setColorAt(1, QColor(0, 0, 0, 215));
    p.setBrush(g);
    p.setPen(QPen(QColor(255, 255, 255, 38), 1));
    // The half pixel offset centres the one pixel outline on the pixel rows and columns, which
    // keeps the straight edges sharp.
    p.drawRoundedRect(QRectF(0.5, 0.5, 259, 187), 9, 9);
    p.end();
    savePng(img, path);
}

} // namespace

TableTheme defaultTableTheme()
{
    // The values are matched to the fields of TableTheme by position, so reordering those fields
    // means reordering these lists.
    return {QColor(42, 130, 74), QColor(10, 52, 27), QColor(74, 44, 26), QColor(28, 22, 18),
            QColor(242, 201, 76), false, 0x5eed01u};
}

TableTheme tessel1TableTheme()
{
    return {QColor(38, 96, 150), QColor(10, 30, 58), QColor(40, 40, 48), QColor(18, 20, 28),
            QColor(120, 210, 255), true, 0x5eed02u};
}

// Writes the full set of pictures for one style. File names are appended to folder as they are, so
// it must end in a slash. The theme affects only the table, the seats and the radio buttons;
// everything else has fixed colours and looks the same in each style.
void paintTableStyle(const TableTheme &t, const QString &folder)
{
    paintTable(t, folder + "table.png");
    paintSeat(t, true, false, folder + "seat_top_inactive.png");
    paintSeat(t, true, true, folder + "seat_top_active.png");
    paintSeat(t, false, false, folder + "seat_bottom_inactive.png");
    paintSeat(t, false, true, folder + "seat_bottom_active.png");

    paintButtonSet(folder, "fold", bigButtonW, bigButtonH, {QColor(196, 58, 52), QColor(120, 22, 20)});
    paintButtonSet(folder, "checkcall", bigButtonW, bigButtonH, {QColor(52, 128, 200), QColor(22, 66, 120)});
    paintButtonSet(folder, "betraise", bigButtonW, bigButtonH, {QColor(226, 148, 36), QColor(150, 84, 8)});
    paintButtonSet(folder, "allin", allInW, allInH, {QColor(160, 50, 140), QColor(90, 18, 78)});
    paintButtonSet(folder, "showmycards", 100, 25, {QColor(40, 150, 140), QColor(16, 86, 80)});

    // The flags are checked, hover and pressed, in that order. Pressed exists in a single picture,
    // without the dot.
    paintRadio(t, folder + "radio_unchecked.png", false, false, false);
    paintRadio(t, folder + "radio_uncheckedhover.png", false, true, false);
    paintRadio(t, folder + "radio_checked.png", true, false, false);
    paintRadio(t, folder + "radio_checkedhover.png", true, true, false);
    paintRadio(t, folder + "radio_pressed.png", false, false, true);

    paintPuck(folder + "puck_dealer.png", QColor(246, 246, 240), QColor(20, 20, 20), "D");
    paintPuck(folder + "puck_smallblind.png", QColor(40, 104, 200), QColor(255, 255, 255), "SB");
    paintPuck(folder + "puck_bigblind.png", QColor(232, 176, 32), QColor(40, 26, 0), "BB");

    paintCardHolder(folder + "cardholder_flop.png", "FLOP");
    paintCardHolder(folder + "cardholder_turn.png", "TURN");
    paintCardHolder(folder + "cardholder_river.png", "RIVER");

    paintDefaultAvatar(folder + "avatar_default.png");
    paintHandRanking(folder + "handranking.png");
    paintToolBox(folder + "toolbox.png");
}

void paintActionPictures(const QString &folder)
{
    const struct { const char *file; const char *word; QColor colour; QColor text; } actions[] = {
        {"action_fold.png", "FOLD", QColor(108, 108, 112), Qt::white},
        {"action_check.png", "CHECK", QColor(46, 139, 87), Qt::white},
        {"action_call.png", "CALL", QColor(43, 108, 176), Qt::white},
        {"action_bet.png", "BET", QColor(217, 139, 26), Qt::white},
        {"action_raise.png", "RAISE", QColor(208, 88, 26), Qt::white},
        {"action_allin.png", "ALL-IN", QColor(176, 32, 60), Qt::white},
        {"action_winner.png", "WINNER", QColor(236, 186, 40), QColor(50, 30, 0)},
    };
    for (const auto &a : actions) {
        QImage img = newImage(111, 40);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // The pill is centred in the 111 x 40 picture at (55.5, 20), the same point the word is
        // centred on. The margin around it takes the shadow.
        paintPill(p, QRectF(8, 7, 95, 26), lighter(a.colour, 12), a.colour.darker(125), false, false);
        const QPainterPath text = centredTextPath(QString::fromUtf8(a.word), sansFont(14, true), QPointF(55.5, 20));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 90));
        // A dark copy, slightly offset, goes under the word to keep it readable on the lighter
        // pills.
        p.drawPath(text.translated(0.8, 1));
        p.setBrush(a.text);
        p.drawPath(text);
        p.end();
        savePng(img, folder + a.file);
    }
}

// Assembles a preview from finished files and scales it to the requested width, keeping the
// proportions. Files are loaded without a check: one that cannot be read leaves its place blank.
// Both folder arguments must end in a slash.
QImage tableMockup(const QString &styleFolder, const QString &deckFolder, int width)
{
    // Lay the pictures out as the table form does at its smallest size (1024 x 602 content).
    const int W = 1024, H = 602;
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage table(styleFolder + "table.png");
    // The table picture is larger than the mock-up, so it is centred across and aligned at the
    // bottom, at (-448, -562). That keeps its near edge at y = 388, just above the controls.
    p.drawImage(QPointF((W - table.width()) / 2.0, H - table.height()), table);

    const QImage seatTop(styleFolder + "seat_top_inactive.png");
    const QImage seatTopActive(styleFolder + "seat_top_active.png");
    const QImage seatBottom(styleFolder + "seat_bottom_inactive.png");
    const QImage back(deckFolder + "flipside.png");
    const QImage avatar(styleFolder + "avatar_default.png");
    const QImage dealer(styleFolder + "puck_dealer.png");
    // Draws one seat with its top left corner at (x, y). A negative card number shows the back.
    // The active flag has an effect only on top seats, as no active bottom picture is loaded.
    auto seat = [&](int x, int y, bool top, bool active, int c1, int c2) {
        p.drawImage(QPointF(x, y), top ? (active ? seatTopActive : seatTop) : seatBottom);
        // The avatar goes two pixels inside the ring painted by paintSeat, whose corner is at y =
        // 11 or 77, and is 50 pixels wide within its 54.
        const int ay = top ? 13 : 79, cy = top ? 39 : 26;
        p.drawImage(QRectF(x + 13, y + ay, 50, 50), avatar);
        p.drawImage(QRectF(x + 86, y + cy, 48, 76), c1 < 0 ? back : QImage(deckFolder + QString::number(c1) + ".png"));
        // The second card starts 24 pixels after the first and covers its right half.
        p.drawImage(QRectF(x + 110, y + cy, 48, 76), c2 < 0 ? back : QImage(deckFolder + QString::number(c2) + ".png"));
        p.setPen(Qt::white);
        p.setFont(sansFont(11, true));
        p.drawText(QPointF(x + 70, y + (top ? 22 : 128)), "Player");
        p.setFont(sansFont(10, true));
        p.drawText(QPointF(x + 70, y + (top ? 36 : 114)), "$4,500");
    };
    seat(2, 110, true, false, -1, -1);        // 3
    seat(2, 252, false, false, -1, -1);       // 2
    seat(227, 0, true, false, -1, -1);        // 4
    seat(417, 0, true, true, -1, -1);         // 5
    seat(607, 0, true, false, -1, -1);        // 6
    seat(832, 110, true, false, -1, -1);      // 7
    seat(832, 252, false, false, -1, -1);     // 8
    seat(227, 249, false, false, -1, -1);     // 1
    seat(417, 249, false, false, 51, 38);     // 0: ace of clubs, ace of spades
    seat(607, 249, false, false, -1, -1);     // 9
    p.drawImage(QRectF(417 + 18, 249 + 16, 40, 42), dealer);

    // Board: holders and flop, turn.
    const int bx = 212 + 300, by = 150;
    const char *holders[] = {"cardholder_flop.png", "cardholder_flop.png", "cardholder_flop.png",
                             "cardholder_turn.png", "cardholder_river.png"};
    // A -1 leaves the holder empty, which matches the "Turn" label: four cards are out and the
    // river is still to come.
    const int board[] = {12, 24, 35, 9, -1};
    for (int i = 0; i < 5; ++i) {
        // Holders are shown at half their painted size, one every 55 pixels, with the card inset
        // by 3 so that the dashed frame stays visible around it.
        p.drawImage(QRectF(bx + 7 + i * 55, by + 7, 54, 82), QImage(styleFolder + holders[i]));
        if (board[i] >= 0)
            p.drawImage(QRectF(bx + 10 + i * 55, by + 10, 48, 76), QImage(deckFolder + QString::number(board[i]) + ".png"));
    }
    p.setPen(Qt::white);
    p.setFont(sansFont(17, true));
    p.drawText(QRectF(bx - 230, by + 8, 144, 24), Qt::AlignCenter, "Pot: $1,200");
    p.drawText(QRectF(bx + 300, by + 8, 142, 24), Qt::AlignCenter, "Turn");

    // Bottom band: tool boxes and controls.
    p.drawImage(QPointF(2, H - 188), QImage(styleFolder + "toolbox.png"));
    p.drawImage(QPointF(W - 262, H - 188), QImage(styleFolder + "toolbox.png"));
    p.drawImage(QRectF(10, H - 170, 240, 146), QImage(styleFolder + "handranking.png"));
    // The column of buttons is centred and starts at (428, 391), three pixels below the table's
    // near edge.
    const int cx = (W - 168) / 2, cy = H - 211;
    // The offset of 73 is 168 - 95, which aligns the narrow button with the right edge of the wide
    // ones below.
    p.drawImage(QPointF(cx + 73, cy + 20), QImage(styleFolder + "button_allin_default.png"));
    const char *big[] = {"button_betraise_default.png", "button_checkcall_checked.png", "button_fold_hover.png"};
    const char *words[] = {"Raise\n$400", "Call\n$200", "Fold"};
    for (int i = 0; i < 3; ++i) {
        // Rows are 44 apart for buttons 43 high, leaving a gap of one pixel. The last one starts
        // at y = 559 and ends at 602, exactly the bottom of the picture.
        p.drawImage(QPointF(cx, cy + 80 + i * 44), QImage(styleFolder + big[i]));
        p.setFont(sansFont(12, true));
        p.setPen(Qt::white);
        p.drawText(QRectF(cx, cy + 80 + i * 44, 168, 43), Qt::AlignCenter, words[i]);
    }
    // The action pictures are found relative to the style folder, two levels up and then in
    // misc/actionpics, so this depends on that folder layout.
    p.drawImage(QPointF(417 + 67, 249 + 43), QImage(styleFolder + "../../misc/actionpics/action_call.png"));
    p.end();
    return img.scaledToWidth(width, Qt::SmoothTransformation);
}

} // namespace datagen

/*
 * Turns an emoji into a timed burst and paints the running bursts over the parent widget. play
 * looks up a preset, rolls the random values of the particles once and stores the finished burst;
 * from then on painting derives everything from the burst's age, so a late or skipped frame
 * changes no path. A repeating timer drops expired bursts and requests repaints, and when the
 * shared list is empty it stops and the widget hides until the next play.
 */
#include "gui/qt/chat/reactionfxoverlay.h"

#include "core/monotonicclock.h"
#include "gui/qt/chat/emojipicker.h"

#include <QEasingCurve>
#include <QPainter>
#include <QRandomGenerator>

#include <cmath>

namespace {

// One row of the table below. Rows are filled by position, so the field order must match the
// columns there.
struct Preset {
    QList<QString> triggers;
    // A confetti row uses the ranges written in buildBurst; its angles, distance, fall, life, spin
    // and glyph size are not read.
    bool confetti;
    // Must not be empty unless confetti is set, because buildBurst picks an entry for each
    // particle.
    QList<QString> glyphs;
    int count;
    int glyphSize;
    // Degrees, with y growing downwards: -90 is straight up and -170 to -10 is an upward fan.
    double angleFrom;
    double angleTo;
    // Nominal travel in pixels; each particle gets 0.55 to 1.15 times this.
    double distance;
    // A negative value lets the particles drift up instead of falling.
    double fall;
    int lifeMs;
    bool particlesSpin;
    int rotationStyle;
    bool ring;
};

// Several code points form one string, as in {0x2764, 0xFE0F}.
QString cps(std::initializer_list<char32_t> points)
{
    return QString::fromUcs4(points.begin(), qsizetype(points.size()));
}

// The first preset whose trigger equals the whole emoji wins; the last one takes the rest.
const QList<Preset> &presets()
{
    using R = ReactionFxOverlay::RotationStyle;
    // Built on the first call. New rows belong above the last one, which presetFor returns when no
    // trigger matches.
    static const QList<Preset> table{
        {{cps({0x1F389}), cps({0x1F973}), cps({0x1F38A})}, true, {}, 24, 14, -170, -10, 70, 130, 1300, true, R::Sway, false},
        {{cps({0x1F525})}, false, {cps({0x1F525}), cps({0x2726})}, 9, 14, -150, -30, 70, -24, 1000, true, R::Wobble, false},
        {{cps({0x1F4B0})}, false, {cps({0x1FA99}), cps({0x1F4B5}), cps({0x2726})}, 12, 16, -170, -10, 72, 90, 1200, true, R::Sway, false},
        {{cps({0x1F911})}, false, {cps({0x1FA99}), cps({0x1F4B5})}, 10, 16, -170, -10, 70, 90, 1100, true, R::Sway, false},
        {{cps({0x1F48E})}, false, {cps({0x2728}), cps({0x2726})}, 9, 13, 0, 360, 64, 0, 850, true, R::Sway, false},
        {{cps({0x1F929})}, false, {cps({0x2728})}, 8, 13, 0, 360, 60, 0, 800, true, R::Sway, false},
        {{cps({0x1F602}), cps({0x1F923})}, false, {cps({0x1F4A7})}, 7, 13, -30, 210, 55, 36, 850, false, R::Wobble, false},
        {{cps({0x1F631})}, false, {cps({0x1F4A6})}, 6, 12, -120, -60, 48, 50, 780, false, R::Wobble, false},
        {{cps({0x1F92F})}, false, {cps({0x1F4A5}), cps({0x2726})}, 8, 15, 0, 360, 70, 0, 800, false, R::Sway, true},
        {{cps({0x1F340})}, false, {cps({0x2728}), cps({0x1F340})}, 8, 13, 0, 360, 62, 0, 950, true, R::Spin, false},
        {{cps({0x1F3B0})}, false, {cps({0x2728}), cps({0x1FA99})}, 9, 14, 0, 360, 66, 0, 950, true, R::Spin, false},
        {{cps({0x1F451})}, false, {cps({0x2728}), cps({0x2B50})}, 10, 14, 0, 360, 70, 0, 1000, true, R::Sway, false},
        {{cps({0x1F60D})}, false, {cps({0x2764, 0xFE0F}), cps({0x1F496})}, 8, 16, -160, -20, 64, -30, 1100, false, R::Sway, false},
        {{}, false, {cps({0x2726}), cps({0x2727})}, 7, 12, 0, 360, 54, 0, 700, false, R::Sway, false},
    };
    return table;
}

// The reference stays valid, as it points into the static table.
const Preset &presetFor(const QString &emoji)
{
    const QList<Preset> &table = presets();
    for (const Preset &p : table)
        if (p.triggers.contains(emoji))
            return p;
    return table.last();
}

const QList<QColor> &confettiColors()
{
    static const QList<QColor> colors{QColor("#9b59b6"), QColor("#e84393"), QColor("#27ae60"), QColor("#c0392b"),
                                      QColor("#7ec8e3"), QColor("#e67e22"), QColor("#ffffff")};
    return colors;
}

// At least 0 and below 1.
double uniform()
{
    return QRandomGenerator::global()->generateDouble();
}

// Progress is clamped, but the result may still leave 0 to 1: OutBack overshoots its end value.
double ease(QEasingCurve::Type type, double progress)
{
    return QEasingCurve(type).valueForProgress(std::clamp(progress, 0.0, 1.0));
}

constexpr double kPi = 3.14159265358979323846;

} // namespace

ReactionFxOverlay::ReactionFxOverlay(QWidget *parent) : QWidget(parent), clockOriginUs(MonotonicClock::now())
{
    // Clicks go through to the widgets underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
    // About 60 frames a second.
    frameTimer.setInterval(16);
    QObject::connect(&frameTimer, &QTimer::timeout, this, [this] { frameTick(); });
}

void ReactionFxOverlay::play(const QString &emoji, QPoint origin)
{
    Burst burst;
    burst.emoji = emoji;
    burst.origin = origin;
    burst.startMs = elapsedMs();
    buildBurst(burst);
    bursts.append(burst);

    // The size is taken from the parent at each play, so a resize in between is picked up here.
    if (QWidget *p = parentWidget())
        setGeometry(0, 0, p->width(), p->height());
    show();
    // Siblings created or raised since the last burst would otherwise cover the overlay.
    raise();
    // Starting a running timer restarts its interval, so a quick series of plays would hold back
    // the frames.
    if (!frameTimer.isActive())
        frameTimer.start();
}

qint64 ReactionFxOverlay::elapsedMs() const
{
    return (MonotonicClock::now() - clockOriginUs) / 1000;
}

void ReactionFxOverlay::frameTick()
{
    const qint64 now = elapsedMs();
    // Runs backwards, so a removal doesn't shift the entries still to be checked.
    for (qsizetype i = bursts.size() - 1; i >= 0; --i)
        if (now - bursts.at(i).startMs > burstLifeMs)
            bursts.removeAt(i);
    if (!bursts.isEmpty()) {
        update();
    } else {
        frameTimer.stop();
        hide();
    }
}

void ReactionFxOverlay::buildBurst(Burst &burst)
{
    const Preset &preset = presetFor(burst.emoji);
    // Twice the 34 px at which drawBurst paints it, which keeps it sharp when scaled up.
    burst.pixmap = EmojiPicker::emojiPixmap(burst.emoji, 68);
    burst.rotationStyle = preset.rotationStyle;
    burst.shockwave = preset.ring;

    // Each glyph is rendered once here, so that painting a frame draws no text.
    QHash<QString, QPixmap> glyphPixmaps;
    for (const QString &glyph : preset.glyphs)
        glyphPixmaps.insert(glyph, EmojiPicker::emojiPixmap(glyph, 2 * preset.glyphSize));

    for (int n = 0; n < preset.count; ++n) {
        Particle p;
        double angle = 0, distance = 0;
        if (preset.confetti) {
            const QList<QColor> &colors = confettiColors();
            // The product is cut to an index: 0.5 * 7 gives 3. The minimum keeps an index rounded
            // up to the size inside the list.
            p.color = colors.at(std::min<qsizetype>(qsizetype(uniform() * colors.size()), colors.size() - 1));
            p.width = 5 + uniform() * 4;
            p.height = 7 + uniform() * 4;
            angle = -170 + uniform() * 160;
            distance = 70 + uniform() * 60;
            p.fall = 130;
            p.spin = -360 + uniform() * 720;
            // Particle lives must stay below burstLifeMs, or frameTick would remove the burst with
            // particles still in flight.
            p.lifeMs = int(1300 + uniform() * 400);
        } else {
            const qsizetype pick =
                std::min<qsizetype>(qsizetype(uniform() * preset.glyphs.size()), preset.glyphs.size() - 1);
            p.pixmap = glyphPixmaps.value(preset.glyphs.at(pick));
            p.size = preset.glyphSize;
            angle = preset.angleFrom + uniform() * (preset.angleTo - preset.angleFrom);
            // A preset distance of 70 gives 38.5 to 80.5 px.
            distance = preset.distance * (0.55 + uniform() * (1.15 - 0.55));
            p.fall = preset.fall;
            p.spin = preset.particlesSpin ? -360 + uniform() * 720 : 0;
            p.lifeMs = preset.lifeMs;
            if (p.pixmap.isNull())
                p.color = QColor("#E3C800"); // drawn as an empty confetti piece
        }
        // Polar to pixel offsets: angle -90 and distance 60 give dx 0 and dy -60.
        const double radians = angle * kPi / 180.0;
        p.dx = distance * std::cos(radians);
        p.dy = distance * std::sin(radians);
        burst.particles.append(p);
    }
}

void ReactionFxOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Read once, so all bursts in a frame share the same time.
    const qint64 now = elapsedMs();
    for (const Burst &burst : std::as_const(bursts)) {
        const qint64 age = now - burst.startMs;
        if (age >= 0 && age <= burstLifeMs)
            drawBurst(painter, burst, age);
    }
}

// Paints the ring first, then the particles, and the emoji last so that it lies on top. Each item
// saves and restores the painter, so its transform and opacity don't reach the next.
void ReactionFxOverlay::drawBurst(QPainter &painter, const Burst &burst, qint64 t) const
{
    const QPointF origin(burst.origin);

    if (burst.shockwave && t <= 799) {
        const double p = double(t) / 800.0;
        const double e = ease(QEasingCurve::OutQuad, p);
        painter.save();
        painter.setOpacity((1 - p) * 0.9);
        painter.setPen(QPen(QColor("#FFE066"), 3));
        painter.setBrush(Qt::NoBrush);
        // Grows from 4.5 px towards 60 px while the ring fades.
        const double radius = (0.3 + 3.7 * e) * 15;
        painter.drawEllipse(origin, radius, radius);
        painter.restore();
    }

    for (const Particle &p : burst.particles) {
        if (t > p.lifeMs)
            continue;
        const double h = double(t) / p.lifeMs;
        QPointF pos;
        double opacity = 1;
        // Both branches give origin plus (dx, dy) at 0.65, so the path has no jump. With a life of
        // 1000 and a fall of 90, at t = 825 q is 0.5: the particle has dropped 22.5 px and is half
        // transparent.
        if (h <= 0.65) {
            pos = origin + ease(QEasingCurve::OutCubic, h / 0.65) * QPointF(p.dx, p.dy);
        } else {
            const double q = (h - 0.65) / 0.35;
            pos = origin + QPointF(p.dx, p.dy + ease(QEasingCurve::InQuad, q) * p.fall);
            opacity = 1 - q;
        }
        painter.save();
        painter.translate(pos);
        painter.rotate(h * p.spin);
        painter.setOpacity(opacity);
        // Without a pixmap the particle is a coloured rectangle around its own centre, so it spins
        // in place.
        if (p.pixmap.isNull()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(p.color);
            painter.drawRoundedRect(QRectF(-p.width / 2, -p.height / 2, p.width, p.height), 1, 1);
        } else {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(QRectF(-p.size / 2.0, -p.size / 2.0, p.size, p.size), p.pixmap,
                               QRectF(p.pixmap.rect()));
        }
        painter.restore();
    }

    painter.save();
    // The origin moves to the emoji's centre first, so scaling and rotation turn around that
    // centre.
    painter.translate(origin.x(), origin.y() + emojiOffsetY(t));
    const double s = emojiScale(t);
    painter.scale(s, s);
    painter.rotate(emojiRotation(burst.rotationStyle, t));
    painter.setOpacity(emojiOpacity(t));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!burst.pixmap.isNull())
        painter.drawPixmap(QRectF(-17, -17, 34, 34), burst.pixmap, QRectF(burst.pixmap.rect()));
    painter.restore();
}

// Adjacent pieces meet at the same value: -22 at 330 ms, -110 at 1430 and -160 at 2000. Changing
// one end means changing its neighbour too.
double ReactionFxOverlay::emojiOffsetY(qint64 t)
{
    if (t <= 0)
        return 0;
    if (t < 330)
        return -22 * ease(QEasingCurve::OutQuad, t / 330.0);
    if (t <= 1430)
        return -22 - 88 * ease(QEasingCurve::InOutQuad, (t - 330) / 1100.0);
    if (t < 2000)
        return -110 - 50 * ease(QEasingCurve::InQuad, (t - 1430) / 570.0);
    return -160;
}

double ReactionFxOverlay::emojiScale(qint64 t)
{
    if (t <= 0)
        return 0.2;
    // Pops to 1.45 and briefly beyond, because of OutBack, then settles to 1.05 by 780 ms.
    if (t < 330)
        return 0.2 + 1.25 * ease(QEasingCurve::OutBack, t / 330.0);
    if (t < 780)
        return 1.45 + (1.05 - 1.45) * ease(QEasingCurve::OutQuad, (t - 330) / 450.0);
    if (t < 2000)
        return 1.05 + (0.9 - 1.05) * (t - 780) / 1220.0;
    return 0.9;
}

double ReactionFxOverlay::emojiOpacity(qint64 t)
{
    if (t <= 0)
        return 0;
    if (t < 250)
        return t / 250.0;
    if (t <= 1400)
        return 1;
    // Half transparent at 1700 ms and gone at 2000, before the burst is removed.
    if (t < 2000)
        return 1 - (t - 1400) / 600.0;
    return 0;
}

double ReactionFxOverlay::emojiRotation(int rotationStyle, qint64 t)
{
    switch (rotationStyle) {
    case Spin:
        if (t <= 0)
            return 0;
        // Two full turns end upright, so holding 720 shows no jump.
        return t < 1800 ? 720 * ease(QEasingCurve::OutQuad, t / 1800.0) : 720;
    case Wobble: {
        if (t >= 660)
            return 0;
        // % keeps the sign in C++, so a negative age is shifted into 0 to 219: -10 becomes 210.
        const qint64 m = ((t % 220) + 220) % 220;
        if (m <= 110)
            return 14 - 28 * ease(QEasingCurve::InOutSine, m / 110.0);
        return -14 + 28 * ease(QEasingCurve::InOutSine, (m - 110) / 110.0);
    }
    // Sway and unknown styles: from -8 to 5, back to -3 and on to 8 degrees, where it rests.
    default:
        if (t <= 0)
            return -8;
        if (t <= 500)
            return -8 + 13 * ease(QEasingCurve::InOutSine, t / 500.0);
        if (t <= 1300)
            return 5 - 8 * ease(QEasingCurve::InOutSine, (t - 500) / 800.0);
        if (t <= 2000)
            return -3 + 11 * ease(QEasingCurve::InOutSine, (t - 1300) / 700.0);
        return 8;
    }
}

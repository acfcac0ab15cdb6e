#ifndef REACTIONFXOVERLAY_H
#define REACTIONFXOVERLAY_H

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>

class QPainter;

// A transparent layer over the game table that plays emoji reactions as short bursts:
// the emoji pops up, rises and fades while particles chosen by the emoji spray around it.
class ReactionFxOverlay : public QWidget
{
public:
    struct Particle {
        QPixmap pixmap; // null for confetti
        QColor color;   // confetti fill
        double width = 0;
        double height = 0;
        int size = 14; // side of a glyph's square, px
        double dx = 0; // travel during the first 65 % of the life, px
        double dy = 0;
        double fall = 0; // extra vertical travel during the rest, px
        double spin = 0; // degrees over the whole life
        int lifeMs = 1000;
    };

    enum RotationStyle { Sway = 0, Wobble = 1, Spin = 2 };

    struct Burst {
        QString emoji;
        QPixmap pixmap;
        int rotationStyle = Sway;
        bool shockwave = false;
        QPoint origin;
        qint64 startMs = 0;
        QList<Particle> particles;
    };

    static constexpr qint64 burstLifeMs = 2400;

    explicit ReactionFxOverlay(QWidget *parent);

    // Starts a burst of the emoji at origin (parent coordinates).
    void play(const QString &emoji, QPoint origin);

    const QList<Burst> &activeBursts() const { return bursts; }

    // The emoji's own motion at age t ms: vertical offset (negative is up), scale,
    // opacity and rotation in degrees.
    static double emojiOffsetY(qint64 t);
    static double emojiScale(qint64 t);
    static double emojiOpacity(qint64 t);
    static double emojiRotation(int rotationStyle, qint64 t);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildBurst(Burst &burst);
    void drawBurst(QPainter &painter, const Burst &burst, qint64 age) const;
    void frameTick();
    // Milliseconds since construction on the shared monotonic clock, which tests can drive.
    qint64 elapsedMs() const;

    QList<Burst> bursts;
    int64_t clockOriginUs;
    QTimer frameTimer;
};

#endif

/*
 * Paints a card and runs two timer-driven animations on top of the plain QLabel picture.
 * startFadeOut and startFlipCards set start values and start a timer; the ticks change an opacity
 * or a scale and ask for a repaint, and paintEvent chooses what to draw from fadingOut,
 * flipPhase1, flipPhase2 and frontRevealed. While one of the first three is set the base label
 * paints nothing, so stopping a timer alone doesn't bring the normal picture back: the flag must
 * be cleared too. A press on an own card only notifies the table; the reveal itself comes back
 * through fastFlipCards.
 */
#include "gui/qt/gametable/mycardspixmaplabel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "gui/qt/gametable/gametableimpl.h"

namespace {

// Opacity lost per 40 ms frame; 11 is the speed without animations.
double fadeStepForSpeed(int speed)
{
    if (speed < 5)
        return 0.01;
    if (speed <= 7)
        return 0.02;
    return 0.04;
}

// Horizontal scale change per 40 ms frame of a flip.
double flipStepForSpeed(int speed)
{
    if (speed < 5)
        return 0.1;
    if (speed <= 6)
        return 0.2;
    if (speed <= 8)
        return 0.25;
    return 0.5;
}

constexpr double FadeFloor = 0.25;

} // namespace

MyCardsPixmapLabel::MyCardsPixmapLabel(QWidget *parent)
    : QLabel(parent)
    , fadeTimer(new QTimer(this))
    , flipTimer(new QTimer(this))
{
    setMouseTracking(true);
    connect(fadeTimer, &QTimer::timeout, this, &MyCardsPixmapLabel::nextFadeOutFrame);
    connect(flipTimer, &QTimer::timeout, this, &MyCardsPixmapLabel::nextFlipCardsFrame);
    // Emitting the signal on a label reaches that label's own slot.
    connect(this, &MyCardsPixmapLabel::signalFastFlipCards, this, &MyCardsPixmapLabel::fastFlipCards);
}

MyCardsPixmapLabel::~MyCardsPixmapLabel() = default;

void MyCardsPixmapLabel::setPixmap(const QPixmap &picture, bool isFlipside)
{
    // The fade draws its own copy of the picture, and this flag tells it which of flipside and
    // front to take.
    flipsideShown = isFlipside;
    QLabel::setPixmap(picture);
}

void MyCardsPixmapLabel::setFront(const QPixmap &picture)
{
    front = picture;
}

void MyCardsPixmapLabel::setHiddenFrontPixmap(const QPixmap &picture)
{
    // Scaled to the label's present size, because paintEvent draws it unscaled at the top left
    // corner.
    hiddenFront = picture.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void MyCardsPixmapLabel::startFadeOut(int speed)
{
    fadeOpacity = 1.0;
    // Without animation the fade flag isn't set here, so the card isn't faded by this call.
    if (speed >= 11)
        return;
    fadeStep = fadeStepForSpeed(speed);
    fadingOut = true;
    fadeOpacity = 1.0;
    fadeTimer->start(FrameIntervalMs);
}

void MyCardsPixmapLabel::nextFadeOutFrame()
{
    if (fadeOpacity > FadeFloor) {
        fadeOpacity -= fadeStep;
        update();
    } else {
        // The flag stays set: the card is drawn faintly until the table clears it.
        fadeTimer->stop();
    }
}

void MyCardsPixmapLabel::stopFadeOut()
{
    fadeTimer->stop();
    fadingOut = false;
    fadeOpacity = 1.0;
    update();
}

void MyCardsPixmapLabel::startFlipCards(int speed, const QPixmap &face, const QPixmap &back)
{
    // A fade still running would be painted along with the flip, so it ends first.
    fadeTimer->stop();
    fadingOut = false;
    fadeOpacity = 1.0;
    update();
    flipsideShown = false;

    // The base label gets the face at once, though it stays unseen until both flip phases are
    // over.
    QLabel::setPixmap(face);
    flipScale1 = 1.0;
    flipScale2 = 0.0;
    front = face.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    flipside = back.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    if (speed >= 11)
        return;
    flipStep = flipStepForSpeed(speed);
    flipPhase1 = true;
    flipTimer->start(FrameIntervalMs);
}

void MyCardsPixmapLabel::nextFlipCardsFrame()
{
    // The back narrows to nothing, one tick switches phase, the face widens to full size and a
    // last tick ends the flip. With a step of 0.5 that takes 2 + 1 + 2 + 1 = 6 ticks, or 240 ms.
    if (flipScale1 > 0.1) {
        flipScale1 -= flipStep;
        update();
    } else if (flipPhase1) {
        flipPhase1 = false;
        flipPhase2 = true;
    } else if (flipScale2 < 0.95) {
        flipScale2 += flipStep;
        update();
    } else {
        flipPhase2 = false;
        flipTimer->stop();
    }
}

void MyCardsPixmapLabel::stopFlipCardsAnimation()
{
    flipTimer->stop();
    flipPhase1 = false;
    flipPhase2 = false;
    update();
}

void MyCardsPixmapLabel::fastFlipCards(bool revealFront)
{
    frontRevealed = revealFront;
    update();
}

bool MyCardsPixmapLabel::isOwnCard() const
{
    return objectName().contains(QLatin1String("pixmapLabel_card0"));
}

void MyCardsPixmapLabel::mousePressEvent(QMouseEvent *event)
{
    // The flag pairs each reported press with one release, even if a second button goes down
    // meanwhile.
    if (!pressInProgress && isOwnCard()) {
        pressInProgress = true;
        if (myW)
            myW->mouseOverFlipCards(true);
    }
    QLabel::mousePressEvent(event);
}

void MyCardsPixmapLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (pressInProgress && isOwnCard()) {
        pressInProgress = false;
        if (myW)
            myW->mouseOverFlipCards(false);
    }
    QLabel::mouseReleaseEvent(event);
}

void MyCardsPixmapLabel::drawScaled(QPainter &painter, const QPixmap &picture, double scaleX) const
{
    const double halfW = picture.width() / 2.0;
    const double halfH = picture.height() / 2.0;
    // Scaling about the centre keeps the card in place while it narrows: at scale 0.5 an 80 pixel
    // picture covers x 20 to 60.
    painter.translate(halfW, halfH);
    painter.scale(scaleX, 1.0);
    painter.translate(-halfW, -halfH);
    painter.drawPixmap(0, 0, picture);
}

void MyCardsPixmapLabel::paintEvent(QPaintEvent *event)
{
    if (!flipPhase1 && !flipPhase2 && !fadingOut)
        QLabel::paintEvent(event);

    if (fadingOut && !frontRevealed) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(fadeOpacity);
        painter.drawPixmap(0, 0, flipsideShown ? flipside : front);
    }
    if (flipPhase1) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        drawScaled(painter, flipside, flipScale1);
    }
    if (flipPhase2) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        drawScaled(painter, front, flipScale2);
    }
    // Drawn last, over the base picture. The fade block above is skipped during a reveal, so the
    // faint front doesn't mix with the card it replaces.
    if (frontRevealed && !flipPhase1 && !flipPhase2 && isOwnCard()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(fadingOut ? 0.25 : 1.0);
        painter.drawPixmap(0, 0, hiddenFront);
    }
}

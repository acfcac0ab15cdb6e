#pragma once

#include <QLabel>
#include <QPixmap>

class QTimer;
class gameTableImpl;

// One card of the table (a hole card or a board card). Besides the picture it shows, it
// runs the two card animations: the fade-out of cards that no longer count and the flip
// from the card's back to its face. The human's own cards can also be revealed while the
// anti-peek mode hides them, by pressing the mouse on them.
class MyCardsPixmapLabel : public QLabel
{
    Q_OBJECT
public:
    static constexpr int FrameIntervalMs = 40;

    explicit MyCardsPixmapLabel(QWidget *parent = nullptr);
    ~MyCardsPixmapLabel() override;

    void setMyW(gameTableImpl *w) { myW = w; }
    void setFlipside(const QPixmap &picture) { flipside = picture; }
    void setFadingOut(bool fading) { fadingOut = fading; }

    void startFadeOut(int speed);
    void stopFadeOut();
    void startFlipCards(int speed, const QPixmap &face, const QPixmap &back);
    void stopFlipCardsAnimation();

    // Read-only view of the animation state, for the table and for tests.
    bool isFadingOut() const { return fadingOut; }
    double getFadeOpacity() const { return fadeOpacity; }
    bool isFlipPhase1() const { return flipPhase1; }
    bool isFlipPhase2() const { return flipPhase2; }
    bool isFlipsideShown() const { return flipsideShown; }
    bool isFrontRevealed() const { return frontRevealed; }
    double getFlipScale1() const { return flipScale1; }
    double getFlipScale2() const { return flipScale2; }
    const QPixmap &getFront() const { return front; }
    const QPixmap &getHiddenFront() const { return hiddenFront; }
    QTimer *getFadeTimer() const { return fadeTimer; }
    QTimer *getFlipTimer() const { return flipTimer; }

signals:
    void signalFastFlipCards(bool front);

public slots:
    void setPixmap(const QPixmap &picture, bool isFlipside);
    void setHiddenFrontPixmap(const QPixmap &picture);
    void nextFadeOutFrame();
    void nextFlipCardsFrame();
    void fastFlipCards(bool revealFront);
    void setFront(const QPixmap &picture);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool isOwnCard() const;
    void drawScaled(QPainter &painter, const QPixmap &picture, double scaleX) const;

    gameTableImpl *myW = nullptr;
    double fadeOpacity = 1.0;
    double fadeStep = 0.01;
    double flipStep = 0.1;
    double flipScale1 = 1.0;
    double flipScale2 = 0.0;
    // Children of the label: they go with it.
    QTimer *fadeTimer = nullptr;
    QTimer *flipTimer = nullptr;
    bool flipsideShown = false;
    bool fadingOut = false;
    bool flipPhase1 = false;
    bool flipPhase2 = false;
    bool pressInProgress = false;
    bool frontRevealed = false;
    QPixmap front;
    QPixmap flipside;
    QPixmap hiddenFront;
};

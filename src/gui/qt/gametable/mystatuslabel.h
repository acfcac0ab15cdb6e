#pragma once

#include <QLabel>

class gameTableImpl;

// A seat's action picture. On the human's seat a press reveals the own hole cards while
// the anti-peek mode hides them, like a press on the cards themselves.
class MyStatusLabel : public QLabel
{
    Q_OBJECT
public:
    explicit MyStatusLabel(QWidget *parent = nullptr);
    void setMyW(gameTableImpl *w) { myW = w; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool isOwnStatus() const;

    gameTableImpl *myW = nullptr;
    bool pressInProgress = false;
};

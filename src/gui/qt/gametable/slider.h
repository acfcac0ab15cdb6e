#pragma once

#include <QSlider>

// The table's slider (bet amount and game speed): a press moves the handle's centre under
// the pointer at once, and a drag goes on from there.
class Slider : public QSlider
{
    Q_OBJECT
public:
    explicit Slider(QWidget *parent = nullptr);
    Slider(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

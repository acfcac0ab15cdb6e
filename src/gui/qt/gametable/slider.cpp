/*
 * Sets the slider to the pressed position before QSlider handles the event, so that the base class
 * finds the handle under the pointer and starts a drag.
 */
#include "gui/qt/gametable/slider.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

Slider::Slider(QWidget *parent)
    : QSlider(parent)
{
}

Slider::Slider(Qt::Orientation orientation, QWidget *parent)
    : QSlider(orientation, parent)
{
}

void Slider::mousePressEvent(QMouseEvent *event)
{
    // There is nothing to set in an empty range, and differing values mean that another button is
    // already held.
    if (maximum() == minimum() || event->buttons() != event->button()) {
        event->ignore();
        return;
    }
    event->accept();

    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const QPoint handleCentre = handle.center() - handle.topLeft();
    const QPoint pos = event->position().toPoint();

    int value;
    if (orientation() == Qt::Horizontal) {
        const int p = pos.x() - handleCentre.x();
        // The handle's edge travels the groove less the handle: with 210 and 10 pixels and a range
        // of 0 to 100, an edge 50 pixels in gives 25.
        value = QStyle::sliderValueFromPosition(minimum(), maximum(), p - groove.x(), groove.width() - handle.width(),
                                                opt.upsideDown);
    } else {
        const int p = pos.y() - handleCentre.y();
        value = QStyle::sliderValueFromPosition(minimum(), maximum(), p - groove.y(), groove.height() - handle.height(),
                                                opt.upsideDown);
    }
    setSliderPosition(value);
    // Makes the value follow the position even if tracking is off.
    triggerAction(SliderMove);
    setRepeatAction(SliderNoAction, 500, 50);
    setSliderDown(true);
    update();
    QSlider::mousePressEvent(event);
}

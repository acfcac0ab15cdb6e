/*
 * Reports a press and its release on the human's status picture to the table as one pair of calls,
 * kept together by pressInProgress.
 */
#include "gui/qt/gametable/mystatuslabel.h"

#include "gui/qt/gametable/gametableimpl.h"

MyStatusLabel::MyStatusLabel(QWidget *parent)
    : QLabel(parent)
{
}

bool MyStatusLabel::isOwnStatus() const
{
    // Depends on the widget's object name, which must keep this part.
    return objectName().contains(QLatin1String("textLabel_Status0"));
}

void MyStatusLabel::mousePressEvent(QMouseEvent *event)
{
    if (!pressInProgress && isOwnStatus()) {
        pressInProgress = true;
        if (myW)
            myW->mouseOverFlipCards(true);
    }
    QLabel::mousePressEvent(event);
}

void MyStatusLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (pressInProgress && isOwnStatus()) {
        pressInProgress = false;
        if (myW)
            myW->mouseOverFlipCards(false);
    }
    QLabel::mouseReleaseEvent(event);
}

/*
 * Lets a push button drop clicks and presses while it is blocked, and paints a small key hint over
 * the normal button. The programmatic click and the event handler check the same flag, so one
 * switch covers both ways in.
 */
#include "gui/qt/gametable/myactionbutton.h"

#include <QEvent>
#include <QPainter>

#include "gui/qt/styles/gametablestylereader.h"

MyActionButton::MyActionButton(QWidget *parent)
    : QPushButton(parent)
{
}

void MyActionButton::click()
{
    if (!inputBlocked)
        QPushButton::click();
}

bool MyActionButton::event(QEvent *event)
{
    // Returning true marks the press as handled, so QPushButton never goes down and the release
    // that follows causes no click.
    if (inputBlocked && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress))
        return true;
    // The button's own handler keeps hover and shortcut handling of the push button intact.
    return QPushButton::event(event);
}

QRect MyActionButton::hintRect() const
{
    const bool corner = objectName() == QLatin1String("pushButton_AllIn")
                        || objectName() == QLatin1String("pushButton_showMyCards");
    return corner ? QRect(6, 6, 15, 15) : QRect(8, 15, 15, 15);
}

QString MyActionButton::hintText() const
{
    return objectName() == QLatin1String("pushButton_showMyCards") ? QStringLiteral("F5") : fKeyText;
}

void MyActionButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);

    const QString hint = hintText();
    if (hint.isEmpty())
        return;

    QPainter painter(this);
    // Without a style the hint keeps the painter's default pen.
    if (myStyle)
        painter.setPen(QColor(QLatin1Char('#') + myStyle->getFKeyIndicatorColor()));
    painter.setOpacity(0.5);
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    painter.drawText(hintRect(), Qt::AlignLeft, hint);
}

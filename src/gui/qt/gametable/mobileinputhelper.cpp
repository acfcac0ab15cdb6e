/*
 * Puts the pages of a stacked widget into scroll areas and reports the screen rectangle of an
 * input widget to Qt's input method. A single static instance does the work; its event filter is
 * attached to registered scroll areas but hands events on to QObject unchanged.
 */
#include "gui/qt/gametable/mobileinputhelper.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTransform>

MobileInputHelper *MobileInputHelper::instance()
{
    static MobileInputHelper helper;
    return &helper;
}

void MobileInputHelper::installOnScrollArea(QScrollArea *area)
{
    if (!area)
        return;
    area->installEventFilter(this);
    scrollArea = area;
}

bool MobileInputHelper::eventFilter(QObject *watched, QEvent *event)
{
    return QObject::eventFilter(watched, event);
}

void MobileInputHelper::wrapStackedWidgetPagesInScrollAreas(QStackedWidget *stack)
{
    if (!stack)
        return;
    for (int i = 0; i < stack->count(); ++i) {
        QWidget *page = stack->widget(i);
        if (!page || qobject_cast<QScrollArea *>(page))
            continue;
        auto *area = new QScrollArea(stack);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The page leaves the stack before its scroll area takes index i, so the count and the
        // page order stay as they were.
        stack->removeWidget(page);
        area->setWidget(page);
        stack->insertWidget(i, area);
    }
}

void MobileInputHelper::updateInputItemRectangle(QWidget *widget)
{
    if (!widget)
        return;
    QInputMethod *im = QGuiApplication::inputMethod();
    if (!im)
        return;
    const QPoint topLeft = widget->mapToGlobal(QPoint(0, 0));
    im->setInputItemRectangle(QRectF(topLeft, widget->size()));
}

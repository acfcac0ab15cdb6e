/*
 * Remembers the tab bar made by QTabWidget and leaves painting to it.
 */
#include "gui/qt/gametable/myrighttabwidget.h"

#include <QTabBar>

MyRightTabWidget::MyRightTabWidget(QWidget *parent)
    : QTabWidget(parent)
    , myTabBar(tabBar())
{
}

void MyRightTabWidget::paintEvent(QPaintEvent *event)
{
    QTabWidget::paintEvent(event);
}

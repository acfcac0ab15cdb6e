/*
 * Keeps a pointer to the tab bar that QTabWidget created and leaves painting to the base.
 */
#include "gui/qt/gametable/mylefttabwidget.h"

#include <QTabBar>

MyLeftTabWidget::MyLeftTabWidget(QWidget *parent)
    : QTabWidget(parent)
    , myTabBar(tabBar())
{
}

void MyLeftTabWidget::disableTab(int index, bool disable)
{
    setTabEnabled(index, !disable);
}

void MyLeftTabWidget::paintEvent(QPaintEvent *event)
{
    QTabWidget::paintEvent(event);
}

/*
 * Holds a background picture and asks for a repaint of the whole viewport on every scroll, not
 * just the newly exposed strip.
 */
#include "gui/qt/lobby/mygamelisttreewidget.h"

#include <QDialog>
#include <QPixmapCache>

MyGameListTreeWidget::MyGameListTreeWidget(QDialog *parent)
    : QTreeWidget(parent)
{
    // The limit is in kilobytes and applies to the whole program's pixmap cache.
    QPixmapCache::setCacheLimit(1024);
}

void MyGameListTreeWidget::setGameListBackgroundImage(QString pmString)
{
    backgroundPicture.load(pmString);
}

void MyGameListTreeWidget::scrollContentsBy(int dx, int dy)
{
    viewport()->update();
    QTreeWidget::scrollContentsBy(dx, dy);
}

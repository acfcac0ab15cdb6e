/*
 * Turns on the painter's smooth pixmap transform and leaves the drawing to the base style; the
 * hint stays set on the painter afterwards.
 */
#include "gui/qt/shell/smoothpixmapstyle.h"

#include <QPainter>

SmoothPixmapStyle::SmoothPixmapStyle(QStyle *base) : QProxyStyle(base) {}

SmoothPixmapStyle::~SmoothPixmapStyle() = default;

void SmoothPixmapStyle::drawItemPixmap(QPainter *painter, const QRect &rect, int alignment,
                                       const QPixmap &pixmap) const
{
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QProxyStyle::drawItemPixmap(painter, rect, alignment, pixmap);
}

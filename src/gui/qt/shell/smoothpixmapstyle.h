#pragma once

#include <QProxyStyle>

// The application style: the platform style, except that every pixmap a widget draws
// through the style (a label's picture, for one) is scaled smoothly.
class SmoothPixmapStyle : public QProxyStyle
{
public:
    explicit SmoothPixmapStyle(QStyle *base);
    ~SmoothPixmapStyle() override;

    void drawItemPixmap(QPainter *painter, const QRect &rect, int alignment, const QPixmap &pixmap) const override;
};

/*
 * Sets the cash text and, where a table and a style exist, rebuilds the style sheet with it, so a
 * new dimmed state shows with the next setText.
 */
#include "gui/qt/gametable/mycashlabel.h"

#include "gui/qt/gametable/gametableimpl.h"
#include "gui/qt/gametable/seatlabelstyle.h"
#include "gui/qt/styles/gametablestylereader.h"

MyCashLabel::MyCashLabel(QWidget *parent)
    : QLabel(parent)
{
}

void MyCashLabel::setText(const QString &text, bool dimmed)
{
    if (GameTableStyleReader *style = myW ? myW->getGameTableStyle() : nullptr)
        setStyleSheet(
            seatLabelStyleSheet(style->font1String, style->cashLabelFontSize, style->getPlayerCashTextColor(), dimmed));
    QLabel::setText(text);
}

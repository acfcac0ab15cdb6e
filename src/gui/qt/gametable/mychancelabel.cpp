/*
 * Paints ten rows of names, percentages and bars from stored values. refreshChance and resetChance
 * fill rows and folded and request a repaint; paintEvent then reads only that state and the style,
 * through rowTextColour and rowBarWidth.
 */
#include "gui/qt/gametable/mychancelabel.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

#include "gui/qt/styles/gametablestylereader.h"

namespace {
// Best hand first, matching the reversed order in which refreshChance fills the rows.
const char *const RowNames[MyChanceLabel::Rows] = {
    "Royal Flush", "Straight Flush", "Four of a Kind", "Full House", "Flush",
    "Straight",    "Three of a Kind", "Two Pair",      "One Pair",   "Highest Card",
};
} // namespace

MyChanceLabel::MyChanceLabel(QWidget *parent)
    : QLabel(parent)
{
}

const char *MyChanceLabel::rowName(int row)
{
    return RowNames[row];
}

void MyChanceLabel::refreshChance(std::vector<std::vector<int>> chances, bool isFolded)
{
    for (int r = 0; r < Rows; ++r) {
        const int handClass = Rows - 1 - r;
        // Starts at zero, so a class missing from short or empty input shows 0% and no bar instead
        // of its old value.
        Row row;
        if (chances.size() > 0 && chances[0].size() > static_cast<size_t>(handClass))
            row.chance = chances[0][handClass];
        if (chances.size() > 1 && chances[1].size() > static_cast<size_t>(handClass))
            row.possible = chances[1][handClass];
        rows[r] = row;
    }
    folded = isFolded;
    update();
}

void MyChanceLabel::resetChance()
{
    rows.fill(Row());
    folded = false;
    update();
}

QString MyChanceLabel::rowTextColour(int row) const
{
    if (!myStyle)
        return QString();
    // Folding gives all rows the impossible colour, whatever their flags say.
    return (rows.at(row).possible && !folded) ? myStyle->getChanceLabelPossibleColor()
                                              : myStyle->getChanceLabelImpossibleColor();
}

int MyChanceLabel::rowBarWidth(int row) const
{
    const Row &r = rows.at(row);
    // 108 pixels stand for 100%, rounded down: a chance of 33 gives 3564 / 100 = 35.
    return r.possible ? 108 * r.chance / 100 : -1;
}

void MyChanceLabel::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    QFont font(QStringLiteral("Lucida Grande"));
    font.setPixelSize(10);
    painter.setFont(font);

    for (int r = 0; r < Rows; ++r) {
        const int y = RowHeight * r;
        painter.setPen(QColor(QLatin1Char('#') + rowTextColour(r)));
        painter.drawText(QRect(2, y, 83, RowHeight), Qt::AlignRight, QString::fromLatin1(RowNames[r]));
        painter.drawText(QRect(196, y, 40, RowHeight), Qt::AlignRight, QStringLiteral("%1%").arg(rows[r].chance));
    }

    // Spans the full bar length, not the drawn one, so a short bar stays bluish and red shows only
    // towards 100%.
    QLinearGradient gradient(89, 3, 197, 10);
    gradient.setColorAt(0, Qt::blue);
    gradient.setColorAt(0.5, Qt::yellow);
    gradient.setColorAt(1, Qt::red);
    painter.setPen(QColor(0, 0, 0));
    painter.setBrush(gradient);
    // Set after the texts are drawn, so only the bars turn pale.
    painter.setOpacity(folded ? 0.4 : 1.0);
    for (int r = 0; r < Rows; ++r) {
        const int width = rowBarWidth(r);
        if (width >= 0)
            painter.drawRect(89, 3 + RowHeight * r, width, 7);
    }
}

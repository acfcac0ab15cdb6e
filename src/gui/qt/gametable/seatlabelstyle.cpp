/*
 * Builds style sheet text from the style's values; colours come as hex digits without "#", so
 * "ff8000" turns into "#ff8000" or, dimmed, "rgba(255, 128, 0, 80)".
 */
#include "gui/qt/gametable/seatlabelstyle.h"

#include <QColor>

QString seatLabelDimmedColour(const QString &colourValue)
{
    const QColor colour(QLatin1Char('#') + colourValue);
    return QStringLiteral("rgba(%1, %2, %3, 80)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

QString seatLabelStyleSheet(const QString &fontDeclaration, const QString &pixelSize, const QString &colourValue,
                            bool dimmed)
{
    const QString colour = dimmed ? seatLabelDimmedColour(colourValue) : QLatin1Char('#') + colourValue;
    // The font declaration goes in unchanged and must bring its own closing semicolon.
    return QStringLiteral("QLabel { ") + fontDeclaration + QStringLiteral(" font-size: ") + pixelSize
           + QStringLiteral("px; font-weight: bold; color: ") + colour + QStringLiteral("; }");
}

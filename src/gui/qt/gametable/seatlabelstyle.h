#pragma once

#include <QString>

// The style sheet shared by the seat name and cash labels: the style's font, a pixel size,
// bold, and the style colour, or that colour with alpha 80 of 255 when the seat is dimmed.
QString seatLabelDimmedColour(const QString &colourValue);
QString seatLabelStyleSheet(const QString &fontDeclaration, const QString &pixelSize, const QString &colourValue,
                            bool dimmed);

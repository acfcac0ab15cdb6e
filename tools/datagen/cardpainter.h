#pragma once
#include "paintkit.h"

namespace datagen {

// Colours of the four suits (diamonds, hearts, spades, clubs: the order of the card codes).
struct DeckColours {
    QColor suit[4];
    QColor back;
};

DeckColours twoColourDeck();
DeckColours fourColourDeck();

// Writes 0.png to 51.png (card code = suit * 13 + rank) and flipside.png into `folder`.
// Cards are drawn with big indexes so that they stay readable at the table's 48 x 76 size;
// `scale` 2 draws them at 96 x 152 for sharp scaling.
void paintDeck(const DeckColours &colours, const QString &folder, int scale);

// Renders a classic deck from an Aisleriot card theme (gnome-cards-data) at w x h.
void renderSvgDeck(const QString &svgzFile, const QString &folder, int w, int h);

} // namespace datagen

#pragma once
#include "paintkit.h"

namespace datagen {

// The colours that set one table style apart from another.
struct TableTheme {
    QColor feltCentre;
    QColor feltEdge;
    QColor rail;          // padded rail at the near edge of the table
    QColor floor;         // behind the tool boxes and the action controls
    QColor accent;        // active seat, checked buttons, betting line
    bool tessellated;     // a faint tile pattern on the felt
    uint32_t seed;
};

TableTheme defaultTableTheme();
TableTheme tessel1TableTheme();

// Draws every picture that a game-table style file of this project names into `folder`.
void paintTableStyle(const TableTheme &theme, const QString &folder);

// The built-in action pictures (gfx/gui/misc/actionpics/).
void paintActionPictures(const QString &folder);

// A small mock-up of the table (background, seats, cards, buttons) for previews.
QImage tableMockup(const QString &styleFolder, const QString &deckFolder, int width);

} // namespace datagen

#pragma once

#include <QFont>
#include <QString>

// Fonts of the lists, the tree and the quote tiles.
namespace glenta {

// A font whose character cell (ascent plus descent) is `cellHeight` pixels, the way a
// positive font height is meant on the platform the heights were chosen for. Qt's pixel
// size is the em, about 12 % smaller than the cell for Arial: setting it to the cell
// height draws text too large for the rows and columns sized for it.
QFont CellHeightFont(const QString& face, int cellHeight, QFont::Weight weight = QFont::Bold);

// The font of the report list and the tree list: "Arial", cell height 18, bold.
QFont ListFont();

} // namespace glenta

#pragma once

#include <QRect>

// Dialog templates give positions and sizes in dialog units. The order dialogs use the
// base units of their 8-point face (7 by 14 pixels at 96 dpi), so one unit is 1.75
// pixels across and down: the order dialog's 251 by 297 units are 439 by 520 pixels.
namespace order_entry {

inline constexpr int kBaseUnitX = 7;
inline constexpr int kBaseUnitY = 14;

constexpr int dluToPxX(int dlu) { return (dlu * kBaseUnitX * 2 + 4) / 8; } // rounded
constexpr int dluToPxY(int dlu) { return (dlu * kBaseUnitY * 2 + 8) / 16; }

inline QRect dluToPx(int x, int y, int w, int h)
{
    return QRect(dluToPxX(x), dluToPxY(y), dluToPxX(w), dluToPxY(h));
}

} // namespace order_entry

#pragma once

#include <QFont>
#include <QRect>

// Dialog templates give positions and sizes in dialog units. The order dialogs use the
// base units of their 8-point face at 96 dpi, 7 by 15 pixels: a unit is 1.75 pixels
// across and 1.875 down, the scale at which the order dialog's template rows and the
// pixel positions of its five layouts sit together without overlapping.
namespace order_entry {

inline constexpr int kBaseUnitX = 7;
inline constexpr int kBaseUnitY = 15;

constexpr int dluToPxX(int dlu) { return (dlu * kBaseUnitX + 2) / 4; } // rounded
constexpr int dluToPxY(int dlu) { return (dlu * kBaseUnitY + 4) / 8; }

inline QRect dluToPx(int x, int y, int w, int h)
{
    return QRect(dluToPxX(x), dluToPxY(y), dluToPxX(w), dluToPxY(h));
}

// The 8-point face of the small dialogs' templates, or a face of the same metrics.
inline QFont shellDialogFont()
{
    QFont face;
    face.setFamilies({QStringLiteral("MS Shell Dlg 2"), QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans")});
    face.setPointSize(8);
    return face;
}

// The order dialog's face ("微软雅黑"), or the CJK face the system has in its place.
inline QFont orderDialogFont()
{
    QFont face;
    face.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei")});
    face.setPointSize(8);
    return face;
}

} // namespace order_entry

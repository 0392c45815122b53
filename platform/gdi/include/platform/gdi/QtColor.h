#pragma once

#include "platform/gdi/DeviceContext.h"

#include <QColor>

// A COLORREF (0x00BBGGRR) as a QColor and back: red, green and blue only; the top byte
// of a COLORREF and the alpha of a QColor are left out.
namespace platform::gdi {

inline QColor toQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

inline COLORREF toColorRef(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

} // namespace platform::gdi

#pragma once

#include "Dispatch.h"

#include <QFont>

namespace platform::com {

// The font object that a control's Font property hands out and takes: a dispatch
// object with the standard font properties.
inline constexpr DISPID DISPID_FONT_NAME = 0;
inline constexpr DISPID DISPID_FONT_SIZE = 2; // points, R8
inline constexpr DISPID DISPID_FONT_BOLD = 3;
inline constexpr DISPID DISPID_FONT_ITALIC = 4;
inline constexpr DISPID DISPID_FONT_UNDER = 5;
inline constexpr DISPID DISPID_FONT_STRIKE = 6;
inline constexpr DISPID DISPID_FONT_WEIGHT = 7;
inline constexpr DISPID DISPID_FONT_CHARSET = 8;

class IFontDisp : public IDispatch {
public:
    static constexpr Guid iid = Guid::fromLiteral("{BEF6E003-A874-101A-8BBA-00AA00300CAB}");

protected:
    ~IFontDisp() = default;
};

// A new font object holding a copy of `font` (charset is carried along unchanged).
ComPtr<IFontDisp> makeFontDisp(const QFont& font, int charset = 0);
// Reads name, size, bold, italic, underline and strike-out from any dispatch font
// object; throws ComError when it does not answer them.
QFont fontFromDispatch(IDispatch* font);

} // namespace platform::com

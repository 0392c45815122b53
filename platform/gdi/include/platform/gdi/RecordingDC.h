#pragma once

#include "platform/gdi/DeviceContext.h"

#include <string>
#include <vector>

namespace platform::gdi {

// A device context that draws nothing and records every drawing call with the state
// in force at that moment, so tests can check what was drawn, in which pen, mode and
// clip, without looking at pixels. State calls (select, set mode, clip) are recorded
// too, as "SelectObject", "SetROP2" ... with their argument.
class RecordingDC : public DeviceContext {
public:
    struct Call {
        std::string op;            // "MoveTo", "LineTo", "Rectangle", "TextOut", ...
        std::vector<int> args;     // the call's integer arguments in order
        std::string text;          // TextOut's text
        // state in force
        Pen pen;
        Brush brush;
        Font font;
        int rop2 = R2_COPYPEN;
        int bkMode = OPAQUE;
        COLORREF textColor = 0;
        COLORREF bkColor = 0xFFFFFF;
        std::optional<TRect> clip;
        TPoint position;           // current position before the call
    };

    explicit RecordingDC(TSize surface = {1000, 1000});

    const std::vector<Call>& Calls() const { return m_calls; }
    // The drawing calls only (state changes left out).
    std::vector<Call> DrawCalls() const;
    // The calls whose op is the given name.
    std::vector<Call> CallsNamed(std::string_view op) const;
    void Clear() { m_calls.clear(); }

    // Character cell for GetTextExtent: width per UTF-8 code point and height.
    void SetCharCell(int width, int height) { m_charWidth = width; m_charHeight = height; }
    // Makes GetClipRgn report an error (to test callers' handling).
    void SetClipQueryFails(bool fails) { m_clipFails = fails; }

    GdiObject SelectObject(const GdiObject& object) override;
    Pen GetPen() const override { return m_pen; }
    Brush GetBrush() const override { return m_brush; }
    Font GetFont() const override { return m_font; }
    int SetROP2(int mode) override;
    int GetROP2() const override { return m_rop2; }
    int SetBkMode(int mode) override;
    int GetBkMode() const override { return m_bkMode; }
    COLORREF SetTextColor(COLORREF color) override;
    COLORREF GetTextColor() const override { return m_textColor; }
    COLORREF SetBkColor(COLORREF color) override;
    COLORREF GetBkColor() const override { return m_bkColor; }
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    TPoint GetCurrentPosition() const override { return m_pos; }
    void Rectangle(int left, int top, int right, int bottom) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) override;
    void Polyline(const std::vector<TPoint>& points) override;
    void FillSolidRect(const TRect& rect, COLORREF color) override;
    void SetPixel(int x, int y, COLORREF color) override;
    void TextOut(int x, int y, std::string_view text) override;
    TSize GetTextExtent(std::string_view text) override;
    int GetClipRgn(TRect& out) const override;
    bool SelectClipRgn(const std::optional<TRect>& rect) override;
    TSize GetSurfaceSize() const override { return m_surface; }

private:
    void record(std::string op, std::vector<int> args, std::string text = {});

    TSize m_surface;
    std::vector<Call> m_calls;
    Pen m_pen;
    Brush m_brush;
    Font m_font;
    int m_rop2 = R2_COPYPEN;
    int m_bkMode = OPAQUE;
    COLORREF m_textColor = 0;
    COLORREF m_bkColor = 0xFFFFFF;
    std::optional<TRect> m_clip;
    TPoint m_pos;
    int m_charWidth = 7;
    int m_charHeight = 14;
    bool m_clipFails = false;
};

} // namespace platform::gdi

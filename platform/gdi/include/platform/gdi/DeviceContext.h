#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A device context with the semantics of the classic Windows GDI, without Qt:
// - colours are COLORREF values 0x00BBGGRR;
// - a line from MoveTo to LineTo leaves out its end pixel;
// - Rectangle and Ellipse cover Left..Right-1 and Top..Bottom-1 (right and bottom
//   edges exclusive); the pen outlines, the brush fills the inside;
// - the raster mode (copy, XOR, ...) applies to pens and brushes only: text and
//   SetPixel always copy, so an XOR mark never erases a label;
// - a clip rectangle replaces the one in force; no clip means the whole surface;
// - the background mode decides whether text cells and the gaps of dotted pens are
//   filled with the background colour (opaque) or left alone (transparent).
// Objects (pens, brushes, fonts) are plain values: selecting one returns the one it
// replaces, so a caller can put it back.
namespace platform::gdi {

using COLORREF = std::uint32_t;

constexpr COLORREF RGB(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_DOT = 2;
constexpr int PS_NULL = 5;

// Raster (drawing) modes.
constexpr int R2_BLACK = 1;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOP = 11;
constexpr int R2_COPYPEN = 13;
constexpr int R2_WHITE = 16;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Answers of GetClipRgn.
constexpr int CLIP_ERROR = -1;
constexpr int CLIP_NONE = 0;
constexpr int CLIP_COPIED = 1;

struct TPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(TPoint p) const { return p.x >= Left && p.x < Right && p.y >= Top && p.y < Bottom; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

struct TSize {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

struct Pen {
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
    friend bool operator==(const Pen&, const Pen&) = default;
};

struct Brush {
    bool null = false; // the stock NULL_BRUSH: nothing is filled
    COLORREF color = 0xFFFFFF;
    static Brush Solid(COLORREF c) { return Brush{false, c}; }
    static Brush Null() { return Brush{true, 0}; }
    friend bool operator==(const Brush&, const Brush&) = default;
};

// A logical font: face name (empty = the surface's default face), character set
// number, size in points (at 96 dots per inch), styles. Its colour is the text colour
// of the device context, not part of the font.
struct Font {
    std::string faceName;
    int charset = 0;
    int size = 9;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    friend bool operator==(const Font&, const Font&) = default;
};

using GdiObject = std::variant<Pen, Brush, Font>;

class DeviceContext {
public:
    virtual ~DeviceContext() = default;

    // Selects a pen, brush or font; returns the object of the same kind that it
    // replaces.
    virtual GdiObject SelectObject(const GdiObject& object) = 0;
    virtual Pen GetPen() const = 0;
    virtual Brush GetBrush() const = 0;
    virtual Font GetFont() const = 0;

    // Each setter returns the previous value (0, or CLR_INVALID for colours, on failure).
    virtual int SetROP2(int mode) = 0;
    virtual int GetROP2() const = 0;
    virtual int SetBkMode(int mode) = 0;
    virtual int GetBkMode() const = 0;
    virtual COLORREF SetTextColor(COLORREF color) = 0;
    virtual COLORREF GetTextColor() const = 0;
    virtual COLORREF SetBkColor(COLORREF color) = 0;
    virtual COLORREF GetBkColor() const = 0;

    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
    virtual TPoint GetCurrentPosition() const = 0;
    virtual void Rectangle(int left, int top, int right, int bottom) = 0;
    virtual void Ellipse(int left, int top, int right, int bottom) = 0;
    // The arc of the ellipse in the rectangle, counter-clockwise from the ray through
    // (xStart, yStart) to the ray through (xEnd, yEnd), drawn with the pen.
    virtual void Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                     int yEnd) = 0;
    // Lines through the points in order; the last point's pixel is left out.
    virtual void Polyline(const std::vector<TPoint>& points) = 0;
    // Fills the rectangle (right and bottom exclusive) with a colour: no pen, raster
    // mode ignored (the classic FillRect with a solid brush).
    virtual void FillSolidRect(const TRect& rect, COLORREF color) = 0;
    virtual void SetPixel(int x, int y, COLORREF color) = 0;

    // UTF-8 text with its top-left corner at (x, y), in the selected font and the text
    // colour; the background mode decides whether the text cell is filled.
    virtual void TextOut(int x, int y, std::string_view text) = 0;
    virtual TSize GetTextExtent(std::string_view text) = 0;

    // The clip in force: CLIP_COPIED with the rectangle, CLIP_NONE when there is none,
    // CLIP_ERROR when the surface cannot tell.
    virtual int GetClipRgn(TRect& out) const = 0;
    // Replaces the clip by the rectangle; nullopt removes clipping. False on failure.
    virtual bool SelectClipRgn(const std::optional<TRect>& rect) = 0;

    // The drawing surface in pixels.
    virtual TSize GetSurfaceSize() const = 0;

    // Convenience.
    Pen SelectPen(const Pen& p) { return std::get<Pen>(SelectObject(p)); }
    Brush SelectBrush(const Brush& b) { return std::get<Brush>(SelectObject(b)); }
    Font SelectFont(const Font& f) { return std::get<Font>(SelectObject(f)); }
};

} // namespace platform::gdi

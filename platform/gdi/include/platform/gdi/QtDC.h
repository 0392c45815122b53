#pragma once

#include "platform/gdi/DeviceContext.h"

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QList>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QPainter;

namespace platform::gdi {

// The device context over a QImage (Format_RGB32), keeping GDI's conventions (see
// DeviceContext). Lines of width 1, rectangles and pixels are drawn directly into the
// image so end pixels, exclusive edges and XOR are exact; wide lines, ellipses, arcs
// and text go through a QPainter with aliasing off, flat caps and the raster mode
// mapped to a Qt raster operation.
class QtDC final : public DeviceContext {
public:
    // Draws on the given image, which must outlive the context (converted to RGB32 if
    // it is in another format).
    explicit QtDC(QImage& image);
    ~QtDC() override;
    QtDC(const QtDC&) = delete;
    QtDC& operator=(const QtDC&) = delete;

    QImage& Image() { return m_image; }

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
    TSize GetSurfaceSize() const override;

    static unsigned ToRgb(COLORREF c) // 0xFFRRGGBB
    {
        return 0xFF000000u | (static_cast<unsigned>(GetRValue(c)) << 16) | (static_cast<unsigned>(GetGValue(c)) << 8) |
               static_cast<unsigned>(GetBValue(c));
    }

private:
    TRect effectiveClip() const;
    void plot(int x, int y, unsigned rgb, int rop);
    void fillRect(int left, int top, int right, int bottom, unsigned rgb, int rop); // right, bottom exclusive
    void thinLine(int x0, int y0, int x1, int y1);
    void thinPolyline(const std::vector<TPoint>& points); // a pen of width 0 or 1
    void outlineRect(int left, int top, int right, int bottom); // a solid pen of width 0 or 1
    QPainter& painter();
    void preparePainter(bool forText);

    // A text as drawn in one font: its width and, once drawn, its laid-out glyphs.
    struct TextEntry {
        QString text;
        int width = 0;
        bool shaped = false;
        bool useRuns = false; // false: drawn by the painter from the text
        QList<QGlyphRun> runs;
        qreal runAscent = 0;
    };
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // A selected font with its Qt font, metrics and the texts measured in it.
    struct FontEntry {
        FontEntry(const Font& f, const QFont& q) : font(f), qfont(q), metrics(q) {}
        Font font;
        QFont qfont;
        QFontMetrics metrics;
        std::unordered_map<std::string, TextEntry, TextHash, std::equal_to<>> texts;
    };
    FontEntry& fontEntry();
    static TextEntry& textEntry(FontEntry& font, std::string_view text);
    static void shape(const FontEntry& font, TextEntry& text);

    void updateClip();

    QImage& m_image;
    unsigned char* m_bits = nullptr;
    qsizetype m_bytesPerLine = 0;
    TRect m_effectiveClip;
    std::unique_ptr<QPainter> m_painter;
    Pen m_pen;
    Brush m_brush;
    Font m_font;
    std::vector<std::unique_ptr<FontEntry>> m_fonts; // every font selected so far
    FontEntry* m_fontEntry = nullptr;                // the selected one, once looked up
    // What the painter was last given, so that it is set again only on a change.
    TRect m_painterClip;
    bool m_painterClipSet = false;
    const FontEntry* m_painterFont = nullptr;
    unsigned m_painterPen = 0; // 0: not a text colour (those are opaque)
    int m_rop2 = R2_COPYPEN;
    int m_bkMode = OPAQUE;
    COLORREF m_textColor = 0;
    COLORREF m_bkColor = 0xFFFFFF;
    std::optional<TRect> m_clip;
    TPoint m_pos;
};

} // namespace platform::gdi

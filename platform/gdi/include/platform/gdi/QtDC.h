#pragma once

#include "platform/gdi/DeviceContext.h"

#include <QFont>
#include <QImage>

#include <memory>

class QPainter;

namespace platform::gdi {

// The device context over a QImage (Format_RGB32), keeping GDI's conventions (see
// DeviceContext). Lines of width 1, rectangles and pixels are drawn directly into the
// image so end pixels, exclusive edges and XOR are exact; wide lines, ellipses, arcs
// and text go through a QPainter with aliasing off, flat caps and the raster mode
// mapped to a Qt raster operation.
class QtDC : public DeviceContext {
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

    static unsigned ToRgb(COLORREF c); // 0xFFRRGGBB

private:
    TRect effectiveClip() const;
    void plot(int x, int y, unsigned rgb, int rop);
    void hSpan(int x0, int x1, int y, unsigned rgb, int rop); // x0..x1-1
    void thinLine(int x0, int y0, int x1, int y1);
    QPainter& painter();
    void preparePainter(bool forText);
    const QFont& qfont();

    QImage& m_image;
    std::unique_ptr<QPainter> m_painter;
    Pen m_pen;
    Brush m_brush;
    Font m_font;
    QFont m_qfont;
    bool m_qfontValid = false;
    int m_rop2 = R2_COPYPEN;
    int m_bkMode = OPAQUE;
    COLORREF m_textColor = 0;
    COLORREF m_bkColor = 0xFFFFFF;
    std::optional<TRect> m_clip;
    TPoint m_pos;
    int m_dotPhase = 0;
};

} // namespace platform::gdi

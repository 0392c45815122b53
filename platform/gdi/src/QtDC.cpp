#include "platform/gdi/QtDC.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>

namespace platform::gdi {

namespace {

constexpr unsigned kOpaque = 0xFF000000u;

QPainter::CompositionMode compositionFor(int rop)
{
    switch (rop) {
    case R2_XORPEN:
        return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTXORPEN:
        return QPainter::RasterOp_NotSourceXorDestination;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

__extension__ typedef __int128 Int128;

// Dotted pens: 3 pixels on, 3 off, restarting with every line.
constexpr int kDotRun = 3;

} // namespace

unsigned QtDC::ToRgb(COLORREF c)
{
    return kOpaque | (static_cast<unsigned>(GetRValue(c)) << 16) | (static_cast<unsigned>(GetGValue(c)) << 8) |
           static_cast<unsigned>(GetBValue(c));
}

QtDC::QtDC(QImage& image) : m_image(image)
{
    if (m_image.format() != QImage::Format_RGB32)
        m_image = m_image.convertToFormat(QImage::Format_RGB32);
    m_image.bits(); // detach once, so direct writes and the painter share one buffer
}

QtDC::~QtDC()
{
    if (m_painter)
        m_painter->end();
}

QPainter& QtDC::painter()
{
    if (!m_painter) {
        m_painter = std::make_unique<QPainter>(&m_image);
        m_painter->setRenderHint(QPainter::Antialiasing, false);
        m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    }
    return *m_painter;
}

const QFont& QtDC::qfont()
{
    if (!m_qfontValid) {
        QFont f(m_font.faceName.empty() ? QStringLiteral("DejaVu Sans") : QString::fromStdString(m_font.faceName));
        int points = std::abs(m_font.size);
        if (points == 0)
            points = 9;
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(points * 96.0 / 72.0))));
        f.setBold(m_font.bold);
        f.setItalic(m_font.italic);
        f.setUnderline(m_font.underline);
        f.setStrikeOut(m_font.strikeOut);
        f.setHintingPreference(QFont::PreferFullHinting);
        m_qfont = f;
        m_qfontValid = true;
    }
    return m_qfont;
}

void QtDC::preparePainter(bool forText)
{
    QPainter& p = painter();
    TRect c = effectiveClip();
    p.setClipRect(QRect(c.Left, c.Top, std::max(0, c.Width()), std::max(0, c.Height())));
    p.setCompositionMode(forText ? QPainter::CompositionMode_SourceOver : compositionFor(m_rop2));
}

TRect QtDC::effectiveClip() const
{
    TRect r{0, 0, m_image.width(), m_image.height()};
    if (m_clip) {
        r.Left = std::max(r.Left, m_clip->Left);
        r.Top = std::max(r.Top, m_clip->Top);
        r.Right = std::min(r.Right, m_clip->Right);
        r.Bottom = std::min(r.Bottom, m_clip->Bottom);
    }
    return r;
}

void QtDC::plot(int x, int y, unsigned rgb, int rop)
{
    TRect c = effectiveClip();
    if (x < c.Left || x >= c.Right || y < c.Top || y >= c.Bottom)
        return;
    auto* line = reinterpret_cast<unsigned*>(m_image.bits() + static_cast<qsizetype>(y) * m_image.bytesPerLine());
    unsigned& px = line[x];
    switch (rop) {
    case R2_XORPEN:
        px = ((px ^ rgb) & 0x00FFFFFFu) | kOpaque;
        break;
    case R2_NOTXORPEN:
        px = (~(px ^ rgb) & 0x00FFFFFFu) | kOpaque;
        break;
    case R2_NOP:
        break;
    case R2_BLACK:
        px = kOpaque;
        break;
    case R2_WHITE:
        px = 0xFFFFFFFFu;
        break;
    default:
        px = rgb;
        break;
    }
}

void QtDC::hSpan(int x0, int x1, int y, unsigned rgb, int rop)
{
    TRect c = effectiveClip();
    if (y < c.Top || y >= c.Bottom)
        return;
    x0 = std::max(x0, c.Left);
    x1 = std::min(x1, c.Right);
    if (x0 >= x1)
        return;
    auto* line = reinterpret_cast<unsigned*>(m_image.bits() + static_cast<qsizetype>(y) * m_image.bytesPerLine());
    if (rop == R2_COPYPEN) {
        std::fill(line + x0, line + x1, rgb);
        return;
    }
    for (int x = x0; x < x1; ++x)
        plot(x, y, rgb, rop);
}

GdiObject QtDC::SelectObject(const GdiObject& object)
{
    GdiObject previous = object;
    if (const Pen* p = std::get_if<Pen>(&object)) {
        previous = m_pen;
        m_pen = *p;
    } else if (const Brush* b = std::get_if<Brush>(&object)) {
        previous = m_brush;
        m_brush = *b;
    } else if (const Font* f = std::get_if<Font>(&object)) {
        previous = m_font;
        if (!(m_font == *f))
            m_qfontValid = false;
        m_font = *f;
    }
    return previous;
}

int QtDC::SetROP2(int mode)
{
    if (mode < 1 || mode > 16)
        return 0;
    int previous = m_rop2;
    m_rop2 = mode;
    return previous;
}

int QtDC::SetBkMode(int mode)
{
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    int previous = m_bkMode;
    m_bkMode = mode;
    return previous;
}

COLORREF QtDC::SetTextColor(COLORREF color)
{
    COLORREF previous = m_textColor;
    m_textColor = color & 0x00FFFFFFu;
    return previous;
}

COLORREF QtDC::SetBkColor(COLORREF color)
{
    COLORREF previous = m_bkColor;
    m_bkColor = color & 0x00FFFFFFu;
    return previous;
}

void QtDC::MoveTo(int x, int y)
{
    m_pos = {x, y};
}

void QtDC::thinLine(int x0, int y0, int x1, int y1)
{
    // Walks the dominant axis from (x0, y0) up to but not including (x1, y1); the
    // minor coordinate of step i is the nearest whole pixel of the exact line (ties
    // toward the end point), computed in 128 bits so any two int endpoints work. Only
    // the steps inside the clip on the dominant axis are visited, so a line far larger
    // than the surface costs no more than one across it.
    const unsigned fg = ToRgb(m_pen.color);
    const unsigned bg = ToRgb(m_bkColor);
    const bool dotted = m_pen.style == PS_DOT;
    const long long dx = static_cast<long long>(x1) - x0;
    const long long dy = static_cast<long long>(y1) - y0;
    const long long adx = dx < 0 ? -dx : dx;
    const long long ady = dy < 0 ? -dy : dy;
    if (adx == 0 && ady == 0)
        return;
    const bool xMajor = adx >= ady;
    const long long steps = xMajor ? adx : ady;
    const long long majorStart = xMajor ? x0 : y0;
    const int majorDir = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const long long minorStart = xMajor ? y0 : x0;
    const long long minorDelta = xMajor ? dy : dx;
    const TRect c = effectiveClip();
    const long long lo = xMajor ? c.Left : c.Top;
    const long long hi = xMajor ? c.Right : c.Bottom; // exclusive
    long long iFrom = 0, iTo = steps; // steps i in [iFrom, iTo)
    if (majorDir > 0) {
        iFrom = std::max(iFrom, lo - majorStart);
        iTo = std::min(iTo, hi - majorStart);
    } else {
        iFrom = std::max(iFrom, majorStart - (hi - 1));
        iTo = std::min(iTo, majorStart - lo + 1);
    }
    for (long long i = iFrom; i < iTo; ++i) {
        const long long major = majorStart + majorDir * i;
        // minor = minorStart + round(i * minorDelta / steps), halves away from the start
        const Int128 num = static_cast<Int128>(i) * minorDelta;
        const Int128 q = (num * 2 + (num >= 0 ? steps : -steps)) / (2 * static_cast<Int128>(steps));
        const long long minor = minorStart + static_cast<long long>(q);
        const int x = static_cast<int>(xMajor ? major : minor);
        const long long yy = xMajor ? minor : major;
        if (yy < INT_MIN || yy > INT_MAX || (!xMajor && (minor < INT_MIN || minor > INT_MAX)))
            continue;
        const int y = static_cast<int>(yy);
        if (!dotted || (i / kDotRun) % 2 == 0)
            plot(x, y, fg, m_rop2);
        else if (m_bkMode == OPAQUE)
            plot(x, y, bg, m_rop2);
    }
}

void QtDC::LineTo(int x, int y)
{
    if (m_pen.style != PS_NULL) {
        if (m_pen.width <= 1) {
            thinLine(m_pos.x, m_pos.y, x, y);
        } else {
            preparePainter(false);
            QPen pen(QColor::fromRgb(ToRgb(m_pen.color)));
            pen.setWidth(m_pen.width);
            pen.setCapStyle(Qt::FlatCap);
            pen.setJoinStyle(Qt::MiterJoin);
            if (m_pen.style == PS_DOT)
                pen.setStyle(Qt::DotLine);
            painter().setPen(pen);
            painter().drawLine(m_pos.x, m_pos.y, x, y);
        }
    }
    m_pos = {x, y};
}

void QtDC::Polyline(const std::vector<TPoint>& points)
{
    if (points.size() < 2)
        return;
    TPoint saved = m_pos;
    MoveTo(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        LineTo(points[i].x, points[i].y);
    m_pos = saved; // Polyline neither uses nor changes the current position
}

void QtDC::Rectangle(int left, int top, int right, int bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    const bool noPen = m_pen.style == PS_NULL;
    if (noPen) {
        // Without a pen the filled area is one pixel smaller on the right and bottom.
        if (!m_brush.null)
            for (int y = top; y < bottom - 1; ++y)
                hSpan(left, right - 1, y, ToRgb(m_brush.color), m_rop2);
        return;
    }
    if (right - left < 1 || bottom - top < 1)
        return;
    const int w = std::max(1, m_pen.width);
    if (!m_brush.null)
        for (int y = top + w; y < bottom - w; ++y)
            hSpan(left + w, right - w, y, ToRgb(m_brush.color), m_rop2);
    if (w == 1) {
        // Four lines, each leaving out its end pixel: every outline pixel once (XOR-safe).
        if (right - left == 1 || bottom - top == 1) {
            for (int y = top; y < bottom; ++y)
                hSpan(left, right, y, ToRgb(m_pen.color), m_rop2);
            return;
        }
        TPoint saved = m_pos;
        thinLine(left, top, right - 1, top);
        thinLine(right - 1, top, right - 1, bottom - 1);
        thinLine(right - 1, bottom - 1, left, bottom - 1);
        thinLine(left, bottom - 1, left, top);
        m_pos = saved;
        return;
    }
    const unsigned pc = ToRgb(m_pen.color);
    for (int y = top; y < bottom; ++y) {
        if (y < top + w || y >= bottom - w) {
            hSpan(left, right, y, pc, m_rop2);
        } else {
            hSpan(left, std::min(right, left + w), y, pc, m_rop2);
            hSpan(std::max(left, right - w), right, y, pc, m_rop2);
        }
    }
}

void QtDC::Ellipse(int left, int top, int right, int bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    if (right - left < 2 || bottom - top < 2)
        return;
    preparePainter(false);
    QPainter& p = painter();
    if (m_pen.style == PS_NULL) {
        p.setPen(Qt::NoPen);
    } else {
        QPen pen(QColor::fromRgb(ToRgb(m_pen.color)));
        pen.setWidth(std::max(1, m_pen.width));
        if (m_pen.style == PS_DOT)
            pen.setStyle(Qt::DotLine);
        p.setPen(pen);
    }
    if (m_brush.null)
        p.setBrush(Qt::NoBrush);
    else
        p.setBrush(QColor::fromRgb(ToRgb(m_brush.color)));
    p.drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
}

void QtDC::Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    if (m_pen.style == PS_NULL)
        return;
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    if (right - left < 2 || bottom - top < 2)
        return;
    const double cx = (left + right) / 2.0;
    const double cy = (top + bottom) / 2.0;
    constexpr double kDeg = 180.0 / 3.14159265358979323846;
    // Screen y grows downwards; Qt's and GDI's angles both turn counter-clockwise on
    // screen.
    double a0 = std::atan2(-(yStart - cy), xStart - cx) * kDeg;
    double a1 = std::atan2(-(yEnd - cy), xEnd - cx) * kDeg;
    double span = a1 - a0;
    while (span <= 0)
        span += 360.0;
    preparePainter(false);
    QPainter& p = painter();
    QPen pen(QColor::fromRgb(ToRgb(m_pen.color)));
    pen.setWidth(std::max(1, m_pen.width));
    pen.setCapStyle(Qt::FlatCap);
    if (m_pen.style == PS_DOT)
        pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRect(left, top, right - left - 1, bottom - top - 1), static_cast<int>(std::lround(a0 * 16)),
              static_cast<int>(std::lround(span * 16)));
}

void QtDC::FillSolidRect(const TRect& rect, COLORREF color)
{
    const unsigned rgb = ToRgb(color);
    TRect c = effectiveClip();
    const int y0 = std::max(rect.Top, c.Top);
    const int y1 = std::min(rect.Bottom, c.Bottom);
    for (int y = y0; y < y1; ++y)
        hSpan(rect.Left, rect.Right, y, rgb, R2_COPYPEN);
}

void QtDC::SetPixel(int x, int y, COLORREF color)
{
    plot(x, y, ToRgb(color), R2_COPYPEN);
}

void QtDC::TextOut(int x, int y, std::string_view text)
{
    if (text.empty())
        return;
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QFont& f = qfont();
    QFontMetrics fm(f);
    if (m_bkMode == OPAQUE)
        FillSolidRect({x, y, x + fm.horizontalAdvance(s), y + fm.height()}, m_bkColor);
    preparePainter(true);
    QPainter& p = painter();
    p.setFont(f);
    p.setPen(QColor::fromRgb(ToRgb(m_textColor)));
    p.drawText(x, y + fm.ascent(), s);
}

TSize QtDC::GetTextExtent(std::string_view text)
{
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QFontMetrics fm(qfont());
    return {fm.horizontalAdvance(s), fm.height()};
}

int QtDC::GetClipRgn(TRect& out) const
{
    if (!m_clip)
        return CLIP_NONE;
    out = *m_clip;
    return CLIP_COPIED;
}

bool QtDC::SelectClipRgn(const std::optional<TRect>& rect)
{
    m_clip = rect;
    return true;
}

TSize QtDC::GetSurfaceSize() const
{
    return {m_image.width(), m_image.height()};
}

} // namespace platform::gdi

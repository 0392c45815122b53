#include "PShapeDraw.h"

#include "PAutoSelect.h"

#include <cmath>
#include <cstdlib>

using namespace platform::gdi;

void DrawXorMark(DeviceContext& dc, const TPoint& point)
{
    PAutoSetROP2 rop(&dc, R2_XORPEN);
    DrawFrameRect(dc, TRect{point.x - 3, point.y - 3, point.x + 3, point.y + 3}, 0xFFFFFF, 1);
}

void DrawLine(DeviceContext& dc, const TPoint& from, const TPoint& to, COLORREF color, int width)
{
    PAutoSelectPen pen(&dc, PS_SOLID, width, color);
    dc.MoveTo(from.x, from.y);
    dc.LineTo(to.x, to.y);
}

void DrawPolyline(DeviceContext& dc, const std::vector<TPoint>& points, COLORREF color, int width)
{
    PAutoSelectPen pen(&dc, PS_SOLID, width, color);
    dc.Polyline(points);
}

void DrawDotLine(DeviceContext& dc, const TPoint& from, const TPoint& to, COLORREF color)
{
    PAutoSetBkMode bk(&dc, TRANSPARENT);
    PAutoSelectPen pen(&dc, PS_DOT, 1, color);
    dc.MoveTo(from.x, from.y);
    dc.LineTo(to.x, to.y);
}

void DrawFilledRect(DeviceContext& dc, const TRect& rect, COLORREF penColor, int penWidth, COLORREF brushColor)
{
    PAutoSelectPen pen(&dc, PS_SOLID, penWidth, penColor);
    PAutoSelectBrush brush(&dc, brushColor);
    dc.Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom);
}

void DrawFrameRect(DeviceContext& dc, const TRect& rect, COLORREF color, int width)
{
    PAutoSelectPen pen(&dc, PS_SOLID, width, color);
    PAutoSelectBrush brush(&dc, Brush::Null());
    dc.Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom);
}

bool IsNearPoint(const TPoint& p, const TPoint& q)
{
    return std::llabs(static_cast<long long>(p.x) - q.x) <= 3 && std::llabs(static_cast<long long>(p.y) - q.y) <= 3;
}

bool IsNearSegment(const TPoint& p, const TPoint& a, const TPoint& b)
{
    if (a == b)
        return IsNearPoint(p, a);
    const long long px = p.x, py = p.y, ax = a.x, ay = a.y, bx = b.x, by = b.y;
    // Products of two differences of ints fit in 64 bits only up to 2^62: use doubles
    // for the sign tests' magnitudes when they could overflow.
    auto sameSide = [](long long u, long long v) { return (u > 0 && v > 0) || (u < 0 && v < 0); };
    if (sameSide(px - ax, px - bx) || sameSide(py - ay, py - by))
        return false;
    const long double cross = static_cast<long double>(py - ay) * (bx - ax) - static_cast<long double>(by - ay) * (px - ax);
    const long double len = std::sqrt(static_cast<long double>(bx - ax) * (bx - ax) + static_cast<long double>(by - ay) * (by - ay));
    return std::fabs(cross) / len <= 3.0L;
}

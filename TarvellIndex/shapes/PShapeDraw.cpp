/*
 * Drawing helpers and hit tests shared by the shapes. Each drawing helper selects its pen, brush
 * or mode through a scoped object, so the selection lasts only for that call. The raster mode is
 * the caller's unless a helper sets its own, so lines drawn under XOR stay XOR. The hit tests work
 * in screen pixels with a tolerance of three.
 */
#include "PShapeDraw.h"

#include "PAutoSelect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

using namespace platform::gdi;

void DrawXorMark(DeviceContext& dc, const TPoint& point)
{
    // XOR with white inverts the pixels beneath, so drawing the same mark twice restores them.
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
    // A transparent background leaves the gaps between dots unpainted.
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
    // The null brush keeps the interior as it was; only the frame is drawn.
    PAutoSelectBrush brush(&dc, Brush::Null());
    dc.Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom);
}

void FillRectExcept(DeviceContext& dc, const TRect& rect, COLORREF color, const std::vector<TRect>& holes)
{
    if (rect.IsEmpty())
        return;
    // Horizontal bands between the holes' top and bottom edges: within a band every hole
    // covers either all rows or none, so each band is a row of gaps between x intervals.
    std::vector<int> edges{rect.Top, rect.Bottom};
    for (const TRect& h : holes) {
        if (h.IsEmpty())
            continue;
        // Clamping keeps bands inside the rectangle. For rows 0 to 50 and a hole over rows 10 to
        // 30, the edges are 0, 10, 30 and 50, giving three bands.
        edges.push_back(std::clamp(h.Top, rect.Top, rect.Bottom));
        edges.push_back(std::clamp(h.Bottom, rect.Top, rect.Bottom));
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<std::pair<int, int>> spans;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        const int top = edges[i], bottom = edges[i + 1];
        spans.clear();
        for (const TRect& h : holes)
            if (!h.IsEmpty() && h.Top <= top && h.Bottom >= bottom && h.Left < rect.Right && h.Right > rect.Left)
                spans.emplace_back(std::max(h.Left, rect.Left), std::min(h.Right, rect.Right));
        // Sorting by left edge lets one sweep find the gaps. In columns 0 to 100 with a hole from
        // 20 to 40, it fills 0 to 20 and 40 to 100.
        std::sort(spans.begin(), spans.end());
        int x = rect.Left;
        for (const auto& [left, right] : spans) {
            if (left > x)
                dc.FillSolidRect(TRect{x, top, left, bottom}, color);
            // Taking the maximum keeps x from moving back when a hole overlaps or lies within an
            // earlier one.
            x = std::max(x, right);
        }
        if (x < rect.Right)
            dc.FillSolidRect(TRect{x, top, rect.Right, bottom}, color);
    }
}

bool IsNearPoint(const TPoint& p, const TPoint& q)
{
    return std::llabs(static_cast<long long>(p.x) - q.x) <= 3 && std::llabs(static_cast<long long>(p.y) - q.y) <= 3;
}

bool IsNearSegment(const TPoint& p, const TPoint& a, const TPoint& b)
{
    // A segment without length would make the division below divide by zero.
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
    // Cross product over length is the distance to the endless line through a and b; the sign
    // tests above confine it to the segment's extent. For (0,0) to (30,40) and p (15,15), 150 / 50
    // gives 3, still a hit.
    return std::fabs(cross) / len <= 3.0L;
}

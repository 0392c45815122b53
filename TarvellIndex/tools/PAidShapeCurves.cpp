/*
 * Draws and hit-tests the two curved tools from their two screen anchors. The sine tool builds its
 * wave from the anchors on every call and caches only the joined polylines, while the arc tool
 * stores its half ellipse in RecalcScreenPoints, and Draw and HitTest read the stored one. In
 * both, HitTest asks the base class first, so an anchor wins over the body beneath it, and Draw
 * adds the anchor marks last, over the finished figure.
 */
#include "PAidShapeCurves.h"

#include "PAutoSelect.h"
#include "PShapeDraw.h"

#include <algorithm>
#include <vector>

using namespace platform::gdi;

// ---- PAidShapeSinLine ----

bool PAidShapeSinLine::Draw(DeviceContext& dc)
{
    if (!hasScreenAnchors(2))
        return false;
    const TRect& r = GetScreenRect();
    const SineWave wave = GetWave();
    // A vertical wave has no columns to join, so its span is clipped to the pane and drawn as one
    // line. A span wholly above or below the pane returns false without drawing the anchor marks.
    if (wave.IsVertical()) {
        TPoint lo = wave.SpanLow(), hi = wave.SpanHigh();
        if ((lo.y < r.Top && hi.y < r.Top) || (lo.y > r.Bottom && hi.y > r.Bottom))
            return false;
        lo.y = std::clamp(lo.y, r.Top, r.Bottom);
        hi.y = std::clamp(hi.y, r.Top, r.Bottom);
        DrawLine(dc, lo, hi, m_color, m_lineWidth);
        PAidShape::Draw(dc);
        return true;
    }
    for (const std::vector<TPoint>& run : wavePieces())
        DrawPolyline(dc, run, m_color, m_lineWidth);
    PAidShape::Draw(dc);
    return true;
}

// Reads both screen points unchecked, so callers test hasScreenAnchors(2) first. The reference
// points into m_pieces and holds only until a call with another anchor or pane rebuilds it.
const std::vector<std::vector<TPoint>>& PAidShapeSinLine::wavePieces()
{
    const TRect& r = GetScreenRect();
    const TPoint p1 = m_points[0].Screen(), p2 = m_points[1].Screen();
    if (m_pieces && m_pieces->p1 == p1 && m_pieces->p2 == p2 && m_pieces->pane == r)
        return m_pieces->runs;
    m_pieces.emplace(Pieces{p1, p2, r, {}});
    std::vector<std::vector<TPoint>>& runs = m_pieces->runs;
    // Each pixel column is joined to the one before it while both lie in [T, B); the
    // joined columns are drawn as polylines, one per run inside the pane. Columns of
    // one height in a row make one horizontal piece, which covers the same pixels.
    std::vector<TPoint> run;
    auto flush = [&]() {
        if (run.size() >= 2)
            runs.push_back(std::move(run));
        // A moved-from vector has unspecified contents, so it is emptied explicitly before the
        // next run.
        run.clear();
    };
    auto inside = [&](int y) { return y >= r.Top && y < r.Bottom; };
    const std::vector<int> ys = GetWave().YAcross(r.Left, r.Right);
    int prevY = ys.empty() ? 0 : ys[0];
    for (long long x = r.Left + 1LL; x < r.Right; ++x) {
        const int y = ys[static_cast<size_t>(x - r.Left)];
        if (inside(prevY) && inside(y)) {
            if (run.empty())
                run.push_back(TPoint{static_cast<int>(x - 1), prevY});
            const size_t n = run.size();
            // Two points of one height must exist before the last is stretched, or the start of
            // the flat piece would move. Heights 5, 5, 5, 7 at columns 10 to 13 give (10,5),
            // (12,5), (13,7).
            if (n >= 2 && run[n - 1].y == y && run[n - 2].y == y)
                run[n - 1].x = static_cast<int>(x);
            else
                run.push_back(TPoint{static_cast<int>(x), y});
        } else {
            flush();
        }
        prevY = y;
    }
    flush();
    return runs;
}

int PAidShapeSinLine::HitTest(const TPoint& point)
{
    if (!hasScreenAnchors(2))
        return kAidHitNone;
    if (const int code = PAidShape::HitTest(point))
        return code;
    return GetWave().IsNear(point) ? kAidHitBody : kAidHitNone;
}

// ---- PAidShapeArcLine ----

void PAidShapeArcLine::RecalcScreenPoints()
{
    PAidShape::RecalcScreenPoints();
    if (!hasScreenAnchors(2))
        return;
    // Anchors that span no ellipse leave the previous one in place, so a set m_ellipse may not
    // belong to the current anchors; isDrawable compares the anchors again for that reason.
    if (auto e = HalfEllipse::Through(m_points[0].Screen(), m_points[1].Screen()))
        m_ellipse = e;
}

bool PAidShapeArcLine::isDrawable() const
{
    if (!hasScreenAnchors(2) || !m_ellipse)
        return false;
    const TPoint a = m_points[0].Screen(), b = m_points[1].Screen();
    return a.x != b.x && a.y != b.y;
}

bool PAidShapeArcLine::Draw(DeviceContext& dc)
{
    if (!isDrawable())
        return false;
    {
        PAutoSelectPen pen(&dc, PS_SOLID, m_lineWidth, m_color);
        const TRect box = m_ellipse->Box();
        const TPoint s = m_ellipse->ArcStart(), e = m_ellipse->ArcEnd();
        dc.Arc(box.Left, box.Top, box.Right, box.Bottom, s.x, s.y, e.x, e.y);
    }
    PAidShape::Draw(dc);
    return true;
}

int PAidShapeArcLine::HitTest(const TPoint& point)
{
    if (!hasScreenAnchors(2))
        return kAidHitNone;
    if (const int code = PAidShape::HitTest(point))
        return code;
    // Tested after the anchors, so an arc too flat to draw can still be grabbed by an anchor and
    // pulled open.
    if (!isDrawable())
        return kAidHitNone;
    return m_ellipse->IsNear(point) ? kAidHitBody : kAidHitNone;
}

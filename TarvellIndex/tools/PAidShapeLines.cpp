/*
 * Turns two anchors into straight lines cut to the pane, draws them and tests points against them.
 * RecalcScreenPoints works out the ends and keeps them in m_start and m_end; Draw only reads them,
 * so it has to follow a recalculation. Two equal ends mean that there is nothing to draw. Hit
 * tests measure from the anchors, not from the cut ends. The segment and the parallels run the
 * BeeLine recalculation first and then replace its ends, while the rectangle stores no ends and
 * works from its anchors at each draw.
 */
#include "PAidShapeLines.h"

#include "PAidGeometry.h"
#include "PShapeDraw.h"

#include <algorithm>
#include <cmath>

using aid::R;
using aid::Real;
using aid::Trunc;

// ---- PAidShapeBeeLine ----

bool PAidShapeBeeLine::isReady() const { return hasScreenAnchors(2); }

void PAidShapeBeeLine::RecalcScreenPoints()
{
    PAidShape::RecalcScreenPoints();
    if (!isReady())
        return;
    const TRect& r = GetScreenRect();
    const int x1 = p1().x, y1 = p1().y, x2 = p2().x, y2 = p2().y;
    const int L = r.Left, T = r.Top, Rr = r.Right, B = r.Bottom;
    if (y1 != y2 && x1 != x2) {
        // Takes the y at column x; if that is outside the pane, the end moves to where the line
        // crosses the top or bottom edge. With P1 (100, 100), P2 (200, 200) and a 400 by 300 pane
        // at the origin, x = 400 gives y = 400, so the end becomes (300, 300). A line wholly above
        // or below the pane gets the same crossing for both ends and so stays undrawn.
        auto atX = [&](int x) -> TPoint {
            const int y = Trunc(R(y2) - (R(y2) - y1) * (R(x2) - x) / (R(x2) - x1));
            if (y >= T && y <= B)
                return TPoint{x, y};
            const int c = y > B ? B : T;
            return TPoint{Trunc(R(x2) - (R(x2) - x1) * (R(y2) - c) / (R(y2) - y1)), c};
        };
        m_start = atX(L);
        m_end = atX(Rr);
    } else if (y1 != y2) {
        if (L < x1 && x1 < Rr) {
            m_start = TPoint{x1, T};
            m_end = TPoint{x1, B};
        } else {
            m_start = m_end = p1();
        }
    } else if (T < y1 && y1 < B) {
        // Coincident anchors come here too, as their y is equal, and give a horizontal line.
        m_start = TPoint{L, y1};
        m_end = TPoint{Rr, y1};
    } else {
        m_start = m_end = p1();
    }
}

bool PAidShapeBeeLine::Draw(DeviceContext& dc)
{
    if (!isReady() || m_start == m_end)
        return false;
    DrawLine(dc, m_start, m_end, m_color, m_lineWidth);
    PAidShape::Draw(dc);
    return true;
}

int PAidShapeBeeLine::HitTest(const TPoint& point)
{
    if (!isReady())
        return kAidHitNone;
    if (const int code = PAidShape::HitTest(point))
        return code;
    const Real x1 = p1().x, y1 = p1().y, x2 = p2().x, y2 = p2().y;
    const Real mx = point.x, my = point.y;
    if (p1() != p2()) {
        // The cross product over the anchors' distance is the distance from the endless line: for
        // P1 (0, 0) and P2 (30, 40) the point (30, 35) gives 150 / 50 = 3, still a hit.
        const Real d = std::fabs((my - y1) * (x2 - x1) - (y2 - y1) * (mx - x1)) /
                       std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
        return d <= 3 ? kAidHitBody : kAidHitNone;
    }
    // Coincident anchors would make the division above one by 0, so the horizontal line that
    // RecalcScreenPoints gives them is tested instead.
    return std::fabs(my - y1) <= 3 ? kAidHitBody : kAidHitNone;
}

// ---- PAidShapeSegLine ----

bool PAidShapeSegLine::ClipPoint(TPoint& p, int x1, int y1, int x2, int y2) const
{
    const TRect& r = GetScreenRect();
    const bool horizontal = y1 == y2, vertical = x1 == x2;
    auto clipX = [&](int edge) {
        if (horizontal) {
            p.x = edge;
            return true;
        }
        // A vertical line never reaches another x, and the formula below would divide by 0.
        if (vertical)
            return false;
        p.x = edge;
        p.y = Trunc(R(y2) - (R(y2) - y1) * (R(x2) - edge) / (R(x2) - x1));
        return true;
    };
    auto clipY = [&](int edge) {
        if (horizontal)
            return false;
        p.y = edge;
        if (!vertical)
            p.x = Trunc(R(x2) - (R(x2) - x1) * (R(y2) - edge) / (R(y2) - y1));
        return true;
    };
    if (p.x < r.Left) {
        if (!clipX(r.Left))
            return false;
    } else if (p.x > r.Right) {
        if (!clipX(r.Right))
            return false;
    }
    // clipX may just have changed p.y, so this test must come second. On a 400 by 300 pane at the
    // origin, the segment (-100, 50) to (50, -100) has its start moved to (0, -50) and then to
    // (-50, 0); its end lands there too, so nothing is drawn.
    if (p.y < r.Top)
        return clipY(r.Top);
    if (p.y > r.Bottom)
        return clipY(r.Bottom);
    return true;
}

void PAidShapeSegLine::RecalcScreenPoints()
{
    PAidShapeBeeLine::RecalcScreenPoints();
    if (!isReady())
        return;
    const TPoint a = p1(), b = p2();
    m_start = a;
    m_end = b;
    // A failed clip makes both ends equal for Draw to skip; the point they share may lie outside
    // the pane.
    if (!ClipPoint(m_start, a.x, a.y, b.x, b.y))
        m_start = m_end;
    else if (!ClipPoint(m_end, a.x, a.y, b.x, b.y))
        m_end = m_start;
}

int PAidShapeSegLine::HitTest(const TPoint& point)
{
    const int code = PAidShapeBeeLine::HitTest(point);
    if (code != kAidHitBody)
        return code;
    const long long mx = point.x, my = point.y;
    const long long x1 = p1().x, y1 = p1().y, x2 = p2().x, y2 = p2().y;
    // Rejects only points beyond the anchors in both x and y. For (0, 0) to (100, 100), (102, 101)
    // is rejected but (102, 99) still hits. The products can exceed int, hence long long.
    if ((mx - x1) * (mx - x2) > 0 && (my - y1) * (my - y2) > 0)
        return kAidHitNone;
    return code;
}

// ---- PAidShapeParLine ----

void PAidShapeParLine::RecalcScreenPoints()
{
    PAidShapeBeeLine::RecalcScreenPoints();
    if (!isReady())
        return;
    const TRect& r = GetScreenRect();
    const int x1 = p1().x, y1 = p1().y, x2 = p2().x, y2 = p2().y;
    // With dy = 0 the shifts are 0 and all three lines coincide; returning here also keeps end
    // from dividing by 0.
    if (y1 == y2) {
        m_start = m_upperStart = m_middleStart = TPoint{r.Left, y1};
        m_end = m_upperEnd = m_middleEnd = TPoint{r.Right, y1};
        return;
    }
    if (x1 == x2) {
        m_start = m_upperStart = m_middleStart = TPoint{x1, r.Top};
        m_end = m_upperEnd = m_middleEnd = TPoint{x1, r.Bottom};
        return;
    }
    const Real dy = R(y2) - y1, dx = R(x2) - x1;
    // Truncated but not saturated: the outer lines are the middle one shifted by dy, and
    // a saturated middle end would give them another slope.
    const Real u = std::trunc(R(y2) - dy * (R(x2) - r.Left) / dx);
    const Real v = std::trunc(R(y2) - dy * (R(x2) - r.Right) / dx);
    // One end at x with its y; moved to the crossed edge along the line through (xr, yr).
    auto end = [&](int x, Real y, Real xr, Real yr) -> TPoint {
        if (y >= r.Top && y <= r.Bottom)
            return TPoint{x, Trunc(y)};
        const int c = y > r.Bottom ? r.Bottom : r.Top;
        return TPoint{Trunc(xr - dx * (yr - c) / dy), c};
    };
    m_middleStart = end(r.Left, u, x2, y2);
    m_middleEnd = end(r.Right, v, x2, y2);
    // The last two arguments are a point on the shifted line: the middle line has y2 at x2, so the
    // lower one passes (x2, y1), and likewise the upper one (x1, y2). For P1 (100, 100), P2 (200,
    // 150) and x from 0 to 400, the middle runs from y 50 to 250, the lower from 0 to 200 and the
    // upper from 100 to 300.
    m_start = end(r.Left, u - dy, x2, y1);
    m_end = end(r.Right, v - dy, x2, y1);
    m_upperStart = end(r.Left, u + dy, x1, y2);
    m_upperEnd = end(r.Right, v + dy, x1, y2);
}

bool PAidShapeParLine::Draw(DeviceContext& dc)
{
    if (!isReady())
        return false;
    bool drawn = PAidShapeBeeLine::Draw(dc);
    if (m_upperStart != m_upperEnd) {
        DrawLine(dc, m_upperStart, m_upperEnd, m_color, m_lineWidth);
        drawn = true;
    }
    if (m_middleStart != m_middleEnd) {
        DrawLine(dc, m_middleStart, m_middleEnd, m_color, m_lineWidth);
        drawn = true;
    }
    return drawn;
}

int PAidShapeParLine::HitTest(const TPoint& point)
{
    // The base test measures from the line through the anchors, which is the middle one here,
    // although m_start and m_end hold the lower one.
    const int code = PAidShapeBeeLine::HitTest(point);
    if (code != kAidHitNone || !isReady())
        return code;
    const Real x1 = p1().x, y1 = p1().y;
    const Real dx = R(p2().x) - x1, dy = R(p2().y) - y1;
    if (dx == 0 || dy == 0)
        return kAidHitNone;
    const Real c = (point.y - y1) * dx - dy * (point.x - x1);
    // On the outer lines c is plus or minus dy * dx, so one comparison of magnitudes covers both.
    // For P1 (0, 0) and P2 (40, 30) the product is 1200 and the length 50: (0, 33) gives 120 / 50
    // = 2.4 and hits, (0, 34) gives 3.2 and does not.
    const Real d = std::fabs(std::fabs(c) - std::fabs(dy * dx)) / std::sqrt(dx * dx + dy * dy);
    return d <= 3 ? kAidHitBody : kAidHitNone;
}

// ---- PAidShapeRectangle ----

bool PAidShapeRectangle::isReady() const { return hasScreenAnchors(2); }

bool PAidShapeRectangle::Draw(DeviceContext& dc)
{
    if (!isReady())
        return false;
    const TPoint a = m_points[0].Screen(), b = m_points[1].Screen();
    if (a.x == b.x || a.y == b.y)
        return false;
    const TRect& s = GetScreenRect();
    const int l = std::min(a.x, b.x), r = std::max(a.x, b.x), t = std::min(a.y, b.y), bt = std::max(a.y, b.y);
    auto side = [&](int x) {
        if (!(s.Left < x && x < s.Right))
            return;
        // Clamping cuts the side to the pane: 0 to 300 turns -20..50 into 0..50, while -50..-20
        // becomes 0..0 and is skipped.
        const int top = std::clamp(t, s.Top, s.Bottom), bottom = std::clamp(bt, s.Top, s.Bottom);
        if (top < bottom)
            DrawLine(dc, TPoint{x, top}, TPoint{x, bottom}, m_color, m_lineWidth);
    };
    auto edge = [&](int y) {
        if (!(s.Top < y && y < s.Bottom))
            return;
        const int left = std::clamp(l, s.Left, s.Right), right = std::clamp(r, s.Left, s.Right);
        if (left < right)
            DrawLine(dc, TPoint{left, y}, TPoint{right, y}, m_color, m_lineWidth);
    };
    side(l);
    side(r);
    edge(t);
    edge(bt);
    PAidShape::Draw(dc);
    return true;
}

int PAidShapeRectangle::HitTest(const TPoint& point)
{
    if (!isReady())
        return kAidHitNone;
    if (const int code = PAidShape::HitTest(point))
        return code;
    const long long x1 = m_points[0].Screen().x, y1 = m_points[0].Screen().y;
    const long long x2 = m_points[1].Screen().x, y2 = m_points[1].Screen().y;
    const long long mx = point.x, my = point.y;
    if (x1 == x2 || y1 == y2)
        return kAidHitNone;
    // Accepts the bounds in either order, since P1 may lie on any side of P2.
    auto strictlyBetween = [](long long v, long long a, long long b) { return (a < v && v < b) || (b < v && v < a); };
    if (strictlyBetween(mx, x1, x2) && (std::llabs(my - y1) <= 3 || std::llabs(my - y2) <= 3))
        return kAidHitBody;
    if (strictlyBetween(my, y1, y2) && (std::llabs(mx - x1) <= 3 || std::llabs(mx - x2) <= 3))
        return kAidHitBody;
    return kAidHitNone;
}

/*
 * Places vertical lines at bars computed from the anchors, with one walk per tool serving both
 * drawing and hit-testing. The walk hands each line's x to a visitor and stops when the visitor
 * returns true: Draw returns false to see them all, HitTest returns true at the first line within
 * 3 px. No line positions are stored, so they follow the current anchors and rectangles. The
 * walkers read anchor data unchecked and rely on isReady having passed.
 */
#include "PAidShapeCycles.h"

#include "PAidGeometry.h"
#include "PAutoSelect.h"
#include "PShapeDraw.h"

#include <string>

using namespace platform::gdi;

namespace {

// Saturates instead of wrapping: a plain cast of 3000000000 would become a negative bar and put
// the line on the wrong side of the pane.
int clampBar(long long bar)
{
    return static_cast<int>(bar > INT32_MAX ? INT32_MAX : (bar < INT32_MIN ? INT32_MIN : bar));
}

} // namespace

// Only x is wanted, so topValue merely supplies a value to map. Half a bar width moves the result
// from the bar's edge to its centre: 100 with a width of 6 gives 103. When the mapping fails it
// returns the pane's left edge, which forEachLine does not pass on because it visits only x
// strictly inside.
int PAidShapeCycleBase::barX(long long bar) const
{
    PTPoint p(clampBar(bar), GetDataRect().topValue);
    if (!p.ToScreen(GetDataRect(), GetScreenRect()))
        return GetScreenRect().Left;
    double w = 0.0;
    try {
        if (m_owner != nullptr)
            w = m_owner->GetBarWidth();
    } catch (const std::exception&) {
        w = 0.0; // an owner without a range: bar edges instead of centres
    }
    return aid::Trunc(static_cast<aid::Real>(p.Screen().x) + w * 0.5);
}

// ---- PAidShapeCycleLine ----

bool PAidShapeCycleLine::isReady() const
{
    // Anchor 2 needs no screen point, as only its bar is read; anchor 1 needs one for the case of
    // equal bars.
    return m_points.size() == 2 && IsUsable() && m_points[0].HasData() && m_points[1].HasData() &&
           m_points[0].HasScreen();
}

void PAidShapeCycleLine::forEachLine(const std::function<bool(long long, int)>& visit) const
{
    const TRect& r = GetScreenRect();
    const PTDataRect& d = GetDataRect();
    const long long b1 = m_points[0].Data().index, b2 = m_points[1].Data().index;
    // Equal bars give a step of 0, with which the loop below would never advance, so the single
    // line is handled here.
    if (b1 == b2) {
        const int x1 = m_points[0].Screen().x;
        if (r.Left < x1 && x1 < r.Right)
            visit(b1, x1);
        return;
    }
    const long long s = b2 - b1;
    long long bar = b1;
    // Lines before the visible bars are never drawn: start at the last one before them,
    // so that an anchor far off the pane costs no walk over the bars in between.
    const long long lo = std::min(d.firstBar, d.lastBar), hi = std::max(d.firstBar, d.lastBar);
    // Integer division skips whole steps only, which keeps the bar on the cycle. With b1 = 10, s =
    // 7 and lo = 100, 90 / 7 * 7 = 84 gives bar 94, and the next line is 101.
    if (s > 0 && bar < lo)
        bar += (lo - bar) / s * s;
    else if (s < 0 && bar > hi)
        bar += (bar - hi) / -s * s;
    for (;;) {
        const int x = barX(bar);
        // Only the edge in the walking direction ends the walk; a line still short of the near
        // edge is passed over, since later ones may fall inside.
        if ((s < 0 && x <= r.Left) || (s > 0 && x >= r.Right))
            return;
        if (r.Left < x && x < r.Right && visit(bar, x))
            return;
        bar += s;
        // Beyond the int range clampBar would give every further bar the same x, so the walk could
        // not reach the edge.
        if (bar > INT32_MAX || bar < INT32_MIN)
            return;
    }
}

bool PAidShapeCycleLine::Draw(DeviceContext& dc)
{
    if (!isReady())
        return false;
    const TRect& r = GetScreenRect();
    const long long b1 = m_points[0].Data().index;
    forEachLine([&](long long bar, int x) {
        // Compared by bar, not by position in the walk, because the first line visited need not be
        // the anchor's when leading lines were skipped.
        if (bar == b1)
            DrawLine(dc, TPoint{x, r.Top}, TPoint{x, r.Bottom}, m_color, m_lineWidth);
        else
            DrawDotLine(dc, TPoint{x, r.Top}, TPoint{x, r.Bottom}, m_color);
        return false;
    });
    PAidShape::Draw(dc);
    return true;
}

int PAidShapeCycleLine::HitTest(const TPoint& point)
{
    if (!isReady())
        return kAidHitNone;
    if (const int code = PAidShape::HitTest(point))
        return code;
    if (m_points[0].Data().index == m_points[1].Data().index)
        return std::llabs(static_cast<long long>(m_points[0].Screen().x) - point.x) <= 3 ? kAidHitBody : kAidHitNone;
    bool hit = false;
    forEachLine([&](long long, int x) {
        // Widened before subtracting, as the difference of two ints can overflow an int.
        hit = std::llabs(static_cast<long long>(x) - point.x) <= 3;
        return hit;
    });
    return hit ? kAidHitBody : kAidHitNone;
}

// ---- PAidShapeFabCycleLine ----

bool PAidShapeFabCycleLine::isReady() const
{
    return m_points.size() == 1 && IsUsable() && m_points[0].HasData();
}

void PAidShapeFabCycleLine::forEachZone(const std::function<bool(long long, int)>& visit) const
{
    const PTDataRect& d = GetDataRect();
    const long long b1 = m_points[0].Data().index;
    long long next = 1, current = 1, offset = 0;
    // Starting from next = 1 and current = 1 makes offset run 0, 1, 2, 3, 5, 8 with the 1
    // appearing once. The offsets grow so fast that an anchor far to the left costs few steps. An
    // anchor at or after the last visible bar yields no zone.
    for (long long bar = b1; bar < d.lastBar;) {
        if (bar > d.firstBar && visit(offset, barX(bar)))
            return;
        offset = next;
        bar = b1 + offset;
        next = current + offset;
        current = offset;
    }
}

bool PAidShapeFabCycleLine::Draw(DeviceContext& dc)
{
    if (!isReady())
        return false;
    const TRect& r = GetScreenRect();
    PAutoSetBkMode bk(&dc, TRANSPARENT);
    PAutoSetTextColor tc(&dc, m_color);
    forEachZone([&](long long offset, int x) {
        if (offset == 0)
            DrawLine(dc, TPoint{x, r.Top}, TPoint{x, r.Bottom}, m_color, m_lineWidth);
        else
            DrawDotLine(dc, TPoint{x, r.Top}, TPoint{x, r.Bottom}, m_color);
        dc.TextOut(x + 2, r.Top, std::to_string(offset));
        return false;
    });
    PAidShape::Draw(dc);
    return true;
}

int PAidShapeFabCycleLine::HitTest(const TPoint& point)
{
    if (!isReady())
        return kAidHitNone;
    if (const int code = PAidShape::HitTest(point))
        return code;
    bool hit = false;
    forEachZone([&](long long, int x) {
        hit = std::llabs(static_cast<long long>(x) - point.x) <= 3;
        return hit;
    });
    return hit ? kAidHitBody : kAidHitNone;
}

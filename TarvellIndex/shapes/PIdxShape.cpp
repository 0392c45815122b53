/*
 * Keeps the points of an indicator line together with the part of them inside the visible bars and
 * the extremes of that part. Changes to points or visible bars go through RecalcValueRange, which
 * finds window and extremes afresh, or ExtendValueRange, which takes in one point. Changes to the
 * data also mark the screen positions as stale, and ensureScreen works them out again for the
 * window alone before drawing or hit-testing. The searches rely on the points being in ascending
 * bar order.
 */
#include "PIdxShape.h"

#include "PSeriesTail.h"
#include "PShapeDraw.h"

#include <wkl/common/PException.h>

#include <algorithm>
#include <cmath>

void PIdxShape::AddPoint(const PTPoint::PTIndexPoint& point)
{
    m_points.emplace_back(point);
    m_screenDirty = true;
    // A point outside the visible bars leaves the window and the range as they are, and
    // each style's adjustment of the range gives the same range again: only a visible
    // point is taken in (a full calculation adds thousands of points, a few hundred of
    // them visible).
    if (HasVisibleRange() && point.index >= m_firstBar.Get() && point.index < m_lastBar.Get())
        ExtendValueRange(GetPointCount() - 1);
}

void PIdxShape::AddPoint(const TPoint& point)
{
    PShape::AddPoint(point);
    ExtendValueRange(GetPointCount() - 1);
}

void PIdxShape::EditPoint(int index, const PTPoint::PTIndexPoint& point)
{
    if (index < 0 || index >= GetPointCount())
        throw wkl::PTextError("PShape::EditPoint error: Pno out of range!");
    m_points[static_cast<size_t>(index)].SetData(point);
    m_screenDirty = true;
    ExtendValueRange(index);
}

void PIdxShape::SetDataRect(const PTDataRect& rect)
{
    m_dataRect.Set(rect);
    m_screenDirty = true;
}

void PIdxShape::SetScreenRect(const TRect& rect)
{
    m_screenRect.Set(rect);
    m_screenDirty = true;
}

void PIdxShape::ensureScreen()
{
    // The flag stays set until both rectangles are known, so the layout is made up later on the
    // first call that has them.
    if (!m_screenDirty || !HasDataRect() || !HasScreenRect())
        return;
    const PTDataRect& d = GetDataRect();
    const TRect& r = GetScreenRect();
    // The limit keeps the loop inside the vector if the window end lies beyond the points.
    const size_t end = std::min<size_t>(m_end, m_points.size());
    for (size_t i = m_begin; i < end; ++i)
        m_points[i].ToScreen(d, r);
    m_screenDirty = false;
}

void PIdxShape::EditPoint(int index, const TPoint& point)
{
    PShape::EditPoint(index, point);
    ExtendValueRange(index);
}

void PIdxShape::ClearPoints()
{
    PShape::ClearPoints();
    // With no points left this gives an empty window at 0 and an unset range.
    RecalcValueRange();
}

void PIdxShape::DropPointsFrom(int bar)
{
    // The bar is near the end on the live path: found from the end.
    auto it = PartitionPointFromEnd(m_points.begin(), m_points.end(),
                                    [bar](const PTPoint& p) { return p.Data().index < bar; });
    if (it == m_points.end())
        return;
    // The position is taken before the erase, which makes the iterator invalid. For bars 10, 11,
    // 12, 12, 13 and bar 12 it is 2, so both points of bar 12 go as well.
    const unsigned position = static_cast<unsigned>(it - m_points.begin());
    // An empty window holds the old point count as its begin and end, so it too has to be set
    // again after the erase.
    const bool inWindow = windowEmpty() || position < m_end;
    m_points.erase(it, m_points.end());
    m_screenDirty = true;
    // Points dropped after the window leave the window and its range as they were.
    if (inWindow)
        RecalcValueRange();
}

void PIdxShape::SetVisibleRange(int firstBar, int lastBar, float barWidth)
{
    m_screenDirty = true;
    m_firstBar.Set(firstBar);
    m_lastBar.Set(lastBar);
    m_barWidth.Set(barWidth);
    RecalcValueRange();
}

void PIdxShape::RecalcValueRange()
{
    m_screenDirty = true;
    const unsigned count = static_cast<unsigned>(m_points.size());
    // Begin and end both at the count mean an empty window, which is what the early returns below
    // leave behind.
    m_begin = m_end = count;
    m_highest.Reset();
    m_lowest.Reset();
    if (!HasVisibleRange())
        return;
    const int first = m_firstBar.Get();
    const int last = m_lastBar.Get();
    // The points are in ascending bar order: find the first visible one (searched from
    // the end, where the window usually is: only points near it are read), then walk to
    // the end of the window.
    auto it = PartitionPointFromEnd(m_points.begin(), m_points.end(),
                                    [first](const PTPoint& p) { return p.Data().index < first; });
    unsigned i = static_cast<unsigned>(it - m_points.begin());
    // The first point at or after the first visible bar may already lie past the last one, when
    // the line has a gap there.
    if (i >= count || m_points[i].Data().index >= last)
        return;
    m_begin = i;
    PTPoint::PTIndexPoint hi = m_points[i].Data();
    PTPoint::PTIndexPoint lo = hi;
    // Bars 5, 6, 7, 8 with values 3, 9, 9, 2 and visible bars 6 to 8 (exclusive) give the window
    // [1, 3). The highest stays at bar 6, since the equal value at bar 7 is not greater.
    for (++i; i < count; ++i) {
        const PTPoint::PTIndexPoint& d = m_points[i].Data();
        if (d.index >= last)
            break;
        if (d.value > hi.value)
            hi = d;
        if (d.value < lo.value)
            lo = d;
    }
    m_end = i;
    m_highest.Set(hi);
    m_lowest.Set(lo);
}

// Widens the window and the extremes but does not narrow the extremes; RecalcValueRange does that
// by starting over.
void PIdxShape::ExtendValueRange(int position)
{
    if (!HasVisibleRange() || position < 0 || position >= GetPointCount())
        return;
    const PTPoint::PTIndexPoint d = m_points[static_cast<size_t>(position)].Data();
    const int first = m_firstBar.Get();
    const int last = m_lastBar.Get();
    if (d.index < first || d.index >= last)
        return;
    const unsigned pos = static_cast<unsigned>(position);
    // The first visible point starts the window and is both highest and lowest.
    if (windowEmpty() || !HasValueRange()) {
        m_begin = pos;
        m_end = pos + 1;
        m_highest.Set(d);
        m_lowest.Set(d);
        return;
    }
    // The window grows to the new position, takes in earlier points that are visible, and drops
    // points at its end that lie past the last bar. Appending position 5 to the window [2, 5)
    // gives [2, 6).
    m_begin = std::min(m_begin, pos);
    while (m_begin > 0 && m_points[m_begin - 1].Data().index >= first)
        --m_begin;
    unsigned end = std::max(m_end, pos + 1);
    end = std::min<unsigned>(end, static_cast<unsigned>(m_points.size()));
    while (end > m_begin + 1 && m_points[end - 1].Data().index >= last)
        --end;
    m_end = end;
    if (d.value > m_highest.Get().value)
        m_highest.Set(d);
    if (d.value < m_lowest.Get().value)
        m_lowest.Set(d);
}

int PIdxShape::centreX(int x) const
{
    // With x = 10 and a width of 5 the centre is 12.5, which becomes 12. An unset width counts as
    // 0.
    return PTruncSat(x + (m_barWidth.IsInitialized() ? m_barWidth.Get() : 0.0f) / 2.0);
}

bool PIdxShape::toScreen(int bar, float value, TPoint& out) const
{
    if (!HasDataRect() || !HasScreenRect())
        return false;
    // A temporary point does the conversion, so values that are not points of the line can be
    // placed too; `out` is untouched on failure.
    PTPoint p(bar, value);
    if (!p.ToScreen(GetDataRect(), GetScreenRect()))
        return false;
    out = p.Screen();
    return true;
}

void PIdxShape::drawFullWidth(DeviceContext& dc, float value, COLORREF color, bool dotted) const
{
    if (!HasDataRect())
        return;
    TPoint a, b;
    if (!toScreen(GetDataRect().firstBar, value, a) || !toScreen(GetDataRect().lastBar, value, b))
        return;
    if (dotted)
        DrawDotLine(dc, a, b, color);
    else
        DrawLine(dc, a, b, color, 1);
}

void PIdxShape::DrawSelectionMarks(DeviceContext& dc)
{
    ensureScreen();
    if (!m_selected || windowEmpty())
        return;
    long long lastMarkX = 0;
    for (unsigned i = m_begin; i < m_end; ++i) {
        if (!m_points[i].HasScreen())
            continue;
        const TPoint s = m_points[i].Screen();
        // The spacing is measured from the last mark: points at x = 100, 107, 114 and 121 get
        // marks at 100 and 121. The difference is taken in long long so that far-off coordinates
        // do not overflow it.
        if (i != m_begin && static_cast<long long>(s.x) - lastMarkX < 20)
            continue;
        // Several points can share a bar; the mark goes on the last of them, and the others are
        // skipped by moving i there.
        unsigned j = i;
        while (j + 1 < m_end && m_points[j + 1].Data().index == m_points[i].Data().index)
            ++j;
        if (!m_points[j].HasScreen())
            continue;
        const TPoint m = m_points[j].Screen();
        DrawXorMark(dc, TPoint{centreX(m.x), m.y});
        lastMarkX = m.x;
        i = j;
    }
}

/*
 * Draws the plot styles of indicator lines, finds which point lies under the mouse, and adjusts
 * the value range to what each style shows. The range overrides first let the base class find the
 * extremes and then change them: a constant replaces them, sticks take in zero, and volume bars
 * use sizes without sign. Draw and HitTest bring the screen positions up to date before reading
 * them, and the selection marks are painted last. A hit is the point's position plus 1, so that 0
 * can mean a miss.
 */
#include "PIdxShapeStyles.h"

#include "PAutoSelect.h"
#include "PShapeDraw.h"
#include "PUtilData.h"
#include "platform/base/Numbers.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

using namespace platform::gdi;

// ---- style 0 and 3 ----

void PSimpleLine::SetConstant(float value)
{
    m_constant.Set(value);
    applyConstantRange();
}

void PSimpleLine::applyConstantRange()
{
    // The constant replaces the extremes of the points. If the visible bars are not known yet
    // nothing is set, and the recalculation made by SetVisibleRange catches up.
    if (m_constant.IsInitialized() && m_firstBar.IsInitialized()) {
        const PTPoint::PTIndexPoint p{m_firstBar.Get(), m_constant.Get()};
        m_highest.Set(p);
        m_lowest.Set(p);
    }
}

void PSimpleLine::RecalcValueRange()
{
    PIdxShape::RecalcValueRange();
    applyConstantRange();
}

void PSimpleLine::ExtendValueRange(int position)
{
    PIdxShape::ExtendValueRange(position);
    // The base class has just taken the new point into the range, so the constant must be put back
    // over it.
    applyConstantRange();
}

bool PSimpleLine::drawConstant(DeviceContext& dc, bool dotted)
{
    drawFullWidth(dc, m_constant.Get(), m_color, dotted);
    if (m_selected && HasVisibleRange()) {
        TPoint y0;
        // This tries the conversion once, so that the loop is not run when the rectangles cannot
        // place the value.
        if (toScreen(m_firstBar.Get(), m_constant.Get(), y0)) {
            long long lastMarked = m_firstBar.Get();
            for (long long i = m_firstBar.Get(); i < m_lastBar.Get(); ++i) {
                // Marks on a constant are 20 bars apart, not 20 pixels: visible bars 0 to 50 get
                // marks at 0, 20 and 40.
                if (i != m_firstBar.Get() && i - lastMarked < 20)
                    continue;
                TPoint s;
                if (toScreen(static_cast<int>(i), m_constant.Get(), s))
                    DrawXorMark(dc, TPoint{centreX(s.x), s.y});
                lastMarked = i;
            }
        }
    }
    return true;
}

bool PSimpleLine::Draw(DeviceContext& dc)
{
    ensureScreen();
    // A constant takes precedence over the points, which are then not drawn.
    if (m_constant.IsInitialized() && HasDataRect() && HasScreenRect())
        return drawConstant(dc, false);
    if (windowEmpty())
        return false;
    std::vector<TPoint> line;
    line.reserve(m_end - m_begin);
    for (unsigned i = m_begin; i < m_end; ++i)
        if (m_points[i].HasScreen())
            line.push_back(TPoint{centreX(m_points[i].Screen().x), m_points[i].Screen().y});
    {
        // The inner block ends the pen's scope, so the previous pen is back before the selection
        // marks are drawn.
        PAutoSelectPen pen(&dc, PS_SOLID, 1, m_color);
        // A polyline needs at least two points, so a single one is handled apart.
        if (line.size() == 1) {
            dc.MoveTo(line[0].x, line[0].y);
            dc.LineTo(line[0].x, line[0].y);
        } else if (!line.empty()) {
            // One polyline (set up once for all its pieces), leaving the position at its
            // end as the pieces drawn one by one would.
            dc.Polyline(line);
            dc.MoveTo(line.back().x, line.back().y);
        }
    }
    DrawSelectionMarks(dc);
    return true;
}

int PSimpleLine::HitTest(const TPoint& p)
{
    ensureScreen();
    if (m_constant.IsInitialized() && HasDataRect() && HasScreenRect()) {
        TPoint s;
        if (!toScreen(GetDataRect().firstBar, m_constant.Get(), s))
            return 0;
        // There is no single point to name on a constant, so any place less than 4 px above or
        // below it answers 1.
        return std::llabs(static_cast<long long>(s.y) - p.y) < 4 ? 1 : 0;
    }
    if (windowEmpty() || !m_points[m_begin].HasScreen())
        return 0;
    TPoint prev{centreX(m_points[m_begin].Screen().x), m_points[m_begin].Screen().y};
    for (unsigned k = m_begin + 1; k < m_end; ++k) {
        if (!m_points[k].HasScreen())
            continue;
        const TPoint c{centreX(m_points[k].Screen().x), m_points[k].Screen().y};
        if (prev.x <= p.x && p.x <= c.x && IsNearSegment(p, prev, c)) {
            const double half = m_barWidth.IsInitialized() ? m_barWidth.Get() / 2.0 : 0.0;
            // The hit goes to the nearer-looking end of the piece, split at half a bar width from
            // its start. With k = 5, the start at x = 100 and a half width of 4, x = 103 gives 5
            // (position 4) and x = 105 gives 6 (position 5).
            return static_cast<double>(p.x) - prev.x > half ? static_cast<int>(k) + 1 : static_cast<int>(k);
        }
        prev = c;
    }
    return 0;
}

bool PPointDot::Draw(DeviceContext& dc)
{
    ensureScreen();
    if (m_constant.IsInitialized() && HasDataRect() && HasScreenRect())
        return drawConstant(dc, true);
    if (windowEmpty())
        return false;
    for (unsigned i = m_begin; i < m_end; ++i)
        if (m_points[i].HasScreen())
            dc.SetPixel(centreX(m_points[i].Screen().x), m_points[i].Screen().y, m_color);
    DrawSelectionMarks(dc);
    return true;
}

// ---- styles 1 and 2 ----

void PColorStick::includeZero()
{
    if (!HasValueRange())
        return;
    PTPoint::PTIndexPoint hi = m_highest.Get();
    PTPoint::PTIndexPoint lo = m_lowest.Get();
    // Sticks start at zero, so zero has to be on the scale: values from 3 to 8 give 0 to 8, and -5
    // to -2 give -5 to 0. The bars of the two extremes are kept.
    if (hi.value < 0)
        hi.value = 0;
    if (lo.value > 0)
        lo.value = 0;
    m_highest.Set(hi);
    m_lowest.Set(lo);
}

void PColorStick::RecalcValueRange()
{
    PIdxShape::RecalcValueRange();
    includeZero();
}

void PColorStick::ExtendValueRange(int position)
{
    PIdxShape::ExtendValueRange(position);
    // Extending a range that already includes zero is harmless, since zero would be taken in again
    // anyway.
    includeZero();
}

bool PColorStick::drawSticks(DeviceContext& dc, std::optional<COLORREF> color)
{
    if (windowEmpty())
        return false;
    // Just the y of this point is used, so the choice of bar 0 does not matter, even if it is not
    // visible.
    TPoint zero;
    if (!toScreen(0, 0.0f, zero))
        return false;
    auto* util = PUtilData::Instance();
    for (unsigned i = m_begin; i < m_end; ++i) {
        if (!m_points[i].HasScreen())
            continue;
        const TPoint s = m_points[i].Screen();
        const int cx = centreX(s.x);
        // A given colour applies to all sticks; without one the sign of the value chooses, and
        // zero counts as up.
        const COLORREF c = color ? *color
                                 : util->GetColor(m_points[i].Data().value >= 0 ? CLR_COLORSTICK_UP : CLR_COLORSTICK_DOWN);
        DrawLine(dc, TPoint{cx, zero.y}, TPoint{cx, s.y}, c, 1);
    }
    // The zero line is drawn after the sticks and so lies over their feet.
    drawFullWidth(dc, 0.0f, color ? *color : util->GetColor(CLR_COLORSTICK_UP), false);
    DrawSelectionMarks(dc);
    return true;
}

bool PColorStick::Draw(DeviceContext& dc)
{
    ensureScreen();
    return drawSticks(dc, std::nullopt);
}

bool PStick::Draw(DeviceContext& dc)
{
    ensureScreen();
    return drawSticks(dc, m_color);
}

int PColorStick::HitTest(const TPoint& p)
{
    ensureScreen();
    if (windowEmpty())
        return 0;
    TPoint zero;
    if (!toScreen(0, 0.0f, zero))
        return 0;
    for (unsigned i = m_begin; i < m_end; ++i) {
        if (!m_points[i].HasScreen())
            continue;
        const TPoint s = m_points[i].Screen();
        // The bar width is set whenever the window is not empty, because a window is found only
        // once the visible range is known.
        const double dx = std::trunc(s.x + m_barWidth.Get() / 2.0 - p.x);
        // The product is zero or negative exactly when the mouse is between the value and the zero
        // line, whichever is higher. With the value at y = 40 and zero at 100, y = 70 gives 30 *
        // -30 and hits, while 110 gives 70 * 10 and misses.
        const long long vy = (static_cast<long long>(p.y) - s.y) * (static_cast<long long>(p.y) - zero.y);
        if (std::fabs(dx) <= 3 && vy <= 0)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

// ---- styles 4 and 5 ----

bool PCircleDot::Draw(DeviceContext& dc)
{
    ensureScreen();
    if (windowEmpty())
        return false;
    {
        PAutoSelectPen pen(&dc, PS_SOLID, 1, m_color);
        // The null brush leaves the inside of the circle unfilled, so what was drawn there before
        // stays visible.
        PAutoSelectBrush brush(&dc, Brush::Null());
        for (unsigned i = m_begin; i < m_end; ++i) {
            if (!m_points[i].HasScreen())
                continue;
            const TPoint s = m_points[i].Screen();
            const double cx = s.x + m_barWidth.Get() / 2.0;
            // Each edge is truncated on its own: x = 10 with a width of 5 has its centre at 12.5,
            // and the edges are 9 and 15.
            dc.Ellipse(PTruncSat(cx - 3), s.y - 3, PTruncSat(cx + 3), s.y + 3);
        }
    }
    DrawSelectionMarks(dc);
    return true;
}

int PCircleDot::HitTest(const TPoint& p)
{
    ensureScreen();
    if (windowEmpty())
        return 0;
    for (unsigned i = m_begin; i < m_end; ++i) {
        if (!m_points[i].HasScreen())
            continue;
        const TPoint s = m_points[i].Screen();
        // Where circles overlap, the first one in bar order is taken.
        if (IsNearPoint(TPoint{centreX(s.x), s.y}, p))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

bool PCrossDot::Draw(DeviceContext& dc)
{
    ensureScreen();
    if (windowEmpty())
        return false;
    for (unsigned i = m_begin; i < m_end; ++i) {
        if (!m_points[i].HasScreen())
            continue;
        const TPoint s = m_points[i].Screen();
        const double cx = s.x + m_barWidth.Get() / 2.0;
        // The two strokes form the cross. For a centre of (12, 50) they run from (11, 49) to (14,
        // 52) and from (11, 51) to (14, 48).
        DrawLine(dc, TPoint{PTruncSat(cx - 1), s.y - 1}, TPoint{PTruncSat(cx + 2), s.y + 2}, m_color, 1);
        DrawLine(dc, TPoint{PTruncSat(cx - 1), s.y + 1}, TPoint{PTruncSat(cx + 2), s.y - 2}, m_color, 1);
    }
    DrawSelectionMarks(dc);
    return true;
}

// ---- style 6 ----

void PVolStick::applyVolumeRange()
{
    if (!HasValueRange())
        return;
    // The signed extremes are kept aside before they are changed, for the next extension to start
    // from.
    m_rawHighest.Set(m_highest.Get());
    m_rawLowest.Set(m_lowest.Get());
    PTPoint::PTIndexPoint hi = m_highest.Get();
    PTPoint::PTIndexPoint lo = m_lowest.Get();
    // The sign only tells up from down, so the top is the largest size. Values 3 and -8 give a
    // range from 0 to 8, with the bar of the signed highest point.
    hi.value = std::max(hi.value, -lo.value);
    lo.value = 0;
    m_highest.Set(hi);
    m_lowest.Set(lo);
}

void PVolStick::RecalcValueRange()
{
    m_rawHighest.Reset();
    m_rawLowest.Reset();
    PIdxShape::RecalcValueRange();
    applyVolumeRange();
}

void PVolStick::ExtendValueRange(int position)
{
    // The base class must compare the new point with the signed extremes. After 3 and -8, adding
    // -9 makes the signed lowest -9, and the shown range becomes 0 to 9.
    if (m_rawHighest.IsInitialized() && m_rawLowest.IsInitialized() && HasValueRange()) {
        m_highest.Set(m_rawHighest.Get());
        m_lowest.Set(m_rawLowest.Get());
    }
    PIdxShape::ExtendValueRange(position);
    applyVolumeRange();
}

bool PVolStick::Draw(DeviceContext& dc)
{
    ensureScreen();
    if (windowEmpty())
        return false;
    TPoint zero;
    if (!toScreen(0, 0.0f, zero))
        return false;
    auto* util = PUtilData::Instance();
    const COLORREF upFrame = util->GetColor(CLR_KLINE_UP_FRAME), upFill = util->GetColor(CLR_KLINE_UP_FILL);
    const COLORREF downFrame = util->GetColor(CLR_KLINE_DOWN_FRAME), downFill = util->GetColor(CLR_KLINE_DOWN_FILL);
    for (unsigned i = m_begin; i < m_end; ++i) {
        const PTPoint::PTIndexPoint d = m_points[i].Data();
        TPoint t;
        // The stored screen position belongs to the signed value and would put a negative volume
        // below the zero line, so the position is worked out here from the size.
        if (!toScreen(d.index, std::fabs(d.value), t))
            continue;
        const int right = PTruncSat(t.x + static_cast<double>(m_barWidth.Get()));
        const bool up = d.value >= 0;
        const COLORREF frame = up ? upFrame : downFrame;
        // A bar narrower than a pixel can have no width after truncation: x = 10 with a width of
        // 0.6 ends at 10 again. It is drawn as a line so that it does not vanish.
        if (right == t.x)
            DrawLine(dc, TPoint{t.x, zero.y}, t, frame, 1);
        else
            DrawFilledRect(dc, TRect{t.x, t.y, right, zero.y}, frame, 1, up ? upFill : downFill);
    }
    drawFullWidth(dc, 0.0f, util->GetColor(CLR_COLORSTICK_UP), false);
    DrawSelectionMarks(dc);
    return true;
}

int PVolStick::HitTest(const TPoint& p)
{
    ensureScreen();
    if (windowEmpty())
        return 0;
    TPoint zero;
    if (!toScreen(0, 0.0f, zero))
        return 0;
    for (unsigned i = m_begin; i < m_end; ++i) {
        const PTPoint::PTIndexPoint d = m_points[i].Data();
        TPoint t;
        if (!toScreen(d.index, std::fabs(d.value), t))
            continue;
        // The extra 1 takes in the right and bottom edges of the drawn bar: x = 10 with a width of
        // 4 covers 10 to 14. It also leaves a narrow bar, or one of value 0, a pixel to hit.
        const TRect r{t.x, t.y, PTruncSat(t.x + static_cast<double>(m_barWidth.Get()) + 1), zero.y + 1};
        if (r.Contains(p))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

// ---- reference line ----

PReferenceLine::PReferenceLine(std::string valueText) : m_text(std::move(valueText))
{
    const auto v = platform::parseDouble(m_text);
    // Text that is not a number, or is infinite, NaN or too large for a float, leaves the value
    // unset, and the line then has no range and is not drawn. The limit is tested before the cast
    // because an out-of-range conversion to float is undefined.
    if (v && std::isfinite(*v) && std::fabs(*v) <= FLT_MAX)
        m_value = static_cast<float>(*v);
    RecalcValueRange();
}

void PReferenceLine::RecalcValueRange()
{
    // The line has no points of its own, so its window stays empty. The range is the value alone
    // and does not depend on the visible bars.
    m_begin = m_end = 0;
    m_highest.Reset();
    m_lowest.Reset();
    if (m_value) {
        m_highest.Set(PTPoint::PTIndexPoint{0, *m_value});
        m_lowest.Set(PTPoint::PTIndexPoint{0, *m_value});
    }
}

bool PReferenceLine::Draw(DeviceContext& dc)
{
    if (!HasDataRect() || !HasScreenRect() || !m_value)
        return false;
    // The ends are worked out from the rectangles at each call, so no stored screen positions need
    // refreshing first.
    drawFullWidth(dc, *m_value, PUtilData::Instance()->GetColor(CLR_REFERENCELINE), true);
    return true;
}

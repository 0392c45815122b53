/*
 * Computes, draws and hit-tests two families of straight-line tools: fans of rays from P1 ending
 * at the pane's edge, and horizontal levels at fixed ratios between the anchors' values.
 * RecalcScreenPoints stores the end points, and drawing and hit-testing only read them, so it must
 * run again after the anchors or rectangles change. The base classes hold the shared hit-testing,
 * while the derived ones supply the ray ends, or the ratios and labels.
 */
#include "PAidShapeFans.h"

#include "PAidGeometry.h"
#include "PAutoSelect.h"
#include "PShapeDraw.h"
#include "platform/base/Numbers.h"

#include <cmath>

using aid::R;
using aid::Real;
using aid::Trunc;
using namespace platform::gdi;

// ---- PAidShapeFan ----

bool PAidShapeFan::isReady() const { return hasScreenAnchors(2); }

// A fan opens to the right only: with P2 left of P1 there is no figure, though HitTest still finds
// the anchors. Equal x is allowed and gives vertical rays.
bool PAidShapeFan::isDrawable() const
{
    return isReady() && m_points[1].Screen().x >= m_points[0].Screen().x;
}

// solidRay is a zero-based index into m_rayEnds; that ray gets the line width, the others are
// dotted.
bool PAidShapeFan::drawRays(DeviceContext& dc, int solidRay)
{
    if (!isDrawable())
        return false;
    const TPoint p1 = m_points[0].Screen();
    for (int k = 0; k < m_rayCount; ++k) {
        if (k == solidRay)
            DrawLine(dc, p1, m_rayEnds[static_cast<size_t>(k)], m_color, m_lineWidth);
        else
            DrawDotLine(dc, p1, m_rayEnds[static_cast<size_t>(k)], m_color);
    }
    PAidShape::Draw(dc);
    return true;
}

int PAidShapeFan::HitTest(const TPoint& point)
{
    if (!isReady())
        return kAidHitNone;
    if (const int code = PAidShape::HitTest(point))
        return code;
    if (!isDrawable())
        return kAidHitNone;
    const TPoint p1 = m_points[0].Screen();
    for (int k = 0; k < m_rayCount; ++k) {
        // SnapToSegment moves the point it is given, so each ray is tested with a fresh copy.
        TPoint probe = point;
        const TPoint e = m_rayEnds[static_cast<size_t>(k)];
        if (SnapToSegment(probe, p1.x, p1.y, e.x, e.y))
            return kAidHitBody;
    }
    return kAidHitNone;
}

// A ray with no horizontal offset is the vertical through P1 and one with no vertical
// offset the horizontal; both are taken before any division by the offset, so an
// anchor outside the pane or a box narrower than the step never divides by zero.

namespace {

// Where the ray from P1 = (x1, y1) through (x1 + run, y1 + direction * rise) leaves the
// pane: the top (direction < 0) or bottom (direction > 0) edge, or the right edge when
// it meets that first; direction 0 is the horizontal through P1.
TPoint rayEnd(const TRect& r, int x1, int y1, int direction, Real run, Real rise)
{
    const Real T = r.Top, B = r.Bottom, Rr = r.Right;
    if (direction < 0) {
        if (run == 0)
            return TPoint{x1, r.Top};
        // The top edge is tried first, and the right edge replaces it when x runs past the pane.
        // With top 0, right 200, P1 = (50,80) and rise 40, a run of 20 ends at (90,0); a run of
        // 100 would reach x = 250, so the ray ends at (200,20). A direction other than 0 means the
        // anchors' heights differ, so rise is above zero here.
        const TPoint e{Trunc(x1 + (y1 - T) * run / rise), r.Top};
        return e.x > r.Right ? TPoint{r.Right, Trunc(y1 - Trunc((Rr - x1) * rise / run))} : e;
    }
    if (direction == 0)
        return TPoint{r.Right, y1};
    if (run == 0)
        return TPoint{x1, r.Bottom};
    const TPoint e{Trunc((B - y1) * run / rise + x1), r.Bottom};
    return e.x > r.Right ? TPoint{r.Right, Trunc((Rr - x1) * rise / run + y1)} : e;
}

} // namespace

void PAidShapeGunsLine::RecalcScreenPoints()
{
    PAidShape::RecalcScreenPoints();
    // Cleared before the early return, so anchors that form no fan leave no old rays to draw or
    // hit.
    m_rayCount = 0;
    if (!isDrawable())
        return;
    const TRect& r = GetScreenRect();
    const int x1 = m_points[0].Screen().x, y1 = m_points[0].Screen().y;
    const int x2 = m_points[1].Screen().x, y2 = m_points[1].Screen().y;
    const long long dxi = static_cast<long long>(x2) - x1, dyi = static_cast<long long>(y2) - y1;
    const Real dx = static_cast<Real>(dxi), dy = static_cast<Real>(dyi);
    // The fifths are whole pixels because the division is on integers: a width of 23 gives steps
    // of 4.
    const float sx = static_cast<float>(dxi / 5), sy = static_cast<float>(dyi / 5);
    const Real T = r.Top, B = r.Bottom, Rr = r.Right;
    // Rays 1-5 through fifths of the width at P2's height (the fifth through P2).
    const int direction = y2 < y1 ? -1 : (y1 == y2 ? 0 : 1);
    for (int k = 1; k <= 5; ++k) {
        // The fifth ray takes the full width, since five truncated steps can fall short of P2 (20
        // instead of 23).
        const Real m = k == 5 ? dx : static_cast<Real>(static_cast<float>(k) * sx);
        m_rayEnds[static_cast<size_t>(k - 1)] = rayEnd(r, x1, y1, direction, m, std::fabs(dy));
    }
    // Rays 6-9 through fifths of the height at P2's x, met at the right edge first.
    for (int k = 1; k <= 4; ++k) {
        TPoint e;
        if (y2 < y1) {
            const Real n = static_cast<Real>(static_cast<float>(k) * std::fabs(sy));
            if (x1 == x2) {
                e = TPoint{x1, r.Top};
            } else if (n == 0) {
                // A height under 5 px truncates to a step of 0, which makes these rays horizontal.
                e = TPoint{r.Right, y1};
            } else {
                e = TPoint{r.Right, Trunc(y1 - Trunc(n / dx * (Rr - x1)))};
                // With top 0, right 200, P1 = (50,80) and P2 = (70,30), the step is 10. Ray 6
                // meets the right edge at (200,5); ray 7 would meet it at y = -70, so it ends on
                // the top edge at (130,0).
                if (e.y < r.Top)
                    e = TPoint{Trunc(x1 + dx / n * (y1 - T)), r.Top};
            }
        } else {
            // This branch also takes anchors of equal height: sy is 0, so the rays are horizontal
            // unless both anchors share an x.
            const Real n = static_cast<Real>(static_cast<float>(k) * sy);
            if (x1 == x2) {
                e = TPoint{x1, r.Bottom};
            } else if (n == 0) {
                e = TPoint{r.Right, y1};
            } else {
                e = TPoint{r.Right, Trunc(y1 + n / dx * (Rr - x1))};
                if (e.y > r.Bottom)
                    e = TPoint{Trunc(x1 + dx / n * (B - y1)), r.Bottom};
            }
        }
        m_rayEnds[static_cast<size_t>(4 + k)] = e;
    }
    // Set last, once all nine ends are filled in.
    m_rayCount = 9;
}

void PAidShapeSRLine::RecalcScreenPoints()
{
    PAidShape::RecalcScreenPoints();
    m_rayCount = 0;
    if (!isDrawable())
        return;
    const TRect& r = GetScreenRect();
    const int x1 = m_points[0].Screen().x, y1 = m_points[0].Screen().y;
    const int x2 = m_points[1].Screen().x, y2 = m_points[1].Screen().y;
    const Real dx = R(x2) - x1, ady = std::fabs(R(y2) - y1);
    // Unlike the whole-pixel fifths above, the thirds keep their fraction.
    const float s = static_cast<float>(ady * (1.0L / 3));
    const int direction = y2 < y1 ? -1 : (y1 == y2 ? 0 : 1);
    float acc = 0.0f;
    for (int k = 1; k <= 3; ++k) {
        acc += s;
        // Heights of 90 px give rises of 30, 60 and 90 over the same run. The last uses the exact
        // height, so that ray goes through P2 without the rounding of the float sum.
        const Real e = k == 3 ? ady : static_cast<Real>(acc);
        m_rayEnds[static_cast<size_t>(k - 1)] = rayEnd(r, x1, y1, direction, dx, e);
    }
    m_rayCount = 3;
}

// ---- PAidShapeLevels ----

bool PAidShapeLevels::isReady() const { return hasScreenAnchors(2); }

// Reads both anchors unchecked, so callers test isReady first.
bool PAidShapeLevels::isFlat() const { return m_points[0].Screen().y == m_points[1].Screen().y; }

void PAidShapeLevels::RecalcScreenPoints()
{
    PAidShape::RecalcScreenPoints();
    // Cleared before any return, so a failed recalculation leaves no level of the former anchors
    // visible.
    for (auto& l : m_levels)
        l.valid = false;
    if (!isReady() || isFlat() || !m_points[0].HasData() || !m_points[1].HasData())
        return;
    const PTDataRect& d = GetDataRect();
    const TRect& r = GetScreenRect();
    const Real v1 = m_points[0].Data().value, v2 = m_points[1].Data().value;
    const auto table = ratios();
    for (size_t i = 0; i < table.size(); ++i) {
        // One index serves both arrays, so a ratio table must not be longer than m_levels.
        Level& l = m_levels[i];
        // Values 10 and 20 give 13.82 at ratio 0.382 and 26.18 at 1.618, which lies beyond P2.
        l.value = static_cast<float>(v1 + (v2 - v1) * static_cast<Real>(table[i]));
        PTPoint left(d.firstBar, l.value), right(d.lastBar, l.value);
        // A level that cannot be mapped stays invalid by itself; the rest are still computed.
        if (!left.ToScreen(d, r) || !right.ToScreen(d, r))
            continue;
        l.left = left.Screen();
        l.right = right.Screen();
        l.valid = true;
    }
}

bool PAidShapeLevels::Draw(DeviceContext& dc)
{
    if (!isReady() || isFlat())
        return false;
    const TRect& r = GetScreenRect();
    PAutoSetBkMode bk(&dc, TRANSPARENT);
    PAutoSetTextColor tc(&dc, m_color);
    const int count = GetLevelCount();
    for (int i = 0; i < count; ++i) {
        const Level& l = m_levels[static_cast<size_t>(i)];
        if (!l.valid || l.left.y < r.Top || l.left.y > r.Bottom)
            continue;
        // The first two levels are the anchors' own values (ratios 0 and 1), drawn solid and
        // without text. label() is therefore called from index 2 upwards.
        if (i < 2) {
            DrawLine(dc, l.left, l.right, m_color, m_lineWidth);
            continue;
        }
        DrawDotLine(dc, l.left, l.right, m_color);
        dc.TextOut(l.left.x, l.left.y, label(i));
        const std::string value = platform::formatFixed(static_cast<double>(l.value), 3);
        // The text is measured first so that it can end exactly at the pane's right edge.
        const TSize size = dc.GetTextExtent(value);
        dc.TextOut(r.Right - size.cx, l.left.y, value);
    }
    PAidShape::Draw(dc);
    return true;
}

int PAidShapeLevels::HitTest(const TPoint& point)
{
    if (!isReady())
        return kAidHitNone;
    if (const int code = PAidShape::HitTest(point))
        return code;
    if (isFlat())
        return kAidHitNone;
    const int count = GetLevelCount();
    for (int i = 0; i < count; ++i) {
        const Level& l = m_levels[static_cast<size_t>(i)];
        TPoint probe = point;
        if (l.valid && SnapToSegment(probe, l.left.x, l.left.y, l.right.x, l.right.y))
            return kAidHitBody;
    }
    return kAidHitNone;
}

namespace {
// Order matters: 0 and 1 must stay in front, because Draw treats the first two entries as the
// solid lines. Each label belongs to the ratio two places further on, so kGoldLabels[0] names
// 0.382, and a new ratio needs its label at the matching place.
constexpr float kGoldRatios[] = {0.0f, 1.0f, 0.382f, 0.5f, 0.618f, 1.618f, 2.618f};
constexpr std::string_view kGoldLabels[] = {"38.2% ", "50%   ", "61.8% ", "161.8%", "261.8%"};
constexpr float kPerRatios[] = {0.0f, 1.0f, 0.25f, 0.5f, 0.75f};
constexpr std::string_view kPerLabels[] = {"25%", "50%", "75%"};
} // namespace

std::span<const float> PAidShapeGoldLine::ratios() const { return {kGoldRatios, std::size(kGoldRatios)}; }
// Requires i >= 2; a smaller i would turn into a huge index through the unsigned cast.
std::string_view PAidShapeGoldLine::label(int i) const { return kGoldLabels[static_cast<size_t>(i - 2)]; }
std::span<const float> PAidShapePerLine::ratios() const { return {kPerRatios, std::size(kPerRatios)}; }
std::string_view PAidShapePerLine::label(int i) const { return kPerLabels[static_cast<size_t>(i - 2)]; }

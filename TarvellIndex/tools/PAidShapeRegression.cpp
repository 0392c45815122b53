/*
 * Fits a line to the bars between two anchors and keeps it with two parallels in m_lines: 0 the
 * regression, 1 the upper, 2 the lower. RecalcScreenPoints does the fit and stores the lines; Draw
 * and HitTest only read them, once isDrawable agrees. The subclasses choose through extends()
 * whether the lines also get an extension.
 */
#include "PAidShapeRegression.h"

#include "PAidRegression.h"
#include "PIdxData.h"
#include "PShapeDraw.h"

bool PAidShapeRegression::isDrawable() const
{
    // m_fitted stays set after a later recalculation gives up, so the anchor order is checked
    // again here to keep old lines from showing once the anchors have crossed.
    return hasScreenAnchors(2) && m_owner != nullptr && m_owner->GetOwnerData() != nullptr && m_fitted &&
           m_points[0].Screen().x < m_points[1].Screen().x;
}

void PAidShapeRegression::RecalcScreenPoints()
{
    PAidShape::RecalcScreenPoints();
    if (m_points.size() != 2 || !IsUsable() || m_owner == nullptr || !m_points[0].HasData() || !m_points[1].HasData())
        return;
    PIdxData* data = m_owner->GetOwnerData();
    if (data == nullptr)
        return;
    const int i1 = data->FindBarPos(m_points[0].Data().index);
    const int i2 = data->FindBarPos(m_points[1].Data().index);
    if (i1 < 0 || i2 < 0 || i1 >= i2)
        return;
    const auto fit = FitRegression(i1, i2, [data](int i) {
        const PTTeckData b = data->GetBar(i);
        return RegressionBar{b.close, b.high, b.low};
    });
    if (!fit)
        return;
    const PTDataRect& d = GetDataRect();
    const TRect& r = GetScreenRect();
    // Only the anchors' bar indexes feed the fit, so moving their values onto the line does not
    // alter the next one.
    m_points[0].SetData(PTPoint::PTIndexPoint{data->GetBarIndex(i1), static_cast<float>(fit->first)});
    m_points[1].SetData(PTPoint::PTIndexPoint{data->GetBarIndex(i2), static_cast<float>(fit->last)});
    for (auto& p : m_points)
        p.ToScreen(d, r);
    PAidShape::RecalcScreenPoints();
    if (!m_points[0].HasScreen() || !m_points[1].HasScreen())
        return;
    auto yOf = [&](double value) {
        PTPoint p(d.firstBar, static_cast<float>(value));
        return p.ToScreen(d, r) ? p.Screen().y : 0;
    };
    const double b = fit->slope;
    // Carries the high along the slope from its own bar to each end: slope 0.5 and high 20 at
    // position 12 give 19 at position 10 and 24 at position 20.
    const double u1 = fit->high + (static_cast<double>(i1) - fit->highPos) * b;
    const double u2 = fit->high + (static_cast<double>(i2) - fit->highPos) * b;
    const double d1 = fit->low + (static_cast<double>(i1) - fit->lowPos) * b;
    const double d2 = fit->low + (static_cast<double>(i2) - fit->lowPos) * b;

    Line& reg = m_lines[0];
    reg.start = m_points[0].Screen();
    reg.end = m_points[1].Screen();
    // Taken before ClipVertically gets the ends, so the extension continues the uncut line.
    if (extends())
        reg.extension = ExtendToRightEdge(reg.start, reg.end, r);
    ClipVertically(reg.start, reg.end, r);
    auto band = [&](Line& line, double v1, double v2) {
        line.start = TPoint{reg.start.x, yOf(v1)};
        line.end = TPoint{reg.end.x, yOf(v2)};
        if (extends())
            line.extension = ExtendToRightEdge(line.start, line.end, r);
        ClipVertically(line.start, line.end, r);
    };
    band(m_lines[1], u1, u2);
    band(m_lines[2], d1, d2);
    m_fitted = true;
}

int PAidShapeRegression::HitTest(const TPoint& point)
{
    // A weaker gate than isDrawable, so the anchors can be hit even without a fit.
    if (m_points.size() != 2 || !HasDataRect() || !HasScreenRect())
        return kAidHitNone;
    if (const int code = PAidShape::HitTest(point))
        return code;
    if (!isDrawable())
        return kAidHitNone;
    for (const Line& l : m_lines) {
        // A fresh copy for each line, so nothing SnapToSegment does to it carries over to the
        // next.
        TPoint probe = point;
        const TPoint to = extends() ? l.extension : l.end;
        if (SnapToSegment(probe, l.start.x, l.start.y, to.x, to.y))
            return kAidHitBody;
    }
    return kAidHitNone;
}

bool PAidShapeLRZone::Draw(DeviceContext& dc)
{
    if (!isDrawable())
        return false;
    DrawLine(dc, m_lines[0].start, m_lines[0].end, m_color, m_lineWidth);
    DrawDotLine(dc, m_lines[1].start, m_lines[1].end, m_color);
    DrawDotLine(dc, m_lines[2].start, m_lines[2].end, m_color);
    PAidShape::Draw(dc);
    return true;
}

bool PAidShapeLRChannel::Draw(DeviceContext& dc)
{
    if (!isDrawable())
        return false;
    for (int i : {1, 2, 0})
        DrawLine(dc, m_lines[static_cast<size_t>(i)].start, m_lines[static_cast<size_t>(i)].end, m_color, m_lineWidth);
    // The dots begin where the solid part ends.
    for (int i : {1, 0, 2})
        DrawDotLine(dc, m_lines[static_cast<size_t>(i)].end, m_lines[static_cast<size_t>(i)].extension, m_color);
    PAidShape::Draw(dc);
    return true;
}

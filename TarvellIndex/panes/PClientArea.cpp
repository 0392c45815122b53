/*
 * Stacks indicator panes above a time strip and keeps them in step. Setters store a value here and
 * pass it on to the panes and usually the strip, while Relayout turns the pane heights into
 * rectangles and gives the strip what is left below them. Paint draws the strip first and then
 * hands its time grid and history end to the panes, so they line up with it. HitTest reads the
 * same heights and packs what lies under a point into one number. Layout needs a rectangle and at
 * least one pane; until both exist Relayout does nothing.
 */
#include "PClientArea.h"

#include "PShapeDraw.h"
#include "PTechIndex.h"
#include "PTimeLineShape.h"
#include "PUtilData.h"

#include <wkl/common/PAssert.h>

#include <platform/base/VectorState.h>

#include <algorithm>
#include <cstdlib>

using namespace platform::gdi;

// ---- time strip ----

PIdxTimeArea::PIdxTimeArea() : PIdxDrawArea(false, false, 0, 9, 1, false) {}

// Places the time line between the axis columns, 1 px inside the frame and with no room taken off
// for a title.
void PIdxTimeArea::SetRect(const TRect& rect)
{
    // The rectangle is stored first because LeftAxisShown and RightAxisShown measure it.
    m_rect.Set(rect);
    const int leftW = LeftAxisWidth();
    const int left = LeftAxisShown() ? rect.Left + leftW : rect.Left;
    const int right = RightAxisShown() ? rect.Right - m_rightAxisWidth : rect.Right;
    for (auto& idx : m_indexes)
        idx->SetRect(TRect{left + 1, rect.Top + 1, right - 1, rect.Bottom - 1});
    Rescale();
}

// The shape is the first one of the first indicator; the cast gives null when that is not a time
// line shape, so callers check for null.
PTimeLineShape* PIdxTimeArea::TimeLineShape() const
{
    if (m_indexes.empty())
        return nullptr;
    const auto shapes = m_indexes.front()->GetIdxShapes();
    return shapes.empty() ? nullptr : dynamic_cast<PTimeLineShape*>(shapes.front());
}

void PIdxTimeArea::Draw(DeviceContext& dc)
{
    if (!m_rect.IsInitialized())
        return;
    auto* util = PUtilData::Instance();
    const TRect& r = m_rect.Get();
    const COLORREF frame = util->GetColor(CLR_DRAWAREA_FRAME);
    DrawFilledRect(dc, r, frame, 1, util->GetColor(CLR_BACKGROUND));
    const int leftW = LeftAxisWidth();
    // A strip no wider than the left column plus 2 px gets no column borders and no corner mark;
    // the time line then has the whole rectangle.
    if (r.Width() > leftW + 2) {
        if (m_rightAxisWidth > 0 && leftW + m_rightAxisWidth + 2 < r.Width())
            DrawLine(dc, TPoint{r.Right - m_rightAxisWidth, r.Top}, TPoint{r.Right - m_rightAxisWidth, r.Bottom}, frame, 1);
        DrawLine(dc, TPoint{r.Left + leftW, r.Top}, TPoint{r.Left + leftW, r.Bottom}, frame, 1);
        drawIndexes(dc, TRect{r.Left + leftW, r.Top, r.Right, r.Bottom});
        if (m_cornerMark) {
            // The strokes are offsets from the bottom right corner, so the mark moves with the
            // strip. As a COLORREF, 255 is pure red.
            const int R = r.Right, B = r.Bottom;
            const TPoint strokes[6][2] = {{{R - 31, B - 15}, {R - 21, B - 5}}, {{R - 24, B - 18}, {R - 18, B - 12}},
                                          {{R - 24, B - 18}, {R - 29, B - 13}}, {{R - 21, B - 13}, {R - 25, B - 9}},
                                          {{R - 20, B - 12}, {R - 24, B - 8}},  {{R - 27, B - 10}, {R - 34, B - 3}}};
            for (const auto& s : strokes)
                DrawLine(dc, s[0], s[1], 255, 1);
        }
    } else {
        drawIndexes(dc, r);
    }
}

// ---- client area ----

PClientArea::PClientArea(int rightAxisWidth, int periodType, int periodCount)
{
    // The strip is built with a right column of 0 px and takes the real width here. The time line
    // belongs to the strip from AddIndex on.
    m_timeArea.SetRightAxisWidth(rightAxisWidth);
    m_timeArea.AddIndex(new PTimeLine());
    m_periodType.Set(periodType);
    m_periodCount.Set(periodCount);
}

PClientArea::~PClientArea()
{
    DeleteDrawAreas();
}

// The pointers are borrowed: they stay valid until the pane is removed or the area is destroyed.
std::vector<PIdxDrawArea*> PClientArea::GetDrawAreas() const
{
    std::vector<PIdxDrawArea*> out;
    for (auto& a : m_areas)
        out.push_back(a.get());
    return out;
}

void PClientArea::SetStocks(const std::vector<PTStockInfo>& stocks)
{
    // Every indicator calculates in full: no vector state a painter left may slow it.
    platform::ClearUpperVectorState();
    m_stocks = stocks;
    for (auto& a : m_areas)
        a->SetStocks(stocks);
    m_timeArea.SetStocks(stocks);
}

void PClientArea::SetPeriod(int type, int count)
{
    platform::ClearUpperVectorState();
    m_periodType.Set(type);
    m_periodCount.Set(count);
    for (auto& a : m_areas)
        a->SetPeriod(type, count);
    m_timeArea.SetPeriod(type, count);
}

void PClientArea::SetRange(int firstBar, float barWidth, float barGap)
{
    m_firstBar.Set(firstBar);
    m_barWidth.Set(barWidth);
    m_barGap.Set(barGap);
    for (auto& a : m_areas)
        a->SetRange(firstBar, barWidth, barGap);
    m_timeArea.SetRange(firstBar, barWidth, barGap);
}

// The first pane answers for all. Without panes the stored values are used, so SetRange must have
// come before, and the last bar equals the first because nothing here knows how many bars fit.
PIndexRange PClientArea::GetRange() const
{
    if (!m_areas.empty())
        return m_areas.front()->GetRange();
    PIndexRange r;
    r.firstBar = m_firstBar.Get();
    r.barWidth = m_barWidth.Get();
    r.barGap = m_barGap.Get();
    r.lastBar = r.firstBar;
    return r;
}

void PClientArea::SetRect(const TRect& rect)
{
    m_rect.Set(rect);
    Relayout();
}

void PClientArea::SetDisplay(const PChartDisplay* display)
{
    m_display = display != nullptr ? display : &PChartDisplay::Defaults();
    m_timeArea.SetDisplay(m_display);
    for (auto& a : m_areas)
        a->SetDisplay(m_display);
    if (m_rect.IsInitialized())
        Relayout();
}

// Hands over the display settings and nothing else; stocks, period and range reach the new pane
// from its creator or with the next call of the matching setter.
void PClientArea::AddDrawArea(PIdxDrawArea* area)
{
    if (area == nullptr)
        wkl::AssertionFailed("PClientArea.cpp", 180, "IdxDrawArea != NULL");
    area->SetDisplay(m_display);
    m_areas.emplace_back(area);
    // Clearing the heights makes Relayout start again from the 7 and 2 weights, so borders moved
    // with SetDrawAreaHeight go back to their default places.
    m_IdxDrawAreaHeights.clear();
    Relayout();
}

// Destroys the pane, so pointers from GetDrawAreas to it end here. A position outside the list is
// ignored.
void PClientArea::RemoveDrawArea(int position)
{
    if (position < 0 || position >= static_cast<int>(m_areas.size()))
        return;
    m_areas.erase(m_areas.begin() + position);
    m_IdxDrawAreaHeights.clear();
    Relayout();
}

void PClientArea::DeleteDrawAreas()
{
    m_areas.clear();
    m_IdxDrawAreaHeights.clear();
}

// The height list is input and output at once: it goes in as weights and comes out as pixels,
// which are the weights of the next call. With two panes in 200 px, 180 are usable and 7:2 becomes
// 140 and 40; a second call finds the sum 180 and changes nothing.
void PClientArea::Relayout()
{
    if (m_areas.empty() || !m_rect.IsInitialized())
        return;
    if (m_IdxDrawAreaHeights.size() != m_areas.size()) {
        m_IdxDrawAreaHeights.assign(m_areas.size(), 2);
        m_IdxDrawAreaHeights[0] = 7;
    }
    const TRect& r = m_rect.Get();
    const long long clientHeight = std::max(0, r.Height());
    // An area of 20 px or less gives the panes all its height instead of a negative remainder.
    const long long usable = clientHeight > kTimeAxisHeight ? clientHeight - kTimeAxisHeight : clientHeight;
    long long sum = 0;
    for (int h : m_IdxDrawAreaHeights)
        sum += std::max(0, h);
    // A sum of zero would be the divisor below.
    if (sum <= 0) {
        // Heights collapsed to nothing (a layout with no usable height): seed again.
        m_IdxDrawAreaHeights.assign(m_areas.size(), 2);
        m_IdxDrawAreaHeights[0] = 7;
        sum = 7 + 2 * static_cast<long long>(m_areas.size() - 1);
    }
    int top = r.Top;
    for (size_t i = 0; i < m_areas.size(); ++i) {
        // The division rounds down, so the panes never exceed the usable height. Three panes in
        // 180 px get 114, 32 and 32, and the 2 px left over go to the strip.
        const int h = static_cast<int>(std::max(0, m_IdxDrawAreaHeights[i]) * usable / sum);
        m_IdxDrawAreaHeights[i] = h;
        m_areas[i]->SetRect(TRect{r.Left, top, r.Right, top + h});
        top += h;
    }
    m_timeArea.SetRect(TRect{r.Left, top, r.Right, r.Bottom});
}

void PClientArea::SetDrawAreaHeight(int where, int height)
{
    // The count comes from the height list, which is empty until a Relayout has run with a
    // rectangle, so an earlier call fails the check too.
    const int n = static_cast<int>(m_IdxDrawAreaHeights.size());
    const bool ok = where >= 0 && where + 1 < n && !(where == 0 && height == 0) && height >= 0 &&
                    static_cast<long long>(height) <= static_cast<long long>(m_IdxDrawAreaHeights[static_cast<size_t>(where) + 1]) +
                                                          m_IdxDrawAreaHeights[static_cast<size_t>(where)];
    if (!ok)
        wkl::AssertionFailed("PClientArea.cpp", 263,
                             "!(Where == 0 && Height == 0) && Height >= 0 && Height <= m_IdxDrawAreaHeights[Where + 1] + "
                             "m_IdxDrawAreaHeights[Where]");
    auto& h = m_IdxDrawAreaHeights;
    // The lower pane is changed first because it needs the old height of the upper one. From 140
    // and 40, a height of 150 gives 150 and 30; the sum stays 180, so Relayout keeps both.
    h[static_cast<size_t>(where) + 1] += h[static_cast<size_t>(where)] - height;
    h[static_cast<size_t>(where)] = height;
    Relayout();
}

void PClientArea::SetSelectedBar(int bar)
{
    m_selectedBar.Set(bar);
    for (auto& a : m_areas)
        a->SetSelectedBar(bar);
}

bool PClientArea::GetBarPoint(TPoint& point) const
{
    if (m_areas.empty())
        return false;
    return m_areas.front()->GetBarPoint(point);
}

PTDateTime PClientArea::GetSelectedBarTime() const
{
    const PTimeLineShape* shape = m_timeArea.TimeLineShape();
    if (shape == nullptr || shape->GetDates().empty())
        return PTDateTime{};
    const auto& dates = shape->GetDates();
    if (m_selectedBar.IsInitialized()) {
        const int bar = m_selectedBar.Get();
        if (bar >= 0 && bar < static_cast<int>(dates.size()))
            return dates[static_cast<size_t>(bar)];
    }
    return dates.back();
}

void PClientArea::fillBackground(DeviceContext& dc, const TRect& r, COLORREF colour) const
{
    // The time strip and the panes' axis columns paint every pixel of their own rectangle
    // afterwards; in copy mode the background under them would be written twice for nothing.
    if (dc.GetROP2() != R2_COPYPEN) {
        // Other raster modes mix the colour with what is already there, so no part may be left
        // out.
        dc.FillSolidRect(r, colour);
        return;
    }
    std::vector<TRect> covered;
    // The strip has no rectangle as long as no layout has run with a pane present.
    if (m_timeArea.HasRect() && !m_timeArea.GetRect().IsEmpty())
        covered.push_back(m_timeArea.GetRect());
    for (const auto& a : m_areas)
        a->AppendSelfPaintedRects(covered);
    FillRectExcept(dc, r, colour, covered);
}

void PClientArea::Paint(DeviceContext& dc, bool full)
{
    if (!m_rect.IsInitialized())
        return;
    auto* util = PUtilData::Instance();
    const TRect& r = m_rect.Get();
    // A partial paint keeps the old background; the panes then renew just their axis columns,
    // labels and title.
    if (full)
        fillBackground(dc, r, util->GetColor(CLR_BACKGROUND));
    DrawFrameRect(dc, r, util->GetColor(CLR_DRAWAREA_FRAME), 1);
    m_timeArea.Draw(dc);
    const PTimeLineShape* shape = m_timeArea.TimeLineShape();
    for (auto& a : m_areas) {
        if (shape == nullptr) {
            a->SetHistoryEndX(0);
            // The pane keeps a pointer, not a copy, so it is set anew at each paint, before the
            // pane draws, and cleared when there is no shape.
            a->SetTimeGrid(nullptr);
        } else {
            a->SetHistoryEndX(shape->GetHistoryEndX());
            a->SetTimeGrid(&shape->GetGridX());
        }
        a->Draw(dc, full);
    }
}

// Bit 56 marks a point inside the area. Below it come the place (bits 48 to 55), the region (40 to
// 47), the item counted from 1 (32 to 39) and the hit code in the low 32 bits. A zero result means
// outside.
std::uint64_t PClientArea::HitTest(const TPoint& p) const
{
    if (!m_rect.IsInitialized() || !m_rect.Get().Contains(p))
        return 0;
    const TRect& r = m_rect.Get();
    std::uint64_t code = 1ULL << 56;
    const size_t n = m_areas.size();
    long long place = -1;
    long long bottom = r.Top;
    size_t pane = n;
    for (size_t i = 0; i < n && i < m_IdxDrawAreaHeights.size(); ++i) {
        bottom += m_IdxDrawAreaHeights[i];
        // The border is tested before the body, so 3 px on both sides belong to it. With panes of
        // 140 and 40 px from y 0, y 100 is place 1, y 141 the border 2, y 170 place 3, y 178
        // border 4 and y 190 the strip, 5.
        if (std::llabs(static_cast<long long>(p.y) - bottom) <= 3) {
            place = 2 * static_cast<long long>(i) + 2;
            pane = i;
            break;
        }
        if (p.y < bottom) {
            place = 2 * static_cast<long long>(i) + 1;
            pane = i;
            break;
        }
    }
    const bool inStrip = place < 0;
    if (inStrip)
        place = 2 * static_cast<long long>(n) + 1;
    // A larger number would spill into the marker bit, so from 128 panes on such places are
    // reported as 0.
    if (place <= 255)
        code |= static_cast<std::uint64_t>(place) << 48;
    const PIdxDrawArea& area = inStrip || pane >= n ? static_cast<const PIdxDrawArea&>(m_timeArea) : *m_areas[pane];
    const long long xl = static_cast<long long>(r.Left) + m_timeArea.LeftAxisWidth();
    const long long xr = static_cast<long long>(r.Right) - area.GetRightAxisWidth();
    int region;
    // Borders come before the columns they bound, and the left one wins when both are near. A
    // right column of 0 px puts xr on the edge, which rules out both right regions.
    if (std::llabs(p.x - xl) <= 3)
        region = kRegionLeftBorder;
    else if (p.x < xl)
        region = kRegionLeftAxis;
    else if (xr < r.Right && std::llabs(p.x - xr) <= 3)
        region = kRegionRightBorder;
    else if (xr < r.Right && p.x > xr)
        region = kRegionRightAxis;
    else if (inStrip)
        region = kRegionTitle;
    else
        region = area.HasRect() && p.y > area.GetRect().Top + PIdxDrawArea::kTitleHeight ? kRegionPlot : kRegionTitle;
    code |= static_cast<std::uint64_t>(region) << 40;
    if (region == kRegionPlot) {
        const auto indexes = area.GetIndexes();
        for (size_t i = 0; i < indexes.size(); ++i) {
            const int hit = indexes[i]->HitTest(p);
            if (hit != 0) {
                // The unsigned cast keeps a negative hit from filling the upper bits with ones.
                // Where indicators overlap, the one earlier in the list wins.
                code |= static_cast<std::uint32_t>(hit);
                if (i + 1 < 256)
                    code |= static_cast<std::uint64_t>(i + 1) << 32;
                break;
            }
        }
    } else if (region == kRegionTitle && !inStrip) {
        // These x ranges come from the last title drawn, so the answer follows what is on screen.
        // Bit 24 marks a title hit in the low word.
        const auto& items = area.GetTitleItems();
        for (size_t i = 0; i < items.size(); ++i) {
            if (p.x >= items[i].first && p.x <= items[i].second) {
                code |= 1ULL << 24;
                if (i + 1 < 256)
                    code |= static_cast<std::uint64_t>(i + 1) << 32;
                break;
            }
        }
    }
    return code;
}

void PClientArea::ClearAidShapes()
{
    for (auto& a : m_areas)
        for (PIndex* idx : a->GetIndexes())
            idx->ClearAidShapes();
}

void PClientArea::DeselectShapes()
{
    for (auto& a : m_areas)
        for (PIndex* idx : a->GetIndexes())
            idx->SetShapesSelected(false);
}

// The strip's time line is the measure for the whole chart.
int PClientArea::GetDataCount() const
{
    const PIndex* line = m_timeArea.TimeLine();
    return line == nullptr ? 0 : line->GetDataCount();
}

void PClientArea::RecalculateAll()
{
    platform::ClearUpperVectorState();
    if (PIndex* line = m_timeArea.TimeLine())
        line->Recalculate();
    for (auto& a : m_areas)
        for (PIndex* idx : a->GetIndexes())
            idx->Recalculate();
}

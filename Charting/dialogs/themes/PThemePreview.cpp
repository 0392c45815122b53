/*
 * Builds a fixed miniature chart once in the constructor, paints it in the current live colours,
 * and maps a point back to the colour slot that drew it. The panes, axes, reference line and
 * arrows belong to a chart area; the candles, sticks and lines are separate shapes laid over the
 * plot rectangles copied from it. Render also measures the sample text, and the label box and the
 * axis label hit zones depend on that size, so it has to run before PickSlot. Bar numbers, value
 * ranges and offsets appear both in the drawing and in the picking code and have to be changed
 * together.
 */
#include "PThemePreview.h"

#include "PAidShapeMarks.h"
#include "PClientArea.h"
#include "PIdxShapeStyles.h"
#include "PKLineShape.h"
#include "PShapeDraw.h"
#include "PThemeList.h"
#include "PUtilData.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace platform::gdi;

namespace {
constexpr int kBarWidth = 5;
constexpr int kBarGap = 1;
constexpr int kCandleBars = 50;
constexpr int kStickWidth = 30;
constexpr int kTolerance = 3;

// For a rectangle narrower than the width asked for, max keeps the left edge from moving outside
// it.
TRect rightPart(const TRect& r, int width) { return TRect{std::max(r.Left, r.Right - width), r.Top, r.Right, r.Bottom}; }

// Lays a shape over a screen rectangle with a data window of `bars` bars and values
// bottom..top, and gives it its points.
void place(PIdxShape& s, const TRect& rect, int bars, float bottom, float top,
           const std::vector<PTPoint::PTIndexPoint>& points, float barWidth)
{
    s.ClearPoints();
    s.SetDataRect(PTDataRect{0, top, bars, bottom});
    s.SetScreenRect(rect);
    for (const auto& p : points) s.AddPoint(p);
    s.SetVisibleRange(0, bars, barWidth);
}

// Projects the point onto the segment, clamps to its ends and compares squared distances, which
// saves a root. For a = (0,0), b = (10,0), p = (12,2), t is 1.2 and becomes 1, the distance
// squared is 4 + 4 = 8, and 8 <= 9 is a hit. A segment of no length is treated as the point a.
bool nearSegment(const TPoint& p, const TPoint& a, const TPoint& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return ex * ex + ey * ey <= kTolerance * kTolerance;
}

// Right and bottom edges are outside, so boxes that share an edge never both claim a point.
bool inside(const TRect& r, const TPoint& p) { return p.x >= r.Left && p.x < r.Right && p.y >= r.Top && p.y < r.Bottom; }
} // namespace

struct PThemePreview::Impl {
    PClientArea area{0, 9, 1};
    PKLineShape candles;
    PColorStick colorSticks;
    PSimpleLine lines[8];
    PStick volume;
    PSimpleLine timeLine;
    PSimpleLine tickLine;
    int textHeight = 13;
    int textWidth = 18; // of "0.4"
    TRect panes[3];
    TRect plots[3];
};

PThemePreview::PThemePreview() : m_impl(std::make_unique<Impl>())
{
    Impl& d = *m_impl;
    m_area = &d.area;
    m_axisWidth = PChartDisplay{}.LeftPanelWidth;
    for (int i = 0; i < 3; ++i) {
        // Each pane gets exactly one index, which is why later code takes GetIndexes().front()
        // without a check.
        auto pane = std::make_unique<PIdxDrawArea>(false, i < 2, 0, 9, 1, false);
        pane->AddIndex(std::make_unique<PIndex>(0, 9, 1));
        d.area.AddDrawArea(std::move(pane));
    }
    d.area.SetRect(kRect);
    d.area.SetDrawAreaHeight(0, 80);
    d.area.SetDrawAreaHeight(1, 50);
    auto panes = d.area.GetDrawAreas();
    panes[0]->SetScreenMid(1.0f);
    panes[2]->SetSelected(true);
    d.area.SetPeriod(1, 1);
    PIndex* third = panes[2]->GetIndexes().front();
    third->SetRange(0, static_cast<float>(kBarWidth), static_cast<float>(kBarGap));
    // The third pane shows values 0 to 1 whatever its lines hold.
    third->SetValueRange(1.0f, 0.0f);
    third->AddReferenceLine(std::make_unique<PReferenceLine>("0.8"));
    auto up = std::make_unique<PAidShapeUpArrow>();
    auto down = std::make_unique<PAidShapeDownArrow>();
    // The up arrow is added first, so ToolAnchor(0) is the up arrow and ToolAnchor(1) the down
    // arrow.
    third->AddAidShape(std::move(up));
    third->AddAidShape(std::move(down));
    auto tools = third->GetAidShapes();
    // Bars 35 and 40 lie right of the zigzag lines, the last of which ends at bar 26 + 3 = 29.
    tools[0]->AddPoint(PTPoint::PTIndexPoint{35, 0.5f});
    tools[1]->AddPoint(PTPoint::PTIndexPoint{40, 0.5f});

    // The rectangles are copied after the area has its size and pane heights; a later change of
    // layout would not reach these copies or the shapes placed by them.
    for (int i = 0; i < 3; ++i) {
        d.panes[i] = panes[static_cast<size_t>(i)]->GetRect();
        d.plots[i] = panes[static_cast<size_t>(i)]->GetIndexes().front()->GetRect();
    }
    const TRect& p3 = d.plots[2];
    // Four points with the same index make one candle. From first to last value, bar 0 rises from
    // 0.4 to 0.7 and bar 1 falls from 0.6 to 0.3.
    place(d.candles, p3, kCandleBars, 0.0f, 1.0f, {{0, 0.4f}, {0, 0.9f}, {0, 0.2f}, {0, 0.7f}, {1, 0.6f}, {1, 0.8f}, {1, 0.1f}, {1, 0.3f}},
          static_cast<float>(kBarWidth));
    for (int k = 0; k < 8; ++k) {
        const int start = 11 + 5 * (k % 4);
        const float lo = k < 4 ? 0.4f : 0.0f, hi = k < 4 ? 0.8f : 0.4f;
        place(d.lines[k], p3, kCandleBars, 0.0f, 1.0f, {{start, lo}, {start + 1, hi}, {start + 2, lo}, {start + 3, hi}},
              static_cast<float>(kBarWidth));
    }
    // Five sticks share the right 30 pixels, 6 each; the range reaches down to -0.5 so that the
    // negative sticks have room.
    place(d.colorSticks, rightPart(p3, kStickWidth), 5, -0.5f, 1.0f,
          {{0, 0.5f}, {1, 0.7f}, {2, 0.3f}, {3, -0.2f}, {4, -0.5f}}, kStickWidth / 5.0f);
    place(d.volume, d.plots[1], 5, 0.0f, 1.0f, {{1, 1.0f}, {3, 1.0f}, {4, 1.0f}},
          (d.plots[1].Right - d.plots[1].Left) / 5.0f);
    const float w1 = (d.plots[0].Right - d.plots[0].Left) / 10.0f;
    place(d.timeLine, d.plots[0], 10, 0.99f, 1.01f, {{1, 0.995f}, {2, 1.005f}, {3, 0.995f}, {4, 1.005f}}, w1);
    place(d.tickLine, d.plots[0], 10, 0.99f, 1.01f, {{6, 0.995f}, {7, 1.005f}, {8, 0.995f}, {9, 1.005f}}, w1);
}

PThemePreview::~PThemePreview() = default;

const TRect& PThemePreview::PaneRect(int pane) const { return m_impl->panes[std::clamp(pane, 0, 2)]; }

TRect PThemePreview::HistoryBox() const
{
    const int b = m_impl->panes[2].Bottom;
    // With an axis width of 88 the box runs from x = 88 + 41 = 129 to (88 + 466) / 2 = 277, below
    // the third pane.
    return TRect{m_axisWidth + 41, b + 1, (m_axisWidth + 466) / 2, kRect.Bottom - 1};
}

TRect PThemePreview::LabelBox() const
{
    const int b = m_impl->panes[2].Bottom;
    // The box grows upwards from the bottom of the third pane by the text height, which is 13
    // until Render has measured the font.
    return TRect{41, b - 1 - m_impl->textHeight, m_axisWidth + 39, b - 1};
}

TPoint PThemePreview::Pane3Point(int bar, float value) const
{
    PTPoint p(bar, value);
    // Same data window as the one the candles and lines were placed with; a different one would
    // shift the pick positions away from the drawing.
    p.ToScreen(PTDataRect{0, 1.0f, kCandleBars, 0.0f}, m_impl->plots[2]);
    return p.HasScreen() ? p.Screen() : TPoint{0, 0};
}

TPoint PThemePreview::ToolAnchor(int i) const
{
    const auto tools = m_impl->area.GetDrawAreas()[2]->GetIndexes().front()->GetAidShapes();
    // Gives the point (0,0) for an unknown tool or one without points, and below also for a point
    // with no screen position yet.
    if (i < 0 || i >= static_cast<int>(tools.size()) || tools[static_cast<size_t>(i)]->GetPointCount() == 0) return {};
    const PTPoint p = tools[static_cast<size_t>(i)]->GetPoint(0);
    return p.HasScreen() ? p.Screen() : TPoint{};
}

std::vector<TPoint> PThemePreview::LinePoints(int k) const
{
    std::vector<TPoint> out;
    const PSimpleLine& line = m_impl->lines[std::clamp(k, 0, 7)];
    for (int i = 0; i < line.GetPointCount(); ++i) {
        const PTPoint point = line.GetPoint(i);
        const auto d = point.Data();
        TPoint s = Pane3Point(d.index, d.value);
        s.x += kBarWidth / 2; // lines pass through the bar centres
        out.push_back(s);
    }
    return out;
}

void PThemePreview::Render(DeviceContext& dc)
{
    Impl& d = *m_impl;
    auto* util = PUtilData::Instance();
    const TSize ext = dc.GetTextExtent("0.4");
    // An empty measurement keeps the earlier size, so the text boxes do not collapse.
    if (ext.cy > 0) d.textHeight = ext.cy;
    if (ext.cx > 0) d.textWidth = ext.cx;

    // The area is painted first because the shapes lie on top of its panes.
    d.area.Paint(dc, true);
    d.candles.Draw(dc);
    d.colorSticks.Draw(dc);
    for (int k = 0; k < 8; ++k) {
        // Colours are fetched on every call, so a slot changed in the live table shows at the next
        // Render without rebuilding a shape.
        d.lines[k].SetColor(util->GetLineColor(k));
        d.lines[k].Draw(dc);
    }
    d.volume.SetColor(util->GetColor(CLR_VOLLINE));
    d.volume.Draw(dc);
    d.timeLine.SetColor(util->GetColor(CLR_TIMELINE));
    d.timeLine.Draw(dc);
    d.tickLine.SetColor(util->GetColor(CLR_TICKLINE));
    d.tickLine.Draw(dc);

    dc.FillSolidRect(HistoryBox(), util->GetColor(CLR_HISTORY_BACKGROUND));
    // Taken after the measurement above, since the height of the box depends on it.
    const TRect box = LabelBox();
    dc.FillSolidRect(box, util->GetColor(CLR_TEXT_CURPOINT_BACKGROUND));
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const COLORREF oldColor = dc.SetTextColor(util->GetColor(CLR_TEXT_CURPOINT));
    // The text begins one text width left of the right edge; PickSlot divides the box at that same
    // x into background and text.
    dc.TextOut(box.Right - d.textWidth, box.Top, "0.4");
    dc.SetTextColor(oldColor);
    dc.SetBkMode(oldMode);
}

// Tests run from what is drawn on top to what lies beneath, and the first hit wins. Moving the
// pane test forward would hide the lines and sticks, since they lie within the panes.
int PThemePreview::PickSlot(const TPoint& p) const
{
    const Impl& d = *m_impl;
    if (!inside(kRect, p)) return -1;
    // 1. The line colours.
    for (int k = 0; k < 8; ++k) {
        const auto pts = LinePoints(k);
        for (size_t i = 1; i < pts.size(); ++i)
            if (nearSegment(p, pts[i - 1], pts[i])) return kThemeLineSlot + k;
    }
    // 2., 3. The history box and the value-label box.
    if (inside(HistoryBox(), p)) return CLR_HISTORY_BACKGROUND;
    const TRect box = LabelBox();
    if (inside(box, p)) return p.x < box.Right - d.textWidth ? CLR_TEXT_CURPOINT_BACKGROUND : CLR_TEXT_CURPOINT;
    // 4. The lines and sticks drawn over the panes.
    auto& self = const_cast<Impl&>(d);
    if (self.timeLine.HitTest(p)) return CLR_TIMELINE;
    if (self.tickLine.HitTest(p)) return CLR_TICKLINE;
    if (self.volume.HitTest(p)) return CLR_VOLLINE;
    // Either candle answers with the up-frame slot, and any colour stick with the up slot,
    // whichever direction was hit.
    if (self.candles.HitTest(p)) return CLR_KLINE_UP_FRAME;
    if (self.colorSticks.HitTest(p)) return CLR_COLORSTICK_UP;
    // 5. The panes themselves.
    const std::uint64_t code = d.area.HitTest(p);
    const int region = PClientArea::HitRegion(code);
    const int place = PClientArea::HitPlace(code);
    const std::uint32_t index = PClientArea::HitIndexCode(code);
    // The top byte of the code has to be 2 and the next byte is added to 15: 0x02010000 gives slot
    // 16, which the dialog's built-in list calls UPARROW.
    if (region == kRegionPlot && (index >> 24) == 2) return 15 + static_cast<int>((index >> 16) & 0xFF);
    if (place == 0) return CLR_BACKGROUND;
    if (place % 2 == 0 || region == kRegionLeftBorder) {
        // A border: between panes (place even) or the axis border line.
        const bool nearPane3 = place == 4 || place == 6 || (place == 5 && region == kRegionLeftBorder);
        const bool axisPart = region == kRegionLeftAxis || region == kRegionLeftBorder;
        return nearPane3 && axisPart ? CLR_DRAWAREA_SELECTED : CLR_DRAWAREA_FRAME;
    }
    // Odd places are panes: 1, 3 and 5 give 0, 1 and 2, and 7 gives 3, which is caught below
    // before it can index plots.
    const int pane = (place - 1) / 2;
    if (pane > 2) return CLR_BACKGROUND; // the time strip
    const TRect& plot = d.plots[pane];
    const float top = pane == 0 ? 1.01f : 1.0f, bottom = pane == 0 ? 0.99f : 0.0f;
    // Turns a value into a screen row, with larger values higher up. On a plot from y = 100 to 150
    // with range 0 to 1, 0.8 lies at 150 - 40 = 110.
    const auto yOf = [&](float v) {
        return plot.Bottom - static_cast<int>(std::lround((v - bottom) / (top - bottom) * (plot.Bottom - plot.Top)));
    };
    const int h = d.textHeight;
    const int labelRight = m_axisWidth + 39;
    const auto onLabel = [&](float v, int kind, const char* text) { // kind 0 top, 1 bottom, 2 middle
        const int y = yOf(v);
        // The width is scaled from the three characters of "0.4": at 18 pixels, "1.01" gets 18 * 4
        // / 3 + 2 = 26.
        const int w = self.textWidth * static_cast<int>(std::string(text).size()) / 3 + 2;
        // The top label hangs below its value and the bottom one stands above it, so both stay
        // within the pane; a middle label is centred on its value.
        const int t = kind == 0 ? y : kind == 1 ? y - h : y - h / 2;
        return p.x >= labelRight - w && p.x <= labelRight && p.y >= t && p.y < t + h;
    };
    const bool onAxis = region == kRegionLeftAxis;
    // The title strip counts as plot here, so a coordinate line can be picked there as well.
    const bool inPlot = region == kRegionPlot || region == kRegionTitle;
    const auto nearY = [&](float v) { return std::abs(p.y - yOf(v)) <= kTolerance; };
    if (pane == 0) {
        if (onAxis) {
            if (onLabel(1.01f, 0, "1.01")) return CLR_TEXT_UP;
            if (onLabel(1.0f, 2, "1")) return CLR_TEXT_BASE;
            if (onLabel(0.99f, 1, "0.99")) return CLR_TEXT_DOWN;
            return CLR_BACKGROUND;
        }
        if (inPlot && (nearY(1.01f) || nearY(1.0f))) return CLR_DRAWAREA_COORD;
        return CLR_BACKGROUND;
    }
    if (pane == 1) {
        if (onAxis) return onLabel(1.0f, 0, "1") || onLabel(0.0f, 1, "0") ? CLR_TEXT_VOL : CLR_BACKGROUND;
        if (inPlot && nearY(1.0f)) return CLR_DRAWAREA_COORD;
        return CLR_BACKGROUND;
    }
    if (onAxis) return onLabel(0.8f, 2, "0.8") ? CLR_DRAWAREA_COORD_TEXT : CLR_BACKGROUND;
    if (inPlot && nearY(0.8f)) return CLR_REFERENCELINE;
    return CLR_BACKGROUND;
}

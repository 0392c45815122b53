/*
 * Paints a price series as candles or open-high-low-close bars, then lays labels, price lines and
 * signal marks over it. Points come in groups of four per bar, so the window loops step by four
 * and a bar lookup yields the position of its open. Drawing refreshes the screen halves first,
 * then paints bars, labels with price lines, and lastly the signal marks. The signal object works
 * both ways: it supplies prices and signals, and receives y positions, the window limits and
 * queued reports. Hit testing uses the same screen halves and bar width as drawing.
 */
#include "PKLineShape.h"

#include "PAutoSelect.h"
#include "PRSIsignal.h"
#include "PShapeDraw.h"
#include "PUtilData.h"
#include "platform/base/Numbers.h"


#include <algorithm>
#include <cmath>

using namespace platform::gdi;

std::string PKLineShape::PriceLabel(double value, int decimals)
{
    // Decimals are held to 0..15 before formatting; short text is padded on the right, so 12.5
    // with two decimals becomes "12.50" plus two spaces.
    std::string s = platform::formatFixed(value, std::clamp(decimals, 0, 15));
    if (s.size() < 7)
        s.append(7 - s.size(), ' ');
    return s;
}

// Eight points trace a closed outline, the last repeating the first. The sign s mirrors it
// vertically around b: for up the tip is at b - 6 and the shaft ends at b + 6. Copy mode is set
// here because drawSignalMarks calls this while its XOR mode is active, which would change the
// arrow's colour.
void DrawArrowMark(DeviceContext& dc, int cx, int b, bool up, COLORREF color)
{
    const int s = up ? 1 : -1;
    PAutoSetROP2 rop(&dc, R2_COPYPEN);
    PAutoSelectPen pen(&dc, PS_SOLID, 1, color);
    dc.Polyline({{cx, b - 6 * s}, {cx - 4, b - 2 * s}, {cx - 2, b - 2 * s}, {cx - 2, b + 6 * s}, {cx + 2, b + 6 * s},
                 {cx + 2, b - 2 * s}, {cx + 4, b - 2 * s}, {cx, b - 6 * s}});
}

int PKLineShape::findBar(int barIndex) const
{
    // The binary search needs the points in ascending bar order. It stops at the first of the four
    // sharing an index, the open; callers add 1 for the high and 2 for the low.
    auto it = std::lower_bound(m_points.begin(), m_points.end(), barIndex,
                               [](const PTPoint& p, int bar) { return p.Data().index < bar; });
    if (it == m_points.end() || it->Data().index != barIndex)
        return -1;
    return static_cast<int>(it - m_points.begin());
}

bool PKLineShape::Draw(DeviceContext& dc)
{
    ensureScreen();
    auto* util = PUtilData::Instance();
    const bool barChart = m_signal != nullptr && m_signal->barChart;
    if (!windowEmpty()) {
        const float bw = m_barWidth.Get();
        // Assumes m_begin sits on a bar's open; a trailing group with fewer than four points in
        // the window is not drawn.
        for (unsigned i = m_begin; i + 3 < m_end; i += 4) {
            const PTPoint& o = m_points[i];
            const PTPoint& h = m_points[i + 1];
            const PTPoint& l = m_points[i + 2];
            const PTPoint& c = m_points[i + 3];
            if (!o.HasScreen() || !h.HasScreen() || !l.HasScreen() || !c.HasScreen())
                continue;
            COLORREF frame, fill;
            // An override colours frame and body alike. Otherwise only open above close counts as
            // down, so an unchanged bar takes the up colours.
            if (m_override.IsInitialized()) {
                frame = fill = m_override.Get();
            } else if (o.Data().value > c.Data().value) {
                frame = util->GetColor(CLR_KLINE_DOWN_FRAME);
                fill = util->GetColor(CLR_KLINE_DOWN_FILL);
            } else {
                frame = util->GetColor(CLR_KLINE_UP_FRAME);
                fill = util->GetColor(CLR_KLINE_UP_FILL);
            }
            const int x = o.Screen().x;
            // With x 100 and a bar width of 5, the wick stands at 102 and the right edge is 105.
            const int cx = PTruncSat(x + bw / 2.0);
            const int right = PTruncSat(x + static_cast<double>(bw));
            int lowY = l.Screen().y;
            // A line leaves out its end pixel, so a bar whose high and low share a row would show
            // no wick without the extra pixel.
            if (h.Screen().y == lowY || barChart)
                lowY += 1;
            DrawLine(dc, TPoint{cx, h.Screen().y}, TPoint{cx, lowY}, frame, 1);
            // A bar narrower than one pixel has no room for a body; the wick alone represents it.
            if (right == x)
                continue;
            const int oy = o.Screen().y, cy = c.Screen().y;
            // Open and close on one row would give a rectangle without height, so a horizontal
            // line stands in for the body.
            if (oy == cy) {
                DrawLine(dc, TPoint{x, oy}, TPoint{right, cy}, frame, 1);
            } else if (barChart) {
                // Open ticks lie left of the centre and close ticks right of it. Both run towards
                // the wick and stop short of it; a tick without length is skipped.
                if (cx != x)
                    DrawLine(dc, TPoint{x, oy}, TPoint{cx, oy}, frame, 1);
                if (cx != right)
                    DrawLine(dc, TPoint{right, cy}, TPoint{cx, cy}, frame, 1);
            } else {
                DrawFilledRect(dc, TRect{x, oy, right, cy}, frame, 1, fill);
            }
        }
        DrawSelectionMarks(dc);
        drawLabels(dc);
    }
    // Runs even when the window is empty, because it also passes the current window limits and
    // point count to the signal object.
    drawSignalMarks(dc);
    return true;
}

void PKLineShape::drawLabelAt(DeviceContext& dc, const TPoint& p, const std::string& text, bool below, bool leftOnly)
{
    const TRect& r = GetScreenRect();
    const TSize ext = dc.GetTextExtent(text);
    const int w = ext.cx, h = ext.cy, half = h / 2;
    // Text goes half its height to the right of the point if it fits, else to the left. With p.x
    // 100, width 40 and height 12 it spans 106 to 146, or starts at 54 on the left. The sum is
    // widened so that a large x cannot overflow.
    const bool right = !leftOnly && static_cast<long long>(p.x) + half + w <= r.Right;
    const int tx = right ? p.x + half : p.x - w - half;
    const int ty = below ? p.y : p.y - h;
    dc.TextOut(tx, ty, text);
    dc.MoveTo(p.x, p.y);
    // The leader runs diagonally from the point to the middle of the text's near edge.
    dc.LineTo(right ? p.x + half : p.x - half, below ? p.y + half : p.y - half);
}

void PKLineShape::drawLabels(DeviceContext& dc)
{
    if (!HasValueRange() || !HasDataRect() || !HasScreenRect())
        return;
    const TRect& r = GetScreenRect();
    PAutoSetBkMode bk(&dc, TRANSPARENT);
    PAutoSetROP2 rop(&dc, R2_XORPEN);
    PAutoSelectPen pen(&dc, PS_SOLID, 1, 0xFFFFFF);
    PAutoSetTextColor tc(&dc, PUtilData::Instance()->GetColor(CLR_KLINE_TAG));

    TPoint hi, lo;
    const auto& hp = GetHighestPoint();
    const auto& lp = GetLowestPoint();
    if (toScreen(hp.index, hp.value, hi)) {
        hi.x = centreX(hi.x);
        const std::string text = PriceLabel(hp.value, m_decimals);
        const int h = dc.GetTextExtent(text).cy;
        // The label goes above the high only if it stays clear of the top edge: with top 0 and
        // text height 12, a high at y 12 is labelled below.
        drawLabelAt(dc, hi, text, !(static_cast<long long>(hi.y) - h > r.Top), false);
        // Kept as a fraction of the pane's bottom coordinate, so 60 of 300 gives 0.2; a zero
        // bottom would divide by zero.
        if (m_signal != nullptr && r.Bottom != 0)
            m_signal->highestLabelHeight = static_cast<float>(hi.y) / static_cast<float>(r.Bottom);
    }
    if (toScreen(lp.index, lp.value, lo)) {
        lo.x = centreX(lo.x);
        const std::string text = PriceLabel(lp.value, m_decimals);
        const int h = dc.GetTextExtent(text).cy;
        drawLabelAt(dc, lo, text, static_cast<long long>(lo.y) + h < r.Bottom, false);
    }
    if (m_signal != nullptr) {
        if (m_signal->previousCloseShown && m_signal->previousClose > 0) {
            TPoint pc;
            // The line is horizontal, so the first visible bar serves only to make the conversion
            // possible; just the y is used.
            if (toScreen(GetDataRect().firstBar, static_cast<float>(m_signal->previousClose), pc)) {
                int y = pc.y;
                // A close outside the visible range is pinned to the nearest edge row, so its line
                // and label still appear.
                if (y <= r.Top)
                    y = r.Top;
                else if (y >= r.Bottom)
                    y = r.Bottom - 1;
                {
                    // The block ends the magenta selection before drawLabelAt draws its leader,
                    // which relies on the white pen chosen above.
                    PAutoSelectPen magenta(&dc, PS_SOLID, 1, RGB(255, 0, 255));
                    dc.MoveTo(r.Left, y);
                    dc.LineTo(r.Right, y);
                }
                std::string text = platform::formatFixed(m_signal->previousClose, std::clamp(m_decimals, 0, 15));
                if (text.size() < 7)
                    text.append(7 - text.size(), ' ');
                text = "prev. close:" + text;
                const int h = dc.GetTextExtent(text).cy;
                drawLabelAt(dc, TPoint{r.Right, y}, text, !(static_cast<long long>(y) + h > r.Bottom), true);
            }
        }
        // Both calls need a signal object and the rectangles checked at the top. The price lines
        // also inherit the XOR mode, text colour and transparent background set here.
        drawPriceLines(dc);
        updateLevels();
    }
}

void PKLineShape::drawPriceLines(DeviceContext& dc)
{
    const TRect& r = GetScreenRect();
    const int first = GetDataRect().firstBar;
    m_signal->WithPricePositions([&](std::map<std::uint32_t, tagPricePosition>& positions) {
        for (auto& [id, pos] : positions) {
            TPoint p;
            if (!toScreen(first, static_cast<float>(pos.price), p))
                continue;
            // Written back into the signal object's own entry; a price that cannot be converted
            // keeps its earlier y.
            pos.y = p.y;
            const int h = dc.GetTextExtent(pos.text).cy;
            dc.TextOut(r.Left, p.y - h, pos.text);
            DrawLine(dc, TPoint{r.Left, p.y}, TPoint{r.Right, p.y}, pos.color, 1);
            if (pos.bandShown != 0 && pos.bandDistance > 0) {
                TPoint b;
                if (toScreen(first, static_cast<float>(pos.price + pos.bandDistance), b)) {
                    PAutoSelectPen dot(&dc, PS_DOT, 1, pos.color);
                    dc.MoveTo(r.Left, b.y);
                    dc.LineTo(r.Right, b.y);
                    // The lower band edge is the upper one reflected about the price line: a line
                    // at 100 and an edge at 80 give 120. Working in double with a saturating
                    // conversion avoids integer overflow.
                    const int mirrored = PTruncSat(2.0 * p.y - b.y);
                    dc.MoveTo(r.Left, mirrored);
                    dc.LineTo(r.Right, mirrored);
                }
            }
        }
    });
}

void PKLineShape::updateLevels()
{
    const TRect& r = GetScreenRect();
    const int first = GetDataRect().firstBar;
    // Leaves y untouched when the price is not positive, the level is hidden or the conversion
    // fails. Otherwise y is limited to the pane, both edges included.
    auto level = [&](double price, bool shown, int& y) {
        if (price <= 0 || !shown)
            return;
        TPoint p;
        if (!toScreen(first, static_cast<float>(price), p))
            return;
        y = std::clamp(p.y, r.Top, r.Bottom);
    };
    level(m_signal->offerPrice, m_signal->offerShown, m_signal->offerY);
    level(m_signal->bidPrice, m_signal->bidShown, m_signal->bidY);
    level(m_signal->thirdPrice, m_signal->thirdShown, m_signal->thirdY);
}

void PKLineShape::drawSignalMarks(DeviceContext& dc)
{
    if (m_signal == nullptr)
        return;
    // Stored ahead of the early return below, so these values stay current even when no marks are
    // drawn.
    m_signal->windowBegin = static_cast<int>(m_begin);
    m_signal->windowEnd = static_cast<int>(m_end);
    m_signal->pointCount = GetPointCount();
    if (!m_signal->signalsOn || m_signal->GetSignals().empty() || m_points.empty() || !HasDataRect() ||
        !HasScreenRect())
        return;
    auto* util = PUtilData::Instance();
    const TRect& r = GetScreenRect();
    const int lastBar = m_points.back().Data().index;
    PAutoSetBkMode bk(&dc, TRANSPARENT);
    PAutoSetTextColor tc(&dc, util->GetColor(CLR_KLINE_TAG));
    PAutoSetROP2 rop(&dc, R2_XORPEN);
    PAutoSelectPen pen(&dc, PS_SOLID, 1, 0xFFFFFF);
    const double halfBar = m_barWidth.IsInitialized() ? m_barWidth.Get() / 2.0 : 0.0;
    for (const signalList& s : m_signal->GetSignals()) {
        // Signals on the last bar or later are neither drawn nor reported.
        if (s.bar >= lastBar)
            continue;
        const int pos = findBar(s.bar);
        // The whole group must exist, since the high or low is read at a fixed offset from its
        // open.
        if (pos < 0 || pos + 3 >= GetPointCount())
            continue;
        const bool sell = s.side == 1;
        // The bar may lie outside the visible window, whose screen halves alone are
        // current: convert its high or low here.
        const PTPoint::PTIndexPoint anchor = m_points[static_cast<size_t>(pos + (sell ? 1 : 2))].Data();
        TPoint p;
        if (!toScreen(anchor.index, anchor.value, p))
            continue;
        int textY, arrowY;
        if (sell) {
            // With less than 10 pixels above the high, text and arrow move down by 8: for top 0
            // and a high at y 8, the text goes to 5 instead of -3.
            const bool nearTop = static_cast<long long>(p.y) - 10 < r.Top;
            textY = nearTop ? p.y - 3 : p.y - 11;
            arrowY = nearTop ? p.y - 7 : p.y - 15;
            dc.TextOut(p.x, textY, "SELL");
        } else {
            const bool nearBottom = static_cast<long long>(p.y) + 10 > r.Bottom;
            textY = nearBottom ? p.y - 11 : p.y - 3;
            arrowY = nearBottom ? p.y + 25 : p.y + 17;
            dc.TextOut(p.x, textY, "BUY");
        }
        const int cx = PTruncSat(halfBar + (p.x + 2) - 2);
        DrawArrowMark(dc, cx, arrowY, !sell, util->GetColor(sell ? CLR_DOWNARROW : CLR_UPARROW));
        // Reached only once the mark has been placed, so a signal skipped above is not queued. The
        // report is queued here, not delivered during painting.
        if (s.current != 0 && m_signal->callback)
            m_signal->QueueReport(s);
    }
}

int PKLineShape::HitTest(const TPoint& p)
{
    ensureScreen();
    if (windowEmpty())
        return 0;
    const double bw = m_barWidth.Get();
    for (unsigned i = m_begin; i + 3 < m_end; i += 4) {
        const PTPoint& o = m_points[i];
        const PTPoint& c = m_points[i + 3];
        if (!o.HasScreen() || !c.HasScreen())
            continue;
        const int x = o.Screen().x;
        const int top = std::min(o.Screen().y, c.Screen().y);
        // The extra row gives a bar with equal open and close some height to hit. Wicks do not
        // count.
        const int bottom = std::max(o.Screen().y, c.Screen().y) + 1;
        const TRect r{x, top, PTruncSat(x + bw + 1), bottom};
        // Counted from the first stored point, not from the window: a hit at i = 8 returns 3
        // wherever the window begins.
        if (r.Contains(p))
            return static_cast<int>(i / 4) + 1;
    }
    return 0;
}

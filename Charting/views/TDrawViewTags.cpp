// The chart view's tags drawn into the cached picture: the labels at the crosshair, the
// period label, the live bid and offer tags and the cursor price tag.
#include "PViewLabels.h"
#include "TDrawView.h"

#include <PShapeDraw.h>
#include <PUtilData.h>

#include <platform/base/Numbers.h>
#include <platform/gdi/QtDC.h>

#include <optional>
#include <string>

using namespace platform::gdi;


namespace {

std::string trText(const std::string& text) { return PChartStringResource::Instance()->Tr(text); }

// A tag: a rectangle filled with one colour and framed one pixel wide in the frame
// colour, with its text over it on a transparent background.
void drawTag(DeviceContext& dc, const TRect& rect, COLORREF fill, COLORREF textColour, int textX, int textY,
             const std::string& text)
{
    if (rect.IsEmpty())
        return;
    auto* util = PUtilData::Instance();
    DrawFilledRect(dc, rect, util->GetColor(CLR_DRAWAREA_FRAME), 1, fill);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc.SetTextColor(textColour);
    dc.TextOut(textX, textY, text);
    dc.SetTextColor(oldColour);
    dc.SetBkMode(oldMode);
}

} // namespace

// Turns the crosshair position into up to three tags: the value and its percentage at the height
// of the point, and the time below it. The point is hit-tested to find its pane, the pixel is
// converted to a value and a bar, and the texts are made before anything is drawn. A set
// m_selectedValue or m_selectedTime takes the place of what the pixel gives.
void TDrawView::DrawCursorLabels(DeviceContext& dc)
{
    if (m_cursorOutsidePlot || !ClientArea)
        return;
    // One matching coordinate is enough: with the mouse at (400, 200), a selected point at (397,
    // 200) still gets its labels. After a move by keyboard neither has to match.
    if (!(m_selectedPoint.x == m_mouseX || m_selectedPoint.y == m_mouseY || m_keyboardMove))
        return;
    const TRect& R = m_chartRect;
    // The hit test and the data conversion take coordinates relative to the chart rectangle, so
    // R.Left and R.Top are taken off here and added back for drawing.
    const TPoint point{m_selectedPoint.x - R.Left, m_selectedPoint.y - R.Top};
    const std::uint64_t hit = ClientArea->HitTest(point);
    const int place = PClientArea::HitPlace(hit);
    const int region = PClientArea::HitRegion(hit);
    const auto panes = ClientArea->GetDrawAreas();
    if (place < 1)
        return;
    // Places are numbered from 1, two to a pane: 1 and 2 give pane 0, 3 and 4 give pane 1. The
    // check above must come first, as place 0 would also end up as pane 0.
    const size_t pane = static_cast<size_t>((place - 1) / 2);
    if (!(region == kRegionPlot || m_selectedTime || m_selectedValue))
        return;

    // Emptied before the new value is known, so a point without a value does not keep the text of
    // the one before.
    m_valueText.clear();
    std::optional<double> value;
    std::optional<int> bar;
    const auto range = Range();
    if (pane < panes.size() && range) {
        const auto indexes = panes[pane]->GetIndexes();
        if (!indexes.empty() && indexes.front()->HasRect()) {
            PIndex* index = indexes.front();
            // Half a bar is taken off x before the conversion: with a bar width of 8, x 100 is
            // looked up as 96. If ToData fails, both value and bar stay unset and no label is made
            // from them.
            PTPoint pt(static_cast<int>(point.x - range->barWidth / 2), point.y);
            if (pt.ToData(index->GetIndexRect(), index->GetRect())) {
                value = pt.Data().value;
                bar = pt.Data().index;
            }
        }
    }
    if (m_selectedValue)
        value = *m_selectedValue;

    auto* util = PUtilData::Instance();
    const int decimals = m_display.ShownDecimals();
    std::string valueLabel;
    // Away from the plot a value read from the pixel is not labelled, but a selected one still is.
    if (value && (region == kRegionPlot || m_selectedValue))
        valueLabel = viewlabels::ValueText(*value, decimals);
    std::string relativeLabel;
    // The percentage needs period type 0 or 1, the first pane and tick data to supply the
    // reference price. A value of 1.0015 against a reference of 1.0 reads "+0.150%".
    if ((m_periodType == 0 || m_periodType == 1) && pane == 0 && value) {
        PIndex* main = FirstIndex();
        PIdxData* data = main ? main->GetData() : nullptr;
        if (data && data->GetTickData())
            relativeLabel = viewlabels::RelativeText(*value, data->GetTickReferencePrice());
    }
    std::string timeLabel;
    const int count = ClientArea->GetDataCount();
    if (m_selectedTime) {
        timeLabel = viewlabels::TimeText(m_periodType, *m_selectedTime);
    } else if (region == kRegionPlot && bar && *bar >= 0 && *bar < count) {
        // The time can be asked for the selected bar alone, so the selection is moved to the bar
        // under the crosshair and put back to m_selectedBar straight after. Without the second
        // call the chart would go on with the wrong bar selected.
        ClientArea->SetSelectedBar(*bar);
        const PTDateTime t = ClientArea->GetSelectedBarTime();
        ClientArea->SetSelectedBar(m_selectedBar);
        timeLabel = viewlabels::TimeText(m_periodType, t);
    }

    const COLORREF fill = util->GetColor(CLR_TEXT_CURPOINT_BACKGROUND);
    const COLORREF text = util->GetColor(CLR_TEXT_CURPOINT);
    const int left = LeftPanelWidth();
    const int axisLeft = R.Right - RightAxisWidth();
    if (!valueLabel.empty()) {
        m_valueText = valueLabel;
        const TSize ext = dc.GetTextExtent(valueLabel);
        // Centred on the point: with R.Top 0, y 100 and a text 14 high, the tag runs from 93 to
        // 107.
        const int top = R.Top + point.y - ext.cy / 2;
        if (left > 0)
            drawTag(dc, TRect{R.Left, top, R.Left + left, top + ext.cy}, fill, text, R.Left + left - ext.cx - 1, top,
                    valueLabel);
        drawTag(dc, TRect{axisLeft, top, R.Right, top + ext.cy}, fill, text, axisLeft + 2, top, valueLabel);
    }
    // Drawn after the value tag and at the same place on the right axis, so it covers that one
    // there. The left panel, if there is one, still shows the plain value.
    if (!relativeLabel.empty()) {
        const TSize ext = dc.GetTextExtent(relativeLabel);
        const int top = R.Top + point.y - ext.cy / 2;
        drawTag(dc, TRect{axisLeft, top, R.Right, top + ext.cy}, fill, text, axisLeft, top, relativeLabel);
    }
    if (!timeLabel.empty()) {
        const TSize ext = dc.GetTextExtent(timeLabel);
        int l = R.Left + point.x - ext.cx / 2 - 1;
        int r = l + ext.cx + 1;
        // The tag slides back inside the chart with its width unchanged. With R.Right 120, a tag
        // from 69 to 130 becomes 59 to 120. The left edge is checked last, so it wins when the
        // text is wider than the chart.
        if (r > R.Right) {
            l -= r - R.Right;
            r = R.Right;
        }
        if (l < R.Left) {
            r += R.Left - l;
            l = R.Left;
        }
        drawTag(dc, TRect{l, R.Bottom - kTimeAxisHeight, r, R.Bottom - 5}, fill, text, l + 1,
                R.Bottom - kTimeAxisHeight, timeLabel);
    }
}

void TDrawView::DrawCycleLabel(DeviceContext& dc)
{
    const std::string label = viewlabels::CycleText(m_periodType, m_periodCount, trText);
    if (label.empty())
        return;
    const TSize ext = dc.GetTextExtent(label);
    const int w = m_chartRect.Width();
    const int h = m_chartRect.Height();
    // With a left panel the label starts 2 pixels from the left, otherwise 56 pixels before the
    // right edge: x is 844 for a width of 900.
    const int x = LeftPanelWidth() != 0 ? 2 : w - 56;
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const COLORREF old = dc.SetTextColor(PUtilData::Instance()->GetColor(CLR_DRAWAREA_COORD_TEXT));
    dc.TextOut(x, h - ext.cy - 2, label);
    dc.SetTextColor(old);
    dc.SetBkMode(oldMode);
}

// Puts the offer on the left panel when there is one and the bid on the right axis. Without a left
// panel both share the right axis, and the bid, drawn second, lies on top where they overlap.
void TDrawView::DrawPriceTags(DeviceContext& dc)
{
    if (!m_technicalView || !m_rsiSignal)
        return;
    auto* util = PUtilData::Instance();
    const TRect& R = m_chartRect;
    const int left = LeftPanelWidth();
    const int axisLeft = R.Right - RightAxisWidth();
    auto tag = [&](double price, int y, bool onLeft, COLORREF fill, COLORREF textColour) {
        const std::string text = platform::formatNumber(price);
        const TSize ext = dc.GetTextExtent(text);
        // y counts from the top of the chart. A text 14 high at y 100 gives 93 to 109, two pixels
        // more than the text needs.
        const int top = y - ext.cy / 2 + R.Top;
        const int bottom = y + ext.cy / 2 + 2 + R.Top;
        if (onLeft)
            drawTag(dc, TRect{R.Left, top, R.Left + left, bottom}, fill, textColour, R.Left + left - ext.cx - 1, top,
                    text);
        else
            drawTag(dc, TRect{axisLeft, top, R.Right, bottom}, fill, textColour, axisLeft + 2, top, text);
    };
    const PRSIsignal& s = *m_rsiSignal;
    if (s.offerShown && s.offerPrice > 0)
        tag(s.offerPrice, s.offerY, left >= 1, util->GetColor(CLR_SELL_BACKGROUND), util->GetColor(CLR_SELL_TEXT));
    if (s.bidShown && s.bidPrice > 0)
        tag(s.bidPrice, s.bidY, false, util->GetColor(CLR_BUY_BACKGROUND), util->GetColor(CLR_BUY_TEXT));
}

void TDrawView::DrawCursorPriceTag(DeviceContext& dc)
{
    if (!m_technicalView || !m_cursorOverAxis || m_cursorPriceText.empty())
        return;
    auto* util = PUtilData::Instance();
    Font bold = dc.GetFont();
    bold.size = 12;
    bold.bold = true;
    // The bold font must be selected before the text is measured, or the tag would be sized for
    // the former font. It is put back at the end for whatever is drawn next.
    const Font old = dc.SelectFont(bold);
    const TRect& R = m_chartRect;
    const std::string& text = m_cursorPriceText;
    const TSize ext = dc.GetTextExtent(text);
    const int top = m_cursorY - ext.cy / 2 + R.Top;
    const int bottom = m_cursorY + ext.cy / 2 + 2 + R.Top;
    const COLORREF fill = util->GetColor(31);
    const COLORREF colour = util->GetColor(32);
    const int axisLeft = R.Right - RightAxisWidth();
    drawTag(dc, TRect{axisLeft, top, R.Right, bottom}, fill, colour, axisLeft + 2, top, text);
    const int left = LeftPanelWidth();
    if (left > 0)
        drawTag(dc, TRect{R.Left, top, R.Left + left, bottom}, fill, colour, R.Left + left - ext.cx - 1, top, text);
    dc.SelectFont(old);
}

/*
 * Runs one pane of a chart: it owns a list of indicators and gives them a common place, time range
 * and value scale. Setters keep a value and pass it to the indicators present, and AddIndex gives
 * the kept values to later ones. Most changes end in Rescale, which merges the indicators' value
 * ranges into m_top and m_bottom and sets the scale of each indicator. Draw then relies on those
 * bounds for the axis labels and paints columns, axis, title and indicators in that order. Columns
 * and title are dropped when the rectangle is too small, and placement and painting ask the same
 * three Shown methods.
 */
#include "PIdxDrawArea.h"

#include "PAutoSelect.h"
#include "PShapeDraw.h"
#include "PTechIndex.h"
#include "PUtilData.h"
#include "platform/base/Numbers.h"

#include <wkl/common/PAssert.h>
#include <wkl/common/PSingletonHolder.h>

#include <algorithm>
#include <cmath>

using namespace platform::gdi;

namespace {

bool isSmall(double v)
{
    return v > -1e-10 && v < 1e-10;
}

// Nearest whole number, halves away from zero, saturated to the screen range.
long long nearest(long double v)
{
    // NaN would pass through the clamp, and converting it to an integer is undefined.
    if (std::isnan(v))
        return 0;
    // The cast cuts towards zero, so 2.5 becomes 3.0 and then 3, and -2.5 becomes -3. The clamp
    // has to come before the cast, as a value outside the integer's range has no defined result.
    const long double n = v > 0 ? v + 0.5L : v - 0.5L;
    return static_cast<long long>(std::clamp<long double>(n, -(1LL << 30), 1LL << 30));
}

// Opens a range without height, which could not be mapped to pixels: 10 and 10 become 11 and 9. At
// 1e9 a float cannot hold the added 1, so the second step adds half the value and gives 1.5e9 and
// 0.5e9.
void widenFlat(float& top, float& bottom)
{
    if (isSmall(static_cast<double>(top) - bottom)) {
        top += 1;
        bottom -= 1;
        if (isSmall(static_cast<double>(top) - bottom)) {
            top += std::fabs(top * 0.5f);
            bottom -= std::fabs(bottom * 0.5f);
        }
    }
}

// Indicators without values, or with infinite or NaN bounds, must not take part in the scale,
// since one of them would spoil it for the rest.
bool finiteRange(const PIndex& idx)
{
    return idx.HasValueRange() && std::isfinite(idx.GetMaxValue()) && std::isfinite(idx.GetMinValue());
}

} // namespace

PIdxDrawArea::PIdxDrawArea(bool hideTitle, bool centredOnMid, int rightAxisWidth, int periodType, int periodCount,
                           bool useValueMargin)
    : m_rightAxisWidth(rightAxisWidth), m_useMargin(useValueMargin), m_titleOn(!hideTitle), m_centred(centredOnMid)
{
    m_periodType.Set(periodType);
    m_periodCount.Set(periodCount);
}

// Goes through DeleteIndexes so that the indicators are saved before they are destroyed.
PIdxDrawArea::~PIdxDrawArea()
{
    DeleteIndexes();
}

void PIdxDrawArea::SetDisplay(const PChartDisplay* display)
{
    m_display = display != nullptr ? display : &PChartDisplay::Defaults();
    for (auto& idx : m_indexes)
        idx->SetDisplay(m_display);
}

bool PIdxDrawArea::LeftAxisShown() const
{
    return m_rect.IsInitialized() && LeftAxisWidth() > 0 && m_rect.Get().Width() > LeftAxisWidth() + 2;
}

// Needs room for both columns and 2 px more, so as a pane gets narrower the right column goes
// before the left one.
bool PIdxDrawArea::RightAxisShown() const
{
    return m_rect.IsInitialized() && m_rightAxisWidth > 0 &&
           m_rect.Get().Width() > LeftAxisWidth() + m_rightAxisWidth + 2;
}

bool PIdxDrawArea::TitleShown() const
{
    return m_titleOn && m_rect.IsInitialized() && m_rect.Get().Height() > kTitleHeight + 2;
}

// ---- indicators ----

void PIdxDrawArea::AddIndex(PIndex* index)
{
    if (index == nullptr)
        wkl::AssertionFailed("PIdxDrawArea.cpp", 215, "Index != NULL");
    // Ownership is taken before the calls below, so an exception from one of them still frees the
    // indicator.
    std::unique_ptr<PIndex> owned(index);
    owned->SetDisplay(m_display);
    if (m_periodType.IsInitialized() && m_periodCount.IsInitialized())
        owned->SetPeriod(m_periodType.Get(), m_periodCount.Get());
    // The indicator gets its settings before it joins the list, so the rescaling that follows
    // already sees its values. SetRect places all indicators again and rescales; without a
    // rectangle there is nothing to place yet.
    owned->SetStocks(m_stocks);
    if (m_firstBar.IsInitialized() && m_barWidth.IsInitialized() && m_barGap.IsInitialized())
        owned->SetRange(m_firstBar.Get(), m_barWidth.Get(), m_barGap.Get());
    m_indexes.push_back(std::move(owned));
    if (m_rect.IsInitialized())
        SetRect(m_rect.Get());
    else
        Rescale();
}

void PIdxDrawArea::RemoveIndex(int position)
{
    if (position < 0 || position >= static_cast<int>(m_indexes.size()))
        return;
    // Saving has to come before the erase, which destroys the indicator.
    m_indexes[static_cast<size_t>(position)]->SaveAll();
    m_indexes.erase(m_indexes.begin() + position);
    Rescale();
}

void PIdxDrawArea::DeleteIndexes()
{
    for (auto& idx : m_indexes)
        idx->SaveAll();
    m_indexes.clear();
}

// Types 9 and 6 have classes of their own, so a change to or from them, even 9 to 9, builds a new
// object, while other changes convert the old one in place. Pointers from GetIndexes to this
// position are invalid after a rebuild. The signal is used for type 9 and ignored otherwise.
void PIdxDrawArea::ReplaceIndexType(int position, int typeId, PRSIsignal* signal)
{
    if (position < 0 || position >= static_cast<int>(m_indexes.size()))
        return;
    PIndex& old = *m_indexes[static_cast<size_t>(position)];
    const int oldType = old.GetType();
    if (oldType == 9 || oldType == 6 || typeId == 9 || typeId == 6) {
        std::unique_ptr<PIndex> fresh;
        if (typeId == 9)
            fresh = std::make_unique<PKLine>(signal);
        else if (typeId == 6)
            fresh = std::make_unique<PTLine>();
        else
            fresh = std::make_unique<PIndex>(typeId, 9, 1);
        if (m_periodType.IsInitialized() && m_periodCount.IsInitialized())
            fresh->SetPeriod(m_periodType.Get(), m_periodCount.Get());
        // A copy, because the old indicator is gone before this method ends.
        const std::vector<PTStockInfo> stocks = old.GetStocks();
        old.SaveAll(); // under its own type, before the new one loads from the same file
        fresh->SetStocks(stocks);
        if (m_firstBar.IsInitialized() && m_barWidth.IsInitialized() && m_barGap.IsInitialized())
            fresh->SetRange(m_firstBar.Get(), m_barWidth.Get(), m_barGap.Get());
        fresh->SetDisplay(m_display);
        // Destroys the old indicator; the reference `old` must not be used from here on.
        m_indexes[static_cast<size_t>(position)] = std::move(fresh);
        if (m_rect.IsInitialized())
            SetRect(m_rect.Get());
        else
            Rescale();
        return;
    }
    old.ChangeType(typeId);
    Rescale();
}

std::vector<PIndex*> PIdxDrawArea::GetIndexes() const
{
    std::vector<PIndex*> out;
    for (auto& idx : m_indexes)
        out.push_back(idx.get());
    return out;
}

// ---- settings handed down ----

void PIdxDrawArea::placeIndicators()
{
    const TRect& r = m_rect.Get();
    const int left = LeftAxisShown() ? r.Left + LeftAxisWidth() : r.Left;
    const int right = RightAxisShown() ? r.Right - m_rightAxisWidth : r.Right;
    const int top = TitleShown() ? r.Top + kTitleHeight : r.Top;
    for (auto& idx : m_indexes)
        idx->SetRect(TRect{left + 1, top + 1, right - 1, r.Bottom - 1});
}

void PIdxDrawArea::SetRect(const TRect& rect)
{
    // Stored first: the placement below and its Shown tests read m_rect.
    m_rect.Set(rect);
    placeIndicators();
    Rescale();
}

void PIdxDrawArea::SetStocks(const std::vector<PTStockInfo>& stocks)
{
    m_stocks = stocks;
    for (auto& idx : m_indexes)
        idx->SetStocks(stocks);
    Rescale();
}

void PIdxDrawArea::SetPeriod(int type, int count)
{
    m_periodType.Set(type);
    m_periodCount.Set(count);
    for (auto& idx : m_indexes)
        idx->SetPeriod(type, count);
    Rescale();
}

void PIdxDrawArea::SetRange(int firstBar, float barWidth, float barGap)
{
    m_firstBar.Set(firstBar);
    m_barWidth.Set(barWidth);
    m_barGap.Set(barGap);
    for (auto& idx : m_indexes)
        idx->SetRange(firstBar, barWidth, barGap);
    Rescale();
}

// The first indicator answers; an empty pane returns the stored values, which SetRange must have
// set, with the last bar equal to the first.
PIndexRange PIdxDrawArea::GetRange() const
{
    if (!m_indexes.empty())
        return m_indexes.front()->GetRange();
    PIndexRange r;
    r.firstBar = m_firstBar.Get();
    r.barWidth = m_barWidth.Get();
    r.barGap = m_barGap.Get();
    r.lastBar = r.firstBar;
    return r;
}

// Changes neither scale nor picture; the title values and GetBarPoint read it the next time they
// are asked. Until it is set, they use -1.
void PIdxDrawArea::SetSelectedBar(int bar)
{
    m_selectedBar.Set(bar);
}

bool PIdxDrawArea::GetBarPoint(TPoint& point) const
{
    if (m_indexes.empty())
        return false;
    return m_indexes.front()->GetBarPoint(m_selectedBar.IsInitialized() ? m_selectedBar.Get() : -1, point);
}

// Has an effect on a pane built as centred and none on others.
void PIdxDrawArea::SetScreenMid(float mid)
{
    m_ScreenMid.Set(mid);
    Rescale();
}

// Stops at zero. The indicators keep the old margin until Rescale runs, while the axis reads
// m_margin directly, so a Rescale has to follow before the next drawing.
void PIdxDrawArea::NarrowValueMargin()
{
    m_margin -= m_marginStep;
    if (m_margin < 0)
        m_margin = 0;
}

void PIdxDrawArea::SetRelativeCoord(bool relative)
{
    m_relative = relative;
    Rescale();
}

// ---- scale ----

bool PIdxDrawArea::isOtherInstrument(const PIndex& index) const
{
    // The first indicator's first stock stands for the pane. An indicator without stocks counts as
    // the same instrument and so shares the common scale.
    if (m_indexes.empty())
        return false;
    const auto& mine = m_indexes.front()->GetStocks();
    const auto& theirs = index.GetStocks();
    return !mine.empty() && !theirs.empty() && !mine.front().IsSameStock(theirs.front());
}

std::vector<PIndex*> PIdxDrawArea::scaleIndicators() const
{
    std::vector<PIndex*> out;
    for (auto& idx : m_indexes) {
        // Stops at the first foreign instrument rather than skipping it: with instruments A, A, B,
        // A the last one adds nothing to the scale, though Rescale still gives it the common
        // bounds.
        if (m_relative && isOtherInstrument(*idx))
            break;
        out.push_back(idx.get());
    }
    return out;
}

// Works out the common bounds and hands them to the indicators. Without a usable range the bounds
// are 1 and 0, or 1% around the middle value in a centred pane.
void PIdxDrawArea::Rescale()
{
    const bool centred = m_centred && m_ScreenMid.IsInitialized();
    float top = 1.0f, bottom = 0.0f;
    if (centred) {
        top = m_ScreenMid.Get() * 1.01f;
        bottom = m_ScreenMid.Get() * 0.99f;
    }
    const auto walked = scaleIndicators();
    // The first usable range replaces the defaults before the second loop widens it. Ranges 10 to
    // 20 and 15 to 30 give 10 to 30; starting from the default bottom of 0 would stretch the scale
    // down to 0.
    for (PIndex* idx : walked) {
        if (finiteRange(*idx)) {
            top = idx->GetMaxValue();
            bottom = idx->GetMinValue();
            break;
        }
    }
    for (PIndex* idx : walked) {
        if (!finiteRange(*idx))
            continue;
        top = std::max(top, idx->GetMaxValue());
        bottom = std::min(bottom, idx->GetMinValue());
    }
    if (centred) {
        const float mid = m_ScreenMid.Get();
        // Around a middle this close to zero a band of 1% has no height.
        if (isSmall(mid * 0.01))
            wkl::AssertionFailed("PIdxDrawArea.cpp", 1018, "!IsSmallFloat(*m_ScreenMid*.01)");
        if (isSmall(top - mid) && isSmall(mid - bottom)) {
            top = mid * 1.01f;
            bottom = mid * 0.99f;
        } else if (top - mid > mid - bottom) {
            bottom = mid - (top - mid);
        } else {
            top = mid + (mid - bottom);
        }
    } else {
        widenFlat(top, bottom);
    }
    // Kept without the margin; drawValueAxis adds the same margin itself, and the two must agree
    // or labels and curves drift apart.
    m_top = top;
    m_bottom = bottom;
    const float margin = m_useMargin ? static_cast<float>(m_margin) : 0.0f;
    for (auto& idx : m_indexes) {
        float t = top, b = bottom;
        // In relative mode another instrument is scaled to its own range and fills the pane,
        // whatever the common bounds are.
        if (m_relative && isOtherInstrument(*idx)) {
            t = 1.0f;
            b = 0.0f;
            if (finiteRange(*idx)) {
                t = idx->GetMaxValue();
                b = idx->GetMinValue();
            }
            widenFlat(t, b);
        }
        try {
            idx->SetValueRange(t + margin, b - margin);
        } catch (const std::exception&) {
            // A scale that collapsed in float arithmetic leaves the indicator unscaled.
        }
    }
}

// ---- painting ----

void PIdxDrawArea::drawText(DeviceContext& dc, int& x, int y, const std::string& text, COLORREF color)
{
    // Moves x past the text, so that calls can be chained to write one line in several colours.
    PAutoSetTextColor tc(&dc, color);
    dc.TextOut(x, y, text);
    x += dc.GetTextExtent(text).cx;
}

// Labels one of three scales: percentages around a middle value, whole numbers down to 0 for a
// centred pane without a middle, or round steps otherwise. The rectangle includes both axis
// columns and begins below the title. Grid lines are mostly left to a full paint.
void PIdxDrawArea::drawValueAxis(DeviceContext& dc, const TRect& rect, bool full)
{
    auto* util = PUtilData::Instance();
    PAutoSetBkMode bk(&dc, TRANSPARENT);
    PAutoSetTextColor tc(&dc, util->GetColor(CLR_DRAWAREA_COORD_TEXT));
    const int leftW = LeftAxisWidth();
    const bool right = RightAxisShown();
    const int gridLeft = rect.Left + leftW;
    const int gridRight = right ? rect.Right - m_rightAxisWidth : rect.Right;
    const int height = rect.Height();
    if (height <= 0)
        return;
    auto labelAt = [&](int y, const std::string& text, COLORREF colour, bool onRight, const std::string& rightText) {
        const TSize ext = dc.GetTextExtent(text);
        int ty = y - ext.cy / 2;
        // Keeps labels near the edges inside the pane. The bottom limit is applied last and so
        // wins when the pane is lower than the text.
        ty = std::max(ty, rect.Top);
        ty = std::min(ty, rect.Bottom - ext.cy);
        PAutoSetTextColor c(&dc, colour);
        dc.TextOut(rect.Left + leftW - ext.cx, ty, text);
        if (onRight && right)
            dc.TextOut(rect.Right - m_rightAxisWidth + 2, ty, rightText);
    };
    auto grid = [&](int y) { DrawDotLine(dc, TPoint{gridLeft, y}, TPoint{gridRight, y}, util->GetColor(CLR_DRAWAREA_COORD)); };
    const int decimals = m_display->ShownDecimals();

    if (m_centred && m_ScreenMid.IsInitialized()) {
        // One step per 80 px in both halves: 400 px give n = 5, steps of 40 px and 11 labels. With
        // bounds 105 and 95 the labels run from 105 down to 95 in steps of 1.
        const int n = height > 80 ? height / 80 : 1;
        const double midValue = (static_cast<double>(m_top) + m_bottom) / 2;
        const double valueStep = (static_cast<double>(m_top) - m_bottom) / (2.0 * n);
        int middleY = (rect.Bottom + rect.Top) / 2;
        const int pixelStep = height / (2 * n);
        for (int i = -n; i <= n; ++i) {
            const double value = midValue - i * valueStep;
            const int y = i * pixelStep + middleY;
            // The way through text rounds the value to the shown decimals before formatNumber
            // writes it; if the text cannot be read back, the unrounded value is used.
            const auto reread = platform::parseDouble(platform::formatFixed(value, decimals));
            const std::string text = platform::formatNumber(reread ? *reread : value);
            const COLORREF colour = util->GetColor(i < 0 ? CLR_TEXT_UP : (i > 0 ? CLR_TEXT_DOWN : CLR_TEXT_BASE));
            if (full)
                grid(y);
            std::string change = "+0.000%";
            if (i != 0 && midValue != 0) {
                // Negative i lies above the middle, hence the minus: i = -5 with a step of 1
                // around 100 gives +5.000%. A negative number brings its own sign from the
                // formatting.
                const double pct = -i * valueStep / midValue * 100;
                change = pct >= 0 ? "+" : "";
                change += platform::formatFixed(pct, 3);
                change += '%';
            }
            labelAt(y, text, colour, true, change);
            if (i == 0) {
                // In a full paint this second line makes the middle one 2 px thick. The shift
                // stays for the rest of the loop, so the labels below sit 1 px lower.
                middleY += 1;
                grid(middleY);
            }
        }
        return;
    }
    if (m_centred) {
        int n = height > 40 ? height / 40 : 1;
        // Fewer steps than whole units keeps the rounded labels from repeating: 200 px would give
        // 5 steps, but a span of 3 cuts them to 3 and the labels read 3, 2, 1, 0.
        const double span = static_cast<double>(m_top) - m_bottom;
        if (std::isfinite(span) && std::trunc(span) < n)
            n = std::max(1, static_cast<int>(std::trunc(span)));
        const double valueStep = span / n;
        const int pixelStep = height / n;
        for (int i = 0; i <= n; ++i) {
            const double value = m_top - i * valueStep;
            const int y = rect.Top + i * pixelStep;
            const std::string text = i == n ? "0" : platform::formatFixed(value, 0);
            if (full)
                grid(y);
            labelAt(y, text, util->GetColor(CLR_TEXT_VOL), false, {});
        }
        return;
    }

    const float margin = m_useMargin ? static_cast<float>(m_margin) : 0.0f;
    const long double vTop = static_cast<long double>(m_top) + margin;
    const long double vBottom = static_cast<long double>(m_bottom) - margin;
    // Equal bounds would make yOf divide by zero.
    if (!std::isfinite(static_cast<double>(vTop)) || !std::isfinite(static_cast<double>(vBottom)) || vTop == vBottom)
        return;
    // Maps the bottom bound to the lower edge and the top bound to the upper: in 200 px with
    // bounds 0 and 10, the value 2.5 lies 50 px above the bottom.
    auto yOf = [&](long double value) {
        const long long r = nearest(height * (value - vBottom) / (vTop - vBottom));
        return static_cast<int>(std::clamp<long long>(rect.Bottom - r, -(1LL << 30), 1LL << 30));
    };
    bool anyReference = false;
    for (PIndex* idx : scaleIndicators()) {
        for (PReferenceLine* line : idx->GetReferenceLines()) {
            // Set before the value is checked, so a reference line without a value still
            // suppresses the computed labels below.
            anyReference = true;
            if (!line->GetValue())
                continue;
            labelAt(yOf(*line->GetValue()), line->GetValueText(), util->GetColor(CLR_DRAWAREA_COORD_TEXT), true,
                    line->GetValueText());
        }
    }
    if (anyReference)
        return;

    // s is the value span of 40 px. A pane lower than 40 px counts as 40, so that s never exceeds
    // the whole range.
    const int H = std::max(height, 40);
    long double s = (vTop - vBottom) * 40 / H;
    if (!(s > 0))
        return;
    int e = 0;
    // Brings s between 1 and 10 and remembers the power of ten. For 0 to 1 in 200 px, s starts at
    // 0.2 and becomes 2 with e = 1. The limit of 60 ends the loops for extreme spans.
    while (s < 1 && e < 60) {
        ++e;
        s *= 10;
    }
    while (s > 10 && e > -60) {
        --e;
        s *= 0.1L;
    }
    // With the added half, k is the next of 2, 5, 10 and 20 that is not below s, which keeps
    // labels at least about 40 px apart. In the example 2.5 selects 5, in units of a tenth, so the
    // labels are 1, 0.5 and 0.
    s += 0.5L;
    const long long k = s > 10 ? 20 : (s > 5 ? 10 : (s > 2 ? 5 : 2));
    const long double scale = std::pow(10.0L, e);
    const long double hiF = std::floor(scale * vTop);
    const long double loF = std::ceil(scale * vBottom);
    // Keeps the casts valid and leaves room for hi + lo, at most 8e18, in a 64-bit integer. The
    // negated comparisons also catch NaN.
    constexpr long double kLimit = 4.0e18L;
    if (!(std::fabs(hiF) < kLimit) || !(std::fabs(loF) < kLimit))
        return;
    const long long hi = static_cast<long long>(hiF);
    const long long lo = static_cast<long long>(loF);
    // Integer division cuts towards zero, so negative numbers need their own branch: with k = 5,
    // -7 goes down to -10 in floorMul and up to -5 in ceilMul.
    auto floorMul = [&](long long v) { return (v >= 0 ? v / k : -((-v + k - 1) / k)) * k; };
    auto ceilMul = [&](long long v) { return (v >= 0 ? (v + k - 1) / k : -((-v) / k)) * k; };
    const long long first = floorMul(hi);
    const long long last = ceilMul(lo);
    long long current = first;
    const long long sum = hi + lo;
    // True when no multiple of k lies in the range, or when the sole one is a 0 on the bottom
    // edge. In 40 px, 11 to 14 gives k = 5, first 10 and last 15, so one label is drawn at 13; 0
    // to 4 gets its label at 2.
    const bool middleStart = first < last || (first == 0 && last == 0 && isSmall(static_cast<double>(vBottom)));
    if (middleStart)
        current = sum > 0 ? (sum + 1) / 2 : sum / 2;
    const bool grids = full && m_display->ShowGrid;
    // Inverted bounds still show the middle label; a label count far above what the
    // pane can show means a broken scale: stop.
    int labels = 0;
    const int maxLabels = height / 4 + 2;
    do {
        const long double value = static_cast<long double>(current) / scale;
        const int y = yOf(value);
        const std::string text = platform::formatNumber(static_cast<double>(value));
        if (grids)
            DrawDotLine(dc, TPoint{gridLeft, y}, TPoint{gridRight, y}, util->GetColor(CLR_DRAWAREA_COORD));
        labelAt(y, text, util->GetColor(CLR_DRAWAREA_COORD_TEXT), true, text);
        current -= k;
    } while (current >= last && ++labels < maxLabels);
}

void PIdxDrawArea::drawIndexes(DeviceContext& dc, const TRect& rect)
{
    PAutoSelectClipRgn clip(&dc, rect);
    auto* util = PUtilData::Instance();
    // The time grid goes first so that the indicators are drawn over it.
    if (m_timeGrid != nullptr && m_display->ShowGrid)
        for (int x : *m_timeGrid)
            DrawDotLine(dc, TPoint{x, rect.Top}, TPoint{x, rect.Bottom}, util->GetColor(CLR_DRAWAREA_COORD));
    util->ResetLineColors();
    for (size_t i = 0; i < m_indexes.size(); ++i) {
        PIndex& idx = *m_indexes[i];
        // A price chart in first position keeps its own colours; the others take theirs from the
        // palette, which restarts for this pane.
        const bool mainPriceChart = i == 0 && PIndexParameters::DisplayKindOf(idx.GetType()) == kPriceChart;
        idx.SetPaletteSequence(!mainPriceChart);
        try {
            idx.Draw(dc);
        } catch (const std::exception&) {
            // One indicator that cannot draw leaves the others drawn.
        }
        // Placed after the catch, so the switch is also reset when drawing failed.
        idx.SetPaletteSequence(false);
    }
}

// Writes the title line and, in a full paint, the indicators below it. A partial paint renews the
// title alone, for instance after the selected bar has changed.
void PIdxDrawArea::drawTitleAndIndexes(DeviceContext& dc, const TRect& rect, bool full)
{
    if (!TitleShown()) {
        if (full)
            drawIndexes(dc, rect);
        return;
    }
    auto* util = PUtilData::Instance();
    const int top = rect.Top;
    // No background was filled in a partial paint, so the old text has to be wiped before new text
    // goes over it.
    if (!full)
        DrawFilledRect(dc, TRect{rect.Left + 1, top + 1, rect.Right - 1, top + kTitleHeight - 1},
                       util->GetColor(CLR_BACKGROUND), 1, util->GetColor(CLR_BACKGROUND));
    {
        PAutoSelectClipRgn clip(&dc, TRect{rect.Left - 1, top - 1, rect.Right + 1, top + kTitleHeight + 1});
        PAutoSetBkMode bk(&dc, TRANSPARENT);
        util->ResetLineColors();
        int counter = 0;
        // Rebuilt with the text because PClientArea::HitTest looks up the indicator under the
        // pointer in this list.
        m_titleItems.clear();
        int x = rect.Left + 5;
        const int ty = top + (kTitleHeight - dc.GetTextExtent("0").cy) / 2;
        for (size_t i = 0; i < m_indexes.size(); ++i) {
            PIndex& idx = *m_indexes[i];
            const bool priceChart = PIndexParameters::DisplayKindOf(idx.GetType()) == kPriceChart;
            // The first indicator keeps the plain text colour; later price charts take palette
            // colours in list order.
            const COLORREF colour = priceChart && i != 0 ? util->NextLineColor() : util->GetColor(CLR_DRAWAREA_COORD_TEXT);
            const int start = x;
            if (priceChart && !idx.GetStocks().empty() && !idx.GetStocks().front().Symbol.empty()) {
                drawText(dc, x, ty, idx.GetStocks().front().Symbol, RGB(255, 0, 255));
                x += 5;
            }
            std::string name = idx.GetParameters().GetName();
            const auto& params = idx.GetParameters().GetParams();
            if (!params.empty()) {
                name += "(";
                for (size_t p = 0; p < params.size(); ++p) {
                    if (p)
                        name += ',';
                    name += std::to_string(params[p].second.m_value);
                }
                name += ")";
            }
            drawText(dc, x, ty, name, colour);
            // The range covers symbol and name but not the values that follow. An entry is added
            // for each indicator, so positions here match those in m_indexes.
            m_titleItems.emplace_back(start, x);
            x += 5;
            const int selected = m_selectedBar.IsInitialized() ? m_selectedBar.Get() : -1;
            for (const PIndexParameter& line : idx.GetParameters().GetLines()) {
                if (line.m_hidden || line.m_formula == nullptr)
                    continue;
                std::string text;
                if (!idx.GetValueText(*line.m_formula->GetResult(), selected, text))
                    continue;
                COLORREF c = util->GetColor(CLR_DRAWAREA_COORD_TEXT);
                // The counter runs on across the indicators instead of restarting with each. A
                // line with a fixed colour does not advance it, and the remaining styles keep the
                // text colour.
                if (line.m_style == kLine || (line.m_style >= kStick && line.m_style <= kCrossDot))
                    c = line.m_color.IsInitialized() ? line.m_color.Get() : util->GetLineColor(counter++);
                if (!line.m_name.empty())
                    drawText(dc, x, ty, line.m_name + ":", c);
                drawText(dc, x, ty, text, c);
                x += 5;
            }
        }
    }
    if (full)
        drawIndexes(dc, TRect{rect.Left, top + kTitleHeight, rect.Right, rect.Bottom});
}

// Must name exactly the columns that Draw fills under the same conditions, because the caller
// leaves the background out there; a rectangle too many would leave old pixels. Without a left
// column Draw paints neither, so nothing is added.
void PIdxDrawArea::AppendSelfPaintedRects(std::vector<TRect>& out) const
{
    if (!m_rect.IsInitialized() || m_rect.Get().Height() <= 0 || !LeftAxisShown())
        return;
    const TRect& r = m_rect.Get();
    out.push_back(TRect{r.Left, r.Top, r.Left + LeftAxisWidth(), r.Bottom});
    if (RightAxisShown())
        out.push_back(TRect{r.Right - m_rightAxisWidth, r.Top, r.Right, r.Bottom});
}

void PIdxDrawArea::Draw(DeviceContext& dc, bool full)
{
    if (!m_rect.IsInitialized() || m_rect.Get().Height() <= 0)
        return;
    auto* util = PUtilData::Instance();
    const TRect& r = m_rect.Get();
    const COLORREF frame = util->GetColor(CLR_DRAWAREA_FRAME);
    const COLORREF background = util->GetColor(CLR_BACKGROUND);
    DrawLine(dc, TPoint{r.Left, r.Top}, TPoint{r.Right, r.Top}, frame, 1);
    const bool leftShown = LeftAxisShown();
    const int leftW = LeftAxisWidth();
    const int bodyTop = TitleShown() ? r.Top + kTitleHeight : r.Top;
    // Period types 0 and 1 get a different background up to the history end. It is laid before
    // axis and indicators, which draw on top of it.
    if (full && m_periodType.IsInitialized() && (m_periodType.Get() == 0 || m_periodType.Get() == 1)) {
        const int left = leftShown ? r.Left + leftW : r.Left;
        if (left < m_historyEndX) {
            const COLORREF h = util->GetColor(CLR_HISTORY_BACKGROUND);
            DrawFilledRect(dc, TRect{left, bodyTop, m_historyEndX, r.Bottom}, h, 1, h);
        }
    }
    // Without the left column there is no value axis and no right column either; title and
    // indicators get the full width.
    if (!leftShown) {
        drawTitleAndIndexes(dc, r, full);
        return;
    }
    const bool rightShown = RightAxisShown();
    // The columns are filled in partial paints as well, since the labels are written again each
    // time and would otherwise pile up.
    DrawFilledRect(dc, TRect{r.Left, r.Top, r.Left + leftW, r.Bottom}, frame, 1, background);
    if (rightShown)
        DrawFilledRect(dc, TRect{r.Right - m_rightAxisWidth, r.Top, r.Right, r.Bottom}, frame, 1, background);
    // Comes before the indicators so that the grid lines lie beneath them, and gets the full width
    // because it labels both columns.
    drawValueAxis(dc, TRect{r.Left, bodyTop, r.Right, r.Bottom}, full);
    // Drawn again after the labels, which end right at this border.
    DrawLine(dc, TPoint{r.Left + leftW, r.Top}, TPoint{r.Left + leftW, r.Bottom}, frame, 1);
    if (rightShown) {
        DrawLine(dc, TPoint{r.Right - m_rightAxisWidth, r.Top}, TPoint{r.Right - m_rightAxisWidth, r.Bottom}, frame, 1);
        drawTitleAndIndexes(dc, TRect{r.Left + leftW, r.Top, r.Right - m_rightAxisWidth, r.Bottom}, full);
    } else {
        drawTitleAndIndexes(dc, TRect{r.Left + leftW, r.Top, r.Right, r.Bottom}, full);
    }
}

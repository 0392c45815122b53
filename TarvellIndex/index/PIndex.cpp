/*
 * Runs one chart indicator: it evaluates the formula lines over the bar series, passes the results
 * to drawable shapes, and keeps the drawing tools and reference lines stored in the instrument's
 * file. A change of instruments, period or type saves first, then goes through reload, which reads
 * the file, refreshes the points and recomputes the value range. Screen rectangle, bar range and
 * value range arrive separately and meet in SetRects, which hands them to the drawn items. The
 * series version seen last is remembered, so an evaluation can take again just the points from the
 * first changed bar.
 */
#include "PIndex.h"

#include "PAidShapeMarks.h"
#include "PInstrumentFile.h"
#include "PModulePath.h"
#include "PRSIsignal.h"
#include "PSeriesTail.h"
#include "PUtilData.h"
#include "platform/base/Debug.h"
#include "platform/base/IniFile.h"
#include "platform/base/Numbers.h"

#include <wkl/common/PAssert.h>
#include <wkl/common/PException.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

using DataPtr = wkl::PAutoRefCountedPtr_NonCopyConstructible<PIdxData>;

namespace {

// CreateShapes and Draw both use this to decide which lines take the next default colour, so they
// number the colours alike. The test relies on the order of the style constants between kStick and
// kCrossDot.
bool styleHasColour(int style)
{
    return style == kLine || (style >= kStick && style <= kCrossDot);
}

// Takes the wide type so that the limits apply before narrowing: 5000000000 with limits 0 and 255
// gives 255 instead of a truncated number.
int clampInt(long long v, int lo, int hi)
{
    return static_cast<int>(std::clamp<long long>(v, lo, hi));
}

// The instrument file may be read and rewritten; a file the chart leaves alone is
// reported once per path.
bool usableFile(const std::filesystem::path& file)
{
    if (InstrumentFileUsable(file))
        return true;
    static std::set<std::filesystem::path> reported;
    if (reported.insert(file).second)
        platform::debugOutput("chart: " + file.string() + " is not a regular file of at most " +
                              std::to_string(kMaxInstrumentFileBytes >> 20) +
                              " MB; its drawing tools and reference lines are neither read nor written");
    return false;
}

// Bar positions of ascending bar indices, from the first one asked for on: one forward
// walk over the close series' points (a bar index it does not hold is looked up).
class BarPositions {
public:
    BarPositions(PIdxData& data, int firstBar)
        : m_data(data), m_closes(data.GetCloseSeries().GetPointArray()), m_cursor(PositionOfBar(m_closes, firstBar))
    {
    }
    // Bars must be asked in ascending order, since the cursor does not go back. With closes on
    // bars 10, 11 and 13, bar 11 gives 1; bar 12 moves the cursor to 2, finds 13 there and falls
    // back to FindBarPos.
    int of(int bar)
    {
        while (m_cursor < m_closes.size() && m_closes[m_cursor].index < bar)
            ++m_cursor;
        return m_cursor < m_closes.size() && m_closes[m_cursor].index == bar ? static_cast<int>(m_cursor)
                                                                             : m_data.FindBarPos(bar);
    }

private:
    PIdxData& m_data;
    // Must stay declared before m_cursor, whose initialiser searches it.
    const std::vector<PTPoint::PTIndexPoint>& m_closes;
    std::size_t m_cursor;
};

// The list keeps ownership: the pointers returned are valid until their item is erased or the list
// is cleared.
template <typename T>
std::vector<T*> rawPointers(const std::vector<std::unique_ptr<T>>& owned)
{
    std::vector<T*> out;
    out.reserve(owned.size());
    for (const auto& p : owned)
        out.push_back(p.get());
    return out;
}

} // namespace

PIndex::PIndex(int typeId, int periodType, int periodCount) : m_params(typeId)
{
    m_periodType.Set(periodType);
    m_periodCount.Set(periodCount);
}

PIndex::~PIndex() = default;

int PIndex::GetType() const
{
    return m_params.GetType();
}

// ---- instruments, period, type ----

void PIndex::SetStocks(const std::vector<PTStockInfo>& stocks)
{
    // Saving comes before the assignment because InstrumentFile builds the path from the first
    // entry of m_stocks. Saved later, the old tools would land in the new instrument's file.
    SaveAll();
    m_stocks = stocks;
    if (m_stocks.empty() || m_stocks.front().Code.empty()) {
        m_data = DataPtr();
    } else {
        m_data = DataPtr(new PIdxData(m_stocks));
        m_data->SetPeriod(m_periodType.Get(), m_periodCount.Get());
    }
    reload(true);
}

void PIndex::SetPeriod(int type, int count)
{
    // Saved under the old period first, as the section key contains the period type and, for some
    // types, the count.
    SaveAll();
    // Types 0 and 1 stick: an indicator that has one of them keeps it whatever type is passed, and
    // only its count is replaced.
    const int current = m_periodType.Get();
    if (current != 0 && current != 1)
        m_periodType.Set(type);
    m_periodCount.Set(count);
    if (m_data != nullptr)
        m_data->SetPeriod(m_periodType.Get(), m_periodCount.Get());
    reload(true);
}

void PIndex::ChangeType(int typeId)
{
    // The shapes belong to the old type's lines. With the list empty, Refresh creates new ones
    // from the lines that InitByType sets up. The bar range is kept, since reload gets false.
    ClearShapes();
    SaveAll();
    m_params.InitByType(typeId);
    reload(false);
}

void PIndex::reload(bool resetRange)
{
    if (m_data != nullptr)
        ++m_reloads;
    // The tools and the reference lines live in the same instrument file: it is opened
    // and read once for both.
    const auto path = InstrumentFile();
    const bool usable = path && usableFile(*path);
    std::optional<platform::IniFile> file;
    std::optional<platform::IniFile::Reading> reading; // checked once for both
    if (usable) {
        try {
            file.emplace(*path);
            reading.emplace(*file);
        } catch (const std::exception&) {
        }
    }
    // The tools must be in place before Refresh below, which turns their stored dates into bar
    // points.
    ClearAidShapes();
    if (file)
        readAidShapes(*file);
    ClearReferenceLines();
    // A file left alone reads as one without lines; one that could not be opened gives none.
    if (path && usable == file.has_value())
        readReferenceLines(file ? &*file : nullptr);
    // Without a range, Refresh falls back to the default one, which shows the newest bars of the
    // new data.
    if (resetRange)
        ResetRange();
    Refresh(true);
    UpdateValueRange();
}

// ---- range, scale, rectangles ----

void PIndex::SetRange(int firstBar, float barWidth, float barGap)
{
    m_firstBar.Set(firstBar);
    m_barWidth.Set(barWidth);
    m_barGap.Set(barGap);
    // SetRects works out m_lastBar and gives the shapes their visible range before
    // UpdateValueRange reads their extremes.
    SetRects();
    UpdateValueRange();
}

bool PIndex::HasRange() const
{
    return m_firstBar.IsInitialized() && m_barWidth.IsInitialized() && m_barGap.IsInitialized();
}

PIndexRange PIndex::GetRange() const
{
    PIndexRange r;
    r.firstBar = m_firstBar.Get();
    r.barWidth = m_barWidth.Get();
    r.barGap = m_barGap.Get();
    // m_lastBar is computed only once a rectangle is known; until then the range counts as one bar
    // wide.
    r.lastBar = m_rect.IsInitialized() ? m_lastBar : r.firstBar + 1;
    return r;
}

void PIndex::ResetRange()
{
    m_firstBar.Reset();
    m_barWidth.Reset();
    m_barGap.Reset();
}

void PIndex::SetValueRange(float top, float bottom)
{
    m_topValue.Set(top);
    m_bottomValue.Set(bottom);
    SetRects();
}

void PIndex::ClearValueRange()
{
    m_topValue.Reset();
    m_bottomValue.Reset();
}

void PIndex::SetRect(const TRect& rect)
{
    m_rect.Set(rect);
    SetRects();
    UpdateValueRange();
}

// Shows the newest bars at 5 units each, 4 for the bar and 1 for the gap. A width of 600 with 1000
// bars gives b = 120 and first bar 880. With 50 bars the first bar is -70, which leaves empty room
// on the left. Requires m_rect to be set.
void PIndex::defaultRange()
{
    const TRect& r = m_rect.Get();
    const int n = GetDataCount();
    const int width = r.Right - r.Left;
    const int b = width >= 6 ? width / 5 : 1;
    SetRange(n - b, 4.0f, 1.0f);
}

void PIndex::SetRects()
{
    if (!m_rect.IsInitialized())
        return;
    const TRect& rect = m_rect.Get();
    if (HasRange()) {
        // Worked out in double, so that neither the width nor the sum can overflow an int. First
        // bar 880, width 600 and step 5 give a last bar of 1000.
        const double step = static_cast<double>(m_barWidth.Get()) + m_barGap.Get();
        double last = m_firstBar.Get();
        if (step > 0)
            last += (static_cast<double>(rect.Right) - rect.Left) / step;
        // The upper limit is one below the largest int, so that the + 1 below still fits when both
        // ends meet there.
        last = std::clamp(last, -2147483648.0, 2147483646.0);
        m_lastBar = static_cast<int>(last);
        // A range of no width is widened to one bar, so m_dataRect does not get equal left and
        // right edges.
        if (m_lastBar == m_firstBar.Get())
            m_lastBar = m_firstBar.Get() + 1;
        if (m_topValue.IsInitialized() && m_bottomValue.IsInitialized()) {
            const float d = m_topValue.Get() - m_bottomValue.Get();
            // Both values are unset before the throw. Otherwise each later call of SetRects would
            // throw again on the same pair.
            if (d > -1e-10f && d < 1e-10f) {
                m_topValue.Reset();
                m_bottomValue.Reset();
                throw wkl::PTextError("PIndex::SetRects error: too small height of IndexRect");
            }
            m_dataRect = PTDataRect{m_firstBar.Get(), m_topValue.Get(), m_lastBar, m_bottomValue.Get()};
            for (auto& s : m_shapes) {
                s->ResetScreenRect();
                s->SetDataRect(m_dataRect);
            }
            for (auto& t : m_tools)
                t->SetDataRect(m_dataRect);
            for (auto& l : m_refLines) {
                l->ResetScreenRect();
                l->SetDataRect(m_dataRect);
            }
        }
        // Outside the value range test: the shapes learn which bars are visible even while no top
        // and bottom are set.
        for (auto& s : m_shapes)
            s->SetVisibleRange(m_firstBar.Get(), m_lastBar, m_barWidth.Get());
    } else if (m_data != nullptr) {
        // defaultRange sets a range and so calls SetRects again. That inner call does the
        // remaining work, hence the return.
        defaultRange();
        return;
    }
    for (auto& s : m_shapes)
        s->SetScreenRect(rect);
    for (auto& t : m_tools)
        t->SetScreenRect(rect);
    for (auto& l : m_refLines)
        l->SetScreenRect(rect);
}

// Collects the extremes of shapes and reference lines; drawing tools do not count. If nothing
// reports a range, both values stay unset. With a line between 40 and 60 and reference lines at 70
// and 30, the result is 30 to 70.
void PIndex::UpdateValueRange()
{
    m_maxValue.Reset();
    m_minValue.Reset();
    auto widen = [&](const PIdxShape& s) {
        if (!s.HasValueRange())
            return;
        const float hi = s.GetMaxValue(), lo = s.GetMinValue();
        if (!m_maxValue.IsInitialized() || hi > m_maxValue.Get())
            m_maxValue.Set(hi);
        if (!m_minValue.IsInitialized() || lo < m_minValue.Get())
            m_minValue.Set(lo);
    };
    for (auto& s : m_shapes)
        widen(*s);
    for (auto& l : m_refLines)
        widen(*l);
}

// What counts as one data item depends on the period type: ticks for 0, the points of the first
// shape for 1, bars otherwise. For type 1 the count is 0 until shapes exist.
int PIndex::GetDataCount() const
{
    if (m_data == nullptr)
        return 0;
    const int type = m_periodType.Get();
    if (type == 0)
        return m_data->GetTickCount();
    if (type == 1)
        return m_shapes.empty() ? 0 : m_shapes.front()->GetPointCount();
    return m_data->GetBarCount();
}

// ---- shapes, tools, lines ----

void PIndex::AddShape(std::unique_ptr<PIdxShape> shape)
{
    if (shape == nullptr)
        wkl::AssertionFailed("PIndex", 1267, "IdxLine != NULL");
    // Taken before the move, which empties the parameter. The pointer stays good because the
    // vector holds the owner and not the object itself.
    PIdxShape* s = shape.get();
    m_shapes.push_back(std::move(shape));
    if (m_rect.IsInitialized() && HasRange())
        s->SetVisibleRange(m_firstBar.Get(), m_lastBar, m_barWidth.Get());
    giveRects(*s);
}

// SetRects reaches only the items already in the lists, so one added later gets the current
// rectangles here. The data rectangle is passed on only when all its parts are set, because
// m_dataRect is filled under the same conditions.
void PIndex::giveRects(PShape& item) const
{
    if (m_rect.IsInitialized() && HasRange() && m_topValue.IsInitialized() && m_bottomValue.IsInitialized())
        item.SetDataRect(m_dataRect);
    if (m_rect.IsInitialized())
        item.SetScreenRect(m_rect.Get());
}

void PIndex::AddAidShape(std::unique_ptr<PAidShape> tool)
{
    if (!tool)
        return;
    tool->SetOwner(this);
    PAidShape* t = tool.get();
    m_tools.push_back(std::move(tool));
    giveRects(*t);
}

void PIndex::AddReferenceLine(std::unique_ptr<PReferenceLine> line)
{
    if (!line)
        return;
    PReferenceLine* l = line.get();
    m_refLines.push_back(std::move(line));
    giveRects(*l);
}

void PIndex::RemoveAidShape(int position)
{
    if (position < 0 || position >= static_cast<int>(m_tools.size()))
        return;
    m_tools.erase(m_tools.begin() + position);
}

void PIndex::ClearAidShapes()
{
    m_tools.clear();
}

void PIndex::ClearReferenceLines()
{
    m_refLines.clear();
}

void PIndex::ClearShapes()
{
    // m_lineShapes points into m_shapes without owning, so the two are emptied together. Unsetting
    // m_pointsCurrent makes the next evaluation a full one.
    m_lineShapes.clear();
    m_shapes.clear();
    m_pointsCurrent = false;
}

std::vector<PIdxShape*> PIndex::GetIdxShapes() const
{
    return rawPointers(m_shapes);
}

std::vector<PAidShape*> PIndex::GetAidShapes() const
{
    return rawPointers(m_tools);
}

std::vector<PReferenceLine*> PIndex::GetReferenceLines() const
{
    return rawPointers(m_refLines);
}

void PIndex::SetShapesSelected(bool selected)
{
    for (auto& s : m_shapes)
        s->SetSelected(selected);
}

// Null for a line without a shape, such as a hidden one, and for an index past the last line.
PIdxShape* PIndex::GetLineShape(size_t line) const
{
    return line < m_lineShapes.size() ? m_lineShapes[line] : nullptr;
}

// ---- calculation ----

void PIndex::CreateShapes()
{
    // One slot for each line, hidden ones included, so that a line index finds its shape. With
    // three lines and the second hidden the slots are shape, null, shape, while m_shapes holds
    // two. evaluateLines compares this size with the number of lines.
    m_lineShapes.assign(m_params.GetLines().size(), nullptr);
    int k = 0;
    size_t i = 0;
    for (const PIndexParameter& line : m_params.GetLines()) {
        const size_t li = i++;
        if (line.m_hidden)
            continue;
        COLORREF colour = 0;
        // Only a line without a colour of its own uses up a default one. If the second of three
        // such lines has its own, the others get colours 0 and 1.
        if (styleHasColour(line.m_style))
            colour = line.m_color.IsInitialized() ? line.m_color.Get() : PUtilData::Instance()->GetLineColor(k++);
        std::unique_ptr<PIdxShape> shape;
        switch (line.m_style) {
        case kLine: shape = std::make_unique<PSimpleLine>(colour); break;
        case kColourStick: shape = std::make_unique<PColorStick>(); break;
        case kStick: shape = std::make_unique<PStick>(colour); break;
        case kPointDot: shape = std::make_unique<PPointDot>(colour); break;
        case kCircleDot: shape = std::make_unique<PCircleDot>(colour); break;
        case kCrossDot: shape = std::make_unique<PCrossDot>(colour); break;
        case kVolumeStick: shape = std::make_unique<PVolStick>(); break;
        default: break;
        }
        if (!shape)
            continue;
        m_lineShapes[li] = shape.get();
        AddShape(std::move(shape));
    }
}

void PIndex::Refresh(bool clear)
{
    if (m_params.GetType() == 0)
        m_params.InitByType(GetType());
    if (clear)
        clearPoints();
    if (m_data == nullptr)
        return;
    if (m_rect.IsInitialized() && !HasRange())
        defaultRange();
    if (m_shapes.empty())
        CreateShapes();
    const int bars = m_data->GetBarCount();
    for (auto& tool : m_tools) {
        // The two lists may differ in length; only pairs of date and value can become points.
        const size_t n = std::min(tool->dates.size(), tool->values.size());
        for (size_t j = 0; j < n; ++j) {
            const int p = m_data->FindBarOfDate(tool->dates[j]);
            // Stops at the first date without a bar instead of skipping it. Points are matched to
            // anchors by position, so a gap would put the later anchors in the wrong places.
            if (p < 0 || p >= bars)
                break;
            const PTPoint::PTIndexPoint point{m_data->GetBarIndex(p), tool->values[j]};
            // Points set by an earlier refresh are changed in place; adding them again would give
            // the tool duplicates.
            if (tool->GetPointCount() > static_cast<int>(j))
                tool->EditPoint(static_cast<int>(j), point);
            else
                tool->AddPoint(point);
        }
    }
    calculatePoints();
}

// Forces a full evaluation: clearPoints unsets m_pointsCurrent, which makes takeDataChanges answer
// kChangedAll.
void PIndex::Calculate()
{
    clearPoints();
    calculatePoints();
}

void PIndex::clearPoints()
{
    for (auto& s : m_shapes)
        s->ClearPoints();
    m_pointsCurrent = false;
    // The bar series seen last is let go (an indicator left without data would keep it
    // and its instruments' series alive).
    m_seenBars = nullptr;
    m_seenTicks = nullptr;
}

// Tells from which bar on the series changed since the last call, and notes the present version.
// Asking uses the change up: a caller that does not bring all points up to date must unset
// m_pointsCurrent, or the next call starts from a version the shapes never received.
int PIndex::takeDataChanges()
{
    PIdxTeckData* bars = m_data == nullptr ? nullptr : m_data->GetTeckData();
    const bool same = m_pointsCurrent && bars != nullptr && m_seenBars == bars;
    // Has to be asked before m_seenVersion is overwritten below. Another series object, or points
    // that are not current, means everything has changed.
    const int from = same ? bars->FirstBarChangedSince(m_seenVersion) : kChangedAll;
    m_seenBars = bars;
    m_seenVersion = bars == nullptr ? 0 : bars->GetSeriesVersion();
    m_seenTicks = nullptr;
    m_pointsCurrent = bars != nullptr;
    return from;
}

int PIndex::takeTickChanges()
{
    PIdxTickData* ticks = m_data == nullptr ? nullptr : m_data->GetTickData();
    const bool same = m_pointsCurrent && ticks != nullptr && m_seenTicks == ticks;
    const std::size_t changed = same ? ticks->FirstTickChangedSince(m_seenTickVersion) : 0;
    const int from = same ? static_cast<int>(std::min<std::size_t>(changed, INT_MAX)) : kChangedAll;
    m_seenTicks = ticks;
    m_seenTickVersion = ticks == nullptr ? 0 : ticks->GetWindowVersion();
    m_seenBars = nullptr;
    m_pointsCurrent = ticks != nullptr;
    return from;
}

void PIndex::calculatePoints()
{
    evaluateLines();
}

// Compares parameter values and formulas by position with the copies kept from the last
// evaluation. Names, styles and colours are not compared, so changing those alone does not lead to
// a full evaluation.
bool PIndex::sameLines() const
{
    const auto& params = m_params.GetParams();
    const auto& lines = m_params.GetLines();
    if (m_seenParams.size() != params.size() || m_seenLines.size() != lines.size())
        return false;
    for (size_t k = 0; k < params.size(); ++k)
        if (m_seenParams[k] != params[k].second.m_value)
            return false;
    for (size_t i = 0; i < lines.size(); ++i)
        if (m_seenLines[i].GetOrNull() != lines[i].m_formula.GetOrNull())
            return false;
    return true;
}

void PIndex::evaluateLines()
{
    if (m_data == nullptr || m_data->GetTeckData() == nullptr)
        return;
    std::vector<PIndexParameter>& lines = m_params.GetLines();
    // The shapes were not made for these lines, so their indices would not match. Nothing is
    // evaluated, and the next run starts in full.
    if (m_lineShapes.size() != lines.size()) {
        m_pointsCurrent = false;
        return;
    }
    if (!sameLines()) {
        // Other parameters or lines: every shape is filled again.
        m_pointsCurrent = false;
        m_seenParams.clear();
        for (const auto& param : m_params.GetParams())
            m_seenParams.push_back(param.second.m_value);
        m_seenLines.clear();
        for (const PIndexParameter& line : lines)
            m_seenLines.push_back(line.m_formula);
    }
    // Comes after the check of the lines, because unsetting m_pointsCurrent there is what turns
    // the answer into kChangedAll.
    const int from = takeDataChanges();
    PIdxData& data = *m_data;
    const PIndexCalculator::Series series{data.GetDateSeries(), data.GetOpenSeries(),  data.GetHighSeries(),
                                          data.GetLowSeries(),  data.GetCloseSeries(), data.GetVolSeries()};
    ++m_evaluations;
    if (from == kChangedAll) {
        for (auto& s : m_shapes)
            s->ClearPoints();
        m_calculator.Calculate(series);
    } else {
        m_calculator.Recalculate(series, from);
    }
    const size_t evaluated = m_calculator.GetEvaluatedLines();
    for (size_t i = 0; i < lines.size(); ++i) {
        PIdxShape* shape = m_lineShapes[i];
        if (shape == nullptr)
            continue;
        const PValue* value = m_calculator.GetLineResult(i);
        if (i >= evaluated || value == nullptr) {
            // The lines after a failed one show nothing.
            shape->ClearPoints();
            continue;
        }
        // The line's points before its first changed bar stay; a shape whose points also
        // depend on the bars (the volume sticks' sign) or feeds the signal takes them
        // again from the first changed bar of the data as well.
        const int lineFrom = from == kChangedAll ? kChangedAll : m_calculator.GetLineChangedFrom(i);
        // A plain number has no points. A PSimpleLine shows it as a constant; other shapes take
        // nothing from it.
        if (value->IsNumber()) {
            if (auto* simple = dynamic_cast<PSimpleLine*>(shape))
                simple->SetConstant(const_cast<PValue*>(value)->GetAsFloat());
        } else if (value->IsPointArray()) {
            // The earlier of the two bars wins: a line changed from bar 510 over data changed from
            // bar 500 is taken from 500. This needs kUnchanged to compare above the bar indices.
            takeLinePoints(i, *shape, *value, lineFrom == kChangedAll ? kChangedAll : std::min(lineFrom, from));
        } else {
            shape->ClearPoints();
        }
    }
    // A failed line leaves the next evaluation to calculate in full.
    if (evaluated < lines.size())
        m_pointsCurrent = false;
}

void PIndex::takeLinePoints(size_t i, PIdxShape& shape, const PValue& value, int from)
{
    const PIndexParameter& line = m_params.GetLines()[i];
    const auto& points = value.GetPointArray();
    size_t skip = 0;
    int rsiIndex = -1;
    // The first n - 2 points of an RSI line are left out, n being the parameter with the same
    // number as the line. RSI1 with 6 skips 4 points; a missing parameter counts as 2 and skips
    // none.
    if (m_params.GetName() == "RSI" && (line.m_name == "RSI1" || line.m_name == "RSI2" || line.m_name == "RSI3")) {
        rsiIndex = line.m_name[3] - '1';
        const auto& params = m_params.GetParams();
        const int n = rsiIndex < static_cast<int>(params.size()) ? params[static_cast<size_t>(rsiIndex)].second.m_value : 2;
        skip = static_cast<size_t>(std::max(0, n - 2));
    }
    // Only the first RSI line feeds the signal. A line called RSI1 in an indicator with another
    // name resets it, so no marks of an earlier indicator remain.
    if (rsiIndex == 0 && m_signal != nullptr)
        feedSignal(points, skip, from);
    else if (line.m_name == "RSI1" && m_signal != nullptr)
        m_signal->Reset();
    // Tested after the signal was served: the line may be unchanged while something else reset or
    // fed the signal, which then needs the values again.
    if (from == kUnchanged)
        return;
    size_t k = skip;
    if (from == kChangedAll) {
        shape.ClearPoints();
        // The skip is capped at the number of points, since the unsigned subtraction would wrap: 3
        // points with a skip of 4 reserve 0.
        shape.ReservePoints(points.size() - std::min(skip, points.size()));
    } else {
        shape.DropPointsFrom(from);
        // Restarts where the dropped points began, but never before the skipped lead.
        k = std::max(k, PositionOfBar(points, from));
    }
    if (dynamic_cast<PVolStick*>(&shape) == nullptr) {
        for (; k < points.size(); ++k)
            shape.AddPoint(points[k]);
        return;
    }
    // A volume stick is negative under a falling bar.
    if (k >= points.size())
        return;
    PIdxData& data = *m_data;
    BarPositions positions(data, points[k].index);
    for (; k < points.size(); ++k) {
        PTPoint::PTIndexPoint p = points[k];
        // A volume of 1200 on a bar with open 10 and close 9 becomes -1200; equal open and close
        // keep it positive.
        const PTTeckData bar = data.GetBar(positions.of(p.index));
        if (bar.open > bar.close)
            p.value = -p.value;
        shape.AddPoint(p);
    }
}

void PIndex::feedSignal(const std::vector<PTPoint::PTIndexPoint>& points, size_t skip, int from)
{
    PRSIsignal& signal = *m_signal;
    const int count = static_cast<int>(points.size());
    // The signal continues from the state before the newest value this indicator fed it
    // when nothing else fed or reset it since and nothing before that value changed;
    // otherwise it is fed the whole line again.
    const bool resume = from != kChangedAll && m_markedSignal == m_signal &&
                        signal.GetChangeCount() == m_signalChanges && from >= m_signalMark.bar;
    if (resume && from == kUnchanged)
        return;
    size_t k = skip;
    if (resume) {
        signal.Resume(m_signalMark, count);
        // The mark holds the state before the newest value fed, so that value is fed again
        // together with those after it.
        k = std::max(k, PositionOfBar(points, m_signalMark.bar));
    } else {
        signal.Reset();
    }
    // No mark is valid until the newest value has been reached. If its bar has no position, the
    // next run feeds the whole line.
    m_markedSignal = nullptr;
    PIdxData& data = *m_data;
    BarPositions positions(data, k < points.size() ? points[k].index : 0);
    for (; k < points.size(); ++k) {
        const PTPoint::PTIndexPoint p = points[k];
        const int pos = positions.of(p.index);
        if (pos < 0)
            continue;
        // Marked just before the newest value, the one that changes while its bar is still
        // forming. With the last point on bar 499, a change from 499 on feeds only that bar and
        // later ones, while a change from 498 on starts over.
        if (k + 1 == points.size()) {
            m_signalMark = signal.MarkBefore(p.index, count);
            m_markedSignal = m_signal;
        }
        // The signal takes the price and time of the bar only for a value that records a
        // signal: the bar is read for those alone.
        const PTTeckData bar = signal.Records(p.value) ? data.GetBar(pos) : PTTeckData{};
        signal.AddValue(p.index, p.value, static_cast<float>(bar.close), count, static_cast<int>(bar.time.year),
                        static_cast<int>(bar.time.month), static_cast<int>(bar.time.day),
                        static_cast<int>(bar.time.hour), static_cast<int>(bar.time.minute));
    }
    // Noted after this indicator's own feeding, so a different count next time means that
    // something else touched the signal.
    m_signalChanges = signal.GetChangeCount();
}

// ---- drawing, hits ----

bool PIndex::Draw(DeviceContext& dc)
{
    auto* util = PUtilData::Instance();
    int k = 0;
    size_t li = 0;
    // Counts the default colours as CreateShapes does: only visible lines with a coloured style
    // and no colour of their own take one. With m_sharedColors the next colour comes from
    // PUtilData instead of the local counter.
    for (const PIndexParameter& line : m_params.GetLines()) {
        PIdxShape* shape = GetLineShape(li++);
        if (line.m_hidden || shape == nullptr || !styleHasColour(line.m_style) || line.m_color.IsInitialized())
            continue;
        shape->SetLineColor(m_sharedColors ? util->NextLineColor() : util->GetLineColor(k++));
    }
    const int type = GetType();
    if (m_sharedColors && (type == 9 || type == 6) && !m_shapes.empty())
        m_shapes.front()->SetLineColor(util->NextLineColor());
    // Drawn from back to front: reference lines, shapes, then tools. HitTest asks in the reverse
    // order, so the item on top is the one hit.
    for (auto& l : m_refLines)
        l->Draw(dc);
    for (auto& s : m_shapes) {
        s->SetDecimals(m_display->ShownDecimals());
        s->Draw(dc);
    }
    for (auto& t : m_tools)
        t->Draw(dc);
    return true;
}

int PIndex::HitTest(const TPoint& point)
{
    // Packs a hit into one int: the kind from bit 24, the position plus one in bits 16 to 23, and
    // the item's own answer in the low 16 bits. Tool 0 answering 3 gives 0x02010003. A position or
    // answer that does not fit its field is stored as 0, leaving the kind intact.
    auto code = [](unsigned kind, size_t position, int r) {
        const unsigned k = position + 1 < 256 ? static_cast<unsigned>(position + 1) : 0u;
        const unsigned p = r >= 0 && r <= 65535 ? static_cast<unsigned>(r) : 0u;
        return static_cast<int>((kind << 24) | (k << 16) | p);
    };
    // Counting down this way works for an unsigned index and for an empty list.
    for (size_t i = m_tools.size(); i-- > 0;)
        if (int r = m_tools[i]->HitTest(point))
            return code(2, i, r);
    for (size_t i = m_shapes.size(); i-- > 0;)
        if (int r = m_shapes[i]->HitTest(point))
            return code(1, i, r);
    for (size_t i = m_refLines.size(); i-- > 0;)
        if (int r = m_refLines[i]->HitTest(point))
            return code(3, i, r);
    return 0;
}

// ---- values ----

std::string PIndex::FormatValue(float x, int decimals)
{
    if (x > -1e-10f && x < 1e-10f)
        return "0.00";
    // Must come before the scaling below, which converts to an integer; that conversion is
    // undefined for infinity and NaN.
    if (!std::isfinite(x))
        return platform::formatNumber(x);
    // Small values keep three significant digits and ignore the decimals asked for. 0.012345 is
    // multiplied by ten twice to 1.2345, so e = 2; scaled is 123.45, n is 123, and 123 * 10^-4
    // gives 0.0123.
    if (std::fabs(x) <= 1.0f) {
        int e = 0;
        while (std::fabs(x) < 1.0f && e < 60) {
            x *= 10;
            ++e;
        }
        const float scaled = x * 100.0f;
        const long long n = static_cast<long long>(scaled > 0 ? scaled + 0.5f : scaled - 0.5f);
        return platform::formatNumber(static_cast<double>(n) * std::pow(10.0L, -(e + 2)));
    }
    return platform::formatFixed(x, std::clamp(decimals, 0, 15));
}

bool PIndex::GetValueText(const PValue& value, int selectedBar, std::string& text) const
{
    if (value.IsNumber()) {
        text = FormatValue(const_cast<PValue&>(value).GetAsFloat(), m_display->Decimals);
        return true;
    }
    if (!value.IsPointArray())
        return false;
    const auto& points = value.GetPointArray();
    if (points.empty())
        return false;
    // With no bar selected the newest value is shown.
    if (selectedBar < 0) {
        text = FormatValue(points.back().value, m_display->Decimals);
        return true;
    }
    // Relies on points in ascending bar order. A bar without a point returns false and leaves the
    // text as it was, rather than showing a neighbour's value.
    auto it = std::lower_bound(points.begin(), points.end(), selectedBar,
                               [](const PTPoint::PTIndexPoint& p, int bar) { return p.index < bar; });
    if (it == points.end() || it->index != selectedBar)
        return false;
    text = FormatValue(it->value, m_display->Decimals);
    return true;
}

bool PIndex::GetBarPoint(int selectedBar, TPoint& point) const
{
    try {
        // A negative bar stands for the newest one; with no data that gives -1 and the test below
        // ends the call.
        const int bar = selectedBar >= 0 ? selectedBar : GetDataCount() - 1;
        if (bar < 0 || m_data == nullptr || !m_rect.IsInitialized())
            return false;
        const int type = m_periodType.Get();
        // Writes the point only if the conversion to the screen succeeds, then moves it half a bar
        // to the right: a bar width of 4 adds 2.
        auto centre = [&](PTPoint p) {
            if (!p.ToScreen(m_dataRect, m_rect.Get()))
                return false;
            point = p.Screen();
            point.x = static_cast<int>(point.x + m_barWidth.Get() * 0.5);
            return true;
        };
        if (type != 0 && type != 1) {
            const int p = m_data->FindBarPos(bar);
            if (p >= 0 && p < m_data->GetBarCount()) {
                const auto& closes = m_data->GetCloseSeries().GetPointArray();
                if (static_cast<size_t>(p) < closes.size())
                    return centre(PTPoint(closes[static_cast<size_t>(p)].index, closes[static_cast<size_t>(p)].value));
            }
            // A bar without a close may still get its horizontal place, but the result stays false
            // because its height comes from value 0 and not from a price.
            centre(PTPoint(bar, 0.0f));
            return false;
        }
        if (m_shapes.empty() || bar >= m_shapes.front()->GetPointCount())
            return false;
        const PTPoint p = m_shapes.front()->GetPoint(bar);
        return centre(PTPoint(p.Data()));
    } catch (const std::exception&) {
        return false;
    }
}

// ---- persistence ----

std::optional<std::filesystem::path> PIndex::InstrumentFile() const
{
    // The time line (type 0) carries neither tools nor reference lines.
    if (m_stocks.empty() || GetType() == 0)
        return std::nullopt;
    const std::string folder = PModulePath::Folder();
    return InstrumentFilePath(folder, m_stocks.front());
}

// Names the sections of this indicator in the instrument file. Period type 5 with indicator 31
// gives "5.31"; period type 4 with count 10 gives "4.10.31". Stored tools and lines are found only
// under the same key, so changing its form hides those already saved.
std::string PIndex::SectionKey() const
{
    const int type = m_periodType.Get();
    const bool short_ = type == 2 || type == 3 || (type >= 5 && type <= 9);
    if (short_)
        return std::to_string(type) + "." + std::to_string(GetType());
    return std::to_string(type) + "." + std::to_string(m_periodCount.Get()) + "." + std::to_string(GetType());
}

void PIndex::SaveAidShapes()
{
    const auto path = InstrumentFile();
    if (!path)
        return;
    if (!usableFile(*path))
        return;
    try {
        platform::IniFile ini(*path);
        platform::IniFile::Batch batch(ini);
        const std::string list = SectionKey() + ".AidShapes";
        // Only complete tools are written: one still being placed has not all its
        // anchors yet. Completeness is read from the persistent lists, which a tool
        // loaded before its bars arrived already holds in full.
        ini.writeInt(list, "count", std::count_if(m_tools.begin(), m_tools.end(),
                                                  [](const auto& tool) { return tool->IsStoredComplete(); }));
        // Numbers the written tools without gaps: if the second of three is incomplete, the
        // sections are 0 and 1 and the count is 2. The reader goes by that count.
        int written = 0;
        for (const auto& tool : m_tools) {
            if (!tool->IsStoredComplete())
                continue;
            const std::string section = list + "." + std::to_string(written++);
            tool->SaveToIni(ini, section);
            ini.writeString(section, "points data", tool->GetPointsDataText());
        }
    } catch (const std::exception&) {
        // A file that cannot be written loses no tool in memory.
    }
}

void PIndex::LoadAidShapes()
{
    // Cleared before any return, so tools of another instrument do not stay when there is no file
    // to read.
    ClearAidShapes();
    const auto path = InstrumentFile();
    if (!path)
        return;
    if (!usableFile(*path))
        return;
    try {
        platform::IniFile ini(*path);
        readAidShapes(ini);
    } catch (const std::exception&) {
    }
}

void PIndex::readAidShapes(const platform::IniFile& ini)
{
    try {
        const std::string list = SectionKey() + ".AidShapes";
        // The count comes from a file that may have been edited, so it is limited before it drives
        // the loop.
        const int count = clampInt(ini.readIntLenient(list, "count", 0), 0, kMaxTools);
        for (int i = 0; i < count; ++i) {
            const std::string section = list + "." + std::to_string(i);
            if (!ini.sectionExists(section))
                continue;
            const int id = ini.readIntLenient(section, "ID", 0);
            std::unique_ptr<PAidShape> tool;
            if (id == AST_TEXT) {
                platform::gdi::Font font;
                font.faceName = ini.readString(section, "font name", "");
                font.charset = clampInt(ini.readIntLenient(section, "charset", 0), 0, 255);
                font.size = clampInt(ini.readIntLenient(section, "font size", 0), PAidShapeText::kMinFontSize,
                                     PAidShapeText::kMaxFontSize);
                font.bold = ini.readBool(section, "bold", false);
                font.italic = ini.readBool(section, "italic", false);
                font.underline = ini.readBool(section, "under line", false);
                font.strikeOut = ini.readBool(section, "strike out", false);
                // Keeps the low 24 bits, the colour itself: 0xFF123456 becomes 0x123456.
                const COLORREF colour = static_cast<COLORREF>(ini.readIntLenient(section, "color", 0)) & 0xFFFFFFu;
                tool = CreateAidShapeText(ini.readString(section, "text", ""), font, colour);
            } else {
                tool = CreateAidShape(id);
                if (tool) {
                    tool->SetColor(static_cast<COLORREF>(ini.readIntLenient(section, "color", 0)) & 0xFFFFFFu);
                    // A missing width reads as 0 and becomes 1.
                    tool->SetLineWidth(clampInt(ini.readIntLenient(section, "line width", 0), 1, 5));
                }
            }
            // An ID that yields no tool drops this entry only; the ones after it are still read.
            if (!tool)
                continue;
            tool->SetPointsDataText(ini.readString(section, "points data", ""));
            // Anchors beyond the tool's count would keep it from ever being drawn.
            const size_t anchors = static_cast<size_t>(tool->GetAnchorCount());
            if (tool->dates.size() > anchors) {
                tool->dates.resize(anchors);
                tool->values.resize(anchors);
            }
            // Sets the owner and the current rectangles. The tool holds dates and values so far;
            // its bar points are made in Refresh.
            AddAidShape(std::move(tool));
        }
    } catch (const std::exception&) {
        // A broken file keeps what was sound.
    }
}

void PIndex::SaveReferenceLines()
{
    const auto path = InstrumentFile();
    if (!path)
        return;
    if (!usableFile(*path))
        return;
    try {
        platform::IniFile ini(*path);
        platform::IniFile::Batch batch(ini);
        const std::string section = SectionKey() + ".RefLines";
        ini.writeInt(section, "count", static_cast<long long>(m_refLines.size()));
        for (size_t i = 0; i < m_refLines.size(); ++i)
            ini.writeString(section, "RefLine" + std::to_string(i), m_refLines[i]->GetValueText());
    } catch (const std::exception&) {
    }
}

void PIndex::LoadReferenceLines()
{
    ClearReferenceLines();
    const auto path = InstrumentFile();
    if (!path)
        return;
    try {
        // A file left alone reads as one without lines: RSI still gets its defaults.
        std::optional<platform::IniFile> file;
        if (usableFile(*path))
            file.emplace(*path);
        readReferenceLines(file ? &*file : nullptr);
    } catch (const std::exception&) {
    }
}

// A null file reads as one without lines.
void PIndex::readReferenceLines(const platform::IniFile* file)
{
    try {
        const std::string section = SectionKey() + ".RefLines";
        const int count = file ? clampInt(file->readIntLenient(section, "count", 0), 0, kMaxReferenceLines) : 0;
        // Type 31 gets lines at 70 and 30 when none are stored. A stored count of 0 looks the
        // same, so the two lines also return after all were removed and saved.
        if (GetType() == 31 && count == 0) {
            AddReferenceLine(std::make_unique<PReferenceLine>("70"));
            AddReferenceLine(std::make_unique<PReferenceLine>("30"));
            return;
        }
        for (int i = 0; i < count; ++i) {
            // The file pointer is not null here: without a file the count is 0 and the loop does
            // not run.
            auto line = std::make_unique<PReferenceLine>(file->readString(section, "RefLine" + std::to_string(i), ""));
            if (!line->GetValue())
                continue; // a bad reference line is skipped
            AddReferenceLine(std::move(line));
        }
    } catch (const std::exception&) {
    }
}

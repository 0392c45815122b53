// The technical chart's commands: pane count, period, indicators, bar chart, parameters,
// relative coordinates, the Delete key and the palette's clear action.
#include "PTechChart.h"

#include "PIndexMenuTable.h"
#include "PTechChartTypes.h"

#include <PAidShape.h>
#include <PClientArea.h>
#include <PIdxData.h>
#include <PIdxDrawArea.h>
#include <PIndex.h>
#include <PIndexCatalogue.h>
#include <PIndexParameters.h>
#include <PRSIsignal.h>
#include <PTechIndex.h>

#include <platform/base/Numbers.h>

using namespace techchart;

namespace {

// Turns a dialog's answer into a count from 1 to 1000000. A missing answer, text that does not
// parse and a number outside that range all give nullopt, so callers have one failure case to
// test: "5" gives 5, "0" gives nullopt.
std::optional<int> positiveInt(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    const auto v = platform::parseInt(*text);
    // The range is tested on the parsed value before the cast, so a huge number cannot be cut down
    // to a plausible int.
    const int n = v && *v > 0 && *v <= 1000000 ? static_cast<int>(*v) : 0;
    if (n <= 0)
        return std::nullopt;
    return n;
}
} // namespace

// True means the id belongs to the chart, even when the command then finds nothing to do; ids 4, 5
// and 9 are claimed without any action. False is left for ids that no case or range below covers.
bool PTechChart::ExecuteCommand(int id)
{
    switch (id) {
    case 4:
    case 5:
    case 9:
        return true;
    case 7:
    case 8: {
        // Id 7 steps up and id 8 steps down through codes 2 to 14, wrapping at both ends: 14 + 1 =
        // 15 becomes 2, and 2 - 1 = 1 becomes 14.
        int code = m_ops.PeriodType() + (id == 7 ? 1 : -1);
        if (code > 14)
            code = 2;
        if (code < 2)
            code = 14;
        periodCommand(code, m_ops.PeriodCount());
        return true;
    }
    case 16:
        if (dialogs.togglePalette)
            dialogs.togglePalette();
        return true;
    case 17:
        deleteSelectedTool();
        return true;
    case 19:
        referenceLinesCommand();
        return true;
    case 20:
        parametersCommand();
        return true;
    case 21:
        if (dialogs.marketProfile) {
            PClientArea* a = area();
            PIdxData* data = nullptr;
            // The data comes from the first indicator of the top pane. With no pane or no
            // indicator the callback still runs, with a null pointer.
            if (a != nullptr && !a->GetDrawAreas().empty() && !a->GetDrawAreas()[0]->GetIndexes().empty())
                data = a->GetDrawAreas()[0]->GetIndexes()[0]->GetData();
            dialogs.marketProfile(data);
        }
        return true;
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
        // Ids 31 to 35 map to codes 9 to 13, and the current count is kept.
        periodCommand(9 + (id - 31), m_ops.PeriodCount());
        return true;
    case 36:
        // Code 14 takes its count from the user. A cancelled or unusable answer leaves the period
        // as it was.
        if (dialogs.askDays)
            if (auto n = positiveInt(dialogs.askDays()))
                periodCommand(14, *n);
        return true;
    case 37:
    case 38:
    case 39:
    case 40:
    case 41:
    case 42: {
        // Id 37 picks code 2 and id 42 picks code 8. Code 4 is skipped because command 43 sets it,
        // with a count of its own.
        static constexpr int kCodes[] = {2, 3, 5, 6, 7, 8};
        periodCommand(kCodes[id - 37], m_ops.PeriodCount());
        return true;
    }
    case 43:
        if (dialogs.askMinutes)
            if (auto n = positiveInt(dialogs.askMinutes()))
                periodCommand(4, *n);
        return true;
    case 4098:
        barChartCommand();
        return true;
    default:
        break;
    }
    // Id 22 asks for 1 pane and id 30 for 9.
    if (id >= 22 && id <= 30) {
        setPaneCount(id - 21);
        return true;
    }
    // The indicator type is the id less 4097, so 4099 is type 2. Id 4098 would be type 1, but the
    // switch has already taken it for the bar chart.
    if (id >= 4099 && id <= 16384) {
        indicatorCommand(id - 4097);
        return true;
    }
    return false;
}

void PTechChart::periodCommand(int code, int count)
{
    // Every indicator reloads its tools for the new period.
    dropTools();
    // The selected tool is kept as a list position, which could name a different tool once the
    // lists are reloaded.
    m_selectedTool = -1;
    m_ops.ChangePeriod(code, count);
}

// Brings the chart to n panes, from 1 to 9, by removing or adding at the end, so pane 0 with the
// price chart survives. Nothing happens when the count already matches, so the selection is kept
// in that case.
void PTechChart::setPaneCount(int n)
{
    PClientArea* a = area();
    if (a == nullptr || n < 1 || n > 9 || PaneCount() == n)
        return;
    // Tools, selection and active pane are let go before any pane is removed, because they may
    // refer to a pane that is about to disappear.
    dropTools();
    a->DeselectShapes();
    m_selectedIndex.Clear();
    m_targetIndex.Clear();
    m_selectedTool = -1;
    clearActivePane();
    std::optional<PIndexRange> range;
    try {
        range = a->GetRange();
    } catch (...) {
        // No range yet: new panes take theirs when the view sets one.
    }
    while (PaneCount() > n)
        a->RemoveDrawArea(PaneCount() - 1);
    PRSIsignal* signal = m_ops.Signal();
    while (PaneCount() < n) {
        // Taken before the pane is added, this is the number the new pane will have, and it
        // decides the default indicator. Going from 2 panes to 4 adds numbers 2 and 3.
        const int number = PaneCount();
        auto pane = std::make_unique<PIdxDrawArea>(false, false, kRightAxisWidth, 9, 1, false);
        pane->SetStocks(a->GetStocks());
        pane->SetPeriod(m_ops.PeriodType(), m_ops.PeriodCount());
        if (range)
            pane->SetRange(range->firstBar, range->barWidth, range->barGap);
        pane->SetSelectedBar(m_ops.SelectedBar());
        // The raw pointer is taken before the move empties the unique_ptr. The chart owns the pane
        // from then on, and the indicator is added to it there.
        PIdxDrawArea* raw = pane.get();
        a->AddDrawArea(std::move(pane));
        raw->AddIndex(MakeIndex(techmenu::DefaultPaneType(number), signal));
    }
    // The last pane becomes the active one. A chart with a single pane has no active pane, since
    // the price pane is not used as one.
    if (PaneCount() > 1)
        setActivePane(PaneCount() - 1);
    m_viewNumber = n;
    m_ops.UpdateSelection();
    m_ops.Redraw();
}

// Puts an indicator on the chart by its display kind: a price chart type replaces what the top
// pane shows, an overlay is added to the top pane, and any other type goes into the active lower
// pane. Unknown types are ignored.
void PTechChart::indicatorCommand(int type)
{
    PClientArea* a = area();
    if (a == nullptr || a->GetDrawAreas().empty() || !IsKnownType(type))
        return;
    PRSIsignal* signal = m_ops.Signal();
    const int kind = PIndexParameters::DisplayKindOf(type);
    PIdxDrawArea* price = a->GetDrawAreas()[0];
    if (kind == kPriceChart) {
        dropTools();
        // Choosing a price chart type ends bar mode; barChartCommand relies on this and sets the
        // flag again afterwards.
        if (signal != nullptr)
            signal->barChart = false;
        if (m_ops.OverlayCount() == 0) {
            if (type == kKLine) {
                price->ReplaceIndexType(0, kKLine, signal);
            } else {
                // A type other than the K-line is made without the signal object, so a checked RSI
                // signal is switched off with it.
                price->ReplaceIndexType(0, type, nullptr);
                if (m_rsiChecked)
                    signalOff();
            }
        } else {
            // With overlays present, every index in the price pane takes the new type, and none of
            // them is given the signal object.
            const int count = static_cast<int>(price->GetIndexes().size());
            for (int i = count - 1; i >= 0; --i)
                price->ReplaceIndexType(i, type, nullptr);
        }
    } else if (kind == kOverlay) {
        dropTools();
        if (m_ops.OverlayCount() > 0)
            m_ops.RemoveAllOverlays();
        // The pane is fetched again after the overlays are removed, instead of relying on the
        // pointer taken before.
        price = a->GetDrawAreas()[0];
        price->AddIndex(MakeIndex(type, type == 4 ? signal : nullptr));
    } else {
        // These types need a lower pane. Asking for two panes also makes the new one active, which
        // the next step depends on.
        if (PaneCount() < 2)
            setPaneCount(2);
        if (PIdxDrawArea* active = ActivePane()) {
            // A type that is already shown is not added twice. Returning here leaves the tools,
            // the selection and the saved layout alone.
            if (HasIndexType(type))
                return;
            dropTools();
            if (!active->GetIndexes().empty())
                active->ReplaceIndexType(0, type, signal);
            else
                active->AddIndex(MakeIndex(type, signal));
            // The replaced indicator may have been the RSI, and the signal does not stay on
            // without one.
            if (!HasIndexType(kRsi))
                signalOff();
            SaveChartLayout(true);
        }
    }
    m_ops.UpdateSelection();
    m_ops.Redraw();
}

void PTechChart::barChartCommand()
{
    PRSIsignal* signal = m_ops.Signal();
    if (signal == nullptr || signal->barChart)
        return;
    indicatorCommand(kKLine);
    // Set after indicatorCommand, which clears the flag for every price chart type. In the other
    // order the bar chart would be lost at once.
    signal->barChart = true;
    m_ops.UpdateSelection();
    m_ops.Redraw();
}

void PTechChart::parametersCommand()
{
    PIndex* index = SelectedIndex();
    if (index == nullptr)
        return;
    if (index->GetParameters().GetParams().empty()) {
        if (dialogs.message)
            dialogs.message("This index has no param.");
        return;
    }
    if (!dialogs.editParameters)
        return;
    // The callback keeps a reference, not the pointer, and resolves it when it runs. If the
    // indicator is gone by then, the callback does nothing.
    const PIndexRef ref = m_selectedIndex;
    dialogs.editParameters(*index, [this, ref] {
        PIndex* i = ref.Resolve(area());
        if (i == nullptr)
            return;
        // The values are recalculated before the layout and the redraw, so that both work from the
        // new parameters.
        i->Calculate();
        if (PClientArea* a = area())
            a->Relayout();
        m_ops.UpdateSelection();
        m_ops.Redraw();
    });
}

void PTechChart::deleteSelectedTool()
{
    PIndex* target = TargetIndex();
    if (target == nullptr || m_selectedTool < 0)
        return;
    target->RemoveAidShape(m_selectedTool);
    dropTools();
    m_selectedTool = -1;
    m_ops.Redraw();
}

// Takes the same route as the menu, so tag 3 becomes command 24 and gives 3 panes. Tags outside 1
// to 9 are dropped, as they would reach other commands.
void PTechChart::ViewNumberClick(int tag)
{
    if (tag < 1 || tag > 9)
        return;
    ExecuteCommand(tag + 21);
    // Reducing the pane count can remove the RSI, and its signal is then switched off.
    if (!HasIndexType(kRsi)) {
        signalOff();
        m_ops.Redraw();
    }
    SaveChartLayout(false);
}

void PTechChart::SetRelativeCoord(bool relative)
{
    PClientArea* a = area();
    if (a == nullptr || a->GetDrawAreas().empty())
        return;
    a->GetDrawAreas()[0]->SetRelativeCoord(relative);
    m_ops.Redraw();
}

bool PTechChart::RelativeCoord() const
{
    PClientArea* a = area();
    return a != nullptr && !a->GetDrawAreas().empty() && a->GetDrawAreas()[0]->IsRelativeCoord();
}

// ---- keys ----

void PTechChart::KeyDelete()
{
    PClientArea* a = area();
    if (a == nullptr)
        return;
    // A selected indicator takes precedence over a selected tool. The tool is deleted only when no
    // indicator is selected.
    if (PIndex* selected = SelectedIndex()) {
        const int pane = m_selectedIndex.Pane();
        const int position = m_selectedIndex.Position();
        const auto panes = a->GetDrawAreas();
        if (pane == 0) {
            if (position <= 0)
                return; // the main price chart stays
            dropTools();
            // Overlays are numbered without the main chart, so position 2 in the pane is overlay
            // 1. With no overlays, the index is removed from the pane directly.
            if (m_ops.OverlayCount() == 0) {
                panes[0]->RemoveIndex(position);
                m_ops.UpdateSelection();
            } else {
                m_ops.RemoveOverlay(position - 1);
            }
            m_selectedIndex.Clear();
            m_targetIndex.Clear();
            m_selectedTool = -1;
            m_ops.Redraw();
        } else if (panes[static_cast<size_t>(pane)]->GetIndexes().size() > 1) {
            // Reached only when the pane holds more than one indicator, so a lower pane is never
            // emptied by the key.
            dropTools();
            panes[static_cast<size_t>(pane)]->RemoveIndex(position);
            m_selectedIndex.Clear();
            m_targetIndex.Clear();
            m_selectedTool = -1;
            m_ops.UpdateSelection();
            m_ops.Redraw();
        }
        (void)selected;
        return;
    }
    deleteSelectedTool();
}

// ---- drawings ----

void PTechChart::ClearDrawings()
{
    // Without a confirm callback nothing is cleared, just as when the user declines.
    if (!dialogs.confirm || !dialogs.confirm("Are you sure?"))
        return;
    if (PClientArea* a = area())
        a->ClearAidShapes();
    dropTools();
    m_selectedTool = -1;
    m_ops.Redraw();
}

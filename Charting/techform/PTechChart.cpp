// The technical chart's logic: the default panes, the helpers on the panes and the
// selection it holds.
#include "PTechChart.h"

#include "PChartLayoutFile.h"
#include "PTechChartTypes.h"

#include <PAidShape.h>
#include <PClientArea.h>
#include <PIdxDrawArea.h>
#include <PIndex.h>
#include <PIndexCatalogue.h>
#include <PRSIsignal.h>
#include <PTechIndex.h>

using namespace techchart;

// The view is held by reference and must outlive this object. The layout path is only a default;
// layoutFile is public and can be pointed elsewhere.
PTechChart::PTechChart(PTechViewOps& ops) : layoutFile(chartlayout::ChartIniPath()), m_ops(ops) {}

// Asked of the view on each call and possibly null, so the callers test it before use.
PClientArea* PTechChart::area() const { return m_ops.ClientArea(); }

// ---- helpers on the panes ----

int PTechChart::PaneCount() const
{
    PClientArea* a = area();
    // 0 means either no client area or an area without panes.
    return a == nullptr ? 0 : static_cast<int>(a->GetDrawAreas().size());
}

bool PTechChart::HasIndexType(int type) const
{
    PClientArea* a = area();
    if (a == nullptr)
        return false;
    for (PIdxDrawArea* pane : a->GetDrawAreas())
        for (PIndex* index : pane->GetIndexes())
            if (index->GetType() == type)
                return true;
    return false;
}

std::unique_ptr<PIndex> PTechChart::MakeIndex(int type, PRSIsignal* signal)
{
    std::unique_ptr<PIndex> index;
    // The K-line takes the signal in its constructor, the tower line gets none, and other types
    // receive it through SetRSIsignal. The signal is passed as a plain pointer and stays owned
    // elsewhere.
    if (type == kTower)
        index = std::make_unique<PTLine>();
    else if (type == kKLine)
        index = std::make_unique<PKLine>(signal);
    else
        index = std::make_unique<PIndex>(type, 9, 1);
    if (type != kTower && type != kKLine)
        index->SetRSIsignal(signal);
    return index;
}

bool PTechChart::IsKnownType(int type)
{
    // Accepts 2 to 4096, so type 1 is refused here even though the indicator menu lists it.
    if (type <= 1 || type > 4096)
        return false;
    // These two have classes of their own in MakeIndex, so they pass without a catalogue entry.
    if (type == kKLine || type == kTower)
        return true;
    // A named type with lines in the catalogue (what its parameters would be built from;
    // building them compiles every line's formula).
    const PIndexDefinition* definition = PIndexCatalogue::Find(type);
    return definition != nullptr && !definition->m_name.empty() && !definition->m_lines.empty();
}

// Each accessor resolves its reference anew and may return null, so test the result on every call
// and do not keep it across commands.
PIndex* PTechChart::SelectedIndex() const { return m_selectedIndex.Resolve(area()); }
PIndex* PTechChart::TargetIndex() const { return m_targetIndex.Resolve(area()); }
PIdxDrawArea* PTechChart::ActivePane() const { return m_activePane.Resolve(area()); }
PAidShape* PTechChart::ToolBeingPlaced() const { return m_placing.Resolve(area()); }
PAidShape* PTechChart::GrabbedTool() const { return m_grabbed.Resolve(area()); }

void PTechChart::setActivePane(int pane)
{
    PClientArea* a = area();
    if (a == nullptr)
        return;
    // The old pane must be deselected before the reference is replaced, since ActivePane resolves
    // through it. A pane that is already gone resolves to null and is skipped.
    if (PIdxDrawArea* old = ActivePane())
        old->SetSelected(false);
    // A number outside the panes leaves an empty reference, so no pane is active afterwards.
    m_activePane = PPaneRef::At(*a, pane);
    if (PIdxDrawArea* now = ActivePane())
        now->SetSelected(true);
}

void PTechChart::clearActivePane()
{
    if (PIdxDrawArea* old = ActivePane())
        old->SetSelected(false);
    m_activePane.Clear();
}

void PTechChart::dropTools()
{
    // Only the references are cleared; the tools themselves are not deleted here. The grab code
    // describes the grabbed tool, so it is reset with it.
    m_placing.Clear();
    m_grabbed.Clear();
    m_grabCode = 0;
}

void PTechChart::ContractChanged()
{
    // The selected indicator and the active pane are kept; their references check themselves when
    // resolved.
    dropTools();
    m_selectedTool = -1;
}

void PTechChart::signalOff()
{
    // The switch is held in three places, the menu check, the signal object and the frame's flag,
    // and they must change together. The signal object may be absent.
    m_rsiChecked = false;
    if (PRSIsignal* s = m_ops.Signal())
        s->signalsOn = false;
    m_ops.SetFrameRsiFlag(false);
}

// ---- creation ----

void PTechChart::BuildDefaultPanes()
{
    PClientArea* a = area();
    if (a == nullptr)
        return;
    PRSIsignal* signal = m_ops.Signal();
    auto price = std::make_unique<PIdxDrawArea>(false, false, kRightAxisWidth, 9, 1, true);
    price->AddIndex(std::make_unique<PKLine>(signal));
    a->AddDrawArea(std::move(price));
    // The price pane was added first as pane 0, so these become panes 1 and 2.
    for (int type : {77, 17}) {
        auto pane = std::make_unique<PIdxDrawArea>(false, false, kRightAxisWidth, 9, 1, false);
        pane->AddIndex(MakeIndex(type, signal));
        a->AddDrawArea(std::move(pane));
    }
    // The last pane is made active: with three panes that is number 2, type 17. This has to follow
    // the additions because the reference is taken from the panes present now.
    setActivePane(PaneCount() - 1);
}

// The technical chart's mouse: selecting panes, indicators and drawing tools, placing a
// new tool, dragging a grabbed one, and the double click.
#include "PTechChart.h"

#include <PAidShape.h>
#include <PClientArea.h>
#include <PIdxData.h>
#include <PIdxDrawArea.h>
#include <PIndex.h>

#include <cmath>

namespace {

// The parts of a hit code. The defaults mean that nothing was hit. Item and tool count from 1, so
// 0 stands for none and callers subtract 1 to get a list position.
struct HitParts {
    int region = 0;
    int pane = -1;       // the pane the point is in or on the border below
    bool inside = false; // inside the pane, not on its border
    int item = 0;        // 1-based indicator position
    int kind = 0;        // 1 output line, 2 drawing tool
    int tool = 0;        // 1-based tool position
    int anchor = 0;      // tool's own hit code
};

// Splits the chart's hit code. Odd places are pane interiors and even ones the borders below:
// place 3 gives pane 1 inside, place 4 gives pane 1 on its border. A place of 0 or past the last
// pane leaves pane at -1.
HitParts decode(std::uint64_t code, int paneCount)
{
    HitParts h;
    h.region = PClientArea::HitRegion(code);
    const int place = PClientArea::HitPlace(code);
    if (place >= 1) {
        const int n = (place % 2 == 1) ? (place - 1) / 2 : (place - 2) / 2;
        if (n < paneCount) {
            h.pane = n;
            h.inside = place % 2 == 1;
        }
    }
    h.item = PClientArea::HitItem(code);
    const std::uint32_t own = PClientArea::HitIndexCode(code);
    // The top 8 bits hold the kind, the next 8 the tool and the low 16 the anchor: 0x02030001 is
    // kind 2, tool 3, anchor 1.
    h.kind = static_cast<int>(own >> 24);
    h.tool = static_cast<int>((own >> 16) & 0xFF);
    h.anchor = static_cast<int>(own & 0xFFFF);
    return h;
}
} // namespace

// Converts a mouse position into the indicator's data coordinates and the time of the bar there.
// It fails when the indicator has no data, rectangle or range, or when the point is not on an
// existing bar. The outputs are to be used only after true, since screen may already be written on
// failure.
bool PTechChart::dataPoint(PIndex& index, const TPoint& mouse, TPoint& screen, PTPoint::PTIndexPoint& data,
                           PTDateTime& date) const
{
    PIdxData* d = index.GetData();
    if (d == nullptr || !index.HasRect() || !index.HasRange())
        return false;
    const TPoint origin = m_ops.ChartOrigin();
    const double width = index.GetBarWidth();
    // The origin is taken off and x moves half a bar left: mouse x 110 with origin 10 and bar
    // width 8 gives 96. Dragging an anchor in MouseMove applies the same shift.
    screen = TPoint{static_cast<int>(static_cast<double>(mouse.x - origin.x) - width * 0.5), mouse.y - origin.y};
    PTPoint p(screen);
    if (!p.ToData(index.GetIndexRect(), index.GetRect()))
        return false;
    const int position = d->FindBarPos(p.Data().index);
    if (position < 0 || position >= d->GetBarCount())
        return false;
    data = p.Data();
    date = d->GetBar(position).time;
    return true;
}

// Tells whether every anchor has data coordinates on an existing bar. MouseMove calls it after a
// trial move to decide whether to undo it. A tool without points passes.
bool PTechChart::anchorsInData(PAidShape& tool, PIndex& index) const
{
    PIdxData* d = index.GetData();
    if (d == nullptr)
        return false;
    for (int i = 0; i < tool.GetPointCount(); ++i) {
        const PTPoint p = tool.GetPoint(i);
        if (!p.HasData())
            return false;
        const int position = d->FindBarPos(p.Data().index);
        if (position < 0 || position >= d->GetBarCount())
            return false;
    }
    return true;
}

// Rebuilds the tool's dates and values from its anchors. Call it only after anchorsInData has
// returned true, because the bar position goes to GetBar here without a range check.
void PTechChart::refreshAnchorData(PAidShape& tool, PIndex& index) const
{
    PIdxData* d = index.GetData();
    if (d == nullptr)
        return;
    tool.dates.clear();
    tool.values.clear();
    for (int i = 0; i < tool.GetPointCount(); ++i) {
        const PTPoint p = tool.GetPoint(i);
        if (!p.HasData())
            continue;
        tool.dates.push_back(d->GetBar(d->FindBarPos(p.Data().index)).time);
        tool.values.push_back(p.Data().value);
    }
}

// Handles a press in a fixed order: start a new tool, add an anchor to the tool being placed, let
// go of a grabbed tool, and only then treat it as a plain click. True comes back from a plain
// click that runs to the end, or when there is no chart area.
bool PTechChart::MouseDown(bool leftButton, const TPoint& point)
{
    PClientArea* a = area();
    if (a == nullptr)
        return true;
    // The earlier position is kept so that a refused anchor can put it back.
    m_previousMouse = m_lastMouse;
    m_lastMouse = point;
    const TPoint origin = m_ops.ChartOrigin();
    const TPoint local{point.x - origin.x, point.y - origin.y};
    const HitParts hit = decode(a->HitTest(local), PaneCount());
    const auto panes = a->GetDrawAreas();
    const int choice = palette.choice ? palette.choice() : PToolPalette::kNone;

    // A new tool: its first anchor follows below.
    if (m_placing.Empty() && m_grabbed.Empty() && hit.region == kRegionPlot && hit.pane >= 0 &&
        choice == PToolPalette::kTool) {
        // The new tool goes to the selected indicator if that is in the clicked pane, otherwise to
        // the pane's first one.
        if (!m_selectedIndex.Empty() && m_selectedIndex.Pane() == hit.pane && SelectedIndex() != nullptr)
            m_targetIndex = m_selectedIndex;
        else
            m_targetIndex = PIndexRef::At(*a, hit.pane, 0);
        if (hit.inside && hit.pane > 0) {
            setActivePane(hit.pane);
            m_ops.Redraw();
        }
        PIndex* target = TargetIndex();
        TPoint screen;
        PTPoint::PTIndexPoint data{};
        PTDateTime date;
        // Checked before the tool is created, so a press away from the bars leaves no empty tool
        // behind.
        if (target == nullptr || !dataPoint(*target, point, screen, data, date))
            return false;
        std::unique_ptr<PAidShape> tool = palette.createTool ? palette.createTool() : nullptr;
        if (!tool) {
            if (palette.releaseAll)
                palette.releaseAll();
            return false;
        }
        target->AddAidShape(std::move(tool));
        // The indicator now owns the tool, which was added at the end, hence the position of size
        // less 1.
        m_placing = PToolRef::At(*a, m_targetIndex, static_cast<int>(target->GetAidShapes().size()) - 1);
        m_rubberEnd = point;
    }

    // The press that created the tool also comes through here and sets its first anchor. Each
    // later press adds one more, so a tool complete at two anchors takes two presses.
    if (PAidShape* tool = ToolBeingPlaced()) {
        PIndex* owner = m_placing.Owner().Resolve(a);
        TPoint screen;
        PTPoint::PTIndexPoint data{};
        PTDateTime date;
        if (owner != nullptr && dataPoint(*owner, point, screen, data, date)) {
            tool->dates.push_back(date);
            tool->values.push_back(data.value);
            tool->AddPoint(data);
            if (tool->IsComplete()) {
                m_placing.Clear();
                m_ops.Redraw();
            }
        } else {
            // A refused anchor adds nothing, and the tool is still being placed at the next press.
            m_lastMouse = m_previousMouse;
        }
        return false;
    }
    m_placing.Clear();

    // A press while a tool is grabbed only drops it; it selects nothing.
    if (!m_grabbed.Empty()) {
        m_grabbed.Clear();
        m_grabCode = 0;
        return false;
    }

    // A plain click.
    a->DeselectShapes();
    m_selectedIndex.Clear();
    m_grabbed.Clear();
    m_targetIndex.Clear();
    m_grabCode = 0;
    m_selectedTool = -1;
    if (hit.inside && hit.pane > 0) {
        setActivePane(hit.pane);
        if (hit.region == kRegionLeftAxis && leftButton) {
            m_ops.Redraw();
            return false;
        }
    }
    if (hit.region == kRegionPlot && hit.pane >= 0 && hit.item > 0) {
        const PIndexRef owner = PIndexRef::At(*a, hit.pane, hit.item - 1);
        PIndex* index = owner.Resolve(a);
        if (index != nullptr && hit.kind == kHitTool && hit.tool > 0) {
            // The eraser removes the tool under the pointer at once, without selecting it first.
            if (choice == PToolPalette::kEraser) {
                index->RemoveAidShape(hit.tool - 1);
                dropTools();
                m_ops.Redraw();
                return false;
            }
            m_targetIndex = owner;
            m_selectedTool = hit.tool - 1;
            m_grabCode = hit.anchor;
            if (leftButton) {
                m_grabbed = PToolRef::At(*a, owner, hit.tool - 1);
                // A body drag starts from the press point, which is also the first position to
                // fall back on. An anchor drag gets its fallback in MouseMove.
                if (m_grabCode == kAidHitBody) {
                    if (PAidShape* t = GrabbedTool())
                        t->BeginMove(local);
                    m_lastGood = local;
                }
            }
        } else if (index != nullptr && hit.kind == kHitLine) {
            SelectIndicator(hit.pane, hit.item - 1);
        } else {
            m_targetIndex = PIndexRef::At(*a, hit.pane, 0);
        }
    } else if (hit.region == kRegionPlot && hit.pane >= 0) {
        m_targetIndex = PIndexRef::At(*a, hit.pane, 0);
    }
    (void)panes;
    m_ops.Redraw();
    return true;
}

void PTechChart::MouseMove(const TPoint& point)
{
    PClientArea* a = area();
    if (a == nullptr)
        return;
    const TPoint origin = m_ops.ChartOrigin();
    const TPoint local{point.x - origin.x, point.y - origin.y};
    // While a tool is being placed, only the loose end of the rubber line follows the mouse;
    // anchors are added by MouseDown.
    if (ToolBeingPlaced() != nullptr) {
        m_rubberEnd = point;
        return;
    }
    PAidShape* tool = GrabbedTool();
    PIndex* owner = m_grabbed.Owner().Resolve(a);
    if (tool == nullptr || owner == nullptr)
        return;
    if (m_grabCode == kAidHitBody) {
        // The move is made first and checked afterwards. If any anchor has left the bars, the tool
        // goes back to the last position that passed.
        tool->MoveTo(local);
        if (!anchorsInData(*tool, *owner)) {
            tool->MoveTo(m_lastGood);
            return;
        }
        m_lastGood = local;
        refreshAnchorData(*tool, *owner);
        m_ops.Redraw();
    } else if (m_grabCode >= 1 && m_grabCode <= tool->GetPointCount()) {
        // Anchor codes start at 1, so code 1 edits point 0.
        const int n = m_grabCode - 1;
        const PTPoint before = tool->GetPoint(n);
        if (before.HasScreen())
            m_lastGood = before.Screen();
        const double width = owner->GetBarWidth();
        tool->EditPoint(n, TPoint{static_cast<int>(static_cast<double>(local.x) - width * 0.5), local.y});
        if (!anchorsInData(*tool, *owner)) {
            // The anchor returns to its data coordinates from before this move, so the dates and
            // values still match it.
            if (before.HasData())
                tool->EditPoint(n, before.Data());
            return;
        }
        refreshAnchorData(*tool, *owner);
        m_ops.Redraw();
    }
}

// The selected indicator also becomes the target, so a new tool in that pane goes to it. Redrawing
// is left to the caller.
void PTechChart::SelectIndicator(int pane, int position)
{
    PClientArea* a = area();
    if (a == nullptr)
        return;
    m_selectedIndex = PIndexRef::At(*a, pane, position);
    if (PIndex* index = SelectedIndex())
        index->SetShapesSelected(true);
    m_targetIndex = m_selectedIndex;
}

void PTechChart::SelectTool(int pane, int position, int tool)
{
    PClientArea* a = area();
    if (a == nullptr)
        return;
    // The indicator selection must be empty, because KeyDelete would otherwise act on the
    // indicator and not on this tool.
    m_selectedIndex.Clear();
    m_targetIndex = PIndexRef::At(*a, pane, position);
    PIndex* index = TargetIndex();
    // A position outside the target's tool list counts as no selection.
    m_selectedTool = index != nullptr && tool >= 0 && tool < static_cast<int>(index->GetAidShapes().size()) ? tool : -1;
}

void PTechChart::DoubleClick()
{
    if (SelectedIndex() != nullptr)
        ExecuteCommand(20);
}

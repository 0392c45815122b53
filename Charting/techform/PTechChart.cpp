#include "PTechChart.h"

#include "PChartLayoutFile.h"
#include "PIndexMenuTable.h"

#include <PAidShape.h>
#include <PClientArea.h>
#include <PIdxData.h>
#include <PIdxDrawArea.h>
#include <PIndex.h>
#include <PIndexCatalogue.h>
#include <PIndexParameters.h>
#include <PInstrumentFile.h>
#include <PModulePath.h>
#include <PRSIsignal.h>
#include <PTechIndex.h>
#include <wkl/common/PSingletonHolder.h>

#include <platform/base/IniFile.h>
#include <platform/base/Numbers.h>

#include <cmath>
#include <limits>
#include <map>

namespace {
constexpr int kRsi = 31;

// A stored threshold as a float: a number beyond the float range becomes NaN, which
// PRSIsignal::SetThresholds refuses like any other value outside 0 to 100.
float thresholdOf(double value)
{
    if (!(std::fabs(value) <= std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(value);
}

constexpr int kKLine = 9;
constexpr int kTower = 6;

struct HitParts {
    int region = 0;
    int pane = -1;       // the pane the point is in or on the border below
    bool inside = false; // inside the pane, not on its border
    int item = 0;        // 1-based indicator position
    int kind = 0;        // 1 output line, 2 drawing tool
    int tool = 0;        // 1-based tool position
    int anchor = 0;      // tool's own hit code
};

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
    h.kind = static_cast<int>(own >> 24);
    h.tool = static_cast<int>((own >> 16) & 0xFF);
    h.anchor = static_cast<int>(own & 0xFFFF);
    return h;
}

std::optional<int> positiveInt(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    const auto v = platform::parseInt(*text);
    const int n = v && *v > 0 && *v <= 1000000 ? static_cast<int>(*v) : 0;
    if (n <= 0)
        return std::nullopt;
    return n;
}
} // namespace

PTechChart::PTechChart(PTechViewOps& ops) : layoutFile(chartlayout::ChartIniPath()), m_ops(ops) {}

PClientArea* PTechChart::area() const { return m_ops.ClientArea(); }

// ---- helpers on the panes ----

int PTechChart::PaneCount() const
{
    PClientArea* a = area();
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
    if (type <= 1 || type > 4096)
        return false;
    if (type == kKLine || type == kTower)
        return true;
    PIndexParameters p(type);
    return !p.GetName().empty() && !p.GetLines().empty();
}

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
    if (PIdxDrawArea* old = ActivePane())
        old->SetSelected(false);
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
    m_placing.Clear();
    m_grabbed.Clear();
    m_grabCode = 0;
}

void PTechChart::ContractChanged()
{
    dropTools();
    m_selectedTool = -1;
}

void PTechChart::signalOff()
{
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
    for (int type : {77, 17}) {
        auto pane = std::make_unique<PIdxDrawArea>(false, false, kRightAxisWidth, 9, 1, false);
        pane->AddIndex(MakeIndex(type, signal));
        a->AddDrawArea(std::move(pane));
    }
    setActivePane(PaneCount() - 1);
}

// ---- commands ----

bool PTechChart::ExecuteCommand(int id)
{
    switch (id) {
    case 4:
    case 5:
    case 9:
        return true;
    case 7:
    case 8: {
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
        periodCommand(9 + (id - 31), m_ops.PeriodCount());
        return true;
    case 36:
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
    if (id >= 22 && id <= 30) {
        setPaneCount(id - 21);
        return true;
    }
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
    m_selectedTool = -1;
    m_ops.ChangePeriod(code, count);
}

void PTechChart::setPaneCount(int n)
{
    PClientArea* a = area();
    if (a == nullptr || n < 1 || n > 9 || PaneCount() == n)
        return;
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
        const int number = PaneCount();
        auto pane = std::make_unique<PIdxDrawArea>(false, false, kRightAxisWidth, 9, 1, false);
        pane->SetStocks(a->GetStocks());
        pane->SetPeriod(m_ops.PeriodType(), m_ops.PeriodCount());
        if (range)
            pane->SetRange(range->firstBar, range->barWidth, range->barGap);
        pane->SetSelectedBar(m_ops.SelectedBar());
        PIdxDrawArea* raw = pane.get();
        a->AddDrawArea(std::move(pane));
        raw->AddIndex(MakeIndex(techmenu::DefaultPaneType(number), signal));
    }
    if (PaneCount() > 1)
        setActivePane(PaneCount() - 1);
    m_viewNumber = n;
    m_ops.UpdateSelection();
    m_ops.Redraw();
}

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
        if (signal != nullptr)
            signal->barChart = false;
        if (m_ops.OverlayCount() == 0) {
            if (type == kKLine) {
                price->ReplaceIndexType(0, kKLine, signal);
            } else {
                price->ReplaceIndexType(0, type, nullptr);
                if (m_rsiChecked)
                    signalOff();
            }
        } else {
            const int count = static_cast<int>(price->GetIndexes().size());
            for (int i = count - 1; i >= 0; --i)
                price->ReplaceIndexType(i, type, nullptr);
        }
    } else if (kind == kOverlay) {
        dropTools();
        if (m_ops.OverlayCount() > 0)
            m_ops.RemoveAllOverlays();
        price = a->GetDrawAreas()[0];
        price->AddIndex(MakeIndex(type, type == 4 ? signal : nullptr));
    } else {
        if (PaneCount() < 2)
            setPaneCount(2);
        if (PIdxDrawArea* active = ActivePane()) {
            if (HasIndexType(type))
                return;
            dropTools();
            if (!active->GetIndexes().empty())
                active->ReplaceIndexType(0, type, signal);
            else
                active->AddIndex(MakeIndex(type, signal));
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
    const PIndexRef ref = m_selectedIndex;
    dialogs.editParameters(*index, [this, ref] {
        PIndex* i = ref.Resolve(area());
        if (i == nullptr)
            return;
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

void PTechChart::ViewNumberClick(int tag)
{
    if (tag < 1 || tag > 9)
        return;
    ExecuteCommand(tag + 21);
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

// ---- layout ----

void PTechChart::SaveChartLayout(bool onlyActive)
{
    PClientArea* a = area();
    if (a == nullptr || a->GetDrawAreas().empty())
        return;
    const auto panes = a->GetDrawAreas();
    std::vector<int> mainTypes;
    for (PIndex* index : panes[0]->GetIndexes())
        mainTypes.push_back(index->GetType());
    std::optional<bool> barChart;
    if (PRSIsignal* s = m_ops.Signal())
        barChart = s->barChart;
    std::map<int, int> paneTypes;
    if (!onlyActive) {
        for (size_t i = 1; i < panes.size(); ++i)
            for (PIndex* index : panes[i]->GetIndexes())
                paneTypes[static_cast<int>(i)] = index->GetType();
    } else if (PIdxDrawArea* active = ActivePane(); active != nullptr && !active->GetIndexes().empty()) {
        const int type = active->GetIndexes()[0]->GetType();
        for (size_t i = 1; i < panes.size() && paneTypes.empty(); ++i)
            for (PIndex* index : panes[i]->GetIndexes())
                if (index->GetType() == type) {
                    paneTypes[static_cast<int>(i)] = type;
                    break;
                }
    }
    chartlayout::Write(layoutFile, mainTypes, barChart, static_cast<int>(panes.size()), paneTypes);
}

void PTechChart::LoadChartLayout()
{
    const PChartLayout layout = chartlayout::Read(layoutFile);
    // An indicator type from the file as its menu command; a type no command can name
    // (a damaged file) is passed over.
    auto addIndicator = [this](int type) {
        if (type >= 0 && type <= 16384 - 4097)
            ExecuteCommand(4097 + type);
    };
    if (!layout.mainTypes.empty()) {
        for (int type : layout.mainTypes)
            addIndicator(type);
        if (layout.barChart)
            ExecuteCommand(4098);
    } else {
        ExecuteCommand(4101);
    }
    const int n = layout.paneCount;
    if (n < 1 || n > 9) {
        ExecuteCommand(25);
    } else {
        ExecuteCommand(n + 21);
        for (int i = 1; i < n && i < PaneCount(); ++i) {
            setActivePane(i);
            auto it = layout.paneTypes.find(i);
            if (it != layout.paneTypes.end() && it->second > 0)
                addIndicator(it->second);
        }
    }
    const bool on = m_ops.FrameRsiFlag();
    if (PRSIsignal* s = m_ops.Signal())
        s->signalsOn = on;
    m_rsiChecked = on;
    if (layout.enableAdjust)
        m_ops.SetAutoAdjust(*layout.enableAdjust);
}

// ---- keys ----

void PTechChart::KeyDelete()
{
    PClientArea* a = area();
    if (a == nullptr)
        return;
    if (PIndex* selected = SelectedIndex()) {
        const int pane = m_selectedIndex.Pane();
        const int position = m_selectedIndex.Position();
        const auto panes = a->GetDrawAreas();
        if (pane == 0) {
            if (position <= 0)
                return; // the main price chart stays
            dropTools();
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

// ---- RSI signal ----

std::optional<std::pair<float, float>> PTechChart::storedThresholds() const
{
    const auto contract = m_ops.CurrentContract();
    if (!contract)
        return std::nullopt;
    const std::string folder = *wkl::PSingletonHolder<PModulePath>::Instance();
    const auto file = InstrumentFilePath(folder, *contract);
    float upper = 70.0f, lower = 30.0f;
    // A file the indicators leave alone (too large, a FIFO or a device) is not read here
    // either: the thresholds are the defaults, as the RSI's own reference lines are.
    if (file && InstrumentFileUsable(*file)) {
        platform::IniFile ini(*file);
        const std::string section = std::to_string(m_ops.PeriodType()) + ".31.RefLines";
        upper = thresholdOf(ini.readDouble(section, "RefLine0", 70.0));
        lower = thresholdOf(ini.readDouble(section, "RefLine1", 30.0));
    }
    return std::make_pair(upper, lower);
}

bool PTechChart::LoadSignalThresholds()
{
    const auto pair = storedThresholds();
    PRSIsignal* s = m_ops.Signal();
    if (!pair || s == nullptr)
        return false;
    return s->SetThresholds(pair->first, pair->second);
}

void PTechChart::SignalMenuClick()
{
    PClientArea* a = area();
    if (!m_ops.CurrentContract() || a == nullptr || a->GetDrawAreas().empty())
        return;
    PIdxDrawArea* price = a->GetDrawAreas()[0];
    bool hasKLine = false;
    for (PIndex* index : price->GetIndexes())
        hasKLine = hasKLine || index->GetType() == kKLine;
    if (!hasKLine) {
        dropTools();
        price->ReplaceIndexType(0, kKLine, m_ops.Signal());
    }
    ToggleRsiSignal();
}

void PTechChart::ToggleRsiSignal()
{
    PRSIsignal* s = m_ops.Signal();
    if (s == nullptr)
        return;
    if (s->signalsOn) {
        m_rsiChecked = false;
        s->signalsOn = false;
        m_ops.Redraw();
    } else {
        const bool changed = LoadSignalThresholds();
        m_rsiChecked = true;
        s->signalsOn = true;
        if (HasIndexType(kRsi)) {
            if (changed) {
                bool done = false;
                for (PIdxDrawArea* pane : area()->GetDrawAreas())
                    for (PIndex* index : pane->GetIndexes())
                        if (!done && index->GetType() == kRsi) {
                            index->Calculate();
                            done = true;
                        }
            }
            m_ops.Redraw();
        } else {
            if (PaneCount() == 1)
                ExecuteCommand(23);
            ExecuteCommand(4097 + kRsi);
        }
    }
    m_ops.SetFrameRsiFlag(s->signalsOn);
}

void PTechChart::referenceLinesCommand()
{
    PClientArea* a = area();
    if (TargetIndex() == nullptr || !m_ops.CurrentContract() || a == nullptr || !dialogs.referenceLines)
        return;
    const auto stored = storedThresholds();
    const auto texts = dialogs.referenceLines(stored ? stored->first : 70.0f, stored ? stored->second : 30.0f);
    if (!texts)
        return;
    if (!HasIndexType(kRsi))
        ExecuteCommand(4097 + kRsi);
    PRSIsignal* s = m_ops.Signal();
    for (PIdxDrawArea* pane : a->GetDrawAreas()) {
        for (PIndex* index : pane->GetIndexes()) {
            if (index->GetType() != kRsi)
                continue;
            index->ClearReferenceLines();
            std::vector<float> pair;
            for (const std::string& text : *texts) {
                if (text.empty())
                    continue;
                index->AddReferenceLine(std::make_unique<PReferenceLine>(text));
                if (pair.size() < 2)
                    pair.push_back(static_cast<float>(platform::parseLeadingDouble(text)));
            }
            // With fewer than two texts the current thresholds stay.
            bool changed = false;
            if (s != nullptr && pair.size() == 2)
                changed = s->SetThresholds(pair[0], pair[1]);
            a->Relayout();
            m_ops.UpdateSelection();
            index->SaveReferenceLines();
            if (changed)
                index->Calculate();
            m_ops.Redraw();
            break;
        }
    }
}

std::optional<PSignalOrder> PTechChart::OnRsiSignal(const signalList& signal)
{
    const auto contract = m_ops.CurrentContract();
    if (!contract)
        return std::nullopt;
    return m_signalMemory.Take(contract->Code, signal);
}

void PTechChart::ClearDrawings()
{
    if (!dialogs.confirm || !dialogs.confirm("Are you sure?"))
        return;
    if (PClientArea* a = area())
        a->ClearAidShapes();
    dropTools();
    m_selectedTool = -1;
    m_ops.Redraw();
}

// ---- mouse ----

bool PTechChart::dataPoint(PIndex& index, const TPoint& mouse, TPoint& screen, PTPoint::PTIndexPoint& data,
                           PTDateTime& date) const
{
    PIdxData* d = index.GetData();
    if (d == nullptr || !index.HasRect() || !index.HasRange())
        return false;
    const TPoint origin = m_ops.ChartOrigin();
    const double width = index.GetBarWidth();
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

bool PTechChart::MouseDown(bool leftButton, const TPoint& point)
{
    PClientArea* a = area();
    if (a == nullptr)
        return true;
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
        if (target == nullptr || !dataPoint(*target, point, screen, data, date))
            return false;
        std::unique_ptr<PAidShape> tool = palette.createTool ? palette.createTool() : nullptr;
        if (!tool) {
            if (palette.releaseAll)
                palette.releaseAll();
            return false;
        }
        target->AddAidShape(std::move(tool));
        m_placing = PToolRef::At(*a, m_targetIndex, static_cast<int>(target->GetAidShapes().size()) - 1);
        m_rubberEnd = point;
    }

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
            m_lastMouse = m_previousMouse;
        }
        return false;
    }
    m_placing.Clear();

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
    if (ToolBeingPlaced() != nullptr) {
        m_rubberEnd = point;
        return;
    }
    PAidShape* tool = GrabbedTool();
    PIndex* owner = m_grabbed.Owner().Resolve(a);
    if (tool == nullptr || owner == nullptr)
        return;
    if (m_grabCode == kAidHitBody) {
        tool->MoveTo(local);
        if (!anchorsInData(*tool, *owner)) {
            tool->MoveTo(m_lastGood);
            return;
        }
        m_lastGood = local;
        refreshAnchorData(*tool, *owner);
        m_ops.Redraw();
    } else if (m_grabCode >= 1 && m_grabCode <= tool->GetPointCount()) {
        const int n = m_grabCode - 1;
        const PTPoint before = tool->GetPoint(n);
        if (before.HasScreen())
            m_lastGood = before.Screen();
        const double width = owner->GetBarWidth();
        tool->EditPoint(n, TPoint{static_cast<int>(static_cast<double>(local.x) - width * 0.5), local.y});
        if (!anchorsInData(*tool, *owner)) {
            if (before.HasData())
                tool->EditPoint(n, before.Data());
            return;
        }
        refreshAnchorData(*tool, *owner);
        m_ops.Redraw();
    }
}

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
    m_selectedIndex.Clear();
    m_targetIndex = PIndexRef::At(*a, pane, position);
    PIndex* index = TargetIndex();
    m_selectedTool = index != nullptr && tool >= 0 && tool < static_cast<int>(index->GetAidShapes().size()) ? tool : -1;
}

void PTechChart::DoubleClick()
{
    if (SelectedIndex() != nullptr)
        ExecuteCommand(20);
}

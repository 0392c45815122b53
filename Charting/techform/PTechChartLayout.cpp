// The technical chart's layout: its panes and indicators saved to and loaded from the
// layout file.
#include "PTechChart.h"

#include "PChartLayoutFile.h"

#include <PClientArea.h>
#include <PIdxDrawArea.h>
#include <PIndex.h>
#include <PRSIsignal.h>

#include <map>

// Gathers the chart's state and hands it to the layout writer. The main types and the pane count
// are included either way; onlyActive limits the lower panes to the active one's first indicator.
void PTechChart::SaveChartLayout(bool onlyActive)
{
    PClientArea* a = area();
    if (a == nullptr || a->GetDrawAreas().empty())
        return;
    const auto panes = a->GetDrawAreas();
    std::vector<int> mainTypes;
    for (PIndex* index : panes[0]->GetIndexes())
        mainTypes.push_back(index->GetType());
    // Stays empty when there is no signal object, which is distinct from a known false.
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
        // The active pane is found again by its type, because the map needs its number. The first
        // match ends both loops: the break leaves the inner one and the filled map stops the
        // outer.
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
    // The layout is read whole before any command runs, because adding a lower indicator below
    // saves the layout again.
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
        // Comes after the main types, since a price chart command clears the bar flag.
        if (layout.barChart)
            ExecuteCommand(4098);
    } else {
        ExecuteCommand(4101);
    }
    const int n = layout.paneCount;
    if (n < 1 || n > 9) {
        // Without a usable count, command 25 gives 4 panes.
        ExecuteCommand(25);
    } else {
        ExecuteCommand(n + 21);
        for (int i = 1; i < n && i < PaneCount(); ++i) {
            // The pane is made active first because indicatorCommand puts lower indicators into
            // the active pane.
            setActivePane(i);
            auto it = layout.paneTypes.find(i);
            if (it != layout.paneTypes.end() && it->second > 0)
                addIndicator(it->second);
        }
    }
    // Restored last, as the commands above can switch the signal off.
    const bool on = m_ops.FrameRsiFlag();
    if (PRSIsignal* s = m_ops.Signal())
        s->signalsOn = on;
    m_rsiChecked = on;
    if (layout.enableAdjust)
        m_ops.SetAutoAdjust(*layout.enableAdjust);
}

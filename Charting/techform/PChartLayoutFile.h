#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <vector>

// The pane layout of the technical chart as "Chart.ini" keeps it: the indicators of the
// price pane (section iMainView), the bar-chart style (BarChart), the number of panes and
// the indicator type of each lower pane (ViewAreas), and the automatic-zoom switch
// (EnableAdjust, read only).
struct PChartLayout {
    std::vector<int> mainTypes; // price pane, in pane order
    bool barChart = false;
    int paneCount = 0;          // the price pane included; 0 when never saved
    std::map<int, int> paneTypes; // pane number (1..) -> type id, only the keys present
    std::optional<bool> enableAdjust;
};

namespace chartlayout {

// Most indicators the price pane takes from the file: a damaged count cannot make the
// chart build thousands of indicators.
constexpr int kMaxMainIndicators = 32;

// "Chart.ini" in the control's folder.
std::filesystem::path ChartIniPath();

// Missing file, sections or keys read as the defaults (nothing, 0, false).
PChartLayout Read(const std::filesystem::path& file);

// Writes iMainView, BarChart (when barChart is given), the pane count and the types of
// the lower panes given (pane number -> type id) in one rewrite of the file; keys of
// panes not given stay as they are.
bool Write(const std::filesystem::path& file, const std::vector<int>& mainTypes, std::optional<bool> barChart,
           int paneCount, const std::map<int, int>& paneTypes);

} // namespace chartlayout

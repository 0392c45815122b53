/*
 * Loads and stores the chart's pane layout in an INI file. Read turns whatever the file holds into
 * a PChartLayout, with defaults for what is missing, and Write puts back the parts it is given as
 * one batch. Both number the price pane's indicators from 0 and the lower panes from 1, since pane
 * 0 is the price pane.
 */
#include "PChartLayoutFile.h"

#include <PModulePath.h>

#include <platform/base/IniFile.h>

#include <algorithm>
#include <string>

namespace chartlayout {

std::filesystem::path ChartIniPath()
{
    return PModulePath::File("Chart.ini");
}

PChartLayout Read(const std::filesystem::path& file)
{
    PChartLayout layout;
    platform::IniFile ini(file);
    const platform::IniFile::Reading reading(ini); // the file is checked once for all the reads
    // A stored 500 becomes 32 and a stored -3 becomes 0. A type key missing within the count still
    // adds a 0, so later indicators keep their positions.
    const int counts = std::clamp(ini.readIntLenient("iMainView", "counts", 0), 0, kMaxMainIndicators);
    for (int n = 0; n < counts; ++n)
        layout.mainTypes.push_back(ini.readIntLenient("iMainView", "IdxTypeID" + std::to_string(n), 0));
    layout.barChart = ini.readIntLenient("BarChart", "show", 0) != 0;
    layout.paneCount = ini.readIntLenient("ViewAreas", "counts", 0);
    // The pane count is returned as stored, even out of range; only the type lookup is limited to
    // 1..9. A count of 3 looks up IdxTypeID1 and IdxTypeID2.
    if (layout.paneCount >= 1 && layout.paneCount <= 9) {
        for (int i = 1; i < layout.paneCount; ++i) {
            const std::string key = "IdxTypeID" + std::to_string(i);
            if (ini.valueExists("ViewAreas", key))
                layout.paneTypes[i] = ini.readIntLenient("ViewAreas", key, 0);
        }
    }
    // Left empty when the key is absent, so the caller can tell "never set" from "off".
    if (ini.valueExists("EnableAdjust", "Enable"))
        layout.enableAdjust = ini.readIntLenient("EnableAdjust", "Enable", 0) != 0;
    return layout;
}

bool Write(const std::filesystem::path& file, const std::vector<int>& mainTypes, std::optional<bool> barChart,
           int paneCount, const std::map<int, int>& paneTypes)
{
    platform::IniFile ini(file);
    platform::IniFile::Batch batch(ini);
    ini.writeInt("iMainView", "counts", static_cast<long long>(mainTypes.size()));
    // Keys beyond a shorter new list are not deleted; Read ignores them because it stops at the
    // count.
    for (size_t n = 0; n < mainTypes.size(); ++n)
        ini.writeInt("iMainView", "IdxTypeID" + std::to_string(n), mainTypes[n]);
    if (barChart)
        ini.writeBool("BarChart", "show", *barChart);
    ini.writeInt("ViewAreas", "counts", paneCount);
    for (const auto& [pane, type] : paneTypes)
        ini.writeInt("ViewAreas", "IdxTypeID" + std::to_string(pane), type);
    return batch.commit();
}

} // namespace chartlayout

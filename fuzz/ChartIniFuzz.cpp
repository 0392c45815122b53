// Chart.ini of any content read by the pane layout and the colour themes: what is read
// is within its limits, and written back it reads the same.
#include "FuzzSupport.h"

#include "PChartLayoutFile.h"
#include "PThemeList.h"

// Two readers take turns on one file: the pane layout is read, written and read again, then the
// themes are. The layout is written to the same path, so the themes load the file as that write
// left it, not the raw input. A layout that was read must be writable, while a failed save of the
// themes merely skips their comparison.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto path = vuka_fuzz::scratchFolder() / "Chart.ini";
    vuka_fuzz::writeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));

    const PChartLayout layout = chartlayout::Read(path);
    vuka_fuzz::check(layout.mainTypes.size() <= static_cast<std::size_t>(chartlayout::kMaxMainIndicators),
                     "the price pane takes a bounded number of indicators");
    vuka_fuzz::check(chartlayout::Write(path, layout.mainTypes, layout.barChart, layout.paneCount, layout.paneTypes),
                     "a layout read can be written");
    // The comparison is with the first reading, not with the input bytes, so a reader may correct
    // or drop what it finds as long as the second reading gives the same result.
    const PChartLayout again = chartlayout::Read(path);
    vuka_fuzz::check(again.mainTypes == layout.mainTypes && again.barChart == layout.barChart &&
                         again.paneCount == layout.paneCount && again.paneTypes == layout.paneTypes,
                     "a layout written reads back");

    PThemeList themes;
    themes.Load(path.string(), "Default");
    vuka_fuzz::check(themes.Count() >= 1 && themes.Count() <= 1000, "the theme count is within its limits");
    if (themes.Save(path.string())) {
        PThemeList loaded;
        loaded.Load(path.string(), "Default");
        vuka_fuzz::check(loaded.Count() == themes.Count() && loaded.Selected() == themes.Selected(),
                         "the saved themes load the same count and selection");
        // The check above stops the run on unequal counts, so an index below themes.Count() is
        // within both lists: with 3 themes, 0 to 2.
        for (int i = 0; i < themes.Count(); ++i) {
            const PTheme& a = themes.Themes()[static_cast<std::size_t>(i)];
            const PTheme& b = loaded.Themes()[static_cast<std::size_t>(i)];
            vuka_fuzz::check(a.colors == b.colors, "theme colours read back");
            vuka_fuzz::check(a.name == b.name, "theme names read back");
        }
    }
    return 0;
}

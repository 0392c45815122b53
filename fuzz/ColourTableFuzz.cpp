// The chart's colour table from a Chart.ini of any content: every colour is a 24-bit
// RGB value, and the table of a theme list saved from the same file is the saved
// selected theme, slot for slot.
#include "FuzzSupport.h"

#include "PThemeList.h"
#include "PUtilData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto path = vuka_fuzz::scratchFolder() / "Chart.ini";
    vuka_fuzz::writeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));

    PUtilData& table = *PUtilData::Instance();
    table.RestoreDefaults();
    table.Load(path.string());
    for (const platform::gdi::COLORREF colour : PThemeList::LiveColors())
        vuka_fuzz::check(colour <= 0xFFFFFFu, "a colour read is 24-bit RGB");

    PThemeList themes;
    themes.Load(path.string(), "Default");
    if (!themes.Save(path.string()))
        return 0;
    table.RestoreDefaults();
    table.Load(path.string());
    vuka_fuzz::check(themes.Current() != nullptr && PThemeList::LiveColors() == themes.Current()->colors,
                     "the table read is the selected theme saved");
    return 0;
}

// The anchors of a drawing tool from any "points data" text: reading keeps to the
// tool's limits, and the text written from what was read reads back the same.
#include "FuzzSupport.h"

#include "PAidShape.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the tool; the rest is its text.
    std::unique_ptr<PAidShape> tool = CreateAidShape(data[0] % 18);
    if (!tool)
        return 0;
    tool->SetPointsDataText(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    vuka_fuzz::check(tool->dates.size() == tool->values.size(), "a date for every value");
    vuka_fuzz::check(tool->dates.size() <= static_cast<std::size_t>(PAidShape::kMaxAnchors), "anchors are bounded");
    const std::string text = tool->GetPointsDataText();
    const auto dates = tool->dates;
    const auto values = tool->values;
    tool->SetPointsDataText(text);
    vuka_fuzz::check(tool->values == values, "values read back");
    vuka_fuzz::check(tool->dates.size() == dates.size(), "dates read back");
    for (std::size_t i = 0; i < dates.size(); ++i)
        vuka_fuzz::check(tool->dates[i].year == dates[i].year && tool->dates[i].month == dates[i].month &&
                             tool->dates[i].day == dates[i].day && tool->dates[i].hour == dates[i].hour &&
                             tool->dates[i].minute == dates[i].minute && tool->dates[i].second == dates[i].second &&
                             tool->dates[i].millisecond == dates[i].millisecond,
                         "dates read back");
    vuka_fuzz::check(tool->GetPointsDataText() == text, "the text written reads back");
    return 0;
}

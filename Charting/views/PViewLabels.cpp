/*
 * Turns crosshair values, times and period codes into label strings without keeping any state.
 * Unusable input gives a fallback or an empty string instead of an error. The caller passes in the
 * translation, which only the period label uses.
 */
#include "PViewLabels.h"

#include <PTimeFunc.h>

#include <platform/base/Numbers.h>

#include <cmath>

namespace viewlabels {

std::string ValueText(double value, int decimals)
{
    // A count outside 0 to 15 falls back to 5, so -1 and 16 both give five places.
    if (decimals < 0 || decimals > 15)
        decimals = 5;
    return platform::formatFixed(value, decimals);
}

std::string RelativeText(double value, double reference)
{
    // A NaN reference passes the first test, since NaN != 0.0 is true, and is caught by isfinite.
    if (!(reference != 0.0) || !std::isfinite(reference) || !std::isfinite(value))
        return {};
    // 101.5 against 100 gives 1.5, shown as "+1.500%"; an unchanged price gets the plus sign too.
    const double change = (value / reference - 1.0) * 100.0;
    std::string text = platform::formatFixed(change, 3);
    if (!text.empty() && text.front() != '-')
        text.insert(text.begin(), '+');
    return text + "%";
}

std::string TimeText(int periodType, const PTDateTime& t)
{
    if (periodType < 9) {
        std::string minute = t.minute < 10 ? "0" : "";
        minute += std::to_string(t.minute);
        return std::to_string(t.month) + "/" + std::to_string(t.day) + " " + std::to_string(t.hour) + ":" + minute;
    }
    return std::to_string(t.year) + "-" + std::to_string(t.month) + "-" + std::to_string(t.day) + "(" +
           std::to_string(PTimeFunc::DayOfWeek(t)) + ")";
}

std::string CycleText(int periodType, int periodCount, const std::function<std::string(const std::string&)>& tr)
{
    const char* pattern = nullptr;
    switch (periodType) {
    case 2: pattern = "1 min"; break;
    case 3: pattern = "3 min"; break;
    case 4: pattern = "%d min"; break;
    case 5: pattern = "5 min"; break;
    case 6: pattern = "15 min"; break;
    case 7: pattern = "30 min"; break;
    case 8: pattern = "60 min"; break;
    case 9: pattern = "day"; break;
    case 10: pattern = "week"; break;
    case 11: pattern = "month"; break;
    case 12: pattern = "season"; break;
    case 13: pattern = "year"; break;
    case 14: pattern = "%d day"; break;
    default: return {};
    }
    std::string text = tr ? tr(pattern) : std::string(pattern);
    // Code 4 with count 10 turns "%d min" into "10 min"; a translation that lacks "%d" is shown
    // without the count.
    if (periodType == 4 || periodType == 14) {
        // Only the count goes in: the translated pattern is never used as a format.
        const auto at = text.find("%d");
        if (at != std::string::npos)
            text.replace(at, 2, std::to_string(periodCount));
    }
    return text;
}

} // namespace viewlabels

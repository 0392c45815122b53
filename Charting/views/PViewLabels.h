#pragma once

#include <PTDateTime.h>

#include <functional>
#include <optional>
#include <string>

// The texts of the chart view's labels, apart from any drawing.
namespace viewlabels {

// The value at the crosshair with the chart's price decimals ("1.35210").
std::string ValueText(double value, int decimals);
// The change of the value against a reference price, in percent with three places and
// a sign ("+0.150%"); empty without a usable reference.
std::string RelativeText(double value, double reference);
// The time at the crosshair: "2/16 9:05" for intraday periods (codes below 9),
// "2011-2-16(3)" (with the day of the week, 0 Sunday) for daily and longer ones.
std::string TimeText(int periodType, const PTDateTime& time);
// The period label, the pattern translated before the count is put in: "1 min", "%d min"
// for code 4, "day", "%d day" for code 14 ...; empty for the tick periods 0 and 1.
std::string CycleText(int periodType, int periodCount, const std::function<std::string(const std::string&)>& tr);

} // namespace viewlabels

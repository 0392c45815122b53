#pragma once

#include "brokersim/PricePath.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brokersim {

inline constexpr int kChartMinute = 1;
inline constexpr int kChartDaily = 11;
inline constexpr int kMaxChartRecords = 20000;

// Reads "Y-M-D H:M" or "Y-M-D H:M:S" (numbers of any width) as seconds on a plain
// calendar clock (no time zone); nullopt when the text is not such a time.
std::optional<std::int64_t> parseChartTime(std::string_view text);

// Chart history in the "#"/"~" text: records "open~high~low~close~volume~Y-M-D H:M#",
// prices in the given decimals, one record per minute (type 1) or per day (type 11)
// from `from` to `to` inclusive, at most kMaxChartRecords (the newest ones), the bars of
// the contract's price path (the one its live quotes follow). Nothing after `now`: the
// bar that holds `now` is the running one and closes at the price of now. Other chart
// types give an empty text.
std::string generateChartHistory(const PricePath& path, int decimals, std::int64_t from, std::int64_t to,
                                 int chartType, std::int64_t now = INT64_MAX);

// Local time now on the same clock as parseChartTime, in whole seconds and exactly.
std::int64_t chartClockNow();
double chartClockNowExact();

} // namespace brokersim

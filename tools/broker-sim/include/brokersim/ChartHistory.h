#pragma once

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
// from `from` to `to` inclusive, at most kMaxChartRecords (the newest ones). The prices
// follow a fixed, repeatable wave around `basePrice`, so the same request always gives
// the same text. Other chart types give an empty text.
std::string generateChartHistory(const std::string& contract, double basePrice, int decimals,
                                 std::int64_t from, std::int64_t to, int chartType);

// Local time now on the same clock as parseChartTime.
std::int64_t chartClockNow();

} // namespace brokersim

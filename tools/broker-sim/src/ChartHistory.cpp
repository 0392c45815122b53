/*
 * Parses chart times and writes a price path as text records, one for each bar. Times are seconds
 * since 1970 counted as if the wall clock were UTC: daysFromCivil builds them, chartClockAt brings
 * local time onto the same scale, and timeText prints them with gmtime_r so that no zone shift
 * creeps in. generateChartHistory turns a time range into bar numbers and asks PricePath for each
 * bar.
 */
#include "brokersim/ChartHistory.h"

#include "platform/base/Numbers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace brokersim {
namespace {

// Accepts digits only, with no sign or blank. Nine digits at most keep the value within 999999999,
// which fits an int.
std::optional<int> number(std::string_view text)
{
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Empty parts are kept, so two spaces between date and clock give three halves, which
// parseChartTime refuses.
std::vector<std::string_view> split(std::string_view text, char sep)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // The year is counted from March, which puts the leap day at its end; January and February
    // belong to the year before.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Taking off 399 first makes the division round down for
    // negative years.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // March becomes month 0 and February month 11; the formula then gives the days before the
    // month, 0 for March and 31 for April.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Subtracting 719468 moves day zero to 1970-01-01. That date has era 4, yoe 369, doy 306 and
    // doe 135080, and 584388 + 135080 - 719468 is 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::string timeText(std::int64_t t)
{
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min);
    return buf;
}

} // namespace

std::optional<std::int64_t> parseChartTime(std::string_view text)
{
    const auto halves = split(text, ' ');
    if (halves.size() != 2)
        return std::nullopt;
    const auto date = split(halves[0], '-');
    const auto clock = split(halves[1], ':');
    if (date.size() != 3 || clock.size() < 2 || clock.size() > 3)
        return std::nullopt;
    const auto y = number(date[0]), mo = number(date[1]), d = number(date[2]);
    const auto h = number(clock[0]), mi = number(clock[1]);
    const auto s = clock.size() == 3 ? number(clock[2]) : std::optional<int>(0);
    if (!y || !mo || !d || !h || !mi || !s || *mo < 1 || *mo > 12 || *d < 1 || *d > 31 || *h > 23
        || *mi > 59 || *s > 59)
        return std::nullopt;
    return daysFromCivil(*y, static_cast<unsigned>(*mo), static_cast<unsigned>(*d)) * 86400
        + *h * 3600 + *mi * 60 + *s;
}

namespace {

std::int64_t chartClockAt(std::time_t when)
{
    std::tm tm{};
    localtime_r(&when, &tm);
    return daysFromCivil(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1),
                         static_cast<unsigned>(tm.tm_mday)) * 86400
        + tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

} // namespace

std::int64_t chartClockNow()
{
    return chartClockAt(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
}

double chartClockNowExact()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t whole = std::chrono::system_clock::to_time_t(now);
    // to_time_t may round instead of cutting off, which would make the fraction negative. The
    // clamp keeps it at 0 or above and below the next second.
    const double fraction = std::chrono::duration<double>(now - std::chrono::system_clock::from_time_t(whole)).count();
    return static_cast<double>(chartClockAt(whole)) + std::clamp(fraction, 0.0, 0.999999);
}

std::string generateChartHistory(const PricePath& path, int decimals, std::int64_t from, std::int64_t to,
                                 int chartType, std::int64_t now)
{
    std::int64_t unit = 0;
    if (chartType == kChartMinute)
        unit = 60;
    else if (chartType == kChartDaily)
        unit = 86400;
    else
        return {};
    if (to < from)
        return {};
    // The start is rounded up and the end down to whole bars, and the end never passes now. With
    // unit 60, from 61 and to 200 give steps 2 and 3, the bars at 120 and 180.
    std::int64_t first = (from + unit - 1) / unit;
    const std::int64_t last = std::min(to, now) / unit;
    // A range that is too long loses its oldest bars. If first ends up above last, the result is
    // empty.
    first = std::max(first, last - kMaxChartRecords + 1);
    std::string out;
    for (std::int64_t step = first; step <= last; ++step) {
        // The running bar ends at the price of now.
        const PathBar bar = path.bar(step * unit, std::min(unit, now - step * unit));
        out += platform::formatFixed(bar.open, decimals) + "~" + platform::formatFixed(bar.high, decimals) + "~"
            + platform::formatFixed(bar.low, decimals) + "~" + platform::formatFixed(bar.close, decimals) + "~"
            + std::to_string(bar.volume) + "~" + timeText(step * unit) + "#";
    }
    return out;
}

} // namespace brokersim

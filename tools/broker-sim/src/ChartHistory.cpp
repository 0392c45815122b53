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
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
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

// A small repeatable hash of the contract and a step, in [-1, 1].
double noise(std::uint64_t seed, std::int64_t step)
{
    std::uint64_t x = seed ^ (static_cast<std::uint64_t>(step) * 0x9E3779B97F4A7C15ull);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    x ^= x >> 33;
    return static_cast<double>(x % 2000001) / 1000000.0 - 1.0;
}

double wave(std::uint64_t seed, double base, std::int64_t step, double scale)
{
    const double s = static_cast<double>(step);
    const double phase = static_cast<double>(seed % 1000);
    return base * (1.0 + scale * (0.6 * std::sin((s + phase) / 97.0) + 0.3 * std::sin((s + phase) / 13.7)
                                  + 0.1 * noise(seed, step)));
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

std::int64_t chartClockNow()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&now, &tm);
    return daysFromCivil(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1),
                         static_cast<unsigned>(tm.tm_mday)) * 86400
        + tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

std::string generateChartHistory(const std::string& contract, double basePrice, int decimals,
                                  std::int64_t from, std::int64_t to, int chartType)
{
    std::int64_t unit = 0;
    double scale = 0.0;
    if (chartType == kChartMinute) {
        unit = 60;
        scale = 0.002;
    } else if (chartType == kChartDaily) {
        unit = 86400;
        scale = 0.05;
    } else {
        return {};
    }
    if (to < from || basePrice <= 0.0)
        return {};
    std::uint64_t seed = 1469598103934665603ull;
    for (unsigned char c : contract)
        seed = (seed ^ c) * 1099511628211ull;

    std::int64_t first = (from + unit - 1) / unit;
    const std::int64_t last = to / unit;
    first = std::max(first, last - kMaxChartRecords + 1);
    std::string out;
    for (std::int64_t step = first; step <= last; ++step) {
        const double open = wave(seed, basePrice, step, scale);
        const double close = wave(seed, basePrice, step + 1, scale);
        const double spread = basePrice * scale * 0.05;
        const double high = std::max(open, close) + spread * (1.0 + noise(seed + 1, step)) * 0.5;
        const double low = std::min(open, close) - spread * (1.0 + noise(seed + 2, step)) * 0.5;
        out += platform::formatFixed(open, decimals) + "~" + platform::formatFixed(high, decimals) + "~"
            + platform::formatFixed(low, decimals) + "~" + platform::formatFixed(close, decimals) + "~0~"
            + timeText(step * unit) + "#";
    }
    return out;
}

} // namespace brokersim

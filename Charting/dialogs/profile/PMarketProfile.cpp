#include "PMarketProfile.h"

#include <platform/base/Numbers.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr int kMaxLetters = 26;
constexpr int kMaxBarsPerLetter = 60;
// A level lies exactly on a price when they differ by less than this part of a tick.
constexpr double kLevelTolerance = 1e-9;

std::optional<long long> readInt(const std::string& text, std::string& error)
{
    const auto v = platform::parseInt(text);
    if (!v) error = "'" + text + "' is not a valid integer value";
    return v;
}

std::optional<double> readNumber(const std::string& text, std::string& error)
{
    auto v = platform::parseDouble(text);
    if (v && !std::isfinite(*v)) v.reset();
    if (!v) error = "'" + text + "' is not a valid floating point value";
    return v;
}

// Steps of `tick` from min until max is reached (at least one); +infinity when the
// count does not fit an int.
double stepsToCover(double range, double tick)
{
    const double q = range / tick;
    if (!(q < 1e9)) return HUGE_VAL;
    return std::max(1.0, std::ceil(q - kLevelTolerance));
}

} // namespace

int PMarketProfile::MaxLetterCount() const
{
    std::size_t most = 0;
    for (const std::string& l : letters) most = std::max(most, l.size());
    return static_cast<int>(most);
}

double RoundTickUp(double tick)
{
    if (!(tick > 0)) return 0.01;
    const double hundredths = std::ceil(tick * 100.0 - 1e-7);
    return hundredths < 1 ? 0.01 : hundredths / 100.0;
}

double AutomaticProfileTick(double range, int rows)
{
    const int steps = rows < 2 ? 1 : rows - 1;
    return RoundTickUp(range / steps);
}

PMarketProfile ComputeMarketProfile(int barCount, const PProfileBarSource& bar, const PMarketProfileInput& in)
{
    PMarketProfile p;
    if (barCount <= 0 || !bar) return p;

    const auto letters = readInt(in.letters, p.error);
    if (!letters) {
        p.status = PMarketProfile::Status::NotANumber;
        return p;
    }
    const auto tickAsked = readNumber(in.tickSize, p.error);
    if (!tickAsked) {
        p.status = PMarketProfile::Status::NotANumber;
        return p;
    }
    long long n = std::clamp<long long>(*letters, 1, kMaxLetters);

    // Letter periods: [first bar, bar count) of the window and each period's high and low.
    struct Period {
        double high;
        double low;
    };
    std::vector<Period> periods;
    if (in.closeMode) {
        const auto kRead = readInt(in.kLines, p.error);
        if (!kRead) {
            p.status = PMarketProfile::Status::NotANumber;
            return p;
        }
        long long k = *kRead;
        if (k == 0) {
            k = 1;
            p.kLinesText.assign(1, '1');
        }
        k = std::clamp<long long>(k, 1, kMaxBarsPerLetter);
        if (barCount < k) {
            p.status = PMarketProfile::Status::TooFewBars;
            return p;
        }
        p.lettersText = std::to_string(n);
        p.kLinesText = std::to_string(k);
        if (barCount / k < n) n = barCount / k;
        const long long first = barCount - n * k;
        periods.reserve(static_cast<std::size_t>(n));
        for (long long i = 0; i < n; ++i) {
            const long long begin = first + i * k;
            const double c0 = bar(static_cast<int>(begin)).close;
            Period period{c0, c0};
            for (long long b = begin + 1; b < begin + k; ++b) {
                const double c = bar(static_cast<int>(b)).close;
                if (c > period.high) period.high = c;
                else if (c < period.low) period.low = c;
            }
            periods.push_back(period);
        }
        p.barsPerPeriod = static_cast<int>(k);
    } else {
        p.lettersText = std::to_string(n);
        if (barCount < n) n = barCount;
        const long long first = barCount - n;
        periods.reserve(static_cast<std::size_t>(n));
        for (long long i = 0; i < n; ++i) {
            const PProfileBar b = bar(static_cast<int>(first + i));
            periods.push_back(Period{b.high, b.low});
        }
        p.barsPerPeriod = 1;
    }
    p.periods = static_cast<int>(n);

    double maxPrice = periods.front().high;
    double minPrice = periods.front().low;
    bool usable = true;
    for (const Period& period : periods) {
        usable = usable && std::isfinite(period.high) && std::isfinite(period.low);
        maxPrice = std::max(maxPrice, period.high);
        minPrice = std::min(minPrice, period.low);
    }
    const double range = maxPrice - minPrice;
    if (!usable || !std::isfinite(range) || range < 0) {
        // Bars without usable prices: nothing to lay out.
        p.status = PMarketProfile::Status::NoData;
        return p;
    }
    p.minPrice = minPrice;
    p.maxPrice = maxPrice;

    double tick;
    if (in.tickSize == "0") {
        tick = AutomaticProfileTick(range, in.rows);
        p.tickText = platform::formatNumber(tick);
    } else if (*tickAsked < 0.01) {
        tick = 0.01;
        p.tickText = "0.01";
    } else {
        tick = *tickAsked;
    }
    // Keep the ladder within the level cap: widen the tick to the next 0.01 multiple that
    // covers the range in kMaxProfileLevels - 1 steps.
    double steps = stepsToCover(range, tick);
    if (steps > kMaxProfileLevels - 1) {
        tick = RoundTickUp(range / (kMaxProfileLevels - 1));
        while ((steps = stepsToCover(range, tick)) > kMaxProfileLevels - 1) tick = RoundTickUp(tick * (1 + 1e-6));
        p.tickWidened = true;
        p.tickText = platform::formatNumber(tick);
    }
    p.tick = tick;
    const int levelCount = static_cast<int>(steps) + 1;
    p.letters.assign(static_cast<std::size_t>(levelCount), std::string());

    for (int i = 0; i < p.periods; ++i) {
        const char letter = static_cast<char>('A' + i);
        const Period& period = periods[static_cast<std::size_t>(i)];
        // The first level at or above the low, one lower when there is one; every level up
        // to the high; then the first level above the high.
        // Levels are bounded as doubles before they become integers: a bar whose low lies
        // above its high reaches beyond the ladder.
        const auto toLevel = [levelCount](double v, double lowest) {
            return static_cast<int>(std::clamp(v, lowest, static_cast<double>(levelCount - 1)));
        };
        int lo = toLevel(std::ceil((period.low - minPrice) / tick - kLevelTolerance), 0.0);
        if (lo > 0) --lo;
        int hi = toLevel(std::floor((period.high - minPrice) / tick + kLevelTolerance), -1.0);
        for (int level = lo; level <= hi; ++level) p.letters[static_cast<std::size_t>(level)] += letter;
        const int above = std::max(hi + 1, lo);
        if (above < levelCount) p.letters[static_cast<std::size_t>(above)] += letter;
    }
    p.status = PMarketProfile::Status::Computed;
    return p;
}

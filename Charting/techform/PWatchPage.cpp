/*
 * Turns one bar and the bar before it into the coloured texts of the price read-out. Fill formats
 * the numbers through the helpers here and picks a price's colour by comparing it with the
 * previous close. It keeps no state, so the same input gives the same texts.
 */
#include "PWatchPage.h"

#include <platform/base/Numbers.h>

#include <cmath>

namespace watchpage {

namespace {
// The width counts digits and not the sign: pad(-5, 4) gives "-0005", and a longer number is not
// cut.
std::string pad(long long v, int width)
{
    std::string s = std::to_string(v < 0 ? -v : v);
    while (static_cast<int>(s.size()) < width)
        s.insert(s.begin(), '0');
    return v < 0 ? "-" + s : s;
}

std::string signedFixed(double v, int decimals)
{
    std::string s = platform::formatFixed(v, decimals);
    if (s.empty() || s[0] != '-')
        s.insert(s.begin(), '+');
    return s;
}
} // namespace

// Both limits are exclusive: 1000000 is printed as plain digits, while 1500000 with 2 decimals is
// scaled to 1.50M.
std::string FormatVolume(long long volume, int decimals)
{
    if (volume > 1000000000LL)
        return platform::formatFixed(static_cast<double>(volume) * 1e-9, decimals) + "B";
    if (volume > 1000000LL)
        return platform::formatFixed(static_cast<double>(volume) * 1e-6, decimals) + "M";
    return std::to_string(volume);
}

PWatchPageTexts Fill(const PTTeckData* bar, const PTTeckData* previous, int periodCode, int decimals,
                     const std::string& cursorValue)
{
    PWatchPageTexts t;
    if (bar == nullptr) {
        for (PWatchLabel* l : {&t.dateTime, &t.open, &t.high, &t.low, &t.close, &t.volume, &t.change,
                               &t.changePercent})
            *l = PWatchLabel{kNone, kTextBase};
        // yAxis stays empty here, and the caller leaves its label untouched when there is no bar.
        return t;
    }
    const int d = decimals < 0 ? 5 : decimals;
    t.yAxis = PWatchLabel{cursorValue, kTextBase};
    const PTDateTime& time = bar->time;
    std::string date = pad(time.year, 4) + pad(time.month, 2) + pad(time.day, 2);
    // Codes up to 8 add hour and minute: 5 March 2024, 09:05 gives 202403050905, while code 9
    // gives 20240305.
    if (periodCode <= 8)
        date += pad(time.hour, 2) + pad(time.minute, 2);
    t.dateTime = PWatchLabel{date, kTextBase};
    t.volume = PWatchLabel{FormatVolume(bar->volume, d), kTextVolume};
    auto price = [&](double v, int colour) { return PWatchLabel{platform::formatFixed(v, d), colour}; };
    if (previous == nullptr) {
        t.open = price(bar->open, kTextUp);
        t.high = price(bar->high, kTextUp);
        t.low = price(bar->low, kTextUp);
        t.close = price(bar->close, kTextUp);
        t.change = PWatchLabel{kNone, kTextBase};
        t.changePercent = PWatchLabel{kNone, kTextBase};
        return t;
    }
    const double prev = previous->close;
    // A price equal to the previous close counts as up.
    auto colour = [&](double v) { return v >= prev ? kTextUp : kTextDown; };
    t.open = price(bar->open, colour(bar->open));
    t.high = price(bar->high, colour(bar->high));
    t.low = price(bar->low, colour(bar->low));
    t.close = price(bar->close, colour(bar->close));
    // The change is computed in single precision, as the read-out always showed it.
    const float change = static_cast<float>(bar->close) - static_cast<float>(prev);
    t.change = PWatchLabel{signedFixed(change, 3), t.close.colour};
    // A previous close of practically zero would make the division meaningless, so the placeholder
    // stands in. Otherwise 100 to 101.5 gives +1.500%.
    if (prev > -1e-10 && prev < 1e-10)
        t.changePercent = PWatchLabel{kNone, t.close.colour};
    else
        t.changePercent = PWatchLabel{signedFixed(change / prev * 100.0, 3) + "%", t.close.colour};
    return t;
}

} // namespace watchpage

#pragma once

#include <PTDateTime.h>

#include <string>

// The texts and theme colours of the floating price read-out for the bar under the
// cursor: date and time, open, high, low, close, volume, change and change percent,
// and the value at the cursor's height.
struct PWatchLabel {
    std::string text;
    int colour = 20; // theme colour number
};

struct PWatchPageTexts {
    PWatchLabel dateTime, open, high, low, close, volume, change, changePercent, yAxis;
};

namespace watchpage {

constexpr const char* kNone = "------";
constexpr int kTextBase = 20;
constexpr int kTextUp = 18;
constexpr int kTextDown = 19;
constexpr int kTextVolume = 21;

// bar: the bar shown (null: no data or no such bar); previous: the bar before it (null
// for the first bar of the series). decimals below 0 count as 5.
PWatchPageTexts Fill(const PTTeckData* bar, const PTTeckData* previous, int periodCode, int decimals,
                     const std::string& cursorValue);

std::string FormatVolume(long long volume, int decimals);

} // namespace watchpage

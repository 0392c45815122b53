#pragma once

#include <cstdint>

// Data points of the chart. The conversion between data and screen points joins this
// class with the panes; the formula engine needs only the point record.
class PTPoint {
public:
    // One point of a float series: the bar index on the time axis and the value.
    struct PTIndexPoint {
        std::int32_t index;
        float value;
    };
};

// One point of a flag series.
struct PTBoolPoint {
    std::int32_t index;
    bool value;
};

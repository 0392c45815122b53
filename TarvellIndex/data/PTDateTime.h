#pragma once

#include <cstdint>

// A date and time of the chart data model. In a tick the millisecond field holds the
// tick's sequence number within its second (counted from 1), so that several ticks of
// one second stay distinct and ordered. All seven fields 0 stand for "no date".
struct PTDateTime {
    std::uint32_t millisecond = 0;
    std::uint32_t second = 0;
    std::uint32_t minute = 0;
    std::uint32_t hour = 0;
    std::uint32_t day = 0;
    std::uint32_t month = 0;
    std::uint32_t year = 0;

    // Field-by-field equality (the same as PTimeFunc::IsSameTime).
    friend bool operator==(const PTDateTime&, const PTDateTime&) = default;

    bool IsZero() const { return *this == PTDateTime{}; }

    static PTDateTime Make(std::uint32_t year, std::uint32_t month, std::uint32_t day,
                           std::uint32_t hour = 0, std::uint32_t minute = 0,
                           std::uint32_t second = 0, std::uint32_t millisecond = 0)
    {
        PTDateTime t;
        t.millisecond = millisecond;
        t.second = second;
        t.minute = minute;
        t.hour = hour;
        t.day = day;
        t.month = month;
        t.year = year;
        return t;
    }
};

// One tick: time, price and volume.
struct PTTickData {
    PTDateTime time;
    double price = 0.0;
    std::int64_t volume = 0;
};

// One bar. The close comes before the open in this record.
struct PTTeckData {
    PTDateTime time;
    double close = 0.0;
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    std::int64_t volume = 0;
};

// One trading session: the minutes from begin up to, not including, end.
struct PTTickTime {
    PTDateTime begin;
    PTDateTime end;
    friend bool operator==(const PTTickTime&, const PTTickTime&) = default;
};

#pragma once

#include "PTDateTime.h"

#include <cstdint>

// A date-time packed into one number whose order is the order of PTimeFunc::Less: the
// fields from the year down to the millisecond side by side, each in bits wide enough
// for its whole range (year below 16384, millisecond below 2^24; Fits tells). Times of
// one minute or one day share the number's upper bits.
class PPackedTime {
public:
    static constexpr unsigned kSecondShift = 24;
    static constexpr unsigned kMinuteShift = 30;
    static constexpr unsigned kHourShift = 36;
    static constexpr unsigned kDayShift = 41;
    static constexpr unsigned kMonthShift = 46;
    static constexpr unsigned kYearShift = 50;

    static bool Fits(const PTDateTime& t)
    {
        return t.millisecond < (1u << 24) && t.second < 64 && t.minute < 64 && t.hour < 32 && t.day < 32 &&
               t.month < 16 && t.year < (1u << 14);
    }

    // The packed value of a time that Fits.
    static std::uint64_t Pack(const PTDateTime& t)
    {
        return static_cast<std::uint64_t>(t.year) << kYearShift | static_cast<std::uint64_t>(t.month) << kMonthShift |
               static_cast<std::uint64_t>(t.day) << kDayShift | static_cast<std::uint64_t>(t.hour) << kHourShift |
               static_cast<std::uint64_t>(t.minute) << kMinuteShift |
               static_cast<std::uint64_t>(t.second) << kSecondShift | t.millisecond;
    }

    static PTDateTime Unpack(std::uint64_t p)
    {
        const auto field = [p](unsigned shift, unsigned bits) {
            return static_cast<std::uint32_t>(p >> shift) & ((1u << bits) - 1);
        };
        return PTDateTime::Make(field(kYearShift, 14), field(kMonthShift, 4), field(kDayShift, 5),
                                field(kHourShift, 5), field(kMinuteShift, 6), field(kSecondShift, 6), field(0, 24));
    }

    // Whether a packed time falls in the minute of t (any t: one that does not fit holds
    // no packed time).
    static bool IsSameMinute(std::uint64_t p, const PTDateTime& t)
    {
        const auto field = [p](unsigned shift, unsigned bits) {
            return static_cast<std::uint32_t>(p >> shift) & ((1u << bits) - 1);
        };
        return field(kMinuteShift, 6) == t.minute && field(kHourShift, 5) == t.hour && field(kDayShift, 5) == t.day &&
               field(kMonthShift, 4) == t.month && field(kYearShift, 14) == t.year;
    }

    // The minute and the day a packed time falls in, as numbers that order like them.
    static std::uint64_t MinuteOf(std::uint64_t p) { return p >> kMinuteShift; }
    static std::uint64_t DayOf(std::uint64_t p) { return p >> kDayShift; }

    // The minute after a valid minute (MinuteOf) on the same day; 0 after 23:59.
    static std::uint64_t NextMinuteOfDay(std::uint64_t minute)
    {
        constexpr unsigned kMinuteBits = kHourShift - kMinuteShift;
        const std::uint64_t minuteOfHour = minute & ((1u << kMinuteBits) - 1);
        const std::uint64_t hour = (minute >> kMinuteBits) & ((1u << (kDayShift - kHourShift)) - 1);
        if (minuteOfHour < 59)
            return minute + 1;
        if (hour < 23)
            return ((minute >> kMinuteBits) + 1) << kMinuteBits;
        return 0;
    }
};

// One tick as the raw store keeps it: half the size of PTTickData, the date-time packed.
struct PStoredTick {
    std::uint64_t time = 0; // PPackedTime
    double price = 0.0;
    std::int64_t volume = 0;

    // A tick whose time Fits.
    static PStoredTick From(const PTTickData& tick) { return {PPackedTime::Pack(tick.time), tick.price, tick.volume}; }
    PTDateTime Time() const { return PPackedTime::Unpack(time); }
    PTTickData Tick() const
    {
        PTTickData tick;
        tick.time = Time();
        tick.price = price;
        tick.volume = volume;
        return tick;
    }
};

// One bar as a bar series keeps it: 48 bytes instead of PTTeckData's 72, the date-time
// packed. The times of bars come from tick minutes and from stored bars, which the cache
// takes with valid times only; every valid time Fits.
struct PStoredBar {
    std::uint64_t time = 0; // PPackedTime
    double close = 0.0;
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    std::int64_t volume = 0;

    // A bar whose time Fits.
    static PStoredBar From(const PTTeckData& bar)
    {
        return {PPackedTime::Pack(bar.time), bar.close, bar.open, bar.high, bar.low, bar.volume};
    }
    PTDateTime Time() const { return PPackedTime::Unpack(time); }
    PTTeckData Bar() const
    {
        PTTeckData bar;
        bar.time = Time();
        bar.close = close;
        bar.open = open;
        bar.high = high;
        bar.low = low;
        bar.volume = volume;
        return bar;
    }
};

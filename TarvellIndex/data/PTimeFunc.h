#pragma once

#include "PTDateTime.h"

// Calendar operations on PTDateTime values (Gregorian calendar, no time zones).
class PTimeFunc {
public:
    // Strict order by year, month, day, hour, minute, second, millisecond; usable as
    // the ordering of sets and maps of date-times.
    struct Less {
        bool operator()(const PTDateTime& a, const PTDateTime& b) const
        {
            if (a.year != b.year)
                return a.year < b.year;
            if (a.month != b.month)
                return a.month < b.month;
            if (a.day != b.day)
                return a.day < b.day;
            if (a.hour != b.hour)
                return a.hour < b.hour;
            if (a.minute != b.minute)
                return a.minute < b.minute;
            if (a.second != b.second)
                return a.second < b.second;
            return a.millisecond < b.millisecond;
        }
    };

    // Units of AddUnit.
    enum Unit { Year = 0, Month = 1, Day = 2, Hour = 3, Minute = 4 };

    static int DaysInMonth(unsigned year, unsigned month);

    // 0 Sunday, 1 Monday ... 6 Saturday.
    static int DayOfWeek(PTDateTime t);
    static PTDateTime NextDay(PTDateTime t);
    static PTDateTime PrevDay(PTDateTime t);
    // The Saturday of the same week (weeks run Sunday to Saturday).
    static PTDateTime ToWeekEnd(PTDateTime t);

    static bool IsSameWeek(const PTDateTime& a, const PTDateTime& b);
    static bool IsSameMonth(const PTDateTime& a, const PTDateTime& b) { return a.year == b.year && a.month == b.month; }
    static bool IsSameSeason(const PTDateTime& a, const PTDateTime& b)
    {
        return a.year == b.year && (a.month + 2) / 3 == (b.month + 2) / 3;
    }
    static bool IsSameDay(const PTDateTime& a, const PTDateTime& b)
    {
        return a.year == b.year && a.month == b.month && a.day == b.day;
    }
    static bool IsSameMinute(const PTDateTime& a, const PTDateTime& b)
    {
        return IsSameDay(a, b) && a.hour == b.hour && a.minute == b.minute;
    }
    static bool IsSameTime(const PTDateTime& a, const PTDateTime& b) { return a == b; }

    // Adds one unit in place (see Unit), carrying into the larger fields. Seconds and
    // milliseconds never change; a month or year step keeps the day even when the new
    // month is shorter. Any other unit changes nothing, and so does a step past the
    // last representable year: time never wraps around to year 0.
    static void AddUnit(PTDateTime& t, int unit);

    // A date-time of the years 1900 to 9999 whose every field is in its range (the
    // day within its month, hour 0-23, minute and second 0-59, millisecond 0-999).
    static bool IsValid(const PTDateTime& t);

    // The same date at 00:00:00.000.
    static PTDateTime StartOfDay(PTDateTime t);

private:
    static void addUnitCarrying(PTDateTime& t, int unit);
};

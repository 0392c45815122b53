/*
 * Steps, compares and checks dates held as separate calendar fields, carrying from one field into
 * the next by hand. The month lengths with their leap rule underlie the day steps and the validity
 * check, while the week functions rest on the weekday formula and repeated day steps. No function
 * keeps state; only AddUnit and its carrying helper write through their argument.
 */
#include "PTimeFunc.h"

#include <cstdint>

namespace {

bool isLeapYear(unsigned year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

} // namespace

int PTimeFunc::DaysInMonth(unsigned year, unsigned month)
{
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 31; // not a month: never index outside the table
    if (month == 2 && isLeapYear(year))
        return 29;
    return lengths[month - 1];
}

// January and February count as months 11 and 12 of the year before, so the leap day falls at the
// end of the counted year. For 4 June 2013, m = 4, c = 20 and yy = 13, so w = 10 + 4 + 13 + 3 + 5
// - 40 = -5.
int PTimeFunc::DayOfWeek(PTDateTime t)
{
    // Zeller-style congruence on 16-bit numbers; divisions truncate toward zero.
    std::int16_t m = static_cast<std::int16_t>(static_cast<std::int16_t>(t.month) - 2);
    std::int16_t y = static_cast<std::int16_t>(t.year);
    const std::int16_t day = static_cast<std::int16_t>(t.day);
    if (m <= 0) {
        m = static_cast<std::int16_t>(m + 12);
        y = static_cast<std::int16_t>(y - 1);
    }
    const int c = y / 100;
    const int yy = y % 100;
    const int w = (13 * m - 1) / 5 + day + yy + yy / 4 + c / 4 - 2 * c;
    // The remainder of a negative w is negative in C++, hence the added 7: -5 becomes 2, a
    // Tuesday.
    return ((w % 7) + 7) % 7;
}

PTDateTime PTimeFunc::NextDay(PTDateTime t)
{
    ++t.day;
    if (static_cast<int>(t.day) > DaysInMonth(t.year, t.month)) {
        t.day = 1;
        ++t.month;
        if (t.month > 12) {
            t.month = 1;
            ++t.year;
        }
    }
    return t;
}

PTDateTime PTimeFunc::PrevDay(PTDateTime t)
{
    if (t.day > 1) {
        --t.day;
        return t;
    }
    const unsigned year = t.year;
    if (t.month <= 1) {
        t.month = 12;
        --t.year;
    } else {
        --t.month;
    }
    // The leap rule uses the year of the date before the step.
    t.day = static_cast<std::uint32_t>(DaysInMonth(year, t.month));
    return t;
}

PTDateTime PTimeFunc::ToWeekEnd(PTDateTime t)
{
    // A Saturday takes no step; Tuesday 4 June 2013 takes four and gives 8 June.
    for (int i = 6 - DayOfWeek(t); i > 0; --i)
        t = NextDay(t);
    return t;
}

bool PTimeFunc::IsSameWeek(const PTDateTime& a, const PTDateTime& b)
{
    return IsSameDay(ToWeekEnd(a), ToWeekEnd(b));
}

void PTimeFunc::AddUnit(PTDateTime& t, int unit)
{
    const PTDateTime before = t;
    addUnitCarrying(t, unit);
    // Only a wrapped year makes the result earlier, so the whole date is restored, including the
    // smaller fields already reset by the carry.
    if (Less()(t, before))
        t = before; // the year wrapped around
}

bool PTimeFunc::IsValid(const PTDateTime& t)
{
    // The month is tested before DaysInMonth uses it. The all-zero "no date" fails on its year.
    return t.year >= 1900 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           static_cast<int>(t.day) <= DaysInMonth(t.year, t.month) && t.hour <= 23 && t.minute <= 59 &&
           t.second <= 59 && t.millisecond <= 999;
}

// Each unit resets its own field before it carries, so one minute after 23:59 on 31 December runs
// through all five cases to 00:00 on 1 January.
void PTimeFunc::addUnitCarrying(PTDateTime& t, int unit)
{
    switch (unit) {
    case Minute:
        if (++t.minute > 59) {
            t.minute = 0;
            addUnitCarrying(t, Hour);
        }
        break;
    case Hour:
        if (++t.hour > 23) {
            t.hour = 0;
            addUnitCarrying(t, Day);
        }
        break;
    case Day:
        // The length is that of the month being left. A day already past it, such as 31 February
        // after a month step, also goes to the first of the next month.
        if (static_cast<int>(++t.day) > DaysInMonth(t.year, t.month)) {
            t.day = 1;
            addUnitCarrying(t, Month);
        }
        break;
    case Month:
        if (++t.month > 12) {
            t.month = 1;
            addUnitCarrying(t, Year);
        }
        break;
    case Year:
        ++t.year;
        break;
    default:
        break;
    }
}

PTDateTime PTimeFunc::StartOfDay(PTDateTime t)
{
    t.hour = t.minute = t.second = t.millisecond = 0;
    return t;
}

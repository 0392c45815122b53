/*
 * Checks PTimeFunc's calendar arithmetic against hand-picked dates and against std::chrono. The
 * fixed cases sit mostly where carries happen: month ends, leap days, year ends and the last year
 * a 32-bit field can hold. Times are built through the helper D and the tests share no state, so
 * they can run in any order.
 */
#include "PTimeFunc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

namespace {

// Impossible dates such as 2013-02-31 must come through with their fields as given: the IsValid
// and AddUnit tests depend on it.
PTDateTime D(unsigned y, unsigned m, unsigned d, unsigned hh = 0, unsigned mm = 0,
             unsigned ss = 0, unsigned ms = 0)
{
    return PTDateTime::Make(y, m, d, hh, mm, ss, ms);
}

struct DateCase {
    PTDateTime in;
    PTDateTime out;
};

// Days count from Sunday as 0, so the Tuesday 2013-06-04 gives 2.
TEST(PTimeFunc, DayOfWeekKnownDates)
{
    EXPECT_EQ(PTimeFunc::DayOfWeek(D(2013, 6, 4)), 2);
    EXPECT_EQ(PTimeFunc::DayOfWeek(D(2000, 1, 1)), 6);
    EXPECT_EQ(PTimeFunc::DayOfWeek(D(1900, 1, 1)), 1);
    EXPECT_EQ(PTimeFunc::DayOfWeek(D(2100, 12, 31)), 5);
}

TEST(PTimeFunc, NextDayCases)
{
    // 400 divides 2000 but not 2100, so of these two century years just the first has a 29
    // February. The year-end case shows that the time of day survives the step.
    const DateCase cases[] = {
        {D(2012, 2, 28), D(2012, 2, 29)},
        {D(2000, 2, 28), D(2000, 2, 29)},
        {D(2100, 2, 28), D(2100, 3, 1)},
        {D(2013, 12, 31, 13, 14, 15, 16), D(2014, 1, 1, 13, 14, 15, 16)},
        {D(2013, 4, 30), D(2013, 5, 1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PTimeFunc::NextDay(c.in), c.out) << c.in.year << "-" << c.in.month << "-" << c.in.day;
}

TEST(PTimeFunc, PrevDayCases)
{
    const DateCase cases[] = {
        {D(2012, 3, 1), D(2012, 2, 29)},
        {D(2013, 3, 1), D(2013, 2, 28)},
        {D(2013, 1, 1, 9, 30), D(2012, 12, 31, 9, 30)},
        {D(2013, 5, 1), D(2013, 4, 30)},
        {D(2013, 5, 17), D(2013, 5, 16)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PTimeFunc::PrevDay(c.in), c.out) << c.in.year << "-" << c.in.month << "-" << c.in.day;
}

TEST(PTimeFunc, WeekEndAndSameWeek)
{
    // 2013-06-08 is a Saturday, 2013-06-09 a Sunday.
    EXPECT_EQ(PTimeFunc::ToWeekEnd(D(2013, 6, 8, 10)), D(2013, 6, 8, 10));
    // The week runs from Sunday to Saturday, so a Sunday moves forward six days, 9 to 15 June,
    // while the Saturday above stays put.
    EXPECT_EQ(PTimeFunc::ToWeekEnd(D(2013, 6, 9)), D(2013, 6, 15));
    EXPECT_EQ(PTimeFunc::ToWeekEnd(D(2013, 12, 30)), D(2014, 1, 4));
    EXPECT_TRUE(PTimeFunc::IsSameWeek(D(2013, 6, 9), D(2013, 6, 15)));
    EXPECT_FALSE(PTimeFunc::IsSameWeek(D(2013, 6, 8), D(2013, 6, 9)));
    // Both days lead to the week end 2014-01-04, so a year boundary does not split a week.
    EXPECT_TRUE(PTimeFunc::IsSameWeek(D(2013, 12, 31), D(2014, 1, 2)));
}

TEST(PTimeFunc, SameMonthSeasonDayMinute)
{
    // A season is a calendar quarter, so March and April fall in different ones; the year has to
    // match too.
    EXPECT_FALSE(PTimeFunc::IsSameSeason(D(2013, 3, 1), D(2013, 4, 1)));
    EXPECT_TRUE(PTimeFunc::IsSameSeason(D(2013, 4, 1), D(2013, 6, 30)));
    EXPECT_FALSE(PTimeFunc::IsSameSeason(D(2012, 4, 1), D(2013, 4, 1)));
    EXPECT_TRUE(PTimeFunc::IsSameMonth(D(2013, 5, 1), D(2013, 5, 31)));
    EXPECT_FALSE(PTimeFunc::IsSameMonth(D(2012, 5, 1), D(2013, 5, 1)));
    EXPECT_TRUE(PTimeFunc::IsSameDay(D(2013, 5, 1, 0), D(2013, 5, 1, 23, 59)));
    EXPECT_FALSE(PTimeFunc::IsSameMinute(D(2013, 5, 1, 10, 1), D(2013, 5, 1, 10, 2)));
}

TEST(PTimeFunc, TicksOfOneSecondAreOrderedBySequence)
{
    // The two times differ in the last field alone. If Less ignored it, the set below would drop
    // one as a duplicate and hold two entries instead of three.
    const PTDateTime first = D(2013, 5, 1, 10, 0, 0, 1);
    const PTDateTime second = D(2013, 5, 1, 10, 0, 0, 2);
    EXPECT_FALSE(PTimeFunc::IsSameTime(first, second));
    EXPECT_TRUE(PTimeFunc::IsSameMinute(first, second));
    EXPECT_TRUE(PTimeFunc::Less()(first, second));
    EXPECT_FALSE(PTimeFunc::Less()(second, first));
    EXPECT_FALSE(PTimeFunc::Less()(first, first));

    std::set<PTDateTime, PTimeFunc::Less> times{second, first, D(2012, 12, 31, 23, 59, 59, 999)};
    ASSERT_EQ(times.size(), 3u);
    EXPECT_EQ(*times.begin(), D(2012, 12, 31, 23, 59, 59, 999));
    EXPECT_EQ(*times.rbegin(), second);
}

TEST(PTimeFunc, AddUnitCarries)
{
    struct Case {
        PTDateTime in;
        int unit;
        PTDateTime out;
    };
    // Month and Year steps leave the day alone even where no such date exists: 31 January becomes
    // 31 February. Smaller units carry through the calendar, and units 5 and -1 change nothing.
    const Case cases[] = {
        {D(2013, 12, 31, 23, 59, 30, 5), PTimeFunc::Minute, D(2014, 1, 1, 0, 0, 30, 5)},
        {D(2013, 1, 31), PTimeFunc::Month, D(2013, 2, 31)},
        {D(2013, 12, 15), PTimeFunc::Month, D(2014, 1, 15)},
        {D(2012, 2, 29), PTimeFunc::Year, D(2013, 2, 29)},
        {D(2012, 2, 28, 23), PTimeFunc::Hour, D(2012, 2, 29, 0)},
        {D(2013, 2, 28, 8), PTimeFunc::Day, D(2013, 3, 1, 8)},
        {D(2013, 2, 28, 8), 5, D(2013, 2, 28, 8)},
        {D(2013, 2, 28, 8), -1, D(2013, 2, 28, 8)},
    };
    for (const auto& c : cases) {
        PTDateTime t = c.in;
        PTimeFunc::AddUnit(t, c.unit);
        EXPECT_EQ(t, c.out) << "unit " << c.unit;
    }
}

TEST(PTimeFunc, AddUnitNeverWrapsAround)
{
    // At the last representable year a step keeps the time where it is instead of
    // wrapping to year 0: time never runs backwards.
    const std::uint32_t top = 0xFFFFFFFFu;
    // From 23:59 on 31 December each of the five units would carry into the year, and top + 1 is 0
    // in 32 bits.
    for (int unit : {PTimeFunc::Minute, PTimeFunc::Hour, PTimeFunc::Day, PTimeFunc::Month, PTimeFunc::Year}) {
        PTDateTime t = D(top, 12, 31, 23, 59, 30, 5);
        const PTDateTime before = t;
        PTimeFunc::AddUnit(t, unit);
        EXPECT_FALSE(PTimeFunc::Less()(t, before)) << "unit " << unit;
        EXPECT_EQ(t.year, top) << "unit " << unit;
    }
}

TEST(PTimeFunc, IsValidDateTime)
{
    EXPECT_TRUE(PTimeFunc::IsValid(D(2013, 6, 4, 23, 59, 59, 999)));
    EXPECT_TRUE(PTimeFunc::IsValid(D(2012, 2, 29)));
    EXPECT_TRUE(PTimeFunc::IsValid(D(1900, 1, 1)));
    // Each entry breaks a limit, such as month 13, hour 24 or millisecond 1000; the accepted years
    // start at 1900 and end before 10000.
    for (const PTDateTime& t : {D(2013, 2, 29), D(2013, 13, 1), D(2013, 0, 1), D(2013, 6, 0), D(2013, 6, 31),
                                D(2013, 6, 4, 24), D(2013, 6, 4, 9, 60), D(2013, 6, 4, 9, 5, 60), D(2013, 6, 4, 9, 5, 0, 1000),
                                D(0, 1, 1), D(1899, 12, 31), D(10000, 1, 1), D(0xFFFFFFFFu, 12, 31)})
        EXPECT_FALSE(PTimeFunc::IsValid(t)) << t.year << "-" << t.month << "-" << t.day << " " << t.hour << ":" << t.minute;
}

// Every day from 1900 to 2100 against the standard library's calendar.
TEST(PTimeFunc, CalendarSweepAgainstStdChrono)
{
    using namespace std::chrono;
    sys_days day = sys_days{year{1900} / January / 1};
    const sys_days last = sys_days{year{2100} / December / 31};
    // t is carried from day to day by NextDay and not reset from the library's date, so the
    // asserts stop at the first mismatch instead of repeating it for the remaining days.
    PTDateTime t = D(1900, 1, 1, 12, 34, 56, 7);
    int checked = 0;
    for (; day <= last; day += days{1}) {
        const year_month_day ymd{day};
        const PTDateTime expected = D(static_cast<unsigned>(static_cast<int>(ymd.year())),
                                      static_cast<unsigned>(ymd.month()),
                                      static_cast<unsigned>(ymd.day()), 12, 34, 56, 7);
        ASSERT_EQ(t, expected);
        ASSERT_EQ(PTimeFunc::DayOfWeek(t), static_cast<int>(weekday{day}.c_encoding()));
        ASSERT_EQ(PTimeFunc::DaysInMonth(t.year, t.month),
                  static_cast<int>(static_cast<unsigned>(
                      year_month_day_last{ymd.year(), month_day_last{ymd.month()}}.day())));
        // The first day is left out because the day before it, 1899-12-31, falls in a year IsValid
        // rejects.
        if (day > sys_days{year{1900} / January / 1}) {
            ASSERT_EQ(PTimeFunc::NextDay(PTimeFunc::PrevDay(t)), t);
        }
        // AddUnit by one day agrees with NextDay.
        PTDateTime added = t;
        PTimeFunc::AddUnit(added, PTimeFunc::Day);
        const PTDateTime next = PTimeFunc::NextDay(t);
        ASSERT_EQ(added, next);
        // The week end is the coming Saturday.
        const year_month_day weekEnd{day + days{6 - weekday{day}.c_encoding()}};
        // The weekday code runs from 0 for Sunday to 6 for Saturday, so the distance added above
        // is 6 down to 0 days and cannot go negative.
        const PTDateTime we = PTimeFunc::ToWeekEnd(t);
        ASSERT_EQ(we, D(static_cast<unsigned>(static_cast<int>(weekEnd.year())),
                        static_cast<unsigned>(weekEnd.month()),
                        static_cast<unsigned>(weekEnd.day()), 12, 34, 56, 7));
        t = next;
        ++checked;
    }
    // Both ends are included, hence the + 1: dates 73413 days apart make 73414 checks.
    EXPECT_EQ(checked, (last - sys_days{year{1900} / January / 1}).count() + 1);
}

} // namespace

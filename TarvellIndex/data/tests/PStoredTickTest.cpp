/*
 * These tests check that times, ticks and bars survive being packed into their stored form and
 * back without loss. Packed times are also compared as plain integers, which must order and group
 * them by minute and day just as the calendar functions do on the unpacked ones. One set of sample
 * times serves both the time and the bar tests.
 */
#include "PStoredTick.h"
#include "PTimeFunc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Times at the edges of every field's range, and random valid ones.
std::vector<PTDateTime> SampleTimes()
{
    std::vector<PTDateTime> times = {
        PTDateTime::Make(1900, 1, 1),
        PTDateTime::Make(9999, 12, 31, 23, 59, 59, 999),
        PTDateTime::Make(2013, 6, 3, 0, 0, 0, 1),
        PTDateTime::Make(2013, 6, 3, 0, 0, 1, 0),
        PTDateTime::Make(2013, 6, 3, 0, 1, 0, 0),
        PTDateTime::Make(2013, 6, 3, 1, 0, 0, 0),
        PTDateTime::Make(2013, 6, 4),
        PTDateTime::Make(2013, 7, 3),
        PTDateTime::Make(2014, 6, 3),
        PTDateTime::Make(2013, 6, 3, 24, 0), // an hour past the day, as sessions may end
        PTDateTime::Make(16383, 15, 31, 31, 63, 63, (1u << 24) - 1),
    };
    std::mt19937 rng(11);
    // The ranges are narrow on purpose of the pair test: many samples share a day or a minute, or
    // differ in a single field, which widely spread times would rarely do.
    std::uniform_int_distribution<unsigned> year(1990, 1993), month(1, 2), day(1, 3), hour(0, 2), minute(0, 2),
        second(0, 1), ms(0, 999);
    // The draws are arguments of one call, and their order of evaluation is unspecified, so the
    // same seed may give other times under another compiler.
    for (int i = 0; i < 300; ++i)
        times.push_back(PTDateTime::Make(year(rng), month(rng), day(rng), hour(rng), minute(rng), second(rng),
                                         i % 3 == 0 ? ms(rng) : ms(rng) % 3));
    return times;
}

TEST(PPackedTimeTest, PacksEveryFieldBackAndOrdersAsTheCalendar)
{
    const std::vector<PTDateTime> times = SampleTimes();
    const PTimeFunc::Less less;
    for (const PTDateTime& a : times) {
        ASSERT_TRUE(PPackedTime::Fits(a));
        const std::uint64_t pa = PPackedTime::Pack(a);
        ASSERT_EQ(PPackedTime::Unpack(pa), a);
        // Each time also meets itself here, which covers the equal case.
        for (const PTDateTime& b : times) {
            const std::uint64_t pb = PPackedTime::Pack(b);
            ASSERT_EQ(pa < pb, less(a, b));
            ASSERT_EQ(pa == pb, a == b);
            ASSERT_EQ(PPackedTime::MinuteOf(pa) == PPackedTime::MinuteOf(pb), PTimeFunc::IsSameMinute(a, b));
            // This form takes one packed and one unpacked time and must agree with the comparison
            // of two packed ones.
            ASSERT_EQ(PPackedTime::IsSameMinute(pa, b), PTimeFunc::IsSameMinute(a, b));
            ASSERT_EQ(PPackedTime::DayOf(pa) == PPackedTime::DayOf(pb), PTimeFunc::IsSameDay(a, b));
        }
    }
}

// Every minute of a day (the last of a year, with a time inside the minute) against the
// calendar's next minute: the same day's, and none after 23:59.
TEST(PPackedTimeTest, NextMinuteOfDayFollowsTheCalendarWithinTheDay)
{
    PTDateTime t = PTDateTime::Make(2013, 12, 31, 0, 0, 17, 250);
    for (int m = 0; m < 24 * 60; ++m) {
        PTDateTime next = t;
        PTimeFunc::AddUnit(next, PTimeFunc::Minute);
        // The 17.25 seconds carried along are cleared so that next is the bare start of the
        // following minute.
        next.second = next.millisecond = 0;
        const std::uint64_t got = PPackedTime::NextMinuteOfDay(PPackedTime::MinuteOf(PPackedTime::Pack(t)));
        // From 23:58 the answer is 23:59; from 23:59 the next minute is in 2014, so 0 is expected
        // to mean none.
        if (PTimeFunc::IsSameDay(t, next))
            ASSERT_EQ(got, PPackedTime::MinuteOf(PPackedTime::Pack(next))) << t.hour << ":" << t.minute;
        else
            ASSERT_EQ(got, 0u) << t.hour << ":" << t.minute;
        PTimeFunc::AddUnit(t, PTimeFunc::Minute);
    }
}

TEST(PPackedTimeTest, TimesBeyondTheFieldWidthsDoNotFit)
{
    // Every field is at its largest, for example 16383 = 2^14 - 1 for the year, and each row below
    // pushes one field a single step past that.
    const PTDateTime fits = PTDateTime::Make(16383, 15, 31, 31, 63, 63, (1u << 24) - 1);
    struct Row {
        std::uint32_t PTDateTime::*field;
        std::uint32_t value;
    };
    const Row rows[] = {
        {&PTDateTime::year, 1u << 14}, {&PTDateTime::month, 16},  {&PTDateTime::day, 32},
        {&PTDateTime::hour, 32},       {&PTDateTime::minute, 64}, {&PTDateTime::second, 64},
        {&PTDateTime::millisecond, 1u << 24},
    };
    for (const Row& row : rows) {
        PTDateTime t = fits;
        t.*row.field = row.value;
        EXPECT_FALSE(PPackedTime::Fits(t)) << row.value;
        // No packed time is in the minute of a time beyond the widths.
        if (row.field != &PTDateTime::second && row.field != &PTDateTime::millisecond) {
            EXPECT_FALSE(PPackedTime::IsSameMinute(PPackedTime::Pack(fits), t)) << row.value;
        }
    }
}

TEST(PStoredTickTest, KeepsPriceAndVolumeExactly)
{
    PTTickData tick;
    tick.time = PTDateTime::Make(2013, 6, 3, 9, 30, 15, 7);
    tick.price = 1300.123456789012;
    // A double near 2^62 can only step by 1024, so the extra 3 would be lost if the volume passed
    // through one.
    tick.volume = (std::int64_t{1} << 62) + 3;
    const PTTickData back = PStoredTick::From(tick).Tick();
    EXPECT_EQ(back.time, tick.time);
    EXPECT_EQ(back.price, tick.price);
    EXPECT_EQ(back.volume, tick.volume);
    EXPECT_EQ(sizeof(PStoredTick), 24u);
}

// Every field of a bar comes back as it went in, each price in its own place (the close
// before the open, as in PTTeckData), over the sample times.
TEST(PStoredBarTest, KeepsEveryFieldExactly)
{
    EXPECT_EQ(sizeof(PStoredBar), 48u);
    for (const PTDateTime& t : SampleTimes()) {
        PTTeckData bar;
        bar.time = t;
        bar.close = 1300.123456789012 + t.minute;
        // Negative zero compares equal to zero, so the sign is checked by signbit further down.
        bar.open = -0.0;
        bar.high = 1e300 + t.second;
        bar.low = 5e-324;
        // The cast comes before the multiplication because the largest sample, 16777215 * 977,
        // would wrap in 32 bits.
        bar.volume = (std::int64_t{1} << 62) - static_cast<std::int64_t>(t.millisecond) * 977;
        const PStoredBar stored = PStoredBar::From(bar);
        const PTTeckData back = stored.Bar();
        ASSERT_EQ(stored.Time(), t);
        ASSERT_EQ(back.time, t);
        ASSERT_EQ(back.close, bar.close);
        ASSERT_TRUE(std::signbit(back.open));
        ASSERT_EQ(back.high, bar.high);
        ASSERT_EQ(back.low, bar.low);
        ASSERT_EQ(back.volume, bar.volume);
    }
}

} // namespace

/*
 * Checks how the watch page turns a bar, the bar before it and a period type into texts and
 * colours. Each case passes bars made by Bar, or null, straight to Fill or FormatVolume, so no
 * chart or window is needed.
 */
#include "PWatchPage.h"

#include <gtest/gtest.h>

namespace {
PTTeckData Bar(double open, double high, double low, double close, long long volume)
{
    PTTeckData b;
    b.time = PTDateTime::Make(2011, 2, 16, 9, 5);
    b.open = open;
    b.high = high;
    b.low = low;
    b.close = close;
    b.volume = volume;
    return b;
}
} // namespace

TEST(PWatchPageTest, VolumeUnits)
{
    struct Case {
        long long volume;
        const char* text;
    };
    // Exactly 1000000 stays plain; 1500000 is divided by a million and gets the five decimals
    // asked for.
    for (const Case& c : std::vector<Case>{{1000000, "1000000"}, {1500000, "1.50000M"}, {2500000000LL, "2.50000B"},
                                           {0, "0"}})
        EXPECT_EQ(c.text, watchpage::FormatVolume(c.volume, 5));
}

TEST(PWatchPageTest, NoBarShowsDashes)
{
    const auto t = watchpage::Fill(nullptr, nullptr, 9, 5, "1.3");
    EXPECT_EQ("------", t.open.text);
    EXPECT_EQ("------", t.changePercent.text);
    EXPECT_EQ(watchpage::kTextBase, t.close.colour);
}

TEST(PWatchPageTest, ChangeAgainstThePreviousClose)
{
    const PTTeckData prev = Bar(1, 1, 1, 1.2, 10);
    const PTTeckData bar = Bar(1.25, 1.5, 1.1, 1.35, 10);
    // The previous close of 1.2 is the reference: 1.35 - 1.2 = 0.150, and 0.150 / 1.2 = 12.5%. Low
    // 1.1 lies under it, hence the down colour.
    const auto t = watchpage::Fill(&bar, &prev, 2, 5, "1.30000");
    EXPECT_EQ("201102160905", t.dateTime.text);
    EXPECT_EQ("1.25000", t.open.text);
    EXPECT_EQ(watchpage::kTextUp, t.open.colour);
    EXPECT_EQ(watchpage::kTextDown, t.low.colour);
    EXPECT_EQ("+0.150", t.change.text);
    EXPECT_EQ("+12.500%", t.changePercent.text);
    EXPECT_EQ(watchpage::kTextUp, t.changePercent.colour);
    EXPECT_EQ("1.30000", t.yAxis.text);

    // Period 9 drops the time of day, and without a previous bar the same low of 1.1 is no longer
    // coloured as a fall.
    const auto daily = watchpage::Fill(&bar, nullptr, 9, 2, "");
    EXPECT_EQ("20110216", daily.dateTime.text);
    EXPECT_EQ("------", daily.change.text);
    EXPECT_EQ(watchpage::kTextUp, daily.low.colour);

    // A previous close of 0 cannot be a divisor, so the percentage falls back to dashes.
    const PTTeckData zero = Bar(0, 0, 0, 0, 0);
    EXPECT_EQ("------", watchpage::Fill(&bar, &zero, 9, 5, "").changePercent.text);
}

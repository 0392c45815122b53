#include "PRSIsignal.h"

#include <gtest/gtest.h>

#include <limits>

TEST(PRSIsignalTest, SignalsFromValues)
{
    struct Step { int bar; float value; };
    struct Case {
        std::vector<Step> steps;
        int count;
        std::vector<signalList> expected;
    };
    const Case cases[] = {
        // back from above the upper threshold at the newest bars: a current sell
        {{{10, 65}, {11, 72}, {12, 75}, {13, 68}}, 14, {{13, 1.13f, 1, 1, 2011, 1, 13, 0, 0}}},
        // back from below: a buy, not current
        {{{3, 25}, {4, 28}, {5, 31}}, 40, {{5, 1.05f, 0, 0, 2011, 1, 5, 0, 0}}},
        // exactly on the threshold moves the extreme, no record
        {{{8, 75}, {9, 70}}, 20, {}},
        {{{8, 75}, {9, 70}, {10, 60}}, 20, {{10, 1.10f, 1, 0, 2011, 1, 10, 0, 0}}},
        // inside the band without an extreme: nothing
        {{{1, 50}, {2, 55}}, 3, {}},
        // a record clears the extreme: the band is quiet again until the next one
        {{{1, 80}, {2, 50}, {3, 55}, {4, 20}, {5, 40}},
         6,
         {{2, 1.02f, 1, 0, 2011, 1, 2, 0, 0}, {5, 1.05f, 0, 1, 2011, 1, 5, 0, 0}}},
    };
    for (const Case& c : cases) {
        PRSIsignal s;
        for (const Step& st : c.steps) {
            // Records tells beforehand whether the value makes a signal.
            const bool records = s.Records(st.value);
            const size_t before = s.GetSignals().size();
            s.AddValue(st.bar, st.value, 1.0f + st.bar / 100.0f, c.count, 2011, 1, st.bar, 0, 0);
            EXPECT_EQ(records, s.GetSignals().size() > before) << st.bar << " " << st.value;
        }
        EXPECT_EQ(s.GetSignals(), c.expected) << c.steps.size();
    }
}

TEST(PRSIsignalTest, ThresholdsTable)
{
    PRSIsignal s;
    s.AddValue(1, 80, 1, 3, 2011, 1, 1, 0, 0);
    s.AddValue(2, 50, 1, 3, 2011, 1, 2, 0, 0);
    ASSERT_EQ(s.GetSignals().size(), 1u);
    EXPECT_TRUE(s.SetThresholds(80, 20));
    EXPECT_TRUE(s.GetSignals().empty());
    for (auto pair : {std::pair{20.0f, 80.0f}, {100.0f, 50.0f}, {80.0f, 20.0f}, {50.0f, 0.0f}, {50.0f, 50.0f}})
        EXPECT_FALSE(s.SetThresholds(pair.first, pair.second)) << pair.first << "/" << pair.second;
    EXPECT_EQ(s.GetUpper(), 80.0f);
}

TEST(PRSIsignalTest, ReportsAreQueuedAndDeliveredLater)
{
    PRSIsignal s;
    std::vector<signalList> got;
    s.callback = [&](const signalList& r) { got.push_back(r); };
    s.QueueReport(signalList{5, 1.5f, 1, 1, 2011, 2, 3, 4, 5});
    EXPECT_TRUE(got.empty());
    s.DeliverPending();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].bar, 5);
    EXPECT_FALSE(s.HasPendingReports());
}

TEST(PRSIsignalTest, RecordsAgreesWithAddValueAtTheEdges)
{
    // Values at, around and outside the thresholds (and not a number), each after an
    // extreme above, an extreme below and none.
    const float values[] = {70.0f, 30.0f, 70.0001f, 29.9999f, 69.999f, 30.001f, 50.0f, 100.0f, 0.0f, -1.0f,
                            std::numeric_limits<float>::quiet_NaN()};
    for (float first : {80.0f, 20.0f, 50.0f})
        for (float value : values) {
            PRSIsignal s;
            s.AddValue(1, first, 1.0f, 3, 2011, 1, 1, 0, 0);
            const bool records = s.Records(value);
            s.AddValue(2, value, 1.0f, 3, 2011, 1, 2, 0, 0);
            EXPECT_EQ(records, s.GetSignals().size() == 1u) << first << " then " << value;
        }
}

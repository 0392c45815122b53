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

// A feed resumed from the mark before a bar, with the values from that bar on changed and
// more bars after them, holds the signals of a feed of the whole new line from the start,
// `current` included: it depends on the count of the feed, and where bars are axis
// positions (a stride between them) a signal recorded before the mark may be current at
// the old count and not at the new one.
TEST(PRSIsignalTest, ResumedFeedEqualsAFullFeed)
{
    struct Case {
        std::vector<float> before; // the line fed first, one value a point
        size_t mark;               // the mark taken before this point's value
        std::vector<float> after;  // the line from the mark on, fed after resuming
        int stride;                // bar of point k: k * stride
    };
    const Case cases[] = {
        // the signal at the mark is recorded again, no longer current
        {{50, 75, 72, 65}, 3, {65, 60, 55}, 1},
        // the changed newest value takes the signal back
        {{50, 75, 72, 65}, 3, {71}, 1},
        // the changed newest value makes the signal
        {{50, 25, 28, 29}, 3, {35, 40}, 1},
        // an extreme pending at the mark is kept
        {{50, 80, 85}, 2, {90, 60, 20, 40}, 1},
        // a mark at the first point: everything fed again
        {{20, 50, 80, 50}, 0, {20, 50, 80, 50, 50}, 1},
        // a signal before the mark, current at the old count, not at the new one
        {{50, 75, 65, 60}, 3, {60, 55, 50}, 2},
        // and one that a line of fewer points makes current
        {{50, 75, 65, 60, 61, 62}, 3, {60}, 2},
    };
    auto feed = [](PRSIsignal& s, const std::vector<float>& line, const Case& c, size_t from, int count) {
        for (size_t k = from; k < line.size(); ++k) {
            const int bar = static_cast<int>(k) * c.stride;
            s.AddValue(bar, line[k], 1.0f + bar / 100.0f, count, 2011, 1, bar + 1, 0, 0);
        }
    };
    for (const Case& c : cases) {
        std::vector<float> line(c.before.begin(), c.before.begin() + static_cast<long>(c.mark));
        line.insert(line.end(), c.after.begin(), c.after.end());
        const int oldCount = static_cast<int>(c.before.size());
        const int count = static_cast<int>(line.size());
        PRSIsignal whole;
        feed(whole, line, c, 0, count);
        PRSIsignal resumed;
        const std::vector<float> first(c.before.begin(), c.before.begin() + static_cast<long>(c.mark));
        feed(resumed, first, c, 0, oldCount);
        const PRSIsignal::Mark mark = resumed.MarkBefore(static_cast<int>(c.mark) * c.stride, oldCount);
        feed(resumed, c.before, c, c.mark, oldCount);
        resumed.Resume(mark, count);
        feed(resumed, line, c, c.mark, count);
        EXPECT_EQ(resumed.GetSignals(), whole.GetSignals()) << c.mark << " " << line.size() << " " << c.stride;
    }
}

/*
 * Tests the generated price history, from the time parser and the record format to its link with
 * live quotes. Helpers turn the text form, records ended by # with fields parted by ~, into bars
 * that can be compared as numbers. Most tests build a PricePath and call the generator directly
 * with fixed times, so their results do not depend on the clock. The last two go through State,
 * one of them together with a running QuoteWalk.
 */
#include "brokersim/ChartHistory.h"

#include "brokersim/QuoteWalk.h"
#include "brokersim/State.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace brokersim {
namespace {

// A separator at the end adds no empty piece, so "a#b#" gives two. Empty pieces in the middle are
// kept: "a~~b" gives three.
std::vector<std::string> split(const std::string& text, char sep)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        out.push_back(cur);
    return out;
}

TEST(ChartTime, ParsesTheClientForms)
{
    EXPECT_EQ(parseChartTime("1970-01-01 00:00"), 0);
    // One-digit parts are accepted. The sum is one day, 86400 seconds, plus 1:05, which is 3900.
    EXPECT_EQ(parseChartTime("1970-1-2 1:05"), 86400 + 3900);
    EXPECT_EQ(parseChartTime("1970-01-01 00:00:30"), 30);
    for (const char* bad : {"", "2026-12-16", "2026-12-16 25:00", "2026/12/16 10:00", "2026-12-16 10", "x-1-1 0:0"})
        EXPECT_FALSE(parseChartTime(bad).has_value()) << bad;
}

struct Bar
{
    double open, high, low, close;
    long long volume;
    std::string time;
};

std::vector<Bar> bars(const std::string& text)
{
    std::vector<Bar> out;
    for (const auto& r : split(text, '#')) {
        const auto f = split(r, '~');
        EXPECT_EQ(f.size(), 6u) << r;
        // The expectation above records the failure but does not stop, so a malformed record is
        // skipped before its missing fields are read.
        if (f.size() != 6)
            continue;
        out.push_back({std::stod(f[0]), std::stod(f[1]), std::stod(f[2]), std::stod(f[3]), std::stoll(f[4]), f[5]});
    }
    return out;
}

// Takes a copy, so sorting does not disturb the caller's list. For an even count it returns the
// upper of the two middle values.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

TEST(ChartHistory, MinuteRecordsHaveSixFieldsAscendingTimesAndVolumes)
{
    const auto from = *parseChartTime("2026-12-15 00:00");
    const auto to = *parseChartTime("2026-12-15 02:00");
    const PricePath path("EUR/USD", 1.085, from);
    const auto text = generateChartHistory(path, 5, from, to, kChartMinute);
    ASSERT_EQ(text.back(), '#');
    const auto records = split(text, '#');
    // Both ends count: two hours are 120 minutes, and the bar that starts at 02:00 makes 121.
    ASSERT_EQ(records.size(), 121u);
    EXPECT_EQ(split(records[0], '~')[0].size(), 7u);   // "1.08500": five decimals
    // Below every time the parser gives here, so the first bar passes the ascending check.
    std::int64_t last = -1;
    for (const Bar& b : bars(text)) {
        EXPECT_GE(b.high, std::max(b.open, b.close));
        EXPECT_LE(b.low, std::min(b.open, b.close));
        EXPECT_GT(b.low, 0.0);
        EXPECT_GT(b.volume, 0) << b.time;
        const auto t = parseChartTime(b.time);
        ASSERT_TRUE(t.has_value()) << b.time;
        EXPECT_GT(*t, last);
        last = *t;
    }
    EXPECT_EQ(bars(text).front().time, "2026-12-15 00:00");
    EXPECT_EQ(bars(text).front().open, 1.085);   // the path passes through its anchor
    EXPECT_EQ(text, generateChartHistory(path, 5, from, to, kChartMinute));   // repeatable
}

// One path: every bar opens where the one before it closed, and its moves have the size
// of a calm market (no bars ten pips tall beside quiet ones).
TEST(ChartHistory, BarsJoinAndMoveLikeACalmMarket)
{
    struct Case
    {
        const char* contract;
        double price;
        int decimals;
        int chartType;
        const char* from;
        const char* to;
        // 0 selects the range in per cent, as in the last case.
        double pip;              // of the contract; daily cases give their range in per cent
        double minMedian, maxMedian, maxBar;
    };
    const Case cases[] = {
        {"EUR/USD", 1.085, 5, kChartMinute, "2026-12-15 00:00", "2026-12-15 08:00", 0.0001, 0.5, 6.0, 25.0},
        {"USD/JPY", 151.2, 3, kChartMinute, "2026-12-15 00:00", "2026-12-15 08:00", 0.01, 0.5, 6.0, 25.0},
        {"XAU/USD", 2035.0, 2, kChartDaily, "2025-12-01 00:00", "2026-12-01 00:00", 0.0, 0.2, 3.0, 8.0},
    };
    for (const Case& c : cases) {
        const PricePath path(c.contract, c.price, *parseChartTime(c.from));
        const auto list = bars(generateChartHistory(path, c.decimals, *parseChartTime(c.from), *parseChartTime(c.to),
                                                    c.chartType));
        ASSERT_GT(list.size(), 100u) << c.contract;
        std::vector<double> heights;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i > 0) {
                // Exact equality holds because both prices are printed with the same decimals, and
                // equal text parses to equal doubles.
                EXPECT_EQ(list[i].open, list[i - 1].close) << c.contract << " " << list[i].time;
            }
            // A EUR/USD bar from 1.0850 to 1.0852 is 0.0002 / 0.0001 = 2 pips high. A daily gold
            // bar that opens at 2000 and spans 20 is 1 per cent.
            const double height = c.pip > 0.0 ? (list[i].high - list[i].low) / c.pip
                                               : 100.0 * (list[i].high - list[i].low) / list[i].open;
            heights.push_back(height);
            EXPECT_LE(height, c.maxBar) << c.contract << " " << list[i].time;
        }
        // The median bounds the usual bar from both sides, so a flat series fails as well as a
        // wild one. The limit in the loop catches single outliers.
        EXPECT_GE(median(heights), c.minMedian) << c.contract;
        EXPECT_LE(median(heights), c.maxMedian) << c.contract;
    }
}

// The running bar ends at the price of now, and nothing is made up after now.
TEST(ChartHistory, StopsAtNow)
{
    const auto from = *parseChartTime("2026-12-15 10:00");
    const auto now = *parseChartTime("2026-12-15 10:05:30");
    const PricePath path("GBP/USD", 1.264, from);
    // Asks for a whole hour, but now is 10:05:30, so the bars from 10:00 to 10:05 are the only
    // ones.
    const auto list = bars(generateChartHistory(path, 5, from, from + 3600, kChartMinute, now));
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list.back().time, "2026-12-15 10:05");
    // Five decimals round by at most 0.000005; the tolerance is just above that.
    EXPECT_NEAR(list.back().close, path.at(static_cast<double>(now)), 0.000006);
}

TEST(ChartHistory, DailyRecordsOneADay)
{
    const PricePath path("XAU/USD", 2035.0, 0);
    const auto text = generateChartHistory(path, 2, *parseChartTime("2026-12-01 00:00"),
                                           *parseChartTime("2026-12-10 13:00"), kChartDaily);
    const auto records = split(text, '#');
    // The first to the tenth of December. The last day is asked for only until 13:00 but still
    // gets a record, stamped with its midnight.
    ASSERT_EQ(records.size(), 10u);
    EXPECT_EQ(split(records[9], '~')[5], "2026-12-10 00:00");
}

TEST(ChartHistory, LimitsAndUnknownTypes)
{
    const auto to = *parseChartTime("2026-12-15 00:00");
    const PricePath path("EUR/USD", 1.0, to);
    // Minutes from 1970 to 2026 run into the millions, so the cap decides the count.
    EXPECT_EQ(split(generateChartHistory(path, 5, 0, to, kChartMinute), '#').size(),
              static_cast<std::size_t>(kMaxChartRecords));
    EXPECT_EQ(generateChartHistory(path, 5, 0, to, 7), "");
    // A range that ends before it starts gives an empty text, as an unknown chart type does.
    EXPECT_EQ(generateChartHistory(path, 5, to, 0, kChartMinute), "");
}

// The live quotes follow the path the history is drawn from: right after the history,
// the walk's quote sits where the last bar closes.
TEST(ChartHistory, LiveQuotesCarryOnTheHistory)
{
    auto state = std::make_shared<State>();
    const auto before = state->contract("EUR/USD");
    ASSERT_TRUE(before.has_value());
    QuoteWalk walk(state);
    ASSERT_TRUE(walk.setRate(1000));
    for (int turn = 0; turn < 3; ++turn) {
        const auto history = bars(state->getChartData(30, "EUR/USD", 0, kChartMinute));
        ASSERT_EQ(history.size(), 30u);
        walk.start(state->contracts().size());
        // The quote may be read only after the walk has finished; the wait gives up after 20
        // seconds rather than hang.
        ASSERT_TRUE(walk.waitFinished(std::chrono::seconds(20)));
        const auto now = state->contract("EUR/USD");
        // The path stands for the middle price, so the bid and offer are averaged before
        // comparing.
        const double mid = (now->bid + now->offer) / 2;
        EXPECT_NEAR(mid, history.back().close, 0.0003) << turn;   // within the rounding and a second's move
        // The walk moves both prices together, so the spread stays that of the first quote in
        // every turn.
        EXPECT_NEAR(now->offer - now->bid, before->offer - before->bid, 1e-9);
        // Lets the clock move on, so that each turn compares a different point of the path.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
}

TEST(ChartHistory, StateServesOverridesAndUnknownContracts)
{
    State state;
    EXPECT_FALSE(state.getChartDataByInterval("2026-12-15 00:00", "2026-12-15 00:10", "EUR/USD", 1).empty());
    EXPECT_EQ(state.getChartDataByInterval("2026-12-15 00:00", "2026-12-15 00:10", "NOPE", 1), "");
    EXPECT_EQ(state.getChartDataByInterval("garbage", "2026-12-15 00:10", "EUR/USD", 1), "");
    EXPECT_EQ(split(state.getChartData(30, "USD/JPY", 0, 1), '#').size(), 30u);
    state.setChartHistory("EUR/USD", 11, "1~2~0.5~1.5~0~2026-12-15 00:00#");
    // The stored text comes back unchanged, where the calls above got generated records.
    EXPECT_EQ(state.getChartDataByInterval("2026-12-01 00:00", "2026-12-15 00:10", "EUR/USD", 11),
              "1~2~0.5~1.5~0~2026-12-15 00:00#");
}

} // namespace
} // namespace brokersim

#include "brokersim/ChartHistory.h"

#include "brokersim/State.h"

#include <gtest/gtest.h>

namespace brokersim {
namespace {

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
    EXPECT_EQ(parseChartTime("1970-1-2 1:05"), 86400 + 3900);
    EXPECT_EQ(parseChartTime("1970-01-01 00:00:30"), 30);
    for (const char* bad : {"", "2026-12-16", "2026-12-16 25:00", "2026/12/16 10:00", "2026-12-16 10", "x-1-1 0:0"})
        EXPECT_FALSE(parseChartTime(bad).has_value()) << bad;
}

TEST(ChartHistory, MinuteRecordsHaveSixFieldsAndAscendingTimes)
{
    const auto from = *parseChartTime("2026-12-15 00:00");
    const auto to = *parseChartTime("2026-12-15 02:00");
    const auto text = generateChartHistory("EUR/USD", 1.085, 5, from, to, kChartMinute);
    ASSERT_EQ(text.back(), '#');
    const auto records = split(text, '#');
    ASSERT_EQ(records.size(), 121u);
    std::int64_t last = -1;
    for (const auto& r : records) {
        const auto f = split(r, '~');
        ASSERT_EQ(f.size(), 6u) << r;
        const double open = std::stod(f[0]), high = std::stod(f[1]), low = std::stod(f[2]), close = std::stod(f[3]);
        EXPECT_GE(high, std::max(open, close));
        EXPECT_LE(low, std::min(open, close));
        EXPECT_GT(low, 0.0);
        EXPECT_EQ(f[0].size() - f[0].find('.') - 1, 5u);
        const auto t = parseChartTime(f[5]);
        ASSERT_TRUE(t.has_value()) << f[5];
        EXPECT_GT(*t, last);
        last = *t;
    }
    EXPECT_EQ(split(records.front(), '~')[5], "2026-12-15 00:00");
    EXPECT_EQ(text, generateChartHistory("EUR/USD", 1.085, 5, from, to, kChartMinute));  // repeatable
}

TEST(ChartHistory, DailyRecordsOneADay)
{
    const auto text = generateChartHistory("XAU/USD", 2035.0, 2, *parseChartTime("2026-12-01 00:00"),
                                           *parseChartTime("2026-12-10 13:00"), kChartDaily);
    const auto records = split(text, '#');
    ASSERT_EQ(records.size(), 10u);
    EXPECT_EQ(split(records[9], '~')[5], "2026-12-10 00:00");
}

TEST(ChartHistory, LimitsAndUnknownTypes)
{
    const auto to = *parseChartTime("2026-12-15 00:00");
    EXPECT_EQ(split(generateChartHistory("EUR/USD", 1.0, 5, 0, to, kChartMinute), '#').size(),
              static_cast<std::size_t>(kMaxChartRecords));
    EXPECT_EQ(generateChartHistory("EUR/USD", 1.0, 5, 0, to, 7), "");
    EXPECT_EQ(generateChartHistory("EUR/USD", 1.0, 5, to, 0, kChartMinute), "");
}

TEST(ChartHistory, StateServesOverridesAndUnknownContracts)
{
    State state;
    EXPECT_FALSE(state.getChartDataByInterval("2026-12-15 00:00", "2026-12-15 00:10", "EUR/USD", 1).empty());
    EXPECT_EQ(state.getChartDataByInterval("2026-12-15 00:00", "2026-12-15 00:10", "NOPE", 1), "");
    EXPECT_EQ(state.getChartDataByInterval("garbage", "2026-12-15 00:10", "EUR/USD", 1), "");
    EXPECT_EQ(split(state.getChartData(30, "USD/JPY", 0, 1), '#').size(), 30u);
    state.setChartHistory("EUR/USD", 11, "1~2~0.5~1.5~0~2026-12-15 00:00#");
    EXPECT_EQ(state.getChartDataByInterval("2026-12-01 00:00", "2026-12-15 00:10", "EUR/USD", 11),
              "1~2~0.5~1.5~0~2026-12-15 00:00#");
}

} // namespace
} // namespace brokersim

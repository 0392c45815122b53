/*
 * Tests PHostData alone: quotes and history texts go in, and ticks and day bars come out at the
 * recording cache, under a key built from the symbol. The host remembers things between calls,
 * among them the tick number within the current second, the running bar of the day and the day
 * bars of the history, so the order of calls within a test is part of what it checks. That is also
 * why the table tests for history build a new host and cache for each row. An accepted quote is
 * delivered at once, a history text as one delivery for all its records.
 */
#include "RecordingCache.h"

#include "service/PHostData.h"

#include <gtest/gtest.h>

namespace {
// Fixed-width text of a time. The milliseconds are included because they carry the number of a
// tick within its second.
std::string stamp(const PTDateTime& t)
{
    char b[64];
    std::snprintf(b, sizeof b, "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond);
    return b;
}
} // namespace

TEST(PHostData, SplitKeepsInnerEmptiesAndDropsTrailingOnes)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(PHostData::Split("a#b#", '#'), (V{"a", "b"}));
    // The leading separator and the doubled one each leave an empty piece, while the two at the
    // end leave none.
    EXPECT_EQ(PHostData::Split("#a##b##", '#'), (V{"", "a", "", "b"}));
    EXPECT_EQ(PHostData::Split("", '#'), V{});
}

TEST(PHostData, ParseDateTimeShapes)
{
    struct Row { const char* text; bool ok; int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0; };
    // A date needs three parts and a time two or three, with exactly one space between them.
    // Leading zeros are optional, and missing seconds read as 0.
    const Row rows[] = {
        {"2011-02-16 10:20:30", true, 2011, 2, 16, 10, 20, 30},
        {"2011-2-16 9:05", true, 2011, 2, 16, 9, 5, 0},
        {"2011-02-16", false},
        {"2011-02 10:00", false},
        {"2011-02-16 10", false},
        {"2011-02-16 10:00:00:00", false},
        {"2011-02-16  10:00", false},
    };
    for (const Row& r : rows) {
        PHostData::DateTime t;
        EXPECT_EQ(PHostData::ParseDateTime(r.text, t), r.ok) << r.text;
        if (r.ok) {
            EXPECT_EQ(t.year, r.y);
            EXPECT_EQ(t.month, r.mo);
            EXPECT_EQ(t.day, r.d);
            EXPECT_EQ(t.hour, r.h);
            EXPECT_EQ(t.minute, r.mi);
            EXPECT_EQ(t.second, r.s);
        }
    }
    PHostData::DateTime t;
    // A wrong shape returns false, but a right shape with a part that is no number throws, so a
    // caller has to be ready for both.
    EXPECT_THROW(PHostData::ParseDateTime("2011-0x-16 10:00", t), PConversionError);
}

TEST(PHostData, QuotesBecomeTicksNumberedWithinTheirSecond)
{
    RecordingCache cache;
    PHostData host(&cache);
    host.PutQuote("EURUSD", "2011-02-16 10:20:30", 1.25);
    host.PutQuote("EURUSD", "2011-02-16 10:20:30", 1.30);
    host.PutQuote("EURUSD", "2011-02-16 10:20:31", 1.20);
    host.PutQuote("EURUSD", "2011-02-16 10:20:31", 0);      // no bid: nothing
    host.PutQuote("EURUSD", "2011-02-16", 1.2);             // no time: nothing
    ASSERT_EQ(cache.ticks.size(), 3u);
    EXPECT_EQ(cache.ticks[0].key, "EURUSD.Tarvell.EURUSD");
    // The two quotes of 10:20:30 are told apart by milliseconds 001 and 002, and the next second
    // starts again at 001.
    EXPECT_EQ(stamp(cache.ticks[0].ticks[0].time), "2011-02-16 10:20:30.001");
    EXPECT_EQ(stamp(cache.ticks[1].ticks[0].time), "2011-02-16 10:20:30.002");
    EXPECT_EQ(stamp(cache.ticks[2].ticks[0].time), "2011-02-16 10:20:31.001");
    // The running bar: 1.25 / then 1.30 / then 1.20, delivered each time at 10:10:10.010.
    ASSERT_EQ(cache.bars.size(), 3u);
    const PTTeckData& b0 = cache.bars[0].bars.at(0);
    // A day bar carries a fixed time of day in place of the quote's, so successive deliveries for
    // one date have the same time.
    EXPECT_EQ(stamp(b0.time), "2011-02-16 10:10:10.010");
    EXPECT_EQ((std::vector<double>{b0.open, b0.high, b0.low, b0.close}), (std::vector<double>{1.25, 1.25, 1.25, 1.25}));
    const PTTeckData& b1 = cache.bars[1].bars.at(0);
    EXPECT_EQ((std::vector<double>{b1.open, b1.high, b1.low, b1.close}), (std::vector<double>{1.25, 1.30, 1.25, 1.30}));
    const PTTeckData& b2 = cache.bars[2].bars.at(0);
    EXPECT_EQ((std::vector<double>{b2.open, b2.high, b2.low, b2.close}), (std::vector<double>{1.25, 1.30, 1.20, 1.20}));
}

TEST(PHostData, RunningBarRestartsOnANewDay)
{
    RecordingCache cache;
    PHostData host(&cache);
    host.PutQuote("X", "2011-02-16 23:59:59", 1.30);
    host.PutQuote("X", "2011-02-16 23:59:59", 1.10);
    host.PutQuote("X", "2011-02-17 00:00:01", 1.20);
    // The third quote is the first of a new date. Had the bar gone on, it would still show the
    // open and high of 1.30 and the low of 1.10 from the 16th.
    const PTTeckData& b = cache.bars.back().bars.at(0);
    EXPECT_EQ(stamp(b.time), "2011-02-17 10:10:10.010");
    EXPECT_EQ((std::vector<double>{b.open, b.high, b.low, b.close}), (std::vector<double>{1.2, 1.2, 1.2, 1.2}));
}

TEST(PHostData, MinuteHistoryRecords)
{
    struct Row {
        const char* name;
        const char* text;
        int flag;
        std::vector<std::string> stamps; // of the delivered ticks, empty: no call
        bool throws;
    };
    // A record reads open~high~low~close~volume~time, and # separates records. Each one taken
    // becomes four ticks in its minute, numbered from 001 again for every record, even when two
    // share a minute. In the first row 09:59 comes after 10:01 and is skipped, but 10:02 is still
    // taken, which leaves three records and twelve ticks. With flag 1 the milliseconds are 000,
    // 102, 103 and 104 instead. A wrong shape skips just its record, while a price that is no
    // number throws and delivers nothing.
    const Row rows[] = {
        {"older record skipped",
         "1~2~0.5~1.5~0~2011-02-16 10:00#1~2~0.5~1.5~0~2011-02-16 10:01#1~2~0.5~1.5~0~2011-02-16 "
         "09:59#1~2~0.5~1.5~0~2011-02-16 10:02#",
         0,
         {"10:00:00.001", "10:00:00.002", "10:00:00.003", "10:00:00.004", "10:01:00.001", "10:01:00.002",
          "10:01:00.003", "10:01:00.004", "10:02:00.001", "10:02:00.002", "10:02:00.003", "10:02:00.004"},
         false},
        {"equal minutes both taken", "1~2~0.5~1.5~0~2011-02-16 10:00#1~2~0.5~1.5~0~2011-02-16 10:00", 0,
         {"10:00:00.001", "10:00:00.002", "10:00:00.003", "10:00:00.004", "10:00:00.001", "10:00:00.002",
          "10:00:00.003", "10:00:00.004"},
         false},
        {"flagged tags", "1.1~1.2~1.0~1.15~0~2011-02-16 10:00#", 1,
         {"10:00:00.000", "10:00:00.102", "10:00:00.103", "10:00:00.104"}, false},
        {"bad shapes skipped", "1~2~3~4~2011-02-16 10:00#1~2~3~4~0~2011-02-16#1~2~3~4~0~2011-02 10:00#", 0, {}, false},
        {"x in a price delivers nothing", "1.1~x~1.0~1.15~0~2011-02-16 10:00", 0, {}, true},
    };
    for (const Row& r : rows) {
        RecordingCache cache;
        PHostData host(&cache);
        if (r.throws) {
            EXPECT_THROW(host.PutEndOfMinute("EURUSD", r.text, r.flag), PConversionError) << r.name;
        } else {
            host.PutEndOfMinute("EURUSD", r.text, r.flag);
        }
        std::vector<std::string> got;
        for (const auto& call : cache.ticks)
            for (const auto& t : call.ticks) got.push_back(stamp(t.time).substr(11));
        EXPECT_EQ(got, r.stamps) << r.name;
        EXPECT_LE(cache.ticks.size(), 1u) << r.name; // one delivery per text
    }
    RecordingCache cache;
    PHostData host(&cache);
    // The stamps above say nothing about prices, so this checks that the four ticks keep the order
    // of the record: open, high, low, close.
    host.PutEndOfMinute("EURUSD", "1.1~1.2~1.0~1.15~0~2011-02-16 10:00#", 1);
    std::vector<double> prices;
    for (const auto& t : cache.ticks.at(0).ticks) prices.push_back(t.price);
    EXPECT_EQ(prices, (std::vector<double>{1.1, 1.2, 1.0, 1.15}));
}

// The broker's volume field reaches the chart: a minute's volume on its first tick (the
// minute bar sums its ticks), a day's on its bar; a field that is no count gives 0.
TEST(PHostData, HistoryVolumes)
{
    struct Row {
        const char* field;
        std::int64_t volume;
    };
    // A fraction is rounded, 12.6 to 13. Empty, negative or non-numeric text gives 0 and does not
    // throw, unlike a bad price in the same record.
    const Row rows[] = {{"17", 17}, {"0", 0}, {"1234567", 1234567}, {"", 0}, {"x", 0}, {"-5", 0}, {"12.6", 13}};
    for (const Row& r : rows) {
        RecordingCache cache;
        PHostData host(&cache);
        const std::string minute = std::string("1.1~1.2~1.0~1.15~") + r.field + "~2011-02-16 10:00#";
        host.PutEndOfMinute("EURUSD", minute, 0);
        ASSERT_EQ(cache.ticks.size(), 1u) << r.field;
        std::vector<std::int64_t> volumes;
        for (const auto& t : cache.ticks[0].ticks) volumes.push_back(t.volume);
        // The whole volume sits on the first tick, so 17 comes out as 17, 0, 0, 0 and the sum over
        // the minute stays 17.
        EXPECT_EQ(volumes, (std::vector<std::int64_t>{r.volume, 0, 0, 0})) << r.field;
        const std::string day = std::string("1~2~0.5~1.5~") + r.field + "~2011-02-15 00:00#";
        host.PutEndOfDay("X", day);
        ASSERT_EQ(cache.bars.size(), 1u) << r.field;
        ASSERT_EQ(cache.bars[0].bars.size(), 1u) << r.field;
        EXPECT_EQ(cache.bars[0].bars[0].volume, r.volume) << r.field;
    }
}

TEST(PHostData, DailyHistoryRecords)
{
    RecordingCache cache;
    PHostData host(&cache);
    host.PutEndOfDay("X", "1~2~0~1.5~0~2011-02-14 00:00#1~2~0.5~1.5~0~2011-02-15 00:00#1~2~0.5~1.5~0~2011-02-13 00:00#");
    ASSERT_EQ(cache.bars.size(), 1u);
    ASSERT_EQ(cache.bars[0].bars.size(), 1u); // the zero low yields no bar, the older date is skipped
    EXPECT_EQ(stamp(cache.bars[0].bars[0].time), "2011-02-15 10:10:10.010");
    cache.bars.clear();
    // The 15th was already taken in the call before, yet this record of the 14th still counts:
    // dates are compared within one text, not across calls.
    host.PutEndOfDay("X", "1~2~0~1.5~0~2011-02-14 00:00#");
    ASSERT_EQ(cache.bars.size(), 1u); // taken records without a bar still make one (empty) delivery
    EXPECT_TRUE(cache.bars[0].bars.empty());
    cache.bars.clear();
    // PutTeckData takes the close first and the open second, unlike the text records, which begin
    // with the open.
    host.PutTeckData("X", "2011-02-14 00:00", 1.3, 1.29, 1.31, 1.28);
    ASSERT_EQ(cache.bars.size(), 1u);
    EXPECT_DOUBLE_EQ(cache.bars[0].bars[0].close, 1.3);
    EXPECT_DOUBLE_EQ(cache.bars[0].bars[0].open, 1.29);
}

TEST(PHostData, BarsWithTheirLowAboveTheirHighAreRefused)
{
    RecordingCache cache;
    PHostData host(&cache);
    // The first record has its high of 1.2 below its low of 1.5 and is refused alone; the good
    // record after it is still delivered.
    host.PutEndOfDay("X", "1~1.2~1.5~1.3~0~2011-02-14 00:00#1~2~0.5~1.5~0~2011-02-15 00:00#");
    ASSERT_EQ(cache.bars.size(), 1u);
    ASSERT_EQ(cache.bars[0].bars.size(), 1u);
    EXPECT_DOUBLE_EQ(cache.bars[0].bars[0].low, 0.5);
}

// The day's history bar stays under the running bar of its date: its open, and its range
// widened by the quotes; a day without history is the quotes' alone, and so is a quote
// day that the history has not reached.
TEST(PHostData, RunningBarIsDeliveredOverTheDaysHistoryBar)
{
    RecordingCache cache;
    PHostData host(&cache);
    host.PutEndOfDay("X", "1.20~1.40~1.10~1.30~0~2011-02-15 00:00#1.21~1.41~1.11~1.31~0~2011-02-16 00:00#");
    struct Step {
        const char* time;
        double bid;
        std::vector<double> delivered; // open, high, low, close
    };
    // The first quote keeps the open 1.21 and the range 1.11 to 1.41 of the history bar and sets
    // only the close. 1.45 then lifts the high, and 1.05 lowers the low while the high stays at
    // 1.45. The 17th has no history bar, so all four prices are its first quote.
    const Step steps[] = {
        {"2011-02-16 10:00:00", 1.25, {1.21, 1.41, 1.11, 1.25}},
        {"2011-02-16 10:00:01", 1.45, {1.21, 1.45, 1.11, 1.45}},
        {"2011-02-16 10:00:02", 1.05, {1.21, 1.45, 1.05, 1.05}},
        {"2011-02-17 00:00:01", 1.50, {1.50, 1.50, 1.50, 1.50}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.time);
        // Emptied for each step so that the size check counts only the delivery of this quote.
        cache.bars.clear();
        host.PutQuote("X", s.time, s.bid);
        ASSERT_EQ(cache.bars.size(), 1u);
        const PTTeckData& b = cache.bars[0].bars.back();
        EXPECT_EQ((std::vector<double>{b.open, b.high, b.low, b.close}), s.delivered);
    }
    // Another symbol's history is not this one's.
    cache.bars.clear();
    host.ResetTickState();
    // The quote falls on the 16th, a date for which X has a history bar. An open of 1.33 and not
    // 1.21 shows that history bars are kept apart by symbol.
    host.PutQuote("Y", "2011-02-16 10:00:03", 1.33);
    const PTTeckData& y = cache.bars.at(0).bars.back();
    EXPECT_EQ((std::vector<double>{y.open, y.high, y.low, y.close}), (std::vector<double>{1.33, 1.33, 1.33, 1.33}));
}

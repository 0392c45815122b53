#include "DataFixtures.h"

#include "PIdxTeckData.h"
#include "PIdxTimeArray.h"
#include "PTimeFunc.h"

#include <random>

using namespace datatest;

namespace {

using SinglePtr = wkl::PAutoRefCountedPtr_NonCopyConstructible<PIdxTeckDataSingle>;
using TeckPtr = wkl::PAutoRefCountedPtr_NonCopyConstructible<PIdxTeckData>;

SinglePtr Single(unsigned type, unsigned count, const std::string& code = "EURUSD")
{
    return SinglePtr(PIndexDataManager::Instance()->GetTeckDataSingle(code, "Tarvell", code, type, count));
}

struct MinuteBar {
    PTDateTime time;
    double open, high, low, close;
    std::int64_t volume;
};

void ExpectBar(const PStoredBar& bar, const MinuteBar& want)
{
    EXPECT_EQ(bar.Time(), want.time);
    EXPECT_DOUBLE_EQ(bar.open, want.open);
    EXPECT_DOUBLE_EQ(bar.high, want.high);
    EXPECT_DOUBLE_EQ(bar.low, want.low);
    EXPECT_DOUBLE_EQ(bar.close, want.close);
    EXPECT_EQ(bar.volume, want.volume);
}

using Points = std::vector<PTPoint::PTIndexPoint>;

// Whether two series hold the same points (bar index and value); names the first that
// differs.
::testing::AssertionResult SamePoints(const Points& a, const Points& b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "point counts " << a.size() << " and " << b.size();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].index != b[i].index || a[i].value != b[i].value)
            return ::testing::AssertionFailure() << "point " << i;
    return ::testing::AssertionSuccess();
}

// Whether two builds hold the same bars, every field; names the first that differs.
::testing::AssertionResult SameBars(const std::vector<PStoredBar>& a, const std::vector<PStoredBar>& b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "bar counts " << a.size() << " and " << b.size();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].time != b[i].time || a[i].open != b[i].open || a[i].high != b[i].high || a[i].low != b[i].low ||
            a[i].close != b[i].close || a[i].volume != b[i].volume)
            return ::testing::AssertionFailure() << "bar " << i;
    return ::testing::AssertionSuccess();
}

// A copy of a series kept up to date through the series' change marks alone: its points
// before bar index `from` stay, and the live series' points from there on are taken.
void FollowChanges(Points& copy, const Points& live, int from)
{
    std::erase_if(copy, [from](const PTPoint::PTIndexPoint& p) { return p.index >= from; });
    for (const PTPoint::PTIndexPoint& p : live)
        if (p.index >= from)
            copy.push_back(p);
}

class PIdxTeckDataTest : public DataTest {};

TEST_F(PIdxTeckDataTest, MinuteGapsBecomeFlatBarsBetweenTicksOnly)
{
    SinglePtr minutes = Single(PIdxTeckData::Minutes, 1);
    AddTicks({Tick(T(2013, 6, 4, 9, 0, 10, 1), 1.5, 3), Tick(T(2013, 6, 4, 9, 0, 40, 1), 1.7, 2),
              Tick(T(2013, 6, 4, 9, 0, 50, 1), 1.4, 1), Tick(T(2013, 6, 4, 9, 2, 30, 1), 1.6, 4)});
    const auto& bars = minutes->GetBars();
    ASSERT_EQ(bars.size(), 3u);
    ExpectBar(bars[0], {T(2013, 6, 4, 9, 0), 1.5, 1.7, 1.4, 1.4, 6});
    ExpectBar(bars[1], {T(2013, 6, 4, 9, 1), 1.4, 1.4, 1.4, 1.4, 0});
    ExpectBar(bars[2], {T(2013, 6, 4, 9, 2), 1.6, 1.6, 1.6, 1.6, 4});
}

TEST_F(PIdxTeckDataTest, DayBeforeANewerTickRunsToMidnight)
{
    SinglePtr minutes = Single(PIdxTeckData::Minutes, 1);
    AddTicks({Tick(T(2013, 6, 4, 9, 0, 10, 1), 1.5), Tick(T(2013, 6, 4, 9, 2, 30, 1), 1.6),
              Tick(T(2013, 6, 5, 0, 3, 0, 1), 1.8)});
    const auto& bars = minutes->GetBars();
    // 09:00..23:59 of the first day (900 minutes), 00:00..00:03 of the next.
    ASSERT_EQ(bars.size(), 900u + 4u);
    EXPECT_EQ(bars.front().Time(), T(2013, 6, 4, 9, 0));
    EXPECT_EQ(bars[899].Time(), T(2013, 6, 4, 23, 59));
    EXPECT_DOUBLE_EQ(bars[899].close, 1.6);
    EXPECT_EQ(bars[900].Time(), T(2013, 6, 5, 0, 0));
    EXPECT_DOUBLE_EQ(bars[900].open, 1.6); // flat until the next day's first tick
    ExpectBar(bars.back(), {T(2013, 6, 5, 0, 3), 1.8, 1.8, 1.8, 1.8, 0});
    for (std::size_t i = 1; i < bars.size(); ++i)
        ASSERT_TRUE(PTimeFunc::Less()(bars[i - 1].Time(), bars[i].Time()));
}

TEST_F(PIdxTeckDataTest, DaysWithoutTicksProduceNoBars)
{
    SinglePtr minutes = Single(PIdxTeckData::Minutes, 1);
    AddTicks({Tick(T(2013, 6, 3, 23, 58, 0, 1), 1.0), Tick(T(2013, 6, 5, 0, 1, 0, 1), 2.0)});
    const auto& bars = minutes->GetBars();
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_EQ(bars[1].Time(), T(2013, 6, 3, 23, 59));
    EXPECT_EQ(bars[2].Time(), T(2013, 6, 5, 0, 0));
    EXPECT_DOUBLE_EQ(bars[2].close, 1.0);
    EXPECT_EQ(bars[3].Time(), T(2013, 6, 5, 0, 1));
}

TEST_F(PIdxTeckDataTest, FiveMinuteBarsRestartEachDayAndCarryTheLastMinute)
{
    SinglePtr five = Single(PIdxTeckData::Minutes, 5);
    // First day starts at its first tick (09:02); the second day at 00:00.
    AddTicks({Tick(T(2013, 6, 4, 9, 2, 0, 1), 1.0), Tick(T(2013, 6, 4, 9, 4, 0, 1), 3.0),
              Tick(T(2013, 6, 4, 9, 6, 0, 1), 0.5), Tick(T(2013, 6, 5, 0, 2, 0, 1), 2.0),
              Tick(T(2013, 6, 5, 0, 7, 0, 1), 2.5)});
    const auto& bars = five->GetBars();
    ASSERT_GE(bars.size(), 3u);
    ExpectBar(bars[0], {T(2013, 6, 4, 9, 6), 1.0, 3.0, 0.5, 0.5, 0});
    EXPECT_EQ(bars[1].Time(), T(2013, 6, 4, 9, 11));
    // Day one: 09:02..23:59 is 898 minutes, 180 groups (the last of 3 minutes).
    EXPECT_EQ(bars[179].Time(), T(2013, 6, 4, 23, 59));
    ExpectBar(bars[180], {T(2013, 6, 5, 0, 4), 0.5, 2.0, 0.5, 2.0, 0});
    // The running last group ends at the newest tick.
    ASSERT_EQ(bars.size(), 182u);
    ExpectBar(bars[181], {T(2013, 6, 5, 0, 7), 2.0, 2.5, 2.0, 2.5, 0});
}

TEST_F(PIdxTeckDataTest, StoredSessionsBoundTheMinutesAndNeverRunAway)
{
    PIndexDataManager::Instance()->SetTradeTimes("Tarvell", "SESS",
                                                 {PTTickTime{T(0, 0, 0, 9, 0), T(0, 0, 0, 9, 4)}});
    SinglePtr minutes = Single(PIdxTeckData::Minutes, 1, "SESS");
    AddTicks({Tick(T(2013, 6, 4, 9, 1, 0, 1), 1.0), Tick(T(2013, 6, 4, 9, 3, 0, 1), 2.0)}, "SESS");
    PIndexDataManager::Instance()->SetDate("Tarvell", "SESS", T(2013, 6, 4, 18, 0));
    const auto& bars = minutes->GetBars();
    // Session 09:00 to 09:04 plus one minute: 09:01 (first tick) .. 09:04.
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_EQ(bars.back().Time(), T(2013, 6, 4, 9, 4));

    // A session whose end lies before its begin (overnight) yields no minutes at all.
    PIndexDataManager::Instance()->SetTradeTimes("Tarvell", "SESS",
                                                 {PTTickTime{T(0, 0, 0, 22, 0), T(0, 0, 0, 5, 0)}});
    minutes->Invalidate();
    EXPECT_TRUE(minutes->GetBars().empty());
}

TEST_F(PIdxTeckDataTest, SessionsWithAMinuteOrHourOutOfRangeAreRefused)
{
    // Beside a sound session, one that starts at 8:119: refused, no bar at such a time.
    PIndexDataManager::Instance()->SetTradeTimes(
        "Tarvell", "MINS", {PTTickTime{T(0, 0, 0, 8, 119), T(0, 0, 0, 8, 125)}, PTTickTime{T(0, 0, 0, 9, 0), T(0, 0, 0, 9, 4)}});
    std::vector<PTTickTime> stored;
    ASSERT_TRUE(PIndexDataManager::Instance()->GetTradeTimes("Tarvell", "MINS", stored));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].begin.hour, 9u);
    SinglePtr minutes = Single(PIdxTeckData::Minutes, 1, "MINS");
    AddTicks({Tick(T(2013, 6, 4, 9, 1, 0, 1), 1.0), Tick(T(2013, 6, 4, 9, 3, 0, 1), 2.0)}, "MINS");
    PIndexDataManager::Instance()->SetDate("Tarvell", "MINS", T(2013, 6, 4, 18, 0));
    const auto& bars = minutes->GetBars();
    ASSERT_EQ(bars.size(), 4u); // 09:01 .. 09:04 of the sound session
    for (const auto& bar : bars) {
        EXPECT_EQ(bar.Time().hour, 9u);
        EXPECT_LT(bar.Time().minute, 5u);
    }

    // Nothing usable: the market keeps no sessions, and its days run whole.
    PIndexDataManager::Instance()->SetTradeTimes("Tarvell", "NONE", {PTTickTime{T(0, 0, 0, 25, 0), T(0, 0, 0, 9, 60)}});
    EXPECT_FALSE(PIndexDataManager::Instance()->GetTradeTimes("Tarvell", "NONE", stored));
}

TEST_F(PIdxTeckDataTest, TicksAndBarsWithDatesOutOfRangeAreRefused)
{
    // A session running to 24:30 and ticks whose date fields are out of range: only the
    // sane tick enters the cache, and the minutes of its day end at midnight.
    PIndexDataManager::Instance()->SetTradeTimes("Tarvell", "WILD",
                                                 {PTTickTime{T(0, 0, 0, 9, 0), T(0, 0, 0, 24, 30)}});
    SinglePtr minutes = Single(PIdxTeckData::Minutes, 1, "WILD");
    const std::uint32_t all = 0xFFFFFFFFu;
    AddTicks({Tick(T(2013, 6, 4, 9, 1, 0, 1), 1.0), Tick(T(all, 12, 31, 23, 59), 2.0),
              Tick(T(all, all, all, all, all, all, all), 2.0), Tick(T(2013, 13, 4, 9, 0), 3.0),
              Tick(T(2013, 6, 31, 9, 0), 3.0), Tick(T(2013, 6, 4, 24, 0), 3.0), Tick(T(2013, 6, 4, 9, 60), 3.0),
              Tick(T(2013, 6, 4, 9, 5, 60), 3.0), Tick(T(2013, 6, 4, 9, 5, 0, 1000), 3.0), Tick(T(0, 1, 1), 3.0)},
             "WILD");
    PIndexDataManager::Instance()->SetDate("Tarvell", "WILD", T(2013, 6, 5, 12, 0));
    PIdxOriginalData* store = PIndexDataManager::Instance()->FindOriginalData("WILD", "Tarvell", "WILD");
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetTicks().size(), 1u);
    const auto& bars = minutes->GetBars();
    ASSERT_EQ(bars.size(), 899u); // 09:01 .. 23:59
    EXPECT_EQ(bars.back().Time(), T(2013, 6, 4, 23, 59));

    // Bars are refused the same way; the sane ones stay.
    SinglePtr days = Single(PIdxTeckData::Days, 1);
    AddBars({Bar(T(2013, 6, 3), 1.0), Bar(T(all, 12, 31), 2.0), Bar(T(2013, 2, 29), 2.0), Bar(T(2013, 6, 4), 1.5)});
    const auto& daily = days->GetBars();
    ASSERT_EQ(daily.size(), 2u);
    EXPECT_DOUBLE_EQ(daily[0].close, 1.5);
    EXPECT_DOUBLE_EQ(daily[1].close, 1.0);
}

TEST_F(PIdxTeckDataTest, MonthlyBarsFromDailyBars)
{
    SinglePtr months = Single(PIdxTeckData::Months, 1);
    AddBars({Bar(T(2013, 5, 30, 10, 10, 10, 10), 1.2, 1.0, 1.3, 0.9, 5),
             Bar(T(2013, 5, 31, 10, 10, 10, 10), 1.25, 1.2, 1.4, 1.1, 7),
             Bar(T(2013, 6, 3, 10, 10, 10, 10), 1.5, 1.3, 1.6, 1.2, 1)});
    const auto& bars = months->GetBars(); // newest first
    ASSERT_EQ(bars.size(), 2u);
    ExpectBar(bars[0], {T(2013, 6, 3), 1.3, 1.6, 1.2, 1.5, 1});
    ExpectBar(bars[1], {T(2013, 5, 31), 1.0, 1.4, 0.9, 1.25, 12});
}

TEST_F(PIdxTeckDataTest, WeeklyGroupsDropTheIncompleteOldestGroup)
{
    SinglePtr weeks = Single(PIdxTeckData::Weeks, 2);
    // Five weeks: Mondays and Fridays from 2013-05-06 (a Monday) on.
    std::vector<PTTeckData> daily;
    double price = 1.0;
    for (PTDateTime monday = T(2013, 5, 6, 10, 10, 10, 10); daily.size() < 10;) {
        daily.push_back(Bar(monday, price, price, price + 0.5, price - 0.5));
        price += 1;
        PTDateTime friday = monday;
        for (int i = 0; i < 4; ++i)
            friday = PTimeFunc::NextDay(friday);
        daily.push_back(Bar(friday, price, price, price + 0.5, price - 0.5));
        price += 1;
        for (int i = 0; i < 7; ++i)
            monday = PTimeFunc::NextDay(monday);
    }
    AddBars(daily);
    const auto& bars = weeks->GetBars();
    ASSERT_EQ(bars.size(), 2u);
    // Newest group: weeks 4 and 5 (2013-05-27 .. 2013-06-07).
    ExpectBar(bars[0], {T(2013, 6, 7), 7.0, 10.5, 6.5, 10.0, 0});
    ExpectBar(bars[1], {T(2013, 5, 24), 3.0, 6.5, 2.5, 6.0, 0});
}

TEST_F(PIdxTeckDataTest, DailyYearlyAndSeasonalGrouping)
{
    SinglePtr daily = Single(PIdxTeckData::Days, 1);
    SinglePtr seasons = Single(PIdxTeckData::Seasons, 1);
    SinglePtr years = Single(PIdxTeckData::Years, 1);
    AddBars({Bar(T(2012, 12, 31), 1), Bar(T(2013, 3, 29), 2), Bar(T(2013, 4, 1), 3)});
    ASSERT_EQ(daily->GetBars().size(), 3u);
    EXPECT_EQ(daily->GetDate(0), T(2012, 12, 31));
    EXPECT_EQ(daily->GetDate(2), T(2013, 4, 1));
    EXPECT_EQ(seasons->GetBars().size(), 3u);
    ASSERT_EQ(years->GetBars().size(), 2u);
    EXPECT_DOUBLE_EQ(years->GetBars()[0].close, 3);
    EXPECT_DOUBLE_EQ(years->GetBars()[0].open, 2);
}

TEST_F(PIdxTeckDataTest, SeriesAreOldestFirstWithDateValues)
{
    SinglePtr daily = Single(PIdxTeckData::Days, 1);
    AddBars({Bar(T(2013, 6, 5, 10, 10, 10, 10), 1.5, 1.25, 1.75, 1.0, 3),
             Bar(T(2013, 6, 6, 10, 10, 10, 10), 2.5, 2.25, 2.75, 2.0, 4)});
    const auto& date = daily->GetDateSeries().GetPointArray();
    const auto& close = daily->GetCloseSeries().GetPointArray();
    const auto& open = daily->GetOpenSeries().GetPointArray();
    const auto& vol = daily->GetVolSeries().GetPointArray();
    ASSERT_EQ(date.size(), 2u);
    EXPECT_EQ(date[0].index, 0);
    EXPECT_EQ(date[1].index, 1);
    // yyyymmdd + 0.5 as a float: odd days round up to the next even number.
    EXPECT_EQ(date[0].value, 20130606.0f);
    EXPECT_EQ(date[0].value, date[1].value);
    EXPECT_FLOAT_EQ(close[0].value, 1.5f);
    EXPECT_FLOAT_EQ(open[1].value, 2.25f);
    EXPECT_FLOAT_EQ(vol[1].value, 4.0f);
    EXPECT_FLOAT_EQ(daily->GetHighSeries().GetPointArray()[0].value, 1.75f);
    EXPECT_FLOAT_EQ(daily->GetLowSeries().GetPointArray()[1].value, 2.0f);
}

// A single that counts its rebuilds.
class CountingSingle : public PIdxTeckDataSingle {
public:
    using PIdxTeckDataSingle::PIdxTeckDataSingle;
    void Rebuild() override
    {
        ++rebuilds;
        PIdxTeckDataSingle::Rebuild();
    }
    int rebuilds = 0;
};

TEST_F(PIdxTeckDataTest, ExactlyOneRebuildPerInvalidation)
{
    wkl::PAutoRefCountedPtr_NonCopyConstructible<PIdxOriginalData> store(
        PIndexDataManager::Instance()->GetOriginalData("EURUSD", "Tarvell", "EURUSD"));
    wkl::PAutoRefCountedPtr_NonCopyConstructible<CountingSingle> single(
        new CountingSingle(store.Get(), PIdxTeckData::Minutes, 1));
    EXPECT_EQ(single->rebuilds, 0); // nothing is built before the first read
    AddTicks({Tick(T(2013, 6, 4, 9, 0, 0, 1), 1.0)});
    AddTicks({Tick(T(2013, 6, 4, 9, 1, 0, 1), 1.0)});
    EXPECT_EQ(single->rebuilds, 0);
    single->GetBars();
    single->GetCloseSeries();
    single->GetCount();
    single->GetDate(0);
    EXPECT_EQ(single->rebuilds, 1);
    AddTicks({Tick(T(2013, 6, 4, 9, 2, 0, 1), 1.0)});
    single->GetOpenSeries();
    single->GetBars();
    EXPECT_EQ(single->rebuilds, 2);

    // The multi series over it rebuilds once per invalidation as well. Its series are
    // the single's, updated in place: a holder sees the new points, and the change
    // record says from which bar they differ.
    TeckPtr multi(PIndexDataManager::Instance()->GetTeckDataMulti({single.Get()}));
    PValue first = multi->GetCloseSeries();
    EXPECT_EQ(multi->GetCloseSeries().GetObjectPtr(), first.GetObjectPtr());
    EXPECT_EQ(first.GetPointArray().size(), 3u);
    const std::uint64_t singleSeen = single->GetSeriesVersion();
    const std::uint64_t multiSeen = multi->GetSeriesVersion();
    EXPECT_EQ(multi->FirstBarChangedSince(multiSeen), 3);
    AddTicks({Tick(T(2013, 6, 4, 9, 3, 0, 1), 1.0)});
    PValue second = multi->GetCloseSeries();
    EXPECT_EQ(second.GetObjectPtr(), first.GetObjectPtr());
    EXPECT_EQ(second.GetPointArray().size(), 4u);
    // A tick in the next minute opens a bar and changes none before it.
    EXPECT_EQ(single->FirstBarChangedSince(singleSeen), 3);
    EXPECT_EQ(multi->FirstBarChangedSince(multiSeen), 3);
    EXPECT_EQ(multi->FirstBarChangedSince(0), 0); // older than anything recorded
    EXPECT_EQ(single->rebuilds, 3);
}

// New ticks rebuild minute bars only from the group they fall into; the result must be
// the one a full rebuild gives, whatever the merge did.
TEST_F(PIdxTeckDataTest, LiveUpdatesMatchAFullRebuild)
{
    for (unsigned count : {1u, 3u, 5u}) {
        SinglePtr single = Single(PIdxTeckData::Minutes, count);
        std::mt19937 rng(count);
        PTDateTime newest = T(2013, 6, 3, 9, 0, 0, 1);
        PTDateTime oldest = newest;
        AddTicks({Tick(newest, 1.0, 1)});
        std::uniform_int_distribution<int> op(0, 9), seconds(0, 400), price(0, 100);
        std::vector<PTTickData> stored{Tick(newest, 1.0, 1)};
        for (int round = 0; round < 150; ++round) {
            std::vector<PTTickData> input;
            const int kind = op(rng);
            if (kind < 6) { // live ticks after the newest, now and then on the next day
                const int n = 1 + seconds(rng) % 3;
                for (int i = 0; i < n; ++i) {
                    PTDateTime t = newest;
                    if (seconds(rng) < 8) {
                        t = PTimeFunc::NextDay(t);
                    } else {
                        for (int s = seconds(rng); s > 0; s -= 60)
                            PTimeFunc::AddUnit(t, PTimeFunc::Minute);
                    }
                    t.millisecond = PTimeFunc::IsSameTime(t, newest) ? t.millisecond + 1 : 1;
                    newest = t;
                    input.push_back(Tick(t, 1.0 + price(rng) / 100.0, 1));
                }
            } else if (kind < 8) { // a stored time again: replaces that run
                input.push_back(Tick(stored[static_cast<std::size_t>(price(rng)) % stored.size()].time,
                                     2.0 + price(rng) / 100.0, 2));
            } else if (kind < 9) { // a tick between stored ones
                PTDateTime t = stored[static_cast<std::size_t>(price(rng)) % stored.size()].time;
                t.millisecond = 500 + static_cast<unsigned>(price(rng));
                input.push_back(Tick(t, 3.0, 3));
            } else { // older history
                oldest = PTimeFunc::PrevDay(oldest);
                input.push_back(Tick(oldest, 0.5, 1));
            }
            AddTicks(input);
            stored = Unpacked(single->GetOriginalData()->GetTicks());

            const std::vector<PStoredBar> live = single->GetBars();
            const std::vector<PTPoint::PTIndexPoint> liveClose = single->GetCloseSeries().GetPointArray();
            // DATE is made at its first read (round 50) and continued with the rest after it.
            std::vector<PTPoint::PTIndexPoint> liveDate;
            if (round >= 50)
                liveDate = single->GetDateSeries().GetPointArray();
            single->Invalidate(); // no tick changed: a full rebuild
            ASSERT_TRUE(SameBars(live, single->GetBars())) << "count " << count << " round " << round;
            ASSERT_TRUE(SamePoints(liveClose, single->GetCloseSeries().GetPointArray()));
            if (round >= 50) {
                ASSERT_TRUE(SamePoints(liveDate, single->GetDateSeries().GetPointArray())) << "round " << round;
            }
        }
    }
}

// Live ticks in the newest minute, in the next one (across an hour, a day, a month and a
// year), several minutes in one delivery, and gaps: after each delivery the bars, the close
// series and the first bar reported changed are the ones a full rebuild and the bars
// before it give. A tick in the next minute changes no bar before the one it opens; one in
// the newest minute, or after a gap (made by the walk from the newest bar on), is reported
// from the newest bar.
TEST_F(PIdxTeckDataTest, LiveTicksAtMinuteHourAndDayEndsMatchAFullRebuild)
{
    SinglePtr single = Single(PIdxTeckData::Minutes, 1);
    AddTicks({Tick(T(2013, 6, 4, 9, 58, 10, 1), 1.0, 1)});
    single->GetBars();
    constexpr int kNewestBar = -1, kNewBar = 0; // the first change, from the bar count before
    struct Delivery {
        std::vector<PTTickData> ticks;
        int firstChanged;
    };
    const Delivery deliveries[] = {
        {{Tick(T(2013, 6, 4, 9, 58, 40, 1), 1.2, 2)}, kNewestBar},
        {{Tick(T(2013, 6, 4, 9, 58, 50, 1), 0.8, 1)}, kNewestBar}, // a new low
        {{Tick(T(2013, 6, 4, 9, 59, 5, 1), 0.9, 3)}, kNewBar},
        {{Tick(T(2013, 6, 4, 10, 0, 1, 1), 1.1, 1), Tick(T(2013, 6, 4, 10, 0, 30, 1), 1.3, 1),
          Tick(T(2013, 6, 4, 10, 1, 2, 1), 1.05, 2)},
         kNewBar}, // across the hour, two bars
        {{Tick(T(2013, 6, 4, 10, 1, 40, 1), 1.4, 1), Tick(T(2013, 6, 4, 10, 2, 0, 1), 1.0, 1)}, kNewestBar},
        {{Tick(T(2013, 6, 4, 10, 5, 0, 1), 1.2, 1)}, kNewestBar}, // a gap: flat bars
        {{Tick(T(2013, 6, 4, 23, 59, 30, 1), 1.5, 1)}, kNewestBar},
        {{Tick(T(2013, 6, 5, 0, 0, 5, 1), 1.6, 1)}, kNewBar}, // the next day
        {{Tick(T(2013, 6, 30, 23, 59, 0, 1), 1.7, 1)}, kNewestBar},
        {{Tick(T(2013, 7, 1, 0, 0, 0, 1), 1.8, 1), Tick(T(2013, 7, 1, 0, 0, 59, 1), 1.9, 1)}, kNewBar},
        {{Tick(T(2013, 12, 31, 23, 59, 59, 1), 2.0, 1)}, kNewestBar},
        {{Tick(T(2014, 1, 1, 0, 0, 0, 1), 2.1, 1)}, kNewBar}, // the next year
        {{Tick(T(2014, 1, 2, 0, 0, 0, 1), 2.2, 1)}, kNewestBar}, // a day later: the walk
    };
    for (const Delivery& delivery : deliveries) {
        const PTDateTime& at = delivery.ticks.front().time;
        SCOPED_TRACE(std::to_string(at.month) + "-" + std::to_string(at.day) + " " + std::to_string(at.hour) + ":" +
                     std::to_string(at.minute));
        const std::vector<PStoredBar> before = single->GetBars();
        const std::uint64_t seen = single->GetSeriesVersion();
        AddTicks(delivery.ticks);
        const std::vector<PStoredBar> live = single->GetBars();
        const Points liveClose = single->GetCloseSeries().GetPointArray();
        const int first = single->FirstBarChangedSince(seen);
        EXPECT_EQ(first, static_cast<int>(before.size()) + delivery.firstChanged);
        ASSERT_LE(static_cast<std::size_t>(first), before.size());
        EXPECT_TRUE(SameBars(std::vector<PStoredBar>(before.begin(), before.begin() + first),
                             std::vector<PStoredBar>(live.begin(), live.begin() + first)));
        single->Invalidate(); // no tick changed: a full rebuild
        ASSERT_TRUE(SameBars(live, single->GetBars()));
        ASSERT_TRUE(SamePoints(liveClose, single->GetCloseSeries().GetPointArray()));
    }
}

// Day and longer bars follow every bar merge from the first bar it can have changed: a
// quote's running day bar replaced, new days (after a weekend or a gap too), a second bar
// on the newest day, a missing day inserted, an older bar replaced, older history. The
// bars, a copy of the close series kept up to date through the series' change marks
// alone, and the axis must equal a fresh build over the same stored bars.
TEST_F(PIdxTeckDataTest, LongerBarsFollowingBarMergesMatchAFreshBuild)
{
    struct Case {
        unsigned type;
        unsigned count;
    };
    const Case cases[] = {{PIdxTeckData::Days, 1},  {PIdxTeckData::Weeks, 1}, {PIdxTeckData::Months, 1},
                          {PIdxTeckData::Weeks, 2}, {PIdxTeckData::Days, 3}};
    int caseNumber = 0;
    for (const Case c : cases) {
        const std::string code = "DAYS" + std::to_string(caseNumber++);
        SCOPED_TRACE(code);
        SinglePtr single = Single(c.type, c.count, code);
        TeckPtr multi(PIndexDataManager::Instance()->GetTeckDataMulti({single.Get()}));
        std::mt19937 rng(c.type * 10 + c.count);
        std::uniform_int_distribution<int> op(0, 19), price(0, 100);
        PTDateTime newest = T(2013, 6, 3, 10, 10, 10, 10);
        PTDateTime oldest = newest;
        double close = 1.0;
        AddBars({Bar(newest, close)}, code);
        Points mirror;
        std::uint64_t seen = 0;
        for (int round = 0; round < 120; ++round) {
            const int kind = op(rng);
            const std::vector<PTTeckData> stored = single->GetOriginalData()->GetBars();
            std::string what;
            PTTeckData bar = Bar(newest, close + price(rng) / 100.0);
            if (kind < 9) {
                what = "running bar";
            } else if (kind < 14) {
                what = "new day";
                for (int d = std::uniform_int_distribution<int>(1, 4)(rng); d > 0; --d)
                    newest = PTimeFunc::NextDay(newest);
                bar.time = newest;
            } else if (kind < 15) {
                what = "second bar of the newest day";
                bar.time.hour = 16;
                newest = bar.time;
            } else if (kind < 17) {
                what = "missing day inserted";
                const PTTeckData& at = stored[static_cast<std::size_t>(price(rng)) % stored.size()];
                bar.time = PTimeFunc::PrevDay(at.time);
            } else if (kind < 19) {
                what = "older bar replaced";
                bar.time = stored[static_cast<std::size_t>(price(rng)) % stored.size()].time;
            } else {
                what = "older history";
                oldest = PTimeFunc::PrevDay(oldest);
                bar.time = oldest;
            }
            SCOPED_TRACE("round " + std::to_string(round) + ": " + what);
            close = bar.close;
            AddBars({bar}, code);

            const std::string freshCode = code + "F" + std::to_string(round);
            SinglePtr fresh = Single(c.type, c.count, freshCode);
            TeckPtr freshMulti(PIndexDataManager::Instance()->GetTeckDataMulti({fresh.Get()}));
            AddBars(single->GetOriginalData()->GetBars(), freshCode);
            ASSERT_TRUE(SameBars(single->GetBars(), fresh->GetBars()));
            FollowChanges(mirror, single->GetCloseSeries().GetPointArray(), single->FirstBarChangedSince(seen));
            seen = single->GetSeriesVersion();
            ASSERT_TRUE(SamePoints(mirror, fresh->GetCloseSeries().GetPointArray()));
            ASSERT_EQ(multi->GetCount(), freshMulti->GetCount());
            for (int k = 0; k <= multi->GetCount(); ++k)
                ASSERT_EQ(multi->GetDate(k), freshMulti->GetDate(k)) << "position " << k;
        }
    }
}

TEST_F(PIdxTeckDataTest, EmptySeriesAsksTheHostOnceAndRequestMoreRepeatsUntilBarsGrow)
{
    SinglePtr daily = Single(PIdxTeckData::Days, 1);
    SinglePtr minutes = Single(PIdxTeckData::Minutes, 1);
    EXPECT_TRUE(daily->GetBars().empty());
    EXPECT_TRUE(minutes->GetBars().empty());
    EXPECT_EQ(host.bars.size(), 1u);
    EXPECT_EQ(host.ticks.size(), 1u);
    EXPECT_TRUE(daily->GetCurrentDate().IsZero());

    AddBars({Bar(T(2013, 6, 5), 1)});
    daily->GetBars();
    EXPECT_EQ(host.bars.size(), 1u);
    daily->RequestMore();
    EXPECT_EQ(host.bars.size(), 2u);
    EXPECT_EQ(host.bars.back().to, T(2013, 6, 5));
    // Data that does not add bars: the request is repeated at the rebuild.
    AddBars({Bar(T(2013, 6, 5), 2)});
    daily->GetBars();
    EXPECT_EQ(host.bars.size(), 3u);
    // Older bars arrive: the request is satisfied.
    AddBars({Bar(T(2013, 6, 4), 1)});
    daily->GetBars();
    AddBars({Bar(T(2013, 6, 4), 3)});
    daily->GetBars();
    EXPECT_EQ(host.bars.size(), 3u);
}

TEST_F(PIdxTeckDataTest, EquivalentPeriodsShareOneSeries)
{
    SinglePtr a = Single(PIdxTeckData::Minutes, 5);
    SinglePtr b = Single(PIdxTeckData::Minutes, 5);
    SinglePtr c = Single(PIdxTeckData::Minutes, 3);
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_NE(a.Get(), c.Get());
    EXPECT_EQ(a->GetOriginalData(), c->GetOriginalData());
    TeckPtr m1(PIndexDataManager::Instance()->GetTeckDataMulti({a.Get()}));
    TeckPtr m2(PIndexDataManager::Instance()->GetTeckDataMulti({b.Get()}));
    EXPECT_EQ(m1.Get(), m2.Get());
    ExpectAssertion([] { PIndexDataManager::Instance()->GetTeckDataMulti({}); }, "PIdxData", 1324,
                    "!DataArray.empty()");
}

TEST_F(PIdxTeckDataTest, MultiSeriesPlacesTheMainInstrumentOnTheUnionAxis)
{
    SinglePtr eur = Single(PIdxTeckData::Minutes, 1, "EURUSD");
    SinglePtr gold = Single(PIdxTeckData::Minutes, 1, "XAUUSD");
    AddTicks({Tick(T(2013, 6, 4, 9, 1, 0, 1), 1.0), Tick(T(2013, 6, 4, 9, 3, 0, 1), 1.2)}, "EURUSD");
    AddTicks({Tick(T(2013, 6, 4, 9, 0, 0, 1), 1400), Tick(T(2013, 6, 4, 9, 2, 0, 1), 1401),
              Tick(T(2013, 6, 4, 9, 5, 0, 1), 1402)},
             "XAUUSD");
    TeckPtr multi(PIndexDataManager::Instance()->GetTeckDataMulti({eur.Get(), gold.Get()}));
    TeckPtr reversed(PIndexDataManager::Instance()->GetTeckDataMulti({gold.Get(), eur.Get()}));
    EXPECT_NE(multi.Get(), reversed.Get());
    // Both multis share the time axis of the same set of series.
    EXPECT_EQ(static_cast<PIdxTeckDataMulti*>(multi.Get())->GetTimeArray(),
              static_cast<PIdxTeckDataMulti*>(reversed.Get())->GetTimeArray());

    // Axis: 09:00 .. 09:05 (EURUSD 09:01..09:03, XAUUSD 09:00..09:05).
    ASSERT_EQ(multi->GetCount(), 6);
    EXPECT_EQ(multi->GetDate(0), T(2013, 6, 4, 9, 0));
    EXPECT_EQ(multi->GetDate(5), T(2013, 6, 4, 9, 5));
    EXPECT_TRUE(multi->GetDate(6).IsZero());
    EXPECT_EQ(multi->GetBars().size(), 3u);
    const auto& close = multi->GetCloseSeries().GetPointArray();
    ASSERT_EQ(close.size(), 3u);
    EXPECT_EQ(close[0].index, 1);
    EXPECT_EQ(close[2].index, 3);
    EXPECT_FLOAT_EQ(close[2].value, 1.2f);
    EXPECT_TRUE(multi->GetDateSeries().IsEmpty());
    EXPECT_EQ(multi->GetPeriodType(), PIdxTeckData::Minutes);
    EXPECT_EQ(multi->GetCurrentDate(), T(2013, 6, 4, 9, 3, 0, 1));

    // New data of the other instrument reshapes the axis.
    AddTicks({Tick(T(2013, 6, 4, 8, 59, 0, 1), 1399)}, "XAUUSD");
    EXPECT_EQ(multi->GetCount(), 7);
    EXPECT_EQ(multi->GetCloseSeries().GetPointArray()[0].index, 2);
}

// Several instruments on one axis, fed live data one instrument at a time: the main one
// and the others in their newest minute (or day), opening new ones (the others behind or
// ahead of the main one), on new days, into an older minute, with older history. The axis,
// the placed series and a copy of the close series kept up to date through the change
// marks alone must equal a fresh multi series over the same stored data.
TEST_F(PIdxTeckDataTest, SeveralInstrumentsOnOneAxisFollowLiveDataAsAFreshBuild)
{
    struct Case {
        unsigned type;
        unsigned count;
    };
    const Case cases[] = {{PIdxTeckData::Minutes, 1}, {PIdxTeckData::Minutes, 5}, {PIdxTeckData::Days, 1}};
    int caseNumber = 0;
    for (const Case c : cases) {
        const bool minutes = c.type == PIdxTeckData::Minutes;
        const std::string prefix = "MULTI" + std::to_string(caseNumber++);
        SCOPED_TRACE(prefix);
        const std::vector<std::string> codes{prefix + "A", prefix + "B", prefix + "C"};
        std::vector<SinglePtr> singles;
        for (const std::string& code : codes)
            singles.push_back(Single(c.type, c.count, code));
        TeckPtr multi(PIndexDataManager::Instance()->GetTeckDataMulti(
            {singles[0].Get(), singles[1].Get(), singles[2].Get()}));
        std::mt19937 rng(40 + c.type + c.count);
        std::uniform_int_distribution<int> op(0, 19), which(0, 2), price(0, 100);
        std::vector<PTDateTime> newest(3, T(2013, 6, 3, 9, 0, 0, 1));
        std::vector<PTDateTime> oldest = newest;
        // One item of live data for instrument i at time t.
        const auto send = [&](std::size_t i, const PTDateTime& t) {
            if (minutes)
                AddTicks({Tick(t, 1.0 + price(rng) / 100.0, 1 + price(rng))}, codes[i]);
            else
                AddBars({Bar(t, 2.0 + price(rng) / 100.0, 2.0, 3.0, 1.0, 5)}, codes[i]);
        };
        for (std::size_t i = 0; i < 3; ++i)
            send(i, newest[i]);
        Points mirror;
        std::uint64_t seen = 0;
        for (int round = 0; round < 150; ++round) {
            const int kind = op(rng);
            // The main instrument most of the time.
            const std::size_t i = kind % 3 == 0 ? static_cast<std::size_t>(which(rng)) : 0;
            std::string what = codes[i] + ": ";
            if (kind < 8) {
                what += "newest again";
                send(i, newest[i]);
            } else if (kind < 15) {
                what += "next";
                if (minutes) {
                    for (int m = 1 + price(rng) % 3; m > 0; --m)
                        PTimeFunc::AddUnit(newest[i], PTimeFunc::Minute);
                } else {
                    newest[i] = PTimeFunc::NextDay(newest[i]);
                }
                send(i, newest[i]);
            } else if (kind < 17) {
                what += "new day";
                newest[i] = PTimeFunc::NextDay(newest[i]);
                send(i, newest[i]);
            } else if (kind < 19) {
                what += "older";
                PTDateTime t = newest[i];
                if (minutes) {
                    t.minute = static_cast<unsigned>(price(rng) % 60);
                    t.millisecond = 500;
                } else {
                    t = PTimeFunc::PrevDay(t);
                }
                if (PTimeFunc::Less()(oldest[i], t) && PTimeFunc::Less()(t, newest[i]))
                    send(i, t);
            } else {
                what += "older history";
                oldest[i] = PTimeFunc::PrevDay(oldest[i]);
                send(i, oldest[i]);
            }
            SCOPED_TRACE("round " + std::to_string(round) + ", " + what);

            std::vector<SinglePtr> freshSingles;
            for (std::size_t k = 0; k < 3; ++k) {
                const std::string freshCode = codes[k] + "F" + std::to_string(round);
                freshSingles.push_back(Single(c.type, c.count, freshCode));
                if (minutes)
                    AddTicks(Unpacked(singles[k]->GetOriginalData()->GetTicks()), freshCode);
                else
                    AddBars(singles[k]->GetOriginalData()->GetBars(), freshCode);
            }
            TeckPtr fresh(PIndexDataManager::Instance()->GetTeckDataMulti(
                {freshSingles[0].Get(), freshSingles[1].Get(), freshSingles[2].Get()}));
            ASSERT_EQ(multi->GetCount(), fresh->GetCount());
            for (int k = 0; k <= multi->GetCount(); ++k)
                ASSERT_EQ(multi->GetDate(k), fresh->GetDate(k)) << "position " << k;
            ASSERT_TRUE(SamePoints(multi->GetOpenSeries().GetPointArray(), fresh->GetOpenSeries().GetPointArray()));
            ASSERT_TRUE(SamePoints(multi->GetHighSeries().GetPointArray(), fresh->GetHighSeries().GetPointArray()));
            ASSERT_TRUE(SamePoints(multi->GetLowSeries().GetPointArray(), fresh->GetLowSeries().GetPointArray()));
            ASSERT_TRUE(SamePoints(multi->GetCloseSeries().GetPointArray(), fresh->GetCloseSeries().GetPointArray()));
            ASSERT_TRUE(SamePoints(multi->GetVolSeries().GetPointArray(), fresh->GetVolSeries().GetPointArray()));
            // The change marks are positions on the axis, which the points' bar indices are.
            FollowChanges(mirror, multi->GetCloseSeries().GetPointArray(), multi->FirstBarChangedSince(seen));
            seen = multi->GetSeriesVersion();
            ASSERT_TRUE(SamePoints(mirror, fresh->GetCloseSeries().GetPointArray()));
        }
    }
}

TEST_F(PIdxTeckDataTest, OneInstrumentsAxisIsItsBarMinutesThroughLiveTicks)
{
    // The axis of one instrument's minute bars is read from its bars: it must follow
    // every rebuild (new minutes, a new day, a tick into an older minute, older history).
    for (unsigned count : {1u, 3u}) {
        SinglePtr single = Single(PIdxTeckData::Minutes, count);
        TeckPtr multi(PIndexDataManager::Instance()->GetTeckDataMulti({single.Get()}));
        std::mt19937 rng(count + 40);
        std::uniform_int_distribution<int> op(0, 9), seconds(0, 150);
        PTDateTime newest = T(2013, 6, 3, 23, 50, 0, 1);
        PTDateTime oldest = newest;
        AddTicks({Tick(newest, 1.0, 1)});
        for (int round = 0; round < 60; ++round) {
            const int kind = op(rng);
            if (kind < 7) {
                for (int s = seconds(rng); s > 0; s -= 60)
                    PTimeFunc::AddUnit(newest, PTimeFunc::Minute);
                ++newest.millisecond;
                AddTicks({Tick(newest, 1.0 + round / 100.0, 1)});
            } else if (kind < 9) {
                PTDateTime t = newest;
                t.second = 0;
                t.millisecond = 900;
                AddTicks({Tick(t, 2.0, 2)});
            } else {
                oldest = PTimeFunc::PrevDay(oldest);
                AddTicks({Tick(oldest, 0.5, 1)});
            }
            const std::vector<PStoredBar>& bars = single->GetBars();
            ASSERT_EQ(static_cast<std::size_t>(multi->GetCount()), bars.size()) << "count " << count << " round " << round;
            for (std::size_t k = 0; k < bars.size(); ++k) {
                PTDateTime minute = bars[k].Time();
                minute.second = minute.millisecond = 0;
                ASSERT_EQ(multi->GetDate(static_cast<int>(k)), minute) << "count " << count << " round " << round;
            }
            EXPECT_TRUE(multi->GetDate(static_cast<int>(bars.size())).IsZero());
            EXPECT_TRUE(multi->GetDate(-1).IsZero());
            EXPECT_EQ(multi->GetCloseSeries().GetObjectPtr(), single->GetCloseSeries().GetObjectPtr());
        }
    }
}

TEST_F(PIdxTeckDataTest, ReleasingTheLastHolderReleasesTheChain)
{
    PIdxTimeArray* axis = nullptr;
    {
        SinglePtr single = Single(PIdxTeckData::Days, 1);
        TeckPtr multi(PIndexDataManager::Instance()->GetTeckDataMulti({single.Get()}));
        axis = static_cast<PIdxTeckDataMulti*>(multi.Get())->GetTimeArray();
        ASSERT_NE(axis, nullptr);
    }
    // A new request builds new objects: nothing of the old chain is registered.
    SinglePtr single = Single(PIdxTeckData::Days, 1);
    EXPECT_EQ(single->GetRefCount(), 1);
    single = nullptr;
    EXPECT_EQ(PIndexDataManager::Instance()->FindOriginalData("EURUSD", "Tarvell", "EURUSD"), nullptr);
}

} // namespace

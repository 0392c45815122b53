/*
 * Checks PIdxData against the process-wide cache: which periods share a series, which accessors
 * assert without their series, and how bar positions relate to the time axis. A test first builds
 * its data object with a period, which creates the series, and then feeds ticks or bars through
 * the fixture. That order matters, because the cache drops data for an instrument that has no
 * series yet.
 */
#include "DataFixtures.h"

#include "PIdxData.h"

using namespace datatest;

namespace {

using DataPtr = wkl::PAutoRefCountedPtr_NonCopyConstructible<PIdxData>;

// Market repeats the code because AddTicks and AddBars pass the code as market too. With another
// market the keys would differ and the data fed in would not reach this instrument.
PTStockInfo Stock(const char* code)
{
    PTStockInfo s;
    s.Code = code;
    s.Source = "Tarvell";
    s.Market = code;
    s.Symbol = code;
    s.Name = code;
    return s;
}

// Returns the object in a counted pointer, so its series stay registered while the caller holds
// it.
DataPtr Data(int code, int count, std::vector<PTStockInfo> stocks = {Stock("EURUSD")})
{
    DataPtr data(new PIdxData(stocks));
    data->SetPeriod(code, count);
    return data;
}

// Inherits the check that no EURUSD raw store is left in the cache, so data objects must be
// released by the end of the test body.
class PIdxDataTest : public DataTest {};

TEST_F(PIdxDataTest, EquivalentCodesShareTheirSeries)
{
    struct Case {
        int codeA, countA, codeB, countB;
    };
    // In the pair 5/7 and 4/5 the counts differ and still name one series, so the count given with
    // code 5 does not matter there. Code 8 equals 60 units of code 4.
    const Case same[] = {{9, 1, 14, 1}, {2, 1, 4, 1}, {5, 7, 4, 5}, {8, 1, 4, 60}, {0, 0, 1, 1}, {0, 2, 1, 2}};
    for (const Case& c : same) {
        DataPtr a = Data(c.codeA, c.countA);
        DataPtr b = Data(c.codeB, c.countB);
        // Both objects are alive here, which the comparison needs: a series leaves the cache when
        // destroyed. The null check below keeps two missing series from passing as a shared one.
        EXPECT_EQ(a->GetWatchedSeries(), b->GetWatchedSeries()) << c.codeA << "/" << c.countA;
        EXPECT_NE(a->GetWatchedSeries(), nullptr);
    }
    DataPtr daily = Data(9, 1);
    DataPtr weekly = Data(10, 1);
    EXPECT_NE(daily->GetWatchedSeries(), weekly->GetWatchedSeries());
    EXPECT_EQ(weekly->GetTeckData()->GetPeriodType(), PIdxTeckData::Weeks);
}

TEST_F(PIdxDataTest, ConstructionAndAccessorsCheckTheirSeries)
{
    // ExpectAssertion compares file, number and expression literally, so the path prefix that only
    // some of these checks carry is part of the expectation.
    ExpectAssertion([] { PIdxData data({}); }, "PIdxData", 2482, "!stocks.empty()");

    // Without SetPeriod there is neither a tick nor a bar series. The counts and the watched
    // series then answer 0 and null, while the current date asserts.
    DataPtr none(new PIdxData({Stock("EURUSD")}));
    ExpectAssertion([&] { none->GetCurrentDate(); }, "PIdxData", 470, "m_tickData != NULL || m_teckData != NULL");
    EXPECT_EQ(none->GetBarCount(), 0);
    EXPECT_EQ(none->GetTickCount(), 0);
    EXPECT_EQ(none->GetWatchedSeries(), nullptr);

    // A tick period has no bar series, so every bar accessor called here must assert.
    DataPtr ticks = Data(0, 1);
    ExpectAssertion([&] { ticks->GetDateSeries(); }, "PIdxData", 457, "m_teckData != NULL");
    ExpectAssertion([&] { ticks->GetVolSeries(); }, "PIdxData", 462, "m_teckData != NULL");
    ExpectAssertion([&] { ticks->RequestMore(); }, "..\\TarvellIndex\\PIdxData", 463, "m_teckData != NULL");
    ExpectAssertion([&] { ticks->GetBar(0); }, "..\\TarvellIndex\\PIdxData", 455, "m_teckData != NULL");
    ExpectAssertion([&] { ticks->GetCount(); }, "PIdxData", 2638, "m_teckData != NULL");
    ExpectAssertion([&] { ticks->GetBarDate(0); }, "PIdxData", 2644, "m_teckData != NULL");
    ExpectAssertion([&] { ticks->FindBarOfDate(T(2013, 1, 1)); }, "PIdxData", 2601, "m_teckData != NULL");
    ExpectAssertion([&] { ticks->GetBarIndex(0); }, "PIdxData", 461, "m_teckData != NULL");

    // The reverse case: the tick accessors assert on a bar period, except GetTickCount, which
    // answers 0.
    DataPtr bars = Data(9, 1);
    ExpectAssertion([&] { bars->GetTick(0); }, "PIdxData", 472, "m_tickData != NULL");
    ExpectAssertion([&] { bars->GetTickSessions(); }, "PIdxData", 473, "m_tickData != NULL");
    ExpectAssertion([&] { bars->GetRefPrice(); }, "..\\TarvellIndex\\PIdxData", 475, "m_tickData != NULL");
    EXPECT_EQ(bars->GetTickCount(), 0);
}

TEST_F(PIdxDataTest, FindBarOfDateAtBothEnds)
{
    DataPtr daily = Data(9, 1);
    EXPECT_EQ(daily->FindBarOfDate(T(2013, 6, 4)), -1); // no bars
    // The bars arrive stamped 10:10:10.010, yet midnight of 3 June must find position 0 and not
    // -1, which shows that daily bars are kept at the start of their day.
    AddBars({Bar(T(2013, 6, 3, 10, 10, 10, 10), 1), Bar(T(2013, 6, 4, 10, 10, 10, 10), 2),
             Bar(T(2013, 6, 6, 10, 10, 10, 10), 3)});
    ASSERT_EQ(daily->GetBarCount(), 3);
    struct Case {
        PTDateTime date;
        int position;
    };
    // The result is the first bar at or after the date, except that a date before the first bar
    // gives -1 instead of 0. One millisecond past midnight on 3 June therefore already gives
    // position 1.
    const Case cases[] = {
        {T(2013, 6, 2), -1},           // before every bar
        {T(2013, 6, 2, 23, 59), -1},   //
        {T(2013, 6, 3), 0},            // exactly the first bar
        {T(2013, 6, 3, 0, 0, 0, 1), 1}, // just after it
        {T(2013, 6, 5), 2},            // between bars
        {T(2013, 6, 6), 2},
        {T(2013, 6, 7), 3},            // after every bar: the bar count
    };
    for (const Case& c : cases)
        EXPECT_EQ(daily->FindBarOfDate(c.date), c.position) << c.date.day << " " << c.date.hour;
}

TEST_F(PIdxDataTest, BarsPositionsAndIndicesInTimeOrder)
{
    DataPtr daily = Data(9, 1);
    AddBars({Bar(T(2013, 6, 3), 1), Bar(T(2013, 6, 4), 2), Bar(T(2013, 6, 6), 3)});
    EXPECT_EQ(daily->GetCount(), 3);
    EXPECT_DOUBLE_EQ(daily->GetBar(0).close, 1);
    EXPECT_DOUBLE_EQ(daily->GetBar(2).close, 3);
    EXPECT_DOUBLE_EQ(daily->GetBar(3).close, 0); // outside: a zeroed bar
    EXPECT_EQ(daily->GetBarDate(1), T(2013, 6, 4));
    // With one instrument, a bar's position and its index on the axis coincide; values outside
    // give -1 in both directions.
    EXPECT_EQ(daily->GetBarIndex(2), 2);
    EXPECT_EQ(daily->GetBarIndex(5), -1);
    EXPECT_EQ(daily->FindBarPos(1), 1);
    EXPECT_EQ(daily->FindBarPos(7), -1);
    EXPECT_EQ(daily->GetCurrentDate(), PTDateTime{}); // no tick stored
    EXPECT_EQ(daily->GetCloseSeries().GetPointArray().size(), 3u);
    EXPECT_EQ(daily->GetDateSeries().IsEmpty(), true); // the multi series carries no DATE
}

TEST_F(PIdxDataTest, MultiInstrumentPositionsFollowTheAxis)
{
    DataPtr data = Data(2, 1, {Stock("EURUSD"), Stock("XAUUSD")});
    AddTicks({Tick(T(2013, 6, 4, 9, 2, 0, 1), 1.2)}, "EURUSD");
    AddTicks({Tick(T(2013, 6, 4, 9, 0, 0, 1), 1400), Tick(T(2013, 6, 4, 9, 3, 0, 1), 1401)}, "XAUUSD");
    // The axis runs over the minutes 9:00 to 9:03 of both instruments, with 9:01 counted though
    // neither has a tick in it. The main instrument, EURUSD, has just its 9:02 bar, so position 0
    // maps to index 2 and index 0 maps to no position.
    EXPECT_EQ(data->GetCount(), 4);
    EXPECT_EQ(data->GetBarCount(), 1);
    EXPECT_EQ(data->GetBarIndex(0), 2);
    EXPECT_EQ(data->FindBarPos(2), 0);
    EXPECT_EQ(data->FindBarPos(0), -1);
    EXPECT_EQ(data->GetBarDate(3), T(2013, 6, 4, 9, 3));
}

TEST_F(PIdxDataTest, TickPeriodGivesTheWindow)
{
    DataPtr data = Data(1, 1);
    AddTicks({Tick(T(2013, 6, 3, 9, 0, 0, 1), 1.0), Tick(T(2013, 6, 4, 9, 0, 0, 1), 1.1),
              Tick(T(2013, 6, 4, 9, 0, 0, 2), 1.2)});
    // A count of 1 keeps only 4 June in the window. The tick of 3 June is left out of the count
    // but supplies the reference price 1.0.
    EXPECT_EQ(data->GetTickCount(), 2);
    EXPECT_DOUBLE_EQ(data->GetTick(1).price, 1.2);
    EXPECT_FLOAT_EQ(data->GetTickReferencePrice(), 1.0f);
    EXPECT_EQ(data->GetCurrentDate(), T(2013, 6, 4, 9, 0, 0, 2));
    ASSERT_EQ(data->GetTickSessions().size(), 1u);
    EXPECT_EQ(data->GetPeriodType(), 1);
}

TEST_F(PIdxDataTest, ChangingThePeriodKeepsTheStoredData)
{
    DataPtr data = Data(0, 1);
    AddTicks({Tick(T(2013, 6, 4, 9, 0, 0, 1), 1.0), Tick(T(2013, 6, 4, 9, 1, 0, 1), 1.1)});
    // No data is fed again after this switch: the two bars come from the ticks already stored, one
    // for each minute, and switching back finds both ticks still there.
    data->SetPeriod(2, 1);
    EXPECT_EQ(data->GetBarCount(), 2);
    data->SetPeriod(0, 1);
    EXPECT_EQ(data->GetTickCount(), 2);
    data->SetPeriod(99, 1); // no such period: nothing changes
    EXPECT_EQ(data->GetTickCount(), 2);
    EXPECT_EQ(data->GetPeriodType(), 0);
}

} // namespace

/*
 * These tests feed ticks into the index data and check what a window over the newest days makes of
 * them: its ticks, reference price, sessions, whether it counts as short, and what it asks the
 * host for. Each test takes a window first and adds ticks afterwards, so the reads have to pick up
 * data that arrives later. The last test drives one long-lived window through random changes and
 * compares it at each step with a new window over the same ticks.
 */
#include "DataFixtures.h"

#include "PIdxTickData.h"
#include "PTimeFunc.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>

using namespace datatest;

namespace {

using TickPtr = wkl::PAutoRefCountedPtr_NonCopyConstructible<PIdxTickData>;

// The code is passed twice, and SetDate is given the same code after "Tarvell", so a test that
// moves the current date has to use the code its window was taken with.
TickPtr Window(unsigned days, const std::string& code = "EURUSD")
{
    return TickPtr(PIndexDataManager::Instance()->GetTickData(code, "Tarvell", code, days));
}


class PIdxTickDataTest : public DataTest {};

// Prices alone can't tell two ticks of equal price apart, so the random test compares these times
// as well.
std::vector<PTDateTime> Times(const std::vector<PTTickData>& ticks)
{
    std::vector<PTDateTime> out;
    for (const PTTickData& t : ticks)
        out.push_back(t.time);
    return out;
}

TEST_F(PIdxTickDataTest, OneDayOfTicksInAOneDayWindowIsShort)
{
    TickPtr window = Window(1);
    AddTicks({Tick(T(2013, 6, 4, 9, 0, 0, 1), 1.1), Tick(T(2013, 6, 4, 9, 0, 0, 2), 1.2),
              Tick(T(2013, 6, 4, 15, 0, 0, 1), 1.3)});
    EXPECT_EQ(Prices(window->GetTicks()), (std::vector<double>{1.1, 1.2, 1.3}));
    // There is no day before to take a reference from, so the first tick's own price, 1.1, stands
    // in.
    EXPECT_FLOAT_EQ(window->GetRefPrice(), 1.1f);
    EXPECT_TRUE(window->IsWindowShort());
    ASSERT_EQ(host.ticks.size(), 1u);
    // The request reaches up to the oldest tick held, 09:00:00.001, not to the newest.
    EXPECT_EQ(host.ticks[0].to, T(2013, 6, 4, 9, 0, 0, 1));
}

TEST_F(PIdxTickDataTest, WindowHoldsTheNewestDaysAndReferencesTheDayBefore)
{
    TickPtr one = Window(1);
    TickPtr two = Window(2);
    AddTicks({Tick(T(2013, 6, 3, 9, 0, 0, 1), 1.0), Tick(T(2013, 6, 3, 16, 0, 0, 1), 1.05),
              Tick(T(2013, 6, 4, 9, 0, 0, 1), 1.1), Tick(T(2013, 6, 4, 10, 0, 0, 1), 1.2)});
    EXPECT_EQ(Prices(one->GetTicks()), (std::vector<double>{1.1, 1.2}));
    // The reference is the last price of 3 June, 1.05, and not that day's first, 1.0.
    EXPECT_FLOAT_EQ(one->GetRefPrice(), 1.05f);
    EXPECT_FALSE(one->IsWindowShort());
    // The two-day window uses up both days, which leaves none before them for a reference, so it
    // is short although all four ticks are in it.
    EXPECT_EQ(two->GetTicks().size(), 4u);
    EXPECT_TRUE(two->IsWindowShort());
    EXPECT_EQ(host.ticks.size(), 1u); // only the short window asked for more
}

TEST_F(PIdxTickDataTest, CurrentDayWithoutTicksCountsAsADay)
{
    TickPtr window = Window(2, "CURDAY");
    AddTicks({Tick(T(2013, 6, 3, 9, 0, 0, 1), 1.0), Tick(T(2013, 6, 4, 9, 0, 0, 1), 1.1),
              Tick(T(2013, 6, 4, 10, 0, 0, 1), 1.2)},
             "CURDAY");
    // 5 June becomes the current day and takes one of the two days without a tick. The window then
    // holds only 4 June's ticks, and 3 June gives the reference of 1.0.
    PIndexDataManager::Instance()->SetDate("Tarvell", "CURDAY", T(2013, 6, 5, 8, 0));
    window->Invalidate();
    EXPECT_EQ(Prices(window->GetTicks()), (std::vector<double>{1.1, 1.2}));
    EXPECT_FLOAT_EQ(window->GetRefPrice(), 1.0f);
    EXPECT_EQ(window->GetCurrentDate(), T(2013, 6, 5, 8, 0));
}

TEST_F(PIdxTickDataTest, ReferencePriceFallsBackToOne)
{
    struct Case {
        double price;
        float expected;
    };
    // A tiny positive price such as 1e-12 is treated like zero and gives 1, while 0.5 is kept.
    const Case cases[] = {{-2.0, 1.0f}, {0.0, 1.0f}, {1e-12, 1.0f}, {0.5, 0.5f}};
    for (const Case& c : cases) {
        TickPtr window = Window(1);
        // Each pass uses the same two times, so only the earlier day's price differs between
        // cases.
        AddTicks({Tick(T(2013, 6, 3, 9, 0, 0, 1), c.price), Tick(T(2013, 6, 4, 9, 0, 0, 1), 1.1)});
        EXPECT_FLOAT_EQ(window->GetRefPrice(), c.expected) << c.price;
    }
}

TEST_F(PIdxTickDataTest, ZeroDaysIsOneDayAndNoTicksAsksTheHost)
{
    TickPtr zero = Window(0);
    TickPtr one = Window(1);
    // The pointers are compared, so asking for zero days must return the very window that one day
    // returns.
    EXPECT_EQ(zero.Get(), one.Get());
    EXPECT_EQ(zero->GetDays(), 1u);
    EXPECT_TRUE(zero->GetTicks().empty());
    EXPECT_FLOAT_EQ(zero->GetRefPrice(), 1.0f);
    // Several reads of an empty window still make a single request.
    EXPECT_EQ(host.ticks.size(), 1u);
    EXPECT_TRUE(zero->GetSessions().empty());
}

TEST_F(PIdxTickDataTest, SessionsCoverTheWindowPaddedToItsDays)
{
    TickPtr window = Window(3);
    AddTicks({Tick(T(2013, 6, 1, 9, 0, 0, 1), 1.0), Tick(T(2013, 6, 1, 10, 0, 0, 1), 1.1)});
    const std::vector<PTTickTime> sessions = window->GetSessions();
    ASSERT_EQ(sessions.size(), 3u);
    // Ticks exist on 1 June only, so the two missing days are padded backwards: 30 May, 31 May, 1
    // June. Each session runs from midnight to the next midnight.
    EXPECT_EQ(sessions[0].begin, T(2013, 5, 30));
    EXPECT_EQ(sessions[0].end, T(2013, 5, 31));
    EXPECT_EQ(sessions[2].begin, T(2013, 6, 1));
    EXPECT_EQ(sessions[2].end, T(2013, 6, 2));
}

// A window fed tick by tick takes in only the ticks that changed while its days stay; it
// must then hold what a window walked afresh over the same ticks holds, through ticks in
// the newest second, later in the day, out of order within the day, at the end of the day
// before, on new days (the next one or after a gap), older history arriving and the
// current date moving past the newest tick.
TEST_F(PIdxTickDataTest, WindowFedTickByTickEqualsAFreshWindow)
{
    for (unsigned days : {1u, 2u, 3u}) {
        SCOPED_TRACE("days " + std::to_string(days));
        const std::string code = "LIVE" + std::to_string(days);
        TickPtr live = Window(days, code);
        // Seeding with the day count gives each window size its own sequence, the same on every
        // run of a build.
        std::mt19937 random(days);
        PTTickData newest = Tick(T(2013, 6, 3, 9, 0, 0, 1), 1.0);
        PTDateTime oldest = newest.time;
        std::optional<PTDateTime> date;
        AddTicks({newest}, code);
        // A copy of the window kept up to date through its change marks alone.
        std::vector<PTTickData> mirror;
        // Version 0 goes with the empty mirror, so the first pass copies the whole window.
        std::uint64_t seen = 0;
        for (int step = 0; step < 160; ++step) {
            const int action = std::uniform_int_distribution<int>(0, 99)(random);
            const double price = 1.0 + std::uniform_int_distribution<int>(0, 999)(random) / 1000.0;
            std::string what;
            if (action < 30) {
                what = "same time";
                newest.price = price;
                AddTicks({newest}, code);
            } else if (action < 60) {
                what = "later";
                // 160 steps add at most 160 minutes to 09:00, so this never crosses midnight and
                // stays a change within the day.
                PTimeFunc::AddUnit(newest.time, PTimeFunc::Minute);
                newest.price = price;
                AddTicks({newest}, code);
            } else if (action < 70) {
                what = "out of order in the day";
                PTDateTime t = newest.time;
                // The hour stays and the minute drops to 0, which usually lands before the newest
                // tick. While newest is still at 09:00:00.001, it can land up to 59 seconds after
                // it.
                t.minute = 0;
                t.second = static_cast<unsigned>(std::uniform_int_distribution<int>(0, 59)(random));
                AddTicks({Tick(t, price)}, code);
            } else if (action < 75) {
                what = "end of the day before";
                // After a two-day skip the day before had no ticks, so this can also put a new day
                // in front of the newest one.
                PTDateTime t = PTimeFunc::StartOfDay(newest.time);
                t = PTimeFunc::PrevDay(t);
                t.hour = 23;
                t.minute = 59;
                AddTicks({Tick(t, price)}, code);
            } else if (action < 88) {
                what = "new day";
                // One day gives the next day, two leave a day without ticks between.
                for (int skip = std::uniform_int_distribution<int>(1, 2)(random); skip > 0; --skip)
                    PTimeFunc::AddUnit(newest.time, PTimeFunc::Day);
                newest.time.hour = 9;
                newest.price = price;
                AddTicks({newest}, code);
            } else if (action < 94) {
                what = "older history";
                oldest = PTimeFunc::PrevDay(oldest);
                AddTicks({Tick(oldest, price)}, code);
            } else {
                what = "current date moves on";
                PTDateTime d = PTimeFunc::StartOfDay(newest.time);
                PTimeFunc::AddUnit(d, PTimeFunc::Day);
                d.hour = 8;
                // The date is remembered because every later fresh window needs the same one to be
                // comparable.
                date = d;
                PIndexDataManager::Instance()->SetDate("Tarvell", code, d);
                live->Invalidate();
            }
            SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
            // A code of its own for each step keeps the fresh window free of anything earlier
            // steps left behind.
            const std::string freshCode = code + "F" + std::to_string(step);
            TickPtr fresh = Window(days, freshCode);
            if (date)
                PIndexDataManager::Instance()->SetDate("Tarvell", freshCode, *date);
            // All the ticks held are copied, not just those in the window, since the reference
            // price and the short flag depend on the days before it.
            AddTicks(Unpacked(live->GetOriginalData()->GetTicks()), freshCode);
            ASSERT_EQ(Prices(live->GetTicks()), Prices(fresh->GetTicks()));
            ASSERT_EQ(Times(live->GetTicks()), Times(fresh->GetTicks()));
            // Ticks before this index are taken as unchanged since the version last seen. With 5
            // ticks mirrored and a first change at 3, ticks 0 to 2 stay and the rest are copied
            // again. The minimum keeps the resize below from growing the mirror with empty ticks.
            const std::size_t from = std::min(live->FirstTickChangedSince(seen), mirror.size());
            seen = live->GetWindowVersion();
            mirror.resize(from);
            mirror.insert(mirror.end(), live->GetTicks().begin() + static_cast<std::ptrdiff_t>(from),
                          live->GetTicks().end());
            // A change mark set too late would leave a stale tick in the mirror, and it would show
            // here even when the live window itself is right.
            ASSERT_EQ(Prices(mirror), Prices(fresh->GetTicks()));
            ASSERT_EQ(Times(mirror), Times(fresh->GetTicks()));
            ASSERT_FLOAT_EQ(live->GetRefPrice(), fresh->GetRefPrice());
            ASSERT_EQ(live->IsWindowShort(), fresh->IsWindowShort());
            const std::vector<PTTickTime> sessions = live->GetSessions();
            const std::vector<PTTickTime> freshSessions = fresh->GetSessions();
            ASSERT_EQ(sessions.size(), freshSessions.size());
            for (std::size_t k = 0; k < sessions.size(); ++k) {
                ASSERT_EQ(sessions[k].begin, freshSessions[k].begin);
                ASSERT_EQ(sessions[k].end, freshSessions[k].end);
            }
        }
    }
}

} // namespace

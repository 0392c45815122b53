#include "DataFixtures.h"

#include "PIdxTickData.h"

using namespace datatest;

namespace {

using TickPtr = wkl::PAutoRefCountedPtr_NonCopyConstructible<PIdxTickData>;

TickPtr Window(unsigned days, const std::string& code = "EURUSD")
{
    return TickPtr(PIndexDataManager::Instance()->GetTickData(code, "Tarvell", code, days));
}


class PIdxTickDataTest : public DataTest {};

TEST_F(PIdxTickDataTest, OneDayOfTicksInAOneDayWindowIsShort)
{
    TickPtr window = Window(1);
    AddTicks({Tick(T(2013, 6, 4, 9, 0, 0, 1), 1.1), Tick(T(2013, 6, 4, 9, 0, 0, 2), 1.2),
              Tick(T(2013, 6, 4, 15, 0, 0, 1), 1.3)});
    EXPECT_EQ(Prices(window->GetTicks()), (std::vector<double>{1.1, 1.2, 1.3}));
    EXPECT_FLOAT_EQ(window->GetRefPrice(), 1.1f);
    EXPECT_TRUE(window->IsWindowShort());
    ASSERT_EQ(host.ticks.size(), 1u);
    EXPECT_EQ(host.ticks[0].to, T(2013, 6, 4, 9, 0, 0, 1));
}

TEST_F(PIdxTickDataTest, WindowHoldsTheNewestDaysAndReferencesTheDayBefore)
{
    TickPtr one = Window(1);
    TickPtr two = Window(2);
    AddTicks({Tick(T(2013, 6, 3, 9, 0, 0, 1), 1.0), Tick(T(2013, 6, 3, 16, 0, 0, 1), 1.05),
              Tick(T(2013, 6, 4, 9, 0, 0, 1), 1.1), Tick(T(2013, 6, 4, 10, 0, 0, 1), 1.2)});
    EXPECT_EQ(Prices(one->GetTicks()), (std::vector<double>{1.1, 1.2}));
    EXPECT_FLOAT_EQ(one->GetRefPrice(), 1.05f);
    EXPECT_FALSE(one->IsWindowShort());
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
    const Case cases[] = {{-2.0, 1.0f}, {0.0, 1.0f}, {1e-12, 1.0f}, {0.5, 0.5f}};
    for (const Case& c : cases) {
        TickPtr window = Window(1);
        AddTicks({Tick(T(2013, 6, 3, 9, 0, 0, 1), c.price), Tick(T(2013, 6, 4, 9, 0, 0, 1), 1.1)});
        EXPECT_FLOAT_EQ(window->GetRefPrice(), c.expected) << c.price;
    }
}

TEST_F(PIdxTickDataTest, ZeroDaysIsOneDayAndNoTicksAsksTheHost)
{
    TickPtr zero = Window(0);
    TickPtr one = Window(1);
    EXPECT_EQ(zero.Get(), one.Get());
    EXPECT_EQ(zero->GetDays(), 1u);
    EXPECT_TRUE(zero->GetTicks().empty());
    EXPECT_FLOAT_EQ(zero->GetRefPrice(), 1.0f);
    EXPECT_EQ(host.ticks.size(), 1u);
    EXPECT_TRUE(zero->GetSessions().empty());
}

TEST_F(PIdxTickDataTest, SessionsCoverTheWindowPaddedToItsDays)
{
    TickPtr window = Window(3);
    AddTicks({Tick(T(2013, 6, 1, 9, 0, 0, 1), 1.0), Tick(T(2013, 6, 1, 10, 0, 0, 1), 1.1)});
    const std::vector<PTTickTime> sessions = window->GetSessions();
    ASSERT_EQ(sessions.size(), 3u);
    EXPECT_EQ(sessions[0].begin, T(2013, 5, 30));
    EXPECT_EQ(sessions[0].end, T(2013, 5, 31));
    EXPECT_EQ(sessions[2].begin, T(2013, 6, 1));
    EXPECT_EQ(sessions[2].end, T(2013, 6, 2));
}

} // namespace

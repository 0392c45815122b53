#include "PSignalMemory.h"

#include <gtest/gtest.h>

namespace {
signalList At(int day, int hour, int minute, int side = 0, float price = 1.5f)
{
    signalList s;
    s.price = price;
    s.side = side;
    s.current = 1;
    s.year = 2011;
    s.month = 2;
    s.day = day;
    s.hour = hour;
    s.minute = minute;
    return s;
}
} // namespace

TEST(PSignalMemoryTest, OneRequestPerSignalBarAndContract)
{
    struct Step {
        const char* contract;
        signalList signal;
        bool raises;
    };
    const std::vector<Step> steps = {
        {"EURUSD", At(16, 9, 5), true},
        {"EURUSD", At(16, 9, 5), false},          // every repaint reports it again
        {"XAUUSD", At(16, 9, 5), true},           // another contract has its own memory
        {"EURUSD", At(16, 9, 6, 1), true},        // a new signal bar
        {"EURUSD", At(16, 9, 5), false},          // an older bar again raises nothing
        {"EURUSD", At(17, 0, 0), true},
    };
    PSignalMemory memory;
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(steps[i].raises, memory.Take(steps[i].contract, steps[i].signal).has_value()) << i;
    EXPECT_EQ(2u, memory.Size());
}

TEST(PSignalMemoryTest, SideAndPriceComeFromTheSignal)
{
    PSignalMemory memory;
    auto sell = memory.Take("EURUSD", At(16, 9, 5, 1, 1.3125f));
    ASSERT_TRUE(sell);
    EXPECT_EQ("A", sell->side);
    EXPECT_EQ(1.3125f, sell->price);
    auto buy = memory.Take("EURUSD", At(16, 9, 7, 0, 1.25f));
    ASSERT_TRUE(buy);
    EXPECT_EQ("B", buy->side);
    EXPECT_EQ(1.25f, buy->price);
    // The memory keeps the first signal's price and side with the newest bar time.
    const signalList* kept = memory.Find("EURUSD");
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ(1.3125f, kept->price);
    EXPECT_EQ(7, kept->minute);
}

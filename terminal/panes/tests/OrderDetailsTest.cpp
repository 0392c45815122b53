/*
 * Checks the texts shown for approving an order and for order messages. Position records are
 * parsed from one delimited string and valued with a quote, and orders become label and value
 * pairs whose number depends on the status. The pager test then walks through several messages,
 * from the first Add that opens it to a Close that empties it.
 */
#include "OrderDetails.h"
#include "OrderFixtures.h"

#include <gtest/gtest.h>

using namespace panes;

TEST(ApprovalPositions, ProfitAndLossByQuote)
{
    const struct {
        const char* name;
        // Fields are separated by "~:~" and a record ends with "~%~". The six fields used are
        // contract, bought, sold, net, buy average and sell average.
        QString text;
        // Bid, then offer. A long net is valued at the bid: 3 * 2.0 - 5 * 1.25 + 2 * 1.5 = 2.75. A
        // short one uses the offer: -3 * 2.1 - 2 * 1.25 + 5 * 1.5 = -1.3. With either side missing
        // the result is blank, even for a long position.
        QuotePair quote;
        std::vector<QStringList> rows;
    } cases[] = {
        {"long", "EUR/USD~:~5~:~2~:~3~:~1.25~:~1.5~:~~%~", {2.0, 2.1},
         {{"EUR/USD", "5", "2", "3", "1.25", "1.5", "2.75"}}},
        {"short", "EUR/USD~:~2~:~5~:~-3~:~1.25~:~1.5~:~~%~", {2.0, 2.1},
         {{"EUR/USD", "2", "5", "-3", "1.25", "1.5", "-1.3"}}},
        {"flat", "EUR/USD~:~4~:~4~:~0~:~1.25~:~1.5~:~~%~", {2.0, 2.1},
         {{"EUR/USD", "4", "4", "0", "1.25", "1.5", "1"}}},
        {"crossed quote keeps the list", "EUR/USD~:~5~:~2~:~3~:~1.25~:~1.5~:~~%~USD/JPY~:~1~:~0~:~1~:~150~:~0~:~~%~",
         {2.2, 2.1},
         {{"EUR/USD", "5", "2", "3", "1.25", "1.5", "3.35"}, {"USD/JPY", "1", "0", "1", "150", "0", "-147.8"}}},
        {"missing offer", "EUR/USD~:~5~:~2~:~3~:~1.25~:~1.5~:~~%~", {2.0, 0.0},
         {{"EUR/USD", "5", "2", "3", "1.25", "1.5", ""}}},
        {"5-field record is skipped", "EUR/USD~:~5~:~2~:~3~:~1.25~:~~%~GBP/USD~:~1~:~0~:~1~:~1~:~0~:~~%~", {2.0, 2.1},
         {{"GBP/USD", "1", "0", "1", "1", "0", "1"}}},
        {"7-field record uses its first six", "EUR/USD~:~5~:~2~:~3~:~1.25~:~1.5~:~x~:~~%~", {2.0, 2.1},
         {{"EUR/USD", "5", "2", "3", "1.25", "1.5", "2.75"}}},
        {"empty text", "", {2.0, 2.1}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each contract gets the same quote, which is why USD/JPY is valued at 2.2 in the crossed
        // case: 2.2 - 150 = -147.8.
        const auto rows = ApprovalPositionRows(c.text, [&](const QString&) { return c.quote; }, "USD/JPY");
        ASSERT_EQ(rows.size(), c.rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].cells, c.rows[i]);
            EXPECT_EQ(rows[i].highlight, c.rows[i][0] == "USD/JPY");
        }
    }
}

TEST(ApprovalDetails, TrailingStopShowsItsCurrentStop)
{
    COrder o = MakeOrder(L"12", 3, 0);
    // Differs from the order's price of 1.23450, so the Price row shows which one was taken.
    o.current_stop_price = L"1.30000";
    const auto rows = ApprovalDetailRows(o);
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[3], LabelValue("Trade Side", "SELL"));
    EXPECT_EQ(rows[4], LabelValue("Price", "1.30000"));
    EXPECT_EQ(rows[5], LabelValue("Quantity", "20000"));
}

TEST(OrderMessages, RowsByStatus)
{
    COrder o = MakeOrder(L"12", 0, 1);
    o.done_price = L"1.1";
    o.leg_done_price = L"1.2";
    o.done_time = L"t1";
    o.leg_done_time = L"t2";
    const struct {
        int status;
        // Rows placed between the quantity at index 7 and the creator, which stays last. Statuses
        // 12 and 13 take the second leg's values where 5 and 7 take the first's.
        std::vector<LabelValue> extra;
    } cases[] = {
        {5, {{"ExecutedTime", "t1"}}},
        {7, {{"ExecutedPrice", "1.1"}, {"ExecutedTime", "t1"}}},
        {12, {{"ExecutedTime", "t2"}}},
        {13, {{"ExecutedPrice", "1.2"}, {"ExecutedTime", "t2"}}},
        {14, {}},
    };
    for (const auto& c : cases) {
        const auto rows = OrderMessageRows(o, c.status);
        ASSERT_EQ(rows.size(), 9 + c.extra.size()) << c.status;
        EXPECT_EQ(rows[7], LabelValue("Amout", "20000"));
        for (std::size_t i = 0; i < c.extra.size(); ++i)
            EXPECT_EQ(rows[8 + i], c.extra[i]);
        EXPECT_EQ(rows.back(), LabelValue("Create By", "T1"));
    }
    EXPECT_EQ(OrderMessageRows(o, 14)[0].second, "Order Input Failed");
    const auto unknown = OrderMessageRows(o, 1);
    // An unknown status gives a single row with an empty type and nothing about the order.
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(unknown[0], LabelValue("Message Type", ""));
}

TEST(OrderMessages, PagerOpensCountsAndCloses)
{
    OrderMessagePager pager;
    // Add returns true only when it opens the pager; later messages raise the count but leave the
    // page on show.
    EXPECT_TRUE(pager.Add(MakeOrder(L"1", 0, 1), 7));
    EXPECT_EQ(pager.Caption(), "Message 1/1");
    EXPECT_FALSE(pager.Add(MakeOrder(L"2", 0, 1), 5));
    EXPECT_FALSE(pager.Add(MakeOrder(L"3", 0, 1), 6));
    EXPECT_EQ(pager.Caption(), "Message 1/3");
    EXPECT_FALSE(pager.Prev());
    EXPECT_TRUE(pager.Next());
    EXPECT_EQ(pager.Caption(), "Message 2/3");
    EXPECT_EQ(pager.CurrentRows()[1].second, "2");
    EXPECT_TRUE(pager.Next());
    // Already on the last page: Next refuses and does not wrap round.
    EXPECT_FALSE(pager.Next());
    pager.Close();
    EXPECT_FALSE(pager.IsOpen());
    EXPECT_TRUE(pager.Add(MakeOrder(L"4", 0, 1), 7));
    EXPECT_EQ(pager.Caption(), "Message 1/1");
}

/*
 * Checks how a summary becomes table cells, how currencies get their rows, and who is offered the
 * users menu.
 */
#include "SummaryRows.h"

#include <gtest/gtest.h>

using namespace panes;

TEST(Summary, CellsAndMarginColumn)
{
    CSummary s;
    s.currency = L"USD";
    s.balance_cf = -1234567.891;
    s.initial_margin = 1000;
    s.maintenance_margin = 600;
    s.margin_excess = 100;
    s.rate = 7.8;
    s.profit_loss = 12.5;
    // The margin cell shows margin_excess once equity reaches the initial margin or falls below
    // maintenance, and 0 in between: 900 lies between 600 and 1000, so it reads "0", while 1100
    // and 500 both give "100".
    const struct {
        double equity;
        bool pnl;
        QString margin, pl;
    } cases[] = {{900, true, "0", "12.5"}, {1100, true, "100", "12.5"}, {500, false, "100", ""}};
    for (const auto& c : cases) {
        s.equity = c.equity;
        const QStringList cells = SummaryCells(s, c.pnl);
        EXPECT_EQ(cells[8], c.margin) << c.equity;
        EXPECT_EQ(cells[4], c.pl);
        EXPECT_EQ(cells[1], "-1,234,567.89");
        EXPECT_EQ(cells[9], "7.8");
    }
}

TEST(Summary, RowsByExactCurrency)
{
    SummaryModel model;
    CSummary s;
    s.currency = L"USD";
    EXPECT_TRUE(model.Apply(s, true).appended);
    EXPECT_FALSE(model.Apply(s, true).appended);
    // "US" is a prefix of "USD" yet needs its own row, so matching must compare whole codes.
    s.currency = L"US";
    EXPECT_EQ(model.Apply(s, true).row, 1);
    s.currency = L"";
    EXPECT_EQ(model.Apply(s, true).row, -1);
}

TEST(Summary, UsersMenuOnlyForAccountExecutives)
{
    EXPECT_TRUE(UsersMenuItems(1, {"B", "A"}).empty());
    EXPECT_TRUE(UsersMenuItems(0, {"B", "A"}).empty());
    const auto items = UsersMenuItems(2, {"B", "A"});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], std::make_pair(1000, QString("A")));
    EXPECT_EQ(items[1], std::make_pair(1001, QString("B")));
}

/*
 * Checks how an order becomes a row of text for the Done, Withdrawn and Rejected tabs, and how
 * TradeHistoryModel stores those rows. The row cases share one order and vary only its two status
 * fields, which decide the leg, price and time shown. The model tests cover the order of rows,
 * removal by code and the separation of two models.
 */
#include "HistoryRows.h"
#include "OrderFixtures.h"

#include <gtest/gtest.h>

using namespace panes;

TEST(TradeHistory, RowsPerTab)
{
    COrder o = MakeOrder(L"0077", 4, 1);
    // The number 77 differs from the code "0077", so the expected first cell tells which of the
    // two a tab shows.
    o.order_no = 77;
    o.done_price = L"1.1";
    o.leg_done_price = L"1.2";
    o.done_time = L"t1";
    o.leg_done_time = L"t2";
    o.withdrawn_by = L"SUV";
    o.reject_reason = L"why";
    o.isGTC = 1;
    const struct {
        const char* name;
        HistoryTab tab;
        const wchar_t* status;
        // In the second leg cases the sub status is DN or WD, and the side turns from BUY to SELL.
        // Only the Done tab also switches to the leg's own price and time.
        const wchar_t* sub;
        QStringList cells;
    } cases[] = {
        {"done first leg", HistoryTab::Done, L"OS", L"XX",
         {"0077", "A100", "EUR/USD", "Limit Order + Stop Loss", "BUY", "20000", "1.1", "17/12/2026 10:00:00", "t1",
          "GTC", "T1", ""}},
        {"done second leg", HistoryTab::Done, L"DN", L"DN",
         {"0077", "A100", "EUR/USD", "Limit Order + Stop Loss", "SELL", "20000", "1.2", "17/12/2026 10:00:00", "t2",
          "GTC", "T1", ""}},
        {"withdrawn shows the order number", HistoryTab::Withdrawn, L"WD", L"XX",
         {"77", "A100", "EUR/USD", "Limit Order + Stop Loss", "BUY", "20000", "1.23450", "17/12/2026 10:00:00", "t1",
          "GTC", "T1", "SUV", "SUV", "why"}},
        {"withdrawn second leg", HistoryTab::Withdrawn, L"DN", L"WD",
         {"77", "A100", "EUR/USD", "Limit Order + Stop Loss", "SELL", "20000", "1.23450", "17/12/2026 10:00:00", "t1",
          "GTC", "T1", "SUV", "SUV", "why"}},
        {"rejected shows the code", HistoryTab::Rejected, L"RJ", L"XX",
         {"0077", "A100", "EUR/USD", "Limit Order + Stop Loss", "BUY", "20000", "1.23450", "17/12/2026 10:00:00", "t1",
          "GTC", "T1", "SUV", "SUV", "why"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        o.status = c.status;
        o.sub_status = c.sub;
        EXPECT_EQ(HistoryRow(c.tab, o), c.cells);
        // A row needs one cell for each column: 12 on Done, 14 on the other two tabs.
        EXPECT_EQ(HistoryRow(c.tab, o).size(), static_cast<qsizetype>(HistoryColumns(c.tab).size()));
    }
}

TEST(TradeHistory, NewestFirstAndExactRemoveDone)
{
    TradeHistoryModel model;
    model.Add(HistoryTab::Done, MakeOrder(L"1", 0, 1));
    model.Add(HistoryTab::Done, MakeOrder(L"123", 0, 1));
    model.Add(HistoryTab::Done, MakeOrder(L"3", 0, 1));
    ASSERT_EQ(model.Rows(HistoryTab::Done).size(), 3u);
    EXPECT_EQ(model.Rows(HistoryTab::Done)[0][0], "3");
    const struct {
        const wchar_t* code;
        // Row the order was removed from, or -1. The list reads 3, 123, 1, so "123" is at 1 and is
        // gone the second time, while "12" must not match as a part of it.
        int index;
    } removals[] = {{L"12", -1}, {L"", -1}, {L"123", 1}, {L"123", -1}};
    for (const auto& r : removals) {
        // order_no stays 1, which is also in the list, so the -1 results show that the code
        // decides.
        COrder o = MakeOrder(L"1", 0, 1);
        o.order_code = r.code;
        EXPECT_EQ(model.RemoveDone(o), r.index) << QString::fromWCharArray(r.code).toStdString();
    }
    EXPECT_EQ(model.Rows(HistoryTab::Done).size(), 2u);
    model.Clear();
    EXPECT_TRUE(model.Rows(HistoryTab::Done).empty());
}

TEST(TradeHistory, ListsBelongToOnePane)
{
    TradeHistoryModel first, second;
    first.Add(HistoryTab::Rejected, MakeOrder(L"1", 0, 1));
    EXPECT_TRUE(second.Rows(HistoryTab::Rejected).empty());
}

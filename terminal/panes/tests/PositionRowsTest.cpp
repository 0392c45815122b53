/*
 * Checks the rules behind the position list without any widget. A net quantity and a lot size
 * become a close request, a position and its quotes become the cells of one row, and the core's
 * delimited text becomes the breakdown of one contract. The row model remembers which contract has
 * which row, so the order of the Apply calls matters in its test.
 */
#include "PositionRows.h"

#include <gtest/gtest.h>

using namespace panes;

namespace {
// Puts the whole net quantity on one side, so a negative net gives a sold quantity and nothing
// bought.
CPosition position(const wchar_t* contract, int net, double pl = 0.0)
{
    CPosition p;
    p.contract = contract;
    p.net_qty = net;
    p.buy_qty = net > 0 ? net : 0;
    p.sell_qty = net < 0 ? -net : 0;
    p.avg_buy = 1.234567;
    p.profit_loss = pl;
    return p;
}
} // namespace

// The size is divided by the lot size and the fraction dropped: -250000 / 100000 gives 2 lots on
// side 1. Less than one lot, or a lot size of zero or below, gives no request.
TEST(ClosePosition, ByNetQuantityAndLotSize)
{
    const struct {
        const wchar_t* contract;
        int net;
        int lot;
        std::optional<CloseRequest> request;
    } cases[] = {
        {L"EUR/USD", 250000, 100000, CloseRequest{0, 2}},
        {L"EUR/USD", -250000, 100000, CloseRequest{1, 2}},
        {L"EUR/USD", -50000, 100000, std::nullopt},
        {L"EUR/USD", 0, 100000, std::nullopt},
        {L"EUR/USD", 250000, 0, std::nullopt},
        {L"EUR/USD", 250000, -5, std::nullopt},
        {L"XAU/USD", 150, 100, CloseRequest{0, 1}},
        {L"XAG/USD", -250, 100, CloseRequest{1, 2}},
        {L"XAG/USD", -50, 100, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto r = ClosePositionRequest(position(c.contract, c.net), c.lot);
        ASSERT_EQ(r.has_value(), c.request.has_value()) << c.net << "/" << c.lot;
        if (r) {
            EXPECT_EQ(r->side, c.request->side);
            EXPECT_EQ(r->amount, c.request->amount);
        }
    }
}

TEST(OpenPositions, RowsByExactContractAndProfitOnlyWithAQuote)
{
    OpenPositionModel model;
    auto u = model.Apply(position(L"EUR/USD", 1234567, -1234.5), {1.1, 1.2});
    EXPECT_TRUE(u.appended);
    EXPECT_EQ(u.cells, QStringList({"EUR/USD", "1,234,567", "0", "1,234,567", "1.23457", "0", "-1,234.5",
                                    "Close Position", "Protect Position"}));
    // The bid comes first in the pair, and zero means there is none.
    u = model.Apply(position(L"EUR/USD", 5, 3.0), {0.0, 1.2});
    EXPECT_FALSE(u.appended);
    EXPECT_EQ(u.row, 0);
    EXPECT_EQ(u.cells[6], "") << "no bid: no profit shown";
    u = model.Apply(position(L"EUR/US", 5), {1.1, 1.2});
    EXPECT_TRUE(u.appended) << "a contract whose code begins like another's gets its own row";
    EXPECT_EQ(u.row, 1);
    // An empty contract is refused with row -1 and takes no row.
    EXPECT_EQ(model.Apply(position(L"", 5), {1.1, 1.2}).row, -1);
    EXPECT_EQ(model.RowOf(""), -1);
    EXPECT_EQ(model.ContractAt(1), "EUR/US");
}

TEST(Breakdown, ListsOnlyTheContractsRecords)
{
    const QString text = "EUR/USD~:~100000~:~0~:~100000~:~1.1~:~0~:~~%~USD/JPY~:~1000~:~0~:~1000~:~150~:~0~:~~%~"
                         "EUR/USD~:~0~:~2000~:~-2000~:~0~:~1.2~:~~%~";
    const auto rows = BreakdownRows(text, "EUR/USD");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], QStringList({"EUR/USD", "100,000", "0", "100,000", "1.1", "0"}));
    EXPECT_EQ(rows[1][3], "-2,000");
    EXPECT_TRUE(BreakdownRows(text, "").empty());
    EXPECT_TRUE(BreakdownRows("", "EUR/USD").empty());
}

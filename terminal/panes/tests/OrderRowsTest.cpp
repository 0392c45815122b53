/*
 * Checks how BuildOrderRows lays out an order as a main row and, for a combined order, a second
 * leg. A table pairs a function that builds each order with the cells, main type and row state
 * expected from it. The trailing stop tests then pass such finished cells, together with quote
 * texts, to CalcStopDistance and CalcTrailingStopPrice, so these depend on the column positions
 * checked by the table.
 */
#include "OrderFixtures.h"
#include "OrderRows.h"

#include <gtest/gtest.h>

#include <functional>

using namespace panes;

namespace {

struct RowCase {
    const char* name;
    std::function<COrder()> order;
    int mainType;
    int state;
    QStringList main;
    QStringList leg; // empty: no second leg
};

const QString kTime = QStringLiteral("17/12/2026 10:00:00");

// The six leading cells, the same in every layout: code, account, contract, status, side and
// quantity. A second leg passes the order's sub status and the opposite side.
QStringList head(const char* status, const char* side)
{
    return {QStringLiteral("7"), QStringLiteral("A100"), QStringLiteral("EUR/USD"), QString::fromLatin1(status),
            QString::fromLatin1(side), QStringLiteral("20000")};
}

// Pips are worked out with a pip of 0.0001: a market price of 1.23450 with a range of 5 pips gives
// 1.23500. Orders without isGTC show "DAY".
std::vector<RowCase> rowCases()
{
    return {
        {"market without pips", [] { return MakeOrder(L"7", 0, 1); }, 0, kBuyRowState,
         head("OS", "BUY") + QStringList{"Market", "1.23450", "", "", "1,234.5", "T1", kTime}, {}},
        {"market at best", [] { auto o = MakeOrder(L"7", 0, 0); o.order_pips = 0.0; return o; }, 0, kSellRowState,
         head("OS", "SELL") + QStringList{"Market", "1.23450", "At Best", "1.23450", "1,234.5", "T1", kTime}, {}},
        {"market range of 5 pips", [] { auto o = MakeOrder(L"7", 0, 1); o.order_pips = 5.0; return o; }, 0,
         kBuyRowState,
         head("OS", "BUY") + QStringList{"Market", "1.23450", "Market Range", "1.23500", "1,234.5", "T1", kTime}, {}},
        {"limit GTC", [] { auto o = MakeOrder(L"7", 1, 0); o.isGTC = 1; return o; }, 1, kSellRowState,
         head("OS", "SELL") + QStringList{"Limit", "1.23450", "", "", "", "GTC", "1,234.5", "T1", kTime}, {}},
        {"limit with stop loss, BUY",
         [] {
             auto o = MakeOrder(L"7", 4, 1);
             o.stop_loss_price = L"1.22000";
             // A zero price is shown as a blank cell, whether it is written "0" or, as in the next
             // case, "0.00000".
             o.stop_earn_price = L"0";
             o.stop_trigger_side = L"B";
             // 1.22000 + 3 * 0.0001 = 1.22030, shown in the leg's row.
             o.stop_pips = 3.0;
             o.sub_status = L"WA";
             return o;
         },
         1, kBuyRowState, head("OS", "BUY") + QStringList{"IFD", "1.23450", "", "", "", "DAY", "1,234.5", "T1", kTime},
         head("WA", "SELL") + QStringList{"then OCO", "", "1.22000", "Bid", "1.22030", "DAY", "1,234.5", "T1", kTime}},
        {"stop with stop loss, SELL",
         [] {
             // For this type the order's price goes into the stop column and the limit cell before
             // it stays blank.
             auto o = MakeOrder(L"7", 7, 0);
             o.order_trigger_side = L"A";
             o.order_pips = 2.0;
             o.stop_loss_price = L"1.25000";
             o.stop_earn_price = L"0.00000";
             o.stop_pips = 3.0;
             o.sub_status = L"WA";
             return o;
         },
         2, kSellRowState,
         head("OS", "SELL") + QStringList{"IFD", "", "1.23450", "Offer", "1.23470", "DAY", "1,234.5", "T1", kTime},
         head("WA", "BUY") + QStringList{"then OCO", "", "1.25000", "", "1.24970", "DAY", "1,234.5", "T1", kTime}},
        {"trailing stop fixed",
         [] {
             // trailing_market_move is still -1 from MakeOrder, which makes the row "Fix" with two
             // blank move cells. The "- " stands in the distance cell until a quote fills it.
             auto o = MakeOrder(L"7", 3, 1);
             o.order_trigger_side = L"A";
             o.stop_loss_price = L"1.23450";
             o.trailing_order_price = L"1.23450";
             return o;
         },
         3, kBuyRowState,
         head("OS", "BUY") + QStringList{"Trailing Stop", "Offer", "1.23450", "1.23450", "- ", "Fix", "", "", "1,234.5",
                                         "T1", kTime},
         {}},
        {"trailing stop dynamic",
         [] {
             auto o = MakeOrder(L"7", 3, 0);
             o.order_trigger_side = L"B";
             o.stop_loss_price = L"1.23450";
             o.trailing_order_price = L"1.23450";
             // A market move that is set turns the row into "Dynamic" and shows both moves with
             // five decimals.
             o.trailing_market_move = 10;
             o.trailing_order_move = 5;
             return o;
         },
         3, kSellRowState,
         head("OS", "SELL") + QStringList{"Trailing Stop", "Bid", "1.23450", "1.23450", "- ", "Dynamic", "10.00000",
                                          "5.00000", "1,234.5", "T1", kTime},
         {}},
        {"OCO",
         [] {
             // Both prices fit on one row, so there is no leg. The limit cell takes
             // stop_earn_price and the stop cell stop_loss_price; the order's own price is not
             // shown.
             auto o = MakeOrder(L"7", 10, 1);
             o.stop_loss_price = L"1.25000";
             o.stop_earn_price = L"1.21000";
             o.stop_trigger_side = L"A";
             return o;
         },
         10, kBuyRowState,
         head("OS", "BUY") + QStringList{"OCO", "1.21000", "1.25000", "Offer", "", "DAY", "1,234.5", "T1", kTime}, {}},
    };
}

} // namespace

TEST(OrderRows, EveryMainTypeGivesItsColumns)
{
    for (const RowCase& c : rowCases()) {
        SCOPED_TRACE(c.name);
        const OrderRows rows = BuildOrderRows(c.order(), 0.0001);
        EXPECT_EQ(rows.mainType, c.mainType);
        EXPECT_EQ(rows.main.state, c.state);
        EXPECT_EQ(rows.main.cells, c.main);
        // A cell too many or too few would put the later values under the wrong headings.
        EXPECT_EQ(rows.main.cells.size(), static_cast<qsizetype>(BuildOrderColumns(c.order().order_type).size()));
        if (c.leg.isEmpty()) {
            EXPECT_FALSE(rows.leg.has_value());
        } else {
            ASSERT_TRUE(rows.leg.has_value());
            EXPECT_EQ(rows.leg->cells, c.leg);
            // Cell 4 is the side, so the leg is coloured by its own side and not by that of the
            // main row.
            EXPECT_EQ(rows.leg->state, c.leg[4] == "BUY" ? kBuyRowState : kSellRowState);
        }
    }
}

TEST(OrderRows, LayoutsPerMainTypeAndUnknownTypes)
{
    // Pairs of order type and column count. Types outside the known range, such as 11 and -1, get
    // no columns at all.
    const std::pair<int, std::size_t> sizes[] = {{0, 13}, {1, 15}, {2, 15}, {3, 17}, {4, 15},
                                                 {9, 15}, {10, 15}, {11, 0}, {-1, 0}};
    for (auto [type, size] : sizes)
        EXPECT_EQ(BuildOrderColumns(type).size(), size) << type;
    EXPECT_EQ(BuildOrderColumns(3)[7], 442);
    EXPECT_EQ(BuildOrderRows(MakeOrder(L"7", 11, 1), 0.0001).mainType, -1);
}

TEST(OrderRows, TabsInBrokerTextsBecomeBlanks)
{
    COrder o = MakeOrder(L"7", 1, 1);
    o.created_by = L"a\tb";
    o.accode = L"\tA";
    const OrderRows rows = BuildOrderRows(o, 0.0001);
    for (const QString& cell : rows.main.cells)
        EXPECT_FALSE(cell.contains('\t')) << cell.toStdString();
    // Cell 13 of the 15 column layout is the creator, where "a\tb" has to come out as "a b".
    EXPECT_EQ(rows.main.cells[13], "a b");
}

TEST(OrderRows, JpyPipsUseTheContractsPrecision)
{
    COrder o = MakeOrder(L"7", 0, 1, L"150.120");
    o.contract = L"USD/JPY";
    o.order_pips = 5.0;
    // 150.120 + 5 * 0.01 = 150.170, with three decimals as in the price.
    EXPECT_EQ(BuildOrderRows(o, 0.01).main.cells[9], "150.170");
}

TEST(TrailingStops, DistanceFollowsTheQuoteSideOfTheRow)
{
    // BUY, trigger Offer, original stop 1.2345.
    QStringList cells = BuildOrderRows([] {
                            auto o = MakeOrder(L"7", 3, 1);
                            o.order_trigger_side = L"A";
                            o.stop_loss_price = L"1.2345";
                            return o;
                        }(),
                                       0.0001)
                            .main.cells;
    const struct {
        // The row is triggered by the offer, so the bid plays no part. An offer of 1.23500 is
        // 0.0005 above the stop and shows as "0.5"; 1.23400 is below it and stops at "0.0";
        // without an offer the result is blank.
        QString bid, offer, distance;
    } cases[] = {
        {"1.20000", "1.23500", "0.5"},
        {"1.20000", "1.23400", "0.0"},
        {"1.30000", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalcStopDistance(cells, c.bid, c.offer), c.distance) << c.offer.toStdString();
    EXPECT_EQ(CalcTrailingStopPrice(cells, "1.2", "1.3"), "") << "a fixed row keeps its stop";
}

TEST(TrailingStops, DynamicStopMovesOnceTheMarketMovedFarEnough)
{
    QStringList cells = BuildOrderRows([] {
                            auto o = MakeOrder(L"7", 3, 0);
                            o.order_trigger_side = L"B";
                            o.stop_loss_price = L"1.23450";
                            // Moves count in points of 0.00001: the bid must be 10 points away
                            // from 1.23450 before the stop is set 5 points beyond it, so 1.23460
                            // gives 1.23465.
                            o.trailing_market_move = 10;
                            o.trailing_order_move = 5;
                            return o;
                        }(),
                                       0.0001)
                            .main.cells;
    const struct {
        QString bid, stop;
    } cases[] = {
        {"1.23455", ""},          // 5 points: not far enough
        {"1.23460", "1.23465"},   // 10 points up: bid + 5 points
        {"1.23440", "1.23435"},   // 10 points down: bid - 5 points
        {"", ""},                 // no bid yet
    };
    // The row is triggered by the bid; the offer of 9.99999 would show up in the result at once if
    // it were used.
    for (const auto& c : cases)
        EXPECT_EQ(CalcTrailingStopPrice(cells, c.bid, "9.99999"), c.stop) << c.bid.toStdString();
}

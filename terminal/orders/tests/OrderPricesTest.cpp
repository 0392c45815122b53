// Side looks, relation signs, reference limits, lot-size texts, the layout table and the
// face of a working order loaded for a change.
#include "OrderLayouts.h"
#include "OrderPrices.h"

#include <gtest/gtest.h>

using namespace order_entry;

namespace {

// Calls the price, sign, text and layout helpers with literal inputs and compares the results with
// literal values; no dialog is created. Two of the tests walk tables whose rows hold an input
// beside its expected result, so a new case is a new row. The last test goes the opposite way from
// sending: it fills a COrder and checks the texts and check-box states made from it. The tests
// share no state and can run in any order.
TEST(OrderPricesTest, SideLooks)
{
    const SideLook buy = SideLookOf(true);
    EXPECT_EQ(buy.switchTextId, 181);
    EXPECT_EQ(buy.buttonTextId, 182);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::array{buy.red, buy.green, buy.blue}), (std::array{169, 219, 246}));
    const SideLook sell = SideLookOf(false);
    EXPECT_EQ(sell.switchTextId, 180);
    EXPECT_EQ(sell.buttonTextId, 183);
    EXPECT_EQ((std::array{sell.red, sell.green, sell.blue}), (std::array{253, 221, 238}));
}

TEST(OrderPricesTest, RelationSigns)
{
    using P = std::pair<std::wstring, std::wstring>;
    // The first sign agrees with the stop leg's range in the ReferenceLimits test and the second
    // with the limit leg's: buying a limit order, the stop lies below the rate and the limit
    // above. An OCO order swaps them for the same side.
    EXPECT_EQ(RelationSigns(true, 1), P(L"<", L">"));
    EXPECT_EQ(RelationSigns(false, 2), P(L">", L"<"));
    EXPECT_EQ(RelationSigns(false, 10), P(L"<", L">"));
    EXPECT_EQ(RelationSigns(true, 10), P(L">", L"<"));
}

// The four bounds count only when recomputed is true; the other rows carry zeros that are not
// compared. A label of nullopt means no new text, which differs from an empty text.
struct LimitCase
{
    int type;
    bool buy;
    bool stopTriggerOffer;
    std::wstring rate;
    std::optional<std::wstring> label;
    bool recomputed;
    double stopLow, stopHigh, limitLow, limitHigh;
};

TEST(OrderPricesTest, ReferenceLimits)
{
    const std::wstring bid = L"1.08512", offer = L"1.08532";
    // The bounds -10000 and 10000 are the open ends of a range, so a leg is really held on one
    // side only.
    const std::vector<LimitCase> cases = {
        // Buying a limit order at 1.2000: stop leg at most the rate, limit leg at least.
        {1, true, false, L"1.2000", L"1.2000", true, -10000, 1.2, 1.2, 10000},
        {1, false, false, L"1.2000", L"1.2000", true, 1.2, 10000, -10000, 1.2},
        {2, true, false, L"1,234.5", L"1,234.5", true, -10000, 1234.5, 1234.5, 10000},
        // OCO: the reference is the price that the stop leg's trigger names.
        {10, false, false, L"", bid, true, -10000, 1.08512, 1.08512, 10000},
        {10, true, true, L"", offer, true, 1.08532, 10000, -10000, 1.08532},
        // Other types leave everything as it is.
        {0, true, false, L"1.1", std::nullopt, false, 0, 0, 0, 0},
        {3, true, false, L"1.1", std::nullopt, false, 0, 0, 0, 0},
        {4, true, false, L"1.1", std::nullopt, false, 0, 0, 0, 0},
        // An empty rate box (reference 0) recomputes no range.
        {1, true, false, L"", L"", false, 0, 0, 0, 0},
        {2, false, false, L"0", L"0", false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " buy " << c.buy);
        const auto out = ReferenceLimits(c.type, c.buy, c.stopTriggerOffer, bid, offer, c.rate);
        // Label and ranges are decided separately: a limit order with an empty rate yields an
        // empty label but no ranges.
        EXPECT_EQ(out.labelText, c.label);
        // This must be an ASSERT, because the lines below dereference the optional. A failure ends
        // the whole test, so later rows are not run.
        ASSERT_EQ(out.limits.has_value(), c.recomputed);
        if (!c.recomputed)
            continue;
        EXPECT_DOUBLE_EQ(out.limits->stop.low, c.stopLow);
        EXPECT_DOUBLE_EQ(out.limits->stop.high, c.stopHigh);
        EXPECT_DOUBLE_EQ(out.limits->limit.low, c.limitLow);
        EXPECT_DOUBLE_EQ(out.limits->limit.high, c.limitHigh);
    }
    // No quote yet: nothing recomputed for an OCO order either.
    EXPECT_FALSE(ReferenceLimits(10, true, false, L"", L"", L"").limits.has_value());
}

TEST(OrderPricesTest, LotSizeAndAmountTexts)
{
    // From 1000 up the size is shortened to thousands; 999 stays as it is.
    EXPECT_EQ(LotSizeText(100000), L"(100K):");
    EXPECT_EQ(LotSizeText(1000), L"(1K):");
    EXPECT_EQ(LotSizeText(999), L"(999):");
    EXPECT_EQ(LotSizeText(5000), L"(5K):");
    // The amount is the quantity divided by the lot size, without trailing zeros: 6250 / 5000
    // gives 1.25 and 300 / 100 gives 3.
    EXPECT_EQ(AmountTextOf(200000, 100000, L"EUR/USD"), L"2");
    EXPECT_EQ(AmountTextOf(50, 100, L"XAU/USD"), L"0.5");
    EXPECT_EQ(AmountTextOf(199, 100, L"XAU/USD"), L"1.99");
    EXPECT_EQ(AmountTextOf(6250, 5000, L"XAG/USD"), L"1.25");
    EXPECT_EQ(AmountTextOf(300, 100, L"XAU/USD"), L"3");
    EXPECT_EQ(AmountTextOf(12345, 0, L"EUR/USD"), L"12345"); // unknown lot size: never divides
    EXPECT_EQ(AmountTextOf(12345, -1, L"XAU/USD"), L"12345");
}

// The columns stand in the order in which the loop compares them. The rate's visibility has no
// column, as the loop derives it from the type.
struct LayoutRow
{
    int type;
    int title, radio, group;
    bool rateEnabled, orderTypeRow;
    DayRowPlace day;
    bool trigger;
    MaxPipsPlace pips;
    bool legs, clear, trailing;
    int bx, by, height;
};

TEST(OrderLayoutTest, FiveLayouts)
{
    // The rows follow the radio ids 1029 to 1033, so type 2 comes before type 1.
    const std::vector<LayoutRow> rows = {
        {0, 158, 1029, 180, false, true, DayRowPlace::Hidden, false, MaxPipsPlace::RightOfSelector, false, false, false, 80, 235, 350},
        {2, 159, 1030, 210, true, false, DayRowPlace::UnderRate, true, MaxPipsPlace::RightOfTrigger, true, true, false, 80, 400, 520},
        {1, 160, 1031, 200, true, false, DayRowPlace::UnderRate, false, MaxPipsPlace::Hidden, true, true, false, 80, 400, 520},
        {3, 161, 1032, 220, true, false, DayRowPlace::UnderRate, true, MaxPipsPlace::RightOfTrigger, false, false, true, 80, 400, 520},
        {10, 162, 1033, 200, false, false, DayRowPlace::UnderAmount, false, MaxPipsPlace::Hidden, true, false, false, 80, 400, 520},
    };
    for (const auto& r : rows) {
        const OrderLayout& l = LayoutFor(r.type);
        SCOPED_TRACE(r.type);
        EXPECT_EQ(l.titleId, r.title);
        EXPECT_EQ(l.radioId, r.radio);
        EXPECT_EQ(l.groupHeight, r.group);
        // Shown and enabled are separate: a market order shows its rate box disabled, while an OCO
        // order has none.
        EXPECT_EQ(l.rateShown, r.type != 10);
        EXPECT_EQ(l.rateEnabled, r.rateEnabled);
        EXPECT_EQ(l.orderTypeRow, r.orderTypeRow);
        EXPECT_EQ(l.dayRow, r.day);
        EXPECT_EQ(l.triggerRow, r.trigger);
        EXPECT_EQ(l.maxPips, r.pips);
        EXPECT_EQ(l.legs, r.legs);
        EXPECT_EQ(l.clearLegs, r.clear);
        EXPECT_EQ(l.trailing, r.trailing);
        EXPECT_EQ(l.buttonX, r.bx);
        EXPECT_EQ(l.buttonY, r.by);
        EXPECT_EQ(l.dialogHeight, r.height);
        // The radio id must lead back to the same type, so the two mappings have to be changed
        // together.
        EXPECT_EQ(OrderTypeOfRadio(l.radioId), r.type);
    }
    // Combined types take the face of their main type.
    for (int t : {4, 5, 6})
        EXPECT_EQ(LayoutKindOf(t), LayoutKind::Limit);
    for (int t : {7, 8, 9})
        EXPECT_EQ(LayoutKindOf(t), LayoutKind::Stop);
    // A type outside the known ones gets the market face instead of failing.
    EXPECT_EQ(LayoutKindOf(42), LayoutKind::Market);
    // -1 marks an id that is no order-type radio; it cannot be confused with type 0, the market
    // order.
    EXPECT_EQ(OrderTypeOfRadio(1), -1);
}

TEST(OrderPricesTest, WorkingOrderFace)
{
    COrder o;
    o.accode = L"A1001";
    o.contract = L"XAU/USD";
    o.order_type = OrderType::LimitOco;
    o.buy = 1;
    o.price = L"2031.00";
    o.qty = 50;
    o.isGTC = 1;
    // -1.0 means that no pip range is set, while 0.0, as in stop_pips below, is a range of zero.
    o.order_pips = -1.0;
    o.order_trigger_side = L"O";
    o.stop_loss_price = L"2010.00";
    o.stop_trigger_side = L"O";
    o.stop_pips = 0.0;
    o.stop_earn_price = L"2050.00";
    o.trailing_market_move = -1.0;
    o.trailing_order_move = 4.0;
    WorkingOrderFace f = FaceOfWorkingOrder(o, 100, 0.01);
    // 50 / 100 gives half a lot.
    EXPECT_EQ(f.amount, L"0.5");
    EXPECT_EQ(f.gtcIndex, 1);
    EXPECT_EQ(f.rate, L"2031.00");
    EXPECT_FALSE(f.maxPipsChecked);
    // An unset range shows a plain "0" beside an unchecked box; a range of zero shows "0.00000"
    // beside a checked one.
    EXPECT_EQ(f.maxPips, L"0");
    EXPECT_TRUE(f.triggerOffer);
    EXPECT_TRUE(f.stopChecked);
    EXPECT_EQ(f.stopPrice, L"2010.00");
    EXPECT_TRUE(f.stopTriggerOffer);
    EXPECT_TRUE(f.stopPipsChecked);
    EXPECT_EQ(f.stopPips, L"0.00000");
    EXPECT_TRUE(f.limitChecked);
    EXPECT_EQ(f.limitPrice, L"2050.00");
    // One set move is enough for the dynamic state: the market move is -1.0 here and its box stays
    // empty.
    EXPECT_TRUE(f.dynamic);
    EXPECT_EQ(f.marketMove, L"");
    EXPECT_EQ(f.orderMove, L"4.00000");

    // Without a stop loss the stop box stays unchecked.
    o.stop_loss_price = L"0.0";
    // "0.0" is also what BuildOrder leaves in the record when the stop leg is off, so it must read
    // back as no leg.
    EXPECT_FALSE(FaceOfWorkingOrder(o, 100, 0.01).stopChecked);

    // A trailing stop shows its own stop price, less the pip range added on sending.
    COrder t;
    t.contract = L"EUR/USD";
    t.order_type = OrderType::TrailingStop;
    t.price = L"1.08512";
    t.trailing_order_price = L"1.08560";
    t.order_pips = 3.0;
    t.qty = 200000;
    f = FaceOfWorkingOrder(t, 100000, 0.0001);
    // 1.08560 less 3 pips of 0.0001 is 1.08530. The value in price, 1.08512, is not what the rate
    // box shows.
    EXPECT_EQ(f.rate, L"1.08530");
    EXPECT_TRUE(f.maxPipsChecked);
    EXPECT_EQ(f.maxPips, L"3.00000");
    EXPECT_EQ(f.amount, L"2");
}

} // namespace

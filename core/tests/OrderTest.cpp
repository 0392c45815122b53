/*
 * Turns order record text into COrder objects and checks the members, prices and status codes that
 * result. A field ends with ~:~ and a record with ~%~. Initialize reads one record by field
 * position, while ParseOrderList cuts a longer text into records and appends an order for each
 * ended one. Price formatting and status mapping run from tables of literal cases through
 * parameterised fixtures. The tests share no state, since each one builds its own orders.
 */
#include "core/Order.h"
#include "core/Records.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A record of `count` fields: field i is given by `field(i)`.
template <typename F>
std::wstring record(int count, F field)
{
    std::wstring text;
    // The separator follows the last field as well, so `count` fields produce `count` separators
    // and the text ends with one.
    for (int i = 0; i < count; ++i)
        text += field(i) + L"~:~";
    return text;
}

// Builds 38 fields, index 0 to 37, in the order Initialize reads them. Index 3 is the contract,
// which sets the decimals of the price fields, and index 22, the leg done price, is left empty.
// Moving an entry shifts the later expectations in the tests that use it.
std::wstring fullRecord()
{
    const wchar_t* fields[] = {
        L"125", L"125", L"AC01", L"XAU/USD", L"2012-03-02 09:05:00", L"4", L"i6", L"1", L"1234.5", L"100",
        L"10", L"B", L"-1", L"1200", L"1300", L"0", L"0", L"-1", L"-1.5", L"O",
        L"2.5", L"1234.567", L"", L"DN", L"OS", L"25", L"1", L"i27", L"AE7", L"09:06",
        L"09:07", L"i31", L"i32", L"i33", L"none", L"creator", L"withdrawer", L"12.5"};
    std::wstring text;
    for (const wchar_t* f : fields)
        text += std::wstring(f) + L"~:~";
    return text;
}

} // namespace

TEST(OrderTest, DefaultsOfOrderAndBase)
{
    COrderBase base;
    EXPECT_EQ(base.price, L"");
    EXPECT_EQ(base.order_pips, 0.0);
    COrder order;
    // COrder starts with other values than COrderBase for the same members: the price is the text
    // 0.0 instead of an empty string, and order_pips is -1 instead of 0.
    EXPECT_EQ(order.price, L"0.0");
    EXPECT_EQ(order.done_price, L"0.0");
    EXPECT_EQ(order.order_pips, -1.0);
    EXPECT_EQ(order.trailing_market_move, -1.0);
    EXPECT_EQ(order.trailing_order_move, -1.0);
    EXPECT_EQ(order.stop_pips, 0.0);
    EXPECT_EQ(order.action, 0);
    EXPECT_EQ(order.status, L"");
}

TEST(OrderTest, InitializeFillsAllMembersInFieldOrder)
{
    COrder o;
    o.action = OrderAction::Modify;
    EXPECT_EQ(o.Initialize(fullRecord()), 0);
    EXPECT_EQ(o.order_code, L"125");
    EXPECT_EQ(o.order_no, 125);
    EXPECT_EQ(o.accode, L"AC01");
    EXPECT_EQ(o.contract, L"XAU/USD");
    EXPECT_EQ(o.info4, L"2012-03-02 09:05:00");
    EXPECT_EQ(o.order_type, 4);
    EXPECT_EQ(o.info6, L"i6");
    EXPECT_EQ(o.buy, 1);
    // Price fields are rewritten with the decimals of the contract, two for XAU/USD: 1234.5 is
    // padded to 1234.50, and done_price below is rounded from 1234.567 to 1234.57.
    EXPECT_EQ(o.price, L"1234.50");
    EXPECT_EQ(o.qty, 100);
    EXPECT_EQ(o.info10, 10);
    EXPECT_EQ(o.order_trigger_side, L"B");
    EXPECT_EQ(o.order_pips, -1.0);
    EXPECT_EQ(o.stop_loss_price, L"1200.00");
    EXPECT_EQ(o.stop_earn_price, L"1300.00");
    EXPECT_EQ(o.current_stop_price, L"0.00");
    EXPECT_EQ(o.trailing_order_price, L"0.00");
    EXPECT_EQ(o.trailing_market_move, -1.0);
    EXPECT_EQ(o.trailing_order_move, -1.5);
    EXPECT_EQ(o.stop_trigger_side, L"O");
    EXPECT_EQ(o.stop_pips, 2.5);
    EXPECT_EQ(o.done_price, L"1234.57");
    EXPECT_EQ(o.leg_done_price, L"0.00"); // an empty price field is 0
    EXPECT_EQ(o.status, L"DN");
    EXPECT_EQ(o.sub_status, L"OS");
    EXPECT_EQ(o.info25, 25);
    EXPECT_EQ(o.isGTC, 1);
    EXPECT_EQ(o.info27, L"i27");
    EXPECT_EQ(o.AE, L"AE7");
    EXPECT_EQ(o.done_time, L"09:06");
    EXPECT_EQ(o.leg_done_time, L"09:07");
    EXPECT_EQ(o.info31, L"i31");
    EXPECT_EQ(o.info32, L"i32");
    EXPECT_EQ(o.info33, L"i33");
    EXPECT_EQ(o.reject_reason, L"none");
    EXPECT_EQ(o.created_by, L"creator");
    EXPECT_EQ(o.withdrawn_by, L"withdrawer");
    // This field keeps its text as sent; a price with this contract would read 12.50.
    EXPECT_EQ(o.margin_deficit, L"12.5");
    EXPECT_EQ(o.action, OrderAction::Modify); // not touched
    EXPECT_EQ(o.GetOrderStatus(), OrderStatus::DoneLegOpen);
}

TEST(OrderTest, ExtraFieldsAreIgnoredAndMissingFieldsKeepDefaults)
{
    COrder forty;
    // Each field holds its own index as text, so a member shows which position it was read from.
    // The last one used is 37; fields 38 and 39 have no member.
    forty.Initialize(record(40, [](int i) { return std::to_wstring(i); }));
    EXPECT_EQ(forty.margin_deficit, L"37");
    EXPECT_EQ(forty.order_no, 1);

    COrder three;
    three.Initialize(L"77~:~77~:~AC9~:~");
    EXPECT_EQ(three.order_code, L"77");
    EXPECT_EQ(three.order_no, 77);
    EXPECT_EQ(three.accode, L"AC9");
    EXPECT_EQ(three.contract, L"");
    // An absent price field leaves the default text 0.0, whereas a present but empty one is
    // formatted as the number zero, such as 0.00 in the full record.
    EXPECT_EQ(three.price, L"0.0");
    EXPECT_EQ(three.order_pips, -1.0);
}

TEST(OrderTest, BadFieldsParseWithoutFailing)
{
    // Non-numeric numbers, numbers past 32 bits, control and non-ASCII text.
    COrder o;
    // By index: 1 and 5 overflow in opposite directions, 7 has a leading space and a trailing
    // letter, 8 is a price without digits, and 9 has an exponent in an integer field.
    o.Initialize(L"x~:~99999999999~:~\u00e9~:~USD/JPY~:~~:~-99999999999~:~~:~ 7z~:~abc~:~1e3~:~\x01~:~");
    // Integers out of range are clamped to the nearest 32-bit limit instead of wrapping.
    EXPECT_EQ(o.order_no, 2147483647);
    // The minimum is written as a subtraction because 2147483648 does not fit a 32-bit int before
    // the minus sign is applied.
    EXPECT_EQ(o.order_type, -2147483647 - 1);
    EXPECT_EQ(o.buy, 7);
    EXPECT_EQ(o.price, L"0.000");
    // Integer parsing stops at the first character that is not a digit, so 1e3 gives 1, not 1000.
    EXPECT_EQ(o.qty, 1);
    EXPECT_EQ(o.info10, 0);
    EXPECT_EQ(o.accode, L"\u00e9");
}

struct PriceCase
{
    const wchar_t* contract;
    double value;
    const wchar_t* text; // null: use the number
    const wchar_t* expected;
};

class SetPriceTest : public ::testing::TestWithParam<PriceCase>
{
};

TEST_P(SetPriceTest, UsesTheContractsPrecision)
{
    const PriceCase& c = GetParam();
    COrder o;
    // The contract has to be set before SetPrice, which picks the number of decimals from it.
    o.contract = c.contract;
    // The old text shows that SetPrice replaces the target rather than appending to it.
    std::wstring target = L"old";
    if (c.text != nullptr)
        o.SetPrice(target, std::wstring(c.text));
    else
        o.SetPrice(target, c.value);
    EXPECT_EQ(target, c.expected);
}

// XAG/USD gets four decimals, XAU/USD two, USD/JPY three and the other contracts here five. JPY as
// the first currency does not give three, and the match is case sensitive, so xau/usd falls back
// to five. Text is read up to the first bad character: 1.2345678x becomes 1.23457, and abc becomes
// zero.
INSTANTIATE_TEST_SUITE_P(Cases, SetPriceTest,
    ::testing::Values(PriceCase{L"XAG/USD", 25.5, nullptr, L"25.5000"},
                      PriceCase{L"XAU/USD", 1234.5, nullptr, L"1234.50"},
                      PriceCase{L"USD/JPY", 0, L"145.1", L"145.100"},
                      PriceCase{L"EUR/USD", 0, L"abc", L"0.00000"},
                      PriceCase{L"JPY/HKD", 1.5, nullptr, L"1.50000"},
                      PriceCase{L"xau/usd", 1.5, nullptr, L"1.50000"},
                      PriceCase{L"EUR/USD", 0, L"1.2345678x", L"1.23457"},
                      PriceCase{L"EUR/USD", -0.5, nullptr, L"-0.50000"}));

struct StatusCase
{
    const wchar_t* status;
    const wchar_t* subStatus;
    int expected;
};

class OrderStatusTest : public ::testing::TestWithParam<StatusCase>
{
};

TEST_P(OrderStatusTest, MapsBrokerCodes)
{
    COrder o;
    o.status = GetParam().status;
    o.sub_status = GetParam().subStatus;
    EXPECT_EQ(o.GetOrderStatus(), GetParam().expected);
}

// The sub status matters for WD and DN. WD gives 10 with sub status WD and otherwise 5. DN gives 7
// for an unknown sub status but 0 for an empty one. Lower case codes are not recognised and give
// 0.
INSTANTIATE_TEST_SUITE_P(Cases, OrderStatusTest,
    ::testing::Values(StatusCase{L"OP", L"", 1}, StatusCase{L"OS", L"DN", 2}, StatusCase{L"PA", L"", 3},
                      StatusCase{L"PD", L"XX", 4}, StatusCase{L"WD", L"", 5}, StatusCase{L"WD", L"XX", 5},
                      StatusCase{L"WD", L"WD", 10}, StatusCase{L"RJ", L"", 6}, StatusCase{L"DN", L"XX", 7},
                      StatusCase{L"DN", L"OS", 8}, StatusCase{L"DN", L"WD", 11}, StatusCase{L"DN", L"RJ", 12},
                      StatusCase{L"DN", L"DN", 13}, StatusCase{L"DN", L"", 0}, StatusCase{L"op", L"", 0},
                      StatusCase{L"", L"", 0}));

TEST(OrderTest, MainTypeAndComboFlag)
{
    // Indexed by order type: 4 to 6 reduce to 1 and 7 to 9 reduce to 2, and just those six count
    // as combos. Other values, including 11 and -3, come back unchanged.
    const int mainTypes[] = {0, 1, 2, 3, 1, 1, 1, 2, 2, 2, 10};
    for (int type = 0; type <= 10; ++type) {
        EXPECT_EQ(COrder::GetMainType(type), mainTypes[type]) << type;
        EXPECT_EQ(COrder::IsComboOrder(type), type >= 4 && type <= 9 ? 1 : 0) << type;
    }
    EXPECT_EQ(COrder::GetMainType(11), 11);
    EXPECT_EQ(COrder::GetMainType(-3), -3);
    EXPECT_EQ(COrder::IsComboOrder(10), 0);
}

TEST(OrderTest, CopyAndSetOrderCarryTheAction)
{
    COrder a;
    a.Initialize(fullRecord());
    // Set after Initialize, which does not fill action from the record, so the copies below must
    // carry it as a member of its own.
    a.action = OrderAction::Cancel;
    COrder b(a);
    EXPECT_EQ(b.action, OrderAction::Cancel);
    EXPECT_EQ(b.withdrawn_by, L"withdrawer");
    COrder c;
    c.SetOrder(a);
    EXPECT_EQ(c.action, OrderAction::Cancel);
    EXPECT_EQ(c.price, a.price);
    EXPECT_EQ(c.CheckOrder(), 0);
}

TEST(ParseOrderListTest, ParsesRecordsInOrderAndDropsAnUnterminatedTail)
{
    std::vector<COrder> orders;
    orders.emplace_back(); // the caller's entries stay
    // Three records are ended by ~%~, the third of them empty, and the tail starting with 3 is
    // not. One existing entry plus three parsed ones makes four.
    ParseOrderList(L"1~:~1~:~A~:~EUR/USD~:~~%~2~:~2~:~B~:~~%~~%~3~:~3~:~C", orders);
    ASSERT_EQ(orders.size(), 4u);
    EXPECT_EQ(orders[1].order_no, 1);
    EXPECT_EQ(orders[1].contract, L"EUR/USD");
    EXPECT_EQ(orders[2].accode, L"B");
    EXPECT_EQ(orders[3].order_code, L""); // an empty record gives a default order
    EXPECT_EQ(orders[3].price, L"0.0");
}

TEST(ParseOrderListTest, EmptyOrMalformedTextGivesNoOrdersOrDefaults)
{
    std::vector<COrder> orders;
    // A default view has a null data pointer as well as zero length; the next call passes an empty
    // text with a valid pointer.
    ParseOrderList(std::wstring_view(), orders);
    ParseOrderList(L"", orders);
    ParseOrderList(L"~:~~:~~:~ garbage without record end", orders);
    EXPECT_TRUE(orders.empty());
}

TEST(RecordsTest, DefaultsAreEmptyAndZero)
{
    // Declared without an initialiser, these records must still hold defined numbers, or the
    // comparisons would read indeterminate values.
    CContract contract;
    EXPECT_EQ(contract.pips, 0.0);
    EXPECT_EQ(contract.lot_size, 0);
    CSummary summary;
    EXPECT_EQ(summary.currency, L"");
    EXPECT_EQ(summary.rate, 0.0);
    CPosition position;
    EXPECT_EQ(position.net_qty, 0);
    CFidData fid;
    EXPECT_EQ(fid.fid, 0);
}

// The checks and the building of the order from the dialog's state: every order type and
// leg combination, both sides, the three kinds of account and the three kinds of
// contract, the quantity rules and the refusals.
#include "OrderLayouts.h"
#include "OrderSubmission.h"

#include <gtest/gtest.h>

using namespace order_entry;

namespace {

// Builds orders from form state, without a dialog, and checks the finished record or the refusal
// text. A row of this type pairs the texts in the boxes with the quantity and prices expected from
// them. formFor turns a row into a filled form according to the layout of the order type,
// baseOrder supplies the starting record, and BuildOrder joins the two. One test crosses types,
// sides, accounts and contracts; others start from the same helpers and alter a few fields. The
// contract rows and the account map are shared constants, and the form points into that map.
struct ContractCase
{
    std::wstring code;
    int lotSize;
    double pips;
    std::wstring bid, offer;
    std::wstring rate, stop, limit;        // as the boxes show them (with separators)
    std::wstring amount;
    // The amount times the lot size: 1.25 lots of 5000 are 6250.
    int qty;
    std::wstring price, stopPrice, limitPrice; // in the contract's precision
    // The quotes in the contract's precision, expected as the price of trailing stop and OCO
    // orders.
    std::wstring bidPrice, offerPrice;
};

// The first row must stay EUR/USD: several tests take contracts()[0] and pair it with a base order
// or messages written for that contract.
const std::vector<ContractCase>& contracts()
{
    // The precision differs by contract: five decimals for EUR/USD, two for XAU/USD and four for
    // XAG/USD. So "2,036" must lose its separator and become "2036.00", and "24.15" becomes
    // "24.1500".
    static const std::vector<ContractCase> all = {
        {L"EUR/USD", 100000, 0.0001, L"1.08512", L"1.08532", L"1.0853", L"1.08", L"1.09", L"2", 200000,
         L"1.08530", L"1.08000", L"1.09000", L"1.08512", L"1.08532"},
        {L"XAU/USD", 100, 0.01, L"2035.50", L"2036.00", L"2,036", L"2,010.5", L"2,050", L"0.5", 50,
         L"2036.00", L"2010.50", L"2050.00", L"2035.50", L"2036.00"},
        {L"XAG/USD", 5000, 0.001, L"24.1500", L"24.1800", L"24.15", L"23.9", L"24.5", L"1.25", 6250,
         L"24.1500", L"23.9000", L"24.5000", L"24.1500", L"24.1800"},
    };
    return all;
}

// The map key and the account's own code are the same text. A code given twice leaves one entry.
std::map<std::wstring, CAccount> accountsOf(std::initializer_list<const wchar_t*> codes)
{
    std::map<std::wstring, CAccount> out;
    for (const wchar_t* c : codes) {
        CAccount a;
        a.code = c;
        out[c] = a;
    }
    return out;
}

// The map is static because formFor stores its address in the form, which must not outlive it.
// "ALL" and AE7 are listed since some cases need them to be found; Z999 and AE9 must stay absent,
// as their cases expect a refusal.
const std::map<std::wstring, CAccount>& cachedAccounts()
{
    static const auto accounts = accountsOf({L"X1234", L"B1234", L"A1001", L"BX12", L"ALL", L"AE7"});
    return accounts;
}

// True when the stop leg belongs below the reference. For a bought limit order both comparisons
// are true, so the result is true; for a bought OCO order they differ, so it is false, and for a
// sold one both are false, so it is true again. The side must be 0 or 1.
bool stopBelow(int type, int buy) { return (type != 10) == (buy == 1); }

// The form as the dialog fills it for an order type: the layout decides what is visible.
OrderEntryForm formFor(int type, bool stopLeg, bool limitLeg, int buy, const std::wstring& account,
                       const ContractCase& c)
{
    const OrderLayout& layout = LayoutFor(type);
    OrderEntryForm f;
    f.userType = 1;
    f.accountText = account;
    f.accounts = &cachedAccounts();
    f.aeCode = L"AE01";
    f.contract = c.code;
    f.buy = buy;
    f.amountText = c.amount;
    f.lotSize = c.lotSize;
    f.pips = c.pips;
    f.bidText = c.bid;
    f.offerText = c.offer;
    // An OCO order has no rate box, so the text is the quote of its side: the offer when buying,
    // the bid when selling.
    f.rateText = layout.rateShown ? c.rate : (buy ? c.offer : c.bid);
    f.gtcIndex = layout.dayRow != DayRowPlace::Hidden ? 1 : 0;
    f.triggerVisible = layout.triggerRow;
    // The trigger follows the side here. A test that needs them apart sets the trigger afterwards.
    f.triggerOffer = buy == 1;
    f.maxPipsVisible = layout.maxPips != MaxPipsPlace::Hidden;
    f.maxPipsChecked = false;
    f.maxPipsText = L"0";
    // The layout shows or hides both legs together, whereas the check marks come from the caller.
    // Asking for a leg on a type without legs would give a checked but hidden box.
    f.stopVisible = f.limitVisible = layout.legs;
    f.stopChecked = stopLeg;
    f.limitChecked = limitLeg;
    // Each leg on its side of the reference: the stop leg below and the limit leg above
    // when buying a limit or stop order or selling an OCO order, else the other way round.
    f.stopText = stopBelow(type, buy) ? c.stop : c.limit;
    f.limitText = stopBelow(type, buy) ? c.limit : c.stop;
    // With the bid as trigger, an OCO order is judged against the bid whichever side it has.
    f.stopTriggerOffer = false;
    f.stopPipsText = L"0";
    f.trailingVisible = layout.trailing;
    f.trailingDynamic = false;
    f.marketMoveText = L"0";
    f.orderMoveText = L"0";
    f.timeText = L"17/12/2026 09:30:00";
    return f;
}

// The record before the form is applied. Its quantity of 1 matches no contract row, so a quantity
// that BuildOrder failed to write would show up.
COrder baseOrder(int type, const std::wstring& contract, int buy)
{
    COrder o;
    o.contract = contract;
    o.order_type = type;
    o.buy = buy;
    o.qty = 1;
    return o;
}

// The type is the one picked by radio button, and refined is the code sent once the legs are
// counted in. Stop, limit or both turn type 1 into 4, 5 or 6 and type 2 into 7, 8 or 9.
struct TypeCase
{
    int type;
    bool stop, limit;
    int refined;
};

// Whether the account kind may trade the contract.
bool allowed(const std::wstring& account, const std::wstring& contract)
{
    // Everything except EUR/USD counts as metal, which holds for the three contract rows. Another
    // currency pair added there would be taken for metal here.
    const bool metal = contract != L"EUR/USD";
    if (account == L"X1234")
        return !metal;
    if (account == L"B1234")
        return metal;
    return true;
}

// Eleven type rows, two sides, three accounts and three contracts make 198 combinations. X1234 may
// trade one contract, B1234 two and A1001 all three, so 132 of them build an order and 66 must be
// refused.
TEST(OrderSubmissionTest, EveryTypeSideAccountAndContract)
{
    const std::vector<TypeCase> types = {
        {0, false, false, 0}, {1, false, false, 1}, {1, true, false, 4}, {1, false, true, 5}, {1, true, true, 6},
        {2, false, false, 2}, {2, true, false, 7}, {2, false, true, 8}, {2, true, true, 9}, {3, false, false, 3},
        {10, true, true, 10}};
    for (const auto& t : types)
        for (int buy : {0, 1})
            for (const std::wstring account : {L"X1234", L"B1234", L"A1001"})
                for (const auto& c : contracts()) {
                    // The wide texts are narrowed character by character for the trace, which
                    // loses nothing as long as the codes are plain ASCII.
                    SCOPED_TRACE(testing::Message() << "type " << t.type << " stop " << t.stop << " limit " << t.limit
                                                    << " buy " << buy << " " << std::string(account.begin(), account.end())
                                                    << " " << std::string(c.code.begin(), c.code.end()));
                    const auto r = BuildOrder(formFor(t.type, t.stop, t.limit, buy, account, c),
                                              baseOrder(t.type, c.code, buy));
                    if (!allowed(account, c.code)) {
                        EXPECT_FALSE(r.ok);
                        // The account and contract are the sole reason for refusal in this table:
                        // formFor gives valid amounts and puts the legs on their proper sides.
                        EXPECT_EQ(r.message, kAccountContractMismatch);
                        continue;
                    }
                    // Without a built order the field checks below would only add noise, so the
                    // test stops here and prints the refusal.
                    ASSERT_TRUE(r.ok) << std::string(r.message.begin(), r.message.end());
                    const COrder& o = r.order;
                    const OrderLayout& layout = LayoutFor(t.type);
                    EXPECT_EQ(o.order_type, t.refined);
                    EXPECT_EQ(o.accode, account);
                    EXPECT_EQ(o.AE, L"AE01");
                    EXPECT_EQ(o.contract, c.code);
                    EXPECT_EQ(o.buy, buy);
                    EXPECT_EQ(o.qty, c.qty);
                    EXPECT_EQ(o.isGTC, layout.dayRow != DayRowPlace::Hidden ? 1 : 0);
                    // The side is sent as a letter, O for the offer and B for the bid, and stays
                    // empty for a layout without a trigger row.
                    EXPECT_EQ(o.order_trigger_side, layout.triggerRow ? (buy ? L"O" : L"B") : L"");
                    if (t.type == 3) {
                        // A trailing stop keeps two prices: the current quote goes into price and
                        // the typed rate into trailing_order_price. The quote is chosen by the
                        // trigger, which formFor ties to the side; MaxPipsAndTrailingFields sets
                        // them apart.
                        EXPECT_EQ(o.price, buy ? c.offerPrice : c.bidPrice);
                        EXPECT_EQ(o.trailing_order_price, c.price);
                    } else if (t.type == 10) {
                        EXPECT_EQ(o.price, buy ? c.offerPrice : c.bidPrice);
                    } else {
                        EXPECT_EQ(o.price, c.price);
                        EXPECT_EQ(o.trailing_order_price, L"0.0"); // the record's default, untouched
                    }
                    // -1.0 stands for an unchecked pip range. It is stored exactly in a double, so
                    // plain equality will do.
                    EXPECT_EQ(o.order_pips, -1.0);
                    const bool below = stopBelow(t.type, buy);
                    // formFor swaps the two leg texts by side, so the expected prices swap too. A
                    // bought limit order on EUR/USD has its stop at 1.08000, a sold one at
                    // 1.09000. A leg that is off leaves "0.0".
                    EXPECT_EQ(o.stop_loss_price, t.stop ? (below ? c.stopPrice : c.limitPrice) : L"0.0");
                    EXPECT_EQ(o.stop_trigger_side, t.stop ? L"B" : L"");
                    EXPECT_EQ(o.stop_pips, -1.0);
                    EXPECT_EQ(o.stop_earn_price, t.limit ? (below ? c.limitPrice : c.stopPrice) : L"0.0");
                    EXPECT_EQ(o.trailing_market_move, -1.0);
                    EXPECT_EQ(o.trailing_order_move, -1.0);
                    EXPECT_EQ(o.info4, L"17/12/2026 09:30:00");
                }
}

struct RefusalCase
{
    int userType;
    std::wstring account;
    std::wstring contract;
    std::wstring message; // empty: goes through
};

TEST(OrderSubmissionTest, AccountChecksInTheirOrder)
{
    // Several rows differ in one input to show which check answers. "ALL" is refused for user type
    // 0 although it is cached, yet passes for type 1. BX12 trades both contracts, so a leading B
    // alone does not make a metals account.
    const std::vector<RefusalCase> cases = {
        {0, L"ALL", L"EUR/USD", kSelectAccount},
        {1, L"ALL", L"EUR/USD", L""},             // an account "ALL" is cached
        {0, L"", L"EUR/USD", kWrongAccount},
        {2, L"Z999", L"EUR/USD", kWrongAccount},
        {1, L"x1234", L"XAU/USD", kAccountContractMismatch},
        {1, L"x1234", L"EUR/USD", L""},
        {1, L"B1234", L"XAG/USD", L""},
        {1, L"B1234", L"EUR/USD", kAccountContractMismatch},
        {1, L"BX12", L"EUR/USD", L""},
        {1, L"BX12", L"XAU/USD", L""},
    };
    for (const auto& c : cases) {
        // No refusal comes back as nullopt, turned into an empty text here to match the table.
        const auto refusal = CheckAccount(c.userType, c.account, cachedAccounts(), c.contract);
        EXPECT_EQ(refusal.value_or(L""), c.message) << std::string(c.account.begin(), c.account.end());
    }
    const auto noAll = accountsOf({L"A1001"});
    // For user type 1 "ALL" is looked up like any code, so without a cached entry it is a wrong
    // account.
    EXPECT_EQ(CheckAccount(1, L"ALL", noAll, L"EUR/USD").value_or(L""), kWrongAccount);
    EXPECT_TRUE(AccountMatchesContract(L"B", L"EUR/USD"));
    // Since this rule does not fold case, CheckAccount has to do so itself for x1234 to be refused
    // on XAU/USD in the table above.
    EXPECT_TRUE(AccountMatchesContract(L"b1234", L"EUR/USD")); // the rule itself is case-sensitive
}

TEST(OrderSubmissionTest, LowerCaseAccountIsSentInUpperCase)
{
    const auto r = BuildOrder(formFor(0, false, false, 1, L"x1234", contracts()[0]), baseOrder(0, L"EUR/USD", 1));
    ASSERT_TRUE(r.ok);
    // The record takes the upper-case code, although the form holds the text as typed.
    EXPECT_EQ(r.order.accode, L"X1234");
}

TEST(OrderSubmissionTest, Quantities)
{
    struct Q
    {
        std::wstring amount, contract;
        int lotSize;
        // nullopt means that the quantity does not fit, as opposed to 0, which means that nothing
        // is left to trade.
        std::optional<long long> qty;
    };
    // Metals accept parts of a lot and cut the product: 1.999 * 100 gives 199. EUR/USD cuts the
    // lots first, so 2.9 becomes 2 lots and 0.5 none. In binary 0.29 * 100 falls just short of 29,
    // so a bare cut would give 28. 30000000 * 100 is 3000000000, beyond a signed 32-bit integer. A
    // negative amount passes through here; BuildOrder is what refuses it.
    const std::vector<Q> cases = {
        {L"0.5", L"XAU/USD", 100, 50},       {L"1.999", L"XAU/USD", 100, 199}, {L"0.29", L"XAU/USD", 100, 29},
        {L"2", L"EUR/USD", 100000, 200000},  {L"0.5", L"EUR/USD", 100000, 0},  {L"2.9", L"EUR/USD", 100000, 200000},
        {L"1.25", L"XAG/USD", 5000, 6250},   {L"abc", L"XAG/USD", 5000, 0},    {L"-1", L"EUR/USD", 1000, -1000},
        {L"99999999", L"EUR/USD", 100000, std::nullopt}, {L"30000000", L"XAU/USD", 100, std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(QuantityOf(c.amount, c.contract, c.lotSize), c.qty) << std::string(c.amount.begin(), c.amount.end());
}

TEST(OrderSubmissionTest, RefusesWhatWouldSendNoOrAWrongQuantity)
{
    struct R
    {
        std::wstring amount;
        int lotSize;
        std::wstring message;
    };
    // Half a lot of EUR/USD is cut to zero lots and is refused just like a typed 0. An unknown lot
    // size has its own message, since the amount itself is fine.
    const std::vector<R> cases = {{L"0.5", 100000, kNoQuantity},
                                  {L"0", 100000, kNoQuantity},
                                  {L"-2", 100000, kNoQuantity},
                                  {L"2", 0, kLotSizeUnknown},
                                  {L"2", -5, kLotSizeUnknown},
                                  {L"99999999", 100000, kAmountTooLarge}};
    for (const auto& c : cases) {
        // A copy is altered, because the contract rows are shared by the other tests.
        ContractCase fx = contracts()[0];
        fx.amount = c.amount;
        fx.lotSize = c.lotSize;
        const auto r = BuildOrder(formFor(0, false, false, 1, L"A1001", fx), baseOrder(0, L"EUR/USD", 1));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
    }
}

TEST(OrderSubmissionTest, MaxPipsAndTrailingFields)
{
    const ContractCase& fx = contracts()[0];
    // Market order with Max Pips 5 on a pip size of 0.0001.
    auto market = formFor(0, false, false, 1, L"A1001", fx);
    market.maxPipsChecked = true;
    market.maxPipsText = L"5";
    auto r = BuildOrder(market, baseOrder(0, fx.code, 1));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.order.order_pips, 5.0);
    // 5 pips of 0.0001 are 0.0005, added to the record's default "0.0" and written with five
    // decimals.
    EXPECT_EQ(r.order.trailing_order_price, L"0.00050");
    // A changed order that already carries the raised value is not raised again.
    COrder working = baseOrder(0, fx.code, 1);
    working.trailing_order_price = L"0.00050";
    r = BuildOrder(market, working);
    // Adding the range a second time would give 0.00100.
    EXPECT_EQ(r.order.trailing_order_price, L"0.00050");

    // "1,000" with its separator is read as 1000.
    market.maxPipsText = L"1,000";
    r = BuildOrder(market, baseOrder(0, fx.code, 1));
    EXPECT_EQ(r.order.order_pips, 1000.0);
    // 1000 pips of 0.0001 are 0.1. Reading would stop at the separator in a plain number
    // conversion and yield a single pip.
    EXPECT_EQ(r.order.trailing_order_price, L"0.10000");

    // Trailing stop, trigger "BID", Max Pips 3, dynamic moves.
    auto trailing = formFor(3, false, false, 1, L"A1001", fx);
    // formFor chose the offer for this buy order; the bid is set to show that the trigger, not the
    // side, picks the quote in price.
    trailing.triggerOffer = false;
    trailing.maxPipsChecked = true;
    trailing.maxPipsText = L"3.00000";
    trailing.trailingDynamic = true;
    trailing.marketMoveText = L"12";
    trailing.orderMoveText = L"1,500";
    r = BuildOrder(trailing, baseOrder(3, fx.code, 1));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.order.order_trigger_side, L"B");
    EXPECT_EQ(r.order.price, L"1.08512");
    // The typed 1.0853 plus 3 pips of 0.0001 is 1.08560. FaceOfWorkingOrder takes the same amount
    // off again, so loading and sending an order must stay each other's inverse or the stop would
    // drift with every change.
    EXPECT_EQ(r.order.trailing_order_price, L"1.08560");
    EXPECT_EQ(r.order.order_pips, 3.0);
    EXPECT_EQ(r.order.trailing_market_move, 12.0);
    EXPECT_EQ(r.order.trailing_order_move, 1500.0);

    // Stop leg with its own pip range and the "OFFER" trigger.
    auto stop = formFor(2, true, false, 0, L"A1001", fx);
    // This is a sell stop, so formFor put the stop leg at 1.09, above the rate of 1.0853, and the
    // side check lets it through.
    stop.stopTriggerOffer = true;
    stop.stopPipsChecked = true;
    stop.stopPipsText = L"7";
    r = BuildOrder(stop, baseOrder(2, fx.code, 0));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.order.order_type, 7);
    EXPECT_EQ(r.order.stop_trigger_side, L"O");
    EXPECT_EQ(r.order.stop_pips, 7.0);
}

TEST(OrderSubmissionTest, ChangedCombinedOrderKeepsItsType)
{
    // Type 4 stays 4 even with a limit leg instead of a stop leg: the check marks refine plain
    // types 1 and 2, not a code that is already combined.
    EXPECT_EQ(RefineOrderType(4, false, true), 4);
    EXPECT_EQ(RefineOrderType(9, false, false), 9);
    EXPECT_EQ(RefineOrderType(0, true, true), 0);
    EXPECT_EQ(RefineOrderType(3, true, false), 3);
    EXPECT_EQ(RefineOrderType(10, true, true), 10);
}

TEST(OrderSubmissionTest, LegsStayOnTheirSideOfTheReference)
{
    // EUR/USD: bid 1.08512, offer 1.08532.
    const std::wstring above = L"The stop price must not be above ";
    const std::wstring sent = L". The order was not sent.";
    struct Case
    {
        const char* name;
        int type;
        int buy;
        std::wstring rate, stop, limit; // an empty leg is off
        bool stopTriggerOffer;
        std::wstring message;           // empty: goes through
    };
    // A leg exactly at the reference is allowed, and the comparison uses the rounded price:
    // 1.200004 becomes 1.20000 and passes. For OCO orders the stop trigger names the reference, so
    // 1.0852 lies above the bid of 1.08512 but fails against the offer of 1.08532. In the last row
    // the 20000 breaks the open end of the range, and the message names that bound.
    const std::vector<Case> cases = {
        {"buy limit, both legs wrong: the stop leg first", 1, 1, L"1.2", L"1.3", L"1.1", false,
         L"The stop price must not be above 1.20000" + sent},
        {"buy limit, limit leg below the rate", 1, 1, L"1.2", L"", L"1.1", false,
         L"The limit price must not be below 1.20000" + sent},
        {"buy limit, legs at the rate", 1, 1, L"1.2", L"1.2", L"1.2", false, L""},
        {"buy limit, legs on their sides", 1, 1, L"1.2", L"1.1999", L"1.2001", false, L""},
        {"buy limit, digits past the precision round to the rate", 1, 1, L"1.2", L"1.200004", L"", false, L""},
        {"sell stop, stop leg below the rate", 2, 0, L"1.2", L"1.1", L"", false,
         L"The stop price must not be below 1.20000" + sent},
        {"sell stop, limit leg above the rate", 2, 0, L"1.2", L"", L"1.3", false,
         L"The limit price must not be above 1.20000" + sent},
        {"sell stop, legs on their sides", 2, 0, L"1.2", L"1.3", L"1.1", false, L""},
        {"buy OCO, stop leg below the bid", 10, 1, L"", L"1.08", L"1.07", false,
         L"The stop price must not be below 1.08512" + sent},
        {"buy OCO, stop leg between bid and offer, triggered on the offer", 10, 1, L"", L"1.0852", L"1.07", true,
         L"The stop price must not be below 1.08532" + sent},
        {"buy OCO, legs on their sides", 10, 1, L"", L"1.09", L"1.08", false, L""},
        {"sell OCO, stop leg above the bid", 10, 0, L"", L"1.09", L"1.08", false,
         above + L"1.08512" + sent},
        {"sell OCO, legs on their sides", 10, 0, L"", L"1.08", L"1.09", false, L""},
        {"a stop leg beyond any bound", 1, 0, L"1.2", L"20000", L"", false,
         above + L"10000.00000" + sent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty leg text in the row leaves its box unchecked, so the text is not judged.
        auto f = formFor(c.type, !c.stop.empty(), !c.limit.empty(), c.buy, L"A1001", contracts()[0]);
        // OCO rows have no rate of their own and keep the quote that formFor put in.
        if (!c.rate.empty())
            f.rateText = c.rate;
        f.stopText = c.stop;
        f.limitText = c.limit;
        f.stopTriggerOffer = c.stopTriggerOffer;
        const auto r = BuildOrder(f, baseOrder(c.type, L"EUR/USD", c.buy));
        // A row without a message must succeed, so a refusal with an empty text would be caught
        // too.
        EXPECT_EQ(r.ok, c.message.empty());
        EXPECT_EQ(r.message, c.message);
    }
    // A combined order loaded for a change has no reference to judge by: a stop loss
    // moved above the fill of a bought limit order is the trader's to send.
    auto f = formFor(4, true, false, 1, L"A1001", contracts()[0]);
    f.rateText = L"1.2";
    f.stopText = L"1.25";
    // As a new order of type 1 the same stop, 1.25 over a rate of 1.2, would be refused.
    EXPECT_TRUE(BuildOrder(f, baseOrder(4, L"EUR/USD", 1)).ok);
}

TEST(OrderSubmissionTest, QuickOrdersTakeTheDialogsAccountRules)
{
    struct Case
    {
        int userType;
        std::wstring userId, account, contract;
        std::wstring message; // empty: goes through
    };
    // An empty account asks user type 0 to select one, whereas CheckAccount calls it a wrong
    // account. User type 2 must match the own id first and then be listed: A1001 is cached but not
    // his, AE9 is his but not cached. The contract rule still applies after these checks, as X1234
    // on XAU/USD shows.
    const std::vector<Case> cases = {
        {0, L"SUPER1", L"ALL", L"EUR/USD", kSelectAccount},
        {0, L"SUPER1", L"", L"EUR/USD", kSelectAccount},
        {0, L"SUPER1", L"A1001", L"EUR/USD", L""},
        {0, L"SUPER1", L"X1234", L"XAU/USD", kAccountContractMismatch},
        {2, L"AE7", L"ALL", L"EUR/USD", kSelectAccount},
        {2, L"AE7", L"A1001", L"EUR/USD", kOwnAccountOnly},
        {2, L"AE7", L"AE7", L"EUR/USD", L""},
        {2, L"AE9", L"AE9", L"EUR/USD", kWrongAccount}, // his id, but no account the broker listed
        {1, L"C1", L"A1001", L"EUR/USD", L""},
        {1, L"C1", L"Z999", L"EUR/USD", kWrongAccount},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckQuickOrderAccount(c.userType, c.userId, c.account, cachedAccounts(), c.contract).value_or(L""),
                  c.message)
            << c.userType << " " << std::string(c.account.begin(), c.account.end());
}

TEST(OrderSubmissionTest, AccountExecutiveTradesOnlyTheOwnId)
{
    // The result has three states: nullopt means that this rule has no say for the user type, so a
    // caller must not treat it like false.
    EXPECT_EQ(BuySellEnabledFor(2, L"AE7", L"AE7"), std::optional<bool>(true));
    EXPECT_EQ(BuySellEnabledFor(2, L"AE7", L"A1001"), std::optional<bool>(false));
    EXPECT_EQ(BuySellEnabledFor(0, L"S1", L"A1001"), std::nullopt);
    EXPECT_EQ(BuySellEnabledFor(1, L"C1", L"A1001"), std::nullopt);
}

} // namespace

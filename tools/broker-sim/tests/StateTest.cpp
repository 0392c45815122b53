/*
 * Drives State directly, without any network, through logins, list queries, the life of orders,
 * listeners and contract lookup. Every test builds its own State, so a changed password, a login
 * or a new order does not carry over to the next test. Expected values rest on what a fresh State
 * already holds, such as account A1001 and orders 10001 to 10003. State answers in text: the
 * helpers here split it into records and fields, and order numbers go through std::stoi before the
 * order is read back by field index. A reply of "0" stands for a refused order call.
 */
#include "brokersim/BrokerText.h"
#include "brokersim/State.h"

#include <gtest/gtest.h>

#include <atomic>

namespace brokersim {
namespace {

// Flattens the list: record boundaries are lost, so this suits checks on the total number of
// fields. Both separators end an item instead of standing between two, so the last field and the
// last record carry one too.
std::vector<std::string> fields(const std::string& list)
{
    std::vector<std::string> out;
    for (const auto& record : splitTerminated(list, kRecordSeparator))
        for (const auto& f : splitTerminated(record, kFieldSeparator))
            out.push_back(f);
    return out;
}

// Keeps the boundaries: result[i][j] is field j of record i. Tests check the sizes with ASSERT
// before they index, because a short record would otherwise be read out of range.
std::vector<std::vector<std::string>> records(const std::string& list)
{
    std::vector<std::vector<std::string>> out;
    for (const auto& record : splitTerminated(list, kRecordSeparator))
        out.push_back(splitTerminated(record, kFieldSeparator));
    return out;
}

// Fills in an order that client1 is allowed to place, so a test names only what it varies. An
// order for another client's account must replace inputBy and password as well, as the approval
// test does for A1002.
OrderInput input(const std::string& account, const std::string& contract, int type, bool buyer, const std::string& p,
                 long long quantity)
{
    OrderInput in;
    in.accode = account;
    in.contract = contract;
    in.orderType = type;
    in.fut_opt = std::string("F");
    in.buy = buyer ? 1 : 0;
    in.price = p;
    in.qty = quantity;
    in.inputBy = std::string("client1");
    in.password = std::string("client123");
    in.stop_loss_price = std::string("0");
    in.stop_earn_price = std::string("0");
    in.trailing_order_price = std::string("0");
    return in;
}

// The rows share one State and run in order, so the login of the first row is what makes the third
// row answer "X". Moving a row changes the expected replies. The wrong password from pc1 gets "F"
// although client1 is logged in there, so an existing login does not replace the password check.
TEST(StateLogin, RepliesByCase)
{
    State state;
    struct Case { const char* user; const char* pwd; const char* computer; const char* reply; };
    const Case cases[] = {
        {"client1", "client123", "pc1", "P"},
        {"client1", "client123", "pc1", "P"},  // the same computer logs in again
        {"client1", "client123", "pc2", "X"},  // another computer while logged in
        {"client1", "wrong", "pc1", "F"},
        {"nobody", "client123", "pc1", "F"},
        {"frozen1", "frozen123", "pc1", "S"},
        {"frozen1", "wrong", "pc1", "F"},      // a suspended user with a wrong password learns nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(state.checkLogin(c.user, c.pwd, c.computer), c.reply) << c.user << " " << c.computer;
    // pc2 was turned away with "X" in the table. That it now gets "P" shows that logging out frees
    // the user for another computer.
    state.logOut("client1");
    EXPECT_EQ(state.checkLogin("client1", "client123", "pc2"), "P");
}

// The two refused changes come first, so the third call also proves that they left the old
// password in place. An empty new password is refused even when the old one is right. Afterwards
// both passwords are tried, since accepting the new one alone would not show that the old one is
// gone.
TEST(StateLogin, ChangePwdNeedsTheOldPassword)
{
    State state;
    EXPECT_EQ(state.changePwd("client1", "wrong", "new1"), "F");
    EXPECT_EQ(state.changePwd("client1", "client123", ""), "F");
    EXPECT_EQ(state.changePwd("client1", "client123", "new1"), "P");
    EXPECT_EQ(state.checkLogin("client1", "client123", "pc"), "F");
    EXPECT_EQ(state.checkLogin("client1", "new1", "pc"), "P");
}

TEST(StateLists, UserTypesAndAccountsByUser)
{
    State state;
    EXPECT_EQ(state.getUserType("super1"), "0");
    EXPECT_EQ(state.getUserType("client1"), "1");
    EXPECT_EQ(state.getUserType("ae01"), "2");

    const auto client = records(state.getAcct("client1"));
    ASSERT_EQ(client.size(), 1u);
    EXPECT_EQ(client[0], (std::vector<std::string>{"A1001", "Chan Tai Man", "AE01", "HKD"}));
    // The clients' accounts of AE01 and his own account.
    const auto ae = records(state.getAcct("ae01"));
    ASSERT_EQ(ae.size(), 3u);
    EXPECT_EQ(ae[0][0], "A1001");
    EXPECT_EQ(ae[1][0], "A1002");
    EXPECT_EQ(ae[2], (std::vector<std::string>{"AE01", "Ho Wing Kei", "AE01", "HKD"}));
    EXPECT_EQ(records(state.getAcct("super1")).size(), 4u); // every account
    EXPECT_EQ(state.getAcct("nobody"), "");
}

TEST(StateLists, ContractsRatesMarginsAndKeys)
{
    State state;
    const auto contracts = records(state.getDefaultContracts());
    ASSERT_GE(contracts.size(), 4u);
    // The flags turn true only when the row is found with the right last field, so a missing
    // contract fails the test just as a wrong value does.
    bool gold = false, silver = false;
    for (const auto& c : contracts) {
        ASSERT_EQ(c.size(), 5u);
        if (c[0] == "XAU/USD")
            gold = c[4] == "100";
        if (c[0] == "XAG/USD")
            silver = c[4] == "5000";
    }
    EXPECT_TRUE(gold);
    EXPECT_TRUE(silver);
    // Checks pairs over the flattened list: an odd total would mean that a value is missing
    // somewhere.
    EXPECT_EQ(fields(state.getExchRate()).size() % 2, 0u);
    // Compared as raw text on purpose: this fixes the order of the contracts and the exact
    // separators, "~:~" after every field and "~%~" after every record, which the split helpers
    // would hide.
    EXPECT_EQ(state.getMarginReqPerContract(), "XAU/USD~:~2000~:~~%~XAG/USD~:~1500~:~~%~");
    // The key depends on the kind of user: ALL for the supervisor, the own code for ae01, the
    // account for client1. They are the same three keys that an order event of A1001 carries in
    // streamKeys, so a change on one side must be made on the other.
    EXPECT_EQ(state.getOrderConfirmKey("super1"), "ALL~:~~%~");
    EXPECT_EQ(state.getOrderConfirmKey("ae01"), "AE01~:~~%~");
    EXPECT_EQ(state.getOrderConfirmKey("client1"), "A1001~:~~%~");
    EXPECT_EQ(state.getHeartBeat(), "T");
}

TEST(StateLists, BalancesIncludeTheConsolidatedCurrency)
{
    State state;
    const auto balances = records(state.getAllBalance("A1001"));
    ASSERT_FALSE(balances.empty());
    // The consolidated record is expected first, so its position matters and not just its
    // presence.
    EXPECT_EQ(balances[0][0], "BASE_HKD");
    for (const auto& b : balances)
        EXPECT_EQ(b.size(), 5u);
    EXPECT_EQ(state.getAllBalance("nope"), "");
}

TEST(StateLists, PositionsAndBreakdownFromFills)
{
    State state;
    const auto positions = records(state.getOpenPositions("A1001"));
    // Indexed by contract so that the checks do not depend on the order in which State lists the
    // positions.
    std::map<std::string, std::vector<std::string>> byContract;
    for (const auto& p : positions) {
        ASSERT_EQ(p.size(), 6u);
        byContract[p[0]] = p;
    }
    ASSERT_TRUE(byContract.count("XAU/USD"));
    const auto& gold = byContract["XAU/USD"];
    EXPECT_EQ(gold[1], "300");   // 200 + 100 bought
    // The sold quantity; the next field is the net, 300 - 100 = 200.
    EXPECT_EQ(gold[2], "100");
    EXPECT_EQ(gold[3], "200");
    const auto breakdown = records(state.getOpenPositionsBreakDown("A1001", "XAU/USD"));
    EXPECT_EQ(breakdown.size(), 3u);
    for (const auto& b : breakdown)
        EXPECT_EQ(b[0], "XAU/USD");
}

TEST(StateOrders, MarketOrderIsDoneAtTheOfferAndMovesThePosition)
{
    State state;
    // Type 0 is sent with price "0", which is accepted here, while the same price on a type 1
    // order is refused in RejectsInvalidInput.
    const auto no = std::stoi(state.inputOrder(input("A1001", "EUR/USD", 0, true, "0", 100000)));
    // Must stop the test: a refused order has number 0, and the next line dereferences the lookup
    // result without checking it.
    ASSERT_GT(no, 0);
    const auto o = *state.order(no);
    EXPECT_EQ(o.f[status], "DN");
    EXPECT_EQ(o.f[sub_status], "XX");
    EXPECT_EQ(o.f[done_price], "1.08532");
    EXPECT_EQ(o.f[created_by], "client1");
    for (const auto& p : records(state.getOpenPositions("A1001"))) {
        if (p[0] == "EUR/USD") {
            // The new fill of 100000 is added to what was bought before: 200000 + 100000 = 300000.
            EXPECT_EQ(p[1], "300000");
        }
    }
}

TEST(StateOrders, RecordHasAllFieldsInOrder)
{
    State state;
    const auto no = std::stoi(state.inputOrder(input("A1001", "USD/JPY", 1, false, "150.5", 100000)));
    const auto rec = records(state.order(no)->recordText());
    ASSERT_EQ(rec.size(), 1u);
    // Readers of the record find fields by position, so a field added or dropped in the middle
    // shifts all later ones. The indexes below sample the start, the middle and the later part of
    // the record to catch that.
    ASSERT_EQ(rec[0].size(), 38u);
    EXPECT_EQ(rec[0][0], std::to_string(no));
    EXPECT_EQ(rec[0][3], "USD/JPY");
    EXPECT_EQ(rec[0][8], "150.500");  // the contract's precision
    EXPECT_EQ(rec[0][23], "OP");
    EXPECT_EQ(rec[0][24], "XX");
}

TEST(StateOrders, RejectsInvalidInput)
{
    State state;
    // Each order in this test is valid except for one thing, so a "0" can only come from that
    // thing. Keep it so when adding cases, or a refusal for the wrong reason goes unnoticed.
    auto bad = input("A1001", "EUR/USD", 1, true, "1.1", 1000);
    bad.password = "wrong";
    EXPECT_EQ(state.inputOrder(bad), "0");
    EXPECT_EQ(state.inputOrder(input("A1002", "EUR/USD", 1, true, "1.1", 1000)), "0");  // not client1's
    EXPECT_EQ(state.inputOrder(input("A1001", "XYZ/ABC", 1, true, "1.1", 1000)), "0");
    EXPECT_EQ(state.inputOrder(input("A1001", "EUR/USD", 1, true, "1.1", 0)), "0");
    EXPECT_EQ(state.inputOrder(input("A1001", "EUR/USD", 1, true, "0", 1000)), "0");  // limit without price
    EXPECT_EQ(state.inputOrder(input("A1001", "EUR/USD", 11, true, "1.1", 1000)), "0");
}

TEST(StateOrders, ApprovalAccountWaitsForTheSupervisor)
{
    State state;
    auto in = input("A1002", "XAG/USD", 1, true, "24.0", 5000);
    // A1002 is not client1's account, so the default credentials would be refused before approval
    // comes into play.
    in.inputBy = "client2";
    in.password = "client223";
    const int a = std::stoi(state.inputOrder(in));
    // The same input placed twice gives two separate orders, one to approve and one to reject.
    const int b = std::stoi(state.inputOrder(in));
    EXPECT_EQ(state.order(a)->f[status], "PA");
    EXPECT_EQ(state.supervisorApproveOrder(a, "SUV Approve."), "True");
    EXPECT_EQ(state.order(a)->f[status], "OP");
    // The first approval moved the order from PA to OP, so there is nothing left to approve and
    // the call answers "False" without changing anything.
    EXPECT_EQ(state.supervisorApproveOrder(a, "again"), "False");
    EXPECT_EQ(state.supervisorRejectOrder(b, "Too large", "super1"), "True");
    EXPECT_EQ(state.order(b)->f[status], "RJ");
    EXPECT_EQ(state.order(b)->f[reject_reason], "Too large");
    EXPECT_EQ(state.order(b)->f[withdrawn_by], "super1");
    // Input again by the supervisor, the rejected order goes straight to OP and does not wait in
    // PA a second time.
    EXPECT_EQ(state.supervisorManualReInputOrder(b), "True");
    EXPECT_EQ(state.order(b)->f[status], "OP");
    // An unknown order number is answered with "False", not with an exception.
    EXPECT_EQ(state.supervisorManualApproveOrder(999999, 1.0), "False");
}

TEST(StateOrders, ManualApproveExecutesAtTheGivenPrice)
{
    State state;
    EXPECT_EQ(state.supervisorManualApproveOrder(10002, 24.61), "True");
    EXPECT_EQ(state.order(10002)->f[status], "DN");
    // The price arrives as a double and is kept as text with a fixed number of decimals, so 24.61
    // becomes "24.6100".
    EXPECT_EQ(state.order(10002)->f[done_price], "24.6100");
}

TEST(StateOrders, ComboOrderLifecycle)
{
    State state;
    auto in = input("A1001", "XAU/USD", 4, true, "2030", 100);
    in.stop_loss_price = "2000";
    const int no = std::stoi(state.inputOrder(in));
    EXPECT_EQ(state.order(no)->f[status], "OP");
    // The first execution fills the order itself: status becomes DN, while sub_status OS shows
    // that the stop leg is now working. The second executeOrder below, on the same number,
    // therefore fills the leg.
    ASSERT_TRUE(state.executeOrder(no, 2030.0));
    EXPECT_EQ(state.order(no)->f[status], "DN");
    EXPECT_EQ(state.order(no)->f[sub_status], "OS");

    auto amend = in;
    amend.stop_loss_price = "2005.5";
    // An amendment keeps the order's number and returns it. It is accepted here although the order
    // itself is done, because the leg still works. 2005.5 is stored as "2005.50", with the two
    // decimals of XAU/USD.
    EXPECT_EQ(state.amendComboOrder(no, amend), std::to_string(no));
    EXPECT_EQ(state.order(no)->f[stop_loss_price], "2005.50");

    ASSERT_TRUE(state.executeOrder(no, 2005.5));
    EXPECT_EQ(state.order(no)->f[sub_status], "DN");
    // The leg's price has its own field, apart from the price at which the order itself was done.
    EXPECT_EQ(state.order(no)->f[leg_done_price], "2005.50");
    EXPECT_EQ(state.amendComboOrder(no, amend), "0");  // nothing left to amend
}

TEST(StateOrders, WithdrawByState)
{
    State state;
    // A working plain order, a working combined order, a done combined order with a working leg.
    const int plain = std::stoi(state.inputOrder(input("A1001", "EUR/USD", 1, true, "1.07", 1000)));
    const int combo = std::stoi(state.inputOrder(input("A1001", "EUR/USD", 5, true, "1.07", 1000)));
    EXPECT_EQ(state.withdrawOrder(plain, "client1"), std::to_string(plain));
    EXPECT_EQ(state.withdrawOrder(combo, "client1"), std::to_string(combo));
    EXPECT_EQ(state.withdrawOrder(10003, "client1"), "10003");
    // Status and sub status are joined to compare both at once. The plain order has no leg and
    // keeps XX; the combined one loses both parts; 10003 was already done, so its DN stays and
    // only the leg is withdrawn.
    EXPECT_EQ(state.order(plain)->f[status] + state.order(plain)->f[sub_status], "WDXX");
    EXPECT_EQ(state.order(combo)->f[status] + state.order(combo)->f[sub_status], "WDWD");
    EXPECT_EQ(state.order(10003)->f[status] + state.order(10003)->f[sub_status], "DNWD");
    EXPECT_EQ(state.order(plain)->f[withdrawn_by], "client1");
    // A second withdrawal and an unknown number get the same refusal, "0".
    EXPECT_EQ(state.withdrawOrder(plain, "client1"), "0");
    EXPECT_EQ(state.withdrawOrder(424242, "client1"), "0");
}

TEST(StateOrders, RejectedLeg)
{
    State state;
    // Works on 10003 because it is done with a leg still working; 10001 is refused below.
    ASSERT_TRUE(state.rejectLeg(10003));
    EXPECT_EQ(state.order(10003)->f[sub_status], "RJ");
    EXPECT_FALSE(state.rejectLeg(10001));
}

TEST(StateOrders, RecoverOrdersByUser)
{
    State state;
    EXPECT_EQ(records(state.recoverOrders("client1")).size(), 2u);  // 10001, 10003
    EXPECT_EQ(records(state.recoverOrders("client2")).size(), 1u);  // 10002
    // The supervisor gets the orders of both clients: 2 + 1 = 3.
    EXPECT_EQ(records(state.recoverOrders("super1")).size(), 3u);
    EXPECT_EQ(state.recoverOrders("nobody"), "");
}

TEST(StateListeners, OrderEventsCarryStreamKeysAndMayCallBack)
{
    State state;
    std::vector<OrderEvent> events;
    const int id = state.addOrderListener([&](const OrderEvent& e) {
        events.push_back(e);
        EXPECT_TRUE(state.order(e.order.number()).has_value());  // no deadlock: called outside the lock
    });
    const int no = std::stoi(state.inputOrder(input("A1001", "EUR/USD", 1, true, "1.07", 1000)));
    // Checked without waiting: the event has to be delivered before inputOrder returns.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].order.number(), no);
    EXPECT_EQ(events[0].streamKeys, (std::vector<std::string>{"A1001", "AE01", "ALL"}));
    state.removeListener(id);
    // The withdrawal would raise an event too; the count staying at 1 proves that the listener is
    // gone.
    state.withdrawOrder(no, "client1");
    EXPECT_EQ(events.size(), 1u);

    std::atomic<int> quotes{0};
    // Any other contract adds 100, so the final total of 1 means exactly one event, for EUR/USD,
    // and none for the refused quote of NOPE.
    state.addQuoteListener([&](const QuoteEvent& q) { quotes += q.contract == "EUR/USD" ? 1 : 100; });
    EXPECT_TRUE(state.setQuote("EUR/USD", 1.1, 1.1002));
    EXPECT_FALSE(state.setQuote("NOPE", 1, 2));
    EXPECT_EQ(quotes.load(), 1);
}

TEST(StateContracts, FeedCodeLookupAndPriceDecimals)
{
    State state;
    EXPECT_EQ(state.contractByFeedCode("URUSD")->code, "EUR/USD");
    EXPECT_EQ(state.contractByFeedCode("AUUSD")->code, "XAU/USD");
    // An empty code must find no contract at all.
    EXPECT_FALSE(state.contractByFeedCode("").has_value());
    EXPECT_EQ(priceDecimals("XAG/USD"), 4);
    EXPECT_EQ(priceDecimals("XAU/USD"), 2);
    EXPECT_EQ(priceDecimals("USD/JPY"), 3);
    // Only the currency after the slash matters for JPY: USD/JPY has three decimals, JPY/USD the
    // usual five.
    EXPECT_EQ(priceDecimals("JPY/USD"), 5);
    EXPECT_EQ(priceDecimals("EUR/USD"), 5);
}

} // namespace
} // namespace brokersim

/*
 * Drives a running broker simulator through its SOAP interface and checks both the replies and
 * what the simulator recorded. The tests build parameter lists with small helpers, send them
 * through callSoap or, where the header or body must be wrong, through rawPost, and read the
 * result text with clientResult. One simulator serves the whole suite, so orders and the request
 * log carry over from test to test. Tests that count log entries therefore clear the log first,
 * and some look past the wire at the simulator's state.
 */
#include "RawClient.h"

#include "brokersim/BrokerText.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>

namespace brokersim::test {
namespace {

const Params kChannel = {{"channel", "1"}, {"login", ""}, {"password", ""}};

// The channel fields go after the caller's own, so a list holding only UserID becomes UserID,
// channel, login, password.
Params withChannel(Params p)
{
    p.insert(p.end(), kChannel.begin(), kChannel.end());
    return p;
}

// Builds a buy order of 21 fields. RequestLogKeepsParameterNamesValuesAndOrder spells out the same
// names in the same order, so a field added or moved here must change there too. The channel field
// is already in the list, so callers do not add withChannel.
Params orderParams(const std::string& account, const std::string& contract, int type, const std::string& price,
                   const std::string& qty, const std::string& stopLoss = "0.00")
{
    return {{"accode", account}, {"contract", contract}, {"OrderType", std::to_string(type)}, {"Fut_Opt", "F"},
            {"buy", "1"}, {"price", price}, {"qty", qty}, {"order_trigger_side", ""}, {"order_pips", "-1"},
            {"isGTC", "0"}, {"AE", "AE01"}, {"inputBy", "client1"}, {"password", "client123"},
            {"trailing_order_price", "0"}, {"trailing_market_move", "-1"}, {"trailing_order_move", "-1"},
            {"stop_loss_price", stopLoss}, {"stop_trigger_side", "B"}, {"stop_pips", "0"},
            {"stop_earn_price", "0"}, {"channel", "1"}};
}

// Counts matches that do not overlap, because each search resumes behind the last match: "aa" is
// found twice in "aaaa". The searched text must not be empty, or the position would not advance.
std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// The suite set-up runs once before the first test and the tear-down once after the last, so no
// test may assume a fresh simulator.
class Wire : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sim = new Simulator();
        sim->start();
    }
    static void TearDownTestSuite()
    {
        delete sim;
        sim = nullptr;
    }
    static Simulator* sim;
};
Simulator* Wire::sim = nullptr;

TEST_F(Wire, EveryMethodAnswersAWellFormedRequest)
{
    // Three orders waiting for approval on the approval account.
    OrderInput pending;
    pending.accode = "A1002";
    pending.contract = "XAG/USD";
    pending.orderType = 1;
    pending.price = "24.0";
    pending.qty = 5000;
    pending.inputBy = "client2";
    pending.password = "client223";
    // These orders go straight into the state, and the results serve as order numbers in the table
    // below. Approve, reject and manual approve each get their own order; p2 is rejected and later
    // entered again.
    const auto p1 = sim->state().inputOrder(pending);
    const auto p2 = sim->state().inputOrder(pending);
    const auto p3 = sim->state().inputOrder(pending);

    using Check = std::function<void(const std::string&)>;
    // The expected text is captured by value, since the check runs long after this call has
    // returned.
    const auto equals = [](std::string expected) -> Check {
        return [expected](const std::string& r) { EXPECT_EQ(r, expected); };
    };
    const auto startsWith = [](std::string prefix) -> Check {
        // A reply shorter than the prefix is compared whole and fails, without an exception from
        // substr. Failure messages show at most 200 characters.
        return [prefix](const std::string& r) { EXPECT_EQ(r.substr(0, prefix.size()), prefix) << r.substr(0, 200); };
    };
    const auto contains = [](std::string part) -> Check {
        return [part](const std::string& r) { EXPECT_NE(r.find(part), std::string::npos) << r.substr(0, 200); };
    };
    // Chart replies are measured by their '#' marks. The interval case asks for 00:00 to 00:09,
    // which is ten minutes with both ends counted, hence 10.
    const auto records = [](std::size_t n) -> Check {
        return [n](const std::string& r) { EXPECT_EQ(count(r, "#"), n) << r.substr(0, 200); };
    };
    // A reply that does not start with a number makes stoi throw, which also fails the test.
    const auto positive = [](const std::string& r) { EXPECT_GT(std::stoi(r), 0) << r; };

    struct Case { std::string method; Params params; Check check; };
    // The rows run from top to bottom against the same state, so their order matters.
    // RecoverOrders looks for order 10001 before WithdrawOrder withdraws it, and
    // Supervisor_ManualReInputOrder works on p2 after its rejection. ChangePwd sets the old
    // password again, so the account keeps its login.
    const std::vector<Case> cases = {
        {"CheckLogin", {{"UserID", "client1"}, {"pwd", "client123"}, {"ComputerName", "pc-1"}}, equals("P")},
        {"ChangePwd", {{"UserID", "ae01"}, {"Opwd", "ae0123"}, {"Npwd", "ae0123"}}, equals("P")},
        {"GetUserType", {{"UserID", "super1"}}, equals("0")},
        {"GetAcct", withChannel({{"UserID", "client1"}}), equals("A1001~:~Chan Tai Man~:~AE01~:~HKD~:~~%~")},
        {"GetAllBalance", withChannel({{"accode", "A1001"}}), startsWith("BASE_HKD~:~1000000.00~:~")},
        {"GetDefaultContracts", {}, contains("XAU/USD~:~Gold~:~0.01~:~BL.XAUUSD~:~100~:~~%~")},
        {"GetExchRate", {}, contains("USD~:~7.8~:~~%~")},
        {"RecoverOrders", withChannel({{"UserID", "client1"}}), contains("10001~:~10001~:~A1001~:~EUR/USD~:~")},
        {"InputOrder", orderParams("A1001", "EUR/USD", 1, "1.07", "100000"), positive},
        {"Amend_ComboOrder", [] { Params p{{"Order_No", "10003"}}; auto o = orderParams("A1001", "XAU/USD", 4, "2031", "100", "2012.5"); p.insert(p.end(), o.begin(), o.end()); return p; }(), equals("10003")},
        {"WithdrawOrder", withChannel({{"OrderNo", "10001"}, {"withdraw_by", "client1"}}), equals("10001")},
        {"GetOpenPositions", withChannel({{"accode", "A1001"}}), contains("XAU/USD~:~300~:~100~:~200~:~")},
        {"GetOpenPositions_BreakDown", withChannel({{"accode", "A1001"}, {"cont", "XAU/USD"}}), startsWith("XAU/USD~:~200~:~0~:~200~:~2020.50~:~0.00~:~~%~")},
        {"GetHeartBeat", {}, equals("T")},
        {"Supervisor_ApproveOrder", {{"OrderNo", p1}, {"msg", "SUV Approve."}}, equals("True")},
        {"Supervisor_RejectOrder", {{"OrderNo", p2}, {"msg", "No."}, {"WithdrawBy", "super1"}}, equals("True")},
        {"Supervisor_ManualApproveOrder", {{"OrderNo", p3}, {"DonePrice", "24.1"}}, equals("True")},
        {"Supervisor_ManualReInputOrder", {{"OrderNo", p2}}, equals("True")},
        {"GetSS2_OrderConfirmKey", withChannel({{"UserID", "client1"}}), equals("A1001~:~~%~")},
        {"GetChartData", withChannel({{"row", "10"}, {"curr", "EUR/USD"}, {"LastID", "0"}, {"ChartType", "1"}}), records(10)},
        {"GetChartDataByInterval", withChannel({{"DateFrom", "2026-12-15 00:00"}, {"DateTo", "2026-12-15 00:09"}, {"curr", "EUR/USD"}, {"ChartType", "1"}}), records(10)},
        {"GetMarginReq_PerContract", {}, equals("XAU/USD~:~2000~:~~%~XAG/USD~:~1500~:~~%~")},
        {"GetWDSIP", {{"Source", "VUKA"}, {"Location", "I"}}, equals("127.0.0.1")},
        {"LogOut", {{"UserID", "client1"}}, equals("T")},
    };
    // A method added or dropped has to be counted here, so a row cannot disappear unnoticed.
    ASSERT_EQ(cases.size(), 24u);
    for (const auto& c : cases) {
        // Puts the method name into each failure of this round, including those raised inside the
        // check functions.
        SCOPED_TRACE(c.method);
        const auto reply = callSoap(*sim, c.method, c.params);
        // Without a completed transfer there is no reply to examine, so the whole test stops here.
        ASSERT_EQ(reply.code, CURLE_OK) << reply.error;
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.contentType, "text/xml; charset=utf-8");
        EXPECT_NE(reply.body.find("soap:Envelope"), std::string::npos);
        EXPECT_NE(reply.body.find("soap:Body"), std::string::npos);
        EXPECT_NE(reply.body.find(c.method + "Response"), std::string::npos);
        const auto result = clientResult(reply.body, c.method);
        EXPECT_EQ(result.find('&'), std::string::npos);  // these results carry nothing to escape
        c.check(result);
    }
    // The replies only echoed order numbers, so the effect is read from the state: the stop loss
    // sent as 2012.5 is held with two decimals as 2012.50, and the withdrawn order has status WD.
    EXPECT_EQ(sim->state().order(10003)->f[stop_loss_price], "2012.50");
    EXPECT_EQ(sim->state().order(10001)->f[status], "WD");
}

TEST_F(Wire, SoapActionMismatchIsAFault)
{
    RawRequest request;
    request.url = sim->baseUrl();
    request.body = clientEnvelope("GetHeartBeat", sim->serviceNamespace(), {});
    // The header names CheckLogin while the body calls GetHeartBeat; this disagreement is the only
    // thing wrong with the request.
    request.headers = clientHeaders(sim->serviceNamespace() + "CheckLogin");
    request.caFile = sim->caFile().string();
    const auto reply = rawPost(request);
    ASSERT_EQ(reply.code, CURLE_OK) << reply.error;
    EXPECT_EQ(reply.status, 500);
    EXPECT_NE(reply.body.find("<soap:Fault><faultcode>soap:Client</faultcode>"), std::string::npos);
    // For a fault, clientResult yields this marker, which keeps it apart from a real result.
    EXPECT_EQ(clientResult(reply.body, "GetHeartBeat"), "<none>");
}

TEST_F(Wire, MalformedBodyIsAFaultAndStillLogged)
{
    sim->clearRequests();
    RawRequest request;
    request.url = sim->baseUrl();
    request.body = "<soap:Envelope><unclosed>";
    request.headers = clientHeaders(sim->serviceNamespace() + "GetHeartBeat");
    request.caFile = sim->caFile().string();
    const auto reply = rawPost(request);
    EXPECT_EQ(reply.status, 500);
    EXPECT_NE(reply.body.find("soap:Fault"), std::string::npos);
    const auto log = sim->requests();
    ASSERT_EQ(log.size(), 1u);
    // The method stays empty because the body could not be parsed, although the SOAPAction header
    // names GetHeartBeat. The raw body is kept all the same.
    EXPECT_EQ(log[0].method, "");
    EXPECT_EQ(log[0].body, request.body);
}

TEST_F(Wire, RequestLogKeepsParameterNamesValuesAndOrder)
{
    // Other tests also send InputOrder, so old entries must go before exactly one is expected.
    sim->clearRequests();
    const auto params = orderParams("A1001", "EUR/USD", 1, "1.06", "100000");
    ASSERT_EQ(callSoap(*sim, "InputOrder", params).status, 200);
    const auto log = sim->requests("InputOrder");
    ASSERT_EQ(log.size(), 1u);
    const auto& r = log[0];
    EXPECT_EQ(r.listener, Listener::Main);
    // The action is logged with the quotation marks it had in the header.
    EXPECT_EQ(r.soapAction, "\"" + sim->serviceNamespace() + "InputOrder\"");
    EXPECT_EQ(r.namespaceUri, sim->serviceNamespace());
    EXPECT_EQ(r.contentType, "text/xml; charset=utf-8");
    EXPECT_EQ(r.params, params);
    // The comparison above has orderParams on both sides and would follow a change made there.
    // This literal list pins the names and their order independently.
    EXPECT_EQ(r.paramNames(),
              (std::vector<std::string>{"accode", "contract", "OrderType", "Fut_Opt", "buy", "price", "qty",
                                        "order_trigger_side", "order_pips", "isGTC", "AE", "inputBy", "password",
                                        "trailing_order_price", "trailing_market_move", "trailing_order_move",
                                        "stop_loss_price", "stop_trigger_side", "stop_pips", "stop_earn_price",
                                        "channel"}));
    EXPECT_EQ(r.body, clientEnvelope("InputOrder", sim->serviceNamespace(), params));
}

TEST_F(Wire, ValuesArriveDecodedAndInUtf8)
{
    sim->clearRequests();
    // Mixes two-byte UTF-8 letters with characters that XML must escape, so a fault in either
    // encoding step changes the value.
    const std::string password = "p\xC3\xA4ss & <w\xC3\xB6rd>";
    const auto reply = callSoap(*sim, "CheckLogin", {{"UserID", "client2"}, {"pwd", password}, {"ComputerName", "pc"}});
    EXPECT_EQ(clientResult(reply.body, "CheckLogin"), "F");
    const auto log = sim->requests("CheckLogin");
    ASSERT_EQ(log.size(), 1u);
    // The parameter is the decoded value, while the logged body below still holds the escaped text
    // as it was sent.
    EXPECT_EQ(log[0].param("pwd"), password);
    EXPECT_NE(log[0].body.find("&amp; &lt;w"), std::string::npos);
    // Outside the process the secret is masked.
    const auto shown = redacted(log[0]);
    // The password appears twice in a log entry, as a parameter and within the body, so masking
    // has to cover both.
    EXPECT_EQ(shown.param("pwd"), "***");
    EXPECT_EQ(shown.body.find("w\xC3\xB6rd"), std::string::npos);
}

TEST_F(Wire, OrderChangesReachListenersFromTheServerThreads)
{
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<OrderEvent> events;
    // The callback runs on a server thread while the test thread reads the same vector, so both
    // take the mutex.
    const int id = sim->state().addOrderListener([&](const OrderEvent& e) {
        std::lock_guard lock(mutex);
        events.push_back(e);
        cv.notify_all();
    });
    const auto reply = callSoap(*sim, "InputOrder", orderParams("A1001", "EUR/USD", 0, "0", "1000"));
    const int no = std::stoi(clientResult(reply.body, "InputOrder"));
    {
        std::unique_lock lock(mutex);
        // The predicate also covers an event that arrived before the wait began; otherwise that
        // notification would be missed and the wait would run its full five seconds.
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return !events.empty(); }));
        EXPECT_EQ(events[0].order.number(), no);
        EXPECT_EQ(events[0].order.f[status], "DN");
        EXPECT_EQ(splitTerminated(events[0].order.recordText(), kFieldSeparator).size(), 38u);
    }
    sim->state().removeListener(id);
}

// Six threads make three calls each, so 18 good answers are expected. The threads only count
// successes in an atomic, and the comparison waits until all are joined.
TEST_F(Wire, ConcurrentCallsAllAnswered)
{
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 3; ++k) {
                const auto r = callSoap(*sim, "GetHeartBeat");
                if (r.code == CURLE_OK && clientResult(r.body, "GetHeartBeat") == "T")
                    ++good;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(good.load(), 18);
}

} // namespace
} // namespace brokersim::test

// The web-service client against the broker simulator over real TLS on loopback: what
// the server receives for every web method, how the client reads the replies, how it
// behaves under the simulator's faults and with certificates it must not trust.
#include "core/BrokerText.h"
#include "core/Order.h"
#include "core/SoapInterface.h"
#include "core/WinHttpClient.h"

#include "brokersim/Simulator.h"

#include "platform/base/Text.h"

#include "TempDir.h"
#include "platform/pki/Certificates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using brokersim::Fault;
using brokersim::FaultKind;
using brokersim::Listener;
using brokersim::Simulator;
using Params = std::vector<std::pair<std::string, std::string>>;

// The client's interface takes and returns wide text while the simulator works in UTF-8, so the
// two helpers carry names, replies and expected values across that border.
std::wstring wide(const std::string& text) { return platform::utf8ToWide(text); }
std::string narrow(const std::wstring& text) { return platform::wideToUtf8(text); }

// Short limits: a call that is not answered fails within a second.
constexpr HttpTimeouts kTimeouts{3000, 3000, 3000};

// Builds the settings for a client of the given simulator. The address is a separate argument so
// that a certificate test can name another of its listeners. With trustSimulatorCa false the CA
// file keeps its default, and the caller sets the one it wants to try.
CoreSettings settingsFor(const Simulator& sim, const std::string& url, bool trustSimulatorCa = true)
{
    CoreSettings s;
    s.endpointUrl = wide(url);
    s.soapNamespace = wide(sim.serviceNamespace());
    if (trustSimulatorCa)
        s.http.caFile = sim.caFile().string();
    return s;
}

// The client for the ordinary case: the main listener's address, with the simulator's own CA
// accepted. A test about slow replies passes its own limits in place of the short common ones.
std::unique_ptr<CSoapInterface> clientFor(const Simulator& sim, HttpTimeouts timeouts = kTimeouts)
{
    return std::make_unique<CSoapInterface>(settingsFor(sim, sim.baseUrl()), timeouts);
}

// Options for tests that start their own simulator and have no use for the listeners with bad
// certificates.
brokersim::SimulatorOptions mainListenerOnly()
{
    brokersim::SimulatorOptions options;
    options.extraListeners = false;
    return options;
}

// Three parameters that many methods send after their own. The empty login and password are still
// expected on the wire as parameters with no text. The order methods do not use this group: they
// end with channel alone.
const Params kChannel = {{"channel", "1"}, {"login", ""}, {"password", ""}};

// Takes its list by value, so the caller's list is untouched. The group must go at the end,
// because parameter lists are compared as vectors and a different order counts as a mismatch.
Params withChannel(Params p)
{
    p.insert(p.end(), kChannel.begin(), kChannel.end());
    return p;
}

// A limit order whose numeric members show how each type goes on the wire.
COrder sampleOrder(const std::wstring& account, const std::wstring& contract, const std::wstring& price, int qty)
{
    COrder o;
    o.accode = account;
    o.contract = contract;
    o.order_type = OrderType::Limit;
    o.buy = 1;
    o.price = price;
    o.qty = qty;
    o.order_trigger_side = L"";
    o.order_pips = -1.0;
    o.isGTC = 1;
    o.AE = L"AE01";
    o.trailing_order_price = L"0";
    o.trailing_market_move = -1.0;
    o.trailing_order_move = 2.5;
    o.stop_loss_price = L"0";
    o.stop_trigger_side = L"B";
    // Seven significant digits on purpose: the expected wire text is 1234.57, so this member shows
    // the rounding to six. The whole numbers -1.0 above go out as -1, without a decimal point, and
    // 2.5 stays 2.5.
    o.stop_pips = 1234.567;
    o.stop_earn_price = L"0";
    return o;
}

// The order parameters as the server sees them for sampleOrder().
Params sampleOrderParams(const std::string& account, const std::string& contract, const std::string& price,
                         const std::string& qty, const std::string& user, const std::string& password)
{
    // The order of the entries is part of the expectation, and the Amend_ComboOrder case changes
    // two of them by index: 2 is OrderType and 16 is stop_loss_price. Inserting or moving an entry
    // before those means changing the indexes there. Fut_Opt is expected as F although
    // sampleOrder() does not set it.
    return {{"accode", account}, {"contract", contract}, {"OrderType", "1"}, {"Fut_Opt", "F"}, {"buy", "1"},
            {"price", price}, {"qty", qty}, {"order_trigger_side", ""}, {"order_pips", "-1"}, {"isGTC", "1"},
            {"AE", "AE01"}, {"inputBy", user}, {"password", password}, {"trailing_order_price", "0"},
            {"trailing_market_move", "-1"}, {"trailing_order_move", "2.5"}, {"stop_loss_price", "0"},
            {"stop_trigger_side", "B"}, {"stop_pips", "1234.57"}, {"stop_earn_price", "0"}, {"channel", "1"}};
}

// Puts an order straight into the simulator's state and returns its number. Nothing goes over the
// wire, so the request log stays empty and the request counts of the tests are not disturbed. The
// orders of this account wait for approval, which gives the supervisor methods something to act
// on.
int pendingOrder(Simulator& sim)
{
    brokersim::OrderInput in;
    in.accode = "A1002";
    in.contract = "XAG/USD";
    in.orderType = 1;
    in.price = "24.0000";
    in.qty = 5000;
    in.inputBy = "client2";
    in.password = "client223";
    return std::stoi(sim.state().inputOrder(in));
}

std::vector<COrder> parseOrders(const std::wstring& text)
{
    std::vector<COrder> orders;
    ParseOrderList(text, orders);
    return orders;
}

// Returns a pointer into the given vector, or null when the number is not there. The pointer is
// valid while that vector is neither changed nor assigned again, so callers look the order up anew
// after each recovery.
const COrder* findOrder(const std::vector<COrder>& orders, int orderNo)
{
    auto it = std::find_if(orders.begin(), orders.end(), [&](const COrder& o) { return o.order_no == orderNo; });
    return it == orders.end() ? nullptr : &*it;
}

// ------------------------------------------------------------------ every web method

// One simulator per case table, so order numbers and positions are the seed's.
TEST(SimWireMethods, EveryMethodSendsItsParametersAndConvertsItsReply)
{
    // The cases below share this simulator and run in table order, and later ones build on earlier
    // ones. For example, RecoverOrders expects 10001 still open, and WithdrawOrder then withdraws
    // it. Moving a case can break another.
    Simulator sim(mainListenerOnly());
    sim.start();
    auto client = clientFor(sim);
    // One order for each supervisor decision: p1 is approved, p2 is rejected and later entered
    // again, p3 is approved by hand at a price.
    const int p1 = pendingOrder(sim);
    const int p2 = pendingOrder(sim);
    const int p3 = pendingOrder(sim);
    // Holds an ampersand and angle brackets, so the text matches at the server only if the client
    // escapes it in the envelope and the server decodes it again.
    const std::string rejectText = "No & never <ok>";

    // Each call hands back its converted result as text for the check.
    using Call = std::function<std::wstring(CSoapInterface&)>;
    using Check = std::function<void(const std::wstring&)>;
    // Changes nothing in the call, but its parameter type turns a generic lambda into a Call, so
    // that text methods can stand in the table beside the number and flag ones.
    const auto text = [](Call c) { return c; };
    const auto number = [](std::function<int(CSoapInterface&)> c) -> Call {
        return [c](CSoapInterface& s) { return std::to_wstring(c(s)); };
    };
    const auto flag = [](std::function<bool(CSoapInterface&)> c) -> Call {
        return [c](CSoapInterface& s) { return std::wstring(c(s) ? L"true" : L"false"); };
    };
    const auto equals = [](std::wstring expected) -> Check {
        return [expected](const std::wstring& r) { EXPECT_EQ(r, expected); };
    };
    // Checks the exact number of records and then the leading fields of the first one; fields
    // after those are not looked at. Giving firstFields needs n of at least 1. A failed ASSERT
    // leaves only this check, so the loop over the cases goes on with the next method.
    const auto records = [](std::size_t n, std::vector<std::wstring> firstFields = {}) -> Check {
        return [n, firstFields](const std::wstring& r) {
            const auto list = SplitList(r);
            ASSERT_EQ(list.size(), n) << narrow(r.substr(0, 200));
            for (std::size_t i = 0; i < firstFields.size(); ++i) {
                ASSERT_GT(list[0].size(), i);
                EXPECT_EQ(list[0][i], firstFields[i]) << i;
            }
        };
    };
    // Chart bars: "open~high~low~close~volume~time" each ended by "#".
    const auto bars = [](std::size_t n) -> Check {
        // The "#" after the last bar must not count as the start of another, so ten bars give ten
        // pieces. Six fields have five "~" between them. The interval case asks for 00:00 to 00:09
        // and expects ten bars, so both ends are included.
        return [n](const std::wstring& r) {
            const auto list = SplitText(r, L"#");
            ASSERT_EQ(list.size(), n) << narrow(r.substr(0, 200));
            for (const auto& bar : list)
                EXPECT_EQ(std::count(bar.begin(), bar.end(), L'~'), 5) << narrow(bar);
        };
    };
    // For lists whose order or length is not pinned: one record anywhere that begins with these
    // fields is enough.
    const auto hasRecord = [](std::vector<std::wstring> fields) -> Check {
        return [fields](const std::wstring& r) {
            const auto list = SplitList(r);
            const bool found = std::any_of(list.begin(), list.end(), [&](const std::vector<std::wstring>& rec) {
                // The length has to be tested first, because std::equal reads as many elements
                // from rec as fields holds and would run past the end of a shorter record.
                return rec.size() >= fields.size() && std::equal(fields.begin(), fields.end(), rec.begin());
            });
            EXPECT_TRUE(found) << narrow(r.substr(0, 300));
        };
    };

    // One row of the table: the call to make, the full parameter list the server must have
    // received, in order, and the check on the converted reply.
    struct Case
    {
        std::string method;
        Call call;
        Params sent;
        Check check;
    };
    // The number of a seed order of A1001, as the wide text that order_code holds. It comes out on
    // the wire as Order_No.
    const std::wstring amended = L"10003";
    const std::vector<Case> cases = {
        {"CheckLogin", text([](auto& s) { return s.CheckLogin(L"client1", L"client123", L"pc-wire"); }),
         {{"UserID", "client1"}, {"pwd", "client123"}, {"ComputerName", "pc-wire"}}, equals(L"P")},
        {"ChangePwd", text([](auto& s) { return s.ChangePwd(L"ae01", L"ae0123", L"ae0123"); }),
         {{"UserID", "ae01"}, {"Opwd", "ae0123"}, {"Npwd", "ae0123"}}, equals(L"P")},
        {"GetUserType", text([](auto& s) { return s.GetUserType(L"super1"); }), {{"UserID", "super1"}}, equals(L"0")},
        {"GetAcct", text([](auto& s) { return s.GetAcct(L"client1"); }), withChannel({{"UserID", "client1"}}),
         records(1, {L"A1001", L"Chan Tai Man", L"AE01", L"HKD"})},
        {"GetAllBalance", text([](auto& s) { return s.GetAllBalance(L"A1001"); }), withChannel({{"accode", "A1001"}}),
         records(4, {L"BASE_HKD", L"1000000.00"})},
        {"GetDefaultContracts", text([](auto& s) { return s.GetDefaultContracts(); }), {},
         hasRecord({L"XAU/USD", L"Gold", L"0.01", L"BL.XAUUSD", L"100"})},
        {"GetExchRate", text([](auto& s) { return s.GetExchRate(); }), {}, hasRecord({L"USD", L"7.8"})},
        {"RecoverOrders", text([](auto& s) { return s.RecoverOrders(L"client1"); }),
         withChannel({{"UserID", "client1"}}),
         [](const std::wstring& r) {
             const auto orders = parseOrders(r);
             // An exact count is possible because this case runs before InputOrder adds another
             // order to the same account.
             ASSERT_EQ(orders.size(), 2u); // 10001 and 10003 are the seed's orders of A1001
             EXPECT_EQ(orders[0].order_no, 10001);
             EXPECT_EQ(orders[0].contract, L"EUR/USD");
             EXPECT_EQ(orders[0].status, L"OP");
             EXPECT_EQ(orders[1].order_no, 10003);
             EXPECT_EQ(orders[1].stop_loss_price, L"2010.00");
         }},
        {"InputOrder",
         number([](auto& s) { return s.InputOrder(sampleOrder(L"A1001", L"EUR/USD", L"1.07000", 100000), L"client1", L"client123"); }),
         sampleOrderParams("A1001", "EUR/USD", "1.07000", "100000", "client1", "client123"),
         [&](const std::wstring& r) {
             // The reply is the new order's number, so looking it up in the state shows that the
             // number belongs to the order just sent, with its account, user and quantity.
             const auto order = sim.state().order(std::stoi(r));
             ASSERT_TRUE(order) << narrow(r);
             EXPECT_EQ(order->f[brokersim::accode], "A1001");
             EXPECT_EQ(order->f[brokersim::created_by], "client1");
             EXPECT_EQ(order->quantity(), 100000);
         }},
        {"Amend_ComboOrder",
         number([&](auto& s) {
             // Starts from the sample order and changes the type and the stop price. The expected
             // parameters below get the same two changes, with LimitStopLoss going out as 4.
             COrder o = sampleOrder(L"A1001", L"XAU/USD", L"2031.00", 100);
             o.order_code = amended;
             o.order_type = OrderType::LimitStopLoss;
             o.stop_loss_price = L"2012.50";
             return s.Amend_ComboOrder(o, L"client1", L"client123");
         }),
         [] {
             // An amendment sends Order_No first and then the same parameters as a new order, so
             // the list for InputOrder is reused behind it.
             Params p{{"Order_No", "10003"}};
             auto o = sampleOrderParams("A1001", "XAU/USD", "2031.00", "100", "client1", "client123");
             o[2].second = "4";
             o[16].second = "2012.50";
             p.insert(p.end(), o.begin(), o.end());
             return p;
         }(),
         [&](const std::wstring& r) {
             EXPECT_EQ(r, L"10003");
             EXPECT_EQ(sim.state().order(10003)->f[brokersim::stop_loss_price], "2012.50");
         }},
        {"WithdrawOrder", number([](auto& s) { return s.WithdrawOrder(10001, L"client1"); }),
         withChannel({{"OrderNo", "10001"}, {"withdraw_by", "client1"}}),
         [&](const std::wstring& r) {
             // A successful withdrawal answers with the number of the order itself; 0 is the
             // failure value.
             EXPECT_EQ(r, L"10001");
             EXPECT_EQ(sim.state().order(10001)->f[brokersim::status], "WD");
         }},
        {"GetOpenPositions", text([](auto& s) { return s.GetOpenPositions(L"A1001"); }),
         withChannel({{"accode", "A1001"}}), hasRecord({L"XAU/USD", L"300", L"100", L"200"})},
        {"GetOpenPositions_BreakDown", text([](auto& s) { return s.GetOpenPositions_BreakDown(L"A1001", L"XAU/USD"); }),
         withChannel({{"accode", "A1001"}, {"cont", "XAU/USD"}}), records(3, {L"XAU/USD", L"200", L"0", L"200", L"2020.50"})},
        {"GetHeartBeat", text([](auto& s) { return s.GetHeartBeat(); }), {}, equals(L"T")},
        {"Supervisor_ApproveOrder", flag([&](auto& s) { return s.Supervisor_ApproveOrder(p1, L"SUV Approve."); }),
         {{"OrderNo", std::to_string(p1)}, {"msg", "SUV Approve."}},
         [&](const std::wstring& r) {
             EXPECT_EQ(r, L"true");
             // Only leaving PA is pinned here, not the status that follows approval.
             EXPECT_NE(sim.state().order(p1)->f[brokersim::status], "PA");
         }},
        {"Supervisor_RejectOrder", flag([&](auto& s) { return s.Supervisor_RejectOrder(p2, wide(rejectText), L"super1"); }),
         {{"OrderNo", std::to_string(p2)}, {"msg", rejectText}, {"WithdrawBy", "super1"}},
         [&](const std::wstring& r) {
             EXPECT_EQ(r, L"true");
             EXPECT_EQ(sim.state().order(p2)->f[brokersim::status], "RJ");
             // The stored reason equals the original text, so the markup characters were decoded
             // once on the way and not kept in escaped form.
             EXPECT_EQ(sim.state().order(p2)->f[brokersim::reject_reason], rejectText);
         }},
        {"Supervisor_ManualApproveOrder", flag([&](auto& s) { return s.Supervisor_ManualApproveOrder(p3, 24.1); }),
         {{"OrderNo", std::to_string(p3)}, {"DonePrice", "24.1"}},
         [&](const std::wstring& r) {
             EXPECT_EQ(r, L"true");
             EXPECT_EQ(sim.state().order(p3)->f[brokersim::status], "DN");
         }},
        {"Supervisor_ManualReInputOrder", flag([&](auto& s) { return s.Supervisor_ManualReInputOrder(p2); }),
         {{"OrderNo", std::to_string(p2)}}, equals(L"true")},
        {"GetSS2_OrderConfirmKey", text([](auto& s) { return s.GetSS2_OrderConfirmKey(L"client1"); }),
         withChannel({{"UserID", "client1"}}), equals(L"A1001~:~~%~")},
        {"GetChartData", text([](auto& s) { return s.GetChartData(10, L"EUR/USD", 0, 1); }),
         withChannel({{"row", "10"}, {"curr", "EUR/USD"}, {"LastID", "0"}, {"ChartType", "1"}}), bars(10)},
        {"GetChartDataByInterval",
         text([](auto& s) { return s.GetChartDataByInterval(L"2026-12-15 00:00", L"2026-12-15 00:09", L"EUR/USD", 1); }),
         withChannel({{"DateFrom", "2026-12-15 00:00"}, {"DateTo", "2026-12-15 00:09"}, {"curr", "EUR/USD"},
                      {"ChartType", "1"}}),
         bars(10)},
        {"GetMarginReq_PerContract", text([](auto& s) { return s.GetMarginReq_PerContract(); }), {},
         equals(L"XAU/USD~:~2000~:~~%~XAG/USD~:~1500~:~~%~")},
        {"GetWDSIP", text([](auto& s) { return s.GetWDSIP(); }), {{"Source", "VUKA"}, {"Location", "I"}},
         equals(L"127.0.0.1")},
        {"LogOut", text([](auto& s) { s.LogOut(L"client1"); return std::wstring(); }), {{"UserID", "client1"}},
         [&](const std::wstring&) { EXPECT_FALSE(sim.state().isLoggedIn("client1")); }},
    };
    // A guard on the table itself: a method added or dropped by mistake shows here. The same
    // number is used for the total of requests at the end, and both change together.
    ASSERT_EQ(cases.size(), 24u);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        const std::wstring result = c.call(*client);
        const auto received = sim.requests(c.method);
        // Exactly one request for each call. A second one would mean that the client had repeated
        // a call by itself. As this is an ASSERT, a missing request also ends the test before
        // received[0] is read.
        ASSERT_EQ(received.size(), 1u);
        const auto& r = received[0];
        EXPECT_EQ(r.listener, Listener::Main);
        EXPECT_EQ(r.namespaceUri, sim.serviceNamespace());
        // The action is the namespace and the method name joined directly, with no separator
        // added, and the double quotes are part of the header's value.
        EXPECT_EQ(r.soapAction, "\"" + sim.serviceNamespace() + c.method + "\"");
        EXPECT_EQ(r.contentType, "text/xml; charset=utf-8");
        EXPECT_EQ(r.params, c.sent);
        c.check(result);
    }
    // The checks by name cannot see a request sent under a different method name; the total can.
    // The three pending orders are not in it because they did not go over the wire.
    EXPECT_EQ(sim.requests().size(), 24u);
}

TEST(SimWireMethods, TextArrivesAsTheSameCharactersInUtf8AndTheBodyAsBuilt)
{
    Simulator sim(mainListenerOnly());
    sim.start();
    auto client = clientFor(sim);
    // Mixes characters of one, two and three bytes with markup. Before escaping it is 15
    // characters but 19 bytes in UTF-8: one more for each of the two umlauts and two more for the
    // last character. A length counted in characters would therefore be too short.
    const std::wstring password = L"p\u00e4ss & <w\u00f6rd> \u4e2d";
    EXPECT_EQ(client->ChangePwd(L"client1", L"client123", password), L"P");
    // Logging in with the new password succeeds only if both calls delivered it as the same text.
    // The simulator is this test's own, so the changed password does not reach other tests.
    EXPECT_EQ(client->CheckLogin(L"client1", password, L"pc \u00fc"), L"P");

    const auto log = sim.requests("CheckLogin");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].param("pwd"), narrow(password));
    EXPECT_EQ(log[0].param("ComputerName"), "pc \xC3\xBC");
    // The body the server read is byte for byte the envelope the client built, so the
    // length it announced counted bytes, not characters.
    CSoapRequest same("CheckLogin", sim.serviceNamespace());
    // The names, values and order must repeat those of the CheckLogin call above, or the two
    // envelopes differ for a reason that has nothing to do with encoding.
    same.AddParameter("UserID", std::wstring(L"client1"));
    same.AddParameter("pwd", password);
    same.AddParameter("ComputerName", std::wstring(L"pc \u00fc"));
    EXPECT_EQ(log[0].body, client->BuildEnvelope(same));
    EXPECT_EQ(sim.state().user("client1")->password, narrow(password));
}

// ------------------------------------------------------------------ faults

class SimWire : public ::testing::Test
{
protected:
    // One simulator, with its extra listeners, serves all tests of this fixture. Its orders, users
    // and logins therefore last from one test to the next, and a test that needs a count compares
    // with the state before it or uses an account of its own.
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
    // Clears the switches and the request log, so that each test counts its own requests. The
    // simulator's orders and logins are not put back.
    void SetUp() override
    {
        sim->setRefuseConnections(false);
        sim->clearFaults();
        sim->clearRequests();
    }
    // Runs even when an ASSERT ended the test early, so a fault that was not used up, or a refused
    // connection, does not reach the next test.
    void TearDown() override
    {
        sim->setRefuseConnections(false);
        sim->clearFaults();
    }
    // With times at -1 the fault stays on until it is cleared. A positive number is used up by
    // that many calls, after which the simulator answers normally.
    static Fault fault(FaultKind kind, int times = -1)
    {
        Fault f;
        f.kind = kind;
        f.times = times;
        return f;
    }

    static Simulator* sim;
};
Simulator* SimWire::sim = nullptr;

TEST_F(SimWire, AReplySlowerThanTheReceiveLimitFailsTheCallWithoutASecondRequest)
{
    // The last limit is the one for receiving. The reply is held back 3000 ms against a limit of
    // 300 ms, ten times as long, so a slow machine does not change the outcome.
    auto client = clientFor(*sim, HttpTimeouts{3000, 3000, 300});
    Fault slow = fault(FaultKind::Delay, 1);
    slow.delay = std::chrono::milliseconds(3000);
    sim->setFault("GetHeartBeat", slow);
    EXPECT_EQ(client->GetHeartBeat(), L"");
    // The server already had the request when the client gave up. Sending it again would be
    // harmless for a heartbeat, but with InputOrder it could place the order twice.
    EXPECT_EQ(sim->requests("GetHeartBeat").size(), 1u);
    // The switch was used up: the same client answers the next call.
    EXPECT_EQ(client->GetHeartBeat(), L"T");
}

TEST_F(SimWire, AConnectionDroppedAfterTheRequestFailsTheCallAndIsNotResent)
{
    auto client = clientFor(*sim);
    sim->setFault("GetHeartBeat", fault(FaultKind::CloseAfterRead, 1));
    EXPECT_EQ(client->GetHeartBeat(), L"");
    EXPECT_EQ(sim->requests("GetHeartBeat").size(), 1u);
    // The fault was set for one call, so this shows that the client can open a working connection
    // again after losing one.
    EXPECT_EQ(client->GetHeartBeat(), L"T");
}

TEST_F(SimWire, AServerErrorGivesEachOperationsFailureValue)
{
    auto client = clientFor(*sim);
    sim->setFault("*", fault(FaultKind::ServerError));
    EXPECT_EQ(client->GetUserType(L"client1"), L"");
    EXPECT_EQ(client->WithdrawOrder(10001, L"client1"), 0);
    EXPECT_FALSE(client->Supervisor_ApproveOrder(10002, L"SUV Approve."));
    // The error is answered without running the method: both orders keep the status they had in
    // the seed, open for 10001 and waiting for approval for 10002.
    EXPECT_EQ(sim->state().order(10001)->f[brokersim::status], "OP");
    EXPECT_EQ(sim->state().order(10002)->f[brokersim::status], "PA");

    // The transport itself reads the fault as an answer.
    WinHttpClient http(wide(sim->baseUrl()), HttpSettings{sim->caFile().string(), {}}, kTimeouts);
    CSoapRequest request("GetHeartBeat", sim->serviceNamespace());
    const std::string envelope = client->BuildEnvelope(request);
    http.SetRequestBody(envelope);
    http.SetAdditionalRequestHeaders(CSoap::BuildHeaders(request, envelope.size()));
    // Send() is true as soon as an answer has arrived, whatever its status, so a caller has to
    // look at the status as well. The answer is also final: a 500 is not tried again, as the count
    // of one request below shows.
    ASSERT_TRUE(http.Send());
    EXPECT_EQ(http.GetResponseStatus(), 500);
    EXPECT_NE(http.GetResponseContent().find(L"<soap:Fault>"), std::wstring::npos);
    EXPECT_EQ(sim->requests("GetHeartBeat").size(), 1u);
}

TEST_F(SimWire, AReplyWithoutCharsetIsStillDecoded)
{
    auto client = clientFor(*sim);
    sim->setFault("*", fault(FaultKind::NoCharset));
    EXPECT_EQ(client->GetUserType(L"client1"), L"1");
    EXPECT_EQ(client->GetAcct(L"client1"), L"A1001~:~Chan Tai Man~:~AE01~:~HKD~:~~%~");
}

TEST_F(SimWire, AnUnclosedResultGivesEverythingAfterItsOpeningTag)
{
    auto client = clientFor(*sim);
    sim->setFault("*", fault(FaultKind::UnclosedResult));
    // With no closing tag to stop at, the result runs to the end of the body, so the rest of the
    // envelope comes along behind the T.
    EXPECT_EQ(client->GetHeartBeat(), L"T</GetHeartBeatResponse></soap:Body></soap:Envelope>");
    // An integer reply still reads its leading number: the working leg of 10003 is withdrawn.
    EXPECT_EQ(client->WithdrawOrder(10003, L"client1"), 10003);
    // The fault spoils the reply and not the work: the withdrawal did take place in the simulator.
    EXPECT_EQ(sim->state().order(10003)->f[brokersim::sub_status], "WD");
}

TEST_F(SimWire, ASelfClosingResultGivesTheEmptyText)
{
    auto client = clientFor(*sim);
    // The empty text is also what these methods give for a failed call, so a caller cannot tell
    // the two apart by the result.
    sim->setFault("*", fault(FaultKind::SelfClosingResult));
    EXPECT_EQ(client->GetHeartBeat(), L"");
    EXPECT_EQ(client->GetUserType(L"super1"), L"");
    EXPECT_EQ(client->GetSS2_OrderConfirmKey(L"client1"), L"");
}

TEST_F(SimWire, ABigReplyArrivesWhole)
{
    auto client = clientFor(*sim);
    // Taken before any fault is set, as the reference for the padded replies. It must not be
    // empty, or a failed call would compare equal to it.
    const std::wstring plain = client->RecoverOrders(L"super1");
    ASSERT_FALSE(plain.empty());
    for (std::size_t size : {std::size_t{30000}, std::size_t{100000}, std::size_t{1} << 20}) {
        SCOPED_TRACE(size);
        Fault big = fault(FaultKind::BigBody, 1);
        big.size = size;
        sim->setFault("RecoverOrders", big);
        EXPECT_EQ(client->RecoverOrders(L"super1"), plain);
    }

    // A result that is itself long: 200 orders of one account.
    brokersim::Account account;
    // An account and a user of their own, so that the list for bulk1 holds exactly the 200 orders
    // placed here, whatever other tests did to the shared simulator.
    account.code = "B0200";
    account.aeCode = "AE01";
    sim->state().addAccount(account);
    brokersim::User owner;
    owner.id = "bulk1";
    owner.password = "bulk123";
    owner.accounts = {account.code};
    sim->state().addUser(owner);
    for (int i = 0; i < 200; ++i) {
        brokersim::OrderInput in;
        in.accode = account.code;
        in.contract = "EUR/USD";
        in.orderType = 1;
        in.price = "1.01000";
        // The quantities run from 1000 to 1199, so no two records of the long list are alike.
        in.qty = 1000 + i;
        in.inputBy = owner.id;
        in.password = owner.password;
        // The state answers "0" for an order it does not accept; stopping here keeps a refused
        // order from showing up later as a short list.
        ASSERT_NE(sim->state().inputOrder(in), "0");
    }
    const std::wstring bulk = client->RecoverOrders(L"bulk1");
    EXPECT_GT(narrow(bulk).size(), 30000u);
    // Compares with the text the simulator itself builds, so a piece lost, doubled or moved where
    // two reads meet would show, even if the number of orders were still right.
    EXPECT_EQ(narrow(bulk), sim->state().recoverOrders("bulk1"));
    EXPECT_EQ(parseOrders(bulk).size(), 200u);

    // A 30,000-byte body grows the transport's buffer from 10240 to 40960 bytes.
    Fault big = fault(FaultKind::BigBody, 1);
    big.size = 30000;
    sim->setFault("GetHeartBeat", big);
    WinHttpClient http(wide(sim->baseUrl()), HttpSettings{sim->caFile().string(), {}}, kTimeouts);
    CSoapRequest request("GetHeartBeat", sim->serviceNamespace());
    const std::string envelope = client->BuildEnvelope(request);
    http.SetRequestBody(envelope);
    http.SetAdditionalRequestHeaders(CSoap::BuildHeaders(request, envelope.size()));
    ASSERT_TRUE(http.Send());
    EXPECT_GE(http.GetResponseContent().size(), 30000u);
    // This needs the transport itself, since the buffer size is read from WinHttpClient. The
    // number is exact: 30,000 bytes do not fit in 10240, and 40960 is four times that. A change to
    // how the buffer grows changes it.
    EXPECT_EQ(http.GetResponseBufferSize(), 40960u);
    EXPECT_EQ(CSoap::ExtractResult(http.GetResponseContent(), "GetHeartBeat"), L"T");
}

TEST_F(SimWire, EscapedMarkupInAResultIsDecodedOnce)
{
    auto client = clientFor(*sim);
    struct Case { std::string appended; std::wstring expected; };
    // The result is T followed by the appended text, escaped once by the server. So "&amp;"
    // travels as "&amp;amp;" and must come back as "&amp;"; decoding twice would leave a bare "&".
    // In the same way "&#65;" must stay as it is and not become "A".
    const Case cases[] = {
        {"", L"T & <tag>"},
        {" &amp; <b>x</b> \xC3\xA4\xE4\xB8\xAD", L"T &amp; <b>x</b> \u00e4\u4e2d"},
        {"\"q\" 'a' &#65;", L"T\"q\" 'a' &#65;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.appended);
        Fault markup = fault(FaultKind::MarkupInResult, 1);
        markup.text = c.appended;
        sim->setFault("GetHeartBeat", markup);
        EXPECT_EQ(client->GetHeartBeat(), c.expected);
    }
}

TEST_F(SimWire, ReplyTextsConvertAsEachOperationReadsThem)
{
    auto client = clientFor(*sim);
    // The same reply text is given to both operations: number is what the integer reading makes of
    // it, approved what the yes or no reading does.
    struct Case { std::string reply; int number; bool approved; };
    // The integer reading skips leading space and stops at the first character that is no digit,
    // so " -5x" gives -5, and "abc" gives 0. The other reading accepts the exact word "True", so
    // "true" in small letters counts as no.
    const Case cases[] = {
        {"37", 37, false},     {"0", 0, false},       {" -5x", -5, false},  {"abc", 0, false},
        {"True", 0, true},     {"true", 0, false},    {"False", 0, false},  {"", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        Fault reply = fault(FaultKind::ReplyText, 1);
        reply.text = c.reply;
        sim->setFault("WithdrawOrder", reply);
        sim->setFault("Supervisor_ApproveOrder", reply);
        // The result is what the reply says: 37 comes back for order 999999, so the client does
        // not compare the returned number with the one it sent.
        EXPECT_EQ(client->WithdrawOrder(999999, L"client1"), c.number);
        EXPECT_EQ(client->Supervisor_ApproveOrder(999999, L"m"), c.approved);
    }
}

TEST_F(SimWire, RefusedConnectionsFailAfterTheTransportsAttemptsAndReLoginRecovers)
{
    auto client = clientFor(*sim);
    // The client keeps the user, password and computer name of this login, and ReLogin() sends
    // them again later. The unusual computer name shows that all three are kept.
    ASSERT_EQ(client->CheckLogin(L"ae01", L"ae0123", L"pc-relogin"), L"P");

    WinHttpClient http(wide(sim->baseUrl()), HttpSettings{sim->caFile().string(), {}}, kTimeouts);
    CSoapRequest request("GetHeartBeat", sim->serviceNamespace());
    const std::string envelope = client->BuildEnvelope(request);
    http.SetRequestBody(envelope);
    http.SetAdditionalRequestHeaders(CSoap::BuildHeaders(request, envelope.size()));
    // A good exchange first, so that there is content to lose: the empty content after the refused
    // Send() below then shows that an old reply is not left behind as if it were the new one.
    ASSERT_TRUE(http.Send());
    ASSERT_FALSE(http.GetResponseContent().empty());

    sim->setRefuseConnections(true);
    sim->clearRequests();
    EXPECT_FALSE(http.Send());
    // A refused connection means the server has not seen the request, so trying again cannot run a
    // method twice. All attempts are used, unlike the case where the connection drops after the
    // request was read.
    EXPECT_EQ(http.GetAttemptCount(), WinHttpClient::kMaxAttempts);
    EXPECT_EQ(http.GetResponseContent(), L"");
    EXPECT_EQ(client->GetHeartBeat(), L"");
    EXPECT_EQ(client->WithdrawOrder(10001, L"ae01"), 0);
    // ReLogin() gives 0 on failure and 1 on success. A failed attempt does not discard the kept
    // login, since the next one succeeds without a new CheckLogin() by the caller.
    EXPECT_EQ(client->ReLogin(), 0);
    EXPECT_TRUE(sim->requests().empty());

    sim->setRefuseConnections(false);
    EXPECT_EQ(client->ReLogin(), 1);
    const auto logins = sim->requests("CheckLogin");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].params,
              (Params{{"UserID", "ae01"}, {"pwd", "ae0123"}, {"ComputerName", "pc-relogin"}}));
    EXPECT_EQ(client->GetHeartBeat(), L"T");
    // The simulator is shared, so the login is taken back for the tests that follow.
    client->LogOut(L"ae01");
}

// ------------------------------------------------------------------ orders and lost replies

TEST_F(SimWire, AnOrderWhoseConnectionDropsAfterReadingIsReceivedOnce)
{
    auto client = clientFor(*sim);
    // The two ways a reply can be lost: the request is read but not carried out, or it is carried
    // out and only the answer is missing. The client gets 0 in both.
    for (bool runMethod : {false, true}) {
        SCOPED_TRACE(runMethod);
        sim->clearRequests();
        const auto before = sim->state().orders().size();
        Fault drop = fault(FaultKind::CloseAfterRead, 1);
        drop.runMethod = runMethod;
        sim->setFault("InputOrder", drop);
        // A quantity for each round that serves as a mark, so the order can be found among those
        // left by other tests without knowing its number.
        const int qty = runMethod ? 7770 : 7771;
        EXPECT_EQ(client->InputOrder(sampleOrder(L"A1001", L"EUR/USD", L"1.05000", qty), L"client1", L"client123"), 0);
        EXPECT_EQ(sim->requests("InputOrder").size(), 1u);

        // With the method run first the order exists exactly once, though its reply was lost.
        const auto orders = sim->state().orders();
        EXPECT_EQ(orders.size(), before + (runMethod ? 1 : 0));
        const auto placed = std::count_if(orders.begin(), orders.end(),
                                          [&](const brokersim::Order& o) { return o.quantity() == qty; });
        EXPECT_EQ(placed, runMethod ? 1 : 0);
        // A result of 0 from InputOrder() does not prove that no order exists. The recovered list
        // tells the two rounds apart, so it is the place to look before sending an order again.
        const auto recovered = parseOrders(client->RecoverOrders(L"client1"));
        EXPECT_EQ(std::count_if(recovered.begin(), recovered.end(), [&](const COrder& o) { return o.qty == qty; }),
                  placed);
    }
}

TEST_F(SimWire, LoginOrderWithdrawApproveChangesTheSimulatorAsTheRepliesSay)
{
    // Two clients, since a client keeps the login it made: one acts as the trader and one as the
    // supervisor, both on the same simulator.
    auto trader = clientFor(*sim);
    auto supervisor = clientFor(*sim);
    ASSERT_EQ(trader->CheckLogin(L"client2", L"client223", L"pc-trader"), L"P");
    EXPECT_TRUE(sim->state().isLoggedIn("client2"));
    EXPECT_EQ(trader->GetUserType(L"client2"), L"1");
    const auto accounts = SplitList(trader->GetAcct(L"client2"));
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0][0], L"A1002");

    const COrder order = sampleOrder(L"A1002", L"XAG/USD", L"24.0000", 5000);
    const int first = trader->InputOrder(order, L"client2", L"client223");
    // The same order sent twice makes two orders with rising numbers; equal contents are not taken
    // for a repeat. One is then withdrawn and the other approved.
    const int second = trader->InputOrder(order, L"client2", L"client223");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, first);
    for (int no : {first, second}) {
        const auto kept = sim->state().order(no);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->f[brokersim::status], "PA"); // the account's orders wait for approval
        EXPECT_EQ(kept->f[brokersim::OrderField::price], "24.0000");
        EXPECT_EQ(kept->quantity(), 5000);
    }
    auto recovered = parseOrders(trader->RecoverOrders(L"client2"));
    ASSERT_TRUE(findOrder(recovered, first));
    EXPECT_EQ(findOrder(recovered, first)->status, L"PA");

    EXPECT_EQ(trader->WithdrawOrder(first, L"client2"), first);
    EXPECT_EQ(sim->state().order(first)->f[brokersim::status], "WD");
    EXPECT_EQ(sim->state().order(first)->f[brokersim::withdrawn_by], "client2");
    EXPECT_EQ(trader->WithdrawOrder(first, L"client2"), 0); // nothing left to withdraw

    ASSERT_EQ(supervisor->CheckLogin(L"super1", L"super123", L"pc-desk"), L"P");
    EXPECT_TRUE(supervisor->Supervisor_ApproveOrder(second, L"SUV Approve."));
    // The status after approval is read from the simulator instead of being fixed here, and the
    // trader's recovered list must later show the same one.
    const std::string approved = sim->state().order(second)->f[brokersim::status];
    EXPECT_NE(approved, "PA");
    // A withdrawn order can no longer be approved: the answer is false and the status stays WD.
    EXPECT_FALSE(supervisor->Supervisor_ApproveOrder(first, L"SUV Approve."));
    EXPECT_EQ(sim->state().order(first)->f[brokersim::status], "WD");

    recovered = parseOrders(trader->RecoverOrders(L"client2"));
    ASSERT_TRUE(findOrder(recovered, first) && findOrder(recovered, second));
    EXPECT_EQ(findOrder(recovered, first)->status, L"WD");
    EXPECT_EQ(findOrder(recovered, second)->status, wide(approved));

    trader->LogOut(L"client2");
    supervisor->LogOut(L"super1");
    EXPECT_FALSE(sim->state().isLoggedIn("client2"));
    EXPECT_FALSE(sim->state().isLoggedIn("super1"));
}

TEST_F(SimWire, CallsFromSeveralThreadsOnOneClientAreEachAnswered)
{
    auto client = clientFor(*sim);
    constexpr int kThreads = 4;
    constexpr int kCalls = 8;
    // Sized before the threads start and not resized after. Call i of thread t writes slot t * 8 +
    // i, for example slot 19 for call 3 of thread 2, so no two threads share an element and no
    // lock is needed.
    std::vector<std::wstring> results(kThreads * kCalls);
    std::vector<std::thread> threads;
    // Threads with odd numbers ask for the heartbeat and the others for a user type. Their
    // answers, T and 0, differ, so a reply handed to the wrong thread would be noticed.
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i)
                results[static_cast<std::size_t>(t * kCalls + i)] =
                    t % 2 ? client->GetHeartBeat() : client->GetUserType(L"super1");
        });
    }
    // The threads hold references to results and client, so they have to end before the results
    // are read and before the test returns.
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kCalls; ++i)
            EXPECT_EQ(results[static_cast<std::size_t>(t * kCalls + i)], t % 2 ? L"T" : L"0");
    // Four threads with eight calls each make 32 requests: none was lost and none was sent a
    // second time.
    EXPECT_EQ(sim->requests().size(), static_cast<std::size_t>(kThreads * kCalls));
}

// ------------------------------------------------------------------ certificates

TEST_F(SimWire, CertificatesTheClientMustNotTrustFailEveryAttemptBeforeAnyRequest)
{
    TempDir dir;
    // A working authority that did not issue the simulator's certificate.
    const platform::pki::CertificateAuthority foreignCa("Foreign Test CA");
    const std::string foreignCaFile = (dir / "foreign-ca.pem").string();
    ASSERT_TRUE(foreignCa.certificate().writeCertificatePem(foreignCaFile));

    struct Case { const char* name; std::string url; std::string caFile; };
    // Each row has one thing wrong. The first two trust the right CA, so only the certificate's
    // dates or host name can fail; the last two use the good main listener, so only the missing
    // trust can.
    const Case cases[] = {
        {"expired", sim->urlOf(Listener::Expired), sim->caFile().string()},
        {"wrong host", sim->urlOf(Listener::WrongHost), sim->caFile().string()},
        {"no private CA", sim->baseUrl(), ""},
        {"another CA", sim->baseUrl(), foreignCaFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim->clearRequests();
        CoreSettings settings = settingsFor(*sim, c.url, false);
        settings.http.caFile = c.caFile;
        CSoapInterface client(settings, kTimeouts);
        EXPECT_EQ(client.GetHeartBeat(), L"");
        EXPECT_EQ(client.CheckLogin(L"client1", L"client123", L"pc-cert"), L"");

        WinHttpClient http(wide(c.url), settings.http, kTimeouts);
        // The content does not matter, because the connection is given up before a request is
        // sent.
        http.SetRequestBody("<x/>");
        EXPECT_FALSE(http.Send());
        // A rejected certificate uses up the attempts just as a refused connection does.
        EXPECT_EQ(http.GetAttemptCount(), WinHttpClient::kMaxAttempts);
        EXPECT_TRUE(sim->requests().empty()); // no credentials went to the untrusted peer
    }
}

TEST(SimWireCertificates, ASelfSignedServerIsRejected)
{
    // Declared before the simulator and so destroyed after it, which keeps the certificate and key
    // files in place for as long as the server runs.
    TempDir dir;
    const auto selfSigned = platform::pki::makeSelfSigned();
    const auto certFile = dir / "self.pem";
    const auto keyFile = dir / "self.key";
    ASSERT_TRUE(selfSigned.writeCertificatePem(certFile.string()));
    TempDir::write(keyFile, selfSigned.privateKeyPem());

    brokersim::SimulatorOptions options;
    options.extraListeners = false;
    options.certFile = certFile;
    options.keyFile = keyFile;
    // The certificate signed itself, so it is also named as its own CA file. The clients below are
    // deliberately not given that file.
    options.caFile = certFile;
    Simulator sim(options);
    sim.start();

    // A second simulator that receives no calls. It supplies a CA file that is real but has
    // nothing to do with the self-signed certificate.
    Simulator trusted(mainListenerOnly());
    trusted.start();
    // Trusting another authority (or only the system's roots) does not admit it.
    for (const std::string& caFile : {trusted.caFile().string(), std::string()}) {
        SCOPED_TRACE(caFile);
        CoreSettings settings = settingsFor(sim, sim.baseUrl(), false);
        settings.http.caFile = caFile;
        CSoapInterface client(settings, kTimeouts);
        EXPECT_EQ(client.GetHeartBeat(), L"");
    }
    // Checked after both rounds: neither client got as far as sending a request.
    EXPECT_TRUE(sim.requests().empty());
}

} // namespace

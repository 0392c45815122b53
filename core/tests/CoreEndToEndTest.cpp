// The core against the broker simulator: its web service over TLS and its streaming
// server (TLS, login, subscriptions) for quotes and order pushes, with a recording
// terminal.
#include "support/CoreFakes.h"

#include "core/VukaCore.h"

#include "brokersim/ClientSettings.h"
#include "brokersim/Simulator.h"
#include "platform/base/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>
#include <optional>

using namespace core_test;
using namespace std::chrono_literals;

namespace {

brokersim::SimulatorOptions brokerOptions()
{
    brokersim::SimulatorOptions o;
    o.streamUser = "feeduser";
    o.streamPassword = "feed-pw";
    return o;
}

// The broker: the simulator with its web service and its streaming server.
class Broker
{
public:
    Broker() : sim(brokerOptions()) { sim.start(); }

    CoreSettings settings() const
    {
        return brokersim::coreSettingsFor(sim, "feeduser", "feed-pw");
    }

    brokersim::Simulator sim;
};

// One terminal: a core with a recording gui, released at the end.
struct Terminal
{
    // A fast clock runs the worker threads' passes every millisecond; without it they
    // run at their real period (a second).
    explicit Terminal(const Broker& broker, bool fastClock = true)
    {
        CoreDependencies deps;
        if (fastClock)
            deps.clock = std::make_shared<FastClock>();
        deps.computerName = L"e2e-desk";
        core = new CVukaCore(broker.settings(), std::move(deps));
        gui.core = core;
    }
    ~Terminal() { core->Release(); }
    int login(const std::wstring& user, const std::wstring& password)
    {
        if (!initialized)
            initialized = core->Initialize(&gui);
        return initialized ? core->Login(user, password, nullptr) : -100;
    }
    // Waits for a pushed status of an order; returns the order.
    bool waitForOrder(int status, COrder& out, const std::wstring& price = L"")
    {
        return gui.waitFor(
            [&](const std::vector<GuiEvent>& all) {
                for (const auto& e : all)
                    if (e.kind == "status" && e.a == status && (price.empty() || e.order.price == price)) {
                        out = e.order;
                        return true;
                    }
                return false;
            },
            10s);
    }

    RecordingGui gui;
    CVukaCore* core = nullptr;
    bool initialized = false;
};

// Polls the condition until it holds or the time is up.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

COrder limitOrder(const std::wstring& account, const std::wstring& price)
{
    COrder o;
    o.accode = account;
    o.contract = L"EUR/USD";
    o.order_type = OrderType::Limit;
    o.buy = 1;
    o.price = price;
    o.qty = 100000;
    return o;
}

TEST(CoreEndToEndTest, LoginAsEachUserType)
{
    Broker broker;
    struct Case
    {
        std::wstring user, password;
        int result;
        int type;
    };
    const std::vector<Case> cases = {{L"super1", L"super123", 0, 0},
                                     {L"ae01", L"ae0123", 0, 2},
                                     {L"client1", L"client123", 0, 1},
                                     {L"frozen1", L"frozen123", 3, -1},
                                     {L"client1", L"wrong", 2, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user.begin(), c.user.end()));
        Terminal t(broker);
        EXPECT_EQ(t.login(c.user, c.password), c.result);
        if (c.result != 0)
            continue;
        EXPECT_EQ(t.core->GetUserType(), c.type);
        std::map<std::wstring, CAccount> accounts;
        EXPECT_TRUE(t.core->GetAccountCache(accounts));
        EXPECT_EQ(t.core->GetContractLotSize(L"XAU/USD"), 100);
        EXPECT_FALSE(t.core->GetMarginReq_PerContract().empty());
        auto net = t.gui.of("net");
        ASSERT_GE(net.size(), 3u);
        EXPECT_EQ(net[1].a, 1);
        EXPECT_EQ(net[2].a, 2);
        if (c.type == 1) {
            CPosition p;
            EXPECT_TRUE(t.core->GetPosition(L"EUR/USD", p));
            EXPECT_EQ(p.net_qty, 200000);
            CSummary base;
            EXPECT_TRUE(t.core->GetSummary(L"BASE_HKD", base));
        }
        EXPECT_EQ(t.core->Logout(nullptr), 0);
    }
}

TEST(CoreEndToEndTest, SendModifyAndCancelAnOrder)
{
    Broker broker;
    Terminal t(broker);
    ASSERT_EQ(t.login(L"client1", L"client123"), 0);
    COrder order = limitOrder(L"A1001", L"1.00000");
    t.core->InputOrder(order);
    COrder working;
    ASSERT_TRUE(t.waitForOrder(OrderStatus::Open, working, L"1.00000"));
    const int first = working.order_no;
    COrder cached;
    ASSERT_TRUE(t.core->GetOrderCache(first, cached));

    // Modify: the broker withdraws the order, then the new one is sent.
    COrder modified = cached;
    modified.price = L"1.01000";
    t.core->ModifyOrder(first, modified);
    COrder replacement;
    ASSERT_TRUE(t.waitForOrder(OrderStatus::Open, replacement, L"1.01000"));
    EXPECT_NE(replacement.order_no, first);
    EXPECT_EQ(broker.sim.state().order(first)->f[brokersim::status], "WD");

    t.core->CancelOrder(replacement.order_no);
    COrder withdrawn;
    ASSERT_TRUE(t.gui.waitFor([&](const auto& all) {
        for (const auto& e : all)
            if (e.kind == "status" && e.a == OrderStatus::Withdrawn && e.order.order_no == replacement.order_no)
                return true;
        return false;
    }, 10s));
    EXPECT_EQ(broker.sim.requests("InputOrder").size(), 2u);
    EXPECT_EQ(broker.sim.requests("WithdrawOrder").size(), 2u);
    EXPECT_TRUE(t.gui.of("status").size() >= 4u);
    for (const auto& e : t.gui.of("status"))
        EXPECT_LT(e.a, 14);
}

TEST(CoreEndToEndTest, ModifyAWorkingCombinedOrder)
{
    Broker broker;
    Terminal t(broker);
    ASSERT_EQ(t.login(L"client1", L"client123"), 0);
    COrder order = limitOrder(L"A1001", L"1.00000");
    order.order_type = OrderType::LimitStopLoss;
    order.stop_loss_price = L"0.99000";
    t.core->InputOrder(order);
    COrder working;
    ASSERT_TRUE(t.waitForOrder(OrderStatus::Open, working, L"1.00000"));
    COrder modified;
    ASSERT_TRUE(t.core->GetOrderCache(working.order_no, modified));

    // The broker withdraws both legs ("WD"/"WD"); the replacement follows.
    modified.price = L"1.01000";
    t.core->ModifyOrder(working.order_no, modified);
    COrder withdrawn;
    ASSERT_TRUE(t.waitForOrder(OrderStatus::WithdrawnBoth, withdrawn));
    EXPECT_EQ(withdrawn.order_no, working.order_no);
    COrder replacement;
    ASSERT_TRUE(t.waitForOrder(OrderStatus::Open, replacement, L"1.01000"));
    EXPECT_NE(replacement.order_no, working.order_no);
    EXPECT_EQ(replacement.order_type, OrderType::LimitStopLoss);
    EXPECT_EQ(broker.sim.requests("InputOrder").size(), 2u);
    EXPECT_EQ(broker.sim.requests("WithdrawOrder").size(), 1u);
    for (const auto& e : t.gui.of("status"))
        EXPECT_LT(e.a, OrderStatus::SendFailed);
}

TEST(CoreEndToEndTest, SupervisorApprovesAndRejects)
{
    Broker broker;
    Terminal client(broker);
    Terminal supervisor(broker);
    ASSERT_EQ(client.login(L"client2", L"client223"), 0);
    ASSERT_EQ(supervisor.login(L"super1", L"super123"), 0);
    COrder a = limitOrder(L"A1002", L"1.00000");
    client.core->InputOrder(a);
    COrder pending;
    ASSERT_TRUE(client.waitForOrder(OrderStatus::PendingApproval, pending, L"1.00000"));
    COrder seen;
    ASSERT_TRUE(supervisor.waitForOrder(OrderStatus::PendingApproval, seen, L"1.00000"));
    EXPECT_TRUE(supervisor.core->Supervisor_ApproveOrder(pending.order_no, L"ok"));
    COrder approved;
    ASSERT_TRUE(client.waitForOrder(OrderStatus::Open, approved, L"1.00000"));

    COrder b = limitOrder(L"A1002", L"1.02000");
    client.core->InputOrder(b);
    ASSERT_TRUE(client.waitForOrder(OrderStatus::PendingApproval, pending, L"1.02000"));
    EXPECT_TRUE(supervisor.core->Supervisor_RejectOrder(pending.order_no, L"too far", L"super1"));
    COrder rejected;
    ASSERT_TRUE(client.waitForOrder(OrderStatus::Rejected, rejected, L"1.02000"));
    EXPECT_EQ(rejected.withdrawn_by, L"super1");
}

TEST(CoreEndToEndTest, HeartbeatFailureLeadsToReLogin)
{
    Broker broker;
    Terminal t(broker);
    ASSERT_EQ(t.login(L"client1", L"client123"), 0);
    brokersim::Fault fault;
    fault.kind = brokersim::FaultKind::ReplyText;
    fault.text = "F";
    fault.times = 1;
    broker.sim.setFault("GetHeartBeat", fault);
    ASSERT_TRUE(t.gui.waitFor([](const std::vector<GuiEvent>& all) {
        for (const auto& e : all)
            if (e.kind == "net" && e.a == 0 && e.b == 1)
                return true;
        return false;
    }, 10s));
    ASSERT_TRUE(t.gui.waitFor([](const std::vector<GuiEvent>& all) {
        return all.back().kind == "net" && all.back().a == 0 && all.back().b == 0;
    }, 10s));
    EXPECT_GE(broker.sim.requests("CheckLogin").size(), 2u);
    EXPECT_TRUE(broker.sim.state().isLoggedIn("client1"));
}

TEST(CoreEndToEndTest, FaultsNeverLoseOrDuplicateAnOrderAndReachTheTerminal)
{
    Broker broker;
    Terminal t(broker);
    ASSERT_EQ(t.login(L"client1", L"client123"), 0);
    const auto before = broker.sim.state().orders().size();

    struct Case
    {
        const char* name;
        brokersim::FaultKind kind;
        bool runMethod;
        std::size_t brokerOrders; // orders the broker holds afterwards
        int reported;             // what the terminal is told
    };
    // A refusal is a failure; a reply that never came leaves the outcome unknown, whether
    // or not the broker took the order, and the order list is then reconciled.
    const std::vector<Case> cases = {
        {"server error", brokersim::FaultKind::ServerError, false, 0, OrderStatus::SendFailed},
        {"reply lost after the order was taken", brokersim::FaultKind::CloseAfterRead, true, 1,
         OrderStatus::SendUnknown},
        {"connection closed before the order was taken", brokersim::FaultKind::CloseAfterRead, false, 0,
         OrderStatus::SendUnknown},
    };
    std::size_t expectedOrders = before;
    std::map<int, std::size_t> reports;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        brokersim::Fault fault;
        fault.kind = c.kind;
        fault.runMethod = c.runMethod;
        fault.times = 1;
        broker.sim.setFault("InputOrder", fault);
        broker.sim.clearRequests();
        const int reconciles = t.core->ReconcileCount();
        COrder order = limitOrder(L"A1001", L"1.00000");
        t.core->InputOrder(order);
        ASSERT_TRUE(t.gui.waitForStatus(c.reported, ++reports[c.reported]));
        expectedOrders += c.brokerOrders;
        EXPECT_EQ(broker.sim.state().orders().size(), expectedOrders);
        if (c.reported == OrderStatus::SendUnknown) {
            ASSERT_TRUE(eventually([&] { return t.core->ReconcileCount() > reconciles; }));
            // The order the broker took is in the client's list, once.
            for (const auto& o : broker.sim.state().orders()) {
                if (o.f[brokersim::accode] != "A1001")
                    continue;
                COrder cached;
                EXPECT_TRUE(t.core->GetOrderCache(o.number(), cached)) << o.number();
            }
        }
        EXPECT_EQ(broker.sim.requests("InputOrder").size(), 1u); // never sent twice
    }
    // Without a fault the next order goes through once.
    broker.sim.clearRequests();
    COrder order = limitOrder(L"A1001", L"1.03000");
    t.core->InputOrder(order);
    COrder working;
    ASSERT_TRUE(t.waitForOrder(OrderStatus::Open, working, L"1.03000"));
    EXPECT_EQ(broker.sim.requests("InputOrder").size(), 1u);
    EXPECT_EQ(broker.sim.state().orders().size(), expectedOrders + 1);
}

TEST(CoreEndToEndTest, QuotesReachTheCacheAndTheListeners)
{
    Broker broker;
    Terminal t(broker);
    ASSERT_EQ(t.login(L"client1", L"client123"), 0);
    ASSERT_TRUE(broker.sim.publishQuote("EUR/USD", 1.2, 1.3));
    // The stream carries the bid and the offer as fields of their own: wait for both.
    EXPECT_TRUE(t.gui.waitFor([&](const auto&) {
        return t.core->GetFidValue(L"EUR/USD", 5).substr(0, 3) == L"1.2" &&
               t.core->GetFidValue(L"EUR/USD", 6).substr(0, 3) == L"1.3";
    }, 10s)) << "bid " << platform::wideToUtf8(t.core->GetFidValue(L"EUR/USD", 5))
             << " offer " << platform::wideToUtf8(t.core->GetFidValue(L"EUR/USD", 6));
}

// Events recorded after `from` that match.
std::vector<GuiEvent> eventsSince(const std::vector<GuiEvent>& all, std::size_t from, const std::string& kind)
{
    std::vector<GuiEvent> out;
    for (std::size_t i = from; i < all.size(); ++i)
        if (all[i].kind == kind)
            out.push_back(all[i]);
    return out;
}

std::size_t eventCount(RecordingGui& gui)
{
    std::lock_guard<std::mutex> lock(gui.m);
    return gui.events.size();
}

// Waits for a position report of the contract after `from` priced at the mid quote;
// returns it.
std::optional<CPosition> waitForPosition(Terminal& t, std::size_t from, const std::wstring& contract, double bid,
                                         double offer, std::chrono::milliseconds timeout,
                                         std::optional<int> netQty = std::nullopt)
{
    std::optional<CPosition> found;
    t.gui.waitFor([&](const std::vector<GuiEvent>& all) {
        for (const auto& e : eventsSince(all, from, "position"))
            if (e.position.contract == contract && std::fabs(e.position.market_price - (bid + offer) / 2) < 1e-9 &&
                (!netQty || e.position.net_qty == *netQty)) {
                found = e.position;
                return true;
            }
        return false;
    }, timeout);
    return found;
}

// The profit of a position at the quote: the closed part at the average prices, the
// open part at the price it would close at (bid for a long, offer for a short).
double expectedProfit(const CPosition& p, double bid, double offer)
{
    if (p.net_qty > 0)
        return (p.avg_sell - p.avg_buy) * p.sell_qty + (bid - p.avg_buy) * p.net_qty;
    if (p.net_qty < 0)
        return (p.avg_sell - p.avg_buy) * p.buy_qty - (p.avg_sell - offer) * p.net_qty;
    return (p.avg_sell - p.avg_buy) * p.buy_qty;
}

// Waits for a summary of the currency after `from` whose profit is the sum of the
// currency's positions as the core now holds them; returns it.
std::optional<CSummary> waitForConsistentSummary(Terminal& t, std::size_t from, const std::wstring& currency,
                                                 std::chrono::milliseconds timeout)
{
    std::optional<CSummary> found;
    t.gui.waitFor([&](const std::vector<GuiEvent>& all) {
        double profit = 0.0;
        for (const wchar_t* c : {L"EUR/USD", L"XAU/USD", L"XAG/USD", L"GBP/USD", L"AUD/USD"}) {
            CPosition p;
            if (t.core->GetPosition(c, p) && p.currency == currency)
                profit += p.profit_loss;
        }
        for (const auto& e : eventsSince(all, from, "summary"))
            if (e.summary.currency == currency && std::fabs(e.summary.profit_loss - profit) < 1e-6) {
                found = e.summary;
                return true;
            }
        return false;
    }, timeout);
    return found;
}

TEST(CoreEndToEndTest, PositionsAndSummariesFollowLoginAndQuotes)
{
    Broker broker;
    const auto contract = broker.sim.state().contract("EUR/USD");
    ASSERT_TRUE(contract);
    // The real clock: the reports must come within the refresh period (a second).
    Terminal t(broker, false);
    ASSERT_EQ(t.login(L"client1", L"client123"), 0);
    auto p = waitForPosition(t, 0, L"EUR/USD", contract->bid, contract->offer, 2500ms);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->net_qty, 200000);
    EXPECT_NEAR(p->profit_loss, expectedProfit(*p, contract->bid, contract->offer), 1e-6);
    auto usd = waitForConsistentSummary(t, 0, L"USD", 2500ms);
    ASSERT_TRUE(usd);
    EXPECT_NEAR(usd->equity, usd->balance_cf + usd->forward_value + usd->adjustment + usd->profit_loss, 1e-6);
    EXPECT_NEAR(usd->margin_excess, usd->equity - usd->initial_margin, 1e-6);
    ASSERT_TRUE(t.gui.waitFor([](const auto& all) {
        for (const auto& e : all)
            if (e.kind == "summary" && e.summary.currency == kBaseSummary)
                return true;
        return false;
    }, 2500ms));

    // A new quote moves the position's market price and profit, and the summary with it.
    const std::size_t from = eventCount(t.gui);
    const double bid = 1.09000, offer = 1.09020;
    ASSERT_TRUE(broker.sim.publishQuote("EUR/USD", bid, offer));
    p = waitForPosition(t, from, L"EUR/USD", bid, offer, 2500ms);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->profit_loss, (bid - 1.08000) * 200000, 1e-6);
    ASSERT_TRUE(waitForConsistentSummary(t, from, L"USD", 2500ms));
}

TEST(CoreEndToEndTest, AFilledOrderChangesThePositionAndTheSummary)
{
    Broker broker;
    // The real clock: the fill must show within the refresh period (a second).
    Terminal t(broker, false);
    ASSERT_EQ(t.login(L"client1", L"client123"), 0);
    COrder order = limitOrder(L"A1001", L"1.00000");
    t.core->InputOrder(order);
    COrder working;
    ASSERT_TRUE(t.waitForOrder(OrderStatus::Open, working, L"1.00000"));

    const std::size_t from = eventCount(t.gui);
    ASSERT_TRUE(broker.sim.state().executeOrder(working.order_no, 1.10000));
    COrder done;
    ASSERT_TRUE(t.waitForOrder(OrderStatus::Done, done));
    const double bid = 1.10100, offer = 1.10120;
    ASSERT_TRUE(broker.sim.publishQuote("EUR/USD", bid, offer));
    auto p = waitForPosition(t, from, L"EUR/USD", bid, offer, 2500ms, 300000);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->buy_qty, 300000);
    // The broker rounds the average price to seven decimals.
    EXPECT_NEAR(p->avg_buy, (1.08000 * 200000 + 1.10000 * 100000) / 300000, 1e-6);
    EXPECT_NEAR(p->profit_loss, expectedProfit(*p, bid, offer), 1e-6);
    ASSERT_TRUE(waitForConsistentSummary(t, from, L"USD", 2500ms));
}

bool waitForNet(Terminal& t, std::size_t from, int which, int state)
{
    return t.gui.waitFor([&](const auto& all) {
        for (const auto& e : eventsSince(all, from, "net"))
            if (e.a == which && e.b == state)
                return true;
        return false;
    }, 10s);
}

TEST(CoreEndToEndTest, ADroppedStreamIsReportedAndReconnectBringsItBack)
{
    Broker broker;
    Terminal t(broker);
    ASSERT_EQ(t.login(L"client1", L"client123"), 0);
    ASSERT_EQ(broker.sim.streamConnections().size(), 2u);

    const std::size_t from = eventCount(t.gui);
    broker.sim.dropStreamConnections();
    ASSERT_TRUE(waitForNet(t, from, 1, 1));
    ASSERT_TRUE(waitForNet(t, from, 2, 1));

    const std::size_t back = eventCount(t.gui);
    EXPECT_EQ(t.core->Reconnect(1), 0);
    EXPECT_EQ(t.core->Reconnect(2), 0);
    EXPECT_EQ(t.core->Reconnect(3), 0);
    ASSERT_TRUE(waitForNet(t, back, 1, 0));
    ASSERT_TRUE(waitForNet(t, back, 2, 0));

    // Quotes and order pushes flow again.
    ASSERT_TRUE(broker.sim.publishQuote("EUR/USD", 1.3, 1.4));
    EXPECT_TRUE(t.gui.waitFor([&](const auto&) { return t.core->GetFidValue(L"EUR/USD", 5).substr(0, 3) == L"1.3"; }, 10s));
    // The server has taken the order stream's subscription again before the order goes.
    ASSERT_TRUE(eventually([&] {
        for (const auto& c : broker.sim.streamConnections())
            for (const auto& path : c.paths)
                if (path == "\\RealTime\\Wendamo\\A1001")
                    return true;
        return false;
    }));
    COrder order = limitOrder(L"A1001", L"1.04000");
    t.core->InputOrder(order);
    COrder working;
    EXPECT_TRUE(t.waitForOrder(OrderStatus::Open, working, L"1.04000"));
}

TEST(CoreEndToEndTest, ANewUserOnTheSameCoreGetsNoneOfThePreviousUsersPushes)
{
    Broker broker;
    Terminal t(broker);
    ASSERT_EQ(t.login(L"client1", L"client123"), 0);
    ASSERT_EQ(t.core->Logout(nullptr), 0);
    ASSERT_EQ(t.login(L"client2", L"client223"), 0);
    EXPECT_EQ(t.core->GetCurAccount(), L"A1002");
    const std::size_t from = eventCount(t.gui);
    // Quotes flow again after the new login.
    ASSERT_TRUE(broker.sim.publishQuote("EUR/USD", 1.5, 1.6));
    EXPECT_TRUE(t.gui.waitFor([&](const auto&) { return t.core->GetFidValue(L"EUR/USD", 5).substr(0, 3) == L"1.5"; }, 10s));

    // The first user's orders change while the second one is logged in: one placed
    // through another web-service client, one pushed on the first user's order path.
    Terminal other(broker);
    ASSERT_EQ(other.login(L"client1", L"client123"), 0);
    COrder foreign = limitOrder(L"A1001", L"1.05000");
    other.core->InputOrder(foreign);
    COrder placed;
    ASSERT_TRUE(other.waitForOrder(OrderStatus::Open, placed, L"1.05000"));
    EXPECT_GE(broker.sim.pushOrderToPath("A1001", placed.order_no), 1u);

    // The second user's own order arrives after them on the same connection.
    COrder own = limitOrder(L"A1002", L"1.06000");
    t.core->InputOrder(own);
    COrder pending;
    ASSERT_TRUE(t.waitForOrder(OrderStatus::PendingApproval, pending, L"1.06000"));
    ASSERT_TRUE(t.gui.waitFor([&](const auto& all) {
        for (const auto& e : eventsSince(all, from, "status"))
            if (e.order.order_no == pending.order_no)
                return true;
        return false;
    }, 10s));
    COrder cached;
    EXPECT_FALSE(t.core->GetOrderCache(placed.order_no, cached));
    std::lock_guard<std::mutex> lock(t.gui.m);
    for (const auto& e : eventsSince(t.gui.events, from, "status"))
        EXPECT_EQ(e.order.accode, L"A1002") << e.order.order_no;
}

} // namespace

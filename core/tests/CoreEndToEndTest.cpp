// The core against the broker simulator's web service over TLS, with the simulator's
// order and quote changes published on a streaming server of the real streaming
// protocol (TLS, login, subscriptions), and a recording terminal.
#include "support/CoreFakes.h"

#include "core/VukaCore.h"

#include "brokersim/Simulator.h"

#include "platform/stream/StreamServer.h"
#include "platform/stream/TestCertificates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace core_test;
using namespace std::chrono_literals;

namespace {

std::wstring wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

std::string lastFive(const std::string& s)
{
    return s.size() > 5 ? s.substr(s.size() - 5) : s;
}

// The broker: its web service, and a streaming server fed by the simulator's state.
class Broker
{
public:
    Broker()
    {
        sim.start();
        const auto cert = authority.issueServerCertificate({"localhost"}, {"127.0.0.1"});
        platform::stream::StreamServerOptions o;
        o.certificateChainPem = cert.certificatePem;
        o.privateKeyPem = cert.privateKeyPem;
        stream = std::make_unique<platform::stream::StreamServer>(o);
        stream->setLoginCheck([](std::string_view u, std::string_view p) { return u == "feeduser" && p == "feed-pw"; });
        std::string error;
        if (!stream->start(&error))
            throw std::runtime_error(error);
        caFile = std::filesystem::temp_directory_path() / ("vuka-e2e-ca-" + std::to_string(getpid()) + ".pem");
        authority.writeCertificateFile(caFile.string());
        orderListener = sim.state().addOrderListener([this](const brokersim::OrderEvent& e) {
            const std::string text = e.order.recordText();
            for (const auto& key : e.streamKeys)
                stream->publish("\\RealTime\\Wendamo\\" + key, {{"P1", text}});
        });
        quoteListener = sim.state().addQuoteListener([this](const brokersim::QuoteEvent& q) {
            auto c = sim.state().contract(q.contract);
            if (!c)
                return;
            const std::string bid = std::to_string(q.bid), offer = std::to_string(q.offer);
            stream->publish("\\RealTime\\VUKAFeed\\" + lastFive(c->feedSymbol),
                            {{"FID05", bid}, {"FID06", offer}, {"FID47", "09:05:00"}});
        });
    }
    ~Broker()
    {
        sim.state().removeListener(orderListener);
        sim.state().removeListener(quoteListener);
        stream->stop();
        std::filesystem::remove(caFile);
    }

    CoreSettings settings() const
    {
        CoreSettings s;
        s.endpointUrl = wide(sim.baseUrl());
        s.soapNamespace = wide(sim.serviceNamespace());
        s.http.caFile = sim.caFile().string();
        s.stream.server = "127.0.0.1:" + std::to_string(stream->port());
        s.stream.user = "feeduser";
        s.stream.password = "feed-pw";
        s.stream.caFile = caFile.string();
        return s;
    }

    brokersim::Simulator sim;
    platform::stream::TestCertificateAuthority authority;
    std::unique_ptr<platform::stream::StreamServer> stream;
    std::filesystem::path caFile;
    int orderListener = 0;
    int quoteListener = 0;
};

// One terminal: a core with a recording gui, released at the end.
struct Terminal
{
    explicit Terminal(const Broker& broker)
    {
        CoreDependencies deps;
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
    };
    const std::vector<Case> cases = {
        {"server error", brokersim::FaultKind::ServerError, false, 0},
        {"reply lost after the order was taken", brokersim::FaultKind::CloseAfterRead, true, 1},
        {"connection closed before the order was taken", brokersim::FaultKind::CloseAfterRead, false, 0},
    };
    std::size_t expectedOrders = before;
    int failures = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        brokersim::Fault fault;
        fault.kind = c.kind;
        fault.runMethod = c.runMethod;
        fault.times = 1;
        broker.sim.setFault("InputOrder", fault);
        broker.sim.clearRequests();
        COrder order = limitOrder(L"A1001", L"1.00000");
        t.core->InputOrder(order);
        ++failures;
        ASSERT_TRUE(t.gui.waitForStatus(OrderStatus::SendFailed, static_cast<std::size_t>(failures)));
        expectedOrders += c.brokerOrders;
        EXPECT_EQ(broker.sim.state().orders().size(), expectedOrders);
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
    broker.sim.state().setQuote("EUR/USD", 1.2, 1.3);
    ASSERT_TRUE(t.gui.waitFor([&](const auto&) { return !t.core->GetFidValue(L"EUR/USD", 5).empty(); }, 10s));
    EXPECT_EQ(t.core->GetFidValue(L"EUR/USD", 5).substr(0, 3), L"1.2");
    EXPECT_EQ(t.core->GetFidValue(L"EUR/USD", 6).substr(0, 3), L"1.3");
}

} // namespace

// The reconciliation of the order list after an outage, for a trader with 1,000 working
// orders, beside its own part that cannot be avoided: one RecoverOrders round trip over
// TLS on loopback to the broker simulator, made by the same core's web-service client.
#include "core/VukaCore.h"

#include "brokersim/ClientSettings.h"
#include "brokersim/Simulator.h"

#include "platform/base/Text.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

namespace {

constexpr int kOrders = 1000;

class NullGui : public ITraderGui
{
public:
    void OnNetStatusChange(int, int) override {}
    void OnOrderHistory(int, COrder&) override {}
    void OnOrderStatusChange(int, COrder&) override {}
    void OnOpenPositionChange(CPosition*) override {}
    void OnSummaryChange(CSummary*) override {}
};

// The simulator with a trader whose one account holds kOrders working limit orders, and a
// core logged in as that trader (its order cache loaded by the login).
struct Desk
{
    brokersim::Simulator sim{[] {
        brokersim::SimulatorOptions o;
        o.extraListeners = false;
        o.streamUser = "feeduser";
        o.streamPassword = "feed-pw";
        return o;
    }()};
    NullGui gui;
    CVukaCore* core = nullptr;
    bool ready = false;

    Desk()
    {
        sim.start();
        auto& state = sim.state();
        state.addAccount(brokersim::Account{"B1000", "Bench Account", "AE01", "HKD", false, {}});
        state.addUser(brokersim::User{"bench", "pw", brokersim::kClient, "", {"B1000"}, false, {}});
        for (int i = 0; i < kOrders; ++i) {
            brokersim::OrderInput in;
            in.accode = "B1000";
            in.contract = i % 2 ? "XAU/USD" : "EUR/USD";
            in.orderType = 1;
            in.price = i % 2 ? "1900.00" : "1.01000";
            in.qty = i % 2 ? 100 : 100000;
            in.AE = "AE01";
            in.inputBy = "bench";
            in.password = "pw";
            state.inputOrder(in);
        }
        CoreSettings s = brokersim::coreSettingsFor(sim, "feeduser", "feed-pw");
        core = new CVukaCore(s);
        ready = core->Initialize(&gui) && core->Login(L"bench", L"pw", nullptr) == LoginResult::Ok;
    }
    ~Desk()
    {
        core->Logout(nullptr);
        core->Release();
    }
};

Desk& desk()
{
    static Desk* d = new Desk; // lives to the end of the program
    return *d;
}

// The baseline: one RecoverOrders round trip of the core's own web-service client.
void BM_RecoverOrdersRoundTrip(benchmark::State& st)
{
    Desk& d = desk();
    if (!d.ready) {
        st.SkipWithError("no login");
        return;
    }
    std::size_t chars = 0;
    for (auto _ : st) {
        const std::wstring text = d.core->GetWebService().RecoverOrders(L"bench");
        chars = text.size();
        benchmark::DoNotOptimize(chars);
        if (st.iterations() % 500 == 0)
            d.sim.clearRequests();
    }
    st.counters["reply_chars"] = static_cast<double>(chars);
}
BENCHMARK(BM_RecoverOrdersRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

// A breakdown: the parse of the reply's 1,000 order records alone.
void BM_ParseRecoveredOrders(benchmark::State& st)
{
    Desk& d = desk();
    if (!d.ready) {
        st.SkipWithError("no login");
        return;
    }
    const std::wstring text = d.core->GetWebService().RecoverOrders(L"bench");
    for (auto _ : st) {
        std::vector<COrder> orders;
        ParseOrderList(text, orders);
        benchmark::DoNotOptimize(orders.data());
    }
}
BENCHMARK(BM_ParseRecoveredOrders)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reconciliation the core runs when the order stream or the web service comes back:
// the same round trip, the records checked against what the client holds and the orders
// whose change was missed (range(0) of them, by a broker that changed them while the
// order stream was away) parsed and applied.
void BM_ReconcileAfterOutage(benchmark::State& st)
{
    Desk& d = desk();
    if (!d.ready) {
        st.SkipWithError("no login");
        return;
    }
    const int missed = static_cast<int>(st.range(0));
    if (missed > 0) {
        d.sim.dropStreamConnections(); // what the broker changes now never reaches the client
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::vector<int> numbers;
    for (const auto& o : d.sim.state().orders())
        if (o.f[brokersim::accode] == "B1000" && static_cast<int>(numbers.size()) < missed)
            numbers.push_back(o.number());
    int reported = 0;
    int wrong = 0;
    for (auto _ : st) {
        if (missed > 0) {
            st.PauseTiming();
            for (int number : numbers) {
                const bool open = d.sim.state().order(number)->f[brokersim::status] == "OP";
                d.sim.state().setOrderStatus(number, open ? "OS" : "OP", "XX");
            }
            st.ResumeTiming();
        }
        reported = d.core->ReconcileOrders();
        wrong += reported != missed;
        if (st.iterations() % 500 == 0)
            d.sim.clearRequests();
    }
    if (wrong != 0)
        st.SkipWithError("the reconciliation did not report exactly the missed changes");
    st.counters["orders"] = kOrders;
    st.counters["missed"] = missed;
}
BENCHMARK(BM_ReconcileAfterOutage)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

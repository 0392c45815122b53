// The reconciliation of the order list after an outage, for a trader with 1,000 working
// orders, beside its own part that cannot be avoided: one RecoverOrders round trip over
// TLS on loopback to the broker simulator, made by the same core's web-service client.
#include "core/VukaCore.h"

#include "brokersim/Simulator.h"

#include "platform/base/Text.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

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
        CoreSettings s;
        s.endpointUrl = platform::utf8ToWide(sim.baseUrl());
        s.soapNamespace = platform::utf8ToWide(sim.serviceNamespace());
        s.http.caFile = sim.caFile().string();
        s.stream.server = sim.streamAddress();
        s.stream.user = "feeduser";
        s.stream.password = "feed-pw";
        s.stream.caFile = sim.caFile().string();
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

// The reconciliation the core runs when the order stream or the web service comes back:
// the same round trip, the parse of 1,000 order records and their comparison with the
// cache (the outage changed nothing here, so nothing is reported).
void BM_ReconcileAfterOutage(benchmark::State& st)
{
    Desk& d = desk();
    if (!d.ready) {
        st.SkipWithError("no login");
        return;
    }
    int reported = 0;
    for (auto _ : st) {
        reported = d.core->ReconcileOrders();
        benchmark::DoNotOptimize(reported);
        if (st.iterations() % 500 == 0)
            d.sim.clearRequests();
    }
    if (reported != 0)
        st.SkipWithError("the cache differed from the broker's list");
    st.counters["orders"] = kOrders;
}
BENCHMARK(BM_ReconcileAfterOutage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

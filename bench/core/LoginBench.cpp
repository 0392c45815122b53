// Login to the first streamed quote against the broker simulator on loopback: the web
// calls of the login (CheckLogin, user type, accounts, contracts, rates, orders, margins,
// positions and balances), the TLS stream logins and subscriptions, and the dispatch of
// the first quote to a listener.
#include "core/CoreSettings.h"
#include "core/TradeCore.h"

#include "brokersim/Simulator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Each pass builds a core, logs in and blocks until a listener's first callback, and reports only
// that span as manual time. The callback sets a flag under a mutex, and the benchmark thread waits
// for that flag. One simulator serves all passes, while the core, the GUI stub and the listener
// are new each time. The listener is added before the login so that an early quote is not missed,
// and removed before the core is released.
std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

class NullGui : public ITraderGui
{
public:
    void OnNetStatusChange(int, int) override {}
    void OnOrderHistory(int, COrder&) override {}
    void OnOrderStatusChange(int, COrder&) override {}
    void OnOpenPositionChange(CPosition*) override {}
    void OnSummaryChange(CSummary*) override {}
};

class FirstQuote : public IWHClientAdapter
{
public:
    int ReceiveWHData(const CFidData*) override
    {
        std::lock_guard lock(m_mutex);
        m_seen = true;
        m_cond.notify_all();
        return 0;
    }
    bool wait(std::chrono::seconds limit)
    {
        std::unique_lock lock(m_mutex);
        // The flag stays set, so a quote that came before this call makes it return true at once;
        // false means the limit passed without one.
        return m_cond.wait_for(lock, limit, [this] { return m_seen; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_seen = false;
};

void BM_LoginToFirstQuote(benchmark::State& state)
{
    brokersim::SimulatorOptions options;
    options.adminPort = -1;
    brokersim::Simulator sim(options);
    sim.start();

    CoreSettings settings;
    settings.endpointUrl = wide(sim.baseUrl());
    settings.soapNamespace = wide(sim.serviceNamespace());
    settings.http.caFile = sim.caFile().string();
    settings.stream.server = sim.streamAddress();
    settings.stream.user = options.streamUser;
    settings.stream.password = options.streamPassword;
    settings.stream.caFile = sim.caFile().string();

    for (auto _ : state) {
        NullGui gui;
        FirstQuote listener;
        ITradeCore* core = CreateTradeCore(settings);
        // The clock starts after the core is created, so Initialize is timed but construction is
        // not.
        auto start = std::chrono::steady_clock::now();
        bool ok = core->Initialize(&gui);
        core->AddAdapter(&listener, L"", 0);
        // A failed Initialize or login short-circuits the chain, so the wait of up to ten seconds
        // starts only after a successful login.
        ok = ok && core->Login(L"client1", L"client123", nullptr) == 0 &&
             listener.wait(std::chrono::seconds(10));
        auto elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        core->RemoveAdapter(&listener, 0);
        core->Logout(nullptr);
        core->Release();
        if (!ok) {
            state.SkipWithError("login or first quote failed");
            break;
        }
    }
    sim.stop();
}
BENCHMARK(BM_LoginToFirstQuote)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

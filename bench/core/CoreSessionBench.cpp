// The refresh thread's pass (50 contracts, balances of 20 currencies) and the order
// round trip from ITradeCore::InputOrder to the web call on a scripted broker.
#include "support/CoreFakes.h"

#include "core/OpenPosition.h"
#include "core/VukaCore.h"

#include "platform/stream/FakeStream.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>

namespace {

// Times the recomputation of an open-position book and the path of an order through the core, with
// fakes answering from memory. BookOwner supplies the replies, quotes and rates for COpenPosition
// and CSummaryStatus, so a pass costs parsing and arithmetic but no network. The order benchmark
// builds a whole CVukaCore instead, logs in first, then lets one order through at a time, using a
// counter in the broker to see when each has arrived.
const wchar_t* kCurrencies[] = {L"USD", L"JPY", L"CHF", L"CAD", L"AUD"};

class BookOwner : public IPositionOwner
{
public:
    BookOwner()
    {
        // Fields end in ~:~ and a record in ~%~. The fourth field alternates in sign: C0/USD has
        // -6000, C1/JPY has 6000. Each of the five currencies gets ten contracts.
        for (int i = 0; i < 50; ++i) {
            const std::wstring contract = L"C" + std::to_wstring(i) + L"/" + kCurrencies[i % 5];
            positionsReply += contract + L"~:~10000~:~4000~:~" + std::to_wstring(i % 2 ? 6000 : -6000) +
                              L"~:~1.2000~:~1.2050~:~~%~";
            quotes[contract] = {L"1.2100", L"1.2102"};
        }
        balanceReply = L"BASE_HKD~:~1000~:~0~:~0~:~x~:~~%~";
        // The first five rows reuse the contracts' currencies, the rest are X5 to X19. Rates climb
        // from 1.0 to 2.9, so every contract's currency has one.
        for (int i = 0; i < 20; ++i) {
            const std::wstring currency = i < 5 ? std::wstring(kCurrencies[i]) : L"X" + std::to_wstring(i);
            balanceReply += currency + L"~:~100000~:~10~:~-5~:~x~:~~%~";
            rates[currency] = 1.0 + i * 0.1;
        }
    }
    std::wstring QuoteValue(const std::wstring& contract, int fid) override
    {
        auto it = quotes.find(contract);
        if (it == quotes.end())
            return {};
        return fid == FieldId::Bid ? it->second.first : it->second.second;
    }
    std::wstring CurrentAccount() override { return L"AC1"; }
    int CurrentUserType() override { return 1; }
    // A currency missing from the map is added by this lookup with a rate of 0.0.
    double ExchangeRate(const std::wstring& currency) override { return rates[currency]; }
    std::wstring OpenPositionsReply(const std::wstring&) override { return positionsReply; }
    std::wstring BalanceReply(const std::wstring&) override { return balanceReply; }
    std::wstring MarginReply() override { return L"XAU/USD~:~1500~:~~%~"; }
    void PositionChanged(CPosition* p) override { benchmark::DoNotOptimize(p->profit_loss); }
    void SummaryChanged(CSummary* s) override { benchmark::DoNotOptimize(s->equity); }

    std::map<std::wstring, std::pair<std::wstring, std::wstring>> quotes;
    std::map<std::wstring, double> rates;
    std::wstring positionsReply, balanceReply;
};

// Every position had a new quote: recompute all 50, their summaries and the consolidation.
void BM_RefreshPass(benchmark::State& state)
{
    BookOwner owner;
    COpenPosition positions(owner);
    CSummaryStatus summaries(owner, positions);
    positions.Load();
    summaries.Load();
    std::vector<CFidData> ticks;
    // One tick per contract, built before the timed loop. A tick carries only a time; the prices
    // stay in the owner's map, so each pass works on the same figures.
    for (const auto& [contract, quote] : owner.quotes)
        ticks.push_back({contract, FieldId::QuoteTime, L"09:05:00"});
    for (auto _ : state) {
        for (const auto& t : ticks)
            positions.ReceiveWHData(&t);
        positions.Recalculate(summaries);
    }
    state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_RefreshPass)->Unit(benchmark::kMicrosecond);

// A pass that was asked to reload: parse 50 positions and 20 balances, then recompute.
void BM_RefreshPassWithReload(benchmark::State& state)
{
    BookOwner owner;
    COpenPosition positions(owner);
    CSummaryStatus summaries(owner, positions);
    for (auto _ : state) {
        positions.Load();
        summaries.Load();
        positions.Recalculate(summaries);
    }
}
BENCHMARK(BM_RefreshPassWithReload)->Unit(benchmark::kMicrosecond);

// Counts InputOrder calls instead of sending them.
class CountingBroker : public core_test::FakeBroker
{
public:
    std::wstring Invoke(const CSoapRequest& request) override
    {
        if (request.method() == "InputOrder") {
            // This release add pairs with the acquire load in BM_OrderRoundTrip, as the call may
            // come from another thread.
            inputs.fetch_add(1, std::memory_order_release);
            return L"1";
        }
        return FakeBroker::Invoke(request);
    }
    std::atomic<long long> inputs{0};
};

void BM_OrderRoundTrip(benchmark::State& state)
{
    platform::stream::FakeStream fake;
    auto broker = std::make_unique<CountingBroker>();
    // Taken before broker is moved into the core's dependencies; the move hands over ownership but
    // leaves the object at the same address.
    CountingBroker* b = broker.get();
    CoreDependencies deps;
    deps.webService = std::move(broker);
    deps.streamFactory = &HVTFakeCreateClient;
    deps.computerName = L"bench";
    CoreSettings settings;
    settings.endpointUrl = L"https://broker.test/Kendrove/Halvo.asmx"; // never reached: the fake answers
    auto* core = new CVukaCore(settings, std::move(deps));
    core_test::RecordingGui gui;
    if (!core->Initialize(&gui) || core->Login(L"trader1", L"pw", nullptr) != 0) {
        state.SkipWithError("login failed");
        core->Release();
        return;
    }
    COrder order;
    order.accode = L"AC1";
    order.contract = L"EUR/USD";
    order.price = L"1.21000";
    order.qty = 100000;
    long long sent = 0;
    for (auto _ : state) {
        core->InputOrder(order);
        ++sent;
        // Waits until the broker has seen this order: with sent at 3 it spins until inputs reaches
        // 3, so orders never pile up and an iteration covers one full trip.
        while (b->inputs.load(std::memory_order_acquire) < sent)
            std::this_thread::yield();
    }
    // Released while gui and fake are still in scope, as on the failed login path.
    core->Release();
}
BENCHMARK(BM_OrderRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

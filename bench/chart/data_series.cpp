// Chart data: rebuilding minute bars from stored ticks, merging history ticks into the
// raw store, and the live path (one tick in, the 1-minute series read again).
#include "PIdxData.h"
#include "PIdxOriginalData.h"
#include "PIdxTeckData.h"
#include "PIndexDataManager.h"
#include "PTimeFunc.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

const char* const kCode = "EURUSD";
const char* const kSource = "Tarvell";

// n ticks spread evenly over `days` whole days from 2013-06-03 00:00, with sequence
// numbers inside each second.
std::vector<PTTickData> MakeTicks(int n, int days, PTDateTime start = PTDateTime::Make(2013, 6, 3))
{
    std::vector<PTTickData> ticks;
    ticks.reserve(static_cast<std::size_t>(n));
    const double secondsPerTick = days * 86400.0 / n;
    PTDateTime t = start;
    double clock = 0.0;
    long long second = 0;
    unsigned seq = 0;
    for (int i = 0; i < n; ++i) {
        const long long s = static_cast<long long>(clock);
        seq = s == second && i > 0 ? seq + 1 : 1;
        while (second < s) {
            ++second;
            if (++t.second > 59) {
                t.second = 0;
                PTimeFunc::AddUnit(t, PTimeFunc::Minute);
            }
        }
        t.millisecond = seq;
        PTTickData tick;
        tick.time = t;
        tick.price = 1.3 + 0.001 * ((i * 7919) % 101) / 100.0;
        ticks.push_back(tick);
        clock += secondsPerTick;
    }
    return ticks;
}

using StorePtr = wkl::PAutoRefCountedPtr_NonCopyConstructible<PIdxOriginalData>;
using SinglePtr = wkl::PAutoRefCountedPtr_NonCopyConstructible<PIdxTeckDataSingle>;
using DataPtr = wkl::PAutoRefCountedPtr_NonCopyConstructible<PIdxData>;

// Rebuild of the 1- or 5-minute bars (bars and their six series) from n stored ticks
// over five days.
void BM_RebuildMinuteBars(benchmark::State& state)
{
    const int ticks = static_cast<int>(state.range(0));
    const unsigned minutes = static_cast<unsigned>(state.range(1));
    PIndexDataManager* cache = PIndexDataManager::Instance();
    SinglePtr single(cache->GetTeckDataSingle(kCode, kSource, kCode, PIdxTeckData::Minutes, minutes));
    cache->AddTickData(kCode, kSource, kCode, MakeTicks(ticks, 5));
    for (auto _ : state) {
        single->Invalidate();
        benchmark::DoNotOptimize(single->GetCloseSeries().GetPointArray().size());
    }
    state.counters["bars"] = static_cast<double>(single->GetBars().size());
}
BENCHMARK(BM_RebuildMinuteBars)
    ->Args({30000, 1})
    ->Args({30000, 5})
    ->Args({100000, 1})
    ->Args({100000, 5})
    ->Unit(benchmark::kMicrosecond);

// MergeTicks of 28,800 history ticks (one day) into a store that holds live ticks:
// range(0) = 0 history older than every stored tick, 1 history over the same day as the
// stored ticks (same seconds and sequence numbers: every run replaces stored ticks).
void BM_MergeHistoryTicks(benchmark::State& state)
{
    const bool overlapping = state.range(0) != 0;
    const std::vector<PTTickData> live = MakeTicks(28800, 1, PTDateTime::Make(2013, 6, 4));
    const std::vector<PTTickData> history =
        overlapping ? MakeTicks(28800, 1, PTDateTime::Make(2013, 6, 4)) : MakeTicks(28800, 1, PTDateTime::Make(2013, 6, 3));
    for (auto _ : state) {
        state.PauseTiming();
        StorePtr store(new PIdxOriginalData(kCode, kSource, kCode));
        store->MergeTicks(live);
        state.ResumeTiming();
        store->MergeTicks(history);
        benchmark::DoNotOptimize(store->GetTicks().size());
        state.PauseTiming();
        store = nullptr;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MergeHistoryTicks)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The live path: one tick arrives through the cache and the chart reads the 1-minute
// series again (single, time axis and multi series rebuilt) over five days of ticks,
// 7,200 bars.
void BM_LiveTickThenOneMinuteSeries(benchmark::State& state)
{
    const int stored = static_cast<int>(state.range(0));
    PIndexDataManager* cache = PIndexDataManager::Instance();
    PTStockInfo stock;
    stock.Code = kCode;
    stock.Source = kSource;
    stock.Market = kCode;
    DataPtr data(new PIdxData({stock}));
    data->SetPeriod(2, 1);
    std::vector<PTTickData> ticks = MakeTicks(stored, 5);
    cache->AddTickData(kCode, kSource, kCode, ticks);
    benchmark::DoNotOptimize(data->GetCloseSeries().GetPointArray().size());
    PTTickData tick = ticks.back();
    for (auto _ : state) {
        ++tick.time.millisecond; // the next tick of the last second
        tick.price += 0.00001;
        cache->AddTickData(kCode, kSource, kCode, {tick});
        benchmark::DoNotOptimize(data->GetCloseSeries().GetPointArray().size());
    }
    state.counters["bars"] = data->GetCount();
}
BENCHMARK(BM_LiveTickThenOneMinuteSeries)->Arg(30000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

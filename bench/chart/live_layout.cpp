// The chart's live path with the default layout (K, VOL, MACD, RSI, KDJ): one tick into
// the data cache, or one tick that opens a new minute bar, and then every indicator of
// the layout brought up to date. Measured beside the same path with a full calculation
// of every indicator (what the chart did before lines were continued), over 7,200 and
// 100,000 one-minute bars.
#include "PIdxData.h"
#include "PIdxTeckData.h"
#include "PIndexCalculator.h"
#include "PIndexDataManager.h"
#include "PTimeFunc.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

const char* const kCode = "XAUUSD";
const char* const kSource = "Tarvell";

using DataPtr = wkl::PAutoRefCountedPtr_NonCopyConstructible<PIdxData>;

// Two ticks a minute over whole days from 2013-06-03 00:00.
std::vector<PTTickData> makeTicks(int days)
{
    std::vector<PTTickData> ticks;
    PTDateTime t = PTDateTime::Make(2013, 6, 3);
    double price = 1300.0;
    unsigned state = 12345;
    for (int m = 0; m < days * 1440; ++m) {
        for (unsigned s : {10u, 40u}) {
            state = state * 1664525u + 1013904223u;
            price += (static_cast<double>(state >> 8) / (1u << 24) - 0.5) * 0.8;
            PTTickData tick;
            tick.time = t;
            tick.time.second = s;
            tick.time.millisecond = 1;
            tick.price = price;
            tick.volume = 1 + (state >> 28);
            ticks.push_back(tick);
        }
        PTimeFunc::AddUnit(t, PTimeFunc::Minute);
    }
    return ticks;
}

struct Layout {
    std::vector<std::unique_ptr<PIndexParameters>> records;
    std::vector<std::unique_ptr<PIndexCalculator>> calculators;
    Layout()
    {
        for (int id : {9, 77, 17, 31, 28}) {
            records.push_back(std::make_unique<PIndexParameters>(id));
            calculators.push_back(std::make_unique<PIndexCalculator>(*records.back()));
        }
    }
};

PIndexCalculator::Series seriesOf(PIdxData& data)
{
    return {data.GetDateSeries(), data.GetOpenSeries(), data.GetHighSeries(),
            data.GetLowSeries(),  data.GetCloseSeries(), data.GetVolSeries()};
}

// range(0): days of minute bars (5: 7,200 bars; 70: 100,800 bars); range(1): 0 a tick
// in the newest minute, 1 a tick that opens the next minute; range(2): 1 continue the
// lines, 0 calculate them in full.
void BM_DefaultLayoutLive(benchmark::State& state)
{
    const int days = static_cast<int>(state.range(0));
    const bool newBar = state.range(1) != 0;
    const bool incremental = state.range(2) != 0;
    PIndexDataManager* cache = PIndexDataManager::Instance();
    PTStockInfo stock;
    stock.Code = kCode;
    stock.Source = kSource;
    stock.Market = kCode;
    DataPtr data(new PIdxData({stock}));
    data->SetPeriod(2, 1);
    std::vector<PTTickData> ticks = makeTicks(days);
    cache->AddTickData(kCode, kSource, kCode, ticks);
    Layout layout;
    PIdxTeckData* bars = data->GetTeckData();
    for (auto& calculator : layout.calculators)
        calculator->Calculate(seriesOf(*data));
    std::uint64_t seen = bars->GetSeriesVersion();
    PTTickData tick = ticks.back();
    for (auto _ : state) {
        if (newBar) {
            PTimeFunc::AddUnit(tick.time, PTimeFunc::Minute);
            tick.time.second = 5;
        }
        tick.price += 0.05;
        cache->AddTickData(kCode, kSource, kCode, {tick}); // same time: replaces the last tick
        const PIndexCalculator::Series series = seriesOf(*data);
        const int from = bars->FirstBarChangedSince(seen);
        seen = bars->GetSeriesVersion();
        for (auto& calculator : layout.calculators) {
            if (incremental)
                calculator->Recalculate(series, from);
            else
                calculator->Calculate(series);
        }
        benchmark::DoNotOptimize(layout.calculators.back()->GetLineResult(0));
    }
    state.counters["bars"] = data->GetCount();
}
// Ticks in the newest minute: any number of iterations.
BENCHMARK(BM_DefaultLayoutLive)
    ->ArgNames({"days", "newBar", "continued"})
    ->Args({5, 0, 0})
    ->Args({5, 0, 1})
    ->Args({70, 0, 0})
    ->Args({70, 0, 1})
    ->Unit(benchmark::kMicrosecond);
// New bars: a fixed number, so that the history stays near its size (the first one opens
// a new day).
BENCHMARK(BM_DefaultLayoutLive)
    ->ArgNames({"days", "newBar", "continued"})
    ->Args({5, 1, 0})
    ->Args({5, 1, 1})
    ->Args({70, 1, 0})
    ->Args({70, 1, 1})
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DefaultLayoutLive)
    ->Name("BM_DefaultLayoutLive/firstBarOfADay")
    ->ArgNames({"days", "newBar", "continued"})
    ->Args({5, 1, 1})
    ->Args({70, 1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMicrosecond);

} // namespace

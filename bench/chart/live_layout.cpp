// The chart's live path with the default layout (K, VOL, MACD, RSI, KDJ): one tick into
// the data cache, or one tick that opens a new minute bar, and then every indicator of
// the layout brought up to date. Measured beside the same path with a full calculation
// of every indicator (what the chart did before lines were continued), over 7,200 and
// 100,000 one-minute bars; then the first new bar after a full calculation, and the
// memory the layout holds at a million bars.
//
// The chart's own path with the same layout and the time line: the indicators as the
// chart holds them (PTimeLine, PKLine and PIndex, each with its shapes), one tick into the
// cache and every indicator refreshed as PClientArea::RecalculateAll does; beside the same
// refresh calculated in full (what every data change cost before the lines were
// continued), and its memory.
#include "PIdxData.h"
#include "PIdxTeckData.h"
#include "PIndex.h"
#include "PIndexCalculator.h"
#include "PIndexDataManager.h"
#include "PModulePath.h"
#include "PRSIsignal.h"
#include "PTechIndex.h"
#include "PTimeFunc.h"

#include <wkl/common/PSingletonHolder.h>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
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

// The next tick: in the newest minute (replacing its last tick), or opening the next one.
void advanceTick(PTTickData& tick, bool newBar)
{
    if (newBar) {
        PTimeFunc::AddUnit(tick.time, PTimeFunc::Minute);
        tick.time.second = 5;
    }
    tick.price += 0.05;
}

// One instrument of the data cache, as the chart's stock record names it.
PTStockInfo chartStock(const std::string& code)
{
    PTStockInfo stock;
    stock.Code = stock.Market = stock.Symbol = stock.Name = code;
    stock.Source = kSource;
    return stock;
}

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double>(end - start).count();
}

// Times `work` alone with a steady clock read just before and just after it (a vDSO call,
// no system call) as the iteration's manual time.
template <class Work>
void timeAlone(benchmark::State& state, Work&& work)
{
    const auto start = Clock::now();
    work();
    const auto end = Clock::now();
    state.SetIterationTime(secondsBetween(start, end));
}

// Heap bytes in use: the arena's and the blocks malloc maps on their own (large series).
std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The heap bytes per bar of a memory benchmark: `bars` from `before` to `withBars`,
// `layout` from there to `withLayout`, `total` both.
void countBytesPerBar(benchmark::State& state, double bars, std::size_t before, std::size_t withBars,
                      std::size_t withLayout)
{
    state.counters["bars"] = bars;
    state.counters["bars_bytes_per_bar"] = static_cast<double>(withBars - before) / bars;
    state.counters["layout_bytes_per_bar"] = static_cast<double>(withLayout - withBars) / bars;
    state.counters["total_bytes_per_bar"] = static_cast<double>(withLayout - before) / bars;
}

// The default layout's indicators: their type ids and names.
constexpr int kLayoutIds[] = {9, 77, 17, 31, 28};
constexpr const char* kLayoutNames[] = {"K", "VOL", "MACD", "RSI", "KDJ"};
static_assert(std::size(kLayoutIds) == std::size(kLayoutNames));

struct Layout {
    std::vector<std::unique_ptr<PIndexParameters>> records;
    std::vector<std::unique_ptr<PIndexCalculator>> calculators;
    Layout()
    {
        for (int id : kLayoutIds) {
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

// The data cache with `days` of minute bars and the default layout calculated in full
// over them.
struct LiveChart {
    PIndexDataManager* cache = PIndexDataManager::Instance();
    DataPtr data;
    std::vector<PTTickData> ticks;
    Layout layout;
    PIdxTeckData* bars = nullptr;
    std::uint64_t seen = 0;
    PTTickData tick;
    std::string code;

    explicit LiveChart(int days, std::string instrument = kCode) : code(std::move(instrument))
    {
        data = DataPtr(new PIdxData({chartStock(code)}));
        data->SetPeriod(2, 1);
        ticks = makeTicks(days);
        cache->AddTickData(code, kSource, code, ticks);
        bars = data->GetTeckData();
        tick = ticks.back();
        calculateInFull();
    }

    void calculateInFull()
    {
        for (auto& calculator : layout.calculators)
            calculator->Calculate(seriesOf(*data));
        seen = bars->GetSeriesVersion();
    }

    void nextTick(bool newBar) { advanceTick(tick, newBar); }

    // The tick into the cache (a tick at the time of the newest one replaces it).
    void append() { cache->AddTickData(code, kSource, code, {tick}); }

    // The series the indicators read (the bars made again from the ticks on the first
    // read after an append), and the first bar changed since the last read.
    int readSeries(PIndexCalculator::Series& series)
    {
        series = seriesOf(*data);
        const int from = bars->FirstBarChangedSince(seen);
        seen = bars->GetSeriesVersion();
        return from;
    }

    // The tick into the cache and every indicator brought up to date.
    void apply(bool continued)
    {
        append();
        PIndexCalculator::Series series;
        const int from = readSeries(series);
        for (auto& calculator : layout.calculators) {
            if (continued)
                calculator->Recalculate(series, from);
            else
                calculator->Calculate(series);
        }
        benchmark::DoNotOptimize(layout.calculators.back()->GetLineResult(0));
    }
};

// Evicts the caches: one write to every line of a buffer larger than the last-level cache
// (what a full calculation of the layout over 100,000 bars does to them as well).
void evictCaches()
{
    static std::vector<char> sweep(std::size_t{64} << 20);
    for (std::size_t k = 0; k < sweep.size(); k += 64)
        ++sweep[k];
    benchmark::DoNotOptimize(sweep.data());
}

// range(0): days of minute bars (5: 7,200 bars; 70: 100,800 bars); range(1): 0 a tick
// in the newest minute, 1 a tick that opens the next minute; range(2): 1 continue the
// lines, 0 calculate them in full; range(3): 1 with the caches evicted before each tick
// (outside the timing).
void BM_DefaultLayoutLive(benchmark::State& state)
{
    const bool newBar = state.range(1) != 0;
    const bool continued = state.range(2) != 0;
    const bool cold = state.range(3) != 0;
    LiveChart chart(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            evictCaches();
            state.ResumeTiming();
        }
        chart.nextTick(newBar);
        chart.apply(continued);
    }
    state.counters["bars"] = chart.data->GetCount();
}
// Ticks in the newest minute: any number of iterations.
BENCHMARK(BM_DefaultLayoutLive)
    ->ArgNames({"days", "newBar", "continued", "cold"})
    ->Args({5, 0, 0, 0})
    ->Args({5, 0, 1, 0})
    ->Args({70, 0, 0, 0})
    ->Args({70, 0, 1, 0})
    ->Unit(benchmark::kMicrosecond);
// New bars: a fixed number, so that the history stays near its size (the first one opens
// a new day). The steady new bar is measured at a million bars too (695 days).
BENCHMARK(BM_DefaultLayoutLive)
    ->ArgNames({"days", "newBar", "continued", "cold"})
    ->Args({5, 1, 0, 0})
    ->Args({5, 1, 1, 0})
    ->Args({70, 1, 0, 0})
    ->Args({70, 1, 1, 0})
    ->Args({695, 1, 1, 0})
    ->Args({5, 1, 1, 1})
    ->Args({70, 1, 1, 1})
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

// The first new bar after a full calculation of every indicator (as after a parameter
// change or a reload), its lines continued: every iteration calculates the layout in
// full and then times exactly one tick that opens the next minute, with a steady clock
// read just before and just after it (manual time), so that the figure holds the append
// and the indicators brought up to date, and not the benchmark timer's own pause and
// resume, which the steady baseline does not pay either. Its baselines are a steady new
// bar, BM_DefaultLayoutLive with newBar and continued set, and the same with cold set:
// the full calculation leaves the caches cold, and that is what the first new bar after
// it pays for (no series is copied on the way). At a million bars (695 days) the full
// calculation empties every cache, so the figure there is a new bar run fully cold, to
// set beside the steady new bar with cold set.
void BM_FirstNewBarAfterFullCalculation(benchmark::State& state)
{
    LiveChart chart(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        chart.calculateInFull();
        chart.nextTick(true);
        timeAlone(state, [&chart] { chart.apply(true); });
    }
    state.counters["bars"] = chart.data->GetCount();
}
BENCHMARK(BM_FirstNewBarAfterFullCalculation)
    ->ArgName("days")
    ->Arg(5)
    ->Arg(70)
    ->Arg(695)
    ->Iterations(50)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The clock's own share of the figure above: the same loop with nothing between the two
// reads of the steady clock (a vDSO call, no system call), right after a full calculation.
void BM_TimerAfterFullCalculation(benchmark::State& state)
{
    LiveChart chart(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        chart.calculateInFull();
        chart.nextTick(true);
        timeAlone(state, [] {});
    }
    state.counters["bars"] = chart.data->GetCount();
}
BENCHMARK(BM_TimerAfterFullCalculation)
    ->ArgName("days")
    ->Arg(70)
    ->Iterations(50)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Where the time of a new bar at 100,800 bars goes, as counters in microseconds per bar:
// `append` the tick into the data cache; `series` the series the indicators read (the
// bars made again from the ticks) and the first bar changed; then each indicator of the
// layout brought up to date, under its name, in the layout's order. range(0):
// 0 a steady new bar; 1 the first new bar after a full calculation of every indicator; 2
// the same, with a new bar on a second chart of the same layout (another instrument) just
// before it, which runs the same code over other data: what is left above the steady bar
// then is what this chart's own data costs when the caches are cold.
void BM_NewBarParts(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    LiveChart chart(70);
    std::unique_ptr<LiveChart> other;
    if (mode == 2)
        other = std::make_unique<LiveChart>(70, "EURUSD");
    for (int k = 0; mode == 0 && k < 20; ++k) { // steady bars follow steady bars
        chart.nextTick(true);
        chart.apply(true);
    }
    constexpr std::size_t kIndicators = std::size(kLayoutNames);
    constexpr std::size_t kParts = 2 + kIndicators;
    double seconds[kParts] = {};
    for (auto _ : state) {
        if (mode != 0)
            chart.calculateInFull();
        if (other) {
            other->nextTick(true);
            other->apply(true);
        }
        chart.nextTick(true);
        Clock::time_point at[kParts + 1];
        at[0] = Clock::now();
        chart.append();
        at[1] = Clock::now();
        PIndexCalculator::Series series;
        const int from = chart.readSeries(series);
        at[2] = Clock::now();
        for (std::size_t c = 0; c < kIndicators; ++c) {
            chart.layout.calculators[c]->Recalculate(series, from);
            at[3 + c] = Clock::now();
        }
        for (std::size_t k = 0; k < kParts; ++k)
            seconds[k] += secondsBetween(at[k], at[k + 1]);
        state.SetIterationTime(secondsBetween(at[0], at[kParts]));
    }
    const double perBar = 1e6 / static_cast<double>(state.iterations());
    state.counters["append"] = seconds[0] * perBar;
    state.counters["series"] = seconds[1] * perBar;
    for (std::size_t c = 0; c < kIndicators; ++c)
        state.counters[kLayoutNames[c]] = seconds[2 + c] * perBar;
}
BENCHMARK(BM_NewBarParts)->ArgName("first")->Arg(0)->Arg(1)->Arg(2)->Iterations(50)->UseManualTime()->Unit(benchmark::kMicrosecond);

// What the default layout holds at a million minute bars (695 days: 1,000,800 bars), as
// heap bytes per bar (one pass, the time is of no interest): `bars` the data cache and the
// bar series made from two ticks a minute, `layout` every indicator of the layout
// calculated in full, `total` both.
void BM_DefaultLayoutMemory(benchmark::State& state)
{
    const int days = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // An instrument of its own, so that the cache holds no earlier ticks of it.
        const char* const code = "XAGUSD";
        const std::size_t before = heapInUse();
        PIndexDataManager* cache = PIndexDataManager::Instance();
        DataPtr data(new PIdxData({chartStock(code)}));
        data->SetPeriod(2, 1);
        cache->AddTickData(code, kSource, code, makeTicks(days));
        const PIndexCalculator::Series series = seriesOf(*data);
        const std::size_t withBars = heapInUse();
        Layout layout;
        for (auto& calculator : layout.calculators)
            calculator->Calculate(series);
        const std::size_t withLayout = heapInUse();
        countBytesPerBar(state, static_cast<double>(data->GetCount()), before, withBars, withLayout);
    }
}
BENCHMARK(BM_DefaultLayoutMemory)->ArgName("days")->Arg(695)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- the chart's own path ----

// The indicators read their instrument files from a folder of their own.
void useChartFolder()
{
    static const std::filesystem::path folder = [] {
        auto dir = std::filesystem::temp_directory_path() / ("vuka_live_layout_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        wkl::PSingletonHolder<PModulePath>::Instance()->SetFolder(dir.string());
        return dir;
    }();
}

// The default layout as the chart holds it, on one instrument's one-minute bars: the
// time strip's time line (refreshed first, as PClientArea::RecalculateAll does), the
// candles (with the RSI signal, as the form gives it), VOL, MACD, RSI feeding the signal,
// KDJ, in a chart 1,200 pixels wide.
struct ChartLayout {
    PRSIsignal signal;
    std::vector<std::unique_ptr<PIndex>> indexes;

    // period: the chart's period code (2: one-minute bars, 9: day bars); overlay: a
    // second instrument on the same time axis (a compared contract), when it has a code.
    explicit ChartLayout(const PTStockInfo& stock, int period = 2, const PTStockInfo& overlay = {})
    {
        useChartFolder();
        std::vector<int> ids{0}; // the time line, then the layout
        ids.insert(ids.end(), std::begin(kLayoutIds), std::end(kLayoutIds));
        for (int id : ids) {
            std::unique_ptr<PIndex> index;
            if (id == 0)
                index = std::make_unique<PTimeLine>();
            else if (id == 9)
                index = std::make_unique<PKLine>(&signal);
            else
                index = std::make_unique<PIndex>(id, period, 1);
            index->SetPeriod(period, 1);
            if (id == 31)
                index->SetRSIsignal(&signal);
            if (overlay.Code.empty())
                index->SetStocks({stock});
            else
                index->SetStocks({stock, overlay});
            index->SetRect(TRect{0, 0, 1200, 300});
            indexes.push_back(std::move(index));
        }
    }

    // Every indicator refreshed after a data change: the lines continued (the chart's live
    // path), or calculated in full (as a reload does, and every data change did before).
    void refresh(bool continued)
    {
        for (auto& index : indexes) {
            if (continued)
                index->Recalculate();
            else
                index->Refresh(true);
        }
    }

    // The points of every shape.
    long long points() const
    {
        long long n = 0;
        for (const auto& index : indexes)
            for (const PIdxShape* shape : index->GetIdxShapes())
                n += shape->GetPointCount();
        return n;
    }
};

// An instrument of its own per history length, with `days` of minute bars, and the chart
// layout on it calculated in full (made once per length: the benchmarks after the first
// go on from the bars the ones before added).
struct ChartLive {
    std::string code;
    PTTickData tick;
    std::unique_ptr<ChartLayout> layout;

    // name: the instrument's name before the number of days (a chart of its own data).
    explicit ChartLive(int days, const std::string& name = "CHART") : code(name + std::to_string(days))
    {
        const std::vector<PTTickData> ticks = makeTicks(days);
        tick = ticks.back();
        const PTStockInfo stock = chartStock(code);
        // The layout first, so that the cache keeps the bars of the instrument it shows.
        layout = std::make_unique<ChartLayout>(stock);
        PIndexDataManager::Instance()->AddTickData(code, kSource, code, ticks);
        layout->refresh(false);
    }

    static ChartLive& of(int days)
    {
        static std::map<int, std::unique_ptr<ChartLive>> charts;
        auto& chart = charts[days];
        if (!chart)
            chart = std::make_unique<ChartLive>(days);
        return *chart;
    }

    void nextTick(bool newBar) { advanceTick(tick, newBar); }

    void apply(bool continued)
    {
        PIndexDataManager::Instance()->AddTickData(code, kSource, code, {tick});
        layout->refresh(continued);
        benchmark::DoNotOptimize(layout->indexes.back()->GetIdxShapes().front());
    }
};

// range(0): days of minute bars (5: 7,200 bars; 70: 100,800 bars); range(1): 0 a tick in
// the newest minute, 1 a tick that opens the next minute; range(2): 1 the chart's live
// path (lines continued), 0 the same refresh calculated in full (the baseline).
void BM_ChartLayoutLive(benchmark::State& state)
{
    const bool newBar = state.range(1) != 0;
    const bool continued = state.range(2) != 0;
    ChartLive& chart = ChartLive::of(static_cast<int>(state.range(0)));
    // Both variants start from shapes calculated in full over the same bars.
    chart.layout->refresh(false);
    for (auto _ : state) {
        chart.nextTick(newBar);
        chart.apply(continued);
    }
    state.counters["bars"] = chart.layout->indexes.front()->GetDataCount();
}
BENCHMARK(BM_ChartLayoutLive)
    ->ArgNames({"days", "newBar", "continued"})
    ->Args({5, 0, 0})
    ->Args({5, 0, 1})
    ->Args({70, 0, 0})
    ->Args({70, 0, 1})
    ->Unit(benchmark::kMicrosecond);
// New bars: a fixed number, so that the history stays near its size.
BENCHMARK(BM_ChartLayoutLive)
    ->ArgNames({"days", "newBar", "continued"})
    ->Args({5, 1, 0})
    ->Args({5, 1, 1})
    ->Args({70, 1, 0})
    ->Args({70, 1, 1})
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

// The first new bar after a full calculation of every indicator (a reload), on the
// chart's live path: each iteration refreshes the layout in full, then times one tick that
// opens the next minute with a steady clock around it (manual time), as
// BM_FirstNewBarAfterFullCalculation does. Its baseline is the steady new bar above
// (BM_ChartLayoutLive with newBar and continued set).
void BM_ChartFirstNewBarAfterFullCalculation(benchmark::State& state)
{
    ChartLive& chart = ChartLive::of(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        chart.layout->refresh(false);
        chart.nextTick(true);
        timeAlone(state, [&chart] { chart.apply(true); });
    }
    state.counters["bars"] = chart.layout->indexes.front()->GetDataCount();
}
BENCHMARK(BM_ChartFirstNewBarAfterFullCalculation)
    ->ArgName("days")
    ->Arg(5)
    ->Arg(70)
    ->Iterations(50)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A tick that opens the first minute of the next day, on the chart's live path: the
// first bar of every day. Each iteration brings the chart to the day's last minute a bar
// at a time (outside the timing) and then times the tick that opens the next day. Its
// baseline is the steady new bar (BM_ChartLayoutLive with newBar and continued set): the
// bars before the new day keep their positions and dates, so it should cost about as much.
void BM_ChartNewDayBar(benchmark::State& state)
{
    // A chart of its own: every iteration adds a day of bars, which the other benchmarks'
    // charts must not grow by.
    static ChartLive chart(static_cast<int>(state.range(0)), "NEWDAY");
    for (auto _ : state) {
        state.PauseTiming();
        for (;;) {
            chart.nextTick(true);
            chart.apply(true);
            if (chart.tick.time.hour == 23 && chart.tick.time.minute == 59)
                break;
        }
        state.ResumeTiming();
        chart.nextTick(true);
        chart.apply(true);
    }
    state.counters["bars"] = chart.layout->indexes.front()->GetDataCount();
}
BENCHMARK(BM_ChartNewDayBar)->ArgName("days")->Arg(70)->Iterations(10)->Unit(benchmark::kMicrosecond);

// The day chart on a quote: the terminal delivers every quote's running day bar to the
// cache (it replaces the stored bar of that day), and the layout is refreshed on day bars.
// range(0): stored day bars; range(1): 1 the live path (Recalculate), 0 the same refresh
// calculated in full (the baseline).
void BM_DayChartQuote(benchmark::State& state)
{
    const int days = static_cast<int>(state.range(0));
    const bool continued = state.range(1) != 0;
    const std::string code = "DAYS" + std::to_string(days) + (continued ? "C" : "F");
    const PTStockInfo stock = chartStock(code);
    ChartLayout layout(stock, 9);
    std::vector<PTTeckData> bars;
    PTDateTime t = PTDateTime::Make(1990, 1, 1, 10, 10, 10, 10);
    double price = 1300.0;
    unsigned seed = 777;
    for (int d = 0; d < days; ++d) {
        seed = seed * 1664525u + 1013904223u;
        const double step = (static_cast<double>(seed >> 8) / (1u << 24) - 0.5) * 8.0;
        PTTeckData bar;
        bar.time = t;
        bar.open = price;
        price += step;
        bar.close = price;
        bar.high = std::max(bar.open, bar.close) + 1.0;
        bar.low = std::min(bar.open, bar.close) - 1.0;
        bar.volume = 100 + (seed >> 24);
        bars.push_back(bar);
        PTimeFunc::AddUnit(t, PTimeFunc::Day);
    }
    PIndexDataManager::Instance()->AddTeckData(code, kSource, code, bars);
    layout.refresh(false);
    PTTeckData running = bars.back();
    for (auto _ : state) {
        running.close += 0.05;
        running.high = std::max(running.high, running.close);
        PIndexDataManager::Instance()->AddTeckData(code, kSource, code, {running});
        layout.refresh(continued);
        benchmark::DoNotOptimize(layout.indexes.back()->GetIdxShapes().front());
    }
    state.counters["bars"] = layout.indexes.front()->GetDataCount();
}
BENCHMARK(BM_DayChartQuote)
    ->ArgNames({"days", "continued"})
    ->Args({2500, 0})
    ->Args({2500, 1})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMicrosecond);

// A chart with a compared contract (a second instrument on the time axis of every
// indicator) on a tick of the main instrument in the newest minute or one opening the
// next, over 5 and 70 days of minute bars of both. range(2): 1 the live path, 0 the same
// refresh calculated in full (the baseline).
void BM_OverlayChartTick(benchmark::State& state)
{
    const int days = static_cast<int>(state.range(0));
    const bool newBar = state.range(1) != 0;
    const bool continued = state.range(2) != 0;
    const std::string suffix = std::to_string(days) + (newBar ? "N" : "S") + (continued ? "C" : "F");
    const PTStockInfo main = chartStock("OVMAIN" + suffix);
    const PTStockInfo other = chartStock("OVOTHER" + suffix);
    ChartLayout layout(main, 2, other);
    const std::vector<PTTickData> ticks = makeTicks(days);
    PIndexDataManager::Instance()->AddTickData(other.Code, kSource, other.Code, ticks);
    PIndexDataManager::Instance()->AddTickData(main.Code, kSource, main.Code, ticks);
    layout.refresh(false);
    PTTickData tick = ticks.back();
    for (auto _ : state) {
        advanceTick(tick, newBar);
        PIndexDataManager::Instance()->AddTickData(main.Code, kSource, main.Code, {tick});
        layout.refresh(continued);
        benchmark::DoNotOptimize(layout.indexes.back()->GetIdxShapes().front());
    }
    state.counters["bars"] = layout.indexes.front()->GetDataCount();
}
BENCHMARK(BM_OverlayChartTick)
    ->ArgNames({"days", "newBar", "continued"})
    ->Args({5, 0, 0})
    ->Args({5, 0, 1})
    ->Args({70, 0, 0})
    ->Args({70, 0, 1})
    ->Unit(benchmark::kMicrosecond);
// New bars: a fixed number (the chart grows by one bar each).
BENCHMARK(BM_OverlayChartTick)
    ->ArgNames({"days", "newBar", "continued"})
    ->Args({70, 1, 1})
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

// The tick periods' time line after a tick in the newest minute: period 1 (the intraday
// chart: every minute of the sessions of the last `days` days) and period 0 (the tick
// chart: every tick of the last `days` days). range(0): period; range(1): days;
// range(2): 1 the live path (Recalculate), 0 the same refresh calculated in full (the
// baseline).
void BM_TickPeriodTimeLineTick(benchmark::State& state)
{
    const int period = static_cast<int>(state.range(0));
    const int days = static_cast<int>(state.range(1));
    const bool continued = state.range(2) != 0;
    useChartFolder();
    const std::string code =
        "TICKLINE" + std::to_string(period) + "_" + std::to_string(days) + (continued ? "C" : "F");
    PTimeLine line;
    line.SetPeriod(period, days);
    line.SetStocks({chartStock(code)});
    std::vector<PTTickData> ticks = makeTicks(days);
    PTTickData tick = ticks.back();
    PIndexDataManager::Instance()->AddTickData(code, kSource, code, ticks);
    line.Refresh(true);
    for (auto _ : state) {
        tick.price += 0.05;
        PIndexDataManager::Instance()->AddTickData(code, kSource, code, {tick});
        line.Refresh(!continued);
        benchmark::DoNotOptimize(line.GetIdxShapes().front());
    }
    state.counters["positions"] = line.GetDataCount();
}
BENCHMARK(BM_TickPeriodTimeLineTick)
    ->ArgNames({"period", "days", "continued"})
    ->Args({1, 1, 0})
    ->Args({1, 1, 1})
    ->Args({1, 5, 0})
    ->Args({1, 5, 1})
    ->Args({0, 1, 0})
    ->Args({0, 1, 1})
    ->Args({0, 5, 0})
    ->Args({0, 5, 1})
    ->Unit(benchmark::kMicrosecond);

// What the chart's layout holds at a million minute bars (695 days: 1,000,800 bars), as
// heap bytes per bar: `bars` the data cache and the bar series, `layout` the indicators
// (their own data objects, calculators and shapes with their points) calculated in full,
// `total` both; `points_per_bar` the shapes' points. Reported, not a goal.
void BM_ChartLayoutMemory(benchmark::State& state)
{
    const int days = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const std::string code = "CHARTMEM";
        const std::size_t before = heapInUse();
        const PTStockInfo stock = chartStock(code);
        // The bar series alone first (held by a data object of its own, as the layout's
        // indicators then share them).
        DataPtr data(new PIdxData({stock}));
        data->SetPeriod(2, 1);
        PIndexDataManager::Instance()->AddTickData(code, kSource, code, makeTicks(days));
        benchmark::DoNotOptimize(data->GetCloseSeries());
        const std::size_t withBars = heapInUse();
        ChartLayout layout(stock);
        const std::size_t withLayout = heapInUse();
        const double count = static_cast<double>(data->GetCount());
        countBytesPerBar(state, count, before, withBars, withLayout);
        state.counters["points_per_bar"] = static_cast<double>(layout.points()) / count;
    }
}
BENCHMARK(BM_ChartLayoutMemory)->ArgName("days")->Arg(695)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

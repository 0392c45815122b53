// Indicator catalogue: building definition records by type id and calculating them.

#include "CatalogueCalc.h"
#include "PIndexParameters.h"

#include <benchmark/benchmark.h>

namespace {

void typeIdArgs(benchmark::internal::Benchmark* b)
{
    for (int id : PIndexCatalogue::TypeIds())
        b->Arg(id);
}

// The construction the panes run for every indicator on every repaint.
void BM_InitByType(benchmark::State& state)
{
    const int typeId = static_cast<int>(state.range(0));
    PIndexParameters record(typeId);
    for (auto _ : state) {
        record.InitByType(typeId);
        benchmark::DoNotOptimize(record.GetLines().data());
    }
    state.SetLabel(std::string(record.GetName()));
}
BENCHMARK(BM_InitByType)->Apply(typeIdArgs);

void BM_DisplayKindOf(benchmark::State& state)
{
    for (auto _ : state)
        for (int id = 0; id < 81; ++id)
            benchmark::DoNotOptimize(PIndexParameters::DisplayKindOf(id));
}
BENCHMARK(BM_DisplayKindOf);

// One full calculation of a type over 7,200 bars (five days of minute bars), cycling
// through eight different bar series (one repeated input would let the branch predictor
// learn it).
void BM_Calculate7200(benchmark::State& state)
{
    const int typeId = static_cast<int>(state.range(0));
    std::vector<OhlcvBars> inputs;
    for (std::uint32_t k = 0; k < 8; ++k)
        inputs.push_back(makeFixtureBars(7200, 20261217u + 977u * k));
    PIndexParameters record(typeId);
    std::size_t next = 0;
    for (auto _ : state) {
        LineResults results = calculate(record, inputs[next++ % inputs.size()]);
        benchmark::DoNotOptimize(results.data());
    }
    state.SetLabel(std::string(record.GetName()));
}
BENCHMARK(BM_Calculate7200)->Apply(typeIdArgs)->Unit(benchmark::kMicrosecond);

// The default layout after one new bar: every indicator's context is filled again and
// its lines evaluated over 7,201 bars (the engine recalculates whole series).
void BM_DefaultLayoutNewBar(benchmark::State& state)
{
    const OhlcvBars base = makeFixtureBars(7201);
    OhlcvBars bars = makeFixtureBars(7200);
    std::vector<PIndexParameters> layout;
    for (int id : {9, 77, 17, 31, 28})
        layout.emplace_back(id);
    for (auto _ : state) {
        bars.open.push_back(base.open.back());
        bars.high.push_back(base.high.back());
        bars.low.push_back(base.low.back());
        bars.close.push_back(base.close.back());
        bars.vol.push_back(base.vol.back());
        for (PIndexParameters& record : layout) {
            LineResults results = calculate(record, bars);
            benchmark::DoNotOptimize(results.data());
        }
        bars.open.pop_back();
        bars.high.pop_back();
        bars.low.pop_back();
        bars.close.pop_back();
        bars.vol.pop_back();
    }
}
BENCHMARK(BM_DefaultLayoutNewBar)->Unit(benchmark::kMicrosecond);

} // namespace

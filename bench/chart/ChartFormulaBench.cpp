// Series functions of the formula engine beside a hand-written double loop computing the
// same values into the same kind of series, over a day of minutes (7,200 points with
// gaps) and a long history (100,000 points).
#include "PFuncBase.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <map>
#include <random>
#include <vector>

namespace {

using Points = std::vector<PTPoint::PTIndexPoint>;

constexpr int kWindow = 20;

// Eight different walks of each length: every run cycles through them on both sides, as
// one input repeated at every iteration would let the branch predictor learn it.
constexpr std::size_t kInputs = 8;

// Walks are built on the first request for a length and kept, so both sides read identical input.
// References into a std::map stay valid when another length is added.
const std::vector<Points>& prices(std::size_t count)
{
    static std::map<std::size_t, std::vector<Points>> cache;
    std::vector<Points>& walks = cache[count];
    if (walks.empty()) {
        for (std::size_t k = 0; k < kInputs; ++k) {
            // Fixed seeds 7 to 14 make the eight walks differ from each other but repeat from run
            // to run.
            std::mt19937 rng(7 + static_cast<unsigned>(k));
            std::normal_distribution<double> move(0.0, 0.9);
            double price = 2000;
            Points& p = walks.emplace_back();
            for (std::size_t i = 0; i < count; ++i) {
                price += move(rng);
                p.push_back({static_cast<int>(i), static_cast<float>(std::round(price * 100) / 100)});
            }
        }
    }
    return walks;
}

// Positions in the engine's function table, unrelated to the window length even where the number
// is also 20.
enum Id { MA = 20, EMA = 22, HHV = 24, AveDev = 26, Std = 28 };

// Builds one function per walk before the timed loop, so setup is not measured and each pass times
// an evaluation alone. Arguments go in order: the series, then the window.
void engine(benchmark::State& state, int id)
{
    std::vector<PFuncPtr> functions;
    for (const Points& walk : prices(static_cast<std::size_t>(state.range(0)))) {
        PValue x;
        x.SetPointArray(walk);
        PFuncPtr f = (*wkl::PSingletonHolder<PFuncTable>::Instance())[id]->Create();
        f->AddArg(PFuncPtr(new PValFunc(x)));
        f->AddIntArg(kWindow);
        functions.push_back(f);
    }
    PFuncContext context;
    std::size_t k = 0;
    for (auto _ : state) {
        PFuncBase* f = functions[k++ % kInputs].Get();
        if (!f->Evaluate(context, false))
            state.SkipWithError("evaluation failed");
        benchmark::DoNotOptimize(f->GetResult()->GetPointArray().data());
    }
    // Counts points, not runs, so the rates for 7,200 and 100,000 points can be compared.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The output vector is created and reserved inside the timed loop, so its allocation is part of
// the measured cost.
template <class Loop>
void hand(benchmark::State& state, Loop loop)
{
    const std::vector<Points>& walks = prices(static_cast<std::size_t>(state.range(0)));
    std::size_t k = 0;
    for (auto _ : state) {
        const Points& in = walks[k++ % kInputs];
        Points out;
        out.reserve(in.size());
        loop(in, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void handMA(const Points& in, Points& out)
{
    double s = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        s += in[i].value;
        // At i = 20 the value at 0 leaves the sum, which then covers 1 to 20. The first output
        // comes at i = 19, when the window is full.
        if (i >= kWindow)
            s -= in[i - kWindow].value;
        if (i + 1 >= kWindow)
            out.push_back({in[i].index, static_cast<float>(s / kWindow)});
    }
}

void handEMA(const Points& in, Points& out)
{
    const double alpha = 2.0 / (kWindow + 1);
    // Starting from the first value makes the first step zero and gives an output for every point,
    // with no warm-up. The input must not be empty.
    double y = in.front().value;
    for (const auto& p : in) {
        y += (p.value - y) * alpha;
        out.push_back({p.index, static_cast<float>(y)});
    }
}

void handStd(const Points& in, Points& out)
{
    double s = 0;
    double q = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const double v = in[i].value;
        s += v;
        q += v * v;
        if (i >= kWindow) {
            const double old = in[i - kWindow].value;
            s -= old;
            q -= old * old;
        }
        if (i + 1 >= kWindow) {
            // Sample variance from running sums, divided by 19 for a window of 20. Rounding can
            // leave a flat window slightly below zero, where the square root would give NaN, hence
            // the test below.
            const double var = (q - s * s / kWindow) / (kWindow - 1);
            out.push_back({in[i].index, static_cast<float>(var > 0 ? std::sqrt(var) : 0.0)});
        }
    }
}

void handHHV(const Points& in, Points& out)
{
    // Holds positions whose values fall from front to back, so the front is the window's highest.
    // An equal older value is dropped, as the newer one stays in the window longer.
    std::deque<std::size_t> queue;
    for (std::size_t i = 0; i < in.size(); ++i) {
        while (!queue.empty() && in[queue.back()].value <= in[i].value)
            queue.pop_back();
        queue.push_back(i);
        // At i = 20 position 0 expires. The window moves by one point, so at most one position can
        // expire per step.
        if (queue.front() + kWindow <= i)
            queue.pop_front();
        if (i + 1 >= kWindow)
            out.push_back({in[i].index, in[queue.front()].value});
    }
}

void handAveDev(const Points& in, Points& out)
{
    double s = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        s += in[i].value;
        if (i >= kWindow)
            s -= in[i - kWindow].value;
        if (i + 1 >= kWindow) {
            const double m = s / kWindow;
            double d = 0;
            // The mean changes with each step, so the deviations are summed afresh over 20 points.
            // Adding 1 before subtracting the window keeps the unsigned start from wrapping: at i
            // = 19 it is 0.
            for (std::size_t k = i + 1 - kWindow; k <= i; ++k)
                d += std::fabs(in[k].value - m);
            out.push_back({in[i].index, static_cast<float>(d / kWindow)});
        }
    }
}

} // namespace

// Registers the engine function and its loop under one name at both lengths, so their results pair
// up. The expansion ends in a semicolon, so its uses have none.
#define CHART_BENCH(name, id, loop)                                                                \
    BENCHMARK_CAPTURE(engine, name, id)->Arg(7200)->Arg(100000);                                   \
    BENCHMARK_CAPTURE(hand, name, loop)->Arg(7200)->Arg(100000);

CHART_BENCH(MA, MA, handMA)
CHART_BENCH(EMA, EMA, handEMA)
CHART_BENCH(Std, Std, handStd)
CHART_BENCH(HHV, HHV, handHHV)
CHART_BENCH(AveDev, AveDev, handAveDev)

// Full calculation of the standard indicators by the formula engine (every line of the
// catalogue definition, parameters as given) beside a plain loop in double written here
// that computes the same drawn lines into the same kind of series, over 7,200 and
// 100,000 bars, each side cycling through the same eight different bar series.
#include "CatalogueCalc.h"
#include "PIndexCalculator.h"
#include "PIndexParameters.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Points = std::vector<PTPoint::PTIndexPoint>;

// Freed series stay with the allocator for the next iteration on both sides, as in a
// program that runs for hours: without this the 100,000-bar runs mostly measure the
// kernel mapping fresh pages for every output series.
const bool kKeepFreedMemory = [] {
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    // Free memory at the top of the heap goes back to the kernel only once it exceeds this many
    // bytes (1 GiB).
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // The value is only there to initialise the constant, so that the calls above run during
    // static initialisation and not inside a benchmark.
    return true;
}();

// Every run cycles through kInputs different bar series of the length it measures, on
// both sides: one input repeated at every iteration lets the branch predictor learn its
// branches and flatters branchy code.
constexpr std::size_t kInputs = 8;

// Bars for one length are made on first request and kept, so engine and hand read the very same
// series. The returned reference stays valid when another length is added, because std::map does
// not move its elements.
const std::vector<OhlcvBars>& barsOf(std::size_t n)
{
    static std::map<std::size_t, std::vector<OhlcvBars>> cache;
    auto it = cache.find(n);
    if (it == cache.end()) {
        std::vector<OhlcvBars> inputs;
        for (std::size_t k = 0; k < kInputs; ++k)
            inputs.push_back(makeFixtureBars(n, 20261217u + 977u * static_cast<std::uint32_t>(k)));
        it = cache.emplace(n, std::move(inputs)).first;
    }
    return it->second;
}

// The bar index stands in for the date. A float holds whole numbers exactly up to 16,777,216, so
// 100,000 bars still get distinct values. The order is date, open, high, low, close, volume.
PIndexCalculator::Series seriesOf(const OhlcvBars& bars)
{
    std::vector<float> dates(bars.size());
    for (std::size_t i = 0; i < dates.size(); ++i)
        dates[i] = static_cast<float>(i);
    return {makeSeries(dates), makeSeries(bars.open), makeSeries(bars.high),
            makeSeries(bars.low), makeSeries(bars.close), makeSeries(bars.vol)};
}

// The indicators: a catalogue type with its parameters, or a single formula line.
struct Indicator {
    int typeId;
    // Must name every parameter of the catalogue record: engine looks each one up with at(), which
    // throws on a missing key.
    std::map<std::string, int> params;
    const char* formula; // a one-line indicator instead of a catalogue type
};

const std::map<std::string, Indicator>& indicators()
{
    static const std::map<std::string, Indicator> all = {
        {"SMA", {0, {}, "MA(CLOSE, 20)"}},
        {"EMA", {0, {}, "EMA(CLOSE, 20)"}},
        {"BOLL", {40, {{"N", 20}, {"P", 2}}, nullptr}},
        {"RSI", {31, {{"N1", 6}, {"N2", 12}, {"N3", 24}}, nullptr}},
        {"MACD", {17, {{"SHORT", 12}, {"LONG", 26}, {"M", 9}}, nullptr}},
        {"KDJ", {28, {{"N", 9}, {"M1", 3}, {"M2", 3}}, nullptr}},
        {"DMI", {13, {{"N", 14}, {"M", 6}}, nullptr}},
    };
    return all;
}

// Inputs, record and calculator are built before the timed loop, so parsing the formula and
// converting the bars are not measured. One calculator serves all iterations.
void engine(benchmark::State& state, const std::string& name)
{
    const Indicator& indicator = indicators().at(name);
    std::vector<PIndexCalculator::Series> inputs;
    for (const OhlcvBars& bars : barsOf(static_cast<std::size_t>(state.range(0))))
        inputs.push_back(seriesOf(bars));
    PIndexParameters record(indicator.typeId);
    // For a formula entry the record's own lines and parameters are replaced. The parameters must
    // go, since params is empty here and the lookup below would throw for any left over.
    if (indicator.formula != nullptr) {
        PIndexParameter line;
        line.m_formula = BuildFormulaTree(PFormulaText::Parse(indicator.formula));
        record.GetLines() = {line};
        record.GetParams().clear();
    }
    for (auto& [key, param] : record.GetParams())
        param.m_value = indicator.params.at(key);
    PIndexCalculator calculator(record);
    std::size_t k = 0;
    for (auto _ : state) {
        calculator.Calculate(inputs[k++ % kInputs]);
        // Fewer evaluated lines than the record holds means a formula failed, and its time would
        // not be comparable with the plain loop.
        if (calculator.GetEvaluatedLines() != record.GetLines().size())
            state.SkipWithError("a line failed");
        benchmark::DoNotOptimize(calculator.GetLineResult(0));
    }
    // An item is one bar, so the reported rate is bars per second and can be compared across
    // lengths.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// ---- plain loops -------------------------------------------------------------------------

struct Out {
    std::vector<Points> lines;
    explicit Out(std::size_t count, std::size_t n) : lines(count)
    {
        // No line gets more than one point per bar, so this one reservation keeps push_back from
        // reallocating inside the loops.
        for (auto& l : lines)
            l.reserve(n);
    }
    // Each point carries its bar index, so a line may start late or skip bars without
    // placeholders. The value is narrowed to float only here, after the arithmetic in double.
    void put(std::size_t line, std::size_t bar, double v)
    {
        lines[line].push_back({static_cast<std::int32_t>(bar), static_cast<float>(v)});
    }
};

void handSMA(const OhlcvBars& b, Out& out)
{
    const std::size_t n = 20;
    double s = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        s += b.close[i];
        // At bar 20 close[0] leaves the sum, which then covers bars 1 to 20; the first point is at
        // bar 19.
        if (i >= n)
            s -= b.close[i - n];
        if (i + 1 >= n)
            out.put(0, i, s / n);
    }
}

void handEMA(const OhlcvBars& b, Out& out)
{
    const double a = 2.0 / 21;
    // Starting from the first close makes the first update add zero, so bar 0 yields close[0]
    // itself. Needs at least one bar.
    double y = b.close[0];
    for (std::size_t i = 0; i < b.size(); ++i) {
        y += (b.close[i] - y) * a;
        out.put(0, i, y);
    }
}

void handBOLL(const OhlcvBars& b, Out& out)
{
    const std::size_t n = 20;
    // Sums are kept relative to the first close. The variance does not change, but the squares
    // stay small and the subtraction below loses fewer digits.
    const double shift = b.close[0];
    double s = 0;
    double q = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double d = b.close[i] - shift;
        s += d;
        q += d * d;
        if (i >= n) {
            const double o = b.close[i - n] - shift;
            s -= o;
            q -= o * o;
        }
        if (i + 1 >= n) {
            const double mid = shift + s / n;
            const double var = (q - s * s / n) / (n - 1);
            // Rounding in the running sums can leave a flat window slightly below zero, where sqrt
            // would give NaN.
            const double sd = var > 0 ? std::sqrt(var) : 0.0;
            out.put(0, i, mid);
            out.put(1, i, mid + 2 * sd);
            out.put(2, i, mid - 2 * sd);
        }
    }
}

void handRSI(const OhlcvBars& b, Out& out)
{
    const int periods[3] = {6, 12, 24};
    double up[3] = {};
    double all[3] = {};
    for (std::size_t i = 1; i < b.size(); ++i) {
        const double x = b.close[i] - b.close[i - 1];
        const double u = x > 0 ? x : 0;
        const double a = std::fabs(x);
        for (int k = 0; k < 3; ++k) {
            // Seeding with the first change makes the update below add zero at bar 1. Later bars
            // move by 1/period of the difference: with period 6, 0.6 followed by 0 gives 0.5.
            if (i == 1) {
                up[k] = u;
                all[k] = a;
            }
            up[k] += (u - up[k]) / periods[k];
            all[k] += (a - all[k]) / periods[k];
            // Without any price movement so far the ratio is undefined, so no point is written.
            if (std::fabs(all[k]) >= 1e-10)
                out.put(static_cast<std::size_t>(k), i, up[k] / all[k] * 100);
        }
    }
}

void handMACD(const OhlcvBars& b, Out& out)
{
    const double as = 2.0 / 13;
    const double al = 2.0 / 27;
    const double am = 2.0 / 10;
    double s = b.close[0];
    double l = b.close[0];
    double dea = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        s += (b.close[i] - s) * as;
        l += (b.close[i] - l) * al;
        const double diff = s - l;
        // Both averages start at the first close, so diff and dea are 0 at bar 0.
        dea = i == 0 ? diff : dea + (diff - dea) * am;
        out.put(0, i, diff);
        out.put(1, i, dea);
        out.put(2, i, 2 * (diff - dea));
    }
}

// Highest / lowest over the last n values with monotonic queues.
struct Extremes {
    std::size_t n;
    std::deque<std::size_t> hi;
    std::deque<std::size_t> lo;
    // Call once for every bar in order. Values in hi fall and values in lo rise from front to
    // back, so each front is the index of the window's extreme.
    void step(const std::vector<float>& h, const std::vector<float>& l, std::size_t i)
    {
        // An older value that is not higher can never be the maximum again; on a tie the newer
        // index stays, as it leaves the window later.
        while (!hi.empty() && h[hi.back()] <= h[i])
            hi.pop_back();
        hi.push_back(i);
        while (!lo.empty() && l[lo.back()] >= l[i])
            lo.pop_back();
        lo.push_back(i);
        // The window moves one bar per call, so one pop is enough: with n = 9, bar 9 drops index
        // 0. The index just pushed keeps the queue from emptying.
        if (hi.front() + n <= i)
            hi.pop_front();
        if (lo.front() + n <= i)
            lo.pop_front();
    }
};

void handKDJ(const OhlcvBars& b, Out& out)
{
    Extremes e{9, {}, {}};
    double k = 0;
    double d = 0;
    bool first = true;
    for (std::size_t i = 0; i < b.size(); ++i) {
        e.step(b.high, b.low, i);
        // Checked after step, because the queues must also see bars 0 to 7.
        if (i + 1 < 9)
            continue;
        const double range = b.high[e.hi.front()] - b.low[e.lo.front()];
        // A flat window has no defined position within its range; the bar gets no points and k and
        // d carry over.
        if (std::fabs(range) < 1e-10)
            continue;
        const double rsv = (b.close[i] - b.low[e.lo.front()]) / range * 100;
        // The first rsv seeds both averages, so the updates below add zero and all three lines
        // start at rsv.
        if (first) {
            k = rsv;
            d = rsv;
            first = false;
        }
        k += (rsv - k) / 3;
        d += (k - d) / 3;
        out.put(0, i, k);
        out.put(1, i, d);
        out.put(2, i, 3 * k - 2 * d);
    }
}

void handDMI(const OhlcvBars& b, Out& out)
{
    const std::size_t n = 14;
    const std::size_t m = 6;
    // Per-bar values are kept so that the running sums can subtract them when they leave the
    // window. Index 0 stays unused, as every term needs the previous bar.
    std::vector<double> tr(b.size());
    std::vector<double> dmp(b.size());
    std::vector<double> dmm(b.size());
    std::vector<double> adx(b.size());
    double str = 0;
    double sp = 0;
    double sm = 0;
    double sx = 0;
    std::size_t adxCount = 0;
    for (std::size_t i = 1; i < b.size(); ++i) {
        const double hl = b.high[i] - b.low[i];
        const double hc = std::fabs(b.high[i] - b.close[i - 1]);
        const double lc = std::fabs(b.low[i] - b.close[i - 1]);
        tr[i] = std::max({hl, hc, lc});
        const double hd = b.high[i] - b.high[i - 1];
        const double ld = b.low[i - 1] - b.low[i];
        // Only the larger move counts: a high up by 3 with a low down by 1 gives dmp 3 and dmm 0.
        // Equal moves give 0 for both.
        dmp[i] = hd > 0 && hd > ld ? hd : 0;
        dmm[i] = ld > 0 && ld > hd ? ld : 0;
        str += tr[i];
        sp += dmp[i];
        sm += dmm[i];
        // The sums start at bar 1, so the first to leave is bar 1, at bar 15.
        if (i > n) {
            str -= tr[i - n];
            sp -= dmp[i - n];
            sm -= dmm[i - n];
        }
        if (i < n)
            continue;
        const double pdi = sp * 100 / str;
        const double mdi = sm * 100 / str;
        out.put(0, i, pdi);
        out.put(1, i, mdi);
        adx[i] = std::fabs(mdi - pdi) / (mdi + pdi) * 100;
        sx += adx[i];
        // adx starts at bar 14, so the seventh value, at bar 20, pushes out adx[14].
        if (++adxCount > m)
            sx -= adx[i - m];
        if (adxCount >= m) {
            out.put(2, i, sx / m);
            // The average just written is already the last element, so size - 1 - m is the one six
            // bars earlier. At bar 25 the line has seven points and index 0 is bar 19.
            if (adxCount >= 2 * m)
                out.put(3, i, (sx / m + out.lines[2][out.lines[2].size() - 1 - m].value) / 2);
        }
    }
}

// Out is built inside the timed loop, so allocating the output counts here. lines must cover every
// line number the loop passes to put, which does not check it.
void hand(benchmark::State& state, void (*loop)(const OhlcvBars&, Out&), std::size_t lines)
{
    const std::vector<OhlcvBars>& inputs = barsOf(static_cast<std::size_t>(state.range(0)));
    std::size_t k = 0;
    for (auto _ : state) {
        const OhlcvBars& bars = inputs[k++ % kInputs];
        Out out(lines, bars.size());
        loop(bars, out);
        benchmark::DoNotOptimize(out.lines.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

// The name serves three times: as the key into indicators(), as the benchmark's label and, pasted
// after hand, as the plain loop. A new indicator therefore needs a map entry and a hand function
// of the same name.
#define INDICATOR_BENCH(name, lines)                                                               \
    BENCHMARK_CAPTURE(engine, name, std::string(#name))->Arg(7200)->Arg(100000)->Unit(benchmark::kMicrosecond); \
    BENCHMARK_CAPTURE(hand, name, hand##name, lines)->Arg(7200)->Arg(100000)->Unit(benchmark::kMicrosecond);

INDICATOR_BENCH(SMA, 1)
INDICATOR_BENCH(EMA, 1)
INDICATOR_BENCH(BOLL, 3)
INDICATOR_BENCH(RSI, 3)
INDICATOR_BENCH(MACD, 3)
INDICATOR_BENCH(KDJ, 3)
INDICATOR_BENCH(DMI, 4)

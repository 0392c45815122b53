// Each series function against a plain double-precision computation of the same values,
// on price series at FX and bullion levels and on a long series where running sums held
// in 32 bits would drift.
#include "FormulaTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

using namespace formula_test;

namespace {

// One price series with the level that scales the absolute tolerances. The level need not be the
// start price: the long series begins at 1200 and drifts by 0.016 over 50000 steps, about 800, so
// it ends near 2000.
struct Market {
    const char* name;
    std::vector<float> values;
    double level;
};

// A random walk with prices rounded to the market's decimals.
std::vector<float> walk(std::size_t count, double start, double step, double decimals, double drift, unsigned seed)
{
    // A fixed seed for each market keeps a failure repeatable from one run to the next.
    std::mt19937 rng(seed);
    std::normal_distribution<double> move(0.0, step);
    const double scale = std::pow(10.0, decimals);
    std::vector<float> out;
    out.reserve(count);
    double price = start;
    for (std::size_t i = 0; i < count; ++i) {
        // The walk goes on from the unrounded price. Only the stored copy is rounded, so rounding
        // errors do not build up along the series.
        price += move(rng) + drift;
        out.push_back(static_cast<float>(std::round(price * scale) / scale));
    }
    return out;
}

const std::vector<Market>& markets()
{
    // Built once and shared by the tests. The long series has to stay last, because the drift test
    // picks it with back().
    static const std::vector<Market> all = {
        {"EURUSD", walk(3000, 1.08, 0.0004, 5, 0, 11), 1.08},
        {"XAUUSD", walk(3000, 2000.0, 0.9, 2, 0, 12), 2000.0},
        {"XAUUSD long", walk(50000, 1200.0, 0.9, 2, 0.016, 13), 2000.0},
    };
    return all;
}

using Window = std::vector<long double>;

// Reference measures of one window, in long double, the plain way.
long double mean(const Window& w)
{
    long double s = 0;
    for (long double v : w)
        s += v;
    // The window must not be empty, as its size is the divisor. The callers pass at least one
    // value.
    return s / w.size();
}
long double devSq(const Window& w)
{
    const long double m = mean(w);
    long double q = 0;
    for (long double v : w)
        q += (v - m) * (v - m);
    return q;
}

// One function under test with its reference calculation. The allowed error is relTol times the
// reference plus absTol times level^power; power is 2 for measures in squared prices. For VarP at
// level 2000 the absolute part is 1e-14 * 2000^2 = 4e-8.
struct Reference {
    const char* name;
    int id;
    bool sample;  // needs two points, starts at position 1 with N = 0
    double relTol;
    double absTol;  // times the market's level raised to `power`
    int power;
    std::function<long double(const Window&)> measure;
};

const std::vector<Reference>& references()
{
    // HHV and LLV have no tolerance: they pick one of the input floats, so the result must be
    // exact. The spread measures need an absolute part as well, because a nearly flat window has a
    // reference close to zero, where a relative tolerance allows almost nothing.
    static const std::vector<Reference> all = {
        {"Sum", Sum, false, 1e-6, 0, 1, [](const Window& w) { return mean(w) * w.size(); }},
        {"MA", MA, false, 1e-6, 0, 1, [](const Window& w) { return mean(w); }},
        {"HHV", HHV, false, 0, 0, 1, [](const Window& w) { return *std::max_element(w.begin(), w.end()); }},
        {"LLV", LLV, false, 0, 0, 1, [](const Window& w) { return *std::min_element(w.begin(), w.end()); }},
        {"DevSq", DevSq, false, 1e-5, 1e-14, 2, [](const Window& w) { return devSq(w); }},
        {"VarP", VarP, false, 1e-5, 1e-14, 2, [](const Window& w) { return devSq(w) / w.size(); }},
        {"Var", Var, true, 1e-5, 1e-14, 2, [](const Window& w) { return devSq(w) / (w.size() - 1); }},
        {"StdP", StdP, false, 1e-5, 1e-8, 1, [](const Window& w) { return std::sqrt(devSq(w) / w.size()); }},
        {"Std", Std, true, 1e-5, 1e-8, 1, [](const Window& w) { return std::sqrt(devSq(w) / (w.size() - 1)); }},
        {"AveDev", AveDev, false, 1e-5, 1e-8, 1,
         [](const Window& w) {
             const long double m = mean(w);
             long double s = 0;
             for (long double v : w)
                 s += std::fabs(v - m);
             return s / w.size();
         }},
    };
    return all;
}

::testing::AssertionResult near(float got, long double want, double relTol, double absTol)
{
    const long double diff = std::fabs(static_cast<long double>(got) - want);
    // Rounding the exact value to 32 bits is always allowed.
    const long double rounding = std::fabs(static_cast<long double>(static_cast<float>(want)) - want);
    // A NaN result makes this comparison false and is therefore reported as a failure.
    if (diff <= rounding + relTol * std::fabs(want) + absTol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << ", reference " << static_cast<double>(want);
}

TEST(SeriesProperty, WindowFunctionsMatchDoubleReference)
{
    for (const Market& market : markets()) {
        const PValue x = series(market.values);
        const std::size_t size = market.values.size();
        for (const Reference& ref : references()) {
            // N = 0 means cumulative: the window then runs from the first value to the current
            // one.
            for (int window : {0, 2, 20, 300}) {
                // The cumulative reference is quadratic: keep it to the shorter series.
                if (window == 0 && size > 5000)
                    continue;
                SCOPED_TRACE(std::string(market.name) + " " + ref.name + " N=" + std::to_string(window));
                PValue out;
                ASSERT_TRUE(evaluate(call(ref.id, {x, PValue(window)}), out));
                const auto& points = out.GetPointArray();
                // Position of the first value with a full window. N = 20 starts at 19, so 3000
                // values give 2981 points; Var with N = 0 starts at 1 and gives 2999.
                const std::size_t first = window == 0 ? (ref.sample ? 1 : 0) : window - 1;
                ASSERT_EQ(points.size(), size - first);
                const double absTol = ref.absTol * std::pow(market.level, ref.power);
                // Stops after three wrong values for each combination, so that one broken function
                // does not flood the log with thousands of lines.
                int failures = 0;
                for (std::size_t i = first; i < size && failures < 3; ++i) {
                    // Cannot wrap below zero, since i starts at window - 1: for N = 20 the first
                    // window is positions 0 to 19.
                    const std::size_t lo = window == 0 ? 0 : i + 1 - window;
                    const Window w(market.values.begin() + lo, market.values.begin() + i + 1);
                    const auto& p = points[i - first];
                    EXPECT_EQ(p.index, static_cast<int>(i));
                    const auto verdict = near(p.value, ref.measure(w), ref.relTol, absTol);
                    if (!verdict) {
                        ++failures;
                        ADD_FAILURE() << "position " << i << ": " << verdict.message();
                    }
                }
            }
        }
    }
}

TEST(SeriesProperty, CumulativeSumsOnTheLongSeriesDoNotDrift)
{
    const Market& market = markets().back();
    const PValue x = series(market.values);
    PValue ma;
    PValue std;
    ASSERT_TRUE(evaluate(call(MA, {x, PValue(0)}), ma));
    ASSERT_TRUE(evaluate(call(Std, {x, PValue(0)}), std));
    // Welford's running mean and variance in long double.
    long double m = 0;
    long double q = 0;
    for (std::size_t i = 0; i < market.values.size(); ++i) {
        const long double v = market.values[i];
        // The order of these three steps matters: delta uses the mean before this value, while the
        // second factor of q uses the mean after it. With any other pairing q is no longer the sum
        // of squared deviations.
        const long double delta = v - m;
        m += delta / (i + 1);
        q += delta * (v - m);
        // Checks every 97th position and the last one, where drift would have had the longest time
        // to grow.
        if (i % 97 != 0 && i + 1 != market.values.size())
            continue;
        EXPECT_TRUE(near(ma.GetPointArray()[i].value, m, 1e-6, 0)) << i;
        if (i >= 1) {
            // Std with N = 0 has no point for the first value, so position i is found at i - 1.
            // After i + 1 values the sample variance is q / i.
            EXPECT_TRUE(near(std.GetPointArray()[i - 1].value, std::sqrt(q / i), 1e-5, 0)) << i;
        }
    }
}

TEST(SeriesProperty, SmoothingMatchesDoubleRecursion)
{
    for (const Market& market : markets()) {
        const PValue x = series(market.values);
        for (int n : {1, 12, 300}) {
            SCOPED_TRACE(std::string(market.name) + " EMA N=" + std::to_string(n));
            PValue out;
            ASSERT_TRUE(evaluate(call(EMA, {x, PValue(n)}), out));
            const auto& points = out.GetPointArray();
            ASSERT_EQ(points.size(), market.values.size());
            // The factor is narrowed to 32 bits before use, so that the reference recursion runs
            // with a float coefficient. For N = 12 it is 2 / 13, about 0.1538; for N = 1 it is 1
            // and the output equals the input.
            const double alpha = static_cast<float>(2.0L / (n + 1));
            // Seeded with the first value, so the first pass of the loop leaves y unchanged and
            // the first point must equal the first price.
            double y = market.values.front();
            int failures = 0;
            for (std::size_t i = 0; i < points.size() && failures < 3; ++i) {
                y = y + (market.values[i] - y) * alpha;
                if (!near(points[i].value, y, 1e-6, 0)) {
                    ++failures;
                    ADD_FAILURE() << "position " << i << ": " << near(points[i].value, y, 1e-6, 0).message();
                }
            }
        }
    }
}

} // namespace

#include "FormulaTestUtil.h"

#include "Pcommonfunc.h"
#include "Pfunc_sumavr.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <cmath>
#include <string>

using namespace formula_test;

namespace {

struct WindowCase {
    const char* name;
    int id;
    std::vector<PValue> args;
    bool succeeds;
    PValue expected;
};

std::vector<WindowCase> windowCases()
{
    const PValue x = series({1, 2, 3, 4});
    const PValue gappy = seriesAt({{2, 1}, {5, 2}, {9, 3}});
    return {
        {"MA N=2", MA, {x, PValue(2)}, true, seriesAt({{1, 1.5f}, {2, 2.5f}, {3, 3.5f}})},
        {"MA N=0 cumulative", MA, {x, PValue(0)}, true, series({1, 1.5f, 2, 2.5f})},
        {"MA N>length", MA, {x, PValue(5)}, true, series({})},
        {"MA N=-1", MA, {x, PValue(-1)}, true, series({})},
        {"MA N=INT_MIN", MA, {x, PValue(INT_MIN)}, true, series({})},
        {"MA N=length", MA, {x, PValue(4)}, true, seriesAt({{3, 2.5f}})},
        {"MA keeps gaps in bars", MA, {gappy, PValue(2)}, true, seriesAt({{5, 1.5f}, {9, 2.5f}})},
        {"Sum N=0", Sum, {x, PValue(0)}, true, series({1, 3, 6, 10})},
        {"Sum N=3", Sum, {x, PValue(3)}, true, seriesAt({{2, 6}, {3, 9}})},
        {"Sum N>length", Sum, {x, PValue(9)}, true, series({})},
        {"Sum N=-1", Sum, {x, PValue(-1)}, true, series({})},
        {"Sum of empty", Sum, {series({}), PValue(0)}, true, series({})},
        {"Ref N=2", Ref, {series({10, 11, 12, 13, 14}), PValue(2)}, true, seriesAt({{2, 10}, {3, 11}, {4, 12}})},
        {"Ref N=0 copies", Ref, {x, PValue(0)}, true, x},
        {"Ref N=length", Ref, {x, PValue(4)}, true, series({})},
        {"Ref N=-1", Ref, {x, PValue(-1)}, true, series({})},
        {"HHV 3,1,2 N=2", HHV, {series({3, 1, 2}), PValue(2)}, true, seriesAt({{1, 3}, {2, 2}})},
        {"HHV N=0", HHV, {series({1, 3, 2, 5}), PValue(0)}, true, series({1, 3, 3, 5})},
        {"LLV N=2", LLV, {series({3, 1, 2, 0}), PValue(2)}, true, seriesAt({{1, 1}, {2, 1}, {3, 0}})},
        {"LLV N=-1", LLV, {x, PValue(-1)}, true, series({})},
        {"HHV N=1 copies", HHV, {x, PValue(1)}, true, x},
        {"Std N=1 fails", Std, {x, PValue(1)}, false, {}},
        {"Var N=1 fails", Var, {x, PValue(1)}, false, {}},
        {"Std N=0 starts at position 1", Std, {series({1, 3}), PValue(0)}, true, seriesAt({{1, 1.41421354f}})},
        {"Std N=2", Std, {series({1, 3, 3}), PValue(2)}, true, seriesAt({{1, 1.41421354f}, {2, 0}})},
        {"Std N>length", Std, {x, PValue(5)}, true, series({})},
        {"Std N=-1", Std, {x, PValue(-1)}, true, series({})},
        {"Std of one point N=0", Std, {series({3}), PValue(0)}, true, series({})},
        {"StdP N=0 first point is 0", StdP, {series({3, 5}), PValue(0)}, true, series({0, 1})},
        {"Var N=2", Var, {x, PValue(2)}, true, seriesAt({{1, 0.5f}, {2, 0.5f}, {3, 0.5f}})},
        {"VarP N=0", VarP, {series({1, 3}), PValue(0)}, true, series({0, 1})},
        {"DevSq N=3", DevSq, {x, PValue(3)}, true, seriesAt({{2, 2}, {3, 2}})},
        {"AveDev N=0", AveDev, {series({1, 3, 5}), PValue(0)}, true, series({0, 1, 4.0f / 3})},
        {"AveDev N=2", AveDev, {x, PValue(2)}, true, seriesAt({{1, 0.5f}, {2, 0.5f}, {3, 0.5f}})},
        {"AveDev N>length", AveDev, {x, PValue(7)}, true, series({})},
        {"EMA N=1 reproduces X", EMA, {x, PValue(1)}, true, x},
        {"EMA N=3", EMA, {series({2, 4, 4}), PValue(3)}, true, series({2, 3, 3.5f})},
        {"EMA N=0 fails", EMA, {x, PValue(0)}, false, {}},
        {"EMA N=-1 fails", EMA, {x, PValue(-1)}, false, {}},
        {"EMA N=-3 fails", EMA, {x, PValue(-3)}, false, {}},
        {"EMA of empty", EMA, {series({}), PValue(5)}, true, series({})},
        {"SMA N=2 M=1", SMA, {series({2, 4}), PValue(2), PValue(1)}, true, series({2, 3})},
        {"SMA M>N fails", SMA, {x, PValue(2), PValue(3)}, false, {}},
        {"SMA N=0 fails", SMA, {x, PValue(0), PValue(0)}, false, {}},
        {"DMA int weight fails", DMA, {x, PValue(1)}, false, {}},
        {"DMA float 1.0 reproduces X", DMA, {x, PValue(1.0f)}, true, x},
        {"DMA weight above 1 fails", DMA, {x, PValue(1.5f)}, false, {}},
        {"DMA weight series from a later bar", DMA, {series({4, 8, 6}), seriesAt({{1, 0.5f}, {2, 0.5f}})}, true,
         seriesAt({{1, 6}, {2, 6}})},
        {"DMA weight series out of range fails", DMA, {x, series({0.5f, 2.0f})}, false, {}},
        {"Max of series and 0", Max, {series({-1, 2, -3}), PValue(0)}, true, series({0, 2, 0})},
        {"Min of two series at shared bars", Min,
         {series({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), series({9, 9, 0, 0, 0, 0, 0}, 3)}, true,
         series({3, 4, 0, 0, 0, 0, 0}, 3)},
        {"Max of ints stays int", Max, {PValue(3), PValue(7), PValue(5)}, true, PValue(7)},
        {"Min of int and float", Min, {PValue(3), PValue(2.5f)}, true, PValue(2.5f)},
        {"Max without arguments", Max, {}, true, PValue()},
        {"Max of a flag fails", Max, {flag(true)}, false, {}},
        {"Abs of int", Abs, {PValue(-3)}, true, PValue(3)},
        {"Abs of INT_MIN fails", Abs, {PValue(INT_MIN)}, false, {}},
        {"Abs of series", Abs, {series({-1.5f, 2})}, true, series({1.5f, 2})},
        {"IntPart of -2.7", IntPart, {PValue(-2.7f)}, true, PValue(-2)},
        {"IntPart of series stays float", IntPart, {series({-2.7f, 3.9f})}, true, series({-2, 3})},
        {"IntPart of 3e9 fails", IntPart, {PValue(3e9f)}, false, {}},
        {"IntPart of a flag fails", IntPart, {flag(true)}, false, {}},
    };
}

TEST(SeriesFunctions, WindowCaseTable)
{
    for (const WindowCase& c : windowCases()) {
        SCOPED_TRACE(c.name);
        PValue out;
        const bool ok = evaluate(call(c.id, c.args), out);
        ASSERT_EQ(ok, c.succeeds);
        if (ok) {
            EXPECT_TRUE(sameValue(out, c.expected, 1e-6));
        }
    }
}

TEST(SeriesFunctions, MissingVariableFailsWindowAndParent)
{
    PFuncPtr ma = node(MA);
    ma->AddVarArg("NOPE");
    ma->AddIntArg(3);
    PFuncPtr parent = node(Minus);
    parent->AddArg(ma);
    PFuncContext context{{"CLOSE", series({1})}};
    EXPECT_FALSE(parent->Evaluate(context, false));
}

PFuncContext barContext(const std::vector<float>& high, const std::vector<float>& low, const std::vector<float>& close)
{
    return {{"HIGH", series(high)}, {"LOW", series(low)}, {"CLOSE", series(close)}};
}

PFuncPtr sar(int n, int step, int maximum)
{
    PFuncPtr f = node(SAR);
    f->AddIntArg(n);
    f->AddIntArg(step);
    f->AddIntArg(maximum);
    return f;
}

TEST(SeriesFunctions, SarStartsAtLowestLowAndRisesTowardsHighestHigh)
{
    // Rising closes, a flat top of 20 over the whole window: no new high after position 3.
    PFuncContext context = barContext({20, 20, 20, 20, 20, 20, 20}, {10, 11, 12, 13, 14, 15, 16},
                                      {12, 13, 14, 15, 16, 17, 18});
    PFuncPtr f = sar(3, 2, 20);
    ASSERT_TRUE(f->Evaluate(context, false));
    const auto& out = f->GetResult()->GetPointArray();
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].index, 3);
    EXPECT_FLOAT_EQ(out[0].value, 10.0f);
    // Each step closes 2 % of the gap to the highest high (20).
    float expected = 10.0f;
    for (std::size_t i = 1; i < out.size(); ++i) {
        expected = static_cast<float>(expected + (20.0L - expected) * 0.02L);
        EXPECT_NEAR(out[i].value, expected, 1e-5) << i;
        EXPECT_EQ(out[i].index, static_cast<int>(i) + 3);
    }
}

// Worked by hand from the rule: the acceleration factor starts at the step, grows by the
// step with every new extreme, stops at the maximum, and a stop the followed extreme no
// longer passes reverses to that extreme with the factor starting again.
TEST(SeriesFunctions, SarAccelerationMaximumAndReversal)
{
    struct Case {
        const char* name;
        int n, step, maximum;
        std::vector<float> high, low, close;
        std::vector<float> expected; // from position n on
    };
    const Case cases[] = {
        // New highs on every bar: factor 0.1, 0.2, then 0.25 (0.3 capped).
        {"acceleration up to the maximum", 2, 10, 25, {10, 11, 12, 13, 14, 15}, {0, 1, 2, 3, 4, 5},
         {5, 6, 7, 8, 9, 10}, {0.0f, 1.2f, 3.56f, 6.17f}},
        // The highs collapse: the highest high of the window (2) is no longer above the
        // stop (5.448), so the stop reverses to 2 and then falls towards the lowest low
        // with the factor back at the step (a low equal to an older one is no new low).
        {"reversal", 2, 10, 20, {10, 11, 12, 13, 2, 1, 1, 1}, {0, 1, 2, 3, 1, 0, 0, 0}, {5, 6, 7, 8, 1, 0, 0, 0},
         {0.0f, 1.2f, 3.56f, 5.448f, 2.0f, 1.8f}},
        // Closes fell: the first output is the highest high, then the stop falls.
        {"falling start", 2, 10, 20, {10, 9, 8, 7}, {8, 7, 6, 5}, {9, 8, 7, 6}, {10.0f, 9.6f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PFuncContext context = barContext(c.high, c.low, c.close);
        PFuncPtr f = sar(c.n, c.step, c.maximum);
        ASSERT_TRUE(f->Evaluate(context, false));
        const auto& out = f->GetResult()->GetPointArray();
        ASSERT_EQ(out.size(), c.expected.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].index, c.n + static_cast<int>(i));
            EXPECT_NEAR(out[i].value, c.expected[i], 1e-4) << "position " << c.n + static_cast<int>(i);
        }
    }
}

TEST(SeriesFunctions, SarFailuresAndShortSeries)
{
    PFuncContext context = barContext({2, 3, 4}, {1, 2, 3}, {1.5f, 2.5f, 3.5f});
    EXPECT_FALSE(sar(0, 2, 20)->Evaluate(context, false));
    EXPECT_FALSE(sar(3, 0, 20)->Evaluate(context, false));
    EXPECT_FALSE(sar(3, 5, 4)->Evaluate(context, false));
    PFuncPtr tooLong = sar(3, 2, 20);
    ASSERT_TRUE(tooLong->Evaluate(context, false));
    EXPECT_TRUE(tooLong->GetResult()->GetPointArray().empty());
    EXPECT_FALSE(sar(3, -1, 20)->Evaluate(context, false)); // maximum below the (unsigned) step
    PFuncPtr negativeWindow = sar(-1, 1, -1);
    ASSERT_TRUE(negativeWindow->Evaluate(context, false));
    EXPECT_TRUE(negativeWindow->GetResult()->GetPointArray().empty());

    // HIGH shorter than the window while CLOSE is long enough: empty, no overrun.
    PFuncContext uneven{{"HIGH", series({1})}, {"LOW", series({1, 1, 1, 1})}, {"CLOSE", series({1, 1, 1, 1})}};
    PFuncPtr f = sar(2, 2, 20);
    ASSERT_TRUE(f->Evaluate(uneven, false));
    EXPECT_TRUE(f->GetResult()->GetPointArray().empty());

    PFuncContext missing{{"HIGH", series({1, 2})}, {"LOW", series({1, 2})}};
    EXPECT_THROW(sar(1, 2, 20)->Evaluate(missing, false), wkl::PTextError);
}


// A wavy series of n points from `firstBar` on: steps of up to 30 / `stepDivisor` up and
// down from `start`, in a pattern that repeats only after 61 points.
PValue wavySeries(std::size_t n, float start, float stepDivisor, int firstBar)
{
    Points p;
    float v = start;
    for (std::size_t i = 0; i < n; ++i) {
        v += static_cast<float>(static_cast<int>((i * 7919u) % 61u) - 30) / stepDivisor;
        p.push_back({firstBar + static_cast<int>(i), v});
    }
    return seriesAt(p);
}

// HHV / LLV of every window is the left fold of its points (v stays when it is above the
// next point for HHV, below for LLV; otherwise the next point takes over, so a NaN is the
// value at its own position and is forgotten at the next), whatever the window length:
// short windows and long ones are worked differently. Ties, NaNs and runs that rise or
// fall for longer than a window.
TEST(SeriesFunctions, WindowExtremesAreTheFoldOfEachWindow)
{
    std::vector<float> values;
    for (int i = 0; i < 400; ++i) {
        const int phase = i / 90;
        float v = phase == 1 ? static_cast<float>(i) : phase == 2 ? static_cast<float>(400 - i)
                                                                  : static_cast<float>((i * 37) % 11);
        if (i % 53 == 7)
            v = std::nanf("");
        if (i % 41 == 5)
            v = i % 2 == 0 ? 0.0f : -0.0f; // equal values of different bits
        values.push_back(v);
    }
    for (int id : {HHV, LLV}) {
        for (int n : {1, 2, 9, 31, 32, 33, 64, 65, 120}) {
            SCOPED_TRACE(std::string(id == HHV ? "HHV" : "LLV") + " N=" + std::to_string(n));
            PValue out;
            ASSERT_TRUE(evaluate(call(id, {series(values), PValue(n)}), out));
            const Points& got = out.GetPointArray();
            ASSERT_EQ(got.size(), values.size() - static_cast<std::size_t>(n) + 1);
            for (std::size_t i = static_cast<std::size_t>(n) - 1; i < values.size(); ++i) {
                float v = values[i + 1 - static_cast<std::size_t>(n)];
                for (std::size_t k = i + 2 - static_cast<std::size_t>(n); k <= i; ++k) {
                    const bool keep = id == HHV ? v > values[k] : v < values[k];
                    if (!keep)
                        v = values[k];
                }
                const PTPoint::PTIndexPoint& p = got[i + 1 - static_cast<std::size_t>(n)];
                ASSERT_EQ(p.index, static_cast<std::int32_t>(i));
                if (std::isnan(v))
                    ASSERT_TRUE(std::isnan(p.value)) << "bar " << i;
                else
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(p.value), std::bit_cast<std::uint32_t>(v)) << "bar " << i;
            }
        }
    }
}

// A standard deviation is the float root of the variance of the same windows (Std of Var,
// StdP of VarP), 0 where the variance is negative or a NaN, bit for bit: series of every
// length around the four roots worked at once and the walk's buffer, cumulative and
// sliding windows, NaNs in the series, and a flat stretch at a price level.
TEST(SeriesFunctions, DeviationsAreTheRootsOfTheirVariances)
{
    struct Pair {
        int deviation;
        int variance;
    };
    for (const Pair pair : {Pair{Std, Var}, Pair{StdP, VarP}})
        for (std::size_t size : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 258u, 259u, 700u})
            for (int window : {0, 2, 3, 20}) {
                SCOPED_TRACE(std::string(pair.deviation == Std ? "Std" : "StdP") + " size " + std::to_string(size) +
                             ", window " + std::to_string(window));
                Points p = wavySeries(size, 1.0842f, 4096.0f, 0).GetPointArray();
                for (std::size_t i = 0; i < p.size(); ++i) {
                    if (i % 97 == 50)
                        p[i].value = std::nanf("");
                    if (i >= 100 && i < 140)
                        p[i].value = 2000.1f;
                }
                const PValue x = seriesAt(p);
                PValue deviation;
                PValue variance;
                const bool ok = evaluate(call(pair.deviation, {x, PValue(window)}), deviation);
                ASSERT_EQ(ok, evaluate(call(pair.variance, {x, PValue(window)}), variance));
                if (!ok)
                    continue;
                const Points& got = deviation.GetPointArray();
                const Points& from = variance.GetPointArray();
                ASSERT_EQ(got.size(), from.size());
                for (std::size_t i = 0; i < got.size(); ++i) {
                    const float v = from[i].value;
                    const float want = v >= 0 ? std::sqrt(v) : 0.0f;
                    ASSERT_EQ(got[i].index, from[i].index);
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(got[i].value), std::bit_cast<std::uint32_t>(want))
                        << "bar " << got[i].index;
                }
            }
}

// Smoothings walked side by side (two under one operator, pairs among a fused chain's
// inputs) give the bits each gives alone: series of different lengths and first bars,
// longer than the walk's buffer, and shorter than the few last points walked alone.
TEST(SeriesFunctions, SmoothingsWalkedTogetherGiveWhatEachGivesAlone)
{
    auto walk = [](std::size_t n, float start, int firstBar) { return wavySeries(n, start, 16.0f, firstBar); };
    auto smoothing = [](int id, const PValue& x, int n) {
        PFuncPtr f = node(id);
        f->AddArg(constant(x));
        f->AddIntArg(n);
        if (id == SMA)
            f->AddIntArg(1);
        return f;
    };
    for (std::size_t sizeA : {0u, 3u, 5u, 700u})
        for (std::size_t sizeB : {2u, 6u, 1000u}) {
            SCOPED_TRACE("sizes " + std::to_string(sizeA) + ", " + std::to_string(sizeB));
            const PValue a = walk(sizeA, 2000.0f, 0);
            const PValue b = walk(sizeB, 1.5f, 40);
            PValue aloneA;
            PValue aloneB;
            ASSERT_TRUE(evaluate(smoothing(EMA, a, 12), aloneA));
            ASSERT_TRUE(evaluate(smoothing(SMA, b, 26), aloneB));
            PFuncPtr apart = node(Sub);
            apart->AddArg(constant(aloneA));
            apart->AddArg(constant(aloneB));
            PValue want;
            ASSERT_TRUE(evaluate(apart, want));

            PFuncPtr together = node(Sub);
            together->AddArg(smoothing(EMA, a, 12));
            together->AddArg(smoothing(SMA, b, 26));
            PValue got;
            ASSERT_TRUE(evaluate(together, got));
            ASSERT_TRUE(sameBits(got, want));
            // Smoothings of expressions pair as well, and give the same bits.
            PFuncPtr ofExpressions = node(Sub);
            ofExpressions->AddArg(smoothing(EMA, a, 12));
            PFuncPtr scaled = node(SMA);
            scaled->AddArg(call(Mul, {b, PValue(1.0f)}));
            scaled->AddIntArg(26);
            scaled->AddIntArg(1);
            ofExpressions->AddArg(scaled);
            PValue viaExpressions;
            ASSERT_TRUE(evaluate(ofExpressions, viaExpressions));
            ASSERT_TRUE(sameValue(viaExpressions, want));
            // And each smoothing of the pair holds its own series.
            const PValue& first = *together->GetArg(0)->GetResult();
            ASSERT_EQ(first.GetPointArray().size(), aloneA.GetPointArray().size());
            for (std::size_t i = 0; i < first.GetPointArray().size(); ++i)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(first.GetPointArray()[i].value),
                          std::bit_cast<std::uint32_t>(aloneA.GetPointArray()[i].value));
        }
}

// A moving average that walks the standard deviation of the same windows alongside gives
// each node the bits it gives alone: short series, windows of 2 and 20 points and one
// longer than the stretch between rebuilds of the running sums, series that cross them.
TEST(SeriesFunctions, MeanAndDeviationWalkedTogetherGiveWhatEachGivesAlone)
{
    auto walk = [](std::size_t n) { return wavySeries(n, 1.0842f, 4096.0f, 3); };
    for (std::size_t size : {1u, 2u, 19u, 20u, 700u, 9000u})
        for (int window : {2, 20, 5000}) {
            SCOPED_TRACE("size " + std::to_string(size) + ", window " + std::to_string(window));
            const PValue x = walk(size);
            PValue mean;
            PValue deviation;
            const bool meanOk = evaluate(call(MA, {x, PValue(window)}), mean);
            const bool deviationOk = evaluate(call(Std, {x, PValue(window)}), deviation);

            PFuncPtr ma = call(MA, {x, PValue(window)});
            PFuncPtr std = call(Std, {x, PValue(window)});
            static_cast<PFunc_MA*>(ma.Get())->SetDeviationAlongside(std);
            PFuncContext context;
            context[kPassName] = PValue(0);
            ASSERT_EQ(ma->Evaluate(context, false), meanOk);
            ASSERT_EQ(std->Evaluate(context, false), deviationOk);
            if (meanOk) {
                ASSERT_TRUE(sameBits(*ma->GetResult(), mean));
            }
            if (deviationOk) {
                ASSERT_TRUE(sameBits(*std->GetResult(), deviation));
            }
        }
}

// Deviations walked ahead are taken only for the series object, window and pass they
// were walked for: otherwise the deviation node walks its own.
TEST(SeriesFunctions, DeviationWalkedAheadIsTakenOnlyForItsSeriesWindowAndPass)
{
    Points p;
    for (int i = 0; i < 300; ++i)
        p.push_back({i, 2000.0f + static_cast<float>((i * 37) % 23)});
    const PValue x = seriesAt(p);
    for (Points::value_type& point : p)
        point.value += 1.0f;
    const PValue other = seriesAt(p);
    struct Row {
        const char* name;
        PValue deviationOf;
        int deviationWindow;
        bool newPass;
    };
    const std::vector<Row> rows = {
        {"another series", other, 20, false},
        {"another window", x, 21, false},
        {"a later pass", x, 20, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PValue want;
        ASSERT_TRUE(evaluate(call(Std, {row.deviationOf, PValue(row.deviationWindow)}), want));
        PFuncPtr ma = call(MA, {x, PValue(20)});
        PFuncPtr std = call(Std, {row.deviationOf, PValue(row.deviationWindow)});
        static_cast<PFunc_MA*>(ma.Get())->SetDeviationAlongside(std);
        PFuncContext context;
        context[kPassName] = PValue(0);
        ASSERT_TRUE(ma->Evaluate(context, false));
        if (row.newPass)
            context[kPassName] = PValue(0);
        ASSERT_TRUE(std->Evaluate(context, false));
        const Points& got = std->GetResult()->GetPointArray();
        ASSERT_EQ(got.size(), want.GetPointArray().size());
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(got[i].value),
                      std::bit_cast<std::uint32_t>(want.GetPointArray()[i].value))
                << "point " << i;
    }
}

// A sum that writes the difference of the same operands alongside (a channel's two bands)
// gives both nodes the bits each gives alone: operands of different lengths and first
// bars, longer than the loop's buffer, and one with gaps in its bars. The difference
// takes the points only for the operand objects and pass they were written for;
// otherwise it works its own.
TEST(SeriesFunctions, SumAndDifferenceOfTheSameOperandsGiveWhatEachGivesAlone)
{
    const PValue x = wavySeries(700, 2000.0f, 16.0f, 0);
    const PValue y = wavySeries(650, 1.5f, 16.0f, 30);
    const PValue shortX = wavySeries(1, 3.0f, 16.0f, 4);
    const PValue shortY = wavySeries(3, 2.0f, 16.0f, 3);
    const PValue gappy = seriesAt({{2, 1.25f}, {5, 2.5f}, {9, 3.75f}, {40, 5.0f}});
    const PValue otherX = wavySeries(700, 2100.0f, 16.0f, 0);
    struct Row {
        const char* name;
        PValue a, b;                     // the sum's operands
        PValue differenceA, differenceB; // the difference's
        bool newPass;
    };
    const std::vector<Row> rows = {
        {"long operands", x, y, x, y, false},
        {"short operands", shortX, shortY, shortX, shortY, false},
        {"one with gaps", x, gappy, x, gappy, false},
        {"another left operand", x, y, otherX, y, false},
        {"another right operand", x, y, x, x, false},
        {"a new pass", x, y, x, y, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PValue wantSum;
        PValue wantDifference;
        ASSERT_TRUE(evaluate(call(Add, {row.a, row.b}), wantSum));
        ASSERT_TRUE(evaluate(call(Sub, {row.differenceA, row.differenceB}), wantDifference));
        PFuncPtr sum = call(Add, {row.a, row.b});
        PFuncPtr difference = call(Sub, {row.differenceA, row.differenceB});
        static_cast<PFunc_Add*>(sum.Get())->SetDifferenceAlongside(difference);
        PFuncContext context;
        context[kPassName] = PValue(0);
        ASSERT_TRUE(sum->Evaluate(context, false));
        if (row.newPass)
            context[kPassName] = PValue(0);
        ASSERT_TRUE(difference->Evaluate(context, false));
        ASSERT_TRUE(sameBits(*sum->GetResult(), wantSum));
        ASSERT_TRUE(sameBits(*difference->GetResult(), wantDifference));
    }
}

// A difference of two smoothings of one series that smooths the difference alongside
// (as MACD's DEA reads its DIFF) gives every node the bits it gives alone: series of
// 0, 1 and a few points (the last few positions keep their states), and long ones.
// The smoothing of the difference takes the walked points only for the difference
// object, weight and pass they were walked for; otherwise it smooths what it reads.
TEST(SeriesFunctions, DifferenceSmoothedAlongsideGivesWhatEachGivesAlone)
{
    auto walk = [](std::size_t n, float start) { return wavySeries(n, start, 64.0f, 2); };
    enum class Then { Nothing, OtherSeries, OtherWeight, NewPassChangedInPlace };
    struct Row {
        const char* name;
        std::size_t size;
        Then then;
    };
    const std::vector<Row> rows = {
        {"empty", 0, Then::Nothing},
        {"one point", 1, Then::Nothing},
        {"four points", 4, Then::Nothing},
        {"five points", 5, Then::Nothing},
        {"long", 9000, Then::Nothing},
        {"another series read", 300, Then::OtherSeries},
        {"another weight", 300, Then::OtherWeight},
        {"a later pass, the difference changed in place", 300, Then::NewPassChangedInPlace},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PValue x = walk(row.size, 1.0842f);
        PValue fast;
        PValue slow;
        ASSERT_TRUE(evaluate(call(EMA, {x, PValue(12)}), fast));
        ASSERT_TRUE(evaluate(call(EMA, {x, PValue(26)}), slow));
        PValue difference;
        ASSERT_TRUE(evaluate(call(Sub, {fast, slow}), difference));

        PFuncPtr a = call(EMA, {x, PValue(12)});
        PFuncPtr b = call(EMA, {x, PValue(26)});
        PFuncPtr sub = node(Sub);
        sub->AddArg(a);
        sub->AddArg(b);
        PFuncPtr smoothing = node(EMA);
        smoothing->AddVarArg("DIFF");
        smoothing->AddVarArg("M");
        static_cast<PFunc_Sub*>(sub.Get())->SetSmoothingAlongside(smoothing);
        PFuncContext context;
        context[kPassName] = PValue(0);
        context["M"] = PValue(9);
        ASSERT_TRUE(sub->Evaluate(context, false));
        ASSERT_TRUE(sameBits(*a->GetResult(), fast));
        ASSERT_TRUE(sameBits(*b->GetResult(), slow));
        ASSERT_TRUE(sameBits(*sub->GetResult(), difference));

        context["DIFF"] = *sub->GetResult();
        switch (row.then) {
        case Then::Nothing:
            break;
        case Then::OtherSeries:
            context["DIFF"] = walk(row.size, 3.5f);
            break;
        case Then::OtherWeight:
            context["M"] = PValue(10);
            break;
        case Then::NewPassChangedInPlace:
            context[kPassName] = PValue(0);
            for (auto& p : context["DIFF"].GetPointArray())
                p.value += 0.25f;
            break;
        }
        PValue want;
        ASSERT_TRUE(evaluate(call(EMA, {context["DIFF"], context["M"]}), want));
        ASSERT_TRUE(smoothing->Evaluate(context, false));
        ASSERT_TRUE(sameBits(*smoothing->GetResult(), want));
    }
}

// The walk of a difference of two smoothings also writes the difference of that
// difference and its smoothing (MACD's DIFF - DEA) for a later node that subtracts the
// two lines: that node gives the bits it gives alone, taking the walked points only for
// the two result objects and the pass they were written for; otherwise it works its own.
TEST(SeriesFunctions, SpreadOfDifferenceAndItsSmoothingWalkedAheadGivesWhatItGivesAlone)
{
    auto walk = [](std::size_t n, float start) { return wavySeries(n, start, 64.0f, 2); };
    enum class Then { Nothing, OtherSmoothingRead, OtherDifferenceRead, NewPassChangedInPlace };
    struct Row {
        const char* name;
        std::size_t size;
        Then then;
    };
    const std::vector<Row> rows = {
        {"empty", 0, Then::Nothing},
        {"one point", 1, Then::Nothing},
        {"five points", 5, Then::Nothing},
        {"long", 9000, Then::Nothing},
        {"another smoothing read", 300, Then::OtherSmoothingRead},
        {"another difference read", 300, Then::OtherDifferenceRead},
        {"a later pass, the smoothing changed in place", 300, Then::NewPassChangedInPlace},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PValue x = walk(row.size, 1.0842f);
        PFuncPtr sub = node(Sub);
        sub->AddArg(call(EMA, {x, PValue(12)}));
        sub->AddArg(call(EMA, {x, PValue(26)}));
        PFuncPtr smoothing = node(EMA);
        smoothing->AddVarArg("DIFF");
        smoothing->AddVarArg("M");
        PFuncPtr spread = node(Sub);
        spread->AddVarArg("DIFF");
        spread->AddVarArg("DEA");
        static_cast<PFunc_Sub*>(sub.Get())->SetSmoothingAlongside(smoothing);
        static_cast<PFunc_Sub*>(sub.Get())->SetSpreadAlongside(spread);
        PFuncContext context;
        context[kPassName] = PValue(0);
        context["M"] = PValue(9);
        ASSERT_TRUE(sub->Evaluate(context, false));
        context["DIFF"] = *sub->GetResult();
        ASSERT_TRUE(smoothing->Evaluate(context, false));
        context["DEA"] = *smoothing->GetResult();
        switch (row.then) {
        case Then::Nothing:
            break;
        case Then::OtherSmoothingRead:
            context["DEA"] = walk(row.size, 2.5f);
            break;
        case Then::OtherDifferenceRead:
            context["DIFF"] = walk(row.size, 3.5f);
            break;
        case Then::NewPassChangedInPlace:
            context[kPassName] = PValue(0);
            for (auto& p : context["DEA"].GetPointArray())
                p.value += 0.25f;
            break;
        }
        PValue want;
        ASSERT_TRUE(evaluate(call(Sub, {context["DIFF"], context["DEA"]}), want));
        ASSERT_TRUE(spread->Evaluate(context, false));
        ASSERT_TRUE(sameBits(*spread->GetResult(), want));
    }
}

} // namespace

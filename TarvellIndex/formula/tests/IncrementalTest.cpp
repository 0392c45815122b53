// Recalculation from the first changed bar must give what a full evaluation gives, for
// every kind of node: series with gaps, two series on different bars, windows of 0, 1, 2
// and 20 points, and histories that cross the points where running sums are rebuilt.
#include "FormulaTestUtil.h"

#include "PFusedFunc.h"
#include "Pfunc_sumavr.h"

#include <cstring>
#include <functional>
#include <random>

namespace {

using namespace formula_test;

using Build = std::function<PFuncPtr()>;

PFuncPtr var(const char* name)
{
    return PFuncPtr(new PVarFunc(name));
}

PFuncPtr op(int id, std::vector<PFuncPtr> args)
{
    PFuncPtr f = node(id);
    for (auto& a : args)
        f->AddArg(a);
    return f;
}

PFuncPtr num(int v)
{
    return constant(PValue(v));
}

PFuncPtr real(float v)
{
    return constant(PValue(v));
}

struct Case {
    const char* name;
    Build build;
};

std::vector<Case> cases()
{
    std::vector<Case> c = {
        {"Minus", [] { return op(Minus, {var("X")}); }},
        {"Abs", [] { return op(Abs, {op(Sub, {var("X"), real(2000)})}); }},
        {"IntPart", [] { return op(IntPart, {var("X")}); }},
        {"Not", [] { return op(Not, {op(Greater, {var("X"), var("Y")})}); }},
        {"AddNumber", [] { return op(Add, {var("X"), real(2.5f)}); }},
        {"NumberSub", [] { return op(Sub, {num(3), var("X")}); }},
        {"MulSeries", [] { return op(Mul, {var("X"), var("Y")}); }},
        {"DivSeries", [] { return op(Div, {var("X"), op(Sub, {var("Y"), real(2000)})}); }},
        {"Greater", [] { return op(Greater, {var("X"), var("Y")}); }},
        {"LessNumber", [] { return op(Less, {var("X"), real(2000)}); }},
        {"NumberNotLess", [] { return op(NotLess, {real(2000), var("Y")}); }},
        {"Equal", [] { return op(Equal, {op(IntPart, {var("X")}), op(IntPart, {var("Y")})}); }},
        {"AndFlags", [] { return op(And, {op(Greater, {var("X"), var("Y")}), op(Less, {var("X"), real(2001)})}); }},
        {"OrFlag", [] { return op(Or, {op(Greater, {var("X"), var("Y")}), constant(flag(false))}); }},
        {"AddFlags", [] { return op(Add, {op(Greater, {var("X"), var("Y")}), op(Less, {var("X"), var("Y")})}); }},
        {"IfSeries", [] { return op(If, {op(Greater, {var("X"), var("Y")}), var("X"), var("Y")}); }},
        {"IfNumber", [] { return op(If, {op(Greater, {var("X"), var("Y")}), num(1), var("X")}); }},
        {"IfFlags", [] { return op(If, {op(Greater, {var("X"), var("Y")}), op(Less, {var("X"), real(2000)}), constant(flag(true))}); }},
        {"MinThree", [] { return op(Min, {var("X"), var("Y"), real(2000)}); }},
        {"MaxZero", [] { return op(Max, {op(Sub, {var("X"), var("Y")}), num(0)}); }},
        {"Ref", [] { return op(Ref, {var("X"), var("N")}); }},
        {"DmaSeries", [] { return op(DMA, {var("X"), op(Div, {op(Abs, {op(Sub, {var("Y"), real(2000)})}), real(100)})}); }},
        {"DmaConstant", [] { return op(DMA, {var("X"), real(0.3f)}); }},
        {"Ema", [] { return op(EMA, {var("X"), var("N")}); }},
        {"Sma", [] { return op(SMA, {var("X"), var("N"), num(1)}); }},
    };
    for (int id : {Sum, MA, HHV, LLV, AveDev, DevSq, Std, StdP, Var, VarP}) {
        c.push_back({"Window", [id] { return op(id, {var("X"), var("N")}); }});
    }
    // Nested windows: a window over a result that itself changes from a bar on.
    c.push_back({"StdOfEma", [] { return op(Std, {op(EMA, {var("X"), var("N")}), num(5)}); }});
    c.push_back({"HhvOfMa", [] { return op(HHV, {op(MA, {var("Y"), num(3)}), var("N")}); }});
    // Two smoothings under one operator walk side by side when both compute in full.
    c.push_back({"EmaPair", [] { return op(Sub, {op(EMA, {var("X"), var("N")}), op(EMA, {var("X"), num(5)})}); }});
    c.push_back({"SmaPairTwoSeries", [] {
                     return op(Sub, {op(SMA, {var("X"), var("N"), num(1)}), op(SMA, {var("Y"), num(7), num(2)})});
                 }});
    c.push_back({"SmaPairFused", [] {
                     return PFusedFunc::Fuse(op(Mul, {op(Div, {op(SMA, {op(Sub, {var("X"), real(2000)}), num(6), num(1)}),
                                                               op(SMA, {var("X"), var("N"), num(1)})}),
                                                      op(Div, {op(EMA, {var("Y"), num(9)}), op(EMA, {var("X"), num(4)})})}));
                 }});
    // Smoothings of expressions (the gains and moves of a one-line RSI) walk side by
    // side too; a smoothing of its partner does not pair with it.
    c.push_back({"SmaPairOfExpressions", [] {
                     auto move = [] { return op(Sub, {var("X"), op(Ref, {var("X"), num(1)})}); };
                     return op(Div, {op(SMA, {op(Max, {move(), num(0)}), var("N"), num(1)}),
                                     op(SMA, {op(Abs, {move()}), var("N"), num(1)})});
                 }});
    c.push_back({"SmoothingOfItsPartner", [] {
                     PFuncPtr ema = op(EMA, {var("X"), var("N")});
                     return op(Sub, {ema, op(EMA, {op(Add, {ema, var("Y")}), num(5)})});
                 }});
    // A moving average that walks the deviation of the same windows alongside when it
    // computes in full, the deviation taking those points later in the pass.
    c.push_back({"MaWithStdAlongside", [] {
                     PFuncPtr ma = op(MA, {var("X"), var("N")});
                     PFuncPtr std = op(Std, {var("X"), var("N")});
                     static_cast<PFunc_MA*>(ma.Get())->SetDeviationAlongside(std);
                     return op(Sub, {ma, std});
                 }});
    return c;
}

// A series over bars 0.. with some bars left out.
struct Walk {
    Points points;
    int nextBar = 0;
    double level = 2000;

    void append(std::mt19937& rng, int gapOneIn)
    {
        std::uniform_int_distribution<int> gap(0, gapOneIn);
        std::normal_distribution<double> move(0.0, 0.7);
        nextBar += gap(rng) == 0 ? 2 : 1;
        level += move(rng);
        points.push_back({nextBar - 1, static_cast<float>(std::round(level * 100) / 100)});
    }
};

class IncrementalNode : public ::testing::TestWithParam<int> {};

TEST_P(IncrementalNode, RecalculationEqualsFullEvaluation)
{
    const std::vector<Case> all = cases();
    const std::size_t which = static_cast<std::size_t>(GetParam()) % all.size();
    const int window = std::vector<int>{20, 0, 1, 2}[static_cast<std::size_t>(GetParam()) / all.size()];
    const Case& c = all[which];
    std::mt19937 rng(static_cast<std::uint32_t>(GetParam()) + 17u);
    Walk x;
    Walk y;
    for (int i = 0; i < 4060; ++i) {
        x.append(rng, 9);
        y.append(rng, 5);
    }
    PFuncContext context;
    PValue xs;
    xs.NewPointArray() = x.points;
    PValue ys;
    ys.NewPointArray() = y.points;
    context["X"] = xs;
    context["Y"] = ys;
    context["N"] = PValue(window);
    // Each pass has its own mark, as the calculator gives it.
    context[kPassName] = PValue(0);
    PFuncPtr live = c.build();
    const bool firstOk = live->Recalculate(context, false, {});

    std::uniform_int_distribution<int> kind(0, 99);
    std::normal_distribution<float> tick(0.0f, 0.3f);
    for (int step = 0; step < 160 && !HasFatalFailure(); ++step) {
        PFuncChanges changes;
        auto change = [&changes](const char* name, int bar) {
            auto it = changes.find(name);
            changes[name] = it == changes.end() ? bar : std::min(it->second, bar);
        };
        for (auto* w : {&x, &y}) {
            const char* name = w == &x ? "X" : "Y";
            Points& p = (w == &x ? xs : ys).GetPointArray();
            const int k = kind(rng);
            if (k < 40) { // a tick on the newest point
                p.back().value += tick(rng);
                change(name, p.back().index);
            } else if (k < 75) { // a new point
                w->points = p;
                w->append(rng, w == &x ? 9 : 5);
                p.push_back(w->points.back());
                change(name, p.back().index);
            } else if (k < 82) { // an older point corrected
                auto& q = p[static_cast<std::size_t>(kind(rng)) * (p.size() - 1) / 100];
                q.value += tick(rng);
                change(name, q.index);
            } else if (k < 86 && p.size() > 1) { // the newest point withdrawn
                change(name, p.back().index);
                p.pop_back();
                w->nextBar = p.back().index + 1;
            }
        }
        if (kind(rng) < 3) // a parameter set again: a new object, everything computes again
            context["N"] = PValue(window);
        context[kPassName] = PValue(0);
        const bool ok = live->Recalculate(context, false, changes);
        context[kPassName] = PValue(0);
        PFuncPtr fresh = c.build();
        const bool want = fresh->Evaluate(context, false);
        ASSERT_EQ(ok, want) << c.name << " window " << window << " step " << step;
        if (want) {
            ASSERT_TRUE(sameBits(*live->GetResult(), *fresh->GetResult()))
                << c.name << " window " << window << " step " << step << " (first pass " << firstOk << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryNode, IncrementalNode, ::testing::Range(0, static_cast<int>(cases().size()) * 4));

// Fused chains over series without gaps (so that they are worked as one node) with
// numbers among their operands: a continued pass of one bar, of a few new bars, or from
// an older bar across several blocks gives what a full evaluation gives.
TEST(Incremental, ContinuedFusedChainsEqualFullEvaluation)
{
    const std::vector<Case> chains = {
        {"NumbersOnBothSides",
         [] { return PFusedFunc::Fuse(op(Mul, {op(Add, {var("X"), real(2.5f)}), op(Sub, {num(3), var("Y")})})); }},
        {"IfOfNumberAndSeries",
         [] {
             return PFusedFunc::Fuse(
                 op(If, {op(Greater, {var("X"), var("Y")}), num(1), op(Abs, {op(Sub, {var("X"), real(2000)})})}));
         }},
        {"FlagsWithANumber",
         [] { return PFusedFunc::Fuse(op(And, {op(Greater, {var("X"), var("Y")}), op(Less, {var("X"), real(2001)})})); }},
        {"MaxOfNumberFirst", [] { return PFusedFunc::Fuse(op(Max, {num(0), op(Sub, {var("X"), var("Y")})})); }},
    };
    for (const Case& c : chains) {
        std::mt19937 rng(29u);
        std::normal_distribution<float> move(0.0f, 0.7f);
        Points x;
        Points y;
        float level = 2000;
        auto append = [&] {
            level += move(rng);
            const auto bar = static_cast<std::int32_t>(x.size());
            x.push_back({bar, level});
            y.push_back({bar, level + move(rng)});
        };
        for (int i = 0; i < 1500; ++i)
            append();
        PFuncContext context;
        context["X"] = seriesAt(x);
        context["Y"] = seriesAt(y);
        context[kPassName] = PValue(0);
        PFuncPtr live = c.build();
        ASSERT_TRUE(live->Recalculate(context, false, {})) << c.name;
        std::uniform_int_distribution<int> kind(0, 9);
        for (int step = 0; step < 60; ++step) {
            Points& xs = context["X"].GetPointArray();
            Points& ys = context["Y"].GetPointArray();
            int from = 0;
            const int k = kind(rng);
            if (k < 4) { // a tick on the newest bar
                xs.back().value += move(rng);
                from = xs.back().index;
            } else if (k < 8) { // one to three new bars
                from = static_cast<int>(xs.size());
                for (int n = 0; n <= k - 4 && n < 3; ++n) {
                    x = xs;
                    y = ys;
                    append();
                    xs.push_back(x.back());
                    ys.push_back(y.back());
                }
            } else { // an older bar corrected: the pass spans several blocks
                from = static_cast<int>(xs.size()) - 1 - std::uniform_int_distribution<int>(300, 1200)(rng);
                ys[static_cast<std::size_t>(from)].value += move(rng);
            }
            const PFuncChanges changes = {{"X", from}, {"Y", from}};
            context[kPassName] = PValue(0);
            ASSERT_TRUE(live->Recalculate(context, false, changes)) << c.name << " step " << step;
            context[kPassName] = PValue(0);
            PFuncPtr fresh = c.build();
            ASSERT_TRUE(fresh->Evaluate(context, false)) << c.name << " step " << step;
            ASSERT_TRUE(sameBits(*live->GetResult(), *fresh->GetResult())) << c.name << " step " << step;
        }
    }
}

// A result that does not depend on anything that changed is left as it is.
TEST(Incremental, UnchangedArgumentsLeaveTheResult)
{
    PFuncContext context;
    context["X"] = series({1, 2, 3, 4, 5});
    context["N"] = PValue(2);
    PFuncPtr f = op(MA, {var("X"), var("N")});
    ASSERT_TRUE(f->Recalculate(context, false, {}));
    EXPECT_EQ(f->GetChangedFrom(), kChangedAll);
    const PTypeBase* object = f->GetResult()->GetObjectPtr();
    ASSERT_TRUE(f->Recalculate(context, false, {}));
    EXPECT_EQ(f->GetChangedFrom(), kUnchanged);
    EXPECT_EQ(f->GetResult()->GetObjectPtr(), object);
    // A plain evaluation in between: the next recalculation starts over.
    ASSERT_TRUE(f->Evaluate(context, false));
    context["X"].GetPointArray().back().value = 7;
    ASSERT_TRUE(f->Recalculate(context, false, {{"X", 4}}));
    EXPECT_EQ(f->GetChangedFrom(), kChangedAll);
    EXPECT_TRUE(sameValue(*f->GetResult(), series({1.5f, 2.5f, 3.5f, 5.5f}, 1)));
}

} // namespace

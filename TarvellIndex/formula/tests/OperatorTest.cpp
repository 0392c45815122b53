/*
 * Checks the arithmetic, comparison, logic and conditional functions by building small nodes over
 * constant arguments and evaluating them. A table of cases covers result types, failures and the
 * pairing of bars, while a generated sweep compares series arithmetic bit by bit with plain float
 * operations. Two further tests look at what values alone cannot show: whether a chosen branch is
 * passed on as the same object, and whether a right argument is still evaluated after the left
 * one.
 */
#include "FormulaTestUtil.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

using namespace formula_test;

namespace {

// One row of the table. When succeeds is false, expected is not looked at, so such rows leave it
// empty.
struct OperatorCase {
    const char* name;
    int id;
    std::vector<PValue> args;
    bool succeeds;
    PValue expected;
};

PValue flt(float f) { return PValue(f); }

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The expected type counts as much as the value, because sameValue compares types first: 6 / 3
// must be int 2, and 7 / 2 must be float 3.5. Division by zero fails between two numbers, but with
// a series on either side it only drops the bar: 1 / {2, 0, 4} keeps bars 0 and 2.
std::vector<OperatorCase> operatorCases()
{
    // This series covers bars 0 to 9 and the next one bars 5 to 14, so a result has only bars 5 to
    // 9. Their sum starts with 5 + 10 = 15 and ends with 9 + 14 = 23.
    const PValue s0to9 = series({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    const PValue s5to14 = series({10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, 5);
    // In the If rows with a flag series, a bar needs a point in the branch its flag picks. With
    // flags T, F, F, the number 7 and an else series at bars 0 and 2, bar 0 gives 7, bar 1 is
    // dropped and bar 2 gives 8. In the NaN rows Less and NotGreater are true while NotLess and
    // Greater are false, so each comparison stays the opposite of its negation.
    return {
        // Arithmetic on numbers: ints stay ints where exact.
        {"int add", Add, {PValue(2), PValue(3)}, true, PValue(5)},
        {"int+float", Add, {PValue(2), flt(0.5f)}, true, flt(2.5f)},
        {"int overflow gives float", Add, {PValue(INT_MAX), PValue(1)}, true, flt(2147483648.0f)},
        {"int mul overflow gives float", Mul, {PValue(65536), PValue(65536)}, true, flt(4294967296.0f)},
        {"int div inexact gives float", Div, {PValue(7), PValue(2)}, true, flt(3.5f)},
        {"int div exact gives int", Div, {PValue(6), PValue(3)}, true, PValue(2)},
        {"int div negative exact", Div, {PValue(-6), PValue(3)}, true, PValue(-2)},
        {"int min / -1 gives float", Div, {PValue(INT_MIN), PValue(-1)}, true, flt(2147483648.0f)},
        {"int div by zero fails", Div, {PValue(1), PValue(0)}, false, {}},
        {"float div by tiny fails", Div, {flt(1.0f), flt(1e-11f)}, false, {}},
        {"float div", Div, {flt(1.0f), flt(4.0f)}, true, flt(0.25f)},
        // The nearest float to 1e-10 lies just above it: it divides; the float below and
        // its negatives do not.
        {"series div at the tiny bound", Div,
         {series({1, 1, 1, 1}), series({1e-10f, std::nextafter(1e-10f, 0.0f), -std::nextafter(1e-10f, 0.0f), -1e-10f})},
         true, seriesAt({{0, 1.0f / 1e-10f}, {3, 1.0f / -1e-10f}})},
        {"series div by zero drops points", Div, {series({1, 2}), PValue(0)}, true, series({})},
        {"number / series drops zero divisors", Div, {PValue(1), series({2, 0, 4})}, true,
         seriesAt({{0, 0.5f}, {2, 0.25f}})},
        {"series - number keeps places", Sub, {series({5, 6}), PValue(1)}, true, series({4, 5})},
        {"number - series keeps places", Sub, {PValue(1), series({5, 6})}, true, series({-4, -5})},
        {"series aligned at shared bars", Add, {s0to9, s5to14}, true, series({15, 17, 19, 21, 23}, 5)},
        {"series with gaps", Mul, {seriesAt({{0, 2}, {2, 3}, {4, 4}}), seriesAt({{1, 9}, {2, 10}, {4, 10}})}, true,
         seriesAt({{2, 30}, {4, 40}})},
        {"minus int", Minus, {PValue(4)}, true, PValue(-4)},
        {"minus int min fails", Minus, {PValue(INT_MIN)}, false, {}},
        {"minus series", Minus, {series({1, -2})}, true, series({-1, 2})},
        {"minus flag fails", Minus, {flag(true)}, false, {}},
        {"not int fails", Not, {PValue(1)}, false, {}},
        {"not flags", Not, {flagSeries({{3, true}, {4, false}})}, true, flagSeries({{3, false}, {4, true}})},
        // Comparisons.
        {"int equal", Equal, {PValue(1), PValue(1)}, true, flag(true)},
        {"int 1 equals float 1.0", Equal, {PValue(1), flt(1.0f)}, true, flag(true)},
        {"floats within 1e-10 equal", Equal, {flt(1e-11f), flt(0.0f)}, true, flag(true)},
        {"floats a step apart differ", Equal, {flt(1.0f), flt(std::nextafter(1.0f, 2.0f))}, true, flag(false)},
        {"not equal of equal floats", NotEqual, {flt(1e-11f), flt(0.0f)}, true, flag(false)},
        {"greater series/number: one flag per point", Greater, {series({1, 5, 3}), PValue(3)}, true,
         flagSeries({{0, false}, {1, true}, {2, false}})},
        {"less number/series keeps places", Less, {PValue(3), series({1, 5})}, true,
         flagSeries({{0, false}, {1, true}})},
        {"comparison of series at shared bars", NotLess, {s0to9, s5to14}, true,
         flagSeries({{5, false}, {6, false}, {7, false}, {8, false}, {9, false}})},
        {"NaN not greater is true", NotGreater, {flt(kNaN), flt(1.0f)}, true, flag(true)},
        {"NaN greater is false", Greater, {flt(kNaN), flt(1.0f)}, true, flag(false)},
        {"NaN less is true", Less, {flt(kNaN), flt(1.0f)}, true, flag(true)},
        {"NaN not less is false", NotLess, {flt(kNaN), flt(1.0f)}, true, flag(false)},
        {"NaN equal is false", Equal, {flt(kNaN), flt(kNaN)}, true, flag(false)},
        // Logic.
        {"and of ints fails", And, {PValue(1), PValue(1)}, false, {}},
        {"and of flag and float series fails", And, {flag(true), series({1})}, false, {}},
        {"or of flags", Or, {flag(false), flag(true)}, true, flag(true)},
        {"and flag with flag series", And, {flag(true), flagSeries({{0, true}, {1, false}})}, true,
         flagSeries({{0, true}, {1, false}})},
        {"or flag series at shared bars", Or, {flagSeries({{0, false}, {1, false}}), flagSeries({{1, true}, {2, true}})},
         true, flagSeries({{1, true}})},
        {"add of flags fails", Add, {flag(true), flag(true)}, false, {}},
        {"add of series and flag series fails", Add, {series({1}), flagSeries({{0, true}})}, false, {}},
        {"and of number and series fails", And, {PValue(1), series({1})}, false, {}},
        // Conditional.
        {"if flag picks then", If, {flag(true), PValue(1), series({2})}, true, PValue(1)},
        {"if flag picks else", If, {flag(false), PValue(1), series({2})}, true, series({2})},
        {"if flags with two numbers", If, {flagSeries({{0, true}, {1, false}}), PValue(1), flt(2.5f)}, true,
         seriesAt({{0, 1.0f}, {1, 2.5f}})},
        {"if flags: int then, sparse else series", If,
         {flagSeries({{0, true}, {1, false}, {2, false}}), PValue(7), seriesAt({{0, 9}, {2, 8}})}, true,
         seriesAt({{0, 7.0f}, {2, 8.0f}})},
        {"if flags: series then missing a bar", If,
         {flagSeries({{0, true}, {1, true}, {2, false}}), seriesAt({{1, 5}}), PValue(0)}, true,
         seriesAt({{1, 5.0f}, {2, 0.0f}})},
        {"if flags with two series", If,
         {flagSeries({{1, true}, {2, false}, {3, true}}), seriesAt({{1, 1}, {3, 3}}), seriesAt({{0, 10}, {3, 30}})},
         true, seriesAt({{1, 1.0f}, {3, 3.0f}})},
        {"if flags with flag branches", If,
         {flagSeries({{0, true}, {1, false}}), flag(true), flagSeries({{1, true}})}, true,
         flagSeries({{0, true}, {1, true}})},
        {"if flags mixing flag and number fails", If, {flagSeries({{0, true}}), flag(true), PValue(1)}, false, {}},
        {"if with number condition fails", If, {PValue(1), PValue(1), PValue(2)}, false, {}},
    };
}

TEST(Operators, CaseTable)
{
    for (const OperatorCase& c : operatorCases()) {
        SCOPED_TRACE(c.name);
        PValue out;
        const bool ok = evaluate(call(c.id, c.args), out);
        // A wrong success flag ends the whole test at this row, while a wrong value further down
        // is recorded and the loop goes on.
        ASSERT_EQ(ok, c.succeeds);
        if (ok) {
            EXPECT_TRUE(sameValue(out, c.expected));
        }
    }
}

// Sums, differences and products of series take the bits of one float operation per bar,
// at every length and offset (blocks of points, odd tails) and for every kind of float
// (signed zeros, subnormals, infinities, NaN, large and tiny values).
TEST(Operators, SeriesArithmeticGivesOneFloatOperationPerBar)
{
    const float special[] = {0.0f, -0.0f, 1.0f, -2.5f, 1e-40f, -1e-45f, 3e38f, -3e38f,
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), kNaN,
                             1.08f, 2000.25f, 1e-30f};
    // Gives the same value for the same i and salt on every run, so a failure can be repeated. The
    // product wraps modulo 2^32, which is well defined for unsigned ints. A top hex digit of h
    // below 5 picks a special value, otherwise the result lies between -5000 and about 9286. For i
    // = 0 and salt 17, h is 17 and the pick is 0.0f; for i = 1 the result is about 3021.29.
    auto valueAt = [&](std::size_t i, std::uint32_t salt) {
        const std::uint32_t h = static_cast<std::uint32_t>(i) * 2654435761u + salt;
        return (h >> 28) < 5 ? special[(h >> 8) % std::size(special)] : static_cast<float>(h % 100003) / 7.0f - 5000.0f;
    };
    // Any id other than Add and Sub is taken as a product, so a new id in the loop below needs its
    // own branch here.
    auto apply = [](int id, float a, float b) { return id == Add ? a + b : id == Sub ? a - b : a * b; };
    for (const int id : {Add, Sub, Mul}) {
        for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{255},
                                         std::size_t{256}, std::size_t{257}, std::size_t{600}}) {
            // A shift at least as large as the length leaves no shared bar, so an evaluation that
            // succeeds with an empty series is covered too.
            for (const int shift : {0, 1, 5}) {
                SCOPED_TRACE(::testing::Message() << "op " << id << " length " << length << " shift " << shift);
                std::vector<float> xs(length);
                std::vector<float> ys(length);
                for (std::size_t i = 0; i < length; ++i) {
                    xs[i] = valueAt(i, 17);
                    ys[i] = valueAt(i, 91);
                }
                // y starts `shift` bars later: the common bars pair up.
                PValue out;
                ASSERT_TRUE(evaluate(call(id, {series(xs, 3), series(ys, 3 + shift)}), out));
                const Points& got = out.GetPointArray();
                // The comparison comes first because length is unsigned: 3 - 5 would wrap to a
                // huge count instead of giving 0. Length 600 with shift 5 leaves 595 bars.
                const std::size_t common = length > static_cast<std::size_t>(shift) ? length - shift : 0;
                ASSERT_EQ(got.size(), common);
                for (std::size_t i = 0; i < common; ++i) {
                    ASSERT_EQ(got[i].index, 3 + shift + static_cast<int>(i));
                    // x starts at bar 3 and y at bar 3 + shift, so y's point i meets x's point i +
                    // shift. Comparing bits lets a NaN match the same NaN and tells 0 from -0,
                    // which == would not do.
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(got[i].value),
                              std::bit_cast<std::uint32_t>(apply(id, xs[i + shift], ys[i])))
                        << "bar " << i;
                }
                // A number on either side.
                for (const float number : {2.5f, -0.0f, 1e-40f}) {
                    for (const bool seriesFirst : {true, false}) {
                        // Both orders are needed because subtraction depends on them. The number
                        // -0.0f is a sharp test for Add: -0 + -0 stays -0, while adding +0 would
                        // give +0.
                        const PValue n(number);
                        ASSERT_TRUE(evaluate(call(id, {seriesFirst ? series(xs, 3) : n, seriesFirst ? n : series(xs, 3)}), out));
                        const Points& withNumber = out.GetPointArray();
                        ASSERT_EQ(withNumber.size(), length);
                        for (std::size_t i = 0; i < length; ++i) {
                            const float expected = seriesFirst ? apply(id, xs[i], number) : apply(id, number, xs[i]);
                            ASSERT_EQ(withNumber[i].index, 3 + static_cast<int>(i));
                            ASSERT_EQ(std::bit_cast<std::uint32_t>(withNumber[i].value), std::bit_cast<std::uint32_t>(expected))
                                << "bar " << i << (seriesFirst ? " series first" : " number first");
                        }
                    }
                }
            }
        }
    }
}

// Compares object pointers, since a copy of the series would pass any check of its values. The
// condition is a single flag, so one branch is the whole result and nothing has to be merged bar
// by bar.
TEST(Operators, IfWithFlagConditionSharesTheChosenValue)
{
    PValue chosen = series({1, 2, 3});
    PFuncPtr f = call(If, {flag(true), chosen, PValue(0)});
    PValue out;
    ASSERT_TRUE(evaluate(f, out));
    EXPECT_EQ(out.GetObjectPtr(), chosen.GetObjectPtr());
}

// The throw is the evidence: if Add gave up after its left argument, Sum would not run and
// Evaluate would return without an exception.
TEST(Operators, BothArgumentsEvaluatedEvenWhenTheLeftFails)
{
    PFuncPtr add = node(Add);
    add->AddVarArg("MISSING");
    PFuncPtr right = node(Sum);
    right->AddIntArg(1); // not a series: throws when evaluated
    right->AddIntArg(1);
    add->AddArg(right);
    // The context stays empty, so the name MISSING has no value in it.
    PFuncContext context;
    EXPECT_THROW(add->Evaluate(context, false), wkl::PTextError);
}

} // namespace

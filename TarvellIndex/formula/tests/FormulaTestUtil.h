/*
 * Builds argument values and function nodes for the formula tests and compares the results. A test
 * usually wraps its values as constant leaves under a node taken from the function table by id,
 * evaluates that node, and hands the result to one of the two comparisons. These return a gtest
 * assertion result, so a failure prints both values or the first point that differs. The ids at
 * the end are positions in the function table.
 */
#pragma once

#include "PFuncBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace formula_test {

using Points = std::vector<PTPoint::PTIndexPoint>;
using Flags = std::vector<PTBoolPoint>;

// A float series with consecutive bars from firstBar.
inline PValue series(const std::vector<float>& values, int firstBar = 0)
{
    PValue v;
    Points& p = v.NewPointArray();
    for (std::size_t i = 0; i < values.size(); ++i)
        p.push_back({firstBar + static_cast<int>(i), values[i]});
    return v;
}

// Takes the bars as given, so a test can leave gaps, such as points at bars 0, 2 and 4.
inline PValue seriesAt(const Points& points)
{
    PValue v;
    v.SetPointArray(points);
    return v;
}

inline PValue flagSeries(const Flags& points)
{
    PValue v;
    v.NewBoolArray() = points;
    return v;
}

inline PValue flag(bool b)
{
    PValue v;
    v.SetBool(b);
    return v;
}

// A node from the function table.
inline PFuncPtr node(int id)
{
    return (*wkl::PSingletonHolder<PFuncTable>::Instance())[id]->Create();
}

// A constant leaf holding any value (series included).
inline PFuncPtr constant(const PValue& v)
{
    return PFuncPtr(new PValFunc(v));
}

// The order of args is the order of the node's arguments, which matters for functions such as Sub,
// Div and If.
inline PFuncPtr call(int id, const std::vector<PValue>& args)
{
    PFuncPtr f = node(id);
    for (const auto& a : args)
        f->AddArg(constant(a));
    return f;
}

// Evaluates a node with an empty context: the result, or an empty value on failure.
inline bool evaluate(const PFuncPtr& f, PValue& out, PFuncContext context = {})
{
    // On failure out keeps what it held before, so callers must check the return value first. An
    // exception from the node passes through.
    if (!f->Evaluate(context, false))
        return false;
    out = *f->GetResult();
    return true;
}

inline std::string describe(const PValue& v)
{
    if (v.IsEmpty())
        return "empty";
    if (v.IsInt())
        return "int " + std::to_string(v.GetInt());
    if (v.IsFloat())
        return "float " + std::to_string(v.GetFloat());
    if (v.IsBool())
        return std::string("bool ") + (v.GetBool() ? "true" : "false");
    // Whatever is not a float series by now is printed as flags. Numbers show six decimals, so two
    // floats one step apart can look alike in a failure message.
    std::string s;
    if (v.IsPointArray()) {
        s = "series [";
        for (const auto& p : v.GetPointArray())
            s += " " + std::to_string(p.index) + ":" + std::to_string(p.value);
    } else {
        s = "flags [";
        for (const auto& p : v.GetBoolArray())
            s += " " + std::to_string(p.index) + ":" + (p.value ? "T" : "F");
    }
    return s + " ]";
}

// Same type and content; floats compared exactly (relTol = 0) or within a relative tolerance.
inline ::testing::AssertionResult sameValue(const PValue& actual, const PValue& expected, double relTol = 0)
{
    auto close = [relTol](float a, float b) {
        if (relTol == 0)
            return a == b;
        // The tolerance does not shrink below relTol itself: with 0.01, an expected 200 allows a
        // difference of 2, and an expected 0.5 allows 0.01.
        return std::fabs(double(a) - double(b)) <= relTol * std::max(1.0, std::fabs(double(b)));
    };
    // Types must match first, so int 1 and float 1.0 are different values here. In the exact mode
    // a NaN differs even from itself, while 0 and -0 are equal.
    bool same = actual.GetTypeInfo() == expected.GetTypeInfo();
    if (same) {
        if (actual.IsInt())
            same = actual.GetInt() == expected.GetInt();
        else if (actual.IsFloat())
            same = close(actual.GetFloat(), expected.GetFloat());
        else if (actual.IsBool())
            same = actual.GetBool() == expected.GetBool();
        else if (actual.IsPointArray()) {
            const auto& a = actual.GetPointArray();
            const auto& b = expected.GetPointArray();
            same = a.size() == b.size();
            // The sizes were compared just before, and same stops the loop when they differ, so b
            // is not read past its end.
            for (std::size_t i = 0; same && i < a.size(); ++i)
                same = a[i].index == b[i].index && close(a[i].value, b[i].value);
        } else if (actual.IsBoolArray()) {
            const auto& a = actual.GetBoolArray();
            const auto& b = expected.GetBoolArray();
            same = a.size() == b.size();
            for (std::size_t i = 0; same && i < a.size(); ++i)
                same = a[i].index == b[i].index && a[i].value == b[i].value;
        }
    }
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << describe(actual) << ", expected " << describe(expected);
}

// Like sameValue, but the points of two series must hold the same bits (a NaN equals the
// same NaN, 0 and -0 differ): what a walk or a continuation must give against a fresh
// calculation.
inline ::testing::AssertionResult sameBits(const PValue& a, const PValue& b)
{
    if (a.GetTypeInfo() != b.GetTypeInfo())
        return ::testing::AssertionFailure() << "types differ";
    if (a.IsPointArray()) {
        const auto& x = a.GetPointArray();
        const auto& y = b.GetPointArray();
        if (x.size() != y.size())
            return ::testing::AssertionFailure() << "sizes " << x.size() << " and " << y.size();
        for (std::size_t i = 0; i < x.size(); ++i)
            if (x[i].index != y[i].index || std::memcmp(&x[i].value, &y[i].value, sizeof(float)) != 0)
                return ::testing::AssertionFailure() << "point " << i << " bar " << y[i].index << ": " << x[i].value
                                                     << " != " << y[i].value;
        return ::testing::AssertionSuccess();
    }
    // Only float series get the bitwise check. Numbers and flags are compared by ==, so a lone NaN
    // float does not match itself here.
    return sameValue(a, b);
}

// Function ids of the table.
enum Id {
    // The order sets the values, and node uses them as table indexes: Add is 2, Abs is 32 and
    // IntPart is 33. A name inserted in the middle would shift every id after it.
    Minus = 0, Not, Add, Sub, Mul, Div, Equal, NotEqual, Greater, NotGreater, Less, NotLess, And, Or, If,
    Min, Max, Ref, SAR, Sum, MA, DMA, EMA, SMA, HHV, LLV, AveDev, DevSq, Std, StdP, Var, VarP, Abs, IntPart
};

} // namespace formula_test

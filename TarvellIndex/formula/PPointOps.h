#pragma once

// The operations of the two-operand operators on the floats of one bar, shared by the
// operators' series loops and by fused chains of operators, so both give the same bits.
// Each answers true when it produced a result.
//
// Sums, differences, products and quotients of two floats rounded once to float are the
// same whether they are worked in float, double or long double (the wider formats carry
// more than twice the float's digits), so they are worked in float.
namespace point_ops {

struct AddOp {
    bool operator()(float a, float b, float& out) const { out = a + b; return true; }
};
struct SubOp {
    bool operator()(float a, float b, float& out) const { out = a - b; return true; }
};
struct MulOp {
    bool operator()(float a, float b, float& out) const { out = a * b; return true; }
};
struct DivOp {
    // A divisor this close to zero has no quotient (the same bounds as the long double
    // tolerance for every float divisor). The nearest float to 1e-10 lies above it, so
    // for a float b, b < 1e-10 is b < 1e-10f: compared in float, a loop of quotients
    // stays in packed float instructions.
    static bool Refuses(float b) { return (-1e-10f < b) & (b < 1e-10f); }
    bool operator()(float a, float b, float& out) const
    {
        if (Refuses(b))
            return false;
        out = a / b;
        return true;
    }
};

struct GreaterOp {
    bool operator()(float a, float b, bool& f) const { f = a > b; return true; }
};
struct NotGreaterOp {
    bool operator()(float a, float b, bool& f) const { f = !(a > b); return true; }
};
struct LessOp {
    bool operator()(float a, float b, bool& f) const { f = !(a >= b); return true; }
};
struct NotLessOp {
    bool operator()(float a, float b, bool& f) const { f = a >= b; return true; }
};

// The pick of Max and Min between the running value a and the next value b.
inline float MaxPick(float a, float b) { return a >= b ? a : b; }
inline float MinPick(float a, float b) { return b >= a ? a : b; }

} // namespace point_ops

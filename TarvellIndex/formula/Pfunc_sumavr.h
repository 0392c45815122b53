#pragma once

#include "PFuncBase.h"
#include "PSeriesTail.h"
#include "PWindowFunc.h"

#include <optional>

class PFunc_DES_MA;
class PFunc_Std;
class PFunc_Sub;

// The difference a - b of two smoothings of the same series (MACD's DIFF) and a smoothing
// of that difference that a later line evaluates (its DEA), worked in the walk of the
// pair: the three running values do not depend on each other from one point to the
// next, so the processor works them side by side. The later smoothing takes its points
// when it evaluates this very difference in full with the same weight in the same pass.
// The walk can also write the difference of the difference and its smoothing (MACD's
// third line before its factor) for the node of a later line that subtracts them; that
// node takes the points for the same two result objects in the same pass.
struct PSmoothedDifference {
    PFunc_DES_MA* smoothing = nullptr; // the smoothing of the difference
    PFunc_Sub* spread = nullptr;       // the difference minus its smoothing, or none
    PValue result;                     // the difference, when walked
    bool walked = false;
};

// Moving sum (id 19): X, N.
class PFunc_Sum : public PWindowFunc<false, false> {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
};

// Moving average (id 20): X, N.
class PFunc_MA : public PWindowFunc<false, false> {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
    // A standard deviation node (PFunc_Std) over the same series and window that is
    // evaluated after this one in a pass: a walk over the whole series computes its
    // deviations alongside the means (PFunc_Std::WalkWithMean). Other nodes are ignored.
    void SetDeviationAlongside(const PFuncPtr& node);

private:
    PFuncPtr m_deviationNode;
    PFunc_Std* m_deviation = nullptr;
};

// Exponential smoothing Y = Y + (X - Y) * weight, starting at X's first value; the
// subclasses differ in their weight.
class PFunc_DES_MA : public PFuncBase {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
    bool ContinuesByBar() const override { return true; }
    const PFunc_DES_MA* AsSmoothing() const override { return this; }
    virtual bool GetWeight(PValue& weight, PFuncContext& context, bool flag) = 0;

    // Whether a node is a smoothing whose arguments are all variables or constants (its
    // evaluation reads the context and changes nothing else before its walk).
    static bool HasLeafArgs(const PFuncBase& node);
    static bool IsSmoothing(const PFuncBase& node);
    // Whether two nodes are distinct smoothings neither of which is found among the
    // other's arguments, at any depth (shared subexpressions included): evaluating the
    // arguments of both before either walk then gives every node what it gets when the
    // two are evaluated one after the other (each walk writes only its own node's result).
    static bool Pairable(const PFuncBase& a, const PFuncBase& b);
    // Runs the bodies of a and then b as their Evaluate does and answers whether each
    // succeeded (within a pass each node entered: see PFuncBase::EvaluateArgPair). Two
    // Pairable smoothings that both compute in full with a constant weight walk their
    // series in one loop: the two running values do not depend on each other, so the
    // processor works them side by side instead of waiting on one chain at a time.
    // With `difference` (a and b smoothing the same series) the walk also writes a - b
    // and, ahead, the difference's smoothing (PSmoothedDifference).
    static void EvaluatePair(PFuncBase& a, PFuncBase& b, PFuncContext& context, bool flag, bool& aOk, bool& bOk,
                             PSmoothedDifference* difference = nullptr);

    // The weight this smoothing takes from the context as it stands (a node with leaf
    // arguments outside a recalculation of its own): false when it has no constant weight
    // in [0, 1].
    bool PeekWeight(PFuncContext& context, bool flag, float& alpha);

private:
    // The weight and the series of a pass, evaluated in the order Evaluate takes them.
    bool prepare(PFuncContext& context, bool flag, PValue& weight, PValue& x);
    // The rest of Evaluate, from the prepared weight and series.
    bool finish(const PValue& weight, const PValue& x);
    // Whether finish would compute the whole series with a constant weight.
    bool computesInFull(const PValue& weight, const PValue& x) const;
    // Whether a pass with the constant weight `a` continues the series of the pass before
    // (the same weight, some points kept), from `from` on.
    bool continuesWith(float a, int& from) const;

    // The path of a smoothing with a constant weight.
    static constexpr int kConstantPath = 1;

    // The smoothed value after the last few points of the previous pass.
    PStateTrail<double> m_trail;
    float m_alpha = 0;

    // Points walked ahead (PSmoothedDifference), with what they were walked for.
    struct Ahead {
        PValue pass;
        PValue series;
        float alpha = 0;
        PValue result; // the smoothing's points, the object it takes as its result
        PStateTrail<double> trail;
    };
    std::optional<Ahead> m_ahead;
};

// Weight given as a float or a float series (id 21): X, weight.
class PFunc_DMA : public PFunc_DES_MA {
public:
    bool GetWeight(PValue& weight, PFuncContext& context, bool flag) override;
};

// Weight 2 / (N + 1) (id 22): X, N.
class PFunc_EMA : public PFunc_DES_MA {
public:
    bool GetWeight(PValue& weight, PFuncContext& context, bool flag) override;
};

// Weight M / N (id 23): X, N, M.
class PFunc_SMA : public PFunc_DES_MA {
public:
    bool GetWeight(PValue& weight, PFuncContext& context, bool flag) override;
};

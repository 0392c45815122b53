#pragma once

#include "PFuncBase.h"
#include "PSeriesTail.h"
#include "PWindowFunc.h"

class PFunc_Std;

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
    virtual bool GetWeight(PValue& weight, PFuncContext& context, bool flag) = 0;

    // Whether a node is a smoothing whose arguments are all variables or constants (its
    // evaluation reads the context and changes nothing else before its walk).
    static bool Pairable(const PFuncBase& node);
    // Runs the bodies of a and then b as their Evaluate does and answers whether each
    // succeeded (within a pass each node entered: see PFuncBase::EvaluateArgPair). Two
    // Pairable smoothings that both compute in full with a constant weight walk their
    // series in one loop: the two running values do not depend on each other, so the
    // processor works them side by side instead of waiting on one chain at a time.
    static void EvaluatePair(PFuncBase& a, PFuncBase& b, PFuncContext& context, bool flag, bool& aOk, bool& bOk);

private:
    // The weight and the series of a pass, evaluated in the order Evaluate takes them.
    bool prepare(PFuncContext& context, bool flag, PValue& weight, PValue& x);
    // The rest of Evaluate, from the prepared weight and series.
    bool finish(const PValue& weight, const PValue& x);
    // Whether finish would compute the whole series with a constant weight.
    bool computesInFull(const PValue& weight, const PValue& x) const;

    // The smoothed value after the last few points of the previous pass.
    PStateTrail<double> m_trail;
    float m_alpha = 0;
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

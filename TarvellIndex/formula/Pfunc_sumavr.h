#pragma once

#include "PFuncBase.h"
#include "PSeriesTail.h"
#include "PWindowFunc.h"

// Moving sum (id 19): X, N.
class PFunc_Sum : public PWindowFunc<false, false> {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
};

// Moving average (id 20): X, N.
class PFunc_MA : public PWindowFunc<false, false> {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
};

// Exponential smoothing Y = Y + (X - Y) * weight, starting at X's first value; the
// subclasses differ in their weight.
class PFunc_DES_MA : public PFuncBase {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
    virtual bool GetWeight(PValue& weight, PFuncContext& context, bool flag) = 0;

private:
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

#pragma once

#include "PFuncBase.h"
#include "PWindowFunc.h"

// Dispersion over windows of N points (ids 26 to 31): X, N.
class PFunc_AveDev : public PWindowFunc<false, true> {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
};

class PFunc_DevSq : public PWindowFunc<true, true> {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
};

class PFunc_Std : public PWindowFunc<true, true> {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
};

class PFunc_StdP : public PWindowFunc<true, true> {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
};

class PFunc_Var : public PWindowFunc<true, true> {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
};

class PFunc_VarP : public PWindowFunc<true, true> {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
};

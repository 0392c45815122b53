#pragma once

#include "PFuncBase.h"

// Absolute value of a number or a float series (id 32).
class PFunc_Abs : public PFuncBase {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
    bool ContinuesByBar() const override { return true; }
};

// Integer part, cut toward zero, of a number or a float series (id 33).
class PFunc_IntPart : public PFuncBase {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
};

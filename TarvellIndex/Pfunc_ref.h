#pragma once

#include "PFuncBase.h"

// The value N points back (id 17): X, N.
class PFunc_Ref : public PFuncBase {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
};

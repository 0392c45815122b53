#pragma once

#include "PFuncBase.h"

// Parabolic stop and reverse over windows of N bars (id 18): N, step, maximum (both in
// hundredths); reads "HIGH", "LOW" and "CLOSE" from the context.
class PFunc_SAR : public PFuncBase {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
};

#pragma once

#include "PFuncBase.h"

#include <cstdint>

// The value N points back (id 17): X, N.
class PFunc_Ref : public PFuncBase {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
    bool ContinuesByBar() const override { return true; }

private:
    std::uint64_t m_count = 0;
};

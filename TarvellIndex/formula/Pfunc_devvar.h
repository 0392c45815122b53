#pragma once

#include "PFuncBase.h"
#include "PWindowFunc.h"

#include <cstdint>
#include <optional>
#include <vector>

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

    // Walks the windows of `window` (at least 2) points over x once for the moving average
    // (meanOut and meanTrail get what PFunc_MA's own walk writes) and for this node's
    // deviations, which this node takes when it evaluates the same series object and
    // window in full later in the same pass (the context's pass mark). False, with
    // nothing written, without a pass mark or with a shorter window.
    bool WalkWithMean(const PFuncContext& context, const PValue& x, std::uint32_t window,
                      std::vector<PTPoint::PTIndexPoint>& meanOut, PWindowTrail<false, false>& meanTrail);

private:
    // Deviations walked ahead, with what they were walked for.
    struct Ahead {
        PValue pass;
        PValue series;
        std::uint32_t window = 0;
        std::vector<PTPoint::PTIndexPoint> points;
        PWindowTrail<true, true> trail;
    };
    std::optional<Ahead> m_ahead;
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

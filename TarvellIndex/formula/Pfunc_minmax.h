#pragma once

#include "PFuncBase.h"
#include "PPointOps.h"

// Minimum / maximum folded over any number of numbers and float series (ids 15, 16).
class PFunc_MinMax : public PFuncBase {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
    bool ContinuesByBar() const override { return true; }
    virtual int IntPick(int a, int b) const = 0;
    virtual float FloatPick(float a, float b) const = 0;

private:
    // Folds numbers and float series (no other types) into one value.
    void Fold(const std::vector<PValue>& values, PValue& result) const;
protected:
    // Folds arguments of which at least one is a float series, at the bars from `from`
    // on, appending to `out` (one virtual call per evaluation; FoldSeriesWith the pick).
    virtual void FoldSeries(const std::vector<PValue>& values, int from,
                            std::vector<PTPoint::PTIndexPoint>& out) const = 0;
    template <class Pick>
    void FoldSeriesWith(const std::vector<PValue>& values, int from, std::vector<PTPoint::PTIndexPoint>& out,
                        Pick pick) const;
};

class PFunc_Min : public PFunc_MinMax {
public:
    int IntPick(int a, int b) const override { return b < a ? b : a; }
    float FloatPick(float a, float b) const override { return point_ops::MinPick(a, b); }

protected:
    void FoldSeries(const std::vector<PValue>& values, int from,
                    std::vector<PTPoint::PTIndexPoint>& out) const override;
};

class PFunc_Max : public PFunc_MinMax {
public:
    int IntPick(int a, int b) const override { return a < b ? b : a; }
    float FloatPick(float a, float b) const override { return point_ops::MaxPick(a, b); }

protected:
    void FoldSeries(const std::vector<PValue>& values, int from,
                    std::vector<PTPoint::PTIndexPoint>& out) const override;
};
